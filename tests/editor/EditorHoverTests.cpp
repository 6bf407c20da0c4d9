/*
 * Checks the editor's parameter read-out. Pointing at a bound control makes the editor record that
 * control's parameter index as hovered. Once queued messages are pumped, the parameter label then
 * shows the parameter's name and formatted value. Any unbound spot resets the hovered index and
 * empties the label. The second test calls mouseEnter and mouseExit directly, so that an exit can
 * arrive after the next control's entry, and checks that this late exit leaves the newer hover in
 * place.
 */
#include "WindowTestSupport.h"

using namespace windowtest;
using Access = EditorTestAccess;

namespace
{
// This is read again on every poll, because the label's text changes only after messages are
// pumped.
juce::String readOut(TolvarReverbAudioProcessorEditor& e)
{
    return Access::parameterLabel(e).getText();
}
} // namespace

TEST(EditorWindow, HoverReadOutFollowsThePointer)
{
    OpenEditor open;
    auto& e = *open.editor;
    // At width 1062 the window and layout coordinates coincide, so the fixed background point used
    // below lands on empty space above the preset label.
    ASSERT_EQ(e.getWidth(), 1062);
    Mouse mouse(e);

    struct Case
    {
        juce::Component* control;
        int parameter;
        float value;
        const char* text;
    };
    // The cases cover knobs, spinners and both toggle buttons. Each value is set before the
    // pointer arrives, so the first text shown already carries it.
    const Case cases[] = {
        {&Access::knobs(e)[decayIndex], decayIndex, 0.5f, "DECAY: 1.89 SEC"},
        {&Access::knobs(e)[dryIndex], dryIndex, 0.0f, "DRY: MUTED"},
        {&Access::knobs(e)[earlySizeIndex], earlySizeIndex, 0.5f, "EARLY SIZE: 50%"},
        {&Access::knobs(e)[modRateIndex], modRateIndex, 0.5f, "MOD RATE: 100%"},
        {&Access::knobs(e)[highCutIndex], highCutIndex, 1.0f, "HIGH CUT: 16000 HZ"},
        {&Access::stagesSpinner(e), stagesIndex, 0.5f, "STAGES: 6"},
        {&Access::shimmerSpinner(e), shimmerIndex, 0.5f, "SHIMMER: DOWN"},
        {&Access::saturateSpinner(e), saturateIndex, 1.0f, "SATURATE: HARD"},
        {&Access::stereoButton(e), stereoIndex, 0.0f, "STEREO: DISABLED"},
        {&Access::freezeButton(e), freezeIndex, 1.0f, "FREEZE: ENABLED"},
    };

    for (const auto& c : cases)
    {
        setParameter(*open.processor, c.parameter, c.value);
        mouse.moveToCentre(*c.control);
        EXPECT_EQ(Access::hoveredParameter(e), c.parameter);
        EXPECT_TRUE(pumpUntil([&] { return readOut(e) == c.text; }, 1000))
            << "expected " << c.text << ", got " << readOut(e);
        // Straight to the background: the read-out empties.
        mouse.moveTo({540.0f, 800.0f});
        // 17 is what the editor reports when no bound control is hovered.
        EXPECT_EQ(Access::hoveredParameter(e), 17);
        EXPECT_TRUE(pumpUntil([&] { return readOut(e).isEmpty(); }, 1000));
    }

    // The read-out follows a value that changes under the pointer.
    mouse.moveToCentre(Access::knobs(e)[decayIndex]);
    // The pointer stays still here and only the parameter changes, so the label must refresh from
    // the value itself.
    setParameter(*open.processor, decayIndex, 1.0f);
    EXPECT_TRUE(pumpUntil([&] { return readOut(e) == "DECAY: 60.0 SEC"; }, 1000)) << readOut(e);

    // Moving straight from one knob onto the next shows the next one.
    mouse.moveToCentre(Access::knobs(e)[diffuseIndex]);
    EXPECT_EQ(Access::hoveredParameter(e), diffuseIndex);
    EXPECT_TRUE(pumpUntil([&] { return readOut(e).startsWith("DIFFUSE: "); }, 1000)) << readOut(e);

    // Things that are not bound controls never set a hovered parameter.
    for (juce::Component* c : {static_cast<juce::Component*>(&Access::presetLabel(e)),
                               static_cast<juce::Component*>(&Access::previousButton(e)),
                               static_cast<juce::Component*>(&Access::nextButton(e)),
                               static_cast<juce::Component*>(&Access::cornerHandle(e))})
    {
        mouse.moveToCentre(*c);
        // The preset label, the arrow buttons and the corner handle are not in the control index,
        // so hovering them reads as no parameter.
        EXPECT_EQ(Access::hoveredParameter(e), 17);
    }
}

TEST(EditorWindow, ExitArrivingAfterTheNextEntryKeepsTheReadOut)
{
    OpenEditor open;
    auto& e = *open.editor;
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    auto eventFor = [&](juce::Component& c)
    {
        // Only the event and originating component differ between calls; the position and times
        // are fixed.
        return juce::MouseEvent(source, {10.0f, 10.0f}, {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c,
                                juce::Time::getCurrentTime(), {10.0f, 10.0f}, juce::Time::getCurrentTime(), 0,
                                false);
    };

    auto& decayKnob = Access::knobs(e)[decayIndex];
    auto& diffuseKnob = Access::knobs(e)[diffuseIndex];
    e.mouseEnter(eventFor(decayKnob));
    EXPECT_EQ(Access::hoveredParameter(e), decayIndex);
    e.mouseEnter(eventFor(diffuseKnob)); // the next control's entry first,
    e.mouseExit(eventFor(decayKnob));    // then the previous one's exit
    // The late exit belongs to the decay knob, which is no longer the hovered one, so diffuse
    // stays hovered.
    EXPECT_EQ(Access::hoveredParameter(e), diffuseIndex);
    EXPECT_TRUE(pumpUntil([&] { return readOut(e).startsWith("DIFFUSE: "); }, 1000)) << readOut(e);

    e.mouseEnter(eventFor(Access::stereoButton(e)));
    e.mouseExit(eventFor(diffuseKnob));
    EXPECT_EQ(Access::hoveredParameter(e), stereoIndex);
    e.mouseExit(eventFor(Access::stereoButton(e)));
    // An exit from the control that is currently hovered does clear it.
    EXPECT_EQ(Access::hoveredParameter(e), 17);

    // Events of components that are not bound leave it alone.
    e.mouseEnter(eventFor(decayKnob));
    e.mouseEnter(eventFor(Access::presetLabel(e)));
    e.mouseExit(eventFor(Access::cornerHandle(e)));
    e.mouseEnter(eventFor(e));
    // Entering the editor itself or an unbound child, and leaving an unbound child, all leave
    // decay in place.
    EXPECT_EQ(Access::hoveredParameter(e), decayIndex);
}

// Preset names that XML cannot carry or that no real preset reaches: the state written with any name
// restores whole, the save refuses what a preset file could not carry, and a huge restored name is cut.
#include "TestSupport.h"

#include "processor/PresetFiles.h"
#include "processor/PresetName.h"
#include "processor/StateEnvelope.h"

#include <vector>

namespace
{
juce::String fromCodePoints(std::initializer_list<juce::juce_wchar> codePoints)
{
    std::vector<juce::juce_wchar> text(codePoints);
    text.push_back(0);
    return juce::String(juce::CharPointer_UTF32(text.data()));
}

void expectEveryParameterSet(TolvarReverbAudioProcessor& p, const juce::String& context)
{
    for (int i = 0; i < numParameters; ++i)
        EXPECT_FLOAT_EQ(p.getParameterValue(i), 0.01f * (float)(i + 1)) << parameterIDs[i] << " " << context;
}

// Code points as text for a failure message.
juce::String described(const juce::String& name)
{
    juce::String result;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
        result << "U+" << juce::String::toHexString((int)p.getAndAdvance()).toUpperCase() << " ";
    return result;
}

// A kept name as a state brings it back, as XML reads it and the framework: a carriage return becomes a
// line feed, and a name of white space alone is no text at all.
juce::String nameAsRead(const juce::String& kept)
{
    return kept.containsNonWhitespaceChars() ? kept.replace("\r", "\n") : juce::String();
}

struct AwkwardName
{
    juce::String name;
    bool savable; // the Save Preset dialog takes it
};

std::vector<AwkwardName> awkwardNames()
{
    std::vector<AwkwardName> names = {
        // Noncharacters: U+FFFE and U+FFFF are no XML characters, the others are.
        {fromCodePoints({'a', 0xfffe, 'b'}), false},
        {fromCodePoints({'a', 0xffff, 'b'}), false},
        {fromCodePoints({0xffff}), false},
        {fromCodePoints({'a', 0xfdd0, 'b'}), true},
        {fromCodePoints({'a', 0x1fffe, 'b'}), true},
        {fromCodePoints({'a', 0x10ffff}), true},
        // Lone surrogates, high and low, inside and at either end.
        {fromCodePoints({'a', 0xd800, 'b'}), false},
        {fromCodePoints({'a', 0xdc00, 'b'}), false},
        {fromCodePoints({0xdbff, 'a'}), false},
        {fromCodePoints({'a', 0xdfff}), false},
        // Invisible characters and a byte-order mark.
        {fromCodePoints({'a', 0x200b, 'b'}), true},
        {fromCodePoints({0xfeff, 'a', 'b'}), true},
        {fromCodePoints({'a', 0xfeff}), true},
        {fromCodePoints({'a', 0x2028, 'b'}), true},
        {fromCodePoints({'a', 0x85, 'b'}), true},
        {fromCodePoints({'a', 0x7f, 'b'}), false},
        // Four-byte characters.
        {fromCodePoints({0x1f3b9, ' ', 'K', 'e', 'y', 's'}), true},
        {fromCodePoints({0x1d11e, 0x1d11e}), true},
        // Escaped by the writer.
        {"Hall & \"Plate\" <big> 'x'", true},
    };

    // Every C0 control, inside a name and as the whole name.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
    {
        names.push_back({fromCodePoints({'a', c, 'b'}), false});
        names.push_back({fromCodePoints({c}), false});
    }
    return names;
}
} // namespace

// Whatever the program name holds, set by the host or typed, the state written restores in a new instance
// with all seventeen values, and the name read back is the one the first instance kept. A name the dialog
// takes is kept exactly and travels through a preset file unchanged.
TEST_F(ProcessorTest, EveryProgramNameLeavesARestorableState)
{
    for (const auto& [name, savable] : awkwardNames())
    {
        const auto context = described(name);
        EXPECT_EQ(isSavablePresetName(name), savable) << context;

        auto source = makeProcessor();
        setEveryParameter(*source);
        source->changeProgramName(0, name);
        const auto kept = source->getProgramName(0);
        EXPECT_EQ(kept, storablePresetName(name)) << context;
        if (savable)
        {
            EXPECT_EQ(kept, name) << context;
        }

        const auto blob = stateOf(*source);
        auto target = makeProcessor();
        target->setStateInformation(blob.getData(), (int)blob.getSize());
        expectEveryParameterSet(*target, context);

        EXPECT_EQ(target->getProgramName(0), nameAsRead(kept)) << context;

        // What the restored instance writes restores again.
        const auto again = stateOf(*target);
        auto third = makeProcessor();
        third->setStateInformation(again.getData(), (int)again.getSize());
        expectEveryParameterSet(*third, context);
        EXPECT_EQ(third->getProgramName(0), target->getProgramName(0)) << context;

        if (savable)
        {
            const auto text = StateEnvelope::unwrap(blob);
            ASSERT_TRUE(text.has_value());
            ASSERT_TRUE(savePresetFile(name, text->data, text->numBytes)) << context;
            auto loader = makeProcessor();
            loader->loadPreset(name);
            expectEveryParameterSet(*loader, context);
            EXPECT_EQ(loader->getProgramName(0), name) << context;
            EXPECT_TRUE(getPresetFile(name).deleteFile()) << context;
        }
    }
}

// Earlier versions wrote such names' characters as character references that a strict reader refuses.
// Those states and presets restore too: every value, and the name as it is kept now.
TEST_F(ProcessorTest, StatesEarlierVersionsWroteForAnyNameRestore)
{
    std::vector<std::pair<int, float>> values;
    for (int i = 0; i < numParameters; ++i)
        values.emplace_back(i, 0.01f * (float)(i + 1));
    ASSERT_TRUE(stateText(values, fromCodePoints({'a', 0xffff})).contains("a&#65535;"));

    for (const auto& awkward : awkwardNames())
    {
        const auto context = described(awkward.name);
        const auto text = stateText(values, awkward.name); // the framework's writer, as they used it
        for (const bool asPreset : {false, true})
        {
            auto p = makeProcessor();
            if (asPreset) // the bytes as written, line ends and all
            {
                const auto file = home.presetsFolder().getChildFile("Earlier.xml");
                ASSERT_TRUE(file.replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8()));
                p->loadPreset("Earlier");
            }
            else
            {
                const auto blob = makeBlob(text);
                p->setStateInformation(blob.getData(), (int)blob.getSize());
            }
            expectEveryParameterSet(*p, context);
            EXPECT_EQ(p->getProgramName(0), nameAsRead(storablePresetName(awkward.name))) << context;
        }
    }

    // Only references to characters XML cannot hold, and only where they stand for a character.
    const struct
    {
        const char* name;       // the PresetName element's content
        const char* read;       // the name it gives, or nullptr when the text is refused
    } cases[] = {
        {"&#1;&#55296;&#65534;&#1114112;", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"<![CDATA[&#1;]]>&#1;", "&#1;\xef\xbf\xbd"},
        {"<!-- &#1; -->a&#31;<?x &#1;?>b", "a\xef\xbf\xbd" "b"},
        {"&#9;x&#65;", "\tx" "A"},
        {"&#0;", nullptr},   // never written: no name holds a zero
        {"&#x1;", nullptr},  // never written: the writer's references are decimal
        {"&#1", nullptr},
        {"&#;", nullptr},
        {"\x01", nullptr},
    };
    for (const auto& c : cases)
    {
        auto p = makeProcessor();
        p->changeProgramName(0, "Kept");
        const auto blob = makeBlob(juce::String("<Quillmere><PARAM id=\"Wet\" value=\"0.5\"/><PresetName>") +
                                   c.name + "</PresetName></Quillmere>");
        p->setStateInformation(blob.getData(), (int)blob.getSize());
        EXPECT_EQ(p->getProgramName(0), juce::String::fromUTF8(c.read != nullptr ? c.read : "Kept")) << c.name;
        EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), c.read != nullptr ? 0.5f : 0.0f) << c.name;
    }
}

// Characters XML cannot hold become U+FFFD; the rest stays as it is.
TEST(PresetName, StorableNameReplacesWhatXmlCannotHold)
{
    const struct
    {
        juce::String name, storable;
    } cases[] = {
        {"Basic Reverb", "Basic Reverb"},
        {"", ""},
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {fromCodePoints({'a', 0xffff, 'b', 0xfffe}), fromCodePoints({'a', 0xfffd, 'b', 0xfffd})},
        {fromCodePoints({0xd800, 0xdc00}), fromCodePoints({0xfffd, 0xfffd})},
        {fromCodePoints({1, 'x', 0x1f}), fromCodePoints({0xfffd, 'x', 0xfffd})},
        {fromCodePoints({0xd7ff, 0xe000, 0xfffd, 0x10000, 0x10ffff}),
         fromCodePoints({0xd7ff, 0xe000, 0xfffd, 0x10000, 0x10ffff})},
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ(described(storablePresetName(c.name)), described(c.storable)) << described(c.name);
        EXPECT_EQ(storablePresetName(c.storable), c.storable) << "unchanged a second time";
    }
}

// A name over the bound is cut at the last character boundary within it, whatever the characters' width.
TEST(PresetName, LongNamesAreCutAtACharacterBoundary)
{
    for (const auto* character : {"n", "\xc3\xa9", "\xe6\xb7\xb7", "\xf0\x9f\x8e\xb9"})
    {
        const auto unit = juce::String::fromUTF8(character);
        const auto unitBytes = unit.getNumBytesAsUTF8();
        const auto name = juce::String::repeatedString(unit, (int)(maximumPresetNameBytes + 10));

        const auto cut = storablePresetName(name);
        EXPECT_EQ(cut, juce::String::repeatedString(unit, (int)(maximumPresetNameBytes / unitBytes)))
            << character;
        EXPECT_LE(cut.getNumBytesAsUTF8(), maximumPresetNameBytes);
        EXPECT_GT(cut.getNumBytesAsUTF8() + unitBytes, maximumPresetNameBytes);

        // At the bound exactly nothing is cut.
        const auto fits = juce::String::repeatedString("n", (int)(maximumPresetNameBytes % unitBytes)) +
                          juce::String::repeatedString(unit, (int)(maximumPresetNameBytes / unitBytes));
        EXPECT_EQ(storablePresetName(fits), fits) << character;
    }
}

// A state or preset with a huge name restores its values and keeps only the bound of the name, so the
// next state is as small as an ordinary one.
TEST_F(ProcessorTest, HugeRestoredNamesAreCutToTheBound)
{
    const auto unit = juce::String::fromUTF8("\xe6\xb7\xb7"); // three bytes: the bound falls inside one
    const auto huge = juce::String::repeatedString(unit, (1 << 20) / 3 - 100); // a preset file still takes it
    const auto kept = juce::String::repeatedString(unit, (int)(maximumPresetNameBytes / 3));
    ASSERT_NE(maximumPresetNameBytes % 3, 0u);

    const auto ordinarySize = []
    {
        auto p = makeProcessor();
        setEveryParameter(*p);
        p->changeProgramName(0, {});
        return stateOf(*p).getSize();
    }();

    // As the plug-in writes it (every character a reference), and as a preset made by hand may hold it:
    // plain, or in runs and CDATA sections.
    const auto state = makeBlob(stateText({{wetIndex, 0.66f}, {decayIndex, 0.33f}}, huge));
    const juce::String params =
        "<Quillmere><PARAM id=\"Wet\" value=\"0.66\"/><PARAM id=\"Decay\" value=\"0.33\"/>";
    home.writePreset("Plain", params + "<PresetName>" + huge + "</PresetName></Quillmere>");
    home.writePreset("Pieces", params + "<PresetName>" + huge.substring(0, 100) + "<!-- note -->" +
                                   huge.substring(100, 200) + "<![CDATA[" + huge.substring(200) +
                                   "]]></PresetName></Quillmere>");
    ASSERT_LT(home.presetsFolder().getChildFile("Pieces.xml").getSize(), (juce::int64)maximumPresetFileBytes);

    const std::function<void(TolvarReverbAudioProcessor&)> restores[] = {
        [&](auto& p) { p.setStateInformation(state.getData(), (int)state.getSize()); },
        [&](auto& p) { p.loadPreset("Plain"); },
        [&](auto& p) { p.loadPreset("Pieces"); },
        [&](auto& p) { p.changeProgramName(0, huge); }, // as a host may set it
    };
    for (size_t i = 0; i < std::size(restores); ++i)
    {
        auto p = makeProcessor();
        setEveryParameter(*p);
        restores[i](*p);
        EXPECT_EQ(p->getProgramName(0), kept) << "restore " << i;
        if (i < 3)
        {
            EXPECT_FLOAT_EQ(p->getParameterValue(wetIndex), 0.66f) << "restore " << i;
            EXPECT_FLOAT_EQ(p->getParameterValue(decayIndex), 0.33f) << "restore " << i;
        }
        EXPECT_LE(stateOf(*p).getSize(), ordinarySize + maximumPresetNameBytes * 10) << "restore " << i;
    }
}

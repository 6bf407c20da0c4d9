#include "WindowTestSupport.h"

#include "processor/Parameters.h"
#include "processor/PluginSettings.h"

#include <X11/Xlib.h>

#include <cstdlib>

namespace windowtest
{
namespace
{
::Display*& xDisplay()
{
    static ::Display* display = nullptr;
    return display;
}

juce::String& homePath()
{
    static juce::String path;
    return path;
}

void collectItems(juce::Component& c, juce::Array<juce::Component*>& items)
{
    for (auto* child : c.getChildren())
    {
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem)
                items.add(child);
        collectItems(*child, items);
    }
}

juce::Array<juce::Component*> openMenuItems()
{
    juce::Array<juce::Component*> items;
    if (auto* menu = findMenuWindow())
        collectItems(*menu, items);
    return items;
}

// Creates the GUI side of JUCE once the tests run (listing them needs no display).
class GuiEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // JUCE looks these atoms up "if they exist" and then uses some of them
        // unchecked; on a bare X server without a window manager nobody has
        // created them yet and the window calls fail. Create them first, and keep
        // the connection: a bare server forgets its atoms when its last client goes.
        atomKeeper = XOpenDisplay(nullptr);
        xDisplay() = atomKeeper;
        if (atomKeeper != nullptr)
            for (const char* name :
                 {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                  "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
                XInternAtom(atomKeeper, name, False);

        // Park the display's real pointer in the bottom-right corner, away from
        // the test windows at the top-left, so that windows of tests running in
        // parallel on the same display never send ours real enter or move events.
        if (atomKeeper != nullptr)
        {
            const int screen = DefaultScreen(atomKeeper);
            XWarpPointer(atomKeeper, None, DefaultRootWindow(atomKeeper), 0, 0, 0, 0,
                         DisplayWidth(atomKeeper, screen) - 1, DisplayHeight(atomKeeper, screen) - 1);
            XSync(atomKeeper, False);
        }
        gui = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    }
    void TearDown() override
    {
        dismissMenus();
        pumpMessages(20);
        gui.reset();
        if (atomKeeper != nullptr)
            XCloseDisplay(atomKeeper);
        atomKeeper = nullptr;
        xDisplay() = nullptr;
    }

private:
    ::Display* atomKeeper = nullptr;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> gui;
};
// Every test starts without user files and without a remembered width, as a
// fresh host process would.
class FreshUserFiles : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        juce::File(getPluginDataFolder()).getParentDirectory().deleteRecursively();
        pluginSettings.pluginWidth = -1;
    }
};
} // namespace

juce::File presetsFolder()
{
    return juce::File(getPluginDataFolder()).getChildFile("Presets");
}

juce::File settingsFile()
{
    return juce::File(getPluginDataFolder()).getChildFile("Settings.json");
}

juce::File artefactFolder()
{
    const juce::File folder(QUILLMERE_EDITOR_ARTEFACTS);
    folder.createDirectory();
    return folder;
}

OpenEditor::OpenEditor(bool onDesktop)
{
    processor = std::make_unique<TolvarReverbAudioProcessor>();
    editor.reset(static_cast<TolvarReverbAudioProcessorEditor*>(processor->createEditorIfNeeded()));
    if (onDesktop)
    {
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        pumpMessages(30); // lets the size restore that showing posts run
    }
}

OpenEditor::~OpenEditor()
{
    close();
}

void OpenEditor::close()
{
    if (editor != nullptr)
    {
        editor.reset();
    }
    processor.reset();
}

void Mouse::send(juce::ModifierKeys mods)
{
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    time += 40;
    juce::ModifierKeys::currentModifiers =
        juce::ModifierKeys::currentModifiers.withoutMouseButtons().withFlags(mods.getRawFlags());
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, position, mods,
                           juce::MouseInputSource::defaultPressure,
                           juce::MouseInputSource::defaultOrientation, time);
}

void Mouse::moveTo(juce::Point<float> windowPosition)
{
    position = windowPosition;
    send(held);
}

void Mouse::moveTo(juce::Component& target, juce::Point<float> local)
{
    moveTo(window.getLocalPoint(&target, local));
}

void Mouse::moveToCentre(juce::Component& target)
{
    moveTo(target, target.getLocalBounds().toFloat().getCentre());
}

void Mouse::press(juce::ModifierKeys buttons)
{
    held = buttons;
    send(held);
}

void Mouse::dragTo(juce::Point<float> windowPosition)
{
    moveTo(windowPosition);
}

void Mouse::release()
{
    held = juce::ModifierKeys();
    send(held);
}

void Mouse::clickCentre(juce::Component& target, juce::ModifierKeys buttons)
{
    moveToCentre(target);
    press(buttons);
    release();
}

juce::Component* findMenuWindow()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent(i))
            if (c->getName() == "menu" && c->isVisible())
                return c;
    return nullptr;
}

juce::StringArray openMenuItemTexts()
{
    juce::StringArray texts;
    for (auto* item : openMenuItems())
        texts.add(item->getAccessibilityHandler()->getTitle());
    return texts;
}

bool chooseMenuItem(const juce::String& text)
{
    for (auto* item : openMenuItems())
    {
        auto* handler = item->getAccessibilityHandler();
        if (handler->getTitle() == text)
            return handler->getActions().invoke(juce::AccessibilityActionType::press);
    }
    return false;
}

void dismissMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages(20);
}

juce::Image snapshotWindow(juce::Component& editor, juce::Point<int> menuAt)
{
    auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, 1.0f);
    if (menuAt.x >= 0)
        if (auto* menu = findMenuWindow())
        {
            // The menu opens at the real pointer, which the tests keep parked
            // elsewhere; draw it where a user's click would have opened it.
            juce::Graphics g(image);
            const auto menuImage = menu->createComponentSnapshot(menu->getLocalBounds(), true, 1.0f);
            auto area = menuImage.getBounds().withPosition(menuAt);
            if (area.getBottom() > image.getHeight())
                area.setY(menuAt.y - area.getHeight());
            g.drawImageAt(menuImage, area.getX(), area.getY());
        }
    return image;
}

void saveArtefact(const juce::Image& image, const juce::String& name)
{
    auto file = artefactFolder().getChildFile(name + ".png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE(png.writeImageToStream(image, out));
}

void writePresetFile(const juce::String& fileName, const juce::String& content)
{
    presetsFolder().createDirectory();
    ASSERT_TRUE(presetsFolder().getChildFile(fileName).replaceWithText(content));
}

juce::String presetXml(const juce::String& presetName, float dry)
{
    juce::XmlElement root("Quillmere");
    auto* param = root.createNewChildElement("PARAM");
    param->setAttribute("id", "Dry");
    param->setAttribute("value", dry);
    root.createNewChildElement("PresetName")->addTextElement(presetName);
    return root.toString(juce::XmlElement::TextFormat().singleLine());
}

void setParameter(TolvarReverbAudioProcessor& p, int index, float value)
{
    p.parameters.getParameter(parameterIDs[index])->setValueNotifyingHost(value);
}
} // namespace windowtest

int main(int argc, char** argv)
{
    // Every user file goes into a fresh HOME, set before JUCE looks at it.
    char pattern[] = "/tmp/quillmere-editor-test-XXXXXX";
    const char* home = mkdtemp(pattern);
    if (home == nullptr)
        return 1;
    setenv("HOME", home, 1);
    windowtest::homePath() = home;

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new windowtest::GuiEnvironment());
    ::testing::UnitTest::GetInstance()->listeners().Append(new windowtest::FreshUserFiles());
    const int result = RUN_ALL_TESTS();

    juce::File(home).deleteRecursively();
    return result;
}

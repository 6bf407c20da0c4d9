// The editor as a Windows host shows it, opened through the headless VST3 host under Wine: its size,
// its fonts and a screenshot. Compiled into the host editor tests of the Windows build.
#include "HostEditorSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <set>
#include <vector>

#include <windows.h>

namespace
{
using namespace host_editor;

// The face GDI picks in this process for a family name: the name itself only when such a font is
// installed or registered by the process.
juce::String gdiFaceFor(const wchar_t* family)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font = CreateFontW(-20, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, family);
    auto* previous = SelectObject(dc, font);
    wchar_t face[LF_FACESIZE] = {};
    GetTextFaceW(dc, LF_FACESIZE, face);
    SelectObject(dc, previous);
    DeleteObject(font);
    DeleteDC(dc);
    return juce::String(face);
}

// Read as the program starts, before the module is loaded: whether this process could draw Open Sans
// without it.
const bool openSansBeforeTheModule = gdiFaceFor(L"Open Sans Light").startsWith("Open Sans") ||
                                     gdiFaceFor(L"Open Sans Regular").startsWith("Open Sans");

// The fonts the module hands to Windows: its import of AddFontMemResourceEx is pointed here (as
// debuggers and profilers hook imports), so every registration is seen with its bytes.
using AddFontMemResourceExFunction = HANDLE(WINAPI*)(PVOID, DWORD, PVOID, DWORD*);
AddFontMemResourceExFunction systemAddFontMemResourceEx = nullptr;
std::vector<juce::MemoryBlock> fontsRegisteredByTheModule;

HANDLE WINAPI recordFontRegistration(PVOID data, DWORD size, PVOID reserved, DWORD* installed)
{
    fontsRegisteredByTheModule.emplace_back(data, (size_t)size);
    return systemAddFontMemResourceEx(data, size, reserved, installed);
}

bool redirectImport(HMODULE module, const char* dll, const char* function, void* replacement, void** original)
{
    auto* base = reinterpret_cast<BYTE*>(module);
    const auto* nt =
        reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
    const auto& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry)
    {
        if (_stricmp(reinterpret_cast<const char*>(base + entry->Name), dll) != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->OriginalFirstThunk);
        auto* addresses = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++addresses)
        {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0)
                continue;
            DWORD protection = 0;
            VirtualProtect(&addresses->u1.Function, sizeof(void*), PAGE_READWRITE, &protection);
            *original = reinterpret_cast<void*>(addresses->u1.Function);
            addresses->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&addresses->u1.Function, sizeof(void*), protection, &protection);
            return true;
        }
    }
    return false;
}

juce::MemoryBlock fontFile(const char* name)
{
    juce::MemoryBlock data;
    juce::File(QUILLMERE_FONTS_DIR).getChildFile(name).loadFileAsData(data);
    return data;
}

// What the screen shows in the window's area, read back from the display (the plug-in's view is a
// child window of the host's, drawn by the plug-in's own copy of the framework).
juce::Image screenshotOf(HWND window)
{
    RECT area{};
    GetWindowRect(window, &area);
    const int width = area.right - area.left, height = area.bottom - area.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    auto* previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY);
    SelectObject(memory, previous);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<juce::uint32> pixels((size_t)width * (size_t)height);
    GetDIBits(memory, bitmap, 0, (UINT)height, pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);

    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixelAt(x, y,
                             juce::Colour(pixels[(size_t)y * (size_t)width + (size_t)x]).withAlpha(1.0f));
    return image;
}
} // namespace

// The window a Windows host shows: the layout's size, drawn with the Open Sans faces that the module
// carries (no Open Sans is installed: the module registers its own with Windows for this process),
// saved as an artefact for a person to look at. Runs in a process of its own, so that the module is
// loaded and its fonts are registered afresh.
TEST(HostEditor, WindowsScreenshotAtTheLayoutSizeWithTheEmbeddedFonts)
{
    settingsFile().deleteFile();
    EXPECT_FALSE(openSansBeforeTheModule) << "an Open Sans is installed: the font check proves nothing";

    auto plugin = loadPlugin();
    ASSERT_NE(plugin, nullptr);
    HMODULE module = GetModuleHandleW(L"Quillmere.vst3");
    ASSERT_NE(module, nullptr);
    ASSERT_TRUE(redirectImport(module, "gdi32.dll", "AddFontMemResourceEx", (void*)&recordFontRegistration,
                               (void**)&systemAddFontMemResourceEx));

    auto editor = openEditor(*plugin);
    ASSERT_NE(editor, nullptr);
    editor->toFront(false);
    ASSERT_TRUE(pumpUntil([] { return storedWidth() == 1062; })) << storedWidth();
    pumpMessages(500);

    EXPECT_EQ(editor->getWidth(), 1062);
    EXPECT_EQ(editor->getHeight(), 897);
    // The two faces the editor draws with, byte for byte the embedded font files.
    const auto light = fontFile("OpenSans-Light.ttf"), regular = fontFile("OpenSans-Regular.ttf");
    ASSERT_GT(light.getSize(), 0u);
    ASSERT_EQ(fontsRegisteredByTheModule.size(), 2u);
    EXPECT_TRUE(std::find(fontsRegisteredByTheModule.begin(), fontsRegisteredByTheModule.end(), light) !=
                fontsRegisteredByTheModule.end());
    EXPECT_TRUE(std::find(fontsRegisteredByTheModule.begin(), fontsRegisteredByTheModule.end(), regular) !=
                fontsRegisteredByTheModule.end());

    auto* peer = editor->getPeer();
    ASSERT_NE(peer, nullptr);
    HWND window = (HWND)peer->getNativeHandle();
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 1062);
    EXPECT_EQ(client.bottom - client.top, 897);

    const auto image = screenshotOf(window);
    // A drawn window, not an empty one: the artwork has many colours.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 7)
        for (int x = 0; x < image.getWidth(); x += 7)
            colours.insert(image.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 100u);

    const juce::File artefacts(QUILLMERE_EDITOR_ARTEFACTS);
    artefacts.createDirectory();
    const auto file = artefacts.getChildFile("windows-host-editor.png");
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    std::cout << "screenshot: " << file.getFullPathName() << "\n";

    pumpMessages(200);
    editor.reset();
    pumpMessages(50);
    plugin.reset();
    pumpMessages(20);
}

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The window keeps the aspect ratio of its layout space; only the width is free.
// These rules are pure functions of the limits and of a display so they can be
// checked without a window; the editor calls them with its own state.
namespace EditorSizing
{
constexpr int layoutWidth = 1062;
constexpr int layoutHeight = 897;
// 1062 / 897: the nearest float for the size rules, the double for painting and "Reset UI Size".
constexpr float layoutAspectRatioFloat = 1.1839465f;
constexpr double layoutAspectRatioDouble = 1.1839464882943145;
constexpr int cornerHandleBaseSize = 34;

struct EditorSize
{
    int width = 0;
    int height = 0;

    bool operator==(const EditorSize& other) const noexcept
    {
        return width == other.width && height == other.height;
    }
};

struct SizeLimits
{
    int minimumWidth = 800;
    int maximumWidth = 4000;
    int maximumHeight = 3000;
};

// Turns a wanted width into a window size within the limits.
EditorSize constrainEditorSize(int candidateWidth, const SizeLimits& limits) noexcept;

// A third of the display's total width, never below the layout width; the layout
// width when there is no display.
int defaultEditorWidth(const juce::Displays::Display* display) noexcept;

// Recomputes the limits for a display and a host scale factor. Without a display,
// or with a scale that is not a positive finite number, the limits stay as they are.
void updateSizeLimits(SizeLimits& limits, const juce::Displays::Display* display, float scale) noexcept;

// "Reset UI Size": the width as given, the height from the exact ratio, no limits.
EditorSize resetUiSize(int width) noexcept;

// Side of the square corner handle in window pixels: it grows with the window but
// never shrinks below its base size.
int cornerHandleSize(int editorWidth) noexcept;

// The maker's logo in the top-left corner of the background opens the about box.
bool isInLogoArea(int editorWidth, int x, int y) noexcept;

// Window scale of the layout space.
inline float uiScaleForWidth(int editorWidth) noexcept
{
    return float(editorWidth) / 1062.0f;
}
} // namespace EditorSizing

/*
 * Holds the editor's window-sizing rules as plain functions. The window keeps the 1062 by 897
 * layout ratio, so only the width is chosen and the height follows from it. updateSizeLimits
 * derives minimum and maximum sizes from a display and a host scale. constrainEditorSize then fits
 * a wanted width inside those limits. The corner-handle and logo hit-test helpers both map an
 * editor width through uiScaleForWidth.
 */
#include "editor/EditorSizing.h"

#include <cmath>

namespace EditorSizing
{
namespace
{
// Truncates toward zero like a plain cast, but keeps absurd host scales from
// overflowing an int.
int truncateClamped(double value) noexcept
{
    // The negated test also sends NaN to 0, because every comparison with NaN is false.
    if (!(value > 0.0))
        return 0;
    // 99999 is the same cap updateSizeLimits uses when there is no real maximum.
    return value >= 99999.0 ? 99999 : int(value);
}
} // namespace

EditorSize constrainEditorSize(int candidateWidth, const SizeLimits& limits) noexcept
{
    const float r = layoutAspectRatioFloat;
    // A width of 1200 gives a height of int(1200 / 1.1839465) = 1013, truncated.
    EditorSize size{candidateWidth, int(float(candidateWidth) / r)};

    // The checks run in this order, so the minimum wins last: if the height clamp pulls the width
    // under the minimum, the result takes the minimum width even when its height exceeds
    // maximumHeight.
    if (candidateWidth > limits.maximumWidth)
        size = {limits.maximumWidth, int(float(limits.maximumWidth) / r)};

    if (size.height > limits.maximumHeight)
        size = {int(float(limits.maximumHeight) * r), limits.maximumHeight};

    if (size.width < limits.minimumWidth)
        size = {limits.minimumWidth, int(float(limits.minimumWidth) / r)};

    return size;
}

int defaultEditorWidth(const juce::Displays::Display* display) noexcept
{
    if (display == nullptr)
        return layoutWidth;

    // A 3000-wide display gives max(1062, 990) = 1062; a 3840-wide one gives 1267.
    return std::max(layoutWidth, int(double(display->totalArea.getWidth()) * 0.33));
}

void updateSizeLimits(SizeLimits& limits, const juce::Displays::Display* display, float scale) noexcept
{
    if (display == nullptr || !std::isfinite(scale) || scale <= 0.0f)
        return;

    const float r = layoutAspectRatioFloat;
    // The base minimum is 800 on displays at least 2800 wide and 600 otherwise, divided by the
    // scale: 800 at scale 2 gives 400.
    const int newMinimum =
        truncateClamped(double(float(display->totalArea.getWidth() >= 2800 ? 800 : 600) / scale));
    // A user area of 1920 by 1040 at scale 1 gives 1728 by 936.
    const int mW = truncateClamped(double(display->userArea.getWidth()) * 0.9 / double(scale));
    const int mH = truncateClamped(double(display->userArea.getHeight()) * 0.9 / double(scale));

    // 84462 is 99999 divided by the ratio, truncated.
    EditorSize maximum{99999, 84462};
    if (mW < 99999)
        maximum = {mW, int(float(mW) / r)};
    // Continuing 1728 by 936: the height 1728 / r = 1459 is over 936, so the width becomes int(936
    // * r) = 1108.
    if (maximum.height > mH)
        maximum = {int(float(mH) * r), mH};
    // This lift keeps maximumWidth from ever falling below minimumWidth.
    if (maximum.width < newMinimum)
        maximum = {newMinimum, int(float(newMinimum) / r)};

    limits.minimumWidth = newMinimum;
    limits.maximumWidth = maximum.width;
    limits.maximumHeight = maximum.height;
}

EditorSize resetUiSize(int width) noexcept
{
    // Uses the double ratio, the same one paint sizes the background image with.
    return {width, int(double(width) / layoutAspectRatioDouble)};
}

int cornerHandleSize(int editorWidth) noexcept
{
    const float s = uiScaleForWidth(editorWidth);
    // At width 2124 (scale 2) the handle is 68; at any width up to 1062 it stays 34.
    return s > 1.0f ? int(s * float(cornerHandleBaseSize)) : cornerHandleBaseSize;
}

bool isInLogoArea(int editorWidth, int x, int y) noexcept
{
    const float s = uiScaleForWidth(editorWidth);
    // The box is 320 by 100 layout units from the top-left, scaled; x must be strictly inside it,
    // while y may equal the bottom edge.
    return s * 320.0f > float(x) && s * 100.0f >= float(y);
}
} // namespace EditorSizing

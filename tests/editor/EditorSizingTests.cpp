/*
 * Checks the pure sizing rules of the editor: how a requested width becomes a width and height
 * inside SizeLimits, how a display and host scale set those limits, the default and reset sizes,
 * and how the corner handle and logo hit area grow with the width. Each test feeds tables of
 * inputs to the free functions of EditorSizing and compares exact integers, so any change to the
 * aspect ratio or rounding shows up here.
 */
#include "editor/EditorSizing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace EditorSizing;

namespace
{
// Builds a main display at scale 1 and 96 dpi whose total area is 40 pixels taller than its user
// area; only the widths and the user height vary between cases.
juce::Displays::Display makeDisplay(int totalWidth, int userWidth, int userHeight)
{
    juce::Displays::Display d{};
    d.isMain = true;
    d.totalArea = {0, 0, totalWidth, userHeight + 40};
    d.userArea = {0, 0, userWidth, userHeight};
    d.scale = 1.0;
    d.dpi = 96.0;
    return d;
}
} // namespace

TEST(EditorSizing, ConstrainsWidthsWithTheConstructionLimits)
{
    const SizeLimits limits; // 800, 4000, 3000
    struct Case
    {
        int candidate, width, height;
    };
    // Widths below 800, including zero and negatives, rise to 800 × 675; wide candidates are cut
    // where the height reaches 3000, giving 3551, even when the candidate equals the 4000 width
    // maximum.
    const Case cases[] = {{1062, 1062, 897},  {1162, 1162, 981},  {1012, 1012, 854}, {1593, 1593, 1345},
                          {600, 800, 675},    {799, 800, 675},    {0, 800, 675},     {-250, 800, 675},
                          {5000, 3551, 3000}, {4000, 3551, 3000}, {800, 800, 675}};
    for (const auto& c : cases)
    {
        const auto size = constrainEditorSize(c.candidate, limits);
        EXPECT_EQ(size.width, c.width) << "candidate " << c.candidate;
        EXPECT_EQ(size.height, c.height) << "candidate " << c.candidate;
    }
}

TEST(EditorSizing, MaximumWidthIsCheckedBeforeTheHeightLimit)
{
    // 2000 wide is capped to 1500 x 1266, which then fits the height limit.
    const auto size = constrainEditorSize(2000, {600, 1500, 1300});
    EXPECT_EQ(size, (EditorSize{1500, 1266}));
    // A height limit that wins over the width limit.
    EXPECT_EQ(constrainEditorSize(1500, {600, 4000, 900}), (EditorSize{1065, 900}));
}

TEST(EditorSizing, LimitsFollowTheDisplay)
{
    struct Case
    {
        int totalWidth, userWidth, userHeight;
        float scale;
        int minimum, maxWidth, maxHeight;
    };
    // The expected maximum heights fit 90% of the user height divided by the scale, e.g. 2120 /
    // 1.5 × 0.9 = 1272; at scale 1 the minimum is 800 from a total width of 2800 up and 600 below,
    // as the 2799 row shows.
    const Case cases[] = {
        {1920, 1920, 1040, 1.0f, 600, 1108, 936},  {1366, 1366, 728, 1.0f, 600, 775, 655},
        {3840, 3840, 2120, 1.0f, 800, 2258, 1908}, {3840, 3840, 2120, 1.5f, 533, 1505, 1272},
        {2800, 2800, 1500, 1.0f, 800, 1598, 1350}, {2799, 2799, 1500, 1.0f, 600, 1598, 1350},
    };
    for (const auto& c : cases)
    {
        const auto display = makeDisplay(c.totalWidth, c.userWidth, c.userHeight);
        SizeLimits limits;
        updateSizeLimits(limits, &display, c.scale);
        EXPECT_EQ(limits.minimumWidth, c.minimum) << c.totalWidth << " at " << c.scale;
        EXPECT_EQ(limits.maximumWidth, c.maxWidth) << c.totalWidth << " at " << c.scale;
        EXPECT_EQ(limits.maximumHeight, c.maxHeight) << c.totalWidth << " at " << c.scale;
    }
}

TEST(EditorSizing, MaximumNeverFallsBelowTheMinimum)
{
    // A tiny work area: 90% of it is smaller than the minimum width.
    const auto display = makeDisplay(640, 640, 400);
    SizeLimits limits;
    updateSizeLimits(limits, &display, 1.0f);
    EXPECT_EQ(limits.minimumWidth, 600);
    EXPECT_EQ(limits.maximumWidth, 600);
    EXPECT_EQ(limits.maximumHeight, 506);
    EXPECT_EQ(constrainEditorSize(1062, limits), (EditorSize{600, 506}));
}

TEST(EditorSizing, WithoutADisplayOrAUsableScaleTheLimitsStay)
{
    const auto display = makeDisplay(1920, 1920, 1040);
    // Zero, negative, NaN and infinite scales are all rejected, as is a null display below, and
    // each leaves the previous limits untouched.
    const float scales[] = {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity()};
    for (float scale : scales)
    {
        SizeLimits limits{700, 3000, 2000};
        updateSizeLimits(limits, &display, scale);
        EXPECT_EQ(limits.minimumWidth, 700);
        EXPECT_EQ(limits.maximumWidth, 3000);
        EXPECT_EQ(limits.maximumHeight, 2000);
    }

    SizeLimits limits{700, 3000, 2000};
    updateSizeLimits(limits, nullptr, 1.0f);
    EXPECT_EQ(limits.minimumWidth, 700);
    EXPECT_EQ(limits.maximumWidth, 3000);
    EXPECT_EQ(limits.maximumHeight, 2000);
}

TEST(EditorSizing, DefaultWidthIsAThirdOfTheDisplayButAtLeastTheLayoutWidth)
{
    struct Case
    {
        int totalWidth, width;
    };
    // The rows fit 33% of the total width with the fraction dropped: 3222 × 0.33 = 1063.26 gives
    // 1063 while 3221 gives 1062.93 and so 1062; 1920 and 1024 fall back to the 1062 layout width.
    const Case cases[] = {{1920, 1062}, {3221, 1062}, {3222, 1063}, {3840, 1267}, {1024, 1062}};
    for (const auto& c : cases)
    {
        const auto display = makeDisplay(c.totalWidth, c.totalWidth, 1000);
        EXPECT_EQ(defaultEditorWidth(&display), c.width) << c.totalWidth;
    }
    EXPECT_EQ(defaultEditorWidth(nullptr), 1062);
    EXPECT_EQ(constrainEditorSize(1267, SizeLimits()), (EditorSize{1267, 1070}));
}

TEST(EditorSizing, ResetUiSizeUsesTheExactRatioWithoutLimits)
{
    // resetUiSize applies no limits, so 5000 stays 5000, and its height for 1062 is 896 where
    // constrainEditorSize gives 897.
    EXPECT_EQ(resetUiSize(1062), (EditorSize{1062, 896}));
    EXPECT_EQ(resetUiSize(1267), (EditorSize{1267, 1070}));
    EXPECT_EQ(resetUiSize(5000), (EditorSize{5000, 4223}));
}

TEST(EditorSizing, CornerHandleGrowsButNeverShrinks)
{
    struct Case
    {
        int width, side;
    };
    // The side stays 34 up to the layout width and then grows with it: 1593 is 1.5 × 1062, giving
    // 51, and 2124 gives 68.
    const Case cases[] = {{600, 34}, {800, 34}, {1062, 34}, {1063, 34}, {1593, 51}, {2124, 68}};
    for (const auto& c : cases)
        EXPECT_EQ(cornerHandleSize(c.width), c.side) << c.width;
}

TEST(EditorSizing, LogoAreaScalesWithTheWindow)
{
    struct Case
    {
        int width, x, y;
        bool inside;
    };
    // At 1062 the logo area is x below 320 and y up to 100; it scales by width / 1062, so 1593
    // moves the edges to 480 and 150, and at 800 x = 242 falls outside.
    const Case cases[] = {{1062, 0, 0, true},     {1062, 319, 100, true}, {1062, 320, 0, false},
                          {1062, 0, 101, false},  {1593, 479, 150, true}, {1593, 480, 10, false},
                          {1593, 10, 151, false}, {800, 240, 75, true},   {800, 242, 10, false}};
    for (const auto& c : cases)
        EXPECT_EQ(isInLogoArea(c.width, c.x, c.y), c.inside) << c.width << " " << c.x << "," << c.y;
}

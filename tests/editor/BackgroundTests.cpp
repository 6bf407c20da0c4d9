/*
 * Checks the embedded background image against the layout it sits under: its PNG format and size,
 * the ground and panel colours, where the caption, logo and title ink falls, and that the strip
 * below the outer panel stays smooth. The fixture decodes the PNG once per suite into one static
 * image that every helper reads. toPixels turns layout units into image pixels, and dividing by
 * pixelsPerUnit turns them back. meanAround averages a square patch of pixels. inkIn boxes the
 * pixels whose luma strays from the area's median. The last test paints the real controls over the
 * image and saves the result for a person to look at.
 */
#include "LookTestSupport.h"

#include "BinaryData.h"
#include "editor/CustomLookAndFeel.h"
#include "editor/EmbeddedFonts.h"
#include "editor/widgets/RotaryKnobVx.h"
#include "editor/widgets/RoundToggleButton.h"
#include "editor/widgets/SpinToggleButton.h"
#include "editor/widgets/Spinner.h"
#include "editor/widgets/TriangleButton.h"

using looktest::coloursNear;

namespace
{
// The window draws the image at the layout height of 897, so a layout unit
// is 1797 / 897 pixels of the image.
constexpr double pixelsPerUnit = 1797.0 / 897.0;

int toPixels(double layoutUnits)
{
    // Floor picks the pixel that holds the point: 530 units is 530 × 2.00334 = 1061.8, so pixel
    // 1061.
    return (int)std::floor(layoutUnits * pixelsPerUnit);
}

class Background : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Decoded once and shared by every test in the suite. The fixture owns the raw pointer
        // until TearDownTestSuite.
        image = new juce::Image(
            juce::ImageFileFormat::loadFrom(BinaryData::bg100_png, BinaryData::bg100_pngSize));
    }

    static void TearDownTestSuite()
    {
        delete image;
        // Set back to null so a repeated suite setup never starts from a freed pointer.
        image = nullptr;
    }

    // Mean colour of a square patch, centred on a layout point, which
    // averages out grain and the maze's thin lines.
    static juce::Colour meanAround(double x, double y, int halfSize)
    {
        // The patch is 2 × halfSize + 1 pixels on each side: a halfSize of 8 averages 17 × 17 =
        // 289 pixels.
        const int cx = toPixels(x), cy = toPixels(y);
        double r = 0, g = 0, b = 0;
        int count = 0;
        for (int py = cy - halfSize; py <= cy + halfSize; ++py)
            for (int px = cx - halfSize; px <= cx + halfSize; ++px)
            {
                const auto c = image->getPixelAt(px, py);
                r += c.getRed();
                g += c.getGreen();
                b += c.getBlue();
                ++count;
            }
        // Each channel's mean is rounded to the nearest level. The three-channel constructor gives
        // an opaque colour.
        return juce::Colour((juce::uint8)juce::roundToInt(r / count),
                            (juce::uint8)juce::roundToInt(g / count),
                            (juce::uint8)juce::roundToInt(b / count));
    }

    // Bounds, in layout units, of the pixels in a layout area that stand out
    // from the area's own median colour, with the darkest of them.
    struct Ink
    {
        juce::Rectangle<double> bounds;
        juce::Colour darkest;
    };

    static Ink inkIn(juce::Rectangle<double> layoutArea, int threshold)
    {
        // Each edge and size is floored separately, so the pixel area can be one pixel smaller
        // than flooring the right and bottom edges would give.
        const juce::Rectangle<int> area(toPixels(layoutArea.getX()), toPixels(layoutArea.getY()),
                                        toPixels(layoutArea.getWidth()), toPixels(layoutArea.getHeight()));
        std::vector<int> levels;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                levels.push_back(luma(image->getPixelAt(x, y)));
        // nth_element only moves the middle element into place, which is enough to read the median
        // without a full sort. For an even count it takes the upper of the two middle levels.
        std::nth_element(levels.begin(), levels.begin() + (long)levels.size() / 2, levels.end());
        const int median = levels[levels.size() / 2];

        Ink ink;
        // Darkest starts at white so that any ink pixel replaces it. When nothing passes the
        // threshold, bounds stay empty and darkest stays white, which is what callers check with
        // isEmpty.
        ink.darkest = juce::Colours::white;
        const auto pixels = looktest::boundsWhere(
            *image, [median, threshold](juce::Colour c) { return std::abs(luma(c) - median) > threshold; },
            area);
        if (pixels.isEmpty())
            return ink;

        // Every pixel in the bounding box is scanned, not only the ones past the threshold.
        for (int y = pixels.getY(); y < pixels.getBottom(); ++y)
            for (int x = pixels.getX(); x < pixels.getRight(); ++x)
                if (luma(image->getPixelAt(x, y)) < luma(ink.darkest))
                    ink.darkest = image->getPixelAt(x, y);

        // Back to layout units: pixel 1061 becomes 1061 / 2.00334 ≈ 529.6.
        ink.bounds = {pixels.getX() / pixelsPerUnit, pixels.getY() / pixelsPerUnit,
                      pixels.getWidth() / pixelsPerUnit, pixels.getHeight() / pixelsPerUnit};
        return ink;
    }

    static int luma(juce::Colour c)
    {
        // Integer luma with weights that add to 1000, so it runs from 0 to 255. White gives 255.
        return (299 * c.getRed() + 587 * c.getGreen() + 114 * c.getBlue()) / 1000;
    }

    static juce::Image* image;
};

juce::Image* Background::image = nullptr;

TEST_F(Background, IsAnOpaque2124By1797RgbaPng)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(BinaryData::bg100_png);
    // Per the PNG layout, 8 signature bytes, a 4-byte length, the 4-byte type, 13 bytes of IHDR
    // data and a 4-byte CRC make 33 bytes. Byte 24 is the bit depth, 25 the colour type and 28 the
    // interlace method.
    ASSERT_GT(BinaryData::bg100_pngSize, 33);
    EXPECT_EQ(juce::String::fromUTF8(reinterpret_cast<const char*>(bytes) + 12, 4), "IHDR");
    EXPECT_EQ(bytes[24], 8) << "bit depth";
    EXPECT_EQ(bytes[25], 6) << "colour type RGBA";
    EXPECT_EQ(bytes[28], 0) << "not interlaced";

    // Marked as sRGB, the space its colours are given in.
    const char* const header = BinaryData::bg100_png;
    const char srgb[] = "sRGB";
    // Only the first 200 bytes are searched for the sRGB chunk type.
    EXPECT_NE(std::search(header, header + 200, srgb, srgb + 4), header + 200);

    ASSERT_TRUE(image->isValid());
    EXPECT_EQ(image->getWidth(), 2124);
    EXPECT_EQ(image->getHeight(), 1797);

    // Every pixel's alpha is counted rather than stopping at the first, so a failure reports how
    // many are translucent.
    const juce::Image::BitmapData pixels(*image, juce::Image::BitmapData::readOnly);
    int translucent = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            translucent += pixels.getPixelColour(x, y).getAlpha() != 255 ? 1 : 0;
    EXPECT_EQ(translucent, 0);

    looktest::saveArtefact(*image, "background");
}

TEST_F(Background, GroundRunsFromDarkSlateOnTheLeftToMintOnTheRight)
{
    struct Sample
    {
        const char* where;
        double x, y;
        juce::Colour expected;
    };
    // Corners and edge middles, a few units in.
    const Sample samples[] = {
        {"top-left", 6, 6, {74, 119, 121}},           {"top middle", 530, 6, {104, 183, 165}},
        {"top-right", 1054, 6, {114, 176, 159}},      {"middle left", 6, 448, {45, 76, 94}},
        {"bottom-left", 6, 891, {65, 78, 103}},       {"bottom middle", 530, 891, {88, 161, 150}},
        {"bottom-right", 1054, 891, {107, 200, 186}}, {"middle right", 1054, 448, {85, 171, 149}},
    };
    // Each expected colour is compared with the 17 × 17 mean around its point, with a tolerance of
    // 12.
    for (const auto& s : samples)
        EXPECT_TRUE(coloursNear(meanAround(s.x, s.y, 8), s.expected, 12)) << s.where;
}

TEST_F(Background, PanelsHoldTheirFills)
{
    EXPECT_TRUE(coloursNear(meanAround(40, 250, 10), {221, 226, 227}, 6)) << "outer panel, left";
    EXPECT_TRUE(coloursNear(meanAround(1022, 250, 10), {227, 235, 233}, 6)) << "outer panel, right";
    EXPECT_TRUE(coloursNear(meanAround(530, 760, 10), {225, 231, 230}, 6)) << "outer panel, below the inner";
    EXPECT_TRUE(coloursNear(meanAround(300, 580, 10), {232, 233, 233}, 4)) << "inner panel";
    EXPECT_TRUE(coloursNear(meanAround(880, 700, 10), {232, 233, 233}, 4)) << "inner panel";

    // The inner panel's grey edge, 1.5 units wide from x 79.5, and the corner.
    for (const double y : {450.0, 540.0, 630.0})
    {
        // darkestX stays 0 if no pixel in the scan is darker than white. The scan covers pixels
        // 148 to 171, from toPixels(74) up to toPixels(86).
        int darkestX = 0;
        juce::Colour darkest = juce::Colours::white;
        for (int x = toPixels(74); x < toPixels(86); ++x)
            if (luma(image->getPixelAt(x, toPixels(y))) < luma(darkest))
                darkest = image->getPixelAt(darkestX = x, toPixels(y));
        EXPECT_TRUE(coloursNear(darkest, {200, 205, 204}, 10)) << "inner panel edge at y " << y;
        // Adding 0.5 takes the centre of the darkest pixel. 80.25 is the middle of the 1.5-unit
        // edge that starts at 79.5.
        EXPECT_NEAR((darkestX + 0.5) / pixelsPerUnit, 80.25, 1.0) << "inner panel edge at y " << y;
    }

    // Outside the outer panel's corner the ground (darkened by the shadow) shows.
    EXPECT_LT(meanAround(26, 139, 1).getBrightness(), 0.6f);
    // (26, 139) lies outside the outer panel's rounded corner and (40, 150) inside it, so
    // brightness should jump between them.
    EXPECT_GT(meanAround(40, 150, 1).getBrightness(), 0.8f);
}

// Ink width, in layout units, of capitals in Open Sans Regular with the
// given cap height and the font's own spacing.
double naturalWidth(const juce::String& text, double capHeight)
{
    // The bounds of the glyph outlines measure ink only, leaving out side bearings and advance
    // widths.
    const auto inkOf = [](const juce::Font& font, const juce::String& t)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, t, 0.0f, 0.0f);
        juce::Path outlines;
        glyphs.createPath(outlines);
        return outlines.getBounds();
    };
    const auto probe = openSansRegular(100.0f);
    // Fonts are sized by height, not cap height, so a size-100 H gives the ratio to divide by. If
    // H's ink were 70 units tall, a cap height of 13 would ask for size 13 / 0.7 ≈ 18.6.
    const double capsPerHeight = inkOf(probe, "H").getHeight() / 100.0;
    return inkOf(openSansRegular((float)(capHeight / capsPerHeight)), text).getWidth();
}

// Centre x of the control, top of the capitals and baseline, all in layout units, plus the
// expected darkest ink colour.
struct Caption
{
    const char* name;
    double controlCentreX, capTop, baseline;
    juce::Colour colour;
};

TEST_F(Background, CaptionsSitCentredOverTheirControls)
{
    const juce::Colour top(49, 113, 105), freeze(96, 146, 139), knob(65, 150, 141);
    std::vector<Caption> captions{
        {"STAGES", 129.5, 213.5, 226.5, top},    {"SHIMMER", 322.5, 213.5, 226.5, top},
        {"FREEZE", 531.0, 179.5, 196.0, freeze}, {"STEREO", 739.5, 213.5, 226.5, top},
        {"SATURATE", 932.5, 213.5, 226.5, top},
    };
    const char* const upperRow[] = {"DRY", "DECAY", "EARLY SIZE", "LOW CUT", "MODULATE", "LOWS"};
    const char* const lowerRow[] = {"WET", "DIFFUSE", "LATE SIZE", "HIGH CUT", "MOD RATE", "HIGHS"};
    for (int column = 0; column < 6; ++column)
    {
        // Knobs sit at x = 144 + 135 × column and are 95 wide, so 47.5 finds the centre: column 2
        // gives 461.5.
        const double centreX = 144 + 135 * column + 47.5;
        captions.push_back({upperRow[column], centreX, 503.0, 515.5, knob});
        captions.push_back({lowerRow[column], centreX, 653.0, 665.5, knob});
    }

    for (const auto& c : captions)
    {
        // The search box is 132 units wide around the control's centre and reaches 8 units above
        // the cap top and below the baseline. For SHIMMER that is x 256.5 to 388.5 and y 205.5 to
        // 234.5, with a luma threshold of 30.
        const auto ink = inkIn({c.controlCentreX - 66, c.capTop - 8, 132, c.baseline - c.capTop + 16}, 30);
        ASSERT_FALSE(ink.bounds.isEmpty()) << c.name;
        EXPECT_NEAR(ink.bounds.getCentreX(), c.controlCentreX, 1.5) << c.name;
        EXPECT_NEAR(ink.bounds.getY(), c.capTop, 1.0) << c.name;
        EXPECT_NEAR(ink.bounds.getBottom(), c.baseline, 1.0) << c.name;
        EXPECT_TRUE(coloursNear(ink.darkest, c.colour, 12)) << c.name;

        // Wide letter spacing: clearly wider than the same capitals set normally.
        EXPECT_GT(ink.bounds.getWidth(), 1.12 * naturalWidth(c.name, c.baseline - c.capTop)) << c.name;
    }
}

TEST_F(Background, LogoAndTitleInTheirAreas)
{
    // The whole left block is checked first. Then boxes that split at x 50 separate the mark from
    // the two lines of the name.
    const auto logo = inkIn({12, 20, 320, 90}, 40);
    EXPECT_GE(logo.bounds.getX(), 20.0);
    EXPECT_LE(logo.bounds.getRight(), 310.5);
    EXPECT_NEAR(logo.bounds.getY(), 29.0, 1.0);
    EXPECT_NEAR(logo.bounds.getBottom(), 97.5, 1.0);
    EXPECT_TRUE(coloursNear(logo.darkest, {25, 45, 45}, 10));

    // The mark, then the two lines of the name.
    const auto mark = inkIn({12, 20, 38, 90}, 40);
    EXPECT_NEAR(mark.bounds.getX(), 20.5, 1.0);
    EXPECT_NEAR(mark.bounds.getRight(), 43.5, 1.0);
    const auto firstLine = inkIn({50, 36, 270, 30}, 40);
    EXPECT_NEAR(firstLine.bounds.getY(), 41.5, 1.0);
    EXPECT_NEAR(firstLine.bounds.getBottom(), 61.5, 1.0);
    const auto secondLine = inkIn({50, 78, 270, 24}, 40);
    EXPECT_NEAR(secondLine.bounds.getY(), 82.5, 1.0);
    EXPECT_NEAR(secondLine.bounds.getBottom(), 97.5, 1.0);

    const auto title = inkIn({560, 40, 500, 60}, 40);
    EXPECT_GE(title.bounds.getX(), 609.0);
    EXPECT_NEAR(title.bounds.getRight(), 1020.0, 1.0);
    EXPECT_NEAR(title.bounds.getY(), 54.5, 1.0);
    EXPECT_NEAR(title.bounds.getBottom(), 84.0, 1.0);
    EXPECT_TRUE(coloursNear(title.darkest, {37, 97, 90}, 10));
}

TEST_F(Background, NothingButGroundBelowTheOuterPanel)
{
    // Room for the preset bar and the read-out: below the panel's shadow the
    // ground changes only gently from pixel to pixel (no letters, no edges).
    int steepest = 0;
    // Rows from pixel 1632 (toPixels(815)) to the last row, 1796. Each pixel is compared with the
    // one four to its left, which is why x starts at 4.
    for (int y = toPixels(815); y < 1797; ++y)
        for (int x = 4; x < 2124; ++x)
            steepest = juce::jmax(
                steepest, std::abs(luma(image->getPixelAt(x, y)) - luma(image->getPixelAt(x - 4, y))));
    EXPECT_LT(steepest, 25);
}

// The window as the editor shows it at its default width: the background
// fitted to the layout height over the fill colour, with every control at its
// layout bounds. Saved for a person to check that captions and controls line up.
TEST(WindowPreview, ControlsOverTheBackground)
{
    // Declared before every control, so it is destroyed after them.
    CustomLookAndFeel lookAndFeel;
    juce::Component window;
    window.setSize(1062, 897);
    window.setLookAndFeel(&lookAndFeel);

    RotaryKnobVx knobs[12];
    for (int i = 0; i < 12; ++i)
    {
        // i / 2 picks the column from 0 to 5. Even i goes in the upper row at y 393 and odd i in
        // the lower row at 545, so i = 5 sits at x 414, y 545. Values step by 1/11, so each knob
        // shows a different position.
        knobs[i].setBounds(144 + 135 * (i / 2), i % 2 == 0 ? 393 : 545, 95, 85);
        knobs[i].setValue(i / 11.0, juce::dontSendNotification);
        window.addAndMakeVisible(knobs[i]);
    }

    Spinner stages, shimmer, saturate;
    const std::pair<Spinner*, juce::Rectangle<int>> spinners[] = {
        {&stages, {62, 240, 135, 45}}, {&shimmer, {255, 240, 135, 45}}, {&saturate, {865, 240, 135, 45}}};
    for (const auto& [spinner, bounds] : spinners)
    {
        spinner->setBounds(bounds);
        window.addAndMakeVisible(*spinner);
    }
    stages.textFunction = stagesValueText;
    stages.setValue(0.45, juce::dontSendNotification);
    shimmer.textFunction = shimmerValueText;
    shimmer.setValue(0.7, juce::dontSendNotification);
    saturate.textFunction = saturateValueText;
    saturate.setValue(0.4, juce::dontSendNotification);

    SpinToggleButton stereo;
    stereo.offText = "OFF";
    stereo.onText = "ON";
    stereo.setToggleState(true, juce::dontSendNotification);
    stereo.setBounds(672, 240, 135, 45);
    window.addAndMakeVisible(stereo);

    RoundToggleButton freeze;
    freeze.setBounds(486, 220, 90, 90);
    window.addAndMakeVisible(freeze);

    TriangleButton previous, next;
    previous.pointsLeft = true;
    previous.setBounds(30, 824, 18, 20);
    next.setBounds(60, 824, 18, 20);
    window.addAndMakeVisible(previous);
    window.addAndMakeVisible(next);

    const auto background = juce::ImageFileFormat::loadFrom(BinaryData::bg100_png, BinaryData::bg100_pngSize);
    juce::Image preview(juce::Image::ARGB, 1062, 897, true, juce::SoftwareImageType());
    {
        juce::Graphics g(preview);
        g.fillAll(juce::Colour(115, 169, 153));
        // 1062 / 1.18394… is 897, the layout height. Without stretch or fill flags the placement
        // keeps the image's 2124:1797 shape and fits it by height. That makes it 897 × 2124 / 1797
        // ≈ 1060 wide and leaves about two columns of fill colour at the right.
        g.drawImage(
            background, {0.0f, 0.0f, 1062.0f, (float)(1062 / 1.1839464882943145)},
            juce::RectanglePlacement(juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yTop));
        // The plain window paints nothing itself, so only the controls are drawn over the
        // background.
        window.paintEntireComponent(g, false);
    }
    looktest::saveArtefact(preview, "window-preview");

    // The freeze caption is centred over the freeze button in the window too.
    const auto caption = looktest::boundsWhere(
        preview, [](juce::Colour c) { return c.getGreen() < 190 && c.getRed() < 150; }, {470, 178, 120, 20});
    // The colour test keeps dark, non-light-green caption pixels in x 470 to 590 and y 178 to 198.
    // The freeze button spans 486 to 576, so its centre is 531.
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_NEAR(caption.getCentreX(), 531.0, 1.5);

    // Every component that was given the look and feel is cleared before the locals are destroyed.
    for (auto& knob : knobs)
        knob.setLookAndFeel(nullptr);
    window.setLookAndFeel(nullptr);
}
} // namespace

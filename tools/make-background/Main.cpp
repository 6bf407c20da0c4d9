// Draws the editor's background artwork, bg-100.png: the ground with its maze
// pattern and grain, the maker's logo, the product title, the two panels with
// their shadows and the captions of the seventeen controls.
//
// The editor fits the image to its 897-unit layout height, so one layout unit
// is 1797 / 897 pixels here. Everything below is placed in layout units and
// scaled by that factor, which keeps each caption centred over its control at
// every window size. The random pattern and grain come from fixed seeds, so
// the output is the same on every run.
//
// Usage: make-background <output.png> [<fonts folder>]

#include <juce_graphics/juce_graphics.h>

namespace
{
constexpr int imageWidth = 2124;
constexpr int imageHeight = 1797;
constexpr float unit = 1797.0f / 897.0f; // pixels per layout unit

float px(float layoutUnits)
{
    return layoutUnits * unit;
}

juce::Rectangle<float> pxRect(float x1, float y1, float x2, float y2)
{
    return {px(x1), px(y1), px(x2 - x1), px(y2 - y1)};
}

struct Fonts
{
    explicit Fonts(const juce::File& folder)
        : regular(load(folder, "OpenSans-Regular.ttf")), semiBold(load(folder, "OpenSans-SemiBold.ttf"))
    {
    }

    static juce::Typeface::Ptr load(const juce::File& folder, const char* name)
    {
        juce::MemoryBlock data;
        if (!folder.getChildFile(name).loadFileAsData(data))
        {
            std::fprintf(stderr, "make-background: cannot read %s\n",
                         folder.getChildFile(name).getFullPathName().toRawUTF8());
            std::exit(1);
        }
        return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
    }

    juce::Typeface::Ptr regular, semiBold;
};

// The bounds of the ink of a line: the glyphs' outlines, not their boxes.
juce::Rectangle<float> inkBounds(const juce::GlyphArrangement& glyphs)
{
    juce::Path outlines;
    glyphs.createPath(outlines);
    return outlines.getBounds();
}

// A font on the typeface whose capitals are capHeight pixels tall.
juce::Font fontWithCapHeight(juce::Typeface::Ptr typeface, float capHeight)
{
    juce::Font probe(typeface);
    probe.setHeight(100.0f);
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(probe, "H", 0.0f, 0.0f);
    const float capsPerHeight = inkBounds(glyphs).getHeight() / 100.0f;

    juce::Font font(typeface);
    font.setHeight(capHeight / capsPerHeight);
    return font;
}

// A line of capitals with extra space after each letter, returned so that its
// ink starts at x = 0 and sits on the baseline y = 0.
juce::GlyphArrangement trackedLine(const juce::Font& font, const juce::String& text, float tracking)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
        glyphs.getGlyph(i).moveBy(tracking * (float)i, 0.0f);

    const auto ink = inkBounds(glyphs);
    glyphs.moveRangeOfGlyphs(0, -1, -ink.getX(), 0.0f);
    return glyphs;
}

float inkWidth(const juce::GlyphArrangement& glyphs)
{
    return inkBounds(glyphs).getWidth();
}

// The tracking that makes a line's ink exactly the given width.
float trackingToFit(const juce::Font& font, const juce::String& text, float width)
{
    const float natural = inkWidth(trackedLine(font, text, 0.0f));
    return (width - natural) / (float)juce::jmax(1, text.length() - 1);
}

void drawLine(juce::Graphics& g, juce::GlyphArrangement glyphs, float left, float baseline,
              juce::Colour colour)
{
    glyphs.moveRangeOfGlyphs(0, -1, left, baseline);
    g.setColour(colour);
    glyphs.draw(g);
}

//==============================================================================
// Ground: a smooth field through nine colours (corners, edge middles, centre),
// interpolated quadratically along each axis so that it has no creases.
juce::Colour groundAt(float u, float v)
{
    static const float grid[3][3][3] = {
        {{74, 119, 121}, {104, 183, 165}, {114, 176, 159}},
        {{45, 76, 94}, {82, 146, 139}, {85, 171, 149}},
        {{65, 78, 103}, {88, 161, 150}, {107, 200, 186}},
    };

    const auto weights = [](float t, float* w)
    {
        w[0] = 2.0f * (t - 0.5f) * (t - 1.0f);
        w[1] = -4.0f * t * (t - 1.0f);
        w[2] = 2.0f * t * (t - 0.5f);
    };

    float wu[3], wv[3];
    weights(u, wu);
    weights(v, wv);

    float rgb[3] = {};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            for (int c = 0; c < 3; ++c)
                rgb[c] += wv[row] * wu[col] * grid[row][col][c];

    const auto channel = [](float x) { return (juce::uint8)juce::jlimit(0, 255, juce::roundToInt(x)); };
    return juce::Colour(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

void paintGround(juce::Image& image)
{
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
            pixels.setPixelColour(x, y, groundAt((float)x / (imageWidth - 1), (float)y / (imageHeight - 1)));
}

// How strongly the maze shows: everywhere a little, most across the top
// middle and over the right half.
float mazeStrength(float u, float v)
{
    const float du = (u - 0.5f) / 0.22f, dv = v / 0.35f;
    const float topMiddle = std::exp(-(du * du + dv * dv));
    const float t = juce::jlimit(0.0f, 1.0f, (u - 0.42f) / 0.35f);
    const float rightHalf = t * t * (3.0f - 2.0f * t);
    return 0.22f + 0.78f * juce::jmax(topMiddle, rightHalf);
}

// A perfect maze (depth-first carving) of square cells, drawn as thin wall
// lines turned by 45 degrees, into a mask weighted by mazeStrength.
juce::Image makeMazeMask()
{
    const float cell = px(13.0f);
    const float diagonal = std::hypot((float)imageWidth, (float)imageHeight);
    const int n = (int)std::ceil(diagonal / cell) + 2;

    std::vector<bool> east((size_t)(n * n), true), south((size_t)(n * n), true), seen((size_t)(n * n), false);
    juce::Random random(0x0715d41e);
    std::vector<int> stack{0};
    seen[0] = true;

    while (!stack.empty())
    {
        const int here = stack.back();
        const int cx = here % n, cy = here / n;
        int options[4], count = 0;
        if (cx > 0 && !seen[(size_t)(here - 1)])
            options[count++] = here - 1;
        if (cx < n - 1 && !seen[(size_t)(here + 1)])
            options[count++] = here + 1;
        if (cy > 0 && !seen[(size_t)(here - n)])
            options[count++] = here - n;
        if (cy < n - 1 && !seen[(size_t)(here + n)])
            options[count++] = here + n;

        if (count == 0)
        {
            stack.pop_back();
            continue;
        }

        const int next = options[random.nextInt(count)];
        if (next == here + 1)
            east[(size_t)here] = false;
        else if (next == here - 1)
            east[(size_t)next] = false;
        else if (next == here + n)
            south[(size_t)here] = false;
        else
            south[(size_t)next] = false;

        seen[(size_t)next] = true;
        stack.push_back(next);
    }

    juce::Path walls;
    const float thickness = 1.3f;
    for (int cy = 0; cy < n; ++cy)
        for (int cx = 0; cx < n; ++cx)
        {
            const size_t i = (size_t)(cy * n + cx);
            const float x = (float)cx * cell, y = (float)cy * cell;
            if (east[i])
                walls.addLineSegment({x + cell, y, x + cell, y + cell}, thickness);
            if (south[i])
                walls.addLineSegment({x, y + cell, x + cell, y + cell}, thickness);
        }

    const float half = (float)n * cell * 0.5f;
    const auto placement = juce::AffineTransform::translation(-half, -half)
                               .rotated(juce::MathConstants<float>::pi / 4.0f)
                               .translated(imageWidth * 0.5f, imageHeight * 0.5f);

    juce::Image mask(juce::Image::SingleChannel, imageWidth, imageHeight, true, juce::SoftwareImageType());
    {
        juce::Graphics g(mask);
        g.setColour(juce::Colours::white);
        g.fillPath(walls, placement);
    }

    juce::Image::BitmapData pixels(mask, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
        {
            auto* p = pixels.getPixelPointer(x, y);
            const float strength = mazeStrength((float)x / imageWidth, (float)y / imageHeight);
            *p = (juce::uint8)juce::roundToInt(*p * strength);
        }

    return mask;
}

juce::Path roundedPanel(juce::Rectangle<float> area, float cornerRadius)
{
    juce::Path path;
    path.addRoundedRectangle(area, cornerRadius);
    return path;
}

//==============================================================================
// The maker's mark: an upright capsule holding a fader.
void drawLogo(juce::Graphics& g, const Fonts& fonts)
{
    const juce::Colour ink(25, 45, 45);
    g.setColour(ink);

    const float stroke = px(2.4f);
    const auto capsule = pxRect(20.5f, 29.0f, 43.5f, 97.5f).reduced(stroke * 0.5f);
    g.drawRoundedRectangle(capsule, capsule.getWidth() * 0.5f, stroke);

    // A fader on its slot: the maker's trade in one glyph.
    const float centreX = capsule.getCentreX();
    g.fillRoundedRectangle(juce::Rectangle<float>(px(1.6f), px(46.0f)).withCentre({centreX, px(63.25f)}),
                           px(0.8f));
    g.fillRoundedRectangle(juce::Rectangle<float>(px(13.0f), px(6.0f)).withCentre({centreX, px(71.0f)}),
                           px(1.5f));
    for (const float y : {49.0f, 55.0f})
        g.fillRect(juce::Rectangle<float>(px(6.0f), px(1.0f)).withCentre({centreX, px(y)}));

    // The name in two lines of the same width, with a hairline between them.
    const float left = px(58.0f);
    const auto upperFont = fontWithCapHeight(fonts.semiBold, px(20.0f));
    const auto upper = trackedLine(upperFont, "ORRIN", px(9.0f));
    const float width = inkWidth(upper);

    const auto lowerFont = fontWithCapHeight(fonts.regular, px(15.0f));
    const auto lower = trackedLine(lowerFont, "DALE", trackingToFit(lowerFont, "DALE", width));

    drawLine(g, upper, left, px(61.5f), ink);
    drawLine(g, lower, left, px(97.5f), ink);

    g.setColour(ink.withAlpha(0.55f));
    g.fillRect(juce::Rectangle<float>(left, px(71.25f), width, px(1.0f)));
}

void drawTitle(juce::Graphics& g, const Fonts& fonts)
{
    // The whole word, the tail of its Q included, fills y 54.5 to 84 and is
    // right-aligned to the panel's inner margin.
    const juce::String title("QUILLMERE");
    const float inkHeight = px(84.0f - 54.5f);
    auto font = fontWithCapHeight(fonts.regular, inkHeight);
    font.setHeight(font.getHeight() * inkHeight / inkBounds(trackedLine(font, title, 0.0f)).getHeight());

    const auto line = trackedLine(font, title, inkHeight * 0.42f);
    drawLine(g, line, px(1020.0f) - inkWidth(line), px(54.5f) - inkBounds(line).getY(),
             juce::Colour(37, 97, 90));
}

struct Caption
{
    const char* text;
    float centreX, baseline, capHeight;
    juce::Colour colour;
};

void drawCaptions(juce::Graphics& g, const Fonts& fonts)
{
    const juce::Colour top(49, 113, 105), freeze(96, 146, 139), knobs(65, 150, 141);

    // Centred on the controls: spinners and the stereo toggle are 135 wide,
    // the freeze button 90, the knobs 95 on a 135-unit grid from x 144.
    std::vector<Caption> captions{
        {"STAGES", 62.0f + 67.5f, 226.5f, 13.0f, top},     {"SHIMMER", 255.0f + 67.5f, 226.5f, 13.0f, top},
        {"FREEZE", 486.0f + 45.0f, 196.0f, 16.5f, freeze}, {"STEREO", 672.0f + 67.5f, 226.5f, 13.0f, top},
        {"SATURATE", 865.0f + 67.5f, 226.5f, 13.0f, top},
    };

    const char* const upperRow[] = {"DRY", "DECAY", "EARLY SIZE", "LOW CUT", "MODULATE", "LOWS"};
    const char* const lowerRow[] = {"WET", "DIFFUSE", "LATE SIZE", "HIGH CUT", "MOD RATE", "HIGHS"};
    for (int column = 0; column < 6; ++column)
    {
        const float centreX = 144.0f + 135.0f * (float)column + 47.5f;
        captions.push_back({upperRow[column], centreX, 515.5f, 12.5f, knobs});
        captions.push_back({lowerRow[column], centreX, 665.5f, 12.5f, knobs});
    }

    for (const auto& caption : captions)
    {
        const auto font = fontWithCapHeight(fonts.regular, px(caption.capHeight));
        const auto line = trackedLine(font, caption.text, px(caption.capHeight) * 0.24f);
        drawLine(g, line, px(caption.centreX) - inkWidth(line) * 0.5f, px(caption.baseline), caption.colour);
    }
}

// Fine monochrome grain over everything, a level or two either way.
void addGrain(juce::Image& image)
{
    juce::Random random(0x6a41e);
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    for (int y = 0; y < imageHeight; ++y)
        for (int x = 0; x < imageWidth; ++x)
        {
            const int noise = random.nextInt(3) + random.nextInt(3) - 2;
            const auto c = pixels.getPixelColour(x, y);
            const auto shift = [noise](juce::uint8 v)
            { return (juce::uint8)juce::jlimit(0, 255, v + noise); };
            pixels.setPixelColour(x, y,
                                  juce::Colour(shift(c.getRed()), shift(c.getGreen()), shift(c.getBlue())));
        }
}

juce::Image drawBackground(const Fonts& fonts)
{
    juce::Image image(juce::Image::ARGB, imageWidth, imageHeight, true, juce::SoftwareImageType());
    paintGround(image);
    const auto maze = makeMazeMask();

    juce::Graphics g(image);

    g.setColour(juce::Colours::white.withAlpha(0.085f));
    g.drawImageAt(maze, 0, 0, true);

    // Outer panel: near-white with a cool tint, a soft shadow on the ground
    // and the maze showing through faintly.
    const auto outerArea = pxRect(22.5f, 135.0f, 1039.5f, 786.0f);
    const auto outer = roundedPanel(outerArea, px(24.0f));
    juce::DropShadow(juce::Colour(10, 30, 40).withAlpha(0.42f), (int)px(14.0f), {0, (int)px(3.0f)})
        .drawForPath(g, outer);
    g.setGradientFill(juce::ColourGradient(juce::Colour(221, 226, 227), outerArea.getX(), 0.0f,
                                           juce::Colour(227, 235, 233), outerArea.getRight(), 0.0f, false));
    g.fillPath(outer);

    const auto innerArea = pxRect(79.5f, 355.5f, 982.5f, 724.5f);
    const auto inner = roundedPanel(innerArea, px(24.0f));
    {
        juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(outer);
        g.setColour(juce::Colour(49, 113, 105).withAlpha(0.07f));
        g.drawImageAt(maze, 0, 0, true);
    }

    // Inner panel: flat, with a grey edge and a short soft shadow.
    juce::DropShadow(juce::Colour(20, 50, 50).withAlpha(0.22f), (int)px(10.0f), {0, (int)px(2.0f)})
        .drawForPath(g, inner);
    g.setColour(juce::Colour(232, 233, 233));
    g.fillPath(inner);
    const float edge = px(1.5f);
    g.setColour(juce::Colour(200, 205, 204));
    g.drawRoundedRectangle(innerArea.reduced(edge * 0.5f), px(24.0f) - edge * 0.5f, edge);

    drawCaptions(g, fonts);
    drawLogo(g, fonts);
    drawTitle(g, fonts);

    addGrain(image);
    return image;
}

//==============================================================================
// JUCE writes IHDR, sBIT, IDAT and IEND. Mark the pixels as sRGB (with the
// matching gamma for readers that ignore sRGB) and as 216 dpi, the density of
// a layout drawn at twice its size, in place of the significant-bits chunk.
juce::uint32 crc32(const juce::uint8* data, size_t size, juce::uint32 crc = 0xffffffffu)
{
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc;
}

void writeChunk(juce::MemoryOutputStream& out, const char* type, const juce::MemoryBlock& data)
{
    juce::MemoryBlock typeAndData(type, 4);
    typeAndData.append(data.getData(), data.getSize());
    out.writeIntBigEndian((int)data.getSize());
    out.write(typeAndData.getData(), typeAndData.getSize());
    out.writeIntBigEndian(
        (int)(crc32(static_cast<const juce::uint8*>(typeAndData.getData()), typeAndData.getSize()) ^
              0xffffffffu));
}

juce::MemoryBlock bigEndian(std::initializer_list<juce::uint32> words,
                            std::initializer_list<juce::uint8> bytes = {})
{
    juce::MemoryOutputStream out;
    for (const auto w : words)
        out.writeIntBigEndian((int)w);
    for (const auto b : bytes)
        out.writeByte((char)b);
    return out.getMemoryBlock();
}

juce::MemoryBlock withColourChunks(const juce::MemoryBlock& png)
{
    const auto* bytes = static_cast<const juce::uint8*>(png.getData());
    juce::MemoryOutputStream out;
    out.write(bytes, 8);

    for (size_t pos = 8; pos + 12 <= png.getSize();)
    {
        const auto length = juce::ByteOrder::bigEndianInt(bytes + pos);
        const juce::String type(reinterpret_cast<const char*>(bytes + pos + 4), 4);
        const size_t chunkSize = 12 + (size_t)length;

        if (type != "sBIT")
            out.write(bytes + pos, chunkSize);

        if (type == "IHDR")
        {
            writeChunk(out, "pHYs", bigEndian({8504, 8504}, {1})); // pixels per metre
            writeChunk(out, "sRGB", bigEndian({}, {0}));           // perceptual
            writeChunk(out, "gAMA", bigEndian({45455}));
        }
        pos += chunkSize;
    }
    return out.getMemoryBlock();
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: make-background <output.png> [<fonts folder>]\n");
        return 2;
    }

    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    const juce::File fontsFolder = argc > 2 ? juce::File::getCurrentWorkingDirectory().getChildFile(argv[2])
                                            : juce::File(QUILLMERE_FONTS_DIR);

    juce::Image image;
    {
        const Fonts fonts(fontsFolder);
        image = drawBackground(fonts);
    }

    juce::MemoryOutputStream png;
    const bool encoded = juce::PNGImageFormat().writeImageToStream(image, png);
    const auto file = withColourChunks(png.getMemoryBlock());
    if (!encoded || !output.replaceWithData(file.getData(), file.getSize()))
    {
        std::fprintf(stderr, "make-background: cannot write %s\n", output.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf("wrote %s (%d x %d)\n", output.getFullPathName().toRawUTF8(), image.getWidth(),
                image.getHeight());
    return 0;
}

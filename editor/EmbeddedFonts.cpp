#include "editor/EmbeddedFonts.h"

#include "BinaryData.h"

EmbeddedFonts::EmbeddedFonts()
    : light(juce::Typeface::createSystemTypefaceFor(BinaryData::OpenSansLight_ttf,
                                                    (size_t)BinaryData::OpenSansLight_ttfSize)),
      regular(juce::Typeface::createSystemTypefaceFor(BinaryData::OpenSansRegular_ttf,
                                                      (size_t)BinaryData::OpenSansRegular_ttfSize))
{
}

namespace
{
juce::Font fontOn(juce::Typeface::Ptr typeface, float height)
{
    juce::Font font(typeface);
    font.setHeight(height);
    return font;
}
} // namespace

juce::Font openSansRegular(float height)
{
    // The font keeps its own reference to the typeface; the shared holder only
    // avoids re-creating it while an editor (or a widget) holds one too.
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    return fontOn(fonts->regular, height);
}

juce::Font openSansLight(float height)
{
    juce::SharedResourcePointer<EmbeddedFonts> fonts;
    return fontOn(fonts->light, height);
}

/*
 * Turns a preset name into the form a state can store and read back, one character at a time, with
 * a running count of UTF-8 bytes.
 */
#include "processor/PresetName.h"

bool isXmlCharacter(juce::juce_wchar c)
{
    return c == 0x9 || c == 0xa || c == 0xd || (c >= 0x20 && c <= 0xd7ff) || (c >= 0xe000 && c <= 0xfffd) ||
           (c >= 0x10000 && c <= 0x10ffff);
}

juce::String storablePresetName(const juce::String& name)
{
    juce::String result;
    std::size_t numBytes = 0;

    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (!isXmlCharacter(c))
            c = 0xfffd;

        // The bytes are counted after any replacement; U+FFFD takes three. The loop stops before
        // the character that would pass the bound, so the cut never splits a character.
        numBytes += juce::CharPointer_UTF8::getBytesRequiredFor(c);
        if (numBytes > maximumPresetNameBytes)
            break;
        result += c;
    }
    return result;
}

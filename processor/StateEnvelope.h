#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// The envelope that hosts keep a state in: the four bytes "VC2!", the text's length in bytes
// (unsigned 32-bit, little-endian), the UTF-8 XML text and a zero byte. The plug-in, its editor
// and the tests all write and read it here.
namespace StateEnvelope
{
// The envelope around numBytes of text.
juce::MemoryBlock wrap(const void* text, std::size_t numBytes);
juce::MemoryBlock wrap(const juce::String& text);

struct Text
{
    const char* data;
    std::size_t numBytes;
};

// The text inside, as the framework's reader finds it: after the magic, a length that is neither 0 nor
// has its top bit set, and that many bytes or as many as the data holds. Nothing when there is none.
std::optional<Text> unwrap(const void* data, std::size_t numBytes);
std::optional<Text> unwrap(const juce::MemoryBlock& blob);
} // namespace StateEnvelope

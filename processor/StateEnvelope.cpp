/*
 * Puts a text inside an eight-byte header and a trailing zero byte, and finds the text inside such
 * a blob again. Lengths that cannot be read are refused.
 */
#include "processor/StateEnvelope.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace StateEnvelope
{
namespace
{
constexpr char magic[4] = {'V', 'C', '2', '!'};
constexpr std::size_t headerBytes = 8;
} // namespace

juce::MemoryBlock wrap(const void* text, std::size_t numBytes)
{
    // Zero-filled, so the extra byte after the text is already the terminator. Five bytes of text
    // give a 14-byte blob.
    juce::MemoryBlock blob(headerBytes + numBytes + 1, true);
    auto* bytes = static_cast<char*>(blob.getData());
    std::memcpy(bytes, magic, 4);
    const auto length = juce::ByteOrder::swapIfBigEndian((std::uint32_t)numBytes);
    std::memcpy(bytes + 4, &length, 4);
    if (numBytes > 0)
        std::memcpy(bytes + headerBytes, text, numBytes);
    return blob; // the last byte is the zero byte
}

juce::MemoryBlock wrap(const juce::String& text)
{
    return wrap(text.toRawUTF8(), text.getNumBytesAsUTF8());
}

std::optional<Text> unwrap(const void* data, std::size_t numBytes)
{
    if (data == nullptr || numBytes <= headerBytes)
        return std::nullopt;

    const auto* bytes = static_cast<const char*>(data);
    if (std::memcmp(bytes, magic, 4) != 0)
        return std::nullopt;

    const auto length = juce::ByteOrder::littleEndianInt(bytes + 4);
    // A length with its top bit set is refused, as is an empty text.
    if (length == 0 || (length & 0x80000000u) != 0)
        return std::nullopt;

    // A stated length beyond the data is cut to the bytes actually present after the header.
    return Text{bytes + headerBytes, std::min((std::size_t)length, numBytes - headerBytes)};
}

std::optional<Text> unwrap(const juce::MemoryBlock& blob)
{
    return unwrap(blob.getData(), blob.getSize());
}
} // namespace StateEnvelope

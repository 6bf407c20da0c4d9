#include "processor/StateEnvelope.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(StateEnvelope, WrapsTextInMagicLengthAndZero)
{
    const auto blob = StateEnvelope::wrap(juce::String("<a/>"));
    const unsigned char expected[] = {'V', 'C', '2', '!', 4, 0, 0, 0, '<', 'a', '/', '>', 0};
    ASSERT_EQ(blob.getSize(), sizeof(expected));
    EXPECT_EQ(std::memcmp(blob.getData(), expected, sizeof(expected)), 0);

    const auto text = StateEnvelope::unwrap(blob);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(std::string(text->data, text->numBytes), "<a/>");
}

// The text is found as the framework's reader finds it: a length of 0 or with its top bit set, another
// magic or 8 bytes or fewer give none; a length beyond the data gives what there is.
TEST(StateEnvelope, UnwrapFollowsTheLengthField)
{
    const struct
    {
        std::string bytes;
        bool found;
        std::string text;
    } cases[] = {
        {std::string("VC2!\x03\0\0\0abc\0", 12), true, "abc"},
        {std::string("VC2!\x05\0\0\0abc\0", 12), true, std::string("abc\0", 4)},
        {std::string("VC2!\x02\0\0\0abc\0", 12), true, "ab"},
        {std::string("VC2!\0\0\0\0abc\0", 12), false, ""},
        {std::string("VC2!\x03\0\0\x80" "abc\0", 12), false, ""},
        {std::string("VC2!\xff\xff\xff\xff" "abc\0", 12), false, ""},
        {std::string("VC3!\x03\0\0\0abc\0", 12), false, ""},
        {std::string("VC2!\x03\0\0\0", 8), false, ""},
        {std::string("VC2!\x03\0\0\0a", 9), true, "a"},
        {std::string(), false, ""},
    };

    for (const auto& c : cases)
    {
        const auto text = StateEnvelope::unwrap(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(text.has_value(), c.found) << c.bytes;
        if (text)
        {
            EXPECT_EQ(std::string(text->data, text->numBytes), c.text);
        }
    }
    EXPECT_FALSE(StateEnvelope::unwrap(nullptr, 100).has_value());
}

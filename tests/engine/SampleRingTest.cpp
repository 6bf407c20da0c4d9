#include "engine/SampleRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestSignals.h"

namespace
{
using SmallRing = SampleRing<64, 16>;

// Every run of up to the guard's length, from every slot, reads what a plain circular
// memory holds.
::testing::AssertionResult readsLikeACircle(const SmallRing& ring, const std::vector<float>& circle)
{
    const int size = SmallRing::length;
    for (int slot = 0; slot < size; ++slot)
        for (int j = 0; j < SmallRing::longestRun; ++j)
            if (ring.at(slot)[j] != circle[static_cast<size_t>((slot + j) % size)])
                return ::testing::AssertionFailure() << "slot " << slot << " + " << j;
    return ::testing::AssertionSuccess();
}
} // namespace

// Runs written through write() and straight through at() with settle(), ending before the
// end, on it and past it, starting inside the first guard slots and beyond them.
TEST(SampleRing, RunsReadStraightAcrossTheEnd)
{
    struct Case
    {
        int firstSlot;
        int runLength;
        bool straight;
    };
    const Case cases[] = {{0, 16, false}, {0, 5, true},   {60, 4, false},  {57, 16, true},
                          {63, 1, true},  {10, 9, false}, {49, 16, false}, {3, 13, true}};
    for (const auto& c : cases)
    {
        auto ring = std::make_unique<SmallRing>();
        ring->clear();
        std::vector<float> circle(SmallRing::length, 0.0f);
        int slot = c.firstSlot;
        // More than two trips round the ring, so every slot is written again.
        for (int run = 0; run < 3 * SmallRing::length / c.runLength + 3; ++run)
        {
            const auto values = makeNoise(c.runLength, static_cast<uint32_t>(run * 31 + slot));
            for (int j = 0; j < c.runLength; ++j)
                circle[static_cast<size_t>((slot + j) % SmallRing::length)] = values[static_cast<size_t>(j)];
            if (c.straight)
            {
                for (int j = 0; j < c.runLength; ++j)
                    ring->at(slot)[j] = values[static_cast<size_t>(j)];
                ring->settle(slot, c.runLength);
            }
            else
                ring->write(slot, values.data(), c.runLength);
            ASSERT_TRUE(readsLikeACircle(*ring, circle)) << "from " << c.firstSlot << " run " << run;
            slot = SmallRing::after(slot, c.runLength);
        }
    }
}

TEST(SampleRing, SlotArithmeticWrapsOnce)
{
    EXPECT_EQ(SmallRing::behind(5, 5), 0);
    EXPECT_EQ(SmallRing::behind(5, 6), 63);
    EXPECT_EQ(SmallRing::behind(5, 64), 5);
    EXPECT_EQ(SmallRing::after(60, 3), 63);
    EXPECT_EQ(SmallRing::after(60, 4), 0);
    EXPECT_EQ(SmallRing::after(0, 64), 0);
}

TEST(SampleRing, ClearZeroesBothCopies)
{
    auto ring = std::make_unique<SmallRing>();
    const auto values = makeNoise(16, 3u);
    ring->write(0, values.data(), 16);
    ring->clear();
    EXPECT_TRUE(readsLikeACircle(*ring, std::vector<float>(SmallRing::length, 0.0f)));
}

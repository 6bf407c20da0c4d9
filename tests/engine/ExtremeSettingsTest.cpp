#include "engine/EngineRandom.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TestSignals.h"

namespace
{
struct Setting
{
    std::string name;
    double values[numParameters];
};

const Setting settings[] = {
    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {"all one", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    {"60 s frozen", {1, 1, 1, 0.2, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 0, 0.5, 1}},
    {"60 s frozen, no saturation", {1, 1, 1, 0, 0.5, 0.5, 0, 1, 0.3, 0.3, 1, 1, 0.5, 0.6, 0, 0, 1}},
};

bool allFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}
} // namespace

// Every rate, including ones the memories are not sized for and nonsense ones, must stay
// inside the engine's memory (checked under AddressSanitizer) and give finite output.
TEST(ReverbEngineExtremes, OutputStaysFinite)
{
    const int rates[] = {8000, 22050, 32000, 44100, 96000, 192000, 384000, 0, -44100, 1, 2000000000};
    const int blocks = 12;
    const int blockSize = 1000;
    const auto loud = makeNoise(blockSize, 21, 1.0f);
    for (const auto& s : settings)
        for (int rate : rates)
        {
            seedEngineRandom(1u);
            auto left = std::make_unique<ReverbEngine>(44100, false);
            auto right = std::make_unique<ReverbEngine>(44100, true);
            for (auto* e : {left.get(), right.get()})
            {
                e->setSampleRate(rate);
                for (int i = 0; i < numParameters; ++i)
                    e->setParameter(i, s.values[i]);
            }
            std::vector<float> l(blockSize), r(blockSize), all;
            for (int b = 0; b < blocks; ++b)
            {
                l = loud;
                r = loud;
                left->process(l.data(), r.data(), l.data(), r.data(), blockSize);
                right->process(l.data(), r.data(), l.data(), r.data(), blockSize);
                all.insert(all.end(), l.begin(), l.end());
                all.insert(all.end(), r.begin(), r.end());
            }
            EXPECT_TRUE(allFinite(all)) << s.name << " at " << rate << " Hz";
            EXPECT_EQ(left->sampleRate, rate);
        }
}

// A high cut at or above half the rate (16000 Hz at 22050 and 32000 Hz) stays finite.
TEST(ReverbEngineExtremes, HighCutAtHalfTheRate)
{
    for (int rate : {22050, 32000})
    {
        auto e = std::make_unique<ReverbEngine>(rate, false);
        e->setParameter(7, 1.0);
        for (float c : {e->highCutFilter.b0, e->highCutFilter.b1, e->highCutFilter.b2, e->highCutFilter.a1,
                        e->highCutFilter.a2})
            EXPECT_TRUE(std::isfinite(c)) << rate;
        e->setParameter(1, 1.0);
        auto in = makeNoise(4096, 3, 1.0f);
        std::vector<float> l(4096), r(4096);
        e->process(in.data(), in.data(), l.data(), r.data(), 4096);
        EXPECT_TRUE(allFinite(l) && allFinite(r)) << rate;
    }
}

// Two plug-in instances may process on two audio threads at once. Their engines share
// nothing, the grain generator included: run under ThreadSanitizer, this must stay quiet,
// and each thread's output must not depend on what the other thread does.
#include "engine/EngineRandom.h"
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "TestSignals.h"

namespace
{
std::vector<float> renderShimmer(int blocks)
{
    seedEngineRandom(11u);
    auto e = std::make_unique<ReverbEngine>(48000, false);
    for (int i = 0; i < numParameters; ++i)
        e->setParameter(i, 0.7);
    e->setParameter(shimmerIndex, 1.0); // both shifters: random grain jitter on every restart
    e->setParameter(stereoIndex, 0.0);
    const auto in = makeNoise(512, 5);
    std::vector<float> all, l(512), r(512);
    for (int b = 0; b < blocks; ++b)
    {
        e->process(in.data(), in.data(), l.data(), r.data(), 512);
        all.insert(all.end(), l.begin(), l.end());
    }
    return all;
}
} // namespace

TEST(EngineThreads, TwoEnginesOnTwoThreads)
{
    const auto alone = renderShimmer(60);
    std::vector<float> first, second;
    std::thread a([&] { first = renderShimmer(60); });
    std::thread b([&] { second = renderShimmer(60); });
    a.join();
    b.join();
    EXPECT_TRUE(sameBits(first, alone));
    EXPECT_TRUE(sameBits(second, alone));
}

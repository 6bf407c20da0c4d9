// The engine runs on the audio thread: processing, parameter changes, clearing and rate
// changes must never touch the heap. Every allocation in this test binary is counted.
#include "engine/ReverbEngine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "TestSignals.h"

namespace
{
std::atomic<long> allocations{0};
}

// The replacements pair malloc with free; GCC cannot see that across the replaced operators.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

TEST(ReverbEngineRealtime, NothingOnTheAudioPathAllocates)
{
    auto left = std::make_unique<ReverbEngine>(48000, false);
    auto right = std::make_unique<ReverbEngine>(48000, true);
    const auto in = makeNoise(3000, 17);
    std::vector<float> l(3000), r(3000);

    const long probe = allocations.load();
    auto counted = std::make_unique<std::vector<int>>(10);
    ASSERT_GT(allocations.load(), probe); // the counter sees allocations

    const long before = allocations.load();
    for (auto* e : {left.get(), right.get()})
    {
        for (int i = 0; i < numParameters; ++i)
            e->setParameter(i, 0.9);
        e->setParameter(stereoIndex, 0.0);
        e->setSampleRate(44100);
        e->process(in.data(), in.data(), l.data(), r.data(), 3000);
        e->setParameter(shimmerIndex, 1.0);
        e->setParameter(stereoIndex, 1.0);
        e->process(in.data(), in.data(), l.data(), r.data(), 3000);
        e->clear();
    }
    EXPECT_EQ(allocations.load(), before);
}

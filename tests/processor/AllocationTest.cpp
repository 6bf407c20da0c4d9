// Counts heap allocations made on the audio thread while processBlock runs, with automation, state
// restores and resets arriving from another thread meanwhile. Replaces the global allocation functions,
// so it is built without sanitizers.
#include "TestSupport.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// The C library's own allocator entry points, called by the replacements below so that they never
// call themselves.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);
    void __libc_free(void*);
}

namespace
{
// Per thread, so only the audio thread's work counts, and only between its set and reset around
// processBlock; the automating thread allocates freely.
thread_local bool countThisThread = false;
// Atomic because the audio thread increments it while this thread resets and reads it; relaxed
// order is enough because the join comes before the final load.
std::atomic<long> audioThreadAllocations{0};

void noteAllocation()
{
    if (countThisThread)
        audioThreadAllocations.fetch_add(1, std::memory_order_relaxed);
}

void* allocate(size_t size)
{
    // Each call counts as one, whatever its size.
    noteAllocation();
    // A zero-size request becomes 1 byte so that new still returns a distinct non-null pointer; on
    // failure it throws, as throwing new must.
    if (auto* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(size_t size, std::align_val_t alignment)
{
    noteAllocation();
    // The alignment enum is passed on as its byte count.
    if (auto* p = __libc_memalign((size_t)alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
    // The C functions are replaced as well, so allocations that never go through operator new are
    // still counted.
    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* p, size_t size)
    {
        noteAllocation();
        return __libc_realloc(p, size);
    }
    void* aligned_alloc(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign(alignment, size);
        // posix_memalign reports failure through its return value, not errno.
        return *result == nullptr ? 12 /* ENOMEM */ : 0;
    }
    // Releases are not counted; only acquisitions break the rule under test.
    void free(void* p)
    {
        __libc_free(p);
    }
}

void* operator new(size_t size)
{
    return allocate(size);
}
void* operator new[](size_t size)
{
    return allocate(size);
}
// The nothrow forms return null on failure instead of throwing.
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void* operator new[](size_t size, std::align_val_t a)
{
    return allocateAligned(size, a);
}
void operator delete(void* p) noexcept
{
    // Every delete form ends in the same free, which fits because every allocation above comes
    // from the C library's allocator, aligned ones included.
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}

namespace
{
struct Case
{
    bool monoInput;
    int blockSize;
};

long countAudioThreadAllocations(const Case& c)
{
    auto p = makeProcessor();
    if (c.monoInput)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(juce::AudioChannelSet::mono());
        layout.outputBuses.add(juce::AudioChannelSet::stereo());
        EXPECT_TRUE(p->setBusesLayout(layout));
    }
    p->prepareToPlay(48000.0, 256); // blocks of other sizes arrive all the same
    for (int i = 0; i < 17; ++i)
        setParameter(*p, i, 0.5f);

    const auto blob =
        makeBlob(stateText({{wetIndex, 0.7f}, {stereoIndex, 1.0f}, {shimmerIndex, 1.0f}}, "Restored"));
    auto buffer = makeNoise(2, c.blockSize);
    juce::MidiBuffer midi;
    std::atomic<bool> done{false};
    // Reset before the audio thread starts; this thread's flag is false, so creating the thread
    // adds nothing.
    audioThreadAllocations = 0;

    std::thread audio(
        [&]
        {
            // Examples: 256 gives 781, limited to 600; 1 gives 200000, limited to 600; 3000 gives
            // 66, raised to 100; 8192 gives 24, raised to 100.
            const int numBlocks = juce::jlimit(100, 600, 200000 / c.blockSize);
            for (int block = 0; block < numBlocks; ++block)
            {
                countThisThread = true;
                p->processBlock(buffer, midi);
                countThisThread = false;
            }
            done = true;
        });

    juce::Random random(11);
    int round = 0;
    while (!done)
    {
        // Automation on every parameter, Stereo and Freeze included, a state restore now and then.
        setParameter(*p, random.nextInt(17), random.nextFloat());
        // Restores fall every 50 rounds and resets every 70, so both land together every 350.
        if (++round % 50 == 0)
            p->setStateInformation(blob.getData(), (int)blob.getSize());
        if (round % 70 == 0)
            p->reset();
        std::this_thread::yield();
    }
    // Joining first makes every increment from the audio thread visible to the load.
    audio.join();
    return audioThreadAllocations.load();
}
} // namespace

TEST(AllocationCheck, CountingSeesAllocations)
{
    // Exactly one malloc and one new happen while counted; the frees come after counting stops,
    // and exchange leaves the counter at zero for the next test.
    countThisThread = true;
    auto* block = std::malloc(16);
    auto* object = new int(3);
    countThisThread = false;
    std::free(block);
    delete object;
    EXPECT_EQ(audioThreadAllocations.exchange(0), 2);
}

TEST(AllocationCheck, ProcessBlockNeverAllocates)
{
    TemporaryHome home;
    // Stereo and mono input at the prepared size, one-sample blocks, and blocks larger than the
    // 256 given to prepareToPlay.
    for (const Case& c :
         {Case{false, 256}, Case{true, 256}, Case{false, 1}, Case{true, 3000}, Case{false, 8192}})
        EXPECT_EQ(countAudioThreadAllocations(c), 0)
            << "mono input " << c.monoInput << " block " << c.blockSize;
}

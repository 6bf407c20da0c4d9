// Counts heap allocations, lock calls and file opens made on the audio thread while processBlock runs,
// with automation, state restores and resets arriving from another thread meanwhile, and the bytes it
// zeroes with memset (clearing the engines is by far the most costly thing the audio thread can do).
// Replaces the global allocation, locking, file-opening and memset functions, so it is built without
// sanitizers.
#include "BusLayoutTable.h"
#include "TestSupport.h"

#include "engine/ReverbEngine.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <thread>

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
thread_local bool countThisThread = false;
std::atomic<long> audioThreadAllocations{0};
std::atomic<long> audioThreadLocks{0};
std::atomic<long> audioThreadFileOpens{0};
std::atomic<long long> audioThreadBytesSet{0};

void noteAllocation()
{
    if (countThisThread)
        audioThreadAllocations.fetch_add(1, std::memory_order_relaxed);
}

void noteCall(std::atomic<long>& counter)
{
    if (countThisThread)
        counter.fetch_add(1, std::memory_order_relaxed);
}

// The C library's own functions behind the ones replaced below, looked up before main runs.
using MutexFunction = int (*)(pthread_mutex_t*);
using RwLockFunction = int (*)(pthread_rwlock_t*);
using OpenFunction = int (*)(const char*, int, ...);
using FopenFunction = FILE* (*)(const char*, const char*);
using MemsetFunction = void* (*)(void*, int, size_t);

MutexFunction realMutexLock, realMutexTryLock;
RwLockFunction realReadLock, realWriteLock;
OpenFunction realOpen, realOpen64;
FopenFunction realFopen, realFopen64;
MemsetFunction realMemset;

template <typename Function> void lookUp(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

__attribute__((constructor(101))) void lookUpLibraryFunctions()
{
    lookUp(realMutexLock, "pthread_mutex_lock");
    lookUp(realMutexTryLock, "pthread_mutex_trylock");
    lookUp(realReadLock, "pthread_rwlock_rdlock");
    lookUp(realWriteLock, "pthread_rwlock_wrlock");
    lookUp(realOpen, "open");
    lookUp(realOpen64, "open64");
    lookUp(realFopen, "fopen");
    lookUp(realFopen64, "fopen64");
    lookUp(realMemset, "memset");
}

int openMode(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? va_arg(args, int) : 0;
}

void* allocate(size_t size)
{
    noteAllocation();
    if (auto* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned(size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (auto* p = __libc_memalign((size_t)alignment, size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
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
        return *result == nullptr ? 12 /* ENOMEM */ : 0;
    }
    void free(void* p)
    {
        __libc_free(p);
    }

    int pthread_mutex_lock(pthread_mutex_t* m)
    {
        noteCall(audioThreadLocks);
        return realMutexLock(m);
    }
    int pthread_mutex_trylock(pthread_mutex_t* m)
    {
        noteCall(audioThreadLocks);
        return realMutexTryLock(m);
    }
    int pthread_rwlock_rdlock(pthread_rwlock_t* l)
    {
        noteCall(audioThreadLocks);
        return realReadLock(l);
    }
    int pthread_rwlock_wrlock(pthread_rwlock_t* l)
    {
        noteCall(audioThreadLocks);
        return realWriteLock(l);
    }
    int open(const char* path, int flags, ...)
    {
        noteCall(audioThreadFileOpens);
        va_list args;
        va_start(args, flags);
        const int mode = openMode(flags, args);
        va_end(args);
        return realOpen(path, flags, mode);
    }
    int open64(const char* path, int flags, ...)
    {
        noteCall(audioThreadFileOpens);
        va_list args;
        va_start(args, flags);
        const int mode = openMode(flags, args);
        va_end(args);
        return realOpen64(path, flags, mode);
    }
    FILE* fopen(const char* path, const char* mode)
    {
        noteCall(audioThreadFileOpens);
        return realFopen(path, mode);
    }
    FILE* fopen64(const char* path, const char* mode)
    {
        noteCall(audioThreadFileOpens);
        return realFopen64(path, mode);
    }
    void* memset(void* destination, int value, size_t size)
    {
        if (countThisThread)
            audioThreadBytesSet.fetch_add((long long)size, std::memory_order_relaxed);
        if (realMemset != nullptr)
            return realMemset(destination, value, size);
        // Before the library's own is looked up; volatile keeps this loop from becoming a memset call.
        auto* bytes = static_cast<volatile unsigned char*>(destination);
        for (size_t i = 0; i < size; ++i)
            bytes[i] = (unsigned char)value;
        return destination;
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

struct AudioThreadCounts
{
    long allocations, locks, fileOpens;
};

AudioThreadCounts countAudioThreadCalls(const Case& c)
{
    auto p = makeProcessor();
    if (c.monoInput)
    {
        EXPECT_TRUE(p->setBusesLayout(
            makeBusesLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    }
    p->prepareToPlay(48000.0, 256); // blocks of other sizes arrive all the same
    for (int i = 0; i < numParameters; ++i)
        setParameter(*p, i, 0.5f);

    const auto blob =
        makeBlob(stateText({{wetIndex, 0.7f}, {stereoIndex, 1.0f}, {shimmerIndex, 1.0f}}, "Restored"));
    auto buffer = makeNoise(2, c.blockSize);
    juce::MidiBuffer midi;
    std::atomic<bool> done{false};
    audioThreadAllocations = 0;
    audioThreadLocks = 0;
    audioThreadFileOpens = 0;

    std::thread audio(
        [&]
        {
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
        setParameter(*p, random.nextInt(numParameters), random.nextFloat());
        if (++round % 50 == 0)
            p->setStateInformation(blob.getData(), (int)blob.getSize());
        if (round % 70 == 0)
            p->reset();
        std::this_thread::yield();
    }
    audio.join();
    return {audioThreadAllocations.load(), audioThreadLocks.load(), audioThreadFileOpens.load()};
}
} // namespace

TEST(AudioThreadRules, CountingSeesAllocationsLocksAndFileOpens)
{
    std::mutex mutex;
    countThisThread = true;
    auto* block = std::malloc(16);
    auto* object = new int(3);
    const long allocations = audioThreadAllocations.exchange(0);
    mutex.lock();
    mutex.unlock();
    auto* file = std::fopen("/dev/null", "r");
    countThisThread = false;
    std::free(block);
    delete object;
    if (file != nullptr)
        std::fclose(file);
    EXPECT_EQ(allocations, 2);
    EXPECT_EQ(audioThreadLocks.exchange(0), 1);
    EXPECT_GE(audioThreadFileOpens.exchange(0), 1);

    // An engine that has played, so its clear has memories to zero.
    auto engine = std::make_unique<ReverbEngine>(48000, false);
    float samples[64] = {};
    engine->process(samples, samples, samples, samples, 64);
    audioThreadBytesSet = 0;
    countThisThread = true;
    engine->clear();
    countThisThread = false;
    EXPECT_GT(audioThreadBytesSet.exchange(0), (long long)sizeof(ReverbEngine) / 2)
        << "clearing an engine should show as megabytes set";
}

TEST(AudioThreadRules, ProcessBlockNeverAllocatesLocksOrOpensFiles)
{
    TemporaryHome home;
    for (const Case& c :
         {Case{false, 256}, Case{true, 256}, Case{false, 1}, Case{true, 3000}, Case{false, 8192}})
    {
        const auto counts = countAudioThreadCalls(c);
        EXPECT_EQ(counts.allocations, 0) << "mono input " << c.monoInput << " block " << c.blockSize;
        EXPECT_EQ(counts.locks, 0) << "mono input " << c.monoInput << " block " << c.blockSize;
        EXPECT_EQ(counts.fileOpens, 0) << "mono input " << c.monoInput << " block " << c.blockSize;
    }
}

namespace
{
// Bytes set on the audio thread while a processor in true stereo, having played for a while, gets
// numBlocks one-sample blocks, of which every faultEvery-th holds a NaN.
long long bytesSetOverFaultyBlocks(int numBlocks, int faultEvery)
{
    auto p = makeProcessor();
    p->prepareToPlay(48000.0, 1);
    for (int i = 0; i < numParameters; ++i)
        setParameter(*p, i, 0.5f);
    setParameter(*p, stereoIndex, 1.0f);
    juce::MidiBuffer midi;
    auto music = makeNoise(2, 4096);
    p->processBlock(music, midi);

    auto sample = makeNoise(2, numBlocks);
    audioThreadBytesSet = 0;
    for (int b = 0; b < numBlocks; ++b)
    {
        juce::AudioBuffer<float> block(sample.getArrayOfWritePointers(), 2, b, 1);
        if (b % faultEvery == 0)
            block.setSample(0, 0, std::numeric_limits<float>::quiet_NaN());
        countThisThread = true;
        p->processBlock(block, midi);
        countThisThread = false;
    }
    return audioThreadBytesSet.load();
}
} // namespace

// Recovering from faulty input costs the same however often the faults come: a NaN in every tiny block
// clears the engines once, not once per block, and faults that keep coming back between good blocks
// cost no more than a small, fixed amount per sample of audio.
TEST(AudioThreadRules, RecoveryFromFaultyInputCostsNoMoreForFrequentFaults)
{
    TemporaryHome home;
    const long long oneClear = 2 * (long long)sizeof(ReverbEngine);
    const int numBlocks = 3000;
    // Zeroing the output of a dropped block and the engines' own small scratch work.
    const long long smallWorkPerBlock = 64;

    EXPECT_LE(bytesSetOverFaultyBlocks(numBlocks, 1), oneClear + smallWorkPerBlock * numBlocks);

    // 4 KiB per sample is 200 MB a second at 48000 Hz: a few percent of one core.
    const long long budgetPerSample = 4096;
    for (int faultEvery : {2, 3, 50})
        EXPECT_LE(bytesSetOverFaultyBlocks(numBlocks, faultEvery), oneClear + budgetPerSample * numBlocks)
            << "a fault every " << faultEvery << " blocks";
}

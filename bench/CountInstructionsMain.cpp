// One subject over the bench's noise, counted by callgrind: a second of warm-up run without
// instrumentation, then `seconds` of host blocks counted alone. Run through
// tools/count-instructions.sh, which starts valgrind with collection off and reads the count.
//   count_instructions <plugin-off|plugin-still|plugin-shimmer|peer> <block> [seconds]
#include "BenchSubjects.h"
#include "BenchSupport.h"
#include "ScratchHome.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace
{
using BlockFn = std::function<void(const float*, const float*, float*, float*, int)>;

// Feeds `frames` frames of noise from `pos` on in blocks of `block`, as runBlocks does.
void feed(const BlockFn& process, int block, int frames, int& pos)
{
    const auto& inL = benchNoise(0);
    const auto& inR = benchNoise(1);
    const int length = static_cast<int>(inL.size());
    std::vector<float> outL(static_cast<size_t>(block)), outR(static_cast<size_t>(block));
    for (int done = 0; done < frames; done += block)
    {
        process(inL.data() + pos, inR.data() + pos, outL.data(), outR.data(), block);
        pos = (pos + block) % (length - block);
    }
}

int count(const BlockFn& process, int block, int seconds)
{
    FlushDenormals flush;
    int pos = 0;
    feed(process, block, benchSampleRate, pos);
    const int frames = (seconds * benchSampleRate / block) * block;
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_TOGGLE_COLLECT;
    feed(process, block, frames, pos);
    CALLGRIND_TOGGLE_COLLECT;
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("frames %d\n", frames);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <plugin-off|plugin-still|plugin-shimmer|peer> <block> [seconds]\n", argv[0]);
        return 2;
    }
    const char* subject = argv[1];
    const int block = std::atoi(argv[2]);
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 2;
    if (block < 1 || block > 8192 || seconds < 1)
        return 2;

    return runInScratchHome(
        [&]
        {
            if (std::strcmp(subject, "peer") == 0)
            {
                PeerReverb peer(block);
                return count([&](const float* inL, const float* inR, float* outL, float* outR, int n)
                             { peer.process(inL, inR, outL, outR, n); },
                             block, seconds);
            }
            const bool shimmer = std::strcmp(subject, "plugin-shimmer") == 0;
            const bool still = std::strcmp(subject, "plugin-still") == 0;
            if (!shimmer && !still && std::strcmp(subject, "plugin-off") != 0)
            {
                std::fprintf(stderr, "unknown subject %s\n", subject);
                return 2;
            }
            // Full shimmer is up and down with soft saturation, as in the benchmarks; still is
            // shimmer off with Modulate 0, so no tap moves.
            HallPlugin plugin(block, shimmer ? 1.0f : 0.0f, shimmer ? 0.5f : 0.0f, still ? 0.0f : 0.5f);
            return count([&](const float* inL, const float* inR, float*, float*, int n)
                         { plugin.process(inL, inR, n); },
                         block, seconds);
        });
}

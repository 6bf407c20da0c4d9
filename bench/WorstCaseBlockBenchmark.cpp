// The longest processBlock of 512 samples at 48 kHz, true stereo with shimmer, while a second thread
// restores states and loads presets and a third automates every parameter, as a host and its user can.
// Scenarios: quiet, automation only, restores only, both, and both with a NaN in every other block
// (a faulty host or plug-in before this one). Counters, in milliseconds: longest_ms (wall
// clock) and longest_cpu_ms (the audio thread's CPU time) of the slowest block, mean_ms, budget_ms (the
// block's real time), and, to tell the code's own cost from the system's, longest_unswitched_ms (the
// slowest block during which the audio thread was never switched out), switched_blocks (blocks during
// which it was) and page_faults (taken by the audio thread while processing). Runs in a scratch HOME,
// never the user's files.
// Run by hand: build/bench/worst_case_block_bench
#include "processor/Parameters.h"
#include "processor/PluginProcessor.h"
#include "processor/PresetFiles.h"

#include "ScratchHome.h"
#include "StateFixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <limits>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{
constexpr int sampleRate = 48000;
constexpr int blockSize = 512;
constexpr int blocksPerRun = 6000; // a minute of audio

enum Scenario
{
    quiet = 0,
    automation = 1,
    restores = 2,
    automationAndRestores = 3,
    faultyInput = 4
};

// Stereo on, shimmer up and down, long decay: both engines and all their parts at work.
const std::vector<std::pair<int, float>> sound = {
    {dryIndex, 0.8f},       {wetIndex, 0.9f},      {decayIndex, 0.7f},  {diffuseIndex, 0.7f},
    {earlySizeIndex, 0.4f}, {lateSizeIndex, 0.6f}, {lowCutIndex, 0.2f}, {highCutIndex, 0.8f},
    {modulateIndex, 0.5f},  {modRateIndex, 0.3f},  {lowsIndex, 0.6f},   {highsIndex, 0.4f},
    {stagesIndex, 0.5f},    {shimmerIndex, 1.0f},  {stereoIndex, 1.0f}, {saturateIndex, 0.4f}};

struct ThreadUsage
{
    long switches, faults;
};

ThreadUsage threadUsage()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return {usage.ru_nvcsw + usage.ru_nivcsw, usage.ru_minflt + usage.ru_majflt};
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + 1.0e-9 * (double)t.tv_nsec;
}

void worstCaseBlock(benchmark::State& state)
{
    const auto scenario = (int)state.range(0);

    auto processor = std::make_unique<TolvarReverbAudioProcessor>();
    processor->prepareToPlay(sampleRate, blockSize);
    for (auto [index, value] : sound)
        processor->parameters.getParameter(parameterIDs[index])->setValueNotifyingHost(value);

    const auto blob = makeBlob(stateText(sound, "Restored"));
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;

    if ((scenario & restores) != 0)
        threads.emplace_back(
            [&]
            {
                for (int round = 0; !stop; ++round)
                {
                    if (round % 2 == 0)
                        processor->setStateInformation(blob.getData(), (int)blob.getSize());
                    else
                        processor->loadPreset(round % 4 == 1 ? "Bench Hall" : "Bench Plate");
                    std::this_thread::yield();
                }
            });

    if ((scenario & automation) != 0)
        threads.emplace_back(
            [&]
            {
                juce::Random random(3);
                while (!stop)
                {
                    for (int i = 0; i < numParameters; ++i)
                        processor->parameters.getParameter(parameterIDs[i])
                            ->setValueNotifyingHost(random.nextFloat());
                    std::this_thread::yield();
                }
            });

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random(1);
    double longest = 0.0, longestCpu = 0.0, longestUnswitched = 0.0, total = 0.0;
    long switchedBlocks = 0, pageFaults = 0;

    int block = 0;

    for (auto _ : state)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(c, i, random.nextFloat() - 0.5f);
        if ((scenario & faultyInput) != 0 && ++block % 2 == 0)
            buffer.setSample(0, 100, std::numeric_limits<float>::quiet_NaN());

        const auto usageBefore = threadUsage();
        const double cpuStart = threadCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        processor->processBlock(buffer, midi);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpu = threadCpuSeconds() - cpuStart;
        const auto usageAfter = threadUsage();
        const bool switched = usageAfter.switches != usageBefore.switches;

        benchmark::DoNotOptimize(buffer.getReadPointer(0));
        state.SetIterationTime(elapsed);
        longest = std::max(longest, elapsed);
        longestCpu = std::max(longestCpu, cpu);
        if (!switched)
            longestUnswitched = std::max(longestUnswitched, elapsed);
        switchedBlocks += switched ? 1 : 0;
        pageFaults += usageAfter.faults - usageBefore.faults;
        total += elapsed;
    }

    stop = true;
    for (auto& t : threads)
        t.join();

    state.counters["longest_ms"] = 1000.0 * longest;
    state.counters["longest_cpu_ms"] = 1000.0 * longestCpu;
    state.counters["mean_ms"] =
        1000.0 * total / (double)std::max<benchmark::IterationCount>(1, state.iterations());
    state.counters["budget_ms"] = 1000.0 * blockSize / sampleRate;
    state.counters["longest_unswitched_ms"] = 1000.0 * longestUnswitched;
    state.counters["switched_blocks"] = (double)switchedBlocks;
    state.counters["page_faults"] = (double)pageFaults;
}

BENCHMARK(worstCaseBlock)
    ->ArgName("scenario")
    ->Arg(quiet)
    ->Arg(automation)
    ->Arg(restores)
    ->Arg(automationAndRestores)
    ->Arg(automationAndRestores | faultyInput)
    ->Iterations(blocksPerRun)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // The restoring thread loads these presets.
    return runBenchmarksInScratchHome(
        argc, argv,
        []
        {
            getPresetsFolder().createDirectory();
            getPresetFile("Bench Hall").replaceWithText(stateText(sound, "Bench Hall"));
            auto plate = sound;
            for (auto& [index, value] : plate)
                if (index == stereoIndex || index == decayIndex)
                    value = 0.3f;
            getPresetFile("Bench Plate").replaceWithText(stateText(plate, "Bench Plate"));
        });
}

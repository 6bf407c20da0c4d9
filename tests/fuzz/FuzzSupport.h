#pragma once

// Shared by the fuzz targets: one processor for the whole run, in a scratch HOME, and the checks that
// every input must pass. A failed check aborts, so libFuzzer (or the replay driver) reports the input.

#include "processor/PluginProcessor.h"

#include <cstddef>
#include <cstdint>

namespace quillmere_fuzz
{
// Points HOME at a fresh scratch folder, starts the framework and creates the processor, once.
TolvarReverbAudioProcessor& processor();

// After any restore: every parameter is a number from 0 to 1, and the state the processor now writes
// is clean (one PARAM per parameter with only id and value, then the PresetName carrying the current
// name, within its bound, nothing else, no larger than such a state can be) and restores to exactly itself.
void checkProcessorIsSound(TolvarReverbAudioProcessor& p);

// Writes states of real use as seeds: "<folder>/state/*.bin" (blobs), "<folder>/preset/*.xml" and
// "<folder>/settings/*.json".
void writeSeeds(const char* folder);
} // namespace quillmere_fuzz

#define FUZZ_CHECK(condition)                                                                                \
    do                                                                                                       \
    {                                                                                                        \
        if (!(condition))                                                                                    \
            quillmere_fuzz::fail(#condition, __FILE__, __LINE__);                                            \
    } while (false)

namespace quillmere_fuzz
{
[[noreturn]] void fail(const char* condition, const char* file, int line);
}

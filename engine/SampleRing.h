#pragma once

#include <cstdint>
#include <cstring>

// A circular sample memory whose first `guard` slots are kept a second time just past its
// end, so a run of up to `guard` samples that starts at any slot is one plain array: no read
// ever wraps. A writer may likewise store a run straight from any slot, past the end if it
// must, and then calls settle(), which copies what it wrote to the slots' other copy.
//
// The rule for an element: keep slot indices in 0..size-1 as usual; read a run from at(slot);
// store a run with write(), or straight into at(slot) and then settle(slot, count), before
// any later run reads those slots. Size the guard to the longest run the element reads or
// writes at once.
template <int32_t size, int32_t guard> struct SampleRing
{
    static_assert(guard > 0 && 2 * guard <= size, "a run may not meet both copies");
    static constexpr int32_t length = size;
    static constexpr int32_t longestRun = guard;

    float samples[static_cast<size_t>(size) + static_cast<size_t>(guard)];

    float* at(int32_t slot) { return samples + slot; }
    const float* at(int32_t slot) const { return samples + slot; }

    // The slot `distance` (0 to size) samples before `slot`.
    static int32_t behind(int32_t slot, int32_t distance)
    {
        const int32_t i = slot - distance;
        return i < 0 ? i + size : i;
    }

    // The slot `count` (0 to size) samples after `slot`.
    static int32_t after(int32_t slot, int32_t count)
    {
        const int32_t i = slot + count;
        return i >= size ? i - size : i;
    }

    // Whether a run of count samples stored straight from slot needs no settling: it keeps
    // clear of the slots that have a second copy and ends before the ring's end.
    static bool needsNoSettling(int32_t slot, int count) { return slot >= guard && slot + count < size; }

    // Brings both copies in line after count samples (at most guard) were stored straight
    // from slot on: the part past the end goes to the ring's start, the part in the first
    // guard slots to their copy past the end.
    void settle(int32_t slot, int count)
    {
        const int32_t end = slot + count;
        if (end > size)
            std::memcpy(samples, samples + size, sizeof(float) * static_cast<size_t>(end - size));
        if (slot < guard)
        {
            const int32_t copyEnd = end < guard ? end : guard;
            const size_t bytes = sizeof(float) * static_cast<size_t>(copyEnd - slot);
            std::memcpy(samples + size + slot, samples + slot, bytes);
        }
    }

    // Stores count samples (at most guard) from slot on.
    void write(int32_t slot, const float* values, int count)
    {
        std::memcpy(samples + slot, values, sizeof(float) * static_cast<size_t>(count));
        settle(slot, count);
    }

    void clear() { std::memset(samples, 0, sizeof(samples)); }
};

#include "engine/ModulatedAllpass.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
using Ring = ModulatedAllpass::Ring;
constexpr int32_t maxTap = ModulatedAllpass::ringSize - 1;

// count samples of the all-pass whose taps read only slots written before the run, so every
// sample is independent: the per-sample steps in single precision, four lanes at a time.
template <bool interp>
inline void allpassRun(const float* tap1, const float* tap2, float* write, const float* input, float* out,
                       int count, float w1, float w2, float g)
{
    int m = 0;
#if defined(__SSE2__)
    const __m128 vw1 = _mm_set1_ps(w1);
    const __m128 vw2 = _mm_set1_ps(w2);
    const __m128 vg = _mm_set1_ps(g);
    for (; m + 4 <= count; m += 4)
    {
        const __m128 r1 = _mm_loadu_ps(tap1 + m);
        const __m128 a =
            interp ? _mm_add_ps(_mm_mul_ps(vw1, r1), _mm_mul_ps(vw2, _mm_loadu_ps(tap2 + m))) : r1;
        const __m128 v = _mm_add_ps(_mm_mul_ps(a, vg), _mm_loadu_ps(input + m));
        _mm_storeu_ps(write + m, v);
        _mm_storeu_ps(out + m, _mm_sub_ps(a, _mm_mul_ps(v, vg)));
    }
#endif
    for (; m < count; ++m)
    {
        const float a = interp ? w1 * tap1[m] + w2 * tap2[m] : tap1[m];
        const float v = a * g + input[m];
        write[m] = v;
        out[m] = a - v * g;
    }
}

// count samples written from slot w on, all read through one tap, in runs that read only
// slots written before the run: at most tap.whole samples, and one when the tap is the slot
// about to be written. Returns the slot after them.
template <bool interp>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int32_t
runStretch(Ring& ring, int32_t w, TapPosition<float> tap, const float* input, float* out, int count, float g)
{
    const float w2 = tap.fraction;
    const float w1 = 1.0f - w2;
    const int longest = tap.whole > 1 ? tap.whole : 1;
    for (;;)
    {
        const int run = count < longest ? count : longest;
        // The farther tap; the nearer one is the next slot, its copy past the end included.
        const float* far = ring.at(Ring::behind(w, tap.whole + 1));
        allpassRun<interp>(far + 1, far, ring.at(w), input, out, run, w1, w2, g);
        ring.settle(w, run);
        w = Ring::after(w, run);
        count -= run;
        if (count == 0)
            return w;
        input += run;
        out += run;
    }
}

// runStretch for the usual stretch: one run (its tap at least as far back as it is long)
// that needs no settling. Between two updates it is eight samples.
template <bool interp>
inline int32_t runUsualStretch(Ring& ring, int32_t w, TapPosition<float> tap, const float* input, float* out,
                               int count, float g)
{
    if (count > tap.whole || !Ring::needsNoSettling(w, count))
        return runStretch<interp>(ring, w, tap, input, out, count, g);
    const float* far = ring.at(Ring::behind(w, tap.whole + 1));
    const float w1 = 1.0f - tap.fraction;
    if (count == lfoInterval)
        allpassRun<interp>(far + 1, far, ring.at(w), input, out, lfoInterval, w1, tap.fraction, g);
    else
        allpassRun<interp>(far + 1, far, ring.at(w), input, out, count, w1, tap.fraction, g);
    return w + count;
}
} // namespace

ModulatedAllpass::ModulatedAllpass()
{
    ring.clear();
    std::memset(output, 0, sizeof(output));
    updateLfo();
}

void ModulatedAllpass::holdTap(const TapPosition<float>& tap)
{
    readOffset1 = tap.whole;
    readOffset2 = tap.whole + 1;
    weight1 = 1.0f - tap.fraction;
    weight2 = tap.fraction;
}

void ModulatedAllpass::updateLfo()
{
    TapPlan<float> plan;
    planLfo(*this, 1, 0, maxTap, plan);
    holdTap(plan.taps[0]);
    lfoCounter = 0;
}

void ModulatedAllpass::process(const float* input, int n)
{
    if (n <= 0)
        return;
    n = n < blockSize ? n : blockSize;
    if (interpolate)
        processBlock<true>(input, n);
    else
        processBlock<false>(input, n);
}

template <bool interp> void ModulatedAllpass::processBlock(const float* input, int n)
{
    // The taps of each stretch are worked out first; the samples then run stretch by stretch.
    TapPlan<float> plan;
    const int firstUpdate = lfoCounter >= lfoInterval ? 0 : lfoInterval - static_cast<int>(lfoCounter);
    const TapPosition<float> held{readOffset1, weight2};
    planLfo(*this, n, firstUpdate, maxTap, plan);
    const float g = gain;
    int32_t w = writeIndex;
    plan.forEachStretch(
        n, held,
        [&](int start, int count, const TapPosition<float>& tap)
        { w = runUsualStretch<interp>(ring, w, tap, input + start, output + start, count, g); });
    writeIndex = w;
    if (plan.updates > 0)
    {
        holdTap(plan.lastTap());
        lfoCounter = static_cast<uint32_t>(n - (firstUpdate + lfoInterval * (plan.updates - 1)));
    }
    else
        lfoCounter += static_cast<uint32_t>(n);
}

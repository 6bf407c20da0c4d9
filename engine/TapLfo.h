#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// The sine LFO that sweeps a modulated element's tap around its nominal delay. The all-pass
// keeps it in single precision and the delay line in double (Real); in both the sine is a
// single-precision sine of an argument formed in double. An update advances the phase by
// eight samples' worth and puts the tap at delay + depth * sine, split into whole samples
// and a fraction. Each step is written once here so both elements round alike.
template <typename Real> struct TapLfo
{
    static constexpr int samplesPerUpdate = 8;

    Real phase;
    Real depth;
    // The last sine evaluated and its phase, so an LFO that stands still evaluates none.
    Real cachedPhase;
    float cachedSine;
};

template <typename Real> struct TapPosition
{
    int32_t whole;
    Real fraction;
};

// The tap of an LFO that stood still at its last run (its phase does not move at its rate),
// with what the tap was computed from. While none of those changes, neither does the tap.
template <typename Real> struct StillTap
{
    Real rate = 0;
    Real depth = 0;
    Real phase = 0;
    int32_t delay = 0;
    TapPosition<Real> tap{0, 0};
    bool valid = false;

    bool holds(Real r, Real d, Real p, int32_t dl) const
    {
        return valid && r == rate && d == depth && p == phase && dl == delay;
    }
};

// The nearest and farthest whole-sample taps among count tap positions (at least one).
template <typename Real>
inline void tapRange(const TapPosition<Real>* taps, int count, int32_t& nearest, int32_t& farthest)
{
    nearest = taps[0].whole;
    farthest = taps[0].whole;
    for (int u = 1; u < count; ++u)
    {
        nearest = taps[u].whole < nearest ? taps[u].whole : nearest;
        farthest = taps[u].whole > farthest ? taps[u].whole : farthest;
    }
}

// The samples a plan for a block of n covers: at most blockSize, none for an empty block.
inline int plannedSamples(int n, int blockSize)
{
    return n <= 0 ? 0 : (n > blockSize ? blockSize : n);
}

namespace tap_lfo_detail
{
template <typename Real> inline Real advancePhase(Real phase, Real step)
{
    phase = step + phase;
    if (phase > static_cast<Real>(1))
        phase -= static_cast<Real>(1);
    return phase;
}

// Phases stay far below this; anything beyond it is not finite.
template <typename Real> inline bool finitePhase(Real phase)
{
    return std::fabs(phase) <= static_cast<Real>(1.0e30);
}

template <typename Real> inline float sineArgument(Real phase)
{
    return static_cast<float>((static_cast<double>(phase) + static_cast<double>(phase)) * 3.141592653589793);
}

template <typename Real> inline void updateSine(TapLfo<Real>& lfo, Real phase)
{
    // At depth 0 any finite sine gives the same tap, so the sine is left for later.
    const bool sineMatters = lfo.depth != static_cast<Real>(0) || !finitePhase(phase);
    if (phase != lfo.cachedPhase && sineMatters)
    {
        lfo.cachedSine = sinf(sineArgument(phase));
        lfo.cachedPhase = phase;
    }
}

template <typename Real> inline TapPosition<Real> tapAt(float sine, Real depth, int32_t delay, int32_t maxTap)
{
    Real d = static_cast<Real>(sine) * depth + static_cast<Real>(delay);
    // Keeps both interpolation taps inside the ring whatever the owner wrote; a NaN goes to
    // 0. d is never -0 (a sum with a whole number of samples that is not -0), so "above 0"
    // picks what "at least 0" would, and both clamps compile to max and min without branches.
    d = d > static_cast<Real>(0) ? d : static_cast<Real>(0);
    d = d < static_cast<Real>(maxTap) ? d : static_cast<Real>(maxTap);
    const int32_t k = static_cast<int32_t>(d);
    return {k, d - static_cast<Real>(k)};
}

// The taps of `updates` phases, each from its own sine; returns the last sine (`sine` when
// there are none). Kept out of line so the sine calls have the registers to themselves.
// Each tap follows its sine in the same step; a separate pass over stored sines would read
// them back before the stores are done.
template <typename Real>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
float sineTaps(float sine, const Real* phases, int updates, Real depth, int32_t delay, int32_t maxTap,
               TapPosition<Real>* taps)
{
    for (int u = 0; u < updates; ++u)
    {
        sine = sinf(sineArgument(phases[u]));
        taps[u] = tapAt(sine, depth, delay, maxTap);
    }
    return sine;
}
} // namespace tap_lfo_detail

// Runs `updates` consecutive updates (1 to maxUpdates) with the owner's rate and nominal
// delay, the tap never beyond maxTap samples. Writes the tap after each update into taps and
// returns how many it wrote: `updates`, or 1 when every update gives the same tap (an LFO
// that does not move, or depth 0, where the phase runs on but the tap stays put).
template <typename Real, int maxUpdates>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int runTapLfo(TapLfo<Real>& lfo, Real rate, int32_t delay, int32_t maxTap, int updates,
                     TapPosition<Real>* taps)
{
    using namespace tap_lfo_detail;
    // Lowering the depth gives the same value at every update, so it is done once.
    if (lfo.depth >= static_cast<Real>(delay))
        lfo.depth = static_cast<Real>(delay - 1);

    const Real step = rate * static_cast<Real>(TapLfo<Real>::samplesPerUpdate);
    Real phases[static_cast<size_t>(maxUpdates)];
    Real phase = advancePhase(lfo.phase, step);
    // A phase that one update leaves where it is stays there at every update.
    const bool standsStill = phase == lfo.phase;
    if (!standsStill)
    {
        phases[0] = phase;
        for (int u = 1; u < updates; ++u)
        {
            phase = advancePhase(phase, step);
            phases[u] = phase;
        }
    }
    lfo.phase = phase;

    // A finite last phase means every phase before it was finite too (a phase that is not
    // finite stays so), so at depth 0 no update evaluates a sine.
    if (standsStill || (lfo.depth == static_cast<Real>(0) && finitePhase(phase)))
    {
        updateSine(lfo, phase);
        taps[0] = tapAt(lfo.cachedSine, lfo.depth, delay, maxTap);
        return 1;
    }

    if (lfo.depth != static_cast<Real>(0))
    {
        // Every update needs its sine, and the cached sine is always the sine of the cached
        // phase, so consulting the cache would give the same values: it is skipped.
        lfo.cachedSine = sineTaps(lfo.cachedSine, phases, updates, lfo.depth, delay, maxTap, taps);
        lfo.cachedPhase = phase;
        return updates;
    }
    // Depth 0 with a phase that is not finite: the sine only where it matters.
    for (int u = 0; u < updates; ++u)
    {
        updateSine(lfo, phases[u]);
        taps[u] = tapAt(lfo.cachedSine, lfo.depth, delay, maxTap);
    }
    return updates;
}

// runTapLfo on an element's own LFO members (lfoPhase, depth, cachedPhase, cachedSine, rate,
// delay), noting the tap when the LFO stands still; for an element whose still tap does not
// hold (runElementLfo checks that first).
template <typename Real, int maxUpdates, typename Element>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline int advanceElementLfo(Element& e, int32_t maxTap, int updates, TapPosition<Real>* taps)
{
    StillTap<Real>& still = e.stillTap;
    TapLfo<Real> lfo{e.lfoPhase, e.depth, e.cachedPhase, e.cachedSine};
    const int distinct = runTapLfo<Real, maxUpdates>(lfo, e.rate, e.delay, maxTap, updates, taps);
    e.lfoPhase = lfo.phase;
    e.depth = lfo.depth;
    e.cachedPhase = lfo.cachedPhase;
    e.cachedSine = lfo.cachedSine;
    const Real step = e.rate * static_cast<Real>(TapLfo<Real>::samplesPerUpdate);
    if (distinct == 1 && tap_lfo_detail::advancePhase(lfo.phase, step) == lfo.phase)
        still = {e.rate, e.depth, lfo.phase, e.delay, taps[0], true};
    else
        still.valid = false;
    return distinct;
}

// runTapLfo on an element's own LFO members, skipped while its LFO stands still and nothing
// the tap depends on has changed: one tap, the one the last run gave.
template <typename Real, int maxUpdates, typename Element>
int runElementLfo(Element& e, int32_t maxTap, int updates, TapPosition<Real>* taps)
{
    if (e.stillTap.holds(e.rate, e.depth, e.lfoPhase, e.delay))
    {
        taps[0] = e.stillTap.tap;
        return 1;
    }
    return advanceElementLfo<Real, maxUpdates>(e, maxTap, updates, taps);
}

#pragma once

#include <cmath>
#include <cstdint>

// The sine LFO that sweeps a modulated element's tap around its nominal delay, shared by the
// all-pass (Real float) and the delay line (Real double); in both the sine is a single-
// precision sine of an argument formed in double. An update advances the phase by eight
// samples' worth and puts the tap at delay + depth * sine, split into whole samples and a
// fraction. Each step is written once here so both elements round alike.
//
// The element keeps its LFO in members of these names: lfoPhase, depth, rate, delay, and the
// last sine evaluated with its phase (cachedSine, cachedPhase), so an LFO that stands still
// evaluates no sine.

constexpr int lfoInterval = 8;

template <typename Real> struct TapPosition
{
    int32_t whole;
    Real fraction;

    bool operator==(const TapPosition& other) const
    {
        return whole == other.whole && fraction == other.fraction;
    }
};

// One block's LFO plan: the first `head` samples keep the tap from before the block, then
// one update every lfoInterval samples, the last stretch ending with the block. When every
// update gives the same tap (an LFO that stands still, or depth 0) only taps[0] is written.
template <typename Real> struct TapPlan
{
    static constexpr int maxUpdates = 1024 / lfoInterval + 1;

    int head = 0;
    int updates = 0;
    bool oneTap = false;
    TapPosition<Real> taps[maxUpdates];

    const TapPosition<Real>& lastTap() const { return taps[oneTap ? 0 : updates - 1]; }

    // Calls run(start, count, tap) for the stretches of a block of n samples in order, where
    // `held` is the tap from before the block; stretches with the same tap are joined.
    template <typename Run> void forEachStretch(int n, const TapPosition<Real>& held, Run&& run) const
    {
        if (updates == 0 || (oneTap && held == taps[0]))
        {
            run(0, n, updates == 0 ? held : taps[0]);
            return;
        }
        if (head > 0)
            run(0, head, held);
        if (oneTap)
        {
            run(head, n - head, taps[0]);
            return;
        }
        for (int u = 0, start = head; u < updates; ++u, start += lfoInterval)
            run(start, n - start < lfoInterval ? n - start : lfoInterval, taps[u]);
    }
};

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

// The sine of the element's phase, evaluated only when the phase moved and the sine matters:
// at depth 0 any finite sine gives the same tap.
template <typename Element> inline float sineOf(Element& e)
{
    const bool sineMatters = e.depth != 0 || !finitePhase(e.lfoPhase);
    if (e.lfoPhase != e.cachedPhase && sineMatters)
    {
        e.cachedSine = sinf(sineArgument(e.lfoPhase));
        e.cachedPhase = e.lfoPhase;
    }
    return e.cachedSine;
}

// The taps of `updates` phases, each from its own sine; returns the last sine. Kept out of
// line so the sine calls have the registers to themselves.
template <typename Real>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
float sineTaps(const Real* phases, int updates, Real depth, int32_t delay, int32_t maxTap,
               TapPosition<Real>* taps)
{
    float sine = 0.0f;
    for (int u = 0; u < updates; ++u)
    {
        sine = sinf(sineArgument(phases[u]));
        taps[u] = tapAt(sine, depth, delay, maxTap);
    }
    return sine;
}
} // namespace tap_lfo_detail

// Runs the LFO updates of element e that fall in a block of n samples (1 to 1024), the first
// at sample firstUpdate, the tap never beyond maxTap samples, and returns their plan.
template <typename Real, typename Element>
#if defined(__GNUC__)
__attribute__((always_inline))
#endif
inline void
planLfo(Element& e, int n, int firstUpdate, int32_t maxTap, TapPlan<Real>& plan)
{
    using namespace tap_lfo_detail;
    plan.head = firstUpdate < n ? firstUpdate : n;
    plan.updates = firstUpdate < n ? (n - firstUpdate + lfoInterval - 1) / lfoInterval : 0;
    plan.oneTap = false;
    if (plan.updates == 0)
        return;
    // Lowering the depth gives the same value at every update, so it is done once.
    if (e.depth >= static_cast<Real>(e.delay))
        e.depth = static_cast<Real>(e.delay - 1);

    const Real step = e.rate * static_cast<Real>(lfoInterval);
    Real phases[TapPlan<Real>::maxUpdates];
    Real phase = advancePhase(e.lfoPhase, step);
    // A phase that one update leaves where it is stays there at every update.
    const bool standsStill = phase == e.lfoPhase;
    phases[0] = phase;
    for (int u = 1; u < plan.updates && !standsStill; ++u)
    {
        phase = advancePhase(phase, step);
        phases[u] = phase;
    }
    e.lfoPhase = phase;

    // At depth 0 every finite phase gives the same tap (a finite last phase means all before
    // it were finite).
    if (standsStill || (e.depth == 0 && finitePhase(phase)))
    {
        plan.oneTap = true;
        plan.taps[0] = tapAt(sineOf(e), e.depth, e.delay, maxTap);
        return;
    }
    // Every update needs its own sine (at depth 0 too once the phase is not finite: a sine
    // that is not a number moves the tap), so the cache is only brought up to date at the end.
    e.cachedSine = sineTaps(phases, plan.updates, e.depth, e.delay, maxTap, plan.taps);
    e.cachedPhase = phase;
}

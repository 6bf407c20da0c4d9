#pragma once

// The check that keeps faulty audio out of the reverb's tank, where a single bad sample would
// circulate for minutes.

// No real audio comes near this level (+120 dBFS); beyond it, or not a number, a sample is a fault.
constexpr float largestPlausibleSample = 1.0e6f;

// True when each of the n samples is a number of magnitude at most largestPlausibleSample: the
// decision of std::fabs(x) <= largestPlausibleSample (false for NaN) for every sample, made four
// samples at a time. Allocates nothing and takes no lock.
bool isPlausibleAudio(const float* samples, int n);

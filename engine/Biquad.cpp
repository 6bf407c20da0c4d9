/*
 * Implements one biquad filter section. The setters store gain and Q, and computeCoefficients
 * turns frequency, Q and gain into b0 to b2, a1 and a2, with a0 held at 1. processBlock and
 * processCascade run the difference equation and carry x1, x2, y1 and y2 from call to call.
 * setGainDb, setLinearGain and setQ do not recompute, so their values take effect only when
 * computeCoefficients next runs. setSampleRate clears the history and recomputes. getMagnitude
 * evaluates the current coefficients' response at one frequency.
 */
#include "engine/Biquad.h"

#include <cmath>

namespace
{
// Rounds the double product of a single-precision numerator and reciprocal.
inline float scaled(float numerator, float reciprocal)
{
    return static_cast<float>(static_cast<double>(numerator) * static_cast<double>(reciprocal));
}
} // namespace

Biquad::Biquad(BiquadType filterType, float rate)
    : sampleRate(rate), sampleRateInverse(1.0f / rate), type(filterType), frequency(rate * 0.25f)
{
    computeCoefficients();
}

void Biquad::setSampleRate(float newSampleRate)
{
    sampleRateInverse = 1.0f / newSampleRate;
    sampleRate = newSampleRate;
    // The history is cleared first, so samples filtered at the old rate do not feed the new
    // coefficients.
    reset();
    computeCoefficients();
}

void Biquad::setGainDb(float db)
{
    // The gain is clamped to ±60 dB, which gives a linear gain between 0.001 and 1000.
    if (db < -60.0f)
        db = -60.0f;
    if (db > 60.0f)
        db = 60.0f;
    gainDb = db;
    linearGain = powf(10.0f, db / 20.0f);
}

void Biquad::setLinearGain(float gain)
{
    // These bounds are the same ±60 dB as in setGainDb.
    if (gain < 0.001f)
        gain = 0.001f;
    if (gain > 1000.0f)
        gain = 1000.0f;
    linearGain = gain;
    gainDb = 20.0f * log10f(gain);
}

void Biquad::setQ(float newQ)
{
    // The floor keeps K / Q finite in the second-order formulas.
    q = newQ < 0.001f ? 0.001f : newQ;
}

float Biquad::prewarp(float x)
{
    // This is the K of the comment below: for x = 0.5, a quarter of the rate, it returns about
    // 1.00001. As x approaches 1, u goes to 0 and the result grows without bound.
    const float u = 1.0f - x * x;
    const double ud = u;
    return static_cast<float>(((0.31583526 - 0.0187108 * ud) + 1.27365776 / ud) * static_cast<double>(x));
}

void Biquad::computeCoefficients()
{
    float f = frequency;
    // This test also catches NaN, not just negative frequencies, and maps both to 0.
    if (!(f >= 0.0f))
        f = 0.0f;

    // For example, 12000 at 48000 gives w = 0.25, so w + w = 0.5.
    const float w = f * sampleRateInverse;
    // The second-order types need tan(pi f / rate), which is infinite at half the rate
    // and meaningless above it: there they take the limit of their formulas.
    if (type >= lowPass && type <= highShelf && !(w + w < 1.0f))
    {
        setHalfRateLimit();
        return;
    }
    const float K = prewarp(w + w);
    const float K2 = K * K;
    const float Q = q;
    // A is the linear amplitude of the absolute gain. A cut uses the boost's formulas with
    // numerator and denominator swapped, so its response is the exact reciprocal.
    const float A = powf(10.0f, std::fabs(gainDb) / 20.0f);
    const bool boost = gainDb >= 0.0f;

    switch (type)
    {
    case onePoleLowPass:
    case onePoleHighPass:
    {
        // p is the pole. At w = 0.25 it is exp(-pi / 2), about 0.208.
        const float p = expf(static_cast<float>(static_cast<double>(w) * -6.283185307179586));
        if (type == onePoleLowPass)
        {
            // With b0 = 1 - p, the response at DC is (1 - p) / (1 - p) = 1.
            b0 = static_cast<float>(-static_cast<double>(p) + 1.0);
            b1 = 0.0f;
        }
        else
        {
            // b0 + b1 = 0 places a zero at DC.
            b0 = -p;
            b1 = p;
        }
        b2 = 0.0f;
        a1 = -p;
        a2 = 0.0f;
        return;
    }
    case lowPass:
    case highPass:
    case bandPass:
    case notch:
    {
        const float kq = K / Q;
        // Every coefficient is divided by N = 1 + K / Q + K², which is what keeps a0 at 1.
        const float N = (kq + 1.0f) + K2;
        const float inv = 1.0f / N;
        const float k2m1 = K2 - 1.0f;
        a1 = scaled(k2m1 + k2m1, inv);
        a2 = scaled((1.0f - kq) + K2, inv);
        if (type == lowPass)
        {
            b0 = scaled(K2, inv);
            // At DC both the numerator and the denominator sum to 4K² / N, so the gain there is
            // exactly 1.
            b1 = b0 + b0;
            b2 = b0;
        }
        else if (type == highPass)
        {
            b0 = inv;
            // The three coefficients sum to 0, giving a zero at DC.
            b1 = b0 * -2.0f;
            b2 = b0;
        }
        else if (type == bandPass)
        {
            b0 = scaled(kq, inv);
            b1 = 0.0f;
            // b1 = 0 and b2 = -b0 place zeros at DC and at half the rate.
            b2 = -b0;
        }
        else
        {
            b0 = scaled(K2 + 1.0f, inv);
            // The notch shares its middle coefficient with the denominator.
            b1 = a1;
            b2 = b0;
        }
        return;
    }
    case peak:
    {
        const float kq = (1.0f / Q) * K;
        const float akq = (A / Q) * K;
        const float k2m1 = K2 - 1.0f;
        // When boosting, A scales the numerator's K / Q term; when cutting, it scales the
        // denominator's.
        const float N = boost ? (kq + 1.0f) + K2 : (akq + 1.0f) + K2;
        const float inv = 1.0f / N;
        b0 = scaled(boost ? (akq + 1.0f) + K2 : (kq + 1.0f) + K2, inv);
        b1 = scaled(k2m1 + k2m1, inv);
        b2 = scaled(boost ? (1.0f - akq) + K2 : (1.0f - kq) + K2, inv);
        a1 = b1;
        a2 = scaled(boost ? (1.0f - kq) + K2 : (1.0f - akq) + K2, inv);
        return;
    }
    case lowShelf:
    case highShelf:
    {
        // r is the square root of 2A and s the square root of 2. For 0 dB, A = 1 and r equals s.
        const float r = sqrtf(A + A);
        const float s = sqrtf(2.0f);
        const float AK2 = (A * K) * K;
        const float rK = r * K;
        const float sK = s * K;
        const float k2m1 = K2 - 1.0f;
        if (type == lowShelf)
        {
            const float ak2m1 = AK2 - 1.0f;
            if (boost)
            {
                const float inv = 1.0f / ((sK + 1.0f) + K2);
                b0 = scaled((rK + 1.0f) + AK2, inv);
                b1 = scaled(ak2m1 + ak2m1, inv);
                b2 = scaled((1.0f - rK) + AK2, inv);
                a1 = scaled(k2m1 + k2m1, inv);
                a2 = scaled((1.0f - sK) + K2, inv);
            }
            else
            {
                const float inv = 1.0f / ((rK + 1.0f) + AK2);
                b0 = scaled((sK + 1.0f) + K2, inv);
                b1 = scaled(k2m1 + k2m1, inv);
                b2 = scaled((1.0f - sK) + K2, inv);
                a1 = scaled(ak2m1 + ak2m1, inv);
                a2 = scaled((1.0f - rK) + AK2, inv);
            }
        }
        else
        {
            const float k2ma = K2 - A;
            if (boost)
            {
                const float inv = 1.0f / ((sK + 1.0f) + K2);
                b0 = scaled((rK + A) + K2, inv);
                b1 = scaled(k2ma + k2ma, inv);
                b2 = scaled((A - rK) + K2, inv);
                a1 = scaled(k2m1 + k2m1, inv);
                a2 = scaled((1.0f - sK) + K2, inv);
            }
            else
            {
                const float inv = 1.0f / ((rK + A) + K2);
                b0 = scaled((sK + 1.0f) + K2, inv);
                b1 = scaled(k2m1 + k2m1, inv);
                b2 = scaled((1.0f - sK) + K2, inv);
                a1 = scaled(k2ma + k2ma, inv);
                a2 = scaled((A - rK) + K2, inv);
            }
        }
        return;
    }
    default:
        return;
    }
}

void Biquad::setHalfRateLimit()
{
    // As K grows without bound, every numerator and normaliser is dominated by its K²
    // term: each response becomes a plain gain, the ratio of those terms' factors.
    float gain = 1.0f;
    // lowPass, notch, peak and highShelf keep gain 1.
    if (type == highPass || type == bandPass)
        gain = 0.0f;
    else if (type == lowShelf)
    {
        const float A = powf(10.0f, std::fabs(gainDb) / 20.0f);
        // For example, +6 dB gives about 1.995 and -6 dB about 0.501.
        gain = gainDb >= 0.0f ? A : 1.0f / A;
    }
    b0 = gain;
    // With every delay term zero, the output is just gain times the input.
    b1 = b2 = a1 = a2 = 0.0f;
}

void Biquad::processBlock(const float* in, float* out, int n)
{
    // Local copies avoid member access on each sample and are written back for the next block.
    // Each in[j] is read before out[j] is written, so in and out may be the same buffer.
    float sx1 = x1, sx2 = x2, sy1 = y1, sy2 = y2;
    for (int j = 0; j < n; ++j)
    {
        const float x = in[j];
        // Direct form I: two past inputs and two past outputs.
        const float y = (((b1 * sx1 + b0 * x) + b2 * sx2) - a1 * sy1) - a2 * sy2;
        sx2 = sx1;
        sy2 = sy1;
        sy1 = y;
        sx1 = x;
        out[j] = y;
    }
    x1 = sx1;
    x2 = sx2;
    y1 = sy1;
    y2 = sy2;
}

void Biquad::processCascade(Biquad& first, Biquad& second, float* x, int n)
{
    const float fb0 = first.b0, fb1 = first.b1, fb2 = first.b2, fa1 = first.a1, fa2 = first.a2;
    const float sb0 = second.b0, sb1 = second.b1, sb2 = second.b2, sa1 = second.a1, sa2 = second.a2;
    float fx1 = first.x1, fx2 = first.x2, fy1 = first.y1, fy2 = first.y2;
    float sx1 = second.x1, sx2 = second.x2, sy1 = second.y1, sy2 = second.y2;
    int j = 0;
    // Two samples per pass, the second reading the first's values where the states would
    // have been shifted: the same steps without copying every state every sample.
    for (; j + 2 <= n; j += 2)
    {
        const float inA = x[j];
        const float midA = (((fb1 * fx1 + fb0 * inA) + fb2 * fx2) - fa1 * fy1) - fa2 * fy2;
        const float yA = (((sb1 * sx1 + sb0 * midA) + sb2 * sx2) - sa1 * sy1) - sa2 * sy2;
        x[j] = yA;
        const float inB = x[j + 1];
        // The first section's terms use inA and midA where a shift would have moved them into x1
        // and y1; the second section likewise uses midA and yA.
        const float midB = (((fb1 * inA + fb0 * inB) + fb2 * fx1) - fa1 * midA) - fa2 * fy1;
        const float yB = (((sb1 * midA + sb0 * midB) + sb2 * sx1) - sa1 * yA) - sa2 * sy1;
        x[j + 1] = yB;
        fx2 = inA;
        fx1 = inB;
        fy2 = midA;
        fy1 = midB;
        sx2 = midA;
        sx1 = midB;
        sy2 = yA;
        sy1 = yB;
    }
    // This loop handles the sample left over when n is odd: with n = 5, pairs cover 0 to 3 and
    // this loop handles 4.
    for (; j < n; ++j)
    {
        const float in = x[j];
        const float mid = (((fb1 * fx1 + fb0 * in) + fb2 * fx2) - fa1 * fy1) - fa2 * fy2;
        fx2 = fx1;
        fy2 = fy1;
        fy1 = mid;
        fx1 = in;
        const float y = (((sb1 * sx1 + sb0 * mid) + sb2 * sx2) - sa1 * sy1) - sa2 * sy2;
        sx2 = sx1;
        sy2 = sy1;
        sy1 = y;
        sx1 = mid;
        x[j] = y;
    }
    first.x1 = fx1;
    first.x2 = fx2;
    first.y1 = fy1;
    first.y2 = fy2;
    second.x1 = sx1;
    second.x2 = sx2;
    second.y1 = sy1;
    second.y2 = sy2;
}

void Biquad::reset()
{
    x1 = x2 = y1 = y2 = 0.0f;
}

double Biquad::getMagnitude(float atFrequency) const
{
    // The argument is pi times the frequency over the rate: a quarter of the rate gives pi / 4.
    const float arg = static_cast<float>(static_cast<double>(atFrequency) * 6.283185307179586 /
                                         static_cast<double>(sampleRate + sampleRate));
    const float sn = sinf(arg);
    const double phi = sn * sn;
    const float sumB = (b0 + b1) + b2;
    const float sumA = (1.0f + a1) + a2;
    const double B0 = b0, B1 = b1, B2 = b2, A1 = a1, A2 = a2;
    // Squared magnitudes of the numerator and denominator are written in terms of phi, so no
    // complex arithmetic is needed.
    const double num = static_cast<double>(sumB * sumB) - 4.0 * (B0 * B1 + 4.0 * B0 * B2 + B1 * B2) * phi +
                       16.0 * B0 * B2 * phi * phi;
    const double den =
        static_cast<double>(sumA * sumA) - 4.0 * (A1 + 4.0 * A2 + A1 * A2) * phi + 16.0 * A2 * phi * phi;
    // The result is a linear magnitude, not decibels.
    return static_cast<double>(sqrtf(static_cast<float>(num / den)));
}

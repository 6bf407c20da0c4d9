#include "engine/PitchShifter.h"

#include "engine/EngineRandom.h"

#include <cmath>
#include <cstring>

int Grain::render(int n, const float* ring, int ringSize, float* out)
{
    int i = 0;
    while (i < n)
    {
        if (!active)
            break;
        const float t = (position - static_cast<float>(start)) / static_cast<float>(length);
        float w = 0.0f;
        if (!(t < 0.0f))
        {
            float a = t + t;
            if (t > 0.5f)
                a = 2.0f - a;
            const float oneMinusA = 1.0f - a;
            w = (1.0f - oneMinusA * oneMinusA) * a + (a * a) * oneMinusA;
        }
        const int32_t fl = static_cast<int32_t>(floorf(position));
        const int32_t ce = static_cast<int32_t>(ceilf(position));
        const float f = position - static_cast<float>(fl);
        const float sample = f * ring[ce % ringSize] + (1.0f - f) * ring[fl % ringSize];
        out[i] = sample * w + out[i];
        position = position + increment;
        if (position >= static_cast<float>(start + length))
            active = false;
        ++i;
    }
    return i;
}

PitchShifter::PitchShifter(float pitchRatio, int rate) : ratio(pitchRatio)
{
    for (auto& g : grains)
        g.active = true;
    prepare(rate);
}

void PitchShifter::prepare(int rate)
{
    if (rate < minSampleRate)
        rate = minSampleRate;
    if (rate > maxSampleRate)
        rate = maxSampleRate;
    std::memset(ring, 0, sizeof(ring));
    grainSize = static_cast<float>(static_cast<double>(rate) / 48000.0 * 4000.0);
    int32_t length = static_cast<int32_t>(grainSize);
    if (length < 1)
        length = 1;
    const float spacing = grainSize / 12.0f;
    for (int i = 0; i < numGrains; ++i)
    {
        Grain& g = grains[i];
        g.start = static_cast<int32_t>(spacing * static_cast<float>(i));
        g.length = length;
        g.increment = ratio;
        g.position = 0.0f;
    }
    writeCount = 0;
    sampleRate = rate;
}

void PitchShifter::process(const float* input, float* out, int n)
{
    if (n <= 0)
        return;
    const int32_t ahead = static_cast<int32_t>(grainSize);
    for (int j = 0; j < n; ++j)
        ring[(writeCount + j + ahead) % ringSize] = input[j];
    for (int j = 0; j < n; ++j)
        out[j] = 0.0f;

    const float jitter = static_cast<float>(static_cast<double>(sampleRate * 300) / 48000.0);
    for (auto& g : grains)
    {
        const int rendered = g.render(n, ring, ringSize, out);
        if (g.active)
            continue;
        const float u1 = static_cast<float>(engineRandom()) / 32767.0f;
        g.start = static_cast<int32_t>(static_cast<float>(writeCount + rendered) + u1 * jitter);
        g.position = static_cast<float>(g.start);
        const float u2 = static_cast<float>(engineRandom()) / 32767.0f;
        g.length = static_cast<int32_t>((u2 + 1.0f) * grainSize);
        if (g.length < 1)
            g.length = 1;
        g.active = true;
        if (rendered < n)
            g.render(n - rendered, ring, ringSize, out + rendered);
    }

    const float norm = 1.0f / sqrtf(6.0f);
    for (int j = 0; j < n; ++j)
        out[j] = out[j] * norm;

    writeCount += n;
    if (writeCount > wrapThreshold)
        wrapCounters();
}

void PitchShifter::wrapCounters()
{
    writeCount %= ringSize;
    for (auto& g : grains)
    {
        g.start %= ringSize;
        const int32_t k = static_cast<int32_t>(g.position);
        g.position = static_cast<float>(k % ringSize) + (g.position - static_cast<float>(k));
    }
}

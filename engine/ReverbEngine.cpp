#include "engine/ReverbEngine.h"

ReverbEngine::ReverbEngine(int rate, bool right) : sampleRate(rate), rightSide(right) {}
void ReverbEngine::setParameter(int index, double value)
{
    if (index == 14)
        stereo = value > 0.5;
}
void ReverbEngine::setSampleRate(int rate) { sampleRate = rate; }
void ReverbEngine::clear() {}
void ReverbEngine::process(const float*, const float*, float*, float*, int) {}
double mapParameterValue(double, int) { return 0.0; }

#pragma once

// Temporary interface stub; the engine replaces it.
class ReverbEngine
{
public:
    ReverbEngine(int sampleRate, bool rightSide);

    void setParameter(int index, double value);
    void setSampleRate(int newSampleRate);
    void clear();
    void process(const float* inL, const float* inR, float* outL, float* outR, int n);

    int sampleRate;
    bool rightSide;
    bool stereo = false;
};

double mapParameterValue(double value, int index);

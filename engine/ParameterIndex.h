#pragma once

// The seventeen parameters in the order the host, the engine's setter, the tables of IDs and
// names and the editor's controls all count them.
enum ParameterIndex : int
{
    dryIndex,
    wetIndex,
    decayIndex,
    diffuseIndex,
    earlySizeIndex,
    lateSizeIndex,
    lowCutIndex,
    highCutIndex,
    modulateIndex,
    modRateIndex,
    lowsIndex,
    highsIndex,
    stagesIndex,
    shimmerIndex,
    stereoIndex,
    saturateIndex,
    freezeIndex
};

constexpr int numParameters = freezeIndex + 1;

#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

// What a restore takes from a state's XML text. Text from outside (a host's project, a preset file)
// is read only by expat, a strict and well-fuzzed parser, never by the framework's XML parser.
struct StateContent
{
    juce::String rootTag;

    // The text inside the root's first PresetName child (tag compared ignoring case), read as the
    // framework's getAllSubText reads it: every text run that holds more than white space, and every
    // CDATA section, in document order; cut to at most maximumPresetNameBytes at a character boundary.
    bool hasPresetName = false;
    juce::String presetName;

    // (parameter index, value) for each parameter that has a PARAM child of the root (tag compared
    // ignoring case, "id" exactly): one entry per parameter, in the order of its first PARAM. Each of
    // its PARAM elements sets the parameter in turn, so the last one gives the value; a missing value
    // is 0. Every value is finite and from 0 to 1.
    std::vector<std::pair<int, double>> values;
};

// Elements nested deeper than this make the text unreadable; a state needs three levels.
constexpr int maximumStateDepth = 64;

// The content of UTF-8 XML text, or nothing when the text is not well-formed XML, declares an entity
// or an attribute list in its document type, refers to an entity it does not declare, nests deeper
// than maximumStateDepth, or starts with a byte-order mark. The text ends at its first zero byte;
// white space before it and anything after the root's end tag are ignored. A decimal character
// reference to a character that XML cannot hold, as earlier versions wrote them in a name, reads as
// U+FFFD.
std::optional<StateContent> readStateContent(const char* text, std::size_t numBytes);


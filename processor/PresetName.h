#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

// Longest preset name kept, in UTF-8 bytes. A preset's file name leaves at most 251 bytes for the name,
// so no real name comes near it; a longer one, from a host's project or a preset made by hand, would
// otherwise swell every later state and every paint of the preset label.
constexpr std::size_t maximumPresetNameBytes = 1024;

// True for a character of XML 1.0: tab, line feed, carriage return, and U+0020 to U+10FFFF but for
// surrogates, U+FFFE and U+FFFF. The framework's writer turns any other into a character reference that
// no strict reader takes.
bool isXmlCharacter(juce::juce_wchar c);

// The name as a state can carry it and read it back: every character that XML cannot hold (controls
// other than tab, line feed and carriage return, surrogates, U+FFFE, U+FFFF) becomes U+FFFD, and the
// result is cut to at most maximumPresetNameBytes at a character boundary. Unchanged for any name the
// state reader gives.
juce::String storablePresetName(const juce::String& name);

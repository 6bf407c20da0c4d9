#pragma once

#include <cstddef>
#include <optional>

// The width that the bytes of a settings file give. For a JSON object with the key "PluginWidth" at
// its top level: that value converted to int as the framework's var converts it (a number truncated
// toward zero, a string read as a decimal integer, true 1, false, null, an array or an object 0),
// and -1 where that conversion overflows. Nothing when the bytes are not one JSON object or the key
// is missing, so the caller keeps its width. Any bytes are safe to pass; the editor narrows any
// width to its limits.
std::optional<int> parsePluginWidth(const void* bytes, size_t size);

#pragma once

#include <cstddef>
#include <optional>

// Widest editor a settings file may ask for: far beyond any display (the editor narrows what is
// read to its limits), and small enough that width times the layout height still fits an int.
constexpr int maximumPluginWidth = 1000000;

// The width that the bytes of a settings file give. For a JSON object with the key "PluginWidth"
// at its top level: that value truncated to an integer when it is a number from -1 to
// maximumPluginWidth, otherwise -1. Nothing when the bytes are not one JSON object or the key is
// missing, so the caller keeps its width. Any bytes are safe to pass.
std::optional<int> parsePluginWidth(const void* bytes, size_t size);

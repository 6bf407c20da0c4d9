#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

// Reading and writing the plug-in's own small files without trusting what lies at their paths: a
// pipe, a device or a huge file there must neither hang the host nor eat its memory, and a write that
// fails part-way must not cost the user the file it was replacing.

// The whole content of file when it is a regular file (links followed) of at most maximumBytes.
// Nothing for a missing or unreadable file, a folder, a pipe, a device or a file over the bound;
// never blocks on a pipe and never reads more than maximumBytes + 1 bytes.
std::optional<juce::MemoryBlock> readRegularFile(const juce::File& file, size_t maximumBytes);

// True when readRegularFile would find a regular file of at most maximumBytes there that can be
// opened for reading. Nothing is opened unless it is a regular file.
bool isReadableRegularFile(const juce::File& file, size_t maximumBytes);

// Replaces file's content with size bytes from data, or leaves the file exactly as it was: the
// bytes go to a temporary file with a short name in the same folder, which is written whole,
// flushed to disk and only then renamed over file. On failure the temporary file is removed and
// false is returned.
bool replaceFileContent(const juce::File& file, const void* data, size_t size);

// The length in bytes of that temporary file's name: ".Quillmere-", eight hex digits, ".tmp".
constexpr size_t temporaryFileNameBytes = 23;

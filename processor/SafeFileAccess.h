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

// True when a regular file is at that path (links followed), whether or not it can be read.
bool isRegularFile(const juce::File& file);

// Replaces file's content with size bytes from data, or leaves the file exactly as it was: the
// bytes go to a temporary file with a short name in the same folder, which is written whole,
// flushed to disk and only then renamed over file. On failure the temporary file is removed and
// false is returned. Stale temporary files in that folder are removed first.
bool replaceFileContent(const juce::File& file, const void* data, size_t size);

// The length in bytes of that temporary file's name: ".Quillmere-", eight hex digits, ".tmp".
constexpr size_t temporaryFileNameBytes = 23;

// True for exactly the names that replaceFileContent gives its temporary files (lower-case hex), so
// that a listing can leave them out.
bool isTemporaryFileName(const juce::String& fileName);

// A temporary file not modified for this long is left from a write that was killed: a write holds
// its temporary file for milliseconds.
constexpr int staleTemporaryFileSeconds = 10 * 60;

// Removes the regular files directly inside folder that carry a temporary file's name and are stale;
// links, folders and every other name are left alone.
void removeStaleTemporaryFiles(const juce::File& folder);

/*
 * Reads and replaces small files through the C library's descriptor calls, with one set of thin
 * wrappers per platform and shared logic above them. A read opens the path first and then checks
 * the open descriptor's status, so the regular-file test and the size bound apply to what is
 * actually read. The read then grows a buffer to at most one byte past the bound. A replacement
 * first clears stale temporary files. It then creates a new temporary sibling under a fresh name,
 * writes it whole, flushes, closes and renames it over the target, removing it again on any
 * failure.
 */
#include "processor/SafeFileAccess.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <ctime>

#if JUCE_WINDOWS
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
 #include <fcntl.h>
 #include <io.h>
 #include <sys/stat.h>
#else
 #include <fcntl.h>
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
// Thin wrappers over the C library's descriptor calls, which tell a regular file from a device or
// a pipe (the framework's File calls count those as files).
#if JUCE_WINDOWS
using FileStatus = struct _stat64;

int openForReading(const juce::File& file)
{
    // _O_NOINHERIT keeps the descriptor out of child processes the host may start.
    return _wopen(file.getFullPathName().toWideCharPointer(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int createNewForWriting(const juce::File& file)
{
    // _O_EXCL makes the call fail with EEXIST when anything already has that name, which
    // replaceFileContent takes as the cue to try another name.
    return _wopen(file.getFullPathName().toWideCharPointer(),
                  _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
}

bool statusOfPath(const juce::File& file, FileStatus& status)
{
    return _wstat64(file.getFullPathName().toWideCharPointer(), &status) == 0;
}

bool statusOfOpenFile(int fd, FileStatus& status)
{
    return _fstat64(fd, &status) == 0;
}

bool isRegular(const FileStatus& status)
{
    return (status.st_mode & _S_IFMT) == _S_IFREG;
}

long long readSome(int fd, void* buffer, size_t size)
{
    // _read takes an unsigned int count, so each call is capped at 2^30 bytes; readAll loops for
    // the rest.
    return _read(fd, buffer, (unsigned)std::min<size_t>(size, 1u << 30));
}

long long writeSome(int fd, const void* data, size_t size)
{
    // Same cap as readSome; writeAll loops until every byte is written.
    return _write(fd, data, (unsigned)std::min<size_t>(size, 1u << 30));
}

bool flushToDisk(int fd)
{
    return _commit(fd) == 0;
}

bool closeFile(int fd)
{
    return _close(fd) == 0;
}

void removeFile(const juce::File& file)
{
    _wunlink(file.getFullPathName().toWideCharPointer());
}

bool renameOver(const juce::File& from, const juce::File& to)
{
    return MoveFileExW(from.getFullPathName().toWideCharPointer(), to.getFullPathName().toWideCharPointer(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
#else
using FileStatus = struct stat;

int openForReading(const juce::File& file)
{
    // Non-blocking, so that opening a pipe never waits for a writer.
    return ::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

int createNewForWriting(const juce::File& file)
{
    // O_EXCL fails on any existing entry, so the file written is always newly created by this
    // call.
    return ::open(file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0666);
}

bool statusOfPath(const juce::File& file, FileStatus& status)
{
    return ::stat(file.getFullPathName().toRawUTF8(), &status) == 0;
}

bool statusOfOpenFile(int fd, FileStatus& status)
{
    return ::fstat(fd, &status) == 0;
}

bool isRegular(const FileStatus& status)
{
    return S_ISREG(status.st_mode);
}

long long readSome(int fd, void* buffer, size_t size)
{
    return ::read(fd, buffer, size);
}

long long writeSome(int fd, const void* data, size_t size)
{
    return ::write(fd, data, size);
}

bool flushToDisk(int fd)
{
    return ::fsync(fd) == 0;
}

bool closeFile(int fd)
{
    return ::close(fd) == 0;
}

void removeFile(const juce::File& file)
{
    ::unlink(file.getFullPathName().toRawUTF8());
}

bool renameOver(const juce::File& from, const juce::File& to)
{
    // On POSIX the rename replaces the target in one step: a reader sees either the old content or
    // the new.
    return ::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}
#endif

bool fitsBound(const FileStatus& status, size_t maximumBytes)
{
    // A negative st_size is refused; both sides are widened to unsigned long long before
    // comparing.
    return status.st_size >= 0 && (unsigned long long)status.st_size <= (unsigned long long)maximumBytes;
}

bool readAll(int fd, size_t expectedBytes, size_t maximumBytes, juce::MemoryBlock& bytes)
{
    // One byte beyond the bound shows a file that grew past it since it was measured.
    const size_t limit = maximumBytes + 1;
    size_t used = 0;
    // Room for the measured size plus one, so an unchanged file needs no growth: with 100 bytes
    // expected, the buffer holds 101, the first read gets 100 and the next returns 0.
    bytes.setSize(std::min(expectedBytes + 1, limit));

    for (;;)
    {
        if (used == bytes.getSize())
        {
            // The buffer is full at maximumBytes + 1, so the file is over the bound. With a bound
            // of 10, an 11th byte read means failure.
            if (used >= limit)
                return false;
            // Doubles the buffer plus 4096, never beyond the limit.
            bytes.setSize(std::min(used * 2 + 4096, limit));
        }

        const auto got = readSome(fd, static_cast<char*>(bytes.getData()) + used, bytes.getSize() - used);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            // Any other error fails the whole read; the file's status has already been checked
            // before this loop runs.
            return false;
        }
        if (got == 0)
            break;
        used += (size_t)got;
    }

    bytes.setSize(used);
    return true;
}

bool writeAll(int fd, const void* data, size_t size)
{
    auto* next = static_cast<const char*>(data);
    while (size > 0)
    {
        const auto written = writeSome(fd, next, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write of zero bytes counts as failure, so the loop cannot spin forever.
        if (written <= 0)
            return false;
        next += written;
        size -= (size_t)written;
    }
    return true;
}

// Distinct for every call in the process, on any thread (the framework's shared Random is not safe
// across threads); each process starts at a random point, so two processes rarely meet.
juce::uint32 nextTemporaryNameNumber()
{
    // The static is initialised once, even with threads racing. fetch_add wraps at 2^32, so
    // numbers repeat only after that many calls.
    static std::atomic<juce::uint32> next{(juce::uint32)juce::Random().nextInt()};
    return next.fetch_add(1, std::memory_order_relaxed);
}

constexpr char temporaryPrefix[] = ".Quillmere-";
constexpr char temporaryExtension[] = ".tmp";
constexpr int temporaryDigits = 8;
static_assert(sizeof(temporaryPrefix) - 1 + temporaryDigits + sizeof(temporaryExtension) - 1 ==
              temporaryFileNameBytes);

// A short name, so that any name the folder takes for the final file also fits the temporary one.
juce::File temporarySibling(const juce::File& file)
{
    // Eight hex digits, zero-padded on the left. The number 0x1a gives "0000001a", the form
    // isTemporaryFileName matches.
    const auto suffix = juce::String::toHexString((int)nextTemporaryNameNumber()).paddedLeft('0', 8);
    return file.getParentDirectory().getChildFile(temporaryPrefix + suffix + temporaryExtension);
}

bool isStaleTemporaryFile(const juce::File& file, std::time_t now)
{
    FileStatus status{};
    // The link test comes first because the status call follows links; without it, a link carrying
    // a temporary name could be removed. Stale means last modified more than
    // staleTemporaryFileSeconds before now.
    return isTemporaryFileName(file.getFileName()) && !file.isSymbolicLink() && statusOfPath(file, status) &&
           isRegular(status) && std::difftime(now, status.st_mtime) > staleTemporaryFileSeconds;
}
} // namespace

bool isTemporaryFileName(const juce::String& fileName)
{
    const int prefixLength = (int)sizeof(temporaryPrefix) - 1;
    // The length is tested first, so the eight characters taken after the prefix are exactly those
    // before the extension.
    return fileName.length() == (int)temporaryFileNameBytes && fileName.startsWith(temporaryPrefix) &&
           fileName.endsWith(temporaryExtension) &&
           fileName.substring(prefixLength, prefixLength + temporaryDigits).containsOnly("0123456789abcdef");
}

void removeStaleTemporaryFiles(const juce::File& folder)
{
    const auto now = std::time(nullptr);
    // The wildcard only narrows the listing; every candidate is checked again by
    // isStaleTemporaryFile.
    const auto candidates = folder.findChildFiles(
        juce::File::findFiles, false, juce::String(temporaryPrefix) + "*", juce::File::FollowSymlinks::no);
    for (const auto& file : candidates)
        if (isStaleTemporaryFile(file, now))
            removeFile(file);
}

std::optional<juce::MemoryBlock> readRegularFile(const juce::File& file, size_t maximumBytes)
{
    // Opened before any check, so a path swapped between check and read cannot slip past the
    // regular-file test.
    const int fd = openForReading(file);
    if (fd < 0)
        return std::nullopt;

    juce::MemoryBlock bytes;
    FileStatus status{};
    const bool ok = statusOfOpenFile(fd, status) && isRegular(status) && fitsBound(status, maximumBytes) &&
                    readAll(fd, (size_t)status.st_size, maximumBytes, bytes);
    // Reached on every path after a successful open, so the descriptor is never left open.
    closeFile(fd);

    if (!ok)
        return std::nullopt;
    return bytes;
}

bool isRegularFile(const juce::File& file)
{
    FileStatus status{};
    return statusOfPath(file, status) && isRegular(status);
}

bool replaceFileContent(const juce::File& file, const void* data, size_t size)
{
    // Writes killed part-way leave their temporary files behind; each write clears out the old ones.
    removeStaleTemporaryFiles(file.getParentDirectory());

    juce::File temporary;
    int fd = -1;
    // Up to eight fresh names; only a name collision leads to another try, and any other error
    // ends at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt)
    {
        temporary = temporarySibling(file);
        fd = createNewForWriting(temporary);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // The flush puts the bytes on disk before the rename makes the name point at them.
    bool ok = writeAll(fd, data, size) && flushToDisk(fd);
    // The descriptor is closed even after a failed write; a failed close also fails the save.
    ok = closeFile(fd) && ok;
    // The rename runs only when writing, flushing and closing all succeeded.
    ok = ok && renameOver(temporary, file);

    if (!ok)
        removeFile(temporary);
    return ok;
}

// Whole files: reading one without ever waiting on a name that holds no file, and replacing one
// without leaving a cut file or writing through anything planted beside it.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace bvFileSystem {

// What a name that holds no regular file holds, for messages: "a folder", "a named pipe",
// "a socket", "a device" or "something else"; empty for a regular file.
const char* notAFileText(mode_t mode);

enum class WholeFileRead {
    Read,      // the whole file is in `bytes`
    NotAFile,  // the name holds no regular file (`why`: what it holds); nothing was read
    Failed,    // it could not be opened or read (`why`: the system's reason)
    TooLarge,  // it holds more than `maxBytes`
};

// Reads the regular file at `path` (links followed). It is opened without waiting, so a named
// pipe nobody writes to or a device put in its place is refused at once, before anything is read
// from it; reading stops past `maxBytes`.
WholeFileRead readRegularFile(const std::string& path, std::string& bytes, std::string& why,
                              size_t maxBytes = SIZE_MAX);

// The flushes to the disk a replacement makes: the new file's data before it takes the target's
// name, and the folder after, so that even after a power cut the name holds the old file or the
// whole new one (a file system that delays writing data may otherwise persist the rename first).
enum class FlushStep {
    NewFile,
    Folder,
};

// Tests only: called for each flush with its step and the descriptor to flush, answering 0 or an
// error number as fsync would. Empty (the default): fsync itself. Answers the previous one.
using FlushCall = std::function<int(FlushStep step, int fd)>;
FlushCall setFlushCall(FlushCall call);

// A new content for `target`, written under a fresh name beside it, flushed to the disk and renamed
// over it: a reader finds the old file or the new one, never a cut one. The fresh name cannot be guessed and is
// created exclusively (never through an existing entry or a link), close-on-exec and readable by
// the owner alone until it is put in place; it then takes the permissions of the regular file of
// this user's it replaces, or else `newFileMode` less the umask (a link at `target` is replaced,
// not followed).
class FileReplacement {
public:
    FileReplacement(const std::string& target, mode_t newFileMode);
    // Removes the new file unless it was put in place.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Whether the new file was created; when not, error() says why.
    bool opened() const { return fd_ >= 0; }
    int descriptor() const { return fd_; }
    // A stream on the new file, which owns the descriptor from then on; null with errno set.
    std::FILE* stream();
    // The new file's path while it is not in place.
    const std::string& temporaryPath() const { return temp_; }

    // Flushes and closes the new file and puts it in place of the target; false with errno and
    // error() set when any step fails, and the new file is then removed. When only the folder's
    // flush after the rename fails, the new file stays in place, but whether the rename survives
    // a crash is not known: that is a failure too.
    bool commit();
    int error() const { return error_; }

private:
    void discard();

    std::string target_;
    std::string folder_;
    std::string temp_;
    mode_t newFileMode_;
    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    int error_ = 0;
    bool done_ = false;
};

}  // namespace bvFileSystem

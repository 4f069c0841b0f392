#include "bvWholeFile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace bvFileSystem {

namespace {

// Room left for the random part: the fresh name must stay a valid name whatever the target's.
constexpr size_t kMaxStemBytes = 200;
constexpr int kNameAttempts = 100;

// Twelve characters drawn from 62: nobody who can see the folder can name the file in advance.
std::string RandomPart()
{
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[12];
    if (::getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
        // No kernel randomness (an old kernel, a filter): the name is then only unusual, and the
        // exclusive creation still never writes through anything planted.
        static std::atomic<uint64_t> counter{0};
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        uint64_t x = (static_cast<uint64_t>(now.tv_nsec) << 20) ^
                     static_cast<uint64_t>(::getpid()) ^ (counter++ * 0x9E3779B97F4A7C15ULL);
        for (unsigned char& b : bytes) {
            x ^= x >> 31;
            x *= 0xBF58476D1CE4E5B9ULL;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string part;
    for (unsigned char b : bytes)
        part += kAlphabet[b % (sizeof kAlphabet - 1)];
    return part;
}

// The process's file-creation mask, read without changing it: umask(2) reads it only by setting
// it, which would race with other threads creating files. The usual 022 when it cannot be read.
mode_t CurrentUmask()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (!status)
        return 022;
    mode_t mask = 022;
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
        unsigned value = 0;
        if (std::sscanf(line, "Umask: %o", &value) == 1) {
            mask = static_cast<mode_t>(value & 0777);
            break;
        }
    }
    std::fclose(status);
    return mask;
}

std::mutex& flushCallMutex()
{
    static std::mutex mutex;
    return mutex;
}

FlushCall& currentFlushCall()
{
    static FlushCall call;
    return call;
}

int Flush(FlushStep step, int fd)
{
    FlushCall call;
    {
        std::lock_guard<std::mutex> lock(flushCallMutex());
        call = currentFlushCall();
    }
    if (call)
        return call(step, fd);
    return ::fsync(fd) == 0 ? 0 : errno;
}

// Makes the rename durable. A folder this user may write in but not read cannot be opened to be
// flushed, and some file systems cannot flush a folder at all (EINVAL): neither is a failure.
int FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int failure = Flush(FlushStep::Folder, fd);
    ::close(fd);
    return failure == EINVAL ? 0 : failure;
}

}  // namespace

FlushCall setFlushCall(FlushCall call)
{
    std::lock_guard<std::mutex> lock(flushCallMutex());
    FlushCall previous = std::move(currentFlushCall());
    currentFlushCall() = std::move(call);
    return previous;
}

const char* notAFileText(mode_t mode)
{
    if (S_ISREG(mode))
        return "";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "something else";
}

WholeFileRead readRegularFile(const std::string& path, std::string& bytes, std::string& why,
                              size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return WholeFileRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = std::strerror(errno);
        ::close(fd);
        return WholeFileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        why = notAFileText(st.st_mode);
        ::close(fd);
        return WholeFileRead::NotAFile;
    }
    WholeFileRead result = WholeFileRead::Read;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = std::strerror(errno);
            result = WholeFileRead::Failed;
            break;
        }
        bytes.append(buffer, static_cast<size_t>(n));
        if (bytes.size() > maxBytes) {
            result = WholeFileRead::TooLarge;
            break;
        }
    }
    ::close(fd);
    return result;
}

FileReplacement::FileReplacement(const std::string& target, mode_t newFileMode)
    : target_(target), newFileMode_(newFileMode)
{
    const size_t slash = target.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    folder_ = folder.empty() ? std::string(".") : folder;
    const std::string stem = "." + name.substr(0, kMaxStemBytes) + ".";
    error_ = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && error_ == EEXIST; ++attempt) {
        const std::string candidate = folder + stem + RandomPart();
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ >= 0) {
            temp_ = candidate;
            error_ = 0;
        } else {
            error_ = errno;
        }
    }
}

FileReplacement::~FileReplacement()
{
    if (!done_)
        discard();
}

std::FILE* FileReplacement::stream()
{
    if (fd_ < 0) {
        errno = error_;
        return nullptr;
    }
    if (!stream_)
        stream_ = ::fdopen(fd_, "wb");
    return stream_;
}

void FileReplacement::discard()
{
    if (stream_)
        std::fclose(stream_);
    else if (fd_ >= 0)
        ::close(fd_);
    if (!temp_.empty())
        ::unlink(temp_.c_str());
    stream_ = nullptr;
    fd_ = -1;
    done_ = true;
}

bool FileReplacement::commit()
{
    if (done_ || fd_ < 0) {
        errno = error_ != 0 ? error_ : EBADF;
        return false;
    }
    int failure = 0;
    // A buffered write that failed earlier (a full disk) left its cause in errno and only a flag
    // on the stream: that cause is the one to tell, not a flush that has nothing left to write.
    const int pending = errno;
    if (stream_) {
        errno = 0;
        if (std::fflush(stream_) != 0)
            failure = errno != 0 ? errno : EIO;
        else if (std::ferror(stream_))
            failure = pending != 0 ? pending : EIO;
    }

    // The mode is set on the descriptor before the new file gets the target's name, so it is
    // never seen there with wider permissions than it will keep. Only a file of this user's hands
    // its permissions on: one planted by someone else (world-writable, say) would otherwise choose
    // who may read or change what is written now.
    mode_t mode = newFileMode_ & ~CurrentUmask() & 0777;
    struct stat old {};
    if (::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_uid == ::geteuid())
        mode = old.st_mode & 0777;
    if (failure == 0 && ::fchmod(fd_, mode) != 0)
        failure = errno;
    // The data reaches the disk before the name does: a rename persisted first would leave an
    // empty file at the target after a crash.
    if (failure == 0)
        failure = Flush(FlushStep::NewFile, fd_);

    const int closed = stream_ ? std::fclose(stream_) : ::close(fd_);
    if (closed != 0 && failure == 0)
        failure = errno;
    stream_ = nullptr;
    fd_ = -1;
    if (failure == 0 && ::rename(temp_.c_str(), target_.c_str()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(temp_.c_str());
    else
        failure = FlushFolder(folder_);
    if (failure != 0) {
        error_ = failure;
        errno = failure;
    }
    done_ = true;
    return failure == 0;
}

}  // namespace bvFileSystem

#include "bvPipe.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// How often a waiting write asks whether to go on.
constexpr int kWaitMs = 100;

size_t PageBytes()
{
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

// The copied tail: the whole pipe and a page more, so that it fills every slot of the pipe even
// when its first bytes join a slot that holds earlier copied bytes.
size_t CopiedTail(size_t pipeBytes) { return pipeBytes + PageBytes(); }

size_t CurrentPipeBytes(int fd)
{
    const int size = fcntl(fd, F_GETPIPE_SZ);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

bool GiveUp(const bvPipeGoOn& goOn)
{
    if (goOn && !goOn()) {
        errno = ECANCELED;
        return true;
    }
    return false;
}

// Waits until `fd` takes bytes again (or has an error the next write reports).
bool AwaitRoom(int fd, const bvPipeGoOn& goOn)
{
    for (;;) {
        pollfd watched = {fd, POLLOUT, 0};
        const int ready = poll(&watched, 1, kWaitMs);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
        if (GiveUp(goOn))
            return false;
    }
}

// Waits until the pipe holds at most `bytes` unread bytes. No event tells that a reader has
// drained a pipe below a mark, so it looks again after a short pause; this is needed only when the
// reader grew the pipe during the write.
bool AwaitDrained(int fd, size_t bytes, const bvPipeGoOn& goOn)
{
    long pauseNs = 100 * 1000;
    long waitedNs = 0;
    for (;;) {
        int unread = 0;
        if (ioctl(fd, FIONREAD, &unread) != 0)
            return false;
        if (unread >= 0 && static_cast<size_t>(unread) <= bytes)
            return true;
        // A reader that has gone reads nothing more.
        pollfd watched = {fd, POLLOUT, 0};
        if (poll(&watched, 1, 0) > 0 && (watched.revents & POLLERR)) {
            errno = EPIPE;
            return false;
        }
        if (waitedNs >= kWaitMs * 1000000L) {
            waitedNs = 0;
            if (GiveUp(goOn))
                return false;
        }
        const timespec pause = {0, pauseNs};
        nanosleep(&pause, nullptr);
        waitedNs += pauseNs;
        pauseNs = std::min(pauseNs * 2, 10L * 1000 * 1000);
    }
}

}  // namespace

size_t bvPipeResize(int fd, size_t bytes)
{
    (void)fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
    return CurrentPipeBytes(fd);
}

bool bvPipeLends(size_t size, size_t pipeBytes)
{
    // Below two tails the lent part would save less than the calls cost.
    return pipeBytes > 0 && size > 2 * CopiedTail(pipeBytes);
}

bool bvPipeWriteCopied(int fd, const void* data, size_t size, const bvPipeGoOn& goOn)
{
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, bytes + done, size - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!AwaitRoom(fd, goOn))
                return false;
        } else {
            if (n == 0)
                errno = EIO;
            return false;
        }
    }
    return true;
}

bool bvPipeWriteAll(int fd, const void* data, size_t size, size_t pipeBytes,
                    const bvPipeGoOn& goOn)
{
    const char* bytes = static_cast<const char*>(data);
    // The reader may have grown the pipe since its size was read; the copied tail must cover the
    // size it has now.
    if (pipeBytes > 0)
        pipeBytes = std::max(pipeBytes, CurrentPipeBytes(fd));
    const size_t lendable = bvPipeLends(size, pipeBytes) ? size - CopiedTail(pipeBytes) : 0;
    size_t lent = 0;
    while (lent < lendable) {
        iovec part = {const_cast<char*>(bytes + lent), lendable - lent};
        // Not blocking in the call: a wait for room is a poll, which can ask whether to go on.
        const ssize_t n = vmsplice(fd, &part, 1, SPLICE_F_NONBLOCK);
        if (n > 0) {
            lent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!AwaitRoom(fd, goOn))
                return false;
        } else if (n < 0 &&
                   (errno == EINVAL || errno == ENOSYS || errno == EPERM || errno == EBADF)) {
            break;  // this descriptor or system does not take lent pages: copy the rest
        } else {
            return false;
        }
    }
    if (!bvPipeWriteCopied(fd, bytes + lent, size - lent, goOn))
        return false;
    // Normally the copied tail has pushed every lent page out already. A reader that grew the
    // pipe while the pages were going in leaves room for some of them still: wait until it has
    // read them, so that none is referenced when the caller takes its buffer back.
    return lent == 0 || AwaitDrained(fd, size - lent, goOn);
}

#include "bvPipe.h"

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>

#include "bvFileSystem.h"

namespace {

size_t PageBytes()
{
    const long page = sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<size_t>(page) : 4096;
}

// The copied tail: the whole pipe and a page more, so that it fills every slot of the pipe even
// when its first bytes join a slot that holds earlier copied bytes.
size_t CopiedTail(size_t pipeBytes) { return pipeBytes + PageBytes(); }

}  // namespace

size_t bvPipeResize(int fd, size_t bytes)
{
    (void)fcntl(fd, F_SETPIPE_SZ, static_cast<int>(bytes));
    const int size = fcntl(fd, F_GETPIPE_SZ);
    return size > 0 ? static_cast<size_t>(size) : 0;
}

bool bvPipeLends(size_t size, size_t pipeBytes)
{
    // Below two tails the lent part would save less than the calls cost.
    return pipeBytes > 0 && size > 2 * CopiedTail(pipeBytes);
}

bool bvPipeWriteAll(int fd, const void* data, size_t size, size_t pipeBytes)
{
    const char* bytes = static_cast<const char*>(data);
    const size_t lent = bvPipeLends(size, pipeBytes) ? size - CopiedTail(pipeBytes) : 0;
    size_t done = 0;
    while (done < lent) {
        iovec part = {const_cast<char*>(bytes + done), lent - done};
        const ssize_t n = vmsplice(fd, &part, 1, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 &&
                   (errno == EINVAL || errno == ENOSYS || errno == EPERM || errno == EBADF)) {
            break;  // this descriptor or system does not take lent pages: copy the rest
        } else {
            return false;
        }
    }
    return bvFileSystem::writeAll(fd, bytes + done, size - done);
}

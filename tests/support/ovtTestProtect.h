// Makes a file or folder refuse changes for the duration of a scope, also to the super-user, so
// that the tests of refused writes run as root too (as CI and many containers do).
#pragma once

#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovttest {

// Sets or clears the flag that keeps a file or folder from being replaced, removed or written, for
// root too; false where the file system or the user's rights do not allow it.
inline bool SetImmutable(const std::string& path, bool on)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    return done;
}

// An ordinary user gets the write permission bits taken away (and given back afterwards). Root,
// whom permissions do not stop, gets the immutable attribute instead: no one may then write the
// file, or create, rename or remove entries in the folder. active() is false where neither is
// possible (a file system without the attribute, or root without the right to set it).
class WriteProtected {
public:
    explicit WriteProtected(const std::string& path) : path_(path)
    {
        struct stat st;
        if (stat(path.c_str(), &st) != 0)
            return;
        if (geteuid() != 0) {
            mode_ = st.st_mode & 07777;
            active_ = chmod(path.c_str(), mode_ & ~0222u) == 0;
            return;
        }
        immutable_ = true;
        active_ = SetImmutable(true);
    }
    ~WriteProtected()
    {
        if (!active_)
            return;
        if (immutable_)
            SetImmutable(false);
        else
            chmod(path_.c_str(), mode_);
    }
    WriteProtected(const WriteProtected&) = delete;
    WriteProtected& operator=(const WriteProtected&) = delete;

    bool active() const { return active_; }

private:
    bool SetImmutable(bool on) const { return ovttest::SetImmutable(path_, on); }

    std::string path_;
    mode_t mode_ = 0;
    bool immutable_ = false;
    bool active_ = false;
};

}  // namespace ovttest

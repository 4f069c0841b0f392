// Small helpers to build file trees in a test's private folder, beside the shared file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ovtTestFiles.h"

namespace ovttest {

inline void makeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

inline void makeLink(const std::string& target, const std::string& link)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// Makes one file impossible to delete for the duration of a scope: the immutable flag when the
// tests run as root (permissions do not stop root), a read-only parent folder otherwise.
class Undeletable {
public:
    explicit Undeletable(const std::string& file) : file_(file)
    {
        if (geteuid() != 0) {
            parent_ = file.substr(0, file.rfind('/'));
            active_ = chmod(parent_.c_str(), 0555) == 0;
            return;
        }
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            active_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0)
            close(fd);
    }
    ~Undeletable()
    {
        if (!active_)
            return;
        if (!parent_.empty()) {
            chmod(parent_.c_str(), 0755);
            return;
        }
        const int fd = open(file_.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            close(fd);
    }
    Undeletable(const Undeletable&) = delete;
    Undeletable& operator=(const Undeletable&) = delete;

    // False when this file system offers no way to protect the file here.
    bool active() const { return active_; }

private:
    std::string file_;
    std::string parent_;
    bool active_ = false;
};

// A folder no ordinary user may write into; root writes anyway, so tests that need the refusal
// skip there.
inline bool permissionsApply() { return geteuid() != 0; }

}  // namespace ovttest

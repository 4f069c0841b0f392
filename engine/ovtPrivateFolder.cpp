#include "ovtPrivateFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <wx/string.h>

#include "bvFileSystem.h"

ovtPrivateFolder::~ovtPrivateFolder()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool ovtPrivateFolder::Make(const std::string& parent, const char* prefix)
{
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (!mkdtemp(&pattern[0]))
        return false;
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Between its making and its opening someone may have put something else at that name: what
    // was opened must be a folder of this user's, closed to everyone else, as mkdtemp made it.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        ::close(fd);
        errno = EEXIST;
        return false;
    }
    fd_ = fd;
    path_ = pattern;
    device_ = st.st_dev;
    inode_ = st.st_ino;
    return true;
}

std::string ovtPrivateFolder::NameOf(const std::string& path) const
{
    if (path_.empty() || path.size() <= path_.size() + 1 ||
        path.compare(0, path_.size(), path_) != 0 || path[path_.size()] != '/')
        return std::string();
    const std::string name = path.substr(path_.size() + 1);
    if (name.find('/') != std::string::npos || name == "." || name == "..")
        return std::string();
    return name;
}

long long ovtPrivateFolder::RegularFileSize(const std::string& name) const
{
    struct stat st {};
    if (fd_ < 0 || name.empty() || ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(st.st_mode))
        return -1;
    return static_cast<long long>(st.st_size);
}

bool ovtPrivateFolder::Has(const std::string& name) const
{
    struct stat st {};
    return fd_ >= 0 && !name.empty() && ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

int ovtPrivateFolder::OpenForReading(const std::string& name) const
{
    if (fd_ < 0 || name.empty())
        return -1;
    const int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool ovtPrivateFolder::RemoveFile(const std::string& name)
{
    if (fd_ < 0 || name.empty())
        return false;
    return ::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

bool ovtPrivateFolder::MoveOut(const std::string& name, const std::string& target)
{
    if (fd_ < 0 || name.empty()) {
        errno = EBADF;
        return false;
    }
    return ::renameat(fd_, name.c_str(), AT_FDCWD, target.c_str()) == 0;
}

bool ovtPrivateFolder::Remove()
{
    if (fd_ < 0)
        return true;
    const wxString shown(path_.c_str(), *wxConvFileName);
    if (bvFileSystem::cleanOpenFolder(fd_, shown.ToStdWstring()).isError)
        return false;
    // The emptied folder goes only while its name still leads to it: a folder moved away stays
    // (empty) where it was moved, and whatever took its name is left alone.
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_)
        (void)::rmdir(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    return true;
}

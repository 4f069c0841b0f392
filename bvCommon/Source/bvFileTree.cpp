// Listing, searching, moving, copying and removing files and folder trees. Trees are walked by
// their byte names without following symbolic links, so a link inside a tree never leads the walk
// (or a deletion) out of it, and a name that is not UTF-8 is still removed with its tree. Removal
// works from open folder descriptors, so even a folder swapped for a link meanwhile cannot lead it
// out.
#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bvFileSystem.h"
#include "bvLogging.h"
#include "bvStrings.h"
#include "bvSystemError.h"

namespace {

// Lines logged from here name the file-system layer as their source.
const char kSource[] = "bvFileSystem.cpp";

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

std::string toUtf8(const std::wstring& path) { return bvString::from_wstring_to_utf8String(path); }

// A byte path shown in a message: UTF-8 when it is, else one character per byte.
std::wstring shown(const std::string& path)
{
    try {
        return bvString::from_utf8String_to_wstring(path);
    } catch (const std::exception&) {
        return std::wstring(path.begin(), path.end());
    }
}

bool isDotEntry(const char* name)
{
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Names of an open folder's entries in the system's order; empty when it cannot be read. The
// descriptor stays open and usable for the caller.
std::vector<std::string> entryNamesAt(int folder)
{
    std::vector<std::string> names;
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return names;
    DirHandle dir(::fdopendir(copy));
    if (!dir) {
        ::close(copy);
        return names;
    }
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!isDotEntry(entry->d_name))
            names.emplace_back(entry->d_name);
    }
    return names;
}

// Opens a folder for walking; with followLink unset a link at that name is not opened.
int openFolder(int at, const std::string& name, bool followLink)
{
    return ::openat(at, name.c_str(),
                    O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
}

// Names of a folder's entries in the system's order. Empty when it cannot be opened.
std::vector<std::string> entryNames(const std::string& folder, bool followLink)
{
    const int fd = openFolder(AT_FDCWD, folder, followLink);
    if (fd < 0)
        return {};
    std::vector<std::string> names = entryNamesAt(fd);
    ::close(fd);
    return names;
}

bool isRealFolder(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

BvStatus removeEntry(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT)
        return BvStatus();
    if (std::remove(path.c_str()) == 0)
        return BvStatus();
    return BvStatusError(L"Impossible to remove file " + shown(path));
}

BvStatus removeFolderBytes(const std::string& path)
{
    if (::rmdir(path.c_str()) == 0)
        return BvStatus();
    const int error = errno;
    return BvStatusError(L"Impossible to remove Directory at : " + shown(path) + L" : " +
                         shown(bvSystemErrorText(error)));
}

BvStatus removeContents(int folder, const std::string& path, int depth);

// Removes one entry of an open folder; `path` names it in messages. Everything is reached by its
// name relative to the open folder, never by a full path: if a sub-folder is swapped for a link
// while the walk runs, the link is what gets removed, and nothing it leads to.
BvStatus removeEntryAt(int folder, const std::string& name, const std::string& path, int depth)
{
    struct stat st {};
    const bool examined = ::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!examined && errno == ENOENT)
        return BvStatus();
    bool isFolder = examined && S_ISDIR(st.st_mode);
    if (isFolder) {
        const int sub = openFolder(folder, name, false);
        if (sub >= 0) {
            const BvStatus inside = removeContents(sub, path, depth + 1);
            ::close(sub);
            if (inside.isError)
                return inside;
        } else if (errno == ELOOP || errno == ENOTDIR) {
            isFolder = false;  // swapped for something else since it was examined
        }
    }
    if (::unlinkat(folder, name.c_str(), isFolder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
        return BvStatus();
    if (!isFolder)
        return BvStatusError(L"Impossible to remove file " + shown(path));
    const int error = errno;
    return BvStatusError(L"Impossible to remove Directory at : " + shown(path) + L" : " +
                         shown(bvSystemErrorText(error)));
}

// Removes everything inside an open folder; the first failure stops the removal.
BvStatus removeContents(int folder, const std::string& path, int depth)
{
    if (depth >= 51)
        return BvStatusError("removeFolderRecursif - Max Depth Reached");
    for (const std::string& name : entryNamesAt(folder)) {
        const BvStatus status = removeEntryAt(folder, name, path + "/" + name, depth);
        if (status.isError)
            return status;
    }
    return BvStatus();
}

BvStatus removeTree(const std::string& path, int depth, bool removeSelf)
{
    if (depth >= 51)
        return BvStatusError("removeFolderRecursif - Max Depth Reached");
    // The folder named is opened without following a link; what is below it is walked from there.
    const int folder = openFolder(AT_FDCWD, path, false);
    if (folder >= 0) {
        const BvStatus inside = removeContents(folder, path, depth);
        ::close(folder);
        if (inside.isError)
            return inside;
    }
    return removeSelf ? removeFolderBytes(path) : BvStatus();
}

enum class PathKind {
    Missing,
    Folder,
    LinkToFolder,
    Other
};

PathKind kindOf(const std::string& path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return PathKind::Missing;
    if (S_ISDIR(st.st_mode))
        return PathKind::Folder;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (::stat(path.c_str(), &target) != 0)
            return PathKind::Missing;  // a dangling link names nothing
        return S_ISDIR(target.st_mode) ? PathKind::LinkToFolder : PathKind::Other;
    }
    return PathKind::Other;
}

void search(const std::wstring& folder, const std::vector<std::wstring>& names,
            std::vector<std::vector<std::wstring>>& found, int depth, bool isRoot)
{
    if (depth > 20)
        return;
    const std::string bytes = toUtf8(folder);
    // The folder the caller named may be a link; links met inside the tree are not followed.
    for (const std::string& name : entryNames(bytes, isRoot)) {
        std::wstring wideName;
        try {
            wideName = bvString::from_utf8String_to_wstring(name);
        } catch (const std::range_error&) {
            continue;  // no wide path can name it, nor anything below it
        }
        const std::wstring path = folder + L"/" + wideName;
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == wideName)
                found.at(i).push_back(path);
        }
        if (isRealFolder(bytes + "/" + name))
            search(path, names, found, depth + 1, false);
    }
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder part of a path ("." when it has none) and its last name.
std::pair<std::string, std::string> splitLast(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Whether two paths name the same entry: the same name in the same folder.
bool sameEntry(const std::string& a, const std::string& b)
{
    const auto first = splitLast(a);
    const auto second = splitLast(b);
    struct stat firstFolder, secondFolder;
    return first.second == second.second && ::stat(first.first.c_str(), &firstFolder) == 0 &&
           ::stat(second.first.c_str(), &secondFolder) == 0 && sameFile(firstFolder, secondFolder);
}

struct FileCloser {
    int fd = -1;
    ~FileCloser()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Copies every byte of in into out; errno tells what failed.
bool copyBytes(int in, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!bvFileSystem::writeAll(out, buffer.data(), static_cast<size_t>(n)))
            return false;
    }
}

}  // namespace

namespace bvFileSystem {

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void readDirectory(const std::wstring& folder, std::vector<std::wstring>& entries)
{
    for (const std::string& name : entryNames(toUtf8(folder), true))
        entries.push_back(folder + L"/" + bvString::from_utf8String_to_wstring(name));
}

void searchPathFromFinalenameInDirectoryRecursively(const std::wstring& folder,
                                                    const std::vector<std::wstring>& names,
                                                    std::vector<std::vector<std::wstring>>& found,
                                                    int depth)
{
    search(folder, names, found, depth, true);
}

std::uint64_t getCacheSpaceTaken()
{
    std::uint64_t total = 0;
    try {
        auto addEntries = [&total](const std::wstring& folder) {
            std::vector<std::wstring> entries;
            readDirectory(folder, entries);
            for (const std::wstring& entry : entries) {
                const std::int64_t size = getFileSize(entry);
                if (size > 0)  // an entry that cannot be examined takes no known space
                    total += static_cast<std::uint64_t>(size);
            }
        };
        std::wstring folder;
        if (!getOrCreateProductCacheFolder(folder).isError)
            addEntries(folder);
        folder.clear();
        if (!getOrCreateProductManualCacheFolder(folder).isError)
            addEntries(folder);
    } catch (const std::exception& e) {
        if (g_logger.isLoggingActivated(BV_LOG_ERR)) {
            const std::string what = e.what();
            g_logger.log(L"Error raised during getCacheSpaceTaken call : " +
                             std::wstring(what.begin(), what.end()),
                         BV_LOG_ERR, kSource, "getCacheSpaceTaken");
        }
    } catch (...) {
        if (g_logger.isLoggingActivated(BV_LOG_ERR))
            g_logger.log(L"Unknown Error raised during getCacheSpaceTaken call", BV_LOG_ERR,
                         kSource, "getCacheSpaceTaken");
    }
    return total;
}

BvStatus moveFile(const std::wstring& from, const std::wstring& to)
{
    const std::string source = toUtf8(from);
    const std::string target = toUtf8(to);
    const std::wstring failed = L"Impossible to move file from " + from + L" to " + to;
    // Two different entries that lead to one file: renaming a link over its target would leave
    // a link to itself and lose the file, and renaming one hard link over another does nothing at
    // all while reporting success. One entry named twice (a/b and a/../a/b) is no move to refuse.
    struct stat sourceEntry, targetEntry, sourceFile, targetFile;
    if (::lstat(source.c_str(), &sourceEntry) == 0 && ::lstat(target.c_str(), &targetEntry) == 0) {
        const bool oneFile = sameFile(sourceEntry, targetEntry)
                                 ? !sameEntry(source, target)
                                 : ::stat(source.c_str(), &sourceFile) == 0 &&
                                       ::stat(target.c_str(), &targetFile) == 0 &&
                                       sameFile(sourceFile, targetFile);
        if (oneFile)
            return BvStatusError(failed + L" : both name the same file");
    }
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return BvStatusError(failed);
    return BvStatus();
}

BvStatus moveFolder(const std::wstring& from, const std::wstring& to)
{
    if (doesFilepathExist(to))
        return BvStatusError(L"Impossible to move folder because destination already exist : " +
                             to);
    if (!doesFilepathExist(from))
        return BvStatusError(L"Impossible to move folder because inFolder does not exist : " +
                             from);
    return moveFile(from, to);
}

BvStatus copyFile(const std::wstring& from, const std::wstring& to)
{
    const std::string source = toUtf8(from);
    const std::string target = toUtf8(to);

    FileCloser in;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat sourceStat;
    if (in.fd < 0 || ::fstat(in.fd, &sourceStat) != 0 || S_ISDIR(sourceStat.st_mode))
        return BvStatusError("Impossible to open input stream");

    // Opened without truncating first: when it is the source itself, it must stay as it is.
    FileCloser out;
    out.fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    struct stat targetStat;
    if (out.fd < 0 || ::fstat(out.fd, &targetStat) != 0)
        return BvStatusError("Impossible to open output stream");
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino)
        return BvStatusError(L"Impossible to copy a file onto itself : " + to);

    bool copied = ::ftruncate(out.fd, 0) == 0 && copyBytes(in.fd, out.fd);
    int error = copied ? 0 : errno;
    const int closed = ::close(out.fd);
    out.fd = -1;
    if (copied && closed != 0) {
        copied = false;
        error = errno;
    }
    if (!copied) {
        ::unlink(target.c_str());  // no half-written copy stays behind
        return BvStatusError(L"Impossible to copy file from " + from + L" to " + to + L" : " +
                             shown(bvSystemErrorText(error)));
    }
    return BvStatus();
}

BvStatus removeFileIfExists(const std::wstring& path) { return removeEntry(toUtf8(path)); }

BvStatus removeFileIfExists(const std::string& path) { return removeEntry(path); }

BvStatus removeFolderIfExists(const std::wstring& path)
{
    const std::string bytes = toUtf8(path);
    switch (kindOf(bytes)) {
    case PathKind::Missing:
        return BvStatus();
    case PathKind::LinkToFolder:
        return removeEntry(bytes);  // the link goes, the folder it leads to stays
    case PathKind::Other:
        return BvStatusError("removeFolder - FolderPath input is not a folder");
    case PathKind::Folder:
        break;
    }
    return removeTree(bytes, 0, true);
}

BvStatus cleanFolder(const std::wstring& path)
{
    const std::string bytes = toUtf8(path);
    switch (kindOf(bytes)) {
    case PathKind::Missing:
        return BvStatus();
    case PathKind::LinkToFolder:
    case PathKind::Other:
        return BvStatusError("cleanFolder - FolderPath input is not a folder");
    case PathKind::Folder:
        break;
    }
    return removeTree(bytes, 0, false);
}

BvStatus cleanOpenFolder(int folder, const std::wstring& shownPath)
{
    if (folder < 0)
        return BvStatusError("cleanFolder - FolderPath input is not a folder");
    return removeContents(folder, toUtf8(shownPath), 0);
}

}  // namespace bvFileSystem

BvStatus removeEmptyFolder(const std::wstring& path) { return removeFolderBytes(toUtf8(path)); }

BvStatus removeFolderRecursif(const std::wstring& path, int depth, bool removeSelf)
{
    return removeTree(toUtf8(path), depth, removeSelf);
}

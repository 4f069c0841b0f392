// Where the running host application lives: its executable, installation folder and file system,
// and the folders its vendor shares plug-ins in.
#include <climits>
#include <cstring>

#include <link.h>
#include <mntent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bvFileSystem.h"
#include "bvStrings.h"
#include "bvSystemError.h"

namespace bvFileSystem {

const char* const kVendorSharedPlugInsFolder = "/opt/Adobe/Common/Plug-ins/7.0/MediaCore";
const char* const kApplicationsFolder = "/opt";
const char* const kHostPlugInsSubFolder = "Plug-Ins";

namespace {

std::wstring widen(const char* text) { return bvString::from_utf8String_to_wstring(text); }

BvStatus executablePath(std::string& path)
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n < 0)
        return BvStatusError("Impossible to get Executable path : " + bvSystemErrorText(errno));
    if (static_cast<size_t>(n) >= sizeof buffer)
        return BvStatusError("Size too small for Executable path !");
    path.assign(buffer, static_cast<size_t>(n));
    return BvStatus();
}

bool isUnder(const std::string& path, const std::string& mountPoint)
{
    if (mountPoint == "/")
        return !path.empty() && path[0] == '/';
    return path.compare(0, mountPoint.size(), mountPoint) == 0 &&
           (path.size() == mountPoint.size() || path[mountPoint.size()] == '/');
}

struct LibrarySearch {
    std::string name;
    std::string found;
};

int matchLibrary(struct dl_phdr_info* info, size_t, void* data)
{
    auto* search = static_cast<LibrarySearch*>(data);
    if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0')
        return 0;
    const char* slash = std::strrchr(info->dlpi_name, '/');
    const std::string base = slash != nullptr ? slash + 1 : info->dlpi_name;
    if (base == search->name || base.compare(0, search->name.size() + 1, search->name + ".") == 0) {
        search->found = info->dlpi_name;
        return 1;
    }
    return 0;
}

}  // namespace

BvStatus getHostExeFolderPath(std::wstring& folder)
{
    std::string exe;
    const BvStatus status = executablePath(exe);
    if (!status.isError)
        folder = getParentFolder(bvString::from_utf8String_to_wstring(exe));
    return status;
}

BvStatus hostFolderFromExeFolder(const std::wstring& exeFolder, std::wstring& folder)
{
    std::wstring current = exeFolder;
    int steps = 0;
    while (!current.empty() && steps < 50) {
        if (getFilenameFromPath(current, true) == L"bin") {
            const std::wstring parent = getParentFolder(current);
            folder = parent.empty() ? L"/" : parent;
            return BvStatus();
        }
        current = getParentFolder(current);
        ++steps;
    }
    return BvStatusError(L"Impossible to find Root Host Folder from Host Exe Path (Index : " +
                         std::to_wstring(steps) + L")" + exeFolder);
}

BvStatus getHostFolderPath(std::wstring& folder)
{
    std::wstring exeFolder;
    const BvStatus status = getHostExeFolderPath(exeFolder);
    if (status.isError)
        return status;
    return hostFolderFromExeFolder(exeFolder, folder);
}

BvStatus mountPointHolding(const std::string& path, const std::string& mountTable,
                           std::wstring& disk)
{
    const BvStatus notFound = BvStatusError("Impossible to get Disk Path from current Exe Path");
    struct stat held;
    if (::stat(path.c_str(), &held) != 0)
        return notFound;
    FILE* table = ::setmntent(mountTable.c_str(), "re");
    if (table == nullptr)
        return notFound;
    std::string best;
    struct mntent entry;
    char buffer[4096];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr) {
        const std::string mountPoint = entry.mnt_dir;
        struct stat mounted;
        if (mountPoint.size() <= best.size() || !isUnder(path, mountPoint) ||
            ::stat(mountPoint.c_str(), &mounted) != 0 || mounted.st_dev != held.st_dev)
            continue;
        best = mountPoint;
    }
    ::endmntent(table);
    if (best.empty())
        return notFound;
    if (best.back() != '/')
        best += '/';
    disk = bvString::from_utf8String_to_wstring(best);
    return BvStatus();
}

BvStatus getCurrentExeDiskPath(std::wstring& disk)
{
    std::string exe;
    const BvStatus status = executablePath(exe);
    if (status.isError)
        return status;
    return mountPointHolding(exe, "/proc/self/mounts", disk);
}

BvStatus mediacoreFolderIn(const std::wstring& fixedFolder, const std::wstring& relativeFolder,
                           BvStatus (*diskOf)(std::wstring&), std::wstring& folder,
                           std::wstring& report)
{
    if (doesFilepathExist(fixedFolder)) {
        report += L"MediaCore in the normal location exists.\n";
        folder = fixedFolder;
        return BvStatus();
    }
    std::wstring disk;
    const BvStatus status = diskOf(disk);
    if (status.isError)
        return status;
    const std::wstring candidate = disk + relativeFolder;
    if (doesFilepathExist(candidate))
        folder = candidate;
    else
        report += L"Mediacore in current Disk Path does not exist.\n";
    return BvStatus();
}

BvStatus getMediacoreFolderPath(std::wstring& folder, std::wstring& report)
{
    const std::wstring fixed = widen(kVendorSharedPlugInsFolder);
    return mediacoreFolderIn(fixed, fixed.substr(1), &getCurrentExeDiskPath, folder, report);
}

BvStatus hostPlugInsFoldersIn(const std::wstring& applicationsFolder,
                              std::vector<std::wstring>& folders, std::wstring& report)
{
    if (!doesFilepathExist(applicationsFolder)) {
        report += L"All Applications OSX Path does not exist.\n";
        return BvStatus();
    }
    std::vector<std::wstring> entries;
    readDirectory(applicationsFolder, entries);
    for (const std::wstring& entry : entries) {
        if (!isFolderPath(entry)) {
            report += L"    - Found non folder location : " + entry + L"\n";
            continue;
        }
        report += L"    - Found folder : " + entry + L"\n";
        if (entry.find(L"Premiere Pro") == std::wstring::npos &&
            entry.find(L"Media Encoder") == std::wstring::npos &&
            entry.find(L"After Effects") == std::wstring::npos)
            continue;
        const std::wstring candidate = entry + L"/" + widen(kHostPlugInsSubFolder);
        if (doesFilepathExist(candidate))
            folders.push_back(candidate);
        else
            report += L"Application does not have Plug-Ins path in : " + candidate + L"\n";
    }
    return BvStatus();
}

BvStatus getHostPlugInsFolderPath(std::vector<std::wstring>& folders, std::wstring& report)
{
    return hostPlugInsFoldersIn(widen(kApplicationsFolder), folders, report);
}

BvStatus getDynamicLibPath(std::wstring& path, const std::string& libraryName)
{
    LibrarySearch search{libraryName, std::string()};
    if (libraryName.empty() || ::dl_iterate_phdr(&matchLibrary, &search) == 0)
        return BvStatusError("GetDynamicLibPath - Impossible to get MainBundle");
    char resolved[PATH_MAX];
    const std::string file =
        ::realpath(search.found.c_str(), resolved) != nullptr ? resolved : search.found;
    if (file.empty() || file[0] != '/')
        return BvStatusError("GetDynamicLibPath - Impossible to get Url");
    path = bvString::from_utf8String_to_wstring(file);
    return BvStatus();
}

}  // namespace bvFileSystem

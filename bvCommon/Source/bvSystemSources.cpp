// The system report's readers over Linux sources: /proc, /sys, os-release and the mount table.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include <dirent.h>
#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "bvStrings.h"
#include "bvSystemInfo.h"

namespace bvSystemReport {

namespace {

const std::uint64_t kMiB = 1048576;

std::wstring text(const std::string& bytes)
{
    try {
        return bvString::from_utf8String_to_wstring(bytes);
    } catch (const std::exception&) {
        // Text that is not UTF-8 is cut down to its printable ASCII, so the widening below sees no
        // byte of 128 or more. A lone byte 0xE9 between letters simply disappears.
        std::string printable = bytes;
        bvString::filterNonPrintableChars(printable);
        return std::wstring(printable.begin(), printable.end());
    }
}

std::string readFile(const std::string& path)
{
    // A missing or unreadable file ends as an empty string, which the callers treat as "no value".
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string firstLine(const std::string& path)
{
    std::string line = readFile(path);
    line = line.substr(0, line.find_first_of("\n\0", 0, 2));
    // Trailing blanks and carriage returns go, because the results are used as lookup keys and
    // compared as prefixes.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// "Key:   value kB" lines of /proc/meminfo and /proc/<pid>/status, values in kB.
std::map<std::string, std::uint64_t> kilobyteFields(const std::string& content)
{
    std::map<std::string, std::uint64_t> fields;
    std::istringstream lines(content);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        // Extraction skips the padding after the colon, so "MemTotal:   16384 kB" stores 16384
        // under "MemTotal". Lines with no number or without the unit kB, such as plain counters,
        // fail the test below and are left out.
        std::istringstream value(line.substr(colon + 1));
        std::uint64_t number = 0;
        std::string unit;
        if (value >> number >> unit && unit == "kB")
            fields[line.substr(0, colon)] = number;
    }
    return fields;
}

// The division drops the remainder: 2047 kB is reported as 1.
std::wstring mebibytes(std::uint64_t kilobytes) { return std::to_wstring(kilobytes / 1024); }

// The value of an os-release assignment, its quotes and backslash escapes removed.
std::string unquote(const std::string& raw)
{
    if (raw.size() < 2 || (raw[0] != '"' && raw[0] != '\''))
        return raw;
    std::string out;
    // Index 0 and the last index are left out, which removes the quotes. Within double quotes a
    // backslash is skipped and the next character is taken literally: "a\"b" becomes a"b. Within
    // single quotes backslashes stay, as in the shell.
    for (size_t i = 1; i + 1 < raw.size(); ++i) {
        if (raw[0] == '"' && raw[i] == '\\' && i + 2 < raw.size())
            ++i;
        out.push_back(raw[i]);
    }
    return out;
}

// Brings ids from /sys and from the name list to one form, so that they match as map keys:
// "0x10DE" and "10de" both become "10de".
std::string hexId(const std::string& value)
{
    std::string id = value;
    if (id.compare(0, 2, "0x") == 0)
        id.erase(0, 2);
    std::transform(id.begin(), id.end(), id.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return id;
}

std::string baseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string linkTargetName(const std::string& link)
{
    char target[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. A
    // missing link, as for a device without a driver, gives an empty name.
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0)
        return std::string();
    return baseName(std::string(target, static_cast<size_t>(n)));
}

std::vector<std::string> folderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            // Skips "." and ".." together with hidden entries.
            if (entry->d_name[0] != '.')
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
    }
    // readdir promises no order; sorting keeps the report the same from run to run. The order is
    // by character, so card10 comes before card2.
    std::sort(names.begin(), names.end());
    return names;
}

// Keys are lower-case hexadecimal digits from hexId, for instance "10de" for a vendor and
// "10de:1b80" for a device; lookups must use the same form.
struct PciNames {
    std::map<std::string, std::string> vendors;
    std::map<std::string, std::string> devices;  // "vendor:device"
};

PciNames readPciNames(const std::string& file)
{
    PciNames names;
    std::ifstream in(file);
    std::string vendor;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // The blank in second place tells a class line "C 03  ..." from a vendor whose id starts
        // with that letter.
        if (line[0] == 'C' && line.size() > 1 && line[1] == ' ')
            break;  // device classes follow; nothing more to learn
        // A vendor line holds four digits, two blanks and the name, hence the name at offset 6.
        // The vendor is remembered because the device lines below it do not repeat it.
        if (line[0] != '\t' && line.size() > 6) {
            vendor = hexId(line.substr(0, 4));
            names.vendors[vendor] = line.substr(6);
        } else if (line[0] == '\t' && line.size() > 7 && line[1] != '\t' && !vendor.empty()) {
            // One tab, four digits and two blanks put the device name at offset 7. Lines with two
            // tabs describe subsystems and match neither branch.
            names.devices[vendor + ":" + hexId(line.substr(1, 4))] = line.substr(7);
        }
    }
    return names;
}

// "NVIDIA Corporation GP104 [GeForce GTX 1080] (driver nvidia)", or the ids without a name list.
std::string describeDevice(const std::string& deviceFolder, const PciNames& names)
{
    const std::string vendor = hexId(firstLine(deviceFolder + "/vendor"));
    const std::string device = hexId(firstLine(deviceFolder + "/device"));
    const std::string driver = linkTargetName(deviceFolder + "/driver");
    std::string description;
    // A device without a vendor file is not described by ids; its text is then the driver part
    // alone, or empty when there is no driver link either.
    if (!vendor.empty()) {
        const auto v = names.vendors.find(vendor);
        const auto d = names.devices.find(vendor + ":" + device);
        // Both names must be known. If one is missing the ids are written instead, as in "PCI
        // 10de:1b80", so that the device can still be looked up.
        if (v != names.vendors.end() && d != names.devices.end())
            description = v->second + " " + d->second;
        else
            description = "PCI " + vendor + ":" + device;
    }
    if (!driver.empty())
        description += (description.empty() ? "" : " ") + std::string("(driver ") + driver + ")";
    return description;
}

}  // namespace

std::wstring machineLines(const std::string& model, const std::string& cpuinfoText,
                          long onlineProcessors)
{
    std::wstring out;
    if (!model.empty())
        out += L"         - Model : " + text(model) + L"\n";
    std::istringstream lines(cpuinfoText);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        // Ten characters are compared, so the padding between "model name" and the colon does not
        // matter.
        if (colon == std::string::npos || line.compare(0, 10, "model name") != 0)
            continue;
        const size_t start = line.find_first_not_of(" \t", colon + 1);
        if (start != std::string::npos)
            out += L"         - Type : " + text(line.substr(start)) + L"\n";
        // The field is repeated for every logical processor; the first one is enough.
        break;
    }
    out += L"         - Core number : " + std::to_wstring(onlineProcessors) + L"\n";
    return out;
}

std::wstring graphicsLines(const std::string& sysRoot, const std::string& pciIdsFile)
{
    // Display controllers: the DRM cards first, else every PCI device of the display class.
    std::vector<std::string> devices;
    std::set<std::string> seen;
    const std::string drm = sysRoot + "/class/drm";
    for (const std::string& name : folderEntries(drm)) {
        // Keeps card0, card1 and so on, and drops connectors such as card0-HDMI-A-1 and render
        // nodes such as renderD128. The size test is needed because for a bare "card" the digit
        // search finds nothing wrong.
        if (name.compare(0, 4, "card") != 0 || name.size() == 4 ||
            name.find_first_not_of("0123456789", 4) != std::string::npos)
            continue;
        const std::string device = drm + "/" + name + "/device";
        char resolved[4096];
        // Cards are compared by the real folder behind their device link, so two entries leading
        // to one device give one line. If the link cannot be resolved, its own path serves as the
        // key.
        const std::string key = ::realpath(device.c_str(), resolved) ? resolved : device;
        if (seen.insert(key).second)
            devices.push_back(device);
    }
    if (devices.empty()) {
        const std::string pci = sysRoot + "/bus/pci/devices";
        for (const std::string& name : folderEntries(pci)) {
            // The class value starts with the PCI base class, and 03 means display: 0x030000 is a
            // VGA controller and 0x030200 a 3D controller.
            if (firstLine(pci + "/" + name + "/class").compare(0, 4, "0x03") == 0)
                devices.push_back(pci + "/" + name);
        }
    }

    std::wstring out;
    PciNames names;
    // The id list is long, so it is parsed only when there is a device to name. With no readable
    // list the maps stay empty and describeDevice falls back to ids.
    if (!devices.empty() && ::access(pciIdsFile.c_str(), R_OK) == 0)
        names = readPciNames(pciIdsFile);
    for (const std::string& device : devices) {
        const std::string description = describeDevice(device, names);
        if (!description.empty())
            out += L"         - GPU Model : " + text(description) + L"\n";
    }
    // Also reached when devices were found but none of them could be described.
    if (out.empty())
        out = L"         - GPU Model : Nothing found\n";
    return out;
}

std::wstring osVersionLine(const std::string& osReleaseText, const std::string& kernelRelease)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(osReleaseText);
    for (std::string line; std::getline(lines, line);) {
        // The split is at the first equals sign, so a value may contain further ones.
        const size_t equals = line.find('=');
        if (line.empty() || line[0] == '#' || equals == std::string::npos)
            continue;
        values[line.substr(0, equals)] = unquote(line.substr(equals + 1));
    }
    // operator[] creates an empty entry for an absent key, so missing fields need no separate
    // test. Without PRETTY_NAME, a NAME of Debian and a VERSION_ID of 12 give "Debian 12".
    std::string name = values["PRETTY_NAME"];
    if (name.empty())
        name = values["NAME"] + (values["VERSION_ID"].empty() ? "" : " " + values["VERSION_ID"]);
    if (name.empty() || name == " ")
        name = "Linux";
    if (!kernelRelease.empty())
        name += ", kernel " + kernelRelease;
    return L"        - " + text(name) + L"\n";
}

std::wstring ramLines(const std::string& meminfoText, const std::string& processStatusText)
{
    std::wstring out;
    const auto memory = kilobyteFields(meminfoText);
    // Answers whether the key exists and leaves value untouched if not, which lets a condition
    // chain several fields and print its lines only when all of them were read.
    auto field = [](const std::map<std::string, std::uint64_t>& fields, const char* key,
                    std::uint64_t& value) {
        const auto it = fields.find(key);
        if (it == fields.end())
            return false;
        value = it->second;
        return true;
    };
    std::uint64_t total = 0, free = 0, active = 0, inactive = 0, unevictable = 0;
    if (field(memory, "MemTotal", total))
        out += L"        - Total RAM : " + mebibytes(total) + L"\n";
    // Pages in use: the active and inactive lists and what cannot be evicted (locked memory).
    if (field(memory, "MemFree", free) && field(memory, "Active", active) &&
        field(memory, "Inactive", inactive) && field(memory, "Unevictable", unevictable)) {
        out += L"        - Free RAM (Mo) : " + mebibytes(free) + L"\n";
        // The sum is taken in kB before the division. With 3000, 1000 and 96 kB the line shows 4,
        // whereas dividing each part first would give 2.
        out += L"        - Used RAM (Mo) : " + mebibytes(active + inactive + unevictable) + L"\n";
    }
    const auto process = kilobyteFields(processStatusText);
    std::uint64_t resident = 0, virtualSize = 0;
    if (field(process, "VmRSS", resident) && field(process, "VmSize", virtualSize)) {
        out += L"        - Process Resident Size (Mo) : " + mebibytes(resident) + L"\n";
        out += L"        - Process Virtual Size (Mo) : " + mebibytes(virtualSize) + L"\n";
    }
    return out;
}

bool isLocalVolumeType(const std::string& type)
{
    // This is a list of exclusions: a type not named here counts as a local volume, so a new
    // pseudo or network file system shows up in the report until it is added. Names must match
    // exactly, including the "fuse." prefix.
    static const std::set<std::string> kNotLocal = {
        // kernel and memory-backed file systems
        "proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "ramfs", "rootfs", "cgroup", "cgroup2",
        "mqueue", "debugfs", "tracefs", "securityfs", "pstore", "bpf", "configfs", "fusectl",
        "hugetlbfs", "autofs", "binfmt_misc", "efivarfs", "nsfs", "rpc_pipefs", "selinuxfs",
        "fuse.gvfsd-fuse", "fuse.portal", "fuse.lxcfs", "nfsd",
        // network file systems
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "ceph", "glusterfs", "fuse.glusterfs",
        "fuse.sshfs", "sshfs", "afs", "9p", "davfs", "fuse.davfs2", "fuse.rclone", "lustre"};
    return !type.empty() && kNotLocal.count(type) == 0;
}

std::wstring driveLines(const std::string& mountTableFile)
{
    std::wstring out;
    // The "e" asks for close-on-exec, so a program started meanwhile does not inherit the table's
    // descriptor.
    FILE* table = ::setmntent(mountTableFile.c_str(), "re");
    if (table == nullptr)
        return out;
    std::set<std::string> listed;
    struct mntent entry;
    char buffer[8192];
    while (::getmntent_r(table, &entry, buffer, sizeof buffer) != nullptr) {
        // The strings in entry point into buffer, which the next getmntent_r call overwrites; the
        // mount point is copied because it is also kept in the set.
        const std::string mountPoint = entry.mnt_dir;
        struct stat st;
        struct statvfs fs;
        // The type test comes first so that excluded file systems are never touched: stat on a
        // network mount whose server is gone can block.
        if (!isLocalVolumeType(entry.mnt_type) || listed.count(mountPoint) != 0 ||
            ::stat(mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            ::statvfs(mountPoint.c_str(), &fs) != 0 || fs.f_blocks == 0)
            continue;  // single files bound into place and empty pseudo volumes are no drives
        // Recorded only after all tests pass, so an excluded entry, such as an autofs trigger,
        // does not hide a real volume mounted later at the same path.
        listed.insert(mountPoint);
        // f_blocks and f_bavail count units of f_frsize; the block size is a substitute for file
        // systems that leave it at zero.
        const std::uint64_t unit = fs.f_frsize != 0 ? fs.f_frsize : fs.f_bsize;
        out += L"    - Drive : " + text(mountPoint) + L"\n";
        out += L"        - name : " + text(entry.mnt_fsname) + L"\n";
        out += L"        - type : " + text(entry.mnt_type) + L"\n";
        out += L"        - description : " + text(entry.mnt_opts) + L"\n";
        // Widened to 64 bits before multiplying: 262144 blocks of 4096 bytes give 1024.
        out += L"        - Total size (Mo): " +
               std::to_wstring(static_cast<std::uint64_t>(fs.f_blocks) * unit / kMiB) + L"\n";
        // f_bavail counts what an ordinary user can still fill, which is less than all free blocks
        // where some are reserved for root.
        out += L"        - Free size (Mo): " +
               std::to_wstring(static_cast<std::uint64_t>(fs.f_bavail) * unit / kMiB) + L"\n";
    }
    ::endmntent(table);
    return out;
}

}  // namespace bvSystemReport

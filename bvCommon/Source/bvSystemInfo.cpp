/*
 * Gathers a description of the running machine from uname, /proc, /sys and os-release and writes
 * it as indented wide text. getAllSystemInfo sets the order of the parts: it writes the
 * architecture itself, then calls one writer per section. Those writers print a heading where
 * there is one and append what a get function returns. The get functions pick the live sources and
 * leave parsing and layout to bvSystemReport, which takes its sources as arguments. No state is
 * kept, so a new call reads everything again.
 */
#include "bvSystemInfo.h"

#include <fstream>
#include <sstream>

#include <sys/utsname.h>
#include <unistd.h>

#include "bvCPUInfo.h"
#include "bvStrings.h"

namespace {

std::string readFile(const std::string& path)
{
    // A file that cannot be opened gives an empty text, just like an empty file, and callers use
    // that to try the next source.
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::wstring widen(const std::string& bytes)
{
    try {
        return bvString::from_utf8String_to_wstring(bytes);
    } catch (const std::exception&) {
        // Bytes that are not valid UTF-8 are taken over one by one, so an odd vendor or machine
        // name cannot abort the report.
        return std::wstring(bytes.begin(), bytes.end());
    }
}

// The machine's model name: the firmware's product name on PCs, the device tree's elsewhere.
std::string machineModel()
{
    for (const char* source : {"/sys/class/dmi/id/product_name", "/proc/device-tree/model"}) {
        std::string model = readFile(source);
        // The explicit count 2 makes the zero byte part of the search set; without it the set
        // would end at that zero and hold the line feed alone. Device tree strings end with a
        // zero.
        model = model.substr(0, model.find_first_of("\n\0", 0, 2));
        bvString::filterNonPrintableChars(model);
        if (!model.empty())
            return model;
    }
    return std::string();
}

utsname systemName()
{
    utsname name{};
    if (::uname(&name) != 0)
        name = utsname{};
    return name;
}

const char* flag(bool value) { return value ? "1" : "0"; }

}  // namespace

void getAllSystemInfo(std::wostream& out)
{
    out << L"Architecture : " << widen(systemName().machine) << L"\n";
    out << L"Hardware informations : \n";
    getSystemInfos(out);
    getOSVersion(out);
    getRamInformations(out);
    getDriveInfos(out);
}

void getSystemInfos(std::wostream& out)
{
    out << L"     - System : \n";
    out << getMachineInfos();
    try {
        // Construction sits inside the try, so a processor query that throws costs the report its
        // CPU lines and nothing else.
        const BV_CPUInfo cpu;
        out << L"         - CPU vendor : " << widen(cpu.vendor) << L"\n";
        out << L"         - CPU Brand String : " << widen(cpu.brand) << L"\n";
        out << L"         - Cores number : " << cpu.cores << L"\n";
        out << L"         - Logical cores number : " << cpu.logicalCores << L"\n";
        out << L"         - Is CPU Hyper threaded : " << flag(cpu.isHyperThreaded) << L"\n";
        out << L"         - SSE : " << flag(cpu.hasSSE) << L"\n";
        out << L"         - SSE2 : " << flag(cpu.hasSSE2) << L"\n";
        out << L"         - SSE3 : " << flag(cpu.hasSSE3) << L"\n";
        out << L"         - SSE41 : " << flag(cpu.hasSSE41) << L"\n";
        out << L"         - SSE42 : " << flag(cpu.hasSSE42) << L"\n";
        out << L"         - AVX : " << flag(cpu.hasAVX) << L"\n";
        out << L"         - AVX2 : " << flag(cpu.hasAVX2) << L"\n";
    } catch (...) {
        out << L"         - CPU : Impossible to get CPU INFOs\n";
    }
}

void getOSVersion(std::wostream& out)
{
    out << L"     - OS Version : \n";
    out << getLinuxVersion();
}

void getRamInformations(std::wostream& out)
{
    out << L"     - Memory : \n";
    out << getRamInfos();
}

void getDriveInfos(std::wostream& out) { out << getLocalDriveInfos(); }

std::wstring getMachineInfos()
{
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return bvSystemReport::machineLines(machineModel(), readFile("/proc/cpuinfo"), online) +
           displayGraphicsInfo();
}

std::wstring displayGraphicsInfo()
{
    std::string pciIds = "/usr/share/misc/pci.ids";
    if (::access(pciIds.c_str(), R_OK) != 0)
        pciIds = "/usr/share/hwdata/pci.ids";
    return bvSystemReport::graphicsLines("/sys", pciIds);
}

std::wstring getLinuxVersion()
{
    std::string release = readFile("/etc/os-release");
    // os-release has two customary places; the one under /usr/lib is read when /etc gives no text.
    if (release.empty())
        release = readFile("/usr/lib/os-release");
    return bvSystemReport::osVersionLine(release, systemName().release);
}

std::wstring getRamInfos()
{
    return bvSystemReport::ramLines(readFile("/proc/meminfo"), readFile("/proc/self/status"));
}

std::wstring getLocalDriveInfos() { return bvSystemReport::driveLines("/proc/self/mounts"); }

#include "bvCPUInfo.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "bvStrings.h"

namespace {

bool bit(std::uint32_t value, int n) { return ((value >> n) & 1u) != 0; }

std::string registerText(std::uint32_t value)
{
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i)
        text[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return text;
}

std::string cutAtZero(const std::string& text) { return text.substr(0, text.find('\0')); }

#if defined(__x86_64__) || defined(__i386__)
bool hardwareCpuid(std::uint32_t leaf, std::uint32_t subLeaf, BvCpuidRegisters& r)
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(leaf, subLeaf, &a, &b, &c, &d) == 0)
        return false;
    r.eax = a;
    r.ebx = b;
    r.ecx = c;
    r.edx = d;
    return true;
}
#endif

std::string trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

}  // namespace

BV_CPUInfo::BV_CPUInfo()
{
#if defined(__x86_64__) || defined(__i386__)
    detect(&hardwareCpuid);
#else
    std::ifstream in("/proc/cpuinfo");
    std::stringstream text;
    text << in.rdbuf();
    *this = fromCpuinfoText(text.str());
#endif
}

BV_CPUInfo::BV_CPUInfo(const BvCpuidQuery& cpuid) { detect(cpuid); }

void BV_CPUInfo::detect(const BvCpuidQuery& cpuid)
{
    auto query = [&cpuid](std::uint32_t leaf, std::uint32_t subLeaf) {
        BvCpuidRegisters r;
        if (!cpuid || !cpuid(leaf, subLeaf, r))
            r = BvCpuidRegisters();
        return r;
    };

    const BvCpuidRegisters leaf0 = query(0, 0);
    const std::uint32_t maxLeaf = leaf0.eax;
    vendor = cutAtZero(registerText(leaf0.ebx) + registerText(leaf0.edx) + registerText(leaf0.ecx));

    // Leaves beyond the reported maximum are not read: some processors answer them with the
    // data of another leaf.
    const BvCpuidRegisters leaf1 = maxLeaf >= 1 ? query(1, 0) : BvCpuidRegisters();
    isHyperThreaded = bit(leaf1.edx, 28);
    hasSSE = bit(leaf1.edx, 25);
    hasSSE2 = bit(leaf1.edx, 26);
    hasSSE3 = bit(leaf1.ecx, 0);
    hasSSE41 = bit(leaf1.ecx, 19);
    hasSSE42 = bit(leaf1.ecx, 20);
    hasAVX = bit(leaf1.ecx, 28);
    hasAVX2 = maxLeaf >= 7 && bit(query(7, 0).ebx, 5);

    const std::uint32_t maxExtended = query(0x80000000u, 0).eax;
    std::string upper = vendor;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const bool intel = upper.find("INTEL") != std::string::npos;
    const bool amd = upper.find("AMD") != std::string::npos;

    bool adjust = false;
    if (intel && maxLeaf >= 11) {
        for (std::uint32_t sub = 0; sub < 4; ++sub) {
            const BvCpuidRegisters r = query(11, sub);
            const std::uint32_t type = (r.ecx >> 8) & 0xFF;
            if (type == 1)
                threadsPerCore = static_cast<std::int32_t>(r.ebx & 0xFFFF);
            else if (type == 2)
                logicalCores = static_cast<std::int32_t>(r.ebx & 0xFFFF);
        }
        if (threadsPerCore != 0)
            cores = logicalCores / threadsPerCore;
    } else if (intel && maxLeaf >= 1) {
        logicalCores = static_cast<std::int32_t>((leaf1.ebx >> 16) & 0xFF);
        if (maxLeaf >= 4)
            cores = static_cast<std::int32_t>((((query(4, 0).eax >> 26) & 0x3F) + 1) & 0x3F);
        adjust = true;
    } else if (amd && maxLeaf != 0) {
        logicalCores = static_cast<std::int32_t>((leaf1.ebx >> 16) & 0xFF);
        if (maxExtended >= 0x80000008u)
            cores = static_cast<std::int32_t>((query(0x80000008u, 0).ecx & 0xFF) + 1);
        adjust = true;
    } else if (intel || amd) {
        adjust = true;
    }
    if (adjust) {
        if (!isHyperThreaded) {
            cores = 1;
            logicalCores = 1;
        } else if (cores <= 1) {
            cores = 1;
            logicalCores = std::max(logicalCores, 2);
        }
    }

    std::string text;
    if (maxExtended >= 0x80000004u) {
        for (std::uint32_t leaf = 0x80000002u; leaf <= 0x80000004u; ++leaf) {
            const BvCpuidRegisters r = query(leaf, 0);
            text += registerText(r.eax) + registerText(r.ebx) + registerText(r.ecx) +
                    registerText(r.edx);
        }
    }
    const size_t first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text = cutAtZero(text);
    bvString::filterNonPrintableChars(text);
    brand = text;
}

BV_CPUInfo BV_CPUInfo::fromCpuinfoText(const std::string& text)
{
    BV_CPUInfo info{Undetected{}};
    std::set<std::pair<std::string, std::string>> physicalCores;
    std::string physicalId, flags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string key = trim(line.substr(0, colon));
        const std::string value = trim(line.substr(colon + 1));
        if (key == "processor") {
            ++info.logicalCores;
        } else if ((key == "vendor_id" || key == "CPU implementer") && info.vendor.empty()) {
            info.vendor = value;
        } else if ((key == "model name" || key == "cpu model") && info.brand.empty()) {
            info.brand = value;
            bvString::filterNonPrintableChars(info.brand);
        } else if (key == "physical id") {
            physicalId = value;
        } else if (key == "core id") {
            physicalCores.insert({physicalId, value});
        } else if ((key == "flags" || key == "Features") && flags.empty()) {
            flags = " " + value + " ";
        }
    }
    auto has = [&flags](const char* name) {
        return flags.find(std::string(" ") + name + " ") != std::string::npos;
    };
    info.hasSSE = has("sse");
    info.hasSSE2 = has("sse2");
    info.hasSSE3 = has("pni");
    info.hasSSE41 = has("sse4_1");
    info.hasSSE42 = has("sse4_2");
    info.hasAVX = has("avx");
    info.hasAVX2 = has("avx2");
    info.cores =
        physicalCores.empty() ? info.logicalCores : static_cast<std::int32_t>(physicalCores.size());
    if (info.cores > 0)
        info.threadsPerCore = std::max(1, info.logicalCores / info.cores);
    info.isHyperThreaded = has("ht") || info.logicalCores > info.cores;
    return info;
}

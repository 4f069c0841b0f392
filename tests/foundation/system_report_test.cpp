// The system report: this machine's report section by section, processor detection over given
// identification answers, and each reader over fixture files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/utsname.h>
#include <unistd.h>

#include "FileTreeSupport.h"
#include "bvCPUInfo.h"
#include "bvFileSystem.h"
#include "bvStrings.h"
#include "bvSystemInfo.h"
#include "ovtTestEnv.h"

namespace {

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::string utf8(const std::wstring& w) { return bvString::from_wstring_to_utf8String(w); }

// The number after "<heading>" on the line that starts with it, or -1.
long long figureAfter(const std::vector<std::string>& lines, const std::string& heading)
{
    for (const std::string& line : lines) {
        if (line.rfind(heading, 0) == 0)
            return std::stoll(line.substr(heading.size()));
    }
    return -1;
}

size_t indexOf(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

}  // namespace

TEST(SystemReport, ThisMachineHasEverySectionAndPlausibleFigures)
{
    std::wostringstream out;
    getAllSystemInfo(out);
    const std::string text = utf8(out.str());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const std::vector<std::string> lines = splitLines(text);

    utsname name{};
    ASSERT_EQ(uname(&name), 0);
    EXPECT_EQ(lines.at(0), std::string("Architecture : ") + name.machine);
    EXPECT_EQ(lines.at(1), "Hardware informations : ");

    const size_t system = indexOf(lines, "     - System : ");
    const size_t os = indexOf(lines, "     - OS Version : ");
    const size_t memory = indexOf(lines, "     - Memory : ");
    ASSERT_LT(system, os);
    ASSERT_LT(os, memory);
    ASSERT_LT(memory, lines.size());

    EXPECT_EQ(figureAfter(lines, "         - Core number : "), sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("         - GPU Model : ", 0) == 0 && l.size() > 23;
    }));
    const long long cores = figureAfter(lines, "         - Cores number : ");
    EXPECT_GE(cores, 1);
    EXPECT_GE(figureAfter(lines, "         - Logical cores number : "), cores);
    for (const char* flag :
         {"Is CPU Hyper threaded", "SSE", "SSE2", "SSE3", "SSE41", "SSE42", "AVX", "AVX2"}) {
        const long long value = figureAfter(lines, std::string("         - ") + flag + " : ");
        EXPECT_TRUE(value == 0 || value == 1) << flag;
    }

    const std::string osLine = lines.at(os + 1);
    EXPECT_EQ(osLine.rfind("        - ", 0), 0u);
    EXPECT_NE(osLine.find(name.release), std::string::npos) << osLine;

    EXPECT_GT(figureAfter(lines, "        - Total RAM : "), 0);
    EXPECT_GE(figureAfter(lines, "        - Free RAM (Mo) : "), 0);
    EXPECT_GT(figureAfter(lines, "        - Used RAM (Mo) : "), 0);
    const long long resident = figureAfter(lines, "        - Process Resident Size (Mo) : ");
    EXPECT_GE(resident, 0);
    EXPECT_GE(figureAfter(lines, "        - Process Virtual Size (Mo) : "), resident);

    const size_t drive = static_cast<size_t>(
        std::find_if(lines.begin(), lines.end(),
                     [](const std::string& l) { return l.rfind("    - Drive : /", 0) == 0; }) -
        lines.begin());
    ASSERT_LT(drive + 5, lines.size());
    EXPECT_GT(drive, memory);
    const char* fields[] = {"        - name : ", "        - type : ", "        - description : ",
                            "        - Total size (Mo): ", "        - Free size (Mo): "};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(lines[drive + 1 + i].rfind(fields[i], 0), 0u) << lines[drive + 1 + i];
    const long long total = std::stoll(lines[drive + 4].substr(27));
    EXPECT_GT(total, 0);
    EXPECT_LE(std::stoll(lines[drive + 5].substr(26)), total);
}

namespace {

std::uint32_t reg(const char* four)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(four[i]);
    return v;
}

using Leaves = std::map<std::pair<std::uint32_t, std::uint32_t>, BvCpuidRegisters>;

BvCpuidQuery answers(const Leaves& leaves)
{
    return [leaves](std::uint32_t leaf, std::uint32_t sub, BvCpuidRegisters& r) {
        const auto it = leaves.find({leaf, sub});
        if (it == leaves.end())
            return false;
        r = it->second;
        return true;
    };
}

BvCpuidRegisters vendorLeaf(std::uint32_t maxLeaf, const char* vendor)
{
    return {maxLeaf, reg(vendor), reg(vendor + 8), reg(vendor + 4)};
}

const std::uint32_t kHT = 1u << 28;
const std::uint32_t kSseEdx = (1u << 25) | (1u << 26);
const std::uint32_t kSseEcx = 1u | (1u << 19) | (1u << 20) | (1u << 28);

// The three extended leaves that hold a brand of up to 48 bytes (zero-padded).
void addBrand(Leaves& leaves, std::string brand)
{
    brand.resize(48, '\0');
    auto part = [&](int i) { return reg(brand.c_str() + i * 4); };
    leaves[{0x80000000u, 0}] = {0x80000004u, 0, 0, 0};
    for (std::uint32_t i = 0; i < 3; ++i)
        leaves[{0x80000002u + i, 0}] = {part(4 * i), part(4 * i + 1), part(4 * i + 2),
                                        part(4 * i + 3)};
}

// What the kernel and the identification instruction are both bound to report on any machine:
// the kernel reads the vendor and the feature bits from the same instruction. The brand is left
// out: the kernel's "model name" may come from elsewhere (a hypervisor names the processor one
// way in its answers and the kernel another).
::testing::AssertionResult agreeOnVendorAndFeatures(const BV_CPUInfo& cpuid,
                                                    const BV_CPUInfo& kernel)
{
    const struct {
        const char* name;
        bool BV_CPUInfo::*flag;
    } features[] = {{"sse", &BV_CPUInfo::hasSSE},      {"sse2", &BV_CPUInfo::hasSSE2},
                    {"sse3", &BV_CPUInfo::hasSSE3},    {"sse4_1", &BV_CPUInfo::hasSSE41},
                    {"sse4_2", &BV_CPUInfo::hasSSE42}, {"avx", &BV_CPUInfo::hasAVX},
                    {"avx2", &BV_CPUInfo::hasAVX2}};
    if (cpuid.vendor != kernel.vendor)
        return ::testing::AssertionFailure()
               << "vendor " << cpuid.vendor << " vs the kernel's " << kernel.vendor;
    for (const auto& f : features) {
        if (cpuid.*f.flag != kernel.*f.flag)
            return ::testing::AssertionFailure()
                   << f.name << " " << cpuid.*f.flag << " vs the kernel's " << kernel.*f.flag;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace

TEST(Processor, CountsByVendorAndLeaves)
{
    const struct {
        const char* what;
        Leaves leaves;
        int threadsPerCore, cores, logical;
        bool hyperThreaded;
    } cases[] = {
        {"Intel with the topology leaf",
         {{{0, 0}, vendorLeaf(0x16, "GenuineIntel")},
          {{1, 0}, {0, 0, 0, kHT}},
          {{11, 0}, {0, 2, 1u << 8, 0}},
          {{11, 1}, {0, 16, 2u << 8, 0}},
          {{11, 2}, {0, 0, 0, 0}}},
         2,
         8,
         16,
         true},
        {"Intel topology leaf without the hyper-threading flag: no adjustment",
         {{{0, 0}, vendorLeaf(11, "GenuineIntel")},
          {{11, 0}, {0, 1, 1u << 8, 0}},
          {{11, 1}, {0, 4, 2u << 8, 0}}},
         1,
         4,
         4,
         false},
        {"older Intel without hyper-threading",
         {{{0, 0}, vendorLeaf(10, "GenuineIntel")},
          {{1, 0}, {0, 8u << 16, 0, 0}},
          {{4, 0}, {3u << 26, 0, 0, 0}}},
         1,
         1,
         1,
         false},
        {"older Intel with hyper-threading",
         {{{0, 0}, vendorLeaf(10, "GenuineIntel")},
          {{1, 0}, {0, 8u << 16, 0, kHT}},
          {{4, 0}, {3u << 26, 0, 0, 0}}},
         1,
         4,
         8,
         true},
        {"older Intel reporting one core",
         {{{0, 0}, vendorLeaf(4, "GenuineIntel")},
          {{1, 0}, {0, 1u << 16, 0, kHT}},
          {{4, 0}, {0, 0, 0, 0}}},
         1,
         1,
         2,
         true},
        {"AMD with the extended leaf",
         {{{0, 0}, vendorLeaf(0xd, "AuthenticAMD")},
          {{1, 0}, {0, 16u << 16, 0, kHT}},
          {{0x80000000u, 0}, {0x80000008u, 0, 0, 0}},
          {{0x80000008u, 0}, {0, 0, 15, 0}}},
         1,
         16,
         16,
         true},
        {"AMD without hyper-threading",
         {{{0, 0}, vendorLeaf(0xd, "AuthenticAMD")},
          {{1, 0}, {0, 16u << 16, 0, 0}},
          {{0x80000000u, 0}, {0x80000008u, 0, 0, 0}},
          {{0x80000008u, 0}, {0, 0, 15, 0}}},
         1,
         1,
         1,
         false},
        {"AMD without the extended leaf",
         {{{0, 0}, vendorLeaf(0xd, "AuthenticAMD")}, {{1, 0}, {0, 12u << 16, 0, kHT}}},
         1,
         1,
         12,
         true},
        {"another vendor keeps the counts as they were",
         {{{0, 0}, vendorLeaf(0xd, "CentaurHauls")}, {{1, 0}, {0, 4u << 16, 0, kHT}}},
         1,
         0,
         0,
         true},
    };
    for (const auto& c : cases) {
        const BV_CPUInfo cpu(answers(c.leaves));
        EXPECT_EQ(cpu.threadsPerCore, c.threadsPerCore) << c.what;
        EXPECT_EQ(cpu.cores, c.cores) << c.what;
        EXPECT_EQ(cpu.logicalCores, c.logical) << c.what;
        EXPECT_EQ(cpu.isHyperThreaded, c.hyperThreaded) << c.what;
    }
}

TEST(Processor, IdentityAndFeatures)
{
    std::string brand = "     Test(R) CPU @ 3.00GHz";
    brand.resize(48, '\0');
    brand[30] = '\x07';  // after the first zero: cut away anyway
    Leaves leaves = {
        {{0, 0}, vendorLeaf(7, "GenuineIntel")},
        {{1, 0}, {0, 0, kSseEcx, kSseEdx}},
        {{7, 0}, {0, 1u << 5, 0, 0}},
    };
    addBrand(leaves, brand);
    const BV_CPUInfo cpu(answers(leaves));
    EXPECT_EQ(cpu.vendor, "GenuineIntel");
    EXPECT_EQ(cpu.brand, "Test(R) CPU @ 3.00GHz");
    EXPECT_TRUE(cpu.hasSSE && cpu.hasSSE2 && cpu.hasSSE3 && cpu.hasSSE41 && cpu.hasSSE42 &&
                cpu.hasAVX && cpu.hasAVX2);

    // Leaf 7 is not read on a processor whose highest leaf is below it.
    leaves[{0, 0}] = vendorLeaf(1, "GenuineIntel");
    leaves.erase({0x80000000u, 0});
    const BV_CPUInfo older(answers(leaves));
    EXPECT_FALSE(older.hasAVX2);
    EXPECT_TRUE(older.hasAVX);
    EXPECT_EQ(older.brand, "");
}

TEST(Processor, FromKernelText)
{
    const std::string x86 = "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Test CPU\n"
                            "physical id\t: 0\ncore id\t\t: 0\nflags\t\t: fpu sse sse2 pni sse4_1 "
                            "sse4_2 avx ht\n\n"
                            "processor\t: 1\nphysical id\t: 0\ncore id\t\t: 0\n\n"
                            "processor\t: 2\nphysical id\t: 0\ncore id\t\t: 1\n\n"
                            "processor\t: 3\nphysical id\t: 0\ncore id\t\t: 1\n";
    const BV_CPUInfo cpu = BV_CPUInfo::fromCpuinfoText(x86);
    EXPECT_EQ(cpu.vendor, "GenuineIntel");
    EXPECT_EQ(cpu.brand, "Test CPU");
    EXPECT_EQ(cpu.logicalCores, 4);
    EXPECT_EQ(cpu.cores, 2);
    EXPECT_EQ(cpu.threadsPerCore, 2);
    EXPECT_TRUE(cpu.isHyperThreaded);
    EXPECT_TRUE(cpu.hasSSE && cpu.hasSSE2 && cpu.hasSSE3 && cpu.hasSSE41 && cpu.hasSSE42 &&
                cpu.hasAVX);
    EXPECT_FALSE(cpu.hasAVX2);

    const std::string arm =
        "processor\t: 0\nFeatures\t: fp asimd evtstrm\nCPU implementer\t: 0x41\n\n"
        "processor\t: 1\nFeatures\t: fp asimd evtstrm\n";
    const BV_CPUInfo other = BV_CPUInfo::fromCpuinfoText(arm);
    EXPECT_EQ(other.vendor, "0x41");
    EXPECT_EQ(other.logicalCores, 2);
    EXPECT_EQ(other.cores, 2);
    EXPECT_FALSE(other.isHyperThreaded);
    EXPECT_FALSE(other.hasSSE);
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Processor, ThisProcessorAgreesWithTheKernel)
{
    EXPECT_TRUE(agreeOnVendorAndFeatures(
        BV_CPUInfo(), BV_CPUInfo::fromCpuinfoText(ovttest::ReadFile("/proc/cpuinfo"))));
}
#endif

// A virtual machine: the hypervisor's identification answers name the processor differently from
// the kernel's "model name". Each reader keeps the brand its source gives, the two still agree,
// and a real disagreement in a feature is still seen.
TEST(Processor, BrandsMayDifferBetweenTheInstructionAndTheKernel)
{
    Leaves leaves = {
        {{0, 0}, vendorLeaf(0x10, "AuthenticAMD")},
        {{1, 0}, {0, 8u << 16, kSseEcx, kSseEdx | kHT}},
        {{7, 0}, {0, 1u << 5, 0, 0}},
    };
    addBrand(leaves, "Oxide Virtual Turin-like Processor");
    const BV_CPUInfo cpuid(answers(leaves));
    const std::string kernelText = "processor\t: 0\nvendor_id\t: AuthenticAMD\n"
                                   "model name\t: AMD EPYC\nflags\t\t: fpu sse sse2 pni "
                                   "sse4_1 sse4_2 avx avx2 ht\n";
    const BV_CPUInfo kernel = BV_CPUInfo::fromCpuinfoText(kernelText);
    EXPECT_EQ(cpuid.brand, "Oxide Virtual Turin-like Processor");
    EXPECT_EQ(kernel.brand, "AMD EPYC");
    EXPECT_TRUE(agreeOnVendorAndFeatures(cpuid, kernel));

    std::string withoutAvx2 = kernelText;
    withoutAvx2.replace(withoutAvx2.find(" avx2"), 5, "");
    EXPECT_FALSE(agreeOnVendorAndFeatures(cpuid, BV_CPUInfo::fromCpuinfoText(withoutAvx2)));
    leaves[{0, 0}] = vendorLeaf(0x10, "GenuineIntel");
    EXPECT_FALSE(agreeOnVendorAndFeatures(BV_CPUInfo(answers(leaves)), kernel));
}

class Readers : public ovttest::TempHomeTest {};

TEST_F(Readers, GraphicsDevices)
{
    const std::string sys = tempHome.path() + "/sys";
    const std::string device = sys + "/devices/pci0000:00/0000:01:00.0";
    ASSERT_EQ(bvFileSystem::createDirectoryRecursively(device).isError, 0);
    ASSERT_EQ(bvFileSystem::createDirectoryRecursively(sys + "/bus/pci/drivers/nvidia").isError, 0);
    ovttest::WriteFile(device + "/vendor", "0x10de\n");
    ovttest::WriteFile(device + "/device", "0x1B80\n");
    ovttest::WriteFile(device + "/class", "0x030000\n");
    ovttest::makeLink(sys + "/bus/pci/drivers/nvidia", device + "/driver");
    for (const char* card : {"card0", "card0-HDMI-A-1", "renderD128"}) {
        ASSERT_EQ(bvFileSystem::createDirectoryRecursively(sys + "/class/drm/" + card).isError, 0);
        ovttest::makeLink(device, sys + "/class/drm/" + card + "/device");
    }
    const std::string ids = tempHome.path() + "/pci.ids";
    ovttest::WriteFile(ids, "# list\n10de  NVIDIA Corporation\n\t1b80  GP104 [GeForce GTX 1080]\n"
                            "\t\t1043 8591  a board\n1af4  Red Hat, Inc.\nC 00  Unclassified\n");

    EXPECT_EQ(
        bvSystemReport::graphicsLines(sys, ids),
        L"         - GPU Model : NVIDIA Corporation GP104 [GeForce GTX 1080] (driver nvidia)\n");
    EXPECT_EQ(bvSystemReport::graphicsLines(sys, ids + ".missing"),
              L"         - GPU Model : PCI 10de:1b80 (driver nvidia)\n");

    // Without DRM cards, every PCI device of the display class.
    const std::string bare = tempHome.path() + "/bare";
    for (const auto& d : {std::make_pair("0000:00:02.0", "0x030000\n"),
                          std::make_pair("0000:00:03.0", "0x020000\n")}) {
        const std::string folder = bare + "/bus/pci/devices/" + d.first;
        ASSERT_EQ(bvFileSystem::createDirectoryRecursively(folder).isError, 0);
        ovttest::WriteFile(folder + "/class", d.second);
        ovttest::WriteFile(folder + "/vendor", "0x1234\n");
        ovttest::WriteFile(folder + "/device", "0x1111\n");
    }
    EXPECT_EQ(bvSystemReport::graphicsLines(bare, ids), L"         - GPU Model : PCI 1234:1111\n");
    EXPECT_EQ(bvSystemReport::graphicsLines(tempHome.path() + "/empty", ids),
              L"         - GPU Model : Nothing found\n");
}

TEST(ReaderTexts, OperatingSystemLine)
{
    const struct {
        std::string osRelease;
        std::string kernel;
        const wchar_t* line;
    } cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\nVERSION_ID=\"12\"\n",
         "6.1.0-13-amd64", L"        - Debian GNU/Linux 12 (bookworm), kernel 6.1.0-13-amd64\n"},
        {"NAME=Fedora\nVERSION_ID=39\n", "6.5", L"        - Fedora 39, kernel 6.5\n"},
        {"# comment\nPRETTY_NAME=\"Say \\\"hi\\\"\"\n", "", L"        - Say \"hi\"\n"},
        {"", "6.5", L"        - Linux, kernel 6.5\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(bvSystemReport::osVersionLine(c.osRelease, c.kernel), c.line) << c.osRelease;
}

TEST(ReaderTexts, MemoryLines)
{
    const std::string meminfo = "MemTotal:       16384000 kB\nMemFree:         2048000 kB\n"
                                "MemAvailable:    8000000 kB\nActive:          4096000 kB\n"
                                "Inactive:        2048000 kB\nUnevictable:        1024 kB\n";
    const std::string status = "Name:\ttest\nVmSize:\t  204800 kB\nVmRSS:\t   10240 kB\n";
    EXPECT_EQ(bvSystemReport::ramLines(meminfo, status),
              L"        - Total RAM : 16000\n"
              L"        - Free RAM (Mo) : 2000\n"
              L"        - Used RAM (Mo) : 6001\n"
              L"        - Process Resident Size (Mo) : 10\n"
              L"        - Process Virtual Size (Mo) : 200\n");
    // A pair whose figures are not all there is left out.
    EXPECT_EQ(bvSystemReport::ramLines("MemTotal: 2048 kB\nMemFree: 1024 kB\n", "VmRSS: 2048 kB\n"),
              L"        - Total RAM : 2\n");
    EXPECT_EQ(bvSystemReport::ramLines("", ""), L"");
}

TEST_F(Readers, LocalVolumesOfAMountTable)
{
    const std::string spaced = tempHome.path() + "/vol with blank";
    ovttest::makeFolder(spaced);
    ovttest::WriteFile(tempHome.path() + "/bound-file", "");
    const std::string table = tempHome.path() + "/mounts";
    ovttest::WriteFile(table, "/dev/vda / ext4 rw,relatime 0 0\n"
                              "proc /proc proc rw 0 0\n"
                              "server:/share " +
                                  tempHome.path() +
                                  " nfs4 rw 0 0\n"
                                  "tmpfs /dev/shm tmpfs rw 0 0\n"
                                  "/dev/vda " +
                                  tempHome.path() +
                                  "/bound-file ext4 rw 0 0\n"
                                  "/dev/vda / ext4 rw 0 0\n"
                                  "/dev/sdq " +
                                  tempHome.path() +
                                  "/vol\\040with\\040blank xfs ro 0 0\n"
                                  "/dev/sdr " +
                                  tempHome.path() + "/missing ext4 rw 0 0\n");

    const std::vector<std::string> lines = splitLines(utf8(bvSystemReport::driveLines(table)));
    ASSERT_EQ(lines.size(), 12u);
    const std::vector<std::string> expected = {"    - Drive : /", "        - name : /dev/vda",
                                               "        - type : ext4",
                                               "        - description : rw,relatime"};
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4), expected);
    EXPECT_EQ(lines[6], "    - Drive : " + spaced);
    EXPECT_EQ(lines[7], "        - name : /dev/sdq");
    EXPECT_EQ(lines[8], "        - type : xfs");
    EXPECT_EQ(lines[9], "        - description : ro");
    for (size_t first : {size_t(0), size_t(6)}) {
        ASSERT_EQ(lines[first + 4].rfind("        - Total size (Mo): ", 0), 0u);
        ASSERT_EQ(lines[first + 5].rfind("        - Free size (Mo): ", 0), 0u);
        const long long total = std::stoll(lines[first + 4].substr(27));
        EXPECT_GT(total, 0);
        EXPECT_LE(std::stoll(lines[first + 5].substr(26)), total);
    }
    EXPECT_EQ(bvSystemReport::driveLines(tempHome.path() + "/no-table"), L"");
}

TEST(ReaderTexts, LocalVolumeTypes)
{
    for (const char* local : {"ext4", "xfs", "btrfs", "overlay", "vfat", "exfat", "zfs"})
        EXPECT_TRUE(bvSystemReport::isLocalVolumeType(local)) << local;
    for (const char* other :
         {"proc", "sysfs", "tmpfs", "devtmpfs", "cgroup2", "nfs4", "cifs", "fuse.sshfs", ""})
        EXPECT_FALSE(bvSystemReport::isLocalVolumeType(other)) << other;
}

TEST(ReaderTexts, MachineLines)
{
    EXPECT_EQ(bvSystemReport::machineLines("Test Machine 1",
                                           "processor\t: 0\nmodel name\t: Test CPU @ 2GHz\n", 8),
              L"         - Model : Test Machine 1\n"
              L"         - Type : Test CPU @ 2GHz\n"
              L"         - Core number : 8\n");
    EXPECT_EQ(bvSystemReport::machineLines("", "processor : 0\n", 1),
              L"         - Core number : 1\n");
}

// Identity, core counts and vector features of the processor the code runs on.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct BvCpuidRegisters {
    std::uint32_t eax = 0;
    std::uint32_t ebx = 0;
    std::uint32_t ecx = 0;
    std::uint32_t edx = 0;
};

// One identification query (leaf, sub-leaf); false when the processor does not have that leaf.
using BvCpuidQuery =
    std::function<bool(std::uint32_t leaf, std::uint32_t subLeaf, BvCpuidRegisters& registers)>;

class BV_CPUInfo {
public:
    // This processor: its identification instruction on x86, /proc/cpuinfo elsewhere.
    BV_CPUInfo();
    // Detection through the given identification queries.
    explicit BV_CPUInfo(const BvCpuidQuery& cpuid);
    // Detection from the text of /proc/cpuinfo.
    static BV_CPUInfo fromCpuinfoText(const std::string& text);

    std::string vendor;
    std::string brand;
    std::int32_t threadsPerCore = 1;
    std::int32_t cores = 0;
    std::int32_t logicalCores = 0;
    bool isHyperThreaded = false;
    bool hasSSE = false;
    bool hasSSE2 = false;
    bool hasSSE3 = false;
    bool hasSSE41 = false;
    bool hasSSE42 = false;
    bool hasAVX = false;
    bool hasAVX2 = false;

private:
    struct Undetected {};
    explicit BV_CPUInfo(Undetected) {}
    void detect(const BvCpuidQuery& cpuid);
};

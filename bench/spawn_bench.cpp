// spawn_bench: what starting a child costs a process that holds much memory, as a host does. For
// each size the process touches that many GiB of its own (one write per 4 KiB page, so every page
// is really there), then starts `/bin/true` through the project's spawn call and collects it,
// again and again, and prints the median times in a table.
//
//   spawn_bench [--runs N] [GiB ...]      (default: 20 runs, 0 1 4 8 GiB)
//
// A size that would leave less than 2 GiB of the machine's available memory is skipped.
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bvProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr unsigned long long kGiB = 1ULL << 30;

// MemAvailable of /proc/meminfo in bytes; 0 when it cannot be read.
unsigned long long AvailableMemory()
{
    std::ifstream in("/proc/meminfo");
    std::string key;
    unsigned long long kib = 0;
    std::string unit;
    while (in >> key >> kib >> unit)
        if (key == "MemAvailable:")
            return kib * 1024;
    return 0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Milliseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

struct Times {
    std::vector<double> start, total;  // until the spawn call returns; until the child is collected
};

// Starts and collects /bin/true `runs` times; false when a start fails.
bool TimeStarts(int runs, Times* times)
{
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point t0 = Clock::now();
        const bvChild child = bvSpawn({"/bin/true"});
        const Clock::time_point t1 = Clock::now();
        if (!child.started()) {
            std::fprintf(stderr, "spawn_bench: cannot start /bin/true: %s\n",
                         std::strerror(child.error));
            return false;
        }
        int status = 0;
        if (bvWaitChild(child.pid, &status) != bvChildState::Ended || status != 0) {
            std::fprintf(stderr, "spawn_bench: /bin/true did not end well\n");
            return false;
        }
        const Clock::time_point t2 = Clock::now();
        times->start.push_back(Milliseconds(t1 - t0));
        times->total.push_back(Milliseconds(t2 - t0));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    std::vector<unsigned> sizes;
    for (int i = 1; i < argc; ++i) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = static_cast<int>(std::strtol(argv[++i], &end, 10));
            if (*end != '\0' || runs < 1) {
                std::fprintf(stderr, "spawn_bench: --runs wants a positive number\n");
                return 2;
            }
            continue;
        }
        const unsigned long size = std::strtoul(argv[i], &end, 10);
        if (*end != '\0' || end == argv[i] || size > 1024) {
            std::fprintf(stderr, "usage: spawn_bench [--runs N] [GiB ...]\n");
            return 2;
        }
        sizes.push_back(static_cast<unsigned>(size));
    }
    if (sizes.empty())
        sizes = {0, 1, 4, 8};

    // The first start also starts the spawner thread: keep it out of the figures.
    Times warmUp;
    if (!TimeStarts(1, &warmUp))
        return 1;

    std::printf("| touched | start (ms) | start and collect (ms) | slowest (ms) |\n");
    std::printf("|---|---|---|---|\n");
    for (unsigned gib : sizes) {
        const unsigned long long bytes = gib * kGiB;
        if (bytes + 2 * kGiB > AvailableMemory()) {
            std::printf("| %u GiB | skipped: not enough memory available | | |\n", gib);
            continue;
        }
        void* memory = nullptr;
        if (bytes) {
            memory =
                mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (memory == MAP_FAILED) {
                std::printf("| %u GiB | skipped: %s | | |\n", gib, std::strerror(errno));
                continue;
            }
            for (unsigned long long at = 0; at < bytes; at += 4096)
                static_cast<volatile char*>(memory)[at] = 1;
        }
        Times times;
        const bool ok = TimeStarts(runs, &times);
        if (memory)
            munmap(memory, bytes);
        if (!ok)
            return 1;
        std::printf("| %u GiB | %.2f | %.2f | %.2f |\n", gib, Median(times.start),
                    Median(times.total), *std::max_element(times.total.begin(), times.total.end()));
        std::fflush(stdout);
    }
    return 0;
}

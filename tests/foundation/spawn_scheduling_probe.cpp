// Test program: starts one child from each of a row of threads, each thread first taking the
// scheduling its argument names, and prints the scheduling each child runs with. A program of its
// own, so that the tests can run it fresh, and as a user without privileges.
//   spawn_scheduling_probe POLICY:NICE[:PRIORITY] ...   (POLICY: other, batch, idle, fifo, rr)
// Prints one line "POLICY NICE PRIORITY" a child, as the system reports it for the child; exits 3
// with "refused ..." when a thread may not take its scheduling, 1 on any other failure.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "bvProcess.h"

namespace {

const std::map<std::string, int> kPolicies = {{"other", SCHED_OTHER},
                                              {"batch", SCHED_BATCH},
                                              {"idle", SCHED_IDLE},
                                              {"fifo", SCHED_FIFO},
                                              {"rr", SCHED_RR}};

std::string PolicyName(int policy)
{
    for (const auto& p : kPolicies)
        if (p.second == policy)
            return p.first;
    return std::to_string(policy);
}

// Fields 40 and 41 (real-time priority, policy) and 19 (nice) of /proc/<pid>/stat.
bool ReadScheduling(pid_t pid, std::string* line)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream fields(stat.substr(close + 2));
    std::string field[40];
    for (int i = 3; i <= 41; ++i)  // the state is field 3
        if (!(fields >> field[i - 3]))
            return false;
    *line =
        PolicyName(std::atoi(field[41 - 3].c_str())) + " " + field[19 - 3] + " " + field[40 - 3];
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string spec = argv[i];
        const size_t colon = spec.find(':');
        const auto policy = kPolicies.find(spec.substr(0, colon));
        if (colon == std::string::npos || policy == kPolicies.end())
            return 1;
        const int nice = std::atoi(spec.c_str() + colon + 1);
        const size_t second = spec.find(':', colon + 1);
        const int priority = second == std::string::npos ? 0 : std::atoi(spec.c_str() + second + 1);

        int exitCode = 0;
        std::string line;
        std::thread([&] {
            sched_param param{};
            param.sched_priority = priority;
            if (sched_setscheduler(0, policy->second, &param) != 0 ||
                setpriority(PRIO_PROCESS, 0, nice) != 0) {
                std::printf("refused %s: %s\n", spec.c_str(), std::strerror(errno));
                exitCode = 3;
                return;
            }
            bvSpawnOptions options;
            options.in.kind = bvStdio::Pipe;
            const bvChild child = bvSpawn({"/bin/cat"}, options);
            // The child has executed its program once the start returns: its scheduling is final.
            if (!child.started() || !ReadScheduling(child.pid, &line))
                exitCode = 1;
            if (child.started()) {
                close(child.in);
                int status = 0;
                (void)bvWaitChild(child.pid, &status);
            }
        }).join();
        if (exitCode != 0)
            return exitCode;
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

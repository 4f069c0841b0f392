#include "ovtTestSignals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "ovtTestProcess.h"
#include "ovtTestWait.h"

namespace ovttest {

namespace {

// Whether `sig` waits to be taken by the process: in the queue of the whole process, where kill()
// puts it, or in that of its first thread.
bool SignalPending(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const unsigned long long bit = 1ULL << (sig - 1);
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("ShdPnd:", 0) != 0 && line.rfind("SigPnd:", 0) != 0)
            continue;
        unsigned long long mask = 0;
        std::istringstream(line.substr(line.find(':') + 1)) >> std::hex >> mask;
        if (mask & bit)
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::string> StartedIgnoring(int sig, const std::vector<std::string>& argv)
{
    std::vector<std::string> run = {"/usr/bin/env", "--ignore-signal=" + std::to_string(sig)};
    run.insert(run.end(), argv.begin(), argv.end());
    return run;
}

void TakeStopSignalsByDefault()
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
        signal(sig, SIG_DFL);
}

bool SignalWhileHeldAtGate(pid_t program, int sig, const std::string& gate, std::string* why)
{
    // The pipe opens for writing without waiting only once a reader is at it.
    int fd = -1;
    WaitUntil([&] {
        fd = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return fd >= 0 || !Alive(program);
    });
    if (fd < 0) {
        *why = "no encoder came to the gate";
        return false;
    }
    bool sent = kill(program, sig) == 0;
    if (!sent)
        *why = std::string("the signal could not be sent: ") + std::strerror(errno);
    // Taken or dropped before the encoder goes on, so that a program that takes it is caught
    // mid-export.
    if (sent && !WaitUntil([&] { return !SignalPending(program, sig) || !Alive(program); })) {
        *why = "the signal stayed pending";
        sent = false;
    }
    // A reader gone must make a failed write, not a SIGPIPE that ends the test.
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);
    const bool released = write(fd, "go\n", 3) == 3;
    sigaction(SIGPIPE, &saved, nullptr);
    close(fd);
    if (sent && !released)
        *why = "the encoder at the gate was gone before it was let go";
    return sent && released;
}

}  // namespace ovttest

#include "bvProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "bvSpawnerThread.h"

extern char** environ;

namespace {

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Everything the child needs, made before the fork: between fork and exec the child may only make
// system calls, no allocation, no lock.
struct ChildPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const bvStdio* streams[3] = {};
    int childEnds[3] = {-1, -1, -1};
    bool endsWithThisProcess = true;
    pid_t parent = -1;
    int highestFd = 0;  // for closing the inherited descriptors when close_range is missing
};

// Gives the child descriptor `fd` from `from`; the copy keeps no close-on-exec flag.
bool PutAt(int from, int fd)
{
    if (from == fd)
        return fcntl(fd, F_SETFD, 0) == 0;
    return dup2(from, fd) == fd;
}

bool SetStandardStream(const ChildPlan& plan, int fd)
{
    const bvStdio& s = *plan.streams[fd];
    switch (s.kind) {
    case bvStdio::Inherit:
        return true;
    case bvStdio::Null: {
        const int null = open("/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        return null >= 0 && PutAt(null, fd);
    }
    case bvStdio::Pipe:
        return PutAt(plan.childEnds[fd], fd);
    case bvStdio::Descriptor:
        return s.fd == fd || dup2(s.fd, fd) == fd;
    case bvStdio::Output:
        return fd != STDERR_FILENO || dup2(STDOUT_FILENO, STDERR_FILENO) == STDERR_FILENO;
    }
    return true;
}

// Closes the descriptors from `first` to `last`; without close_range, one by one up to `highest`.
void CloseRange(unsigned first, unsigned last, int highest)
{
    if (first > last || close_range(first, last, 0) == 0)
        return;
    for (long fd = first; fd <= std::min<long>(last, highest); ++fd)
        close(static_cast<int>(fd));
}

// The child between fork and exec. A failure is written on `report` (close-on-exec, so the parent
// reads end of file once the program runs) and the child ends.
[[noreturn]] void BecomeChild(const ChildPlan& plan, int report)
{
    if (plan.endsWithThisProcess) {
        // Killed when the spawner thread ends, which it does only with the process (or the
        // library); a parent already gone before this line is seen by the id check.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != plan.parent)
            _exit(127);
    }
    bool ready = setpgid(0, 0) == 0;
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)
        sigaction(sig, &byDefault, nullptr);  // fails harmlessly for SIGKILL, SIGSTOP
    sigset_t none;
    sigemptyset(&none);
    for (int fd = 0; ready && fd < 3; ++fd)
        ready = SetStandardStream(plan, fd);
    if (ready) {
        // Only 0, 1 and 2 stay (and the report, until the exec), whatever other threads of this
        // process had open.
        CloseRange(3, static_cast<unsigned>(report) - 1, plan.highestFd);
        CloseRange(static_cast<unsigned>(report) + 1, ~0U, plan.highestFd);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execve(plan.path, plan.argv, plan.envp);
    }
    const int error = errno;
    ssize_t ignored = write(report, &error, sizeof error);
    (void)ignored;
    _exit(127);
}

// Forks and starts the child; 0 or the error number of the step that failed. A child that could
// not start is collected here.
int StartChild(const ChildPlan& plan, pid_t* pid)
{
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;
    if (report[1] < 3) {  // the standard descriptors are about to be replaced in the child
        const int moved = fcntl(report[1], F_DUPFD_CLOEXEC, 3);
        const int error = errno;
        close(report[1]);
        if (moved < 0) {
            close(report[0]);
            return error;
        }
        report[1] = moved;
    }
    // No handler of this process may run in the child before its signals are reset.
    sigset_t all, kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    const pid_t forked = fork();
    if (forked == 0)
        BecomeChild(plan, report[1]);
    const int forkError = errno;
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    close(report[1]);
    if (forked < 0) {
        close(report[0]);
        return forkError;
    }
    int error = 0;
    ssize_t got;
    do
        got = read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got != static_cast<ssize_t>(sizeof error))
        error = 0;  // end of file: the program runs
    if (error != 0) {
        while (waitpid(forked, nullptr, 0) < 0 && errno == EINTR) {
        }
        return error;
    }
    *pid = forked;
    return 0;
}

}  // namespace

bvChild bvSpawn(const std::vector<std::string>& argv, const bvSpawnOptions& options)
{
    bvChild child;
    ChildPlan plan;
    plan.streams[0] = &options.in;
    plan.streams[1] = &options.out;
    plan.streams[2] = &options.err;

    // Both ends are close-on-exec: the child gets its end through a dup2, which clears the flag
    // on the copy, and nothing else started meanwhile by another thread inherits either end.
    int* ownEnds[3] = {&child.in, &child.out, &child.err};
    for (int fd = 0; fd < 3; ++fd) {
        if (plan.streams[fd]->kind != bvStdio::Pipe)
            continue;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            child.error = errno;
            child.failedPipe = fd;
            for (int i = 0; i < 3; ++i) {
                CloseIfOpen(plan.childEnds[i]);
                CloseIfOpen(*ownEnds[i]);
            }
            return child;
        }
        // Standard input is read by the child; output and error are written by it.
        plan.childEnds[fd] = fd == 0 ? ends[0] : ends[1];
        *ownEnds[fd] = fd == 0 ? ends[1] : ends[0];
    }

    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> env;
    if (options.environment) {
        for (const std::string& e : *options.environment)
            env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
    }
    plan.path = args[0];
    plan.argv = args.data();
    plan.envp = options.environment ? env.data() : environ;
    plan.endsWithThisProcess = options.endsWithThisProcess;
    plan.parent = getpid();
    struct rlimit limit;
    plan.highestFd = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1
                         : 65535;

    // Only an absolute path runs, so neither a search path nor the working directory can choose
    // the program.
    int rc = ENOENT;
    pid_t pid = -1;
    if (!argv.empty() && !argv[0].empty() && argv[0][0] == '/') {
        if (plan.endsWithThisProcess)
            bvRunOnSpawnerThread([&] { rc = StartChild(plan, &pid); });
        else
            rc = StartChild(plan, &pid);
    }

    for (int& fd : plan.childEnds)
        CloseIfOpen(fd);
    if (rc != 0) {
        for (int* fd : ownEnds)
            CloseIfOpen(*fd);
        child.error = rc;
        return child;
    }
    child.pid = pid;
    return child;
}

bvChildState bvWaitChild(pid_t pid, int* status, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int st = 0;
        const pid_t got = waitpid(pid, &st, timeoutMs < 0 ? 0 : WNOHANG);
        if (got == pid) {
            if (status)
                *status = st;
            return bvChildState::Ended;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return bvChildState::Gone;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return bvChildState::Running;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            deadline - now, std::chrono::milliseconds(10)));
    }
}

bool bvAwaitChildEnd(pid_t pid)
{
    siginfo_t info;
    for (;;) {
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

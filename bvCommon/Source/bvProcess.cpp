#include "bvProcess.h"

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "bvSpawnerThread.h"
#include "bvStart.h"

extern char** environ;

// The child runs in this process's memory until it executes its program (see StartChild): the
// address checker must not instrument it, as it would mark the child's stack in the checker's
// shared bookkeeping.
#define OVT_CHILD_CODE __attribute__((no_sanitize_address))

namespace {

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Everything the child needs, made before it starts: it runs in this process's memory, on the
// calling thread's thread-local data, so between its start and the exec it may only make system
// calls (no allocation, no lock, no library call that keeps state).
struct ChildPlan {
    const char* path = nullptr;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    const bvStdio* streams[3] = {};
    int childEnds[3] = {-1, -1, -1};
    int workingFolder = -1;
    bool endsWithThisProcess = true;
    pid_t parent = -1;
    // The asking thread's scheduling, which the child takes (see AskingThreadScheduling).
    bool schedulingKnown = false;
    int policy = SCHED_OTHER;
    sched_param priority = {};
    int nice = 0;
    int highestFd = 0;  // for closing the inherited descriptors when close_range is missing
    // Written by the child when a step fails: the error number, and whether it was entering the
    // working folder; read once the child has run.
    int error = 0;
    bool folderFailed = false;
};

// A signal set as the kernel takes it (glibc's sigset_t is larger).
using KernelSigset = unsigned long;
constexpr size_t kKernelSigsetSize = sizeof(KernelSigset);

// A signal action as the kernel takes it; the default action needs no restorer.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    KernelSigset mask;
};

// The error number of a failed system call in the child. errno is the calling thread's, which
// sleeps until the child has executed or ended.
OVT_CHILD_CODE int Failed() { return errno != 0 ? errno : EINVAL; }

// Gives the child descriptor `fd` from `from`; the copy keeps no close-on-exec flag.
OVT_CHILD_CODE bool PutAt(int from, int fd)
{
    if (from == fd)
        return syscall(SYS_fcntl, fd, F_SETFD, 0) == 0;
    return syscall(SYS_dup3, from, fd, 0) == fd;
}

OVT_CHILD_CODE bool SetStandardStream(const ChildPlan& plan, int fd)
{
    const bvStdio& s = *plan.streams[fd];
    switch (s.kind) {
    case bvStdio::Inherit:
        return true;
    case bvStdio::Null: {
        const long null =
            syscall(SYS_openat, AT_FDCWD, "/dev/null", (fd == 0 ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
        return null >= 0 && PutAt(static_cast<int>(null), fd);
    }
    case bvStdio::Pipe:
        return PutAt(plan.childEnds[fd], fd);
    case bvStdio::Descriptor:
        return s.fd == fd || syscall(SYS_dup3, s.fd, fd, 0) == fd;
    case bvStdio::Output:
        return fd != STDERR_FILENO || syscall(SYS_dup3, STDOUT_FILENO, STDERR_FILENO, 0) == 2;
    }
    return true;
}

// Gives the child the asking thread's scheduling. The child starts with the spawner thread's (the
// process's normal one), and whatever this process may not give (raising a priority needs the
// privilege) stays so: a refused step does not keep the program from running.
OVT_CHILD_CODE void TakeScheduling(const ChildPlan& plan)
{
    if (!plan.schedulingKnown)
        return;
    syscall(SYS_sched_setscheduler, 0, plan.policy, &plan.priority);
    syscall(SYS_setpriority, PRIO_PROCESS, 0, plan.nice);
}

// Closes every descriptor from 3 on; without close_range, one by one up to `highest`.
OVT_CHILD_CODE void CloseFromThree(int highest)
{
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0)
        return;
    for (int fd = 3; fd <= highest; ++fd)
        syscall(SYS_close, fd);
}

// The child from its start to the exec. It starts with every signal blocked; the handlers of this
// process must never run in it, so every signal gets its default action before the mask is
// emptied. A failure is left in plan.error and the child ends.
OVT_CHILD_CODE int BecomeChild(void* argument)
{
    ChildPlan& plan = *static_cast<ChildPlan*>(argument);
    bool ready = true;
    if (plan.endsWithThisProcess) {
        // Killed when the spawner thread ends, which it does only with the process (or the
        // library); a parent already gone before this line is seen by the id check.
        ready = syscall(SYS_prctl, PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0) == 0;
        if (ready && syscall(SYS_getppid) != plan.parent)
            syscall(SYS_exit_group, 127);
    }
    ready = ready && syscall(SYS_setpgid, 0, 0) == 0;
    TakeScheduling(plan);
    KernelSigaction byDefault = {};
    byDefault.handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig)  // fails harmlessly for SIGKILL, SIGSTOP
        syscall(SYS_rt_sigaction, sig, &byDefault, nullptr, kKernelSigsetSize);
    // Before the standard descriptors are put in place and the others closed: the folder is
    // held by one of them.
    if (ready && plan.workingFolder >= 0) {
        ready = syscall(SYS_fchdir, plan.workingFolder) == 0;
        plan.folderFailed = !ready;
    }
    for (int fd = 0; ready && fd < 3; ++fd)
        ready = SetStandardStream(plan, fd);
    if (ready) {
        // Only 0, 1 and 2 stay, whatever other threads of this process had open.
        CloseFromThree(plan.highestFd);
        const KernelSigset none = 0;
        syscall(SYS_rt_sigprocmask, SIG_SETMASK, &none, nullptr, kKernelSigsetSize);
        syscall(SYS_execve, plan.path, plan.argv, plan.envp);
    }
    plan.error = Failed();
    syscall(SYS_exit_group, 127);
    return 127;
}

// The child's stack while it shares this process's memory: its frames are small, and a page at
// the bottom is kept unusable so that an overflow faults instead of writing over other memory.
constexpr size_t kChildStackSize = 64 * 1024;

// The calling thread's scheduling, as a child started from it directly would get it: a thread
// that asks for its children to start afresh (reset-on-fork) gives them the normal policy and no
// raised priority, and a deadline thread (whose children could not start at all) gives the normal
// policy too.
void AskingThreadScheduling(ChildPlan& plan)
{
    const int policy = sched_getscheduler(0);
    sched_param priority{};
    if (policy < 0 || sched_getparam(0, &priority) != 0)
        return;
    errno = 0;
    int nice = getpriority(PRIO_PROCESS, 0);  // this thread's: the nice value is per thread here
    if (nice == -1 && errno != 0)
        return;
    int base = policy & ~SCHED_RESET_ON_FORK;
    if ((policy & SCHED_RESET_ON_FORK) != 0) {
        if (base == SCHED_FIFO || base == SCHED_RR)
            base = SCHED_OTHER;
        nice = std::max(nice, 0);
    }
    const bool realTime = base == SCHED_FIFO || base == SCHED_RR;
    if (!realTime && base != SCHED_BATCH && base != SCHED_IDLE)
        base = SCHED_OTHER;
    if (!realTime)
        priority.sched_priority = 0;
    plan.policy = base;
    plan.priority = priority;
    plan.nice = nice;
    plan.schedulingKnown = true;
}

// Starts the child and returns 0, or the error number of the step that failed. The child shares
// this process's memory instead of getting a copy of it (which costs time in proportion to the
// memory a host holds, and may be refused outright under strict overcommit), and this thread
// waits until the child has executed its program or ended. A child that could not start is
// collected here. `step` tells whether the process could not be made or its own steps failed.
int StartChild(ChildPlan& plan, pid_t* pid, bvSpawnStep* step)
{
    *step = bvSpawnStep::Process;
    if (const int refused = bvStartRefused(bvStartKind::Process))
        return refused;
    const long pageSize = sysconf(_SC_PAGESIZE);
    const size_t guard = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
    void* stack = mmap(nullptr, guard + kChildStackSize, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED)
        return errno;
    if (mprotect(stack, guard, PROT_NONE) != 0) {
        const int error = errno;
        munmap(stack, guard + kChildStackSize);
        return error;
    }
    // No handler of this process may run in the child before its signals are reset.
    sigset_t all, kept;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &kept);
    plan.error = 0;
    plan.folderFailed = false;
    const pid_t started = clone(BecomeChild, static_cast<char*>(stack) + guard + kChildStackSize,
                                CLONE_VM | CLONE_VFORK | SIGCHLD, &plan);
    const int cloneError = errno;
    pthread_sigmask(SIG_SETMASK, &kept, nullptr);
    munmap(stack, guard + kChildStackSize);
    if (started < 0)
        return cloneError;
    if (plan.error != 0) {
        while (waitpid(started, nullptr, 0) < 0 && errno == EINTR) {
        }
        *step = plan.folderFailed ? bvSpawnStep::WorkingFolder : bvSpawnStep::Program;
        return plan.error;
    }
    *pid = started;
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
            child.failedStep = bvSpawnStep::Pipe;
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
    plan.workingFolder = options.workingFolder;
    plan.parent = getpid();
    AskingThreadScheduling(plan);
    struct rlimit limit;
    plan.highestFd = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                         ? static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1
                         : 65535;

    // Only an absolute path runs, so neither a search path nor the working directory can choose
    // the program.
    int rc = ENOENT;
    bvSpawnStep step = bvSpawnStep::Program;
    pid_t pid = -1;
    if (!argv.empty() && !argv[0].empty() && argv[0][0] == '/') {
        if (plan.endsWithThisProcess) {
            const int noThread = bvRunOnSpawnerThread([&] { rc = StartChild(plan, &pid, &step); });
            if (noThread != 0) {
                rc = noThread;
                step = bvSpawnStep::Thread;
            }
        } else {
            rc = StartChild(plan, &pid, &step);
        }
    }

    for (int& fd : plan.childEnds)
        CloseIfOpen(fd);
    if (rc != 0) {
        for (int* fd : ownEnds)
            CloseIfOpen(*fd);
        child.error = rc;
        child.failedStep = step;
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

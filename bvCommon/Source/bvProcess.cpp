#include "bvProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace {

void CloseIfOpen(int& fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Spawn file actions and attributes, released however the start ends.
class SpawnSetup {
public:
    SpawnSetup()
    {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attributes);
    }
    ~SpawnSetup()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
};

}  // namespace

bvChild bvSpawn(const std::vector<std::string>& argv, const bvSpawnOptions& options)
{
    bvChild child;
    const bvStdio* streams[3] = {&options.in, &options.out, &options.err};

    // Both ends are close-on-exec: the child gets its end through a dup2, which clears the flag
    // on the copy, and nothing else started meanwhile by another thread inherits either end.
    int childEnds[3] = {-1, -1, -1};
    int* ownEnds[3] = {&child.in, &child.out, &child.err};
    for (int fd = 0; fd < 3; ++fd) {
        if (streams[fd]->kind != bvStdio::Pipe)
            continue;
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) {
            child.error = errno;
            child.failedPipe = fd;
            for (int i = 0; i < 3; ++i) {
                CloseIfOpen(childEnds[i]);
                CloseIfOpen(*ownEnds[i]);
            }
            return child;
        }
        // Standard input is read by the child; output and error are written by it.
        childEnds[fd] = fd == 0 ? ends[0] : ends[1];
        *ownEnds[fd] = fd == 0 ? ends[1] : ends[0];
    }

    SpawnSetup setup;
    for (int fd = 0; fd < 3; ++fd) {
        const bvStdio& s = *streams[fd];
        switch (s.kind) {
        case bvStdio::Inherit:
            break;
        case bvStdio::Null:
            posix_spawn_file_actions_addopen(&setup.actions, fd, "/dev/null",
                                             fd == 0 ? O_RDONLY : O_WRONLY, 0);
            break;
        case bvStdio::Pipe:
            posix_spawn_file_actions_adddup2(&setup.actions, childEnds[fd], fd);
            break;
        case bvStdio::Descriptor:
            if (s.fd != fd)
                posix_spawn_file_actions_adddup2(&setup.actions, s.fd, fd);
            break;
        case bvStdio::Output:
            if (fd == STDERR_FILENO)
                posix_spawn_file_actions_adddup2(&setup.actions, STDOUT_FILENO, STDERR_FILENO);
            break;
        }
    }
    // The child keeps 0, 1 and 2 only, whatever other threads of this process have open.
    posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    sigset_t noSignals, allSignals;
    sigemptyset(&noSignals);
    sigfillset(&allSignals);
    posix_spawnattr_setsigmask(&setup.attributes, &noSignals);
    posix_spawnattr_setsigdefault(&setup.attributes, &allSignals);
    posix_spawnattr_setpgroup(&setup.attributes, 0);
    posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                    POSIX_SPAWN_SETPGROUP);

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

    // Only an absolute path runs, so neither a search path nor the working directory can choose
    // the program.
    int rc = ENOENT;
    pid_t pid = -1;
    if (!argv.empty() && !argv[0].empty() && argv[0][0] == '/')
        rc = posix_spawn(&pid, args[0], &setup.actions, &setup.attributes, args.data(),
                         options.environment ? env.data() : environ);

    for (int& fd : childEnds)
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

/*
 * Programs are started in two ways, through bvSpawn in RunProgram and through a fork of its own in
 * RunLimited, which must change user and set a limit before the program executes. Both build the
 * environment with EnvironmentWith, drain the pipes with ReadOutputs and only then collect the
 * child, since a child blocked on a full pipe would never end. The other helpers ask the system,
 * mostly through /proc and waitpid, which processes, user ids and descriptors exist and what a
 * child inherited.
 */
#include "ovtTestProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <pthread.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include <dirent.h>
#include <ftw.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <set>

#include "bvProcess.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"

extern char** environ;

namespace ovttest {

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides)
{
    // Names are compared whole, up to the '=': an override PATH=/x replaces PATH but leaves
    // PATH_EXTRA alone.
    auto nameOf = [](const std::string& entry) { return entry.substr(0, entry.find('=')); };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& o : overrides)
            replaced = replaced || nameOf(o) == nameOf(entry);
        if (!replaced)
            env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::vector<std::string>& overrides, ErrorOutput errors)
{
    const std::vector<std::string> env = EnvironmentWith(overrides);
    bvSpawnOptions options;
    options.in.kind = bvStdio::Null;
    options.out.kind = bvStdio::Pipe;
    options.err.kind = errors == ErrorOutput::Separate ? bvStdio::Pipe
                       : errors == ErrorOutput::Merged ? bvStdio::Output
                                                       : bvStdio::Null;
    options.environment = &env;
    RunResult result;
    bvChild child = bvSpawn(argv, options);
    if (!child.started())
        return result;
    ReadOutputs(child.out, child.err, result);
    int status = 0;
    if (bvWaitChild(child.pid, &status) == bvChildState::Ended)
        result.status = status;
    return result;
}

namespace {

// Every account's user id, and every user id a process runs as.
std::set<long> UserIdsInUse()
{
    std::set<long> used;
    std::istringstream passwd(ReadFile("/etc/passwd"));
    for (std::string line; std::getline(passwd, line);) {
        std::istringstream fields(line);
        std::string name, password, uid;
        if (std::getline(fields, name, ':') && std::getline(fields, password, ':') &&
            std::getline(fields, uid, ':'))
            used.insert(std::atol(uid.c_str()));
    }
    for (const std::string& entry : Listing("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string status = ReadFile("/proc/" + entry + "/status");
        const size_t at = status.find("\nUid:");
        if (at != std::string::npos) {
            // The offset 5 skips the newline and "Uid:". Reading numbers stops by itself at the
            // next line's label, so no group id gets in.
            std::istringstream ids(status.substr(at + 5));
            for (long id; ids >> id;)
                used.insert(id);  // real, effective, saved and file-system ids
        }
    }
    return used;
}

// Whether this user namespace has a user of that id.
bool Mapped(long uid)
{
    std::istringstream map(ReadFile("/proc/self/uid_map"));
    // Each line maps a half-open range: inside 0 with count 65536 covers the ids 0 to 65535.
    for (long inside, outside, count; map >> inside >> outside >> count;)
        if (uid >= inside && uid < inside + count)
            return true;
    return false;
}

}  // namespace

long UnusedUserId()
{
    if (geteuid() != 0)
        return -1;
    const std::set<long> used = UserIdsInUse();
    // Spread by process id, so that test programs running side by side pick different ones.
    constexpr long kFirst = 40000, kCount = 20000;
    // The search wraps round the range and tries each id once: process 61234 starts at 40000 +
    // 1234 = 41234, passes 59999 and goes on at 40000.
    for (long i = 0; i < kCount; ++i) {
        const long uid = kFirst + (getpid() + i) % kCount;
        if (!used.count(uid) && Mapped(uid))
            return uid;
    }
    return -1;
}

bool HandOver(const std::string& path, long uid)
{
    // nftw hands its callback no data of the caller's, and only a lambda without captures converts
    // to the plain function pointer it takes, so the id travels in a static. Calls must therefore
    // not overlap.
    static long owner;
    owner = uid;
    return nftw(
               path.c_str(),
               [](const char* p, const struct stat*, int, struct FTW*) {
                   // A link itself changes owner, not what it points to, and FTW_PHYS keeps the
                   // walk from following links out of the tree. A nonzero answer stops the walk
                   // and makes HandOver false.
                   return lchown(p, static_cast<uid_t>(owner), static_cast<gid_t>(owner));
               },
               16, FTW_PHYS) == 0;
}

RunResult RunLimited(const std::vector<std::string>& argv,
                     const std::vector<std::string>& overrides, long uid, int maxTasks)
{
    RunResult result;
    if (argv.empty() || argv[0].empty() || argv[0][0] != '/')
        return result;
    // Everything the child needs is made before it is forked: a fork of a program with threads
    // may only make system calls until it executes.
    std::vector<std::string> env = EnvironmentWith(overrides);
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    // Soft and hard limit are equal, so the program cannot raise its own limit again once it has
    // given up root.
    struct rlimit limit = {static_cast<rlim_t>(maxTasks), static_cast<rlim_t>(maxTasks)};
    int out[2], err[2];
    // Close-on-exec keeps the pipe ends out of the executed program and of others started
    // meanwhile; a stray copy of a write end would hold back the end of the output. The copies
    // dup2 makes on 0, 1 and 2 do not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0)
        return result;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return result;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        // The order matters: groups and group id must change while the process is still root,
        // because setuid gives up that right. Lowering a limit needs no privilege, so it can come
        // last. Any failed step skips execve, so the program never runs with the wrong user or
        // without its limit.
        const bool ready =
            null >= 0 && dup2(null, 0) == 0 && dup2(out[1], 1) == 1 && dup2(err[1], 2) == 2 &&
            (uid < 0 || (setgroups(0, nullptr) == 0 && setgid(static_cast<gid_t>(uid)) == 0 &&
                         setuid(static_cast<uid_t>(uid)) == 0)) &&
            (maxTasks <= 0 || setrlimit(RLIMIT_NPROC, &limit) == 0);
        if (ready)
            execve(args[0], args.data(), envp.data());
        // _exit leaves the parent's exit handlers and copied stdio buffers alone. A failed
        // preparation or execve thus shows as exit code 127, while a failed pipe or fork leaves
        // status at -1.
        _exit(127);
    }
    // The parent must drop its own write ends, or ReadOutputs would wait for an end of file that
    // never comes.
    close(out[1]);
    close(err[1]);
    if (pid < 0) {
        close(out[0]);
        close(err[0]);
        return result;
    }
    ReadOutputs(out[0], err[0], result);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return result;
    }
    result.status = status;
    return result;
}

void ReadOutputs(int outFd, int errFd, RunResult& result)
{
    struct Stream {
        int fd;
        std::string* text;
    } streams[2] = {{outFd, &result.out}, {errFd, &result.err}};
    // The poll list is rebuilt each round from the streams still open, with open[i] belonging to
    // fds[i]. Descriptors given as -1 never enter it.
    for (;;) {
        pollfd fds[2];
        nfds_t count = 0;
        Stream* open[2];
        for (Stream& s : streams)
            if (s.fd >= 0) {
                fds[count] = {s.fd, POLLIN, 0};
                open[count++] = &s;
            }
        if (count == 0)
            break;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (nfds_t i = 0; i < count; ++i) {
            // Hangups and errors are read too, not just POLLIN: data left in the pipe comes out
            // first, and the end or the error then closes the stream.
            if (fds[i].revents == 0)
                continue;
            char buffer[65536];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                open[i]->text->append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(open[i]->fd);
                open[i]->fd = -1;
            }
        }
    }
    // Only a poll that failed for good leaves something to close here.
    for (Stream& s : streams)
        if (s.fd >= 0)
            close(s.fd);
}

std::string RunCapture(const std::vector<std::string>& argv, int* status)
{
    RunResult r = RunProgram(argv, {}, ErrorOutput::Discarded);
    if (status)
        *status = r.status;
    return r.out;
}

bool Reaped(pid_t pid)
{
    int status = 0;
    // A running child gives 0 and so false. A child that has ended but was not yet collected is
    // collected by this very call, which still answers false; asked again, it answers true.
    return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

bool EndedOrKilled(pid_t pid, int* status)
{
    if (bvWaitChild(pid, status, 120000) == bvChildState::Ended)
        return true;
    // SIGKILL cannot be caught or ignored, so the second wait can collect even a child that hangs.
    kill(pid, SIGKILL);
    (void)bvWaitChild(pid, status);
    return false;
}

bool HasChildren()
{
    int status = 0;
    // Only ECHILD means no children. An ended child found here is collected and still counts for
    // this answer.
    return !(waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD);
}

bool Alive(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the one to trust: in "41 (a) b) S 1" the state S sits two characters after it. A process
    // that is gone reads as "" and is not alive.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

std::vector<pid_t> PidsIn(const std::string& file)
{
    std::vector<pid_t> pids;
    std::istringstream in(ReadFile(file));
    for (long pid; in >> pid;)
        pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

// Opened without O_CLOEXEC, so that the descriptor survives an exec. Blocked and ignored signals
// survive it as well, whereas a handler would be reset.
InheritanceProbe::InheritanceProbe() : stray_(open("/dev/null", O_RDONLY))
{
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &block, &savedMask_);
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGUSR2, &ignore, &savedUsr2_);
}

InheritanceProbe::~InheritanceProbe() { Restore(); }

void InheritanceProbe::Restore()
{
    if (restored_)
        return;
    // The flag lets a test restore early: a second close from the destructor could hit a
    // descriptor that has since been given the same number. The mask belongs to the calling
    // thread, so Restore has to run on the thread that built the probe.
    restored_ = true;
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    sigaction(SIGUSR2, &savedUsr2_, nullptr);
    if (stray_ >= 0)
        close(stray_);
}

const char* InheritanceProbe::Script()
{
    // The ${s##*) } cuts everything up to the last ") ", leaving state, parent and process group
    // as the first fields for Read.
    return "while read -r k v; do case $k in SigBlk:|SigIgn:) echo $k $v;; esac; "
           "done < /proc/$$/status\n"
           "read -r s < /proc/$$/stat; echo \"stat ${s##*) }\"\n"
           "if [ -e /proc/$$/fd/$1 ]; then echo fd=leaked; else echo fd=clean; fi\n";
}

InheritanceProbe::Report InheritanceProbe::Read(const std::string& said)
{
    Report r;
    auto mask = [&](const std::string& key, unsigned long long* value) {
        const size_t at = said.find(key);
        // The masks are hexadecimal with signal n at bit n - 1: where SIGUSR1 is 10, blocking it
        // shows as 0x200.
        if (at != std::string::npos)
            *value = std::strtoull(said.c_str() + at + key.size(), nullptr, 16);
        return at != std::string::npos;
    };
    const bool masks = mask("SigBlk: ", &r.blocked) && mask("SigIgn: ", &r.ignored);
    char state = 0;
    const size_t at = said.find("stat ");
    const bool stat = at != std::string::npos && std::sscanf(said.c_str() + at + 5, "%c %ld %ld",
                                                             &state, &r.parent, &r.group) == 3;
    const bool clean = said.find("fd=clean") != std::string::npos;
    // Without the fd=clean line the descriptor counts as open, so a report cut short cannot pass
    // for a child that inherited nothing.
    r.strayOpen = !clean;
    r.complete = masks && stat && (clean || said.find("fd=leaked") != std::string::npos);
    return r;
}

std::string FakeStockProgram() { return SourceDir() + "/tests/support/fake-stock-ffmpeg.sh"; }

int CountOpenFds()
{
    int count = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++count;
        closedir(d);
    }
    return count;
}

}  // namespace ovttest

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

#include "bvProcess.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"

extern char** environ;

namespace ovttest {

std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides)
{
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

    struct Stream {
        int fd;
        std::string* text;
    } streams[2] = {{child.out, &result.out}, {child.err, &result.err}};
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
    for (Stream& s : streams)
        if (s.fd >= 0)
            close(s.fd);

    int status = 0;
    if (bvWaitChild(child.pid, &status) == bvChildState::Ended)
        result.status = status;
    return result;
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
    return waitpid(pid, &status, WNOHANG) == -1 && errno == ECHILD;
}

bool HasChildren()
{
    int status = 0;
    return !(waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD);
}

bool Alive(pid_t pid)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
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
    restored_ = true;
    pthread_sigmask(SIG_SETMASK, &savedMask_, nullptr);
    sigaction(SIGUSR2, &savedUsr2_, nullptr);
    if (stray_ >= 0)
        close(stray_);
}

const char* InheritanceProbe::Script()
{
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

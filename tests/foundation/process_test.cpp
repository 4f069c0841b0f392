// Starting child processes: where their standard streams lead, what they inherit, how failures
// leave this process, and collecting them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bvProcess.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"
#include "ovtTestStarts.h"

namespace {

// Everything left to read on a descriptor, which is then closed.
std::string Drain(int fd)
{
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n > 0)
            text.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(fd);
    return text;
}

int Collect(pid_t pid)
{
    int status = -1;
    EXPECT_EQ(bvWaitChild(pid, &status), bvChildState::Ended);
    return status;
}

const char kBothStreams[] = "echo out; echo err >&2";

TEST(Spawn, StandardStreamsLeadWhereTheyAreSent)
{
    ovttest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string file = dir.folder() + "captured";
    const int fileFd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fileFd, 0);

    struct Case {
        const char* what;
        bvStdio out, err;
        const char* piped;  // what the output pipe carries
        const char* inFile;
    } cases[] = {
        {"output piped, error to /dev/null", {bvStdio::Pipe}, {bvStdio::Null}, "out\n", ""},
        {"error merged into the output pipe", {bvStdio::Pipe}, {bvStdio::Output}, "out\nerr\n", ""},
        {"error into a descriptor of ours",
         {bvStdio::Pipe},
         {bvStdio::Descriptor, fileFd},
         "out\n",
         "err\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(ftruncate(fileFd, 0), 0);
        ASSERT_EQ(lseek(fileFd, 0, SEEK_SET), 0);
        bvSpawnOptions options;
        options.in.kind = bvStdio::Null;
        options.out = c.out;
        options.err = c.err;
        bvChild child = bvSpawn({"/bin/sh", "-c", kBothStreams}, options);
        ASSERT_TRUE(child.started()) << std::strerror(child.error);
        EXPECT_EQ(child.in, -1);
        EXPECT_EQ(child.err, -1);
        EXPECT_EQ(Drain(child.out), c.piped);
        EXPECT_EQ(Collect(child.pid), 0);
        EXPECT_EQ(ovttest::ReadFile(file), c.inFile);
    }
    close(fileFd);
}

TEST(Spawn, InputPipeFeedsTheChildAndOurEndsCloseOnExec)
{
    bvSpawnOptions options;
    options.in.kind = options.out.kind = options.err.kind = bvStdio::Pipe;
    bvChild child = bvSpawn({"/bin/sh", "-c", "tr a-z A-Z; echo done >&2"}, options);
    ASSERT_TRUE(child.started()) << std::strerror(child.error);
    for (int fd : {child.in, child.out, child.err}) {
        ASSERT_GT(fd, 2);
        EXPECT_EQ(fcntl(fd, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << fd;
    }
    ASSERT_EQ(write(child.in, "shout\n", 6), 6);
    close(child.in);
    EXPECT_EQ(Drain(child.out), "SHOUT\n");
    EXPECT_EQ(Drain(child.err), "done\n");
    EXPECT_EQ(Collect(child.pid), 0);
}

TEST(Spawn, EnvironmentIsExactlyTheOneGiven)
{
    const std::vector<std::string> env = {"OVT_ONE=1", "OVT_TWO=two words"};
    bvSpawnOptions options;
    options.out.kind = bvStdio::Pipe;
    options.environment = &env;
    bvChild child = bvSpawn({"/usr/bin/env"}, options);
    ASSERT_TRUE(child.started());
    EXPECT_EQ(Drain(child.out), "OVT_ONE=1\nOVT_TWO=two words\n");
    EXPECT_EQ(Collect(child.pid), 0);
}

// The child starts with nothing of this process's signal state, leads a process group of its
// own, and sees no descriptor of ours but the standard ones, whichever thread starts it.
TEST(Spawn, ChildStartsCleanInItsOwnGroup)
{
    for (bool endsWithThisProcess : {true, false}) {
        SCOPED_TRACE(endsWithThisProcess ? "started by the spawner thread" : "started here");
        ovttest::InheritanceProbe probe;
        bvSpawnOptions options;
        options.out.kind = bvStdio::Pipe;
        options.endsWithThisProcess = endsWithThisProcess;
        bvChild child = bvSpawn(
            {"/bin/sh", "-c", ovttest::InheritanceProbe::Script(), "sh", probe.strayArgument()},
            options);
        probe.Restore();
        ASSERT_TRUE(child.started());
        const std::string said = Drain(child.out);
        EXPECT_EQ(Collect(child.pid), 0);

        const ovttest::InheritanceProbe::Report r = ovttest::InheritanceProbe::Read(said);
        ASSERT_TRUE(r.complete) << said;
        EXPECT_EQ(r.blocked, 0ULL) << said;
        EXPECT_EQ(r.ignored & (1ULL << (SIGUSR2 - 1)), 0ULL) << said;
        EXPECT_FALSE(r.strayOpen) << said;
        EXPECT_EQ(r.group, child.pid);
        EXPECT_EQ(r.parent, getpid());
    }
}

// The descriptors a running child has open: those listed in its /proc folder.
std::vector<int> OpenDescriptorsOf(pid_t pid)
{
    std::vector<int> fds;
    if (DIR* d = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                fds.push_back(std::atoi(e->d_name));
        closedir(d);
    }
    std::sort(fds.begin(), fds.end());
    return fds;
}

// Whatever this process has open, close-on-exec or not and however high, the child holds 0, 1
// and 2 only.
TEST(Spawn, ChildHoldsOnlyTheStandardDescriptors)
{
    const int inherited = open("/dev/null", O_RDONLY);
    ASSERT_GE(inherited, 0);
    const int high = fcntl(inherited, F_DUPFD, 200);
    ASSERT_GE(high, 200);
    bvSpawnOptions options;
    options.in.kind = options.out.kind = bvStdio::Pipe;
    options.err.kind = bvStdio::Null;
    bvChild child = bvSpawn({"/bin/cat"}, options);
    close(inherited);
    close(high);
    ASSERT_TRUE(child.started()) << std::strerror(child.error);
    // Once a line came back, the program runs and has nothing of its loader open any more.
    ASSERT_EQ(write(child.in, "ping\n", 5), 5);
    char echoed[5];
    size_t got = 0;
    for (ssize_t n; got < sizeof echoed; got += static_cast<size_t>(n))
        if ((n = read(child.out, echoed + got, sizeof echoed - got)) <= 0)
            break;
    EXPECT_EQ(got, sizeof echoed);
    EXPECT_EQ(OpenDescriptorsOf(child.pid), (std::vector<int>{0, 1, 2}));
    close(child.in);
    EXPECT_EQ(Drain(child.out), "");
    EXPECT_EQ(Collect(child.pid), 0);
}

// A host holds gigabytes. Starting a child must not copy this process's address space: a copy
// leaves every written page shared and write-protected, so that each next write to it faults.
// Counting those faults shows a copy whatever the machine's speed.
TEST(Spawn, StartingAChildLeavesThisProcessMemoryAsItWas)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    constexpr size_t kPages = 4096;
    const size_t bytes = kPages * page;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    madvise(memory, bytes, MADV_NOHUGEPAGE);  // one page table entry for each page
    volatile char* pages = static_cast<volatile char*>(memory);
    for (size_t i = 0; i < kPages; ++i)
        pages[i * page] = 1;

    for (bool endsWithThisProcess : {true, false}) {
        SCOPED_TRACE(endsWithThisProcess ? "started by the spawner thread" : "started here");
        bvSpawnOptions options;
        options.endsWithThisProcess = endsWithThisProcess;
        const bvChild child = bvSpawn({"/bin/true"}, options);
        ASSERT_TRUE(child.started()) << std::strerror(child.error);
        EXPECT_EQ(Collect(child.pid), 0);
        rusage before = {}, after = {};
        getrusage(RUSAGE_THREAD, &before);
        for (size_t i = 0; i < kPages; ++i)
            pages[i * page] = 2;
        getrusage(RUSAGE_THREAD, &after);
        EXPECT_LT(after.ru_minflt - before.ru_minflt, static_cast<long>(kPages / 2));
    }
    munmap(memory, bytes);
}

// Body of a process that starts `sleep` from a thread that then ends, as a host thread would,
// reports the child's id on `report` and waits to be killed.
[[noreturn]] void StartSleeperAndWait(bool endsWithThisProcess, int report)
{
    pid_t pid = -1;
    std::thread([&] {
        bvSpawnOptions options;
        options.endsWithThisProcess = endsWithThisProcess;
        pid = bvSpawn({"/bin/sleep", "600"}, options).pid;
    }).join();
    const ssize_t sent = write(report, &pid, sizeof pid);
    (void)sent;
    for (;;)
        pause();
}

// The process that started a child is killed outright: the child ends with it, unless it was
// started to run on by itself.
TEST(Spawn, ChildEndsWhenTheProcessThatStartedItIsKilled)
{
    // Orphans come to this process, so their end can be awaited like a child's.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    // This process has started children already: the starter, forked from it, starts its own way.
    const bvChild warmUp = bvSpawn({"/bin/true"});
    ASSERT_TRUE(warmUp.started());
    EXPECT_EQ(Collect(warmUp.pid), 0);

    for (bool endsWithStarter : {true, false}) {
        SCOPED_TRACE(endsWithStarter ? "ends with its starter" : "runs on by itself");
        int report[2];
        ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
        const pid_t starter = fork();
        ASSERT_GE(starter, 0);
        if (starter == 0)
            StartSleeperAndWait(endsWithStarter, report[1]);
        close(report[1]);
        pid_t sleeper = -1;
        pollfd ready = {report[0], POLLIN, 0};
        const bool reported = poll(&ready, 1, 60000) == 1 &&
                              read(report[0], &sleeper, sizeof sleeper) == sizeof sleeper;
        close(report[0]);
        kill(starter, SIGKILL);
        EXPECT_EQ(Collect(starter), SIGKILL);
        ASSERT_TRUE(reported);
        ASSERT_GT(sleeper, 0);

        int status = 0;
        const bvChildState state = bvWaitChild(sleeper, &status, endsWithStarter ? 60000 : 0);
        if (state == bvChildState::Running) {
            kill(sleeper, SIGKILL);
            (void)bvWaitChild(sleeper, nullptr);
        }
        if (endsWithStarter) {
            ASSERT_EQ(state, bvChildState::Ended);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            EXPECT_EQ(state, bvChildState::Running);
        }
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// A child started from a thread that ends runs on: only the end of the process ends it.
TEST(Spawn, ChildOutlivesTheThreadThatStartedIt)
{
    bvChild child;
    pid_t starter = 0;
    std::thread([&] {
        starter = gettid();
        bvSpawnOptions options;
        options.in.kind = options.out.kind = bvStdio::Pipe;
        child = bvSpawn({"/bin/cat"}, options);
    }).join();
    ASSERT_TRUE(child.started()) << std::strerror(child.error);
    // A thread is listed until it has fully ended, past the moment its children are signalled.
    const std::string task = "/proc/self/task/" + std::to_string(starter);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ovttest::Exists(task) && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_FALSE(ovttest::Exists(task));

    ASSERT_EQ(write(child.in, "still here\n", 11), 11);
    close(child.in);
    EXPECT_EQ(Drain(child.out), "still here\n");
    EXPECT_EQ(Collect(child.pid), 0);
}

// Only an absolute path runs: neither the search path nor the working directory can pick the
// program. A refused start leaves no descriptor open and no child.
TEST(Spawn, RefusedStartsLeaveNothingBehind)
{
    ovttest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string marker = dir.folder() + "ran";
    ASSERT_TRUE(ovttest::WriteScript(dir.folder() + "tool", "touch '" + marker + "'\n"));
    ASSERT_TRUE(ovttest::WriteScript(dir.folder() + "not-executable", "exit 0\n", 0644));
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const char* oldPath = std::getenv("PATH");
    const std::string keptPath = oldPath ? oldPath : "";
    setenv("PATH", dir.path().c_str(), 1);

    bvSpawnOptions options;
    options.in.kind = options.out.kind = options.err.kind = bvStdio::Pipe;
    const int before = ovttest::CountOpenFds();
    const struct {
        std::vector<std::string> argv;
        int error;
    } cases[] = {
        {{"tool"}, ENOENT},
        {{"./tool"}, ENOENT},
        {{}, ENOENT},
        {{""}, ENOENT},
        {{dir.folder() + "missing"}, ENOENT},
        {{dir.folder() + "not-executable"}, EACCES},
    };
    for (const auto& c : cases) {
        const bvChild child = bvSpawn(c.argv, options);
        EXPECT_FALSE(child.started());
        EXPECT_EQ(child.error, c.error) << (c.argv.empty() ? "(none)" : c.argv[0]);
        EXPECT_EQ(child.failedPipe, -1);
        EXPECT_EQ(child.pid, -1);
        EXPECT_EQ(child.in, -1);
        EXPECT_EQ(child.out, -1);
        EXPECT_EQ(child.err, -1);
    }
    EXPECT_EQ(ovttest::CountOpenFds(), before);
    int status = 0;
    EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left";

    setenv("PATH", keptPath.c_str(), 1);
    ASSERT_EQ(chdir(saved), 0);
    EXPECT_FALSE(ovttest::Exists(marker));
}

// A child given a folder held open starts in it, whatever the folder's name leads to by then: a
// folder moved away and replaced by a link to another one still gets what the child writes by a
// relative name. A descriptor that is no folder refuses the start as a failed exec does, leaving
// nothing behind, and the step that failed is the working folder's.
TEST(Spawn, ChildStartsInTheFolderHeldOpen)
{
    ovttest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string held = dir.sub("held"), other = dir.sub("other");
    const int folderFd = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folderFd, 0);
    ASSERT_EQ(rename(held.c_str(), (dir.folder() + "moved").c_str()), 0);
    ASSERT_EQ(symlink(other.c_str(), (dir.folder() + "held").c_str()), 0);
    ASSERT_TRUE(ovttest::WriteFile(dir.folder() + "plain", "not a folder"));
    const int fileFd = open((dir.folder() + "plain").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fileFd, 0);

    const struct {
        const char* what;
        int folder;
        int error;  // 0: the child runs
        bvSpawnStep step;
    } cases[] = {
        {"folder swapped for a link", folderFd, 0, bvSpawnStep::None},
        {"a file, not a folder", fileFd, ENOTDIR, bvSpawnStep::WorkingFolder},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bvSpawnOptions options;
        options.in.kind = options.out.kind = options.err.kind = bvStdio::Pipe;
        options.workingFolder = c.folder;
        const int before = ovttest::CountOpenFds();
        const bvChild child = bvSpawn({"/bin/sh", "-c", "echo made > written"}, options);
        EXPECT_EQ(child.error, c.error);
        EXPECT_EQ(child.failedStep, c.step);
        if (child.started()) {
            close(child.in);
            EXPECT_EQ(Drain(child.err), "");
            close(child.out);
            EXPECT_EQ(Collect(child.pid), 0);
        } else {
            EXPECT_EQ(child.pid, -1);
            EXPECT_EQ(ovttest::CountOpenFds(), before);
            int status = 0;
            EXPECT_EQ(waitpid(-1, &status, WNOHANG), -1) << "a child was left";
        }
    }
    EXPECT_EQ(ovttest::ReadFile(dir.folder() + "moved/written"), "made\n");
    EXPECT_FALSE(ovttest::Exists(other + "written"));
    close(folderFd);
    close(fileFd);
}

// A start the system refuses says which step failed: no process, or, in a process whose spawner
// thread is not running and cannot be started, no thread to start it from (never a start from
// the asking thread, which would tie the child to that thread's life). The program does not run
// and nothing is left open.
TEST(Spawn, RefusedStartNamesTheStepThatFailed)
{
    ovttest::TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string marker = dir.folder() + "ran";
    const std::vector<std::string> touch = {"/bin/sh", "-c", "touch '" + marker + "'"};
    bvSpawnOptions options;
    options.in.kind = options.out.kind = options.err.kind = bvStdio::Pipe;
    auto refusedCleanly = [&](const bvChild& child, bvSpawnStep step) {
        return !child.started() && child.error == EAGAIN && child.failedStep == step &&
               child.failedPipe == -1 && child.pid == -1 && child.in == -1 && child.out == -1 &&
               child.err == -1;
    };

    const int before = ovttest::CountOpenFds();
    {
        ovttest::RefusedStart noProcess(bvStartKind::Process);
        EXPECT_TRUE(refusedCleanly(bvSpawn(touch, options), bvSpawnStep::Process));
    }
    EXPECT_EQ(ovttest::CountOpenFds(), before);

    // A forked process has no spawner thread until it starts one.
    const pid_t forked = fork();
    ASSERT_GE(forked, 0);
    if (forked == 0) {
        ovttest::RefusedStart noThread(bvStartKind::Thread);
        const int fds = ovttest::CountOpenFds();
        const bool ok = refusedCleanly(bvSpawn(touch, options), bvSpawnStep::Thread) &&
                        ovttest::CountOpenFds() == fds;
        std::_Exit(ok ? 0 : 1);
    }
    EXPECT_EQ(Collect(forked), 0);
    EXPECT_FALSE(ovttest::Exists(marker));
}

// Each child starts with the scheduling of the thread that asks for it, whichever thread asked
// first: a thread at a raised nice value or in real time must not hand its scheduling on to the
// children of the threads after it. The nice rows run as a user without privileges, who may lower
// a priority but never raise it back.
TEST(Spawn, ChildTakesTheSchedulingOfTheThreadThatAsks)
{
    const std::string probe = ovttest::BinDir() + "/spawn_scheduling_probe";
    const long user = ovttest::UnusedUserId();
    const bool privileged = geteuid() == 0;
    const struct {
        std::vector<std::string> askers;
        bool realTime;
        std::string children;
    } cases[] = {
        {{"other:10", "other:0", "other:5"}, false, "other 10 0\nother 0 0\nother 5 0\n"},
        {{"other:0", "batch:12", "other:0"}, false, "other 0 0\nbatch 12 0\nother 0 0\n"},
        {{"fifo:0:7", "other:0", "rr:3:2"}, true, "fifo 0 7\nother 0 0\nrr 3 2\n"},
    };
    int ran = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.askers[0]);
        // Real time needs privileges; the nice values are tried without them.
        if (c.realTime != privileged && (c.realTime || user < 0))
            continue;
        std::vector<std::string> argv = {probe};
        argv.insert(argv.end(), c.askers.begin(), c.askers.end());
        const ovttest::RunResult r = ovttest::RunLimited(argv, {}, c.realTime ? -1 : user, 0);
        if (c.realTime && r.code() == 3)
            continue;  // this machine has no real time to give (a container without it)
        ASSERT_EQ(r.code(), 0) << r.out << r.err;
        EXPECT_EQ(r.out, c.children);
        ++ran;
    }
    if (ran == 0)
        GTEST_SKIP() << "neither a user of its own (needs root) nor real time could be had";
}

// Child process body: the descriptor limit leaves room for `fits` pipes of the three asked for.
[[noreturn]] void PipesRunOut(int fits)
{
    // The lowest free descriptors are where the pipes go: leave room for `fits` pipes only.
    std::vector<int> room;
    for (int i = 0; i < 2 * fits; ++i)
        room.push_back(open("/dev/null", O_RDONLY));
    const int next = open("/dev/null", O_RDONLY);
    for (int fd : room)
        close(fd);
    close(next);
    struct rlimit limit;
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = static_cast<rlim_t>(room.empty() ? next : room.back() + 1);
    setrlimit(RLIMIT_NOFILE, &limit);

    bvSpawnOptions options;
    options.in.kind = options.out.kind = options.err.kind = bvStdio::Pipe;
    const bvChild child = bvSpawn({"/bin/true"}, options);
    bool released = true;
    for (int fd : room)
        released = released && fcntl(fd, F_GETFD) == -1;
    const bool ok = !child.started() && child.error == EMFILE && child.failedPipe == fits &&
                    child.pid == -1 && child.in == -1 && child.out == -1 && released;
    std::_Exit(ok ? 0 : 1);
}

TEST(Spawn, PipeThatCannotBeMadeIsNamedAndTheOthersReleased)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int fits : {0, 1, 2})
        EXPECT_EXIT(PipesRunOut(fits), ::testing::ExitedWithCode(0), "") << fits;
}

// How a child ended, as waitpid tells it.
TEST(WaitChild, GivesTheExitStatus)
{
    const struct {
        const char* script;
        bool exited;
        int value;  // exit code or signal
    } cases[] = {
        {"exit 0", true, 0},
        {"exit 7", true, 7},
        {"kill -TERM $$", false, SIGTERM},
    };
    for (const auto& c : cases) {
        const bvChild child = bvSpawn({"/bin/sh", "-c", c.script});
        ASSERT_TRUE(child.started());
        const int status = Collect(child.pid);
        ASSERT_EQ(WIFEXITED(status), c.exited) << c.script;
        EXPECT_EQ(c.exited ? WEXITSTATUS(status) : WTERMSIG(status), c.value) << c.script;
        EXPECT_TRUE(ovttest::Reaped(child.pid));
    }
}

TEST(WaitChild, TimeoutAndChildrenThatAreNotOurs)
{
    // The child ends when its standard input closes, not after some time: it is still running
    // when asked, however slowly this machine runs.
    bvSpawnOptions options;
    options.in.kind = bvStdio::Pipe;
    const bvChild child = bvSpawn({"/bin/sh", "-c", "read line"}, options);
    ASSERT_TRUE(child.started());
    int status = 12345;
    EXPECT_EQ(bvWaitChild(child.pid, &status, 0), bvChildState::Running);
    EXPECT_EQ(bvWaitChild(child.pid, &status, 20), bvChildState::Running);
    EXPECT_EQ(status, 12345) << "no status while it runs";
    close(child.in);
    EXPECT_EQ(bvWaitChild(child.pid, &status, 60000), bvChildState::Ended);
    EXPECT_TRUE(WIFEXITED(status));
    // Collected already, and a process that was never ours.
    EXPECT_EQ(bvWaitChild(child.pid, &status), bvChildState::Gone);
    EXPECT_EQ(bvWaitChild(1, &status), bvChildState::Gone);
    EXPECT_FALSE(bvAwaitChildEnd(1));
}

void Tick(int) {}

// A signal handled while the wait blocks interrupts it; the wait carries on.
TEST(WaitChild, InterruptedWaitsCarryOn)
{
    struct sigaction tick = {}, saved = {};
    tick.sa_handler = Tick;  // no SA_RESTART: every tick interrupts the blocking call
    ASSERT_EQ(sigaction(SIGALRM, &tick, &saved), 0);
    itimerval every = {{0, 2000}, {0, 2000}}, off = {};
    setitimer(ITIMER_REAL, &every, nullptr);

    const bvChild first = bvSpawn({"/bin/sh", "-c", "sleep 0.2; exit 5"});
    const bvChild second = bvSpawn({"/bin/sh", "-c", "sleep 0.2; exit 6"});
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(second.started());
    int status = 0;
    const bvChildState firstState = bvWaitChild(first.pid, &status);
    const int firstStatus = status;
    const bool ended = bvAwaitChildEnd(second.pid);
    siginfo_t info = {};
    const bool stillOurs =
        waitid(P_PID, static_cast<id_t>(second.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == second.pid;
    const bvChildState secondState = bvWaitChild(second.pid, &status);

    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved, nullptr);
    ASSERT_EQ(firstState, bvChildState::Ended);
    EXPECT_EQ(WEXITSTATUS(firstStatus), 5);
    // Waiting for the end leaves the child to be collected, its id still taken.
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stillOurs);
    ASSERT_EQ(secondState, bvChildState::Ended);
    EXPECT_EQ(WEXITSTATUS(status), 6);
}

}  // namespace

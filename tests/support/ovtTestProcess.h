// Running programs from the tests, through the foundation's spawning helper: absolute path, no
// shell, standard input from /dev/null, both output streams collected, the child always reaped.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace ovttest {

// What a program run left: its end as waitpid reports it and what it printed.
struct RunResult {
    int status = -1;  // -1 when the program could not be started
    std::string out;  // standard output (with standard error when merged)
    std::string err;  // standard error when kept apart

    bool exited() const { return status >= 0 && WIFEXITED(status); }
    // The exit code, or -1 when it did not exit normally.
    int code() const { return exited() ? WEXITSTATUS(status) : -1; }
};

// Where a run's standard error goes.
enum class ErrorOutput {
    Separate,   // into RunResult::err
    Merged,     // into RunResult::out, interleaved as printed
    Discarded,  // to /dev/null
};

// This process's environment with each "NAME=value" of `overrides` put in place of (or beside)
// the variable of that name.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& overrides);

// Runs argv[0] (an absolute path) with the arguments argv in this process's environment with
// `overrides` applied, and waits for it. Both streams are read as they come, so neither can fill
// up and stall the program.
RunResult RunProgram(const std::vector<std::string>& argv,
                     const std::vector<std::string>& overrides = {},
                     ErrorOutput errors = ErrorOutput::Separate);

// Reads both descriptors (either may be -1) to their end into result.out and result.err, as the
// text comes, and closes them.
void ReadOutputs(int outFd, int errFd, RunResult& result);

// A user id that no account names and no process runs as, for running a program whose limits
// count only its own processes; -1 when this process may not take another user's id (it is not
// root) or none is free.
long UnusedUserId();

// Gives a folder tree to a user (and the group of the same number); false when that failed.
bool HandOver(const std::string& path, long uid);

// Runs argv[0] (an absolute path) like RunProgram, but as user `uid` (group the same number, no
// other groups; -1: as this process's user) and, when maxTasks is above 0, with at most that many
// processes and threads running as that user (RLIMIT_NPROC, which the system enforces on every
// user but root). The program must reach its files as that user.
RunResult RunLimited(const std::vector<std::string>& argv,
                     const std::vector<std::string>& overrides, long uid, int maxTasks);

// What the program prints on standard output (standard error discarded); `status` as in
// RunResult.
std::string RunCapture(const std::vector<std::string>& argv, int* status = nullptr);

// Whether pid is no child of this process any more (reaped, no zombie left).
bool Reaped(pid_t pid);

// Whether the child pid ended by itself within the generous limit a loaded machine needs; one
// that did not is killed and collected all the same, so that no process outlives the test.
// `status` is the child's wait status.
bool EndedOrKilled(pid_t pid, int* status);

// Whether this process has any child left, running or ended but not reaped.
bool HasChildren();

// Whether the process runs: present and not a zombie waiting to be reaped.
bool Alive(pid_t pid);

// The process ids listed in a file, one per line; none when it cannot be read.
std::vector<pid_t> PidsIn(const std::string& file);

// What a child started by this process inherited, as the child reports it. While one of these
// lives, this process blocks SIGUSR1 and ignores SIGUSR2 and holds an inheritable descriptor
// open: a child that starts clean has none of the three.
class InheritanceProbe {
public:
    InheritanceProbe();
    ~InheritanceProbe();
    InheritanceProbe(const InheritanceProbe&) = delete;
    InheritanceProbe& operator=(const InheritanceProbe&) = delete;

    // A /bin/sh script, shell builtins only (a helper the shell forks could see the shell's own
    // passing mask), that prints what it inherited on standard output; its argument 1 must be
    // strayArgument().
    static const char* Script();
    std::string strayArgument() const { return std::to_string(stray_); }
    // Gives this process its own state back; the destructor does it too.
    void Restore();

    struct Report {
        bool complete = false;  // every line was found
        unsigned long long blocked = 0, ignored = 0;
        long parent = 0, group = 0;
        bool strayOpen = true;
    };
    static Report Read(const std::string& said);

private:
    int stray_ = -1;
    bool restored_ = false;
    sigset_t savedMask_;
    struct sigaction savedUsr2_;
};

// The stock encoder program that misbehaves on demand (FAKE_ROLE, FAKE_MODE, FAKE_SIGNAL,
// FAKE_ONCE, FAKE_PIDS, FAKE_FILLER, FAKE_STALLED, FAKE_GATE; see the script), to put behind the
// encoder stand-in with FFTORLIN_FFMPEG.
std::string FakeStockProgram();

// The descriptors this process has open (the listing's own counts once, every time).
int CountOpenFds();

}  // namespace ovttest

// Exports run under a real limit on processes and threads, as a user of their own, so that the
// limit counts only what the export starts. Each limit refuses a different start (a thread of the
// program, the encoder search's process, an encoder, the thread that reads it, the encoder's own
// threads); whichever it is, the verdict must be true.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"
#include "ovtTestWait.h"

namespace ovttest {

// Whether a failure's words are the export's own for a start the system refused.
inline bool SaysWhatCouldNotStart(const std::string& text)
{
    return text.find("could not be started: ") != std::string::npos ||
           text.find("could not be checked: ") != std::string::npos;
}

// One export run under a limit, in a fresh folder of its own that the user owns.
struct LimitedExport {
    int maxTasks = 0;
    std::string folder;  // without a trailing "/"
    std::string movie;   // folder + "/clip.mov"
    RunResult result;
};

// The processes that run as `uid` (zombies waiting to be collected by whoever adopted them are
// not running).
inline std::vector<pid_t> ProcessesOf(long uid)
{
    std::vector<pid_t> found;
    for (const std::string& entry : Listing("/proc")) {
        if (entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string status = ReadFile("/proc/" + entry + "/status");
        const size_t at = status.find("\nUid:");
        const pid_t pid = static_cast<pid_t>(std::atol(entry.c_str()));
        if (at != std::string::npos && std::atol(status.c_str() + at + 5) == uid && Alive(pid))
            found.push_back(pid);
    }
    return found;
}

// Checks one run's verdict: a complete movie (exit 0), or a failure (exit 1) whose words say what
// could not be started and why (the export's own, or the encoder's report of a thread it could
// not make), with no movie; never a death by a signal, a missing encoder or a lost error number.
// Nothing of the export stays (but the streams a failed mux keeps, as its message says), and no
// process of the user runs on.
inline void ExpectTrueVerdict(const LimitedExport& run, long uid)
{
    SCOPED_TRACE("at most " + std::to_string(run.maxTasks) + " processes and threads");
    const RunResult& r = run.result;
    const std::string said = r.out + r.err;
    ASSERT_TRUE(r.exited()) << "status " << r.status << "\n" << said;
    EXPECT_EQ(said.find("wasn't found"), std::string::npos) << said;
    EXPECT_EQ(said.find("error code = 0."), std::string::npos) << said;
    if (r.code() == 0) {
        EXPECT_TRUE(Exists(run.movie)) << said;
    } else {
        EXPECT_EQ(r.code(), 1) << said;
        EXPECT_TRUE(SaysWhatCouldNotStart(said) ||
                    said.find("Resource temporarily unavailable") != std::string::npos)
            << said;
        EXPECT_FALSE(Exists(run.movie)) << said;
    }
    bool keptStreams = false;
    for (const std::string& name : Listing(run.folder))
        keptStreams = keptStreams || name.rfind(".ovelta-", 0) == 0;
    EXPECT_EQ(keptStreams, said.find("The encoded streams are kept") != std::string::npos) << said;
    if (uid >= 0) {
        EXPECT_TRUE(WaitUntil([uid] { return ProcessesOf(uid).empty(); }))
            << "a process of the export runs on";
    }
}

// The overrides for a run under a limit. In a sanitizer build the leak checker needs a thread of
// its own at exit, which the limit refuses: leaks are looked for in the runs without a limit.
inline std::vector<std::string> LimitedEnvironment(const std::vector<std::string>& overrides)
{
    std::vector<std::string> env = overrides;
    const char* asan = std::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":detect_leaks=0");
    return env;
}

// The smallest limit, up to `last`, under which `argv` ends with exit code 0 (a host loading its
// plug-in, whose libraries start threads of their own); 0 when there is none.
inline int SmallestLimitThatRuns(const std::vector<std::string>& argv, long uid, int last)
{
    for (int n = 1; n <= last; ++n)
        if (RunLimited(argv, LimitedEnvironment({}), uid, n).code() == 0)
            return n;
    return 0;
}

// Runs `argv(folder, movie)` as user `uid` (-1: this process's user) under each limit from
// `first` to `last`, each in a fresh folder under `parent` handed to the user.
inline std::vector<LimitedExport>
RunUnderLimits(const std::function<std::vector<std::string>(const LimitedExport&)>& argv,
               const std::vector<std::string>& overrides, const std::string& parent, long uid,
               int first, int last)
{
    const std::vector<std::string> env = LimitedEnvironment(overrides);
    std::vector<LimitedExport> runs;
    for (int n = first; n <= last; ++n) {
        LimitedExport run;
        run.maxTasks = n;
        run.folder = parent + "/limit-" + std::to_string(n);
        run.movie = run.folder + "/clip.mov";
        mkdir(run.folder.c_str(), 0755);
        if (uid >= 0) {
            EXPECT_TRUE(HandOver(run.folder, uid));
        }
        run.result = RunLimited(argv(run), env, uid, n);
        runs.push_back(run);
    }
    return runs;
}

// A stand-in host loading its plug-in (`load`) and exporting with `exportArgs` and then
// `movieOption` and the run's movie, as user `uid` under each limit from the smallest that loads
// the plug-in (whose libraries start threads of their own before any of the export's) to eight
// more. Checks every verdict, counts in `refusals` the runs whose output says what could not be
// started, and answers the runs (none when the plug-in cannot be loaded under a small limit).
inline std::vector<LimitedExport> RunHostUnderLimits(const std::vector<std::string>& load,
                                                     const std::vector<std::string>& exportArgs,
                                                     const std::string& movieOption,
                                                     const std::string& parent, long uid,
                                                     int* refusals)
{
    *refusals = 0;
    const int first = SmallestLimitThatRuns(load, uid, 8);
    EXPECT_GT(first, 0) << "the host cannot load the plug-in under a small limit";
    if (first <= 0)
        return {};
    const std::vector<LimitedExport> runs = RunUnderLimits(
        [&](const LimitedExport& run) {
            std::vector<std::string> argv = load;
            argv.insert(argv.end(), exportArgs.begin(), exportArgs.end());
            argv.insert(argv.end(), {movieOption, run.movie});
            return argv;
        },
        {}, parent, uid, first, first + 8);
    for (const LimitedExport& run : runs) {
        ExpectTrueVerdict(run, uid);
        *refusals += SaysWhatCouldNotStart(run.result.out) ? 1 : 0;
    }
    return runs;
}

}  // namespace ovttest

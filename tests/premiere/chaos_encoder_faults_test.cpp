// The encoder faults of the chaos modes, played by their stock-program script on a real ffmpeg
// job: a fault counts as fired only once it came to pass, so that a run is never excused by a
// fault that changed nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "StandInEncoderFaults.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"
#include "ovtTestWait.h"

namespace {

using standin::EncoderFault;

long long SizeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// An audio encoder's job (no raw frames in, no copied video): half a second of a tone.
std::vector<std::string> AudioJob(const std::string& program, const std::string& out)
{
    return {program, "-v",        "error", "-nostdin",
            "-f",    "lavfi",     "-i",    "sine=sample_rate=8000:duration=0.5",
            "-c:a",  "pcm_s16le", out};
}

// Waits for every process this one adopted or started (it is their subreaper): the script's
// killer outlives the encoder it watches.
void ReapAll()
{
    int status = 0;
    while (waitpid(-1, &status, 0) > 0 || errno == EINTR) {
    }
}

TEST(ChaosEncoderFaults, OnlyTheRoleDrawnFailsAfterWritingHalfItsOutput)
{
    ovttest::TempDir work;
    ASSERT_TRUE(work.ok());
    const std::string whole = work.path() + "/whole.wav";
    ASSERT_EQ(ovttest::RunProgram(AudioJob("/usr/bin/ffmpeg", whole)).code(), 0);
    const long long wholeSize = SizeOf(whole);
    ASSERT_GT(wholeSize, 1000);

    struct Case {
        const char* name;
        EncoderFault::Kind kind;
        const char* role;
        int code;
        long long size;
        bool fired;
    };
    const std::vector<Case> cases = {
        {"AudioFailsAfterPart", EncoderFault::FailsAfterPart, "audio", 1, wholeSize / 2, true},
        {"VideoDrawn", EncoderFault::FailsAfterPart, "video", 0, wholeSize, false},
        {"MuxDrawn", EncoderFault::FailsAfterPart, "mux", 0, wholeSize, false},
        {"NoneDrawn", EncoderFault::None, "", 0, wholeSize, false},
    };
    for (const Case& c : cases) {
        const std::string folder = work.sub(c.name);
        EncoderFault fault;
        fault.kind = c.kind;
        fault.role = c.role;
        ASSERT_TRUE(standin::ArmEncoders(folder, fault)) << c.name;
        const std::string out = folder + "out.wav";
        const ovttest::RunResult r = ovttest::RunProgram(AudioJob(folder + "ffmpeg", out));
        EXPECT_EQ(r.code(), c.code) << c.name << ": " << r.err;
        EXPECT_EQ(SizeOf(out), c.size) << c.name;
        EXPECT_EQ(standin::EncoderFaultFired(folder), c.fired) << c.name;
        EXPECT_EQ(standin::EncoderPids(folder).size(), 1u) << c.name;
    }
}

TEST(ChaosEncoderFaults, AKillFiresOnlyOnAnEncoderStillRunning)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    ovttest::TempDir work;
    ASSERT_TRUE(work.ok());
    EncoderFault fault;
    fault.kind = EncoderFault::Killed;
    fault.role = "audio";
    fault.signal = "KILL";

    // An encoder that waits for its input, which never ends while the test holds it.
    const std::string running = work.sub("running");
    ASSERT_TRUE(standin::ArmEncoders(running, fault));
    int input[2];
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    const std::string program = running + "ffmpeg", out = running + "out.wav";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(input[0], 0);
        execl(program.c_str(), program.c_str(), "-v", "error", "-f", "s16le", "-ar", "8000", "-ac",
              "1", "-i", "-", out.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    EXPECT_TRUE(ovttest::WaitUntil([&] { return standin::EncoderFaultFired(running); }));
    close(input[1]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    // An encoder that is done before its killer wakes: the killer waits at a gate that opens only
    // once the encoder has ended. The encoder is left unreaped till the killer is done too, a
    // zombie that still bears the stock program's name.
    const std::string ended = work.sub("ended");
    fault.gate = ended + "gate";
    ASSERT_EQ(mkfifo(fault.gate.c_str(), 0600), 0);
    ASSERT_TRUE(standin::ArmEncoders(ended, fault));
    std::vector<std::string> job = AudioJob(ended + "ffmpeg", ended + "out.wav");
    std::vector<char*> argv;
    for (std::string& arg : job)
        argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    // The encoder and the killer it starts both inherit the write end of `held`: its read end
    // sees the end of the pipe once neither is left.
    int held[2];
    ASSERT_EQ(pipe2(held, O_CLOEXEC), 0);
    const pid_t done = fork();
    ASSERT_GE(done, 0);
    if (done == 0) {
        fcntl(held[1], F_SETFD, 0);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(held[1]);
    siginfo_t end = {};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(done), &end, WEXITED | WNOWAIT), 0);
    EXPECT_TRUE(end.si_code == CLD_EXITED && end.si_status == 0) << end.si_status;
    // Opening a pipe for writing without blocking succeeds once the killer waits at its end.
    int gate = -1;
    EXPECT_TRUE(ovttest::WaitUntil([&] {
        gate = open(fault.gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return gate >= 0;
    }));
    if (gate >= 0)
        close(gate);
    char byte;
    while (read(held[0], &byte, 1) > 0 || errno == EINTR) {
    }
    close(held[0]);
    ReapAll();
    EXPECT_FALSE(standin::EncoderFaultFired(ended));
    EXPECT_EQ(standin::EncoderPids(ended).size(), 1u);
}

}  // namespace

// Encoders that die, fail or cannot write, driven through the command-line export program: the
// stock program behind the encoder stand-in is a script that plays the real one for every process
// but the one a row picks, which misbehaves. Whatever happens, the verdict must be true: a non-zero
// exit, the encoder's own words in the session log, no half movie at the output path, an old file
// there untouched, nothing of the export left behind (but the kept streams of a failed mux) and no
// encoder still running.
#include "ExportTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <sstream>

#include "bvProcess.h"
#include "ovtTestLimits.h"
#include "ovtTestProtect.h"
#include "ovtTestSignals.h"
#include "ovtTestWait.h"

using namespace ovtexport;
using namespace ovttest;

namespace {

class EncoderFaults : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        fake = FakeStockProgram();
        pids = tempHome.path() + "/pids";
        out = tempHome.path() + "/out";
        ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
    }
    std::vector<std::string> Env(const std::string& role, const std::string& mode,
                                 const std::string& signal = "KILL") const
    {
        return {"FFTORLIN_FFMPEG=" + fake, "FAKE_PIDS=" + pids, "FAKE_ROLE=" + role,
                "FAKE_MODE=" + mode, "FAKE_SIGNAL=" + signal};
    }
    std::vector<std::string> ExportArgs(const std::string& movie) const
    {
        return {ExportProgramPath(), "-out", movie, "-frames", "6", "-size", "64x48"};
    }
    void ExpectNoEncoderLeft()
    {
        for (pid_t pid : PidsIn(pids))
            EXPECT_FALSE(Alive(pid)) << "encoder " << pid << " is still running";
    }
    // The private folders of the export in the output folder.
    std::vector<std::string> WorkFolders() const
    {
        std::vector<std::string> found;
        for (const std::string& name : Listing(out))
            if (name.rfind(".ovelta-", 0) == 0)
                found.push_back(out + "/" + name);
        return found;
    }

    std::string fake, pids, out;
};

TEST_F(EncoderFaults, EveryEncoderDeathEndsInATrueFailure)
{
    struct Row {
        const char* what;
        const char* role;
        const char* mode;
        const char* signal;
        const char* words;  // what the encoder said, expected in the session log and the error
        bool keepsStreams;
    } rows[] = {
        {"video killed at the start", "video", "start", "KILL",
         "fake video: dying before any input", false},
        {"video terminated mid-stream", "video", "mid", "TERM", "fake video: dying mid-stream",
         false},
        {"video killed after its last frame", "video", "end", "KILL",
         "fake video: dying after its last input byte", false},
        {"audio killed after its last sample", "audio", "end", "TERM",
         "fake audio: dying after its last input byte", false},
        {"audio exits 1 having written nothing", "audio", "nothing", "KILL",
         "fake audio: cannot encode this", false},
        {"mux leaves a cut file and exits 1", "mux", "truncated", "KILL",
         "fake mux: No space left on device", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string movie = out + "/clip.mov";
        WriteFile(movie, "OLD MOVIE");
        const RunResult r = RunProgram(ExportArgs(movie), Env(row.role, row.mode, row.signal));
        ASSERT_TRUE(r.exited()) << r.err;
        EXPECT_EQ(r.code(), 1) << r.out << r.err;
        EXPECT_EQ(r.out.find("Movie: "), std::string::npos) << r.out;
        // The encoder's own words name the cause, not the pipe it left broken.
        EXPECT_NE(r.err.find(row.words), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Broken pipe"), std::string::npos) << r.err;
        EXPECT_EQ(ReadFile(movie), "OLD MOVIE");
        EXPECT_NE(ReadFile(movie + ".log").find(row.words), std::string::npos);

        const std::vector<std::string> work = WorkFolders();
        if (row.keepsStreams) {
            // The encoded streams stay where the error says; the cut movie does not.
            ASSERT_EQ(work.size(), 1u);
            EXPECT_EQ(Listing(work[0]),
                      (std::vector<std::string>{"movie.mov.audio.m4a", "movie.mov.video.mov"}));
            EXPECT_NE(r.err.find(work[0] + "/movie.mov.video.mov"), std::string::npos) << r.err;
            EXPECT_GT(std::atoi(StreamField(Probe(work[0] + "/movie.mov.video.mov"), "video",
                                            "nb_read_frames")
                                    .c_str()),
                      0);
            ovttest::RemoveTree(work[0]);
        } else {
            EXPECT_TRUE(work.empty()) << work[0];
        }
        EXPECT_EQ(Listing(out), (std::vector<std::string>{"clip.mov", "clip.mov.log"}));
        ExpectNoEncoderLeft();
        unlink((movie + ".log").c_str());
    }
}

TEST_F(EncoderFaults, OutputPathThatIsAFolderIsRefusedAndLeftAlone)
{
    const std::string movie = out + "/clip.mov";
    ASSERT_EQ(mkdir(movie.c_str(), 0777), 0);
    WriteFile(movie + "/inside", "mine");
    const RunResult r = RunProgram(ExportArgs(movie));
    EXPECT_EQ(r.code(), 1) << r.err;
    EXPECT_NE(r.err.find("The output path names a folder, not a movie file: " + movie),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Listing(movie), std::vector<std::string>{"inside"});
    EXPECT_EQ(ReadFile(movie + "/inside"), "mine");
    EXPECT_TRUE(WorkFolders().empty());
}

// A folder that cannot take the movie, on a small file system of its own (mounted in a private
// mount namespace, so nothing outlives the run): read-only from the start, or filled up by someone
// else right before the mux.
TEST_F(EncoderFaults, OutputThatCannotBeWritten)
{
    if (geteuid() != 0 || RunProgram({"/usr/bin/unshare", "-m", "/bin/true"}).code() != 0)
        GTEST_SKIP() << "needs a private mount namespace to mount a small file system";
    // Inside the namespace: mount, place the old movie, maybe make it read-only, export, then
    // show what the folder holds.
    const char* script = R"sh(
set -e
mount -t tmpfs -o size=8m ovelta-test "$1"
printf 'OLD MOVIE' > "$1/clip.mov"
[ "$2" = ro ] && mount -o remount,ro "$1"
set +e
"$3" -out "$1/clip.mov" -frames 6 -size 64x48 > "$4/stdout" 2> "$4/stderr"
echo "exit=$?"
echo "old=$(cat "$1/clip.mov")"
for f in "$1"/* "$1"/.??*; do [ -e "$f" ] && echo "name=${f##*/}"; done
for f in "$1"/.ovelta-*/*; do [ -e "$f" ] && echo "kept=${f##*/}"; done
exit 0
)sh";
    struct Row {
        const char* what;
        const char* mode;
        const char* words;
    } rows[] = {
        {"read-only folder", "ro", "Read-only file system"},
        {"file system full during the mux", "full", "No space left on device"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string mountPoint = tempHome.path() + "/mnt-" + row.mode;
        ASSERT_EQ(mkdir(mountPoint.c_str(), 0777), 0);
        std::vector<std::string> env =
            std::string(row.mode) == "full" ? Env("mux", "fill") : Env("nobody", "none");
        env.push_back("FAKE_FILLER=" + mountPoint + "/filler");
        const RunResult r = RunProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh",
                                        mountPoint, row.mode, ExportProgramPath(), tempHome.path()},
                                       env);
        ASSERT_EQ(r.code(), 0) << r.err;
        const std::string said = ReadFile(tempHome.path() + "/stderr");
        EXPECT_NE(r.out.find("exit=1\n"), std::string::npos) << r.out << said;
        EXPECT_NE(said.find(row.words), std::string::npos) << said;
        EXPECT_NE(r.out.find("old=OLD MOVIE\n"), std::string::npos) << r.out;
        // A session log that did not fit is said to be missing, and where.
        if (r.out.find("name=clip.mov.log\n") == std::string::npos) {
            EXPECT_NE(said.find("The session log could not be written at " + mountPoint +
                                "/clip.mov.log"),
                      std::string::npos)
                << said;
        }
        // Only the old movie, what filled the disk, the session log when it fitted, and the
        // streams of the failed mux: never a half movie.
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("name=", 0) == 0) {
                const std::string name = line.substr(5);
                EXPECT_TRUE(name == "clip.mov" || name == "clip.mov.log" || name == "filler" ||
                            name.rfind(".ovelta-", 0) == 0)
                    << name;
            } else if (line.rfind("kept=", 0) == 0) {
                // The streams, and the encoder reports when a full disk took the session log.
                const std::string name = line.substr(5);
                EXPECT_TRUE(name == "movie.mov.video.mov" || name == "movie.mov.audio.m4a" ||
                            (name.rfind("movie_", 0) == 0 && name.find(".log") == 7))
                    << name;
            }
        }
    }
    ExpectNoEncoderLeft();
}

// A movie without sound that fills its small file system: the video encoder fails, and the
// unfinished movie is removed before the session log is written, so the log fits where the movie
// was; nothing else of the export stays.
TEST_F(EncoderFaults, MovieWithoutSoundThatFillsTheDiskLeavesItsLogAndNothingElse)
{
    if (geteuid() != 0 || RunProgram({"/usr/bin/unshare", "-m", "/bin/true"}).code() != 0)
        GTEST_SKIP() << "needs a private mount namespace to mount a small file system";
    // Noise: frames no encoder can make small, 2 MB and more of movie.
    const std::string frames = tempHome.path() + "/frames";
    ASSERT_EQ(mkdir(frames.c_str(), 0777), 0);
    const RunResult made = RunProgram({"/usr/bin/ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                       "nullsrc=s=320x240:r=25,geq=random(1)*255:128:128",
                                       "-frames:v", "60", frames + "/%04d.png"});
    ASSERT_EQ(made.code(), 0) << made.err;
    const char* script = R"sh(
set -e
mount -t tmpfs -o size=1m ovelta-test "$1"
set +e
"$2" -in "$3/%04d.png" -first 1 -frames 60 -size 320x240 -out "$1/clip.mov" \
    > "$4/stdout" 2> "$4/stderr"
echo "exit=$?"
for f in "$1"/* "$1"/.??*; do [ -e "$f" ] && echo "name=${f##*/}"; done
grep -q "No space left on device" "$1/clip.mov.log" && echo "logged"
exit 0
)sh";
    const std::string mountPoint = tempHome.path() + "/mnt";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0777), 0);
    const RunResult r = RunProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh",
                                    mountPoint, ExportProgramPath(), frames, tempHome.path()});
    ASSERT_EQ(r.code(), 0) << r.err;
    const std::string said = ReadFile(tempHome.path() + "/stderr");
    const std::string printed = ReadFile(tempHome.path() + "/stdout");
    EXPECT_NE(r.out.find("exit=1\n"), std::string::npos) << r.out << said;
    EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
    EXPECT_NE(r.out.find("\nname=clip.mov.log\nlogged\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("name=.ovelta-"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("name=clip.mov\n"), std::string::npos) << r.out;
    EXPECT_NE(printed.find("Session log: " + mountPoint + "/clip.mov.log"), std::string::npos)
        << printed;
}

// Once the movie is at its path the export has succeeded: a session log that cannot take its
// place beside it is a warning that names the log, with exit 0, and whatever holds the log's name
// stays as it was.
TEST_F(EncoderFaults, SessionLogThatCannotFollowThePublishedMovieIsAWarning)
{
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(MakeFolders(config));
    WriteFile(config + "/Config.ini", "version=11102\nwriteLog=1\n");
    struct Row {
        const char* what;
        const char* name;
        const char* why;  // the system's words for the failed write
    } rows[] = {
        {"a folder at the log's path", "folder", "Is a directory"},
        {"a file at the log's path that cannot be replaced", "locked", "Operation not permitted"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string movie = out + "/" + row.name + ".mov", log = movie + ".log";
        const bool folder = std::string(row.name) == "folder";
        if (folder) {
            ASSERT_TRUE(MakeFolders(log));
            WriteFile(log + "/inside", "mine");
        } else {
            WriteFile(log, "mine");
            if (!ovttest::SetImmutable(log, true)) {
                std::printf("not tried here (no immutable files): %s\n", row.what);
                unlink(log.c_str());
                continue;
            }
        }
        const RunResult r = RunProgram(ExportArgs(movie));
        const std::string kept = folder ? ReadFile(log + "/inside") : ReadFile(log);
        if (!folder) {
            EXPECT_TRUE(ovttest::SetImmutable(log, false));
        }
        EXPECT_EQ(r.code(), 0) << r.out << r.err;
        EXPECT_NE(r.out.find("Movie: " + movie + "\n"), std::string::npos) << r.out;
        EXPECT_NE(r.err.find("ovelta-export: warning: The session log could not be written at " +
                             log + ": " + row.why + ".\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("failed"), std::string::npos) << r.err;
        EXPECT_EQ(StreamField(Probe(movie), "video", "nb_read_frames"), "6");
        EXPECT_NE(StreamField(Probe(movie), "audio", "codec_name"), "");
        EXPECT_EQ(kept, "mine");
        EXPECT_TRUE(WorkFolders().empty());
    }
}

// The file system fills up right after the last encoder wrote the movie: the movie is published
// all the same, and the session log that no longer fits is a warning, with exit 0; nothing of the
// export but the movie stays.
TEST_F(EncoderFaults, DiskFullOnceTheMovieIsWrittenLeavesTheMovieAndAWarning)
{
    if (geteuid() != 0 || RunProgram({"/usr/bin/unshare", "-m", "/bin/true"}).code() != 0)
        GTEST_SKIP() << "needs a private mount namespace to mount a small file system";
    const std::string config = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(MakeFolders(config));
    WriteFile(config + "/Config.ini", "version=11102\nwriteLog=1\n");
    // The movie is copied out of the small file system before it goes with the namespace.
    const char* script = R"sh(
set -e
mount -t tmpfs -o size=8m ovelta-test "$1"
set +e
"$2" -out "$1/clip.mov" -frames 6 -size 64x48 > "$3/stdout" 2> "$3/stderr"
echo "exit=$?"
for f in "$1"/* "$1"/.??*; do [ -e "$f" ] && echo "name=${f##*/}"; done
cp "$1/clip.mov" "$3/published.mov"
exit 0
)sh";
    const std::string mountPoint = tempHome.path() + "/mnt";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0777), 0);
    std::vector<std::string> env = Env("mux", "fill-after");
    env.push_back("FAKE_FILLER=" + mountPoint + "/filler");
    const RunResult r = RunProgram({"/usr/bin/unshare", "-m", "/bin/sh", "-c", script, "sh",
                                    mountPoint, ExportProgramPath(), tempHome.path()},
                                   env);
    ASSERT_EQ(r.code(), 0) << r.err;
    const std::string said = ReadFile(tempHome.path() + "/stderr");
    EXPECT_NE(r.out.find("exit=0\n"), std::string::npos) << r.out << said;
    EXPECT_NE(said.find("ovelta-export: warning: The session log could not be written at " +
                        mountPoint + "/clip.mov.log: No space left on device.\n"),
              std::string::npos)
        << said;
    EXPECT_NE(ReadFile(tempHome.path() + "/stdout").find("Movie: " + mountPoint + "/clip.mov\n"),
              std::string::npos);
    EXPECT_EQ(r.out, "exit=0\nname=clip.mov\nname=filler\n");
    EXPECT_EQ(StreamField(Probe(tempHome.path() + "/published.mov"), "video", "nb_read_frames"),
              "6");
    ExpectNoEncoderLeft();
}

// Ctrl-C, a termination request, a hang-up (the terminal or the ssh session went) or a quit
// mid-export: the encoders are stopped, nothing of the export stays (its session log neither: the
// user stopped it), and the program answers 128 + the signal.
TEST_F(EncoderFaults, InterruptedExportStopsItsEncodersAndCleansUp)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        unlink(pids.c_str());
        const std::string movie = out + "/clip.mov";
        WriteFile(movie, "OLD MOVIE");
        // The video encoder takes nothing more once the pipe is full: the export is caught
        // mid-way for as long as it takes to deliver the signal.
        const std::vector<std::string> env = EnvironmentWith(Env("video", "hang"));
        bvSpawnOptions options;
        options.in.kind = options.out.kind = options.err.kind = bvStdio::Null;
        options.environment = &env;
        const bvChild child = bvSpawn(
            {ExportProgramPath(), "-out", movie, "-frames", "50", "-size", "640x480"}, options);
        ASSERT_TRUE(child.started()) << child.error;

        // Wait until both encoders run (the video one hangs), then interrupt.
        ASSERT_TRUE(WaitUntil([&] { return PidsIn(pids).size() >= 3; }))
            << "the encoders never started: " << ReadFile(pids);
        ASSERT_EQ(kill(child.pid, sig), 0);
        int status = 0;
        const bool ended = EndedOrKilled(child.pid, &status);
        ASSERT_TRUE(ended) << "the program did not end after the signal";
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + sig);
        EXPECT_EQ(ReadFile(movie), "OLD MOVIE");
        EXPECT_EQ(Listing(out), std::vector<std::string>{"clip.mov"});
        ExpectNoEncoderLeft();
    }
}

// A stop signal the program was started with ignored (`nohup` ignores SIGHUP, a script's
// background job SIGINT and SIGQUIT) stays ignored: sent mid-export, it stops nothing and the
// movie is finished.
TEST_F(EncoderFaults, StopSignalStartedIgnoredLetsTheExportFinish)
{
    const std::string gate = tempHome.path() + "/gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(sig);
        unlink(pids.c_str());
        std::vector<std::string> overrides = Env("video", "gate");
        overrides.push_back("FAKE_STALLED=" + tempHome.path() + "/stalled");
        overrides.push_back("FAKE_GATE=" + gate);
        const std::vector<std::string> env = EnvironmentWith(overrides);
        bvSpawnOptions options;
        options.in.kind = options.out.kind = options.err.kind = bvStdio::Null;
        options.environment = &env;
        const std::string movie = out + "/clip.mov";
        const bvChild child = bvSpawn(StartedIgnoring(sig, ExportArgs(movie)), options);
        ASSERT_TRUE(child.started()) << child.error;

        std::string why;
        const bool signalled = SignalWhileHeldAtGate(child.pid, sig, gate, &why);
        int status = 0;
        const bool ended = EndedOrKilled(child.pid, &status);
        ASSERT_TRUE(signalled) << why;
        ASSERT_TRUE(ended) << "the program did not end";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        const auto probe = Probe(movie);
        EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "6");
        EXPECT_EQ(StreamField(probe, "audio", "codec_name"), "aac");
        EXPECT_EQ(Listing(out), std::vector<std::string>{"clip.mov"});
        ExpectNoEncoderLeft();
        unlink(movie.c_str());
    }
}

// Whoever can write in the output folder can move the export's private folder away while an
// encoder has yet to open its files, and put in its place a link to a folder of their own holding
// links named like the encoders' files, each leading to a file of the exporting user's. The
// encoders work in the folder the export holds open, whatever its name leads to: every file the
// links lead to stays as it was, nothing lands in the other folder, and the export ends as it
// would have without the swap.
TEST_F(EncoderFaults, PrivateFolderSwappedForALinkLeadsNoEncoderElsewhere)
{
    const struct Row {
        const char* what;
        const char* role;  // the encoder held back until the folder is swapped
    } rows[] = {
        {"while the sound encoder has not opened its output", "audio"},
        {"while the mux waits", "mux"},
    };
    const std::vector<std::string> names = {"movie.mov",           "movie.mov.audio.m4a",
                                            "movie.mov.video.mov", "movie_0.log",
                                            "movie_1.log",         "movie_2.log"};
    const std::string gate = tempHome.path() + "/gate";
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // The session log is kept: it shows where each encoder wrote its report.
    const std::string settings = tempHome.configHome() + "/Brenvik/Ovelta";
    ASSERT_TRUE(MakeFolders(settings));
    ASSERT_TRUE(WriteFile(settings + "/Config.ini", "writeLog=1\n"));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string theirs = tempHome.path() + "/theirs-" + row.role;
        const std::string victims = tempHome.path() + "/victims-" + row.role;
        ASSERT_EQ(mkdir(theirs.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(victims.c_str(), 0777), 0);
        for (const std::string& name : names) {
            ASSERT_TRUE(WriteFile(victims + "/" + name, "VICTIM " + name));
            ASSERT_EQ(symlink((victims + "/" + name).c_str(), (theirs + "/" + name).c_str()), 0);
        }

        const std::string stalled = tempHome.path() + "/stalled-" + row.role;
        std::vector<std::string> overrides = Env(row.role, "gate");
        overrides.push_back("FAKE_STALLED=" + stalled);
        overrides.push_back("FAKE_GATE=" + gate);
        const std::vector<std::string> env = EnvironmentWith(overrides);
        const std::string said = tempHome.path() + "/said-" + row.role;
        const int saidFd = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(saidFd, 0);
        bvSpawnOptions options;
        options.in.kind = bvStdio::Null;
        options.out = {bvStdio::Descriptor, saidFd};
        options.err.kind = bvStdio::Output;
        options.environment = &env;
        const std::string movie = out + "/clip.mov";
        const bvChild child = bvSpawn(ExportArgs(movie), options);
        close(saidFd);
        ASSERT_TRUE(child.started()) << child.error;
        // The program is killed should the test give up on it, and collected in every case.
        struct Collect {
            pid_t pid;
            int status = -1;
            bool ended = false;
            ~Collect()
            {
                if (!ended) {
                    kill(pid, SIGKILL);
                    (void)bvWaitChild(pid, &status);
                }
            }
        } run{child.pid};

        ASSERT_TRUE(WaitUntil([&] { return Exists(stalled) || !Alive(child.pid); }));
        ASSERT_TRUE(Exists(stalled))
            << "the " << row.role << " encoder never started: " << ReadFile(said);
        const std::vector<std::string> work = WorkFolders();
        ASSERT_EQ(work.size(), 1u);
        const std::string moved = out + "/moved-" + row.role;
        ASSERT_EQ(rename(work[0].c_str(), moved.c_str()), 0);
        ASSERT_EQ(symlink(theirs.c_str(), work[0].c_str()), 0);
        int gateFd = -1;
        ASSERT_TRUE(WaitUntil([&] {
            gateFd = open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return gateFd >= 0;
        }));
        EXPECT_EQ(write(gateFd, "go\n", 3), 3);
        close(gateFd);
        run.ended = bvWaitChild(child.pid, &run.status, 120000) == bvChildState::Ended;
        ASSERT_TRUE(run.ended) << "the program did not end: " << ReadFile(said);

        for (const std::string& name : names)
            EXPECT_EQ(ReadFile(victims + "/" + name), "VICTIM " + name) << name;
        EXPECT_EQ(Listing(theirs), names);
        // The movie is whole at its path; the folder moved away is left there, emptied, and the
        // link is not the export's to remove.
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << ReadFile(said);
        const auto probe = Probe(movie);
        EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), "6");
        EXPECT_EQ(StreamField(probe, "audio", "codec_name"), "aac");
        EXPECT_TRUE(Listing(moved).empty());
        // Each encoder wrote its report in the folder held and the session log took it from
        // there; the log names that folder once.
        const std::string log = ReadFile(movie + ".log");
        for (const std::string report : {"movie_0.log", "movie_1.log", "movie_2.log"})
            EXPECT_NE(log.find("Report written to \"" + report + "\""), std::string::npos)
                << report << "\n"
                << log;
        EXPECT_NE(log.find("\nWorking folder of the encoders: " + work[0] + "\n"),
                  std::string::npos)
            << log;
        ExpectNoEncoderLeft();

        unlink(work[0].c_str());
        ovttest::RemoveTree(moved);
        unlink(movie.c_str());
        unlink((movie + ".log").c_str());
    }
}

}  // namespace

namespace {

// The random encoder-death loop of scripts/, with a few runs: each ends in a complete movie with
// exit 0 or in a failure with no movie.
TEST(EncoderDeathLoop, EveryRunEndsInACompleteMovieOrATrueFailure)
{
    const RunResult r =
        RunProgram({"/bin/bash", SourceDir() + "/scripts/encoder-death-loop.sh", "6", "2024"},
                   {"OVELTA_EXPORT=" + ExportProgramPath()});
    EXPECT_EQ(r.code(), 0) << r.out << r.err;
    EXPECT_NE(r.out.find("6 runs: "), std::string::npos) << r.out;
}

}  // namespace

namespace {

// Under a real limit on processes and threads, each limit refuses another start the export needs:
// the thread that watches for stop signals, the encoder search's process or its reader thread, an
// encoder or its reader, the encoders' own threads. Whichever it is, the export ends with a
// complete movie or with a failure saying what could not be started and why, never a crash or a
// missing encoder, and leaves nothing running or behind. As root the program runs as a user of
// its own, whose limit counts only the export; otherwise this user's other processes already fill
// a small limit, and only the first start can be refused.
TEST(ProcessLimit, EveryStartTheExportNeedsEndsInATrueVerdict)
{
    ScopedTempHome home;
    const long uid = UnusedUserId();
    if (uid >= 0) {
        ASSERT_TRUE(HandOver(home.path(), uid));
    }
    const std::vector<LimitedExport> runs = RunUnderLimits(
        [](const LimitedExport& run) {
            return std::vector<std::string>{
                ExportProgramPath(), "-out", run.movie, "-frames", "2", "-size", "64x48"};
        },
        {}, home.path(), uid, 1, uid >= 0 ? 12 : 1);
    int refusals = 0;
    for (const LimitedExport& run : runs) {
        ExpectTrueVerdict(run, uid);
        refusals += SaysWhatCouldNotStart(run.result.err) ? 1 : 0;
    }
    // The first limit leaves the program no thread at all.
    EXPECT_NE(runs[0].result.err.find("ovelta-export: the thread that watches for stop signals "
                                      "could not be started: too many processes or threads"),
              std::string::npos)
        << runs[0].result.err;
    if (uid >= 0) {
        EXPECT_GE(refusals, 3) << "the limits refused too few of the export's own starts";
    }
}

}  // namespace

// The export helper every entry point drives its frames with: the conversion buffer from the
// caller's allocator, the stop rule, the end of the export and its verdict. Real encodes through
// the encoder stand-in.
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Fraction64.h"
#include "SessionTestSupport.h"
#include "TestFFmpeg.h"
#include "bvSystemError.h"
#include "kzErrorHandler.h"
#include "ovtExportRun.h"
#include "ovtHost.h"
#include "ovtInterrupt.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"
#include "ovtTestStarts.h"

using namespace sessiontest;

namespace {

std::string S(const std::wstring& s) { return wxString(s).ToStdString(wxConvUTF8); }

// Heap memory with a ledger, or none at all, as a host's memory service might answer.
class LedgerAllocator : public ovtBufferAllocator {
public:
    explicit LedgerAllocator(bool refuse = false) : refuse_(refuse) {}
    void* Allocate(uint64_t bytes) override
    {
        ++allocations;
        requested.push_back(bytes);
        if (refuse_)
            return nullptr;
        void* block = std::malloc(bytes);
        live.insert(block);
        return block;
    }
    void Free(void* block) override
    {
        ++frees;
        EXPECT_EQ(live.erase(block), 1u) << "freed a block it did not hand out";
        std::free(block);
    }
    int allocations = 0, frees = 0;
    std::vector<uint64_t> requested;
    std::set<void*> live;

private:
    bool refuse_;
};

class ExportRun : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        dir = work.path();
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, false, true);
        info = std::make_unique<wxCodecInfo>();
        info->videoCodec = OVT_CODEC_PRORES_PROXY;
        wxCodecInfo_SetInfo(info.get());
        info->hasVideo = 1;
        info->hasAudio = 0;
        info->width = kSide;
        info->height = kSide;
        info->fps = 25.0f;
        *info->frameRate = Fraction64(25, 1);
        info->frameCount = kFrames;
        // 16-bit frames: the session converts them, so it asks for a buffer.
        info->deepSource = info->deepHost = info->deepOutput = 1;
        codec = std::make_unique<wxCodec>(nullptr);
        codec->SetHost(host.get());
        codec->info = info.get();
        out = wxString::FromUTF8((dir + "/run.mov").c_str());
        frame.assign(kSide * kSide * 4, 0x4000);
    }
    void TearDown() override
    {
        ovtClearInterrupt();
        codec.reset();
        info.reset();
        host.reset();
    }
    void Describe()
    {
        codec->UpdatePxConv(kSide, kSide, kSide * 8, 1, reinterpret_cast<char*>(frame.data()),
                            false, false, false, PIXEL_FORMAT_RGBA64, PIXEL_FORMAT_NONE);
    }

    static constexpr int kSide = 16;
    static constexpr int kFrames = 3;
    ovttest::TempDir work{"ovt-session"};
    std::string dir;
    wxString out;
    std::unique_ptr<ovtHost> host;
    std::unique_ptr<wxCodecInfo> info;
    std::unique_ptr<wxCodec> codec;
    std::vector<uint16_t> frame;
};

// The private folders an export made beside its output.
std::vector<std::string> WorkFolders(const std::string& dir)
{
    std::vector<std::string> found;
    for (const std::string& name : Listing(dir))
        if (name.rfind(".ovelta-", 0) == 0)
            found.push_back(name);
    return found;
}

TEST_F(ExportRun, BufferComesFromTheCallersAllocatorAndGoesBack)
{
    LedgerAllocator ledger;
    {
        ovtExportRun run(host.get(), codec.get(), &ledger);
        ASSERT_TRUE(run.Begin(out, "")) << codec->FailureText();
        for (int i = 0; i < kFrames && !run.Stopped(); ++i) {
            Describe();
            EXPECT_TRUE(run.WriteFrame()) << codec->FailureText();
            // Handed over with its capacity, so the session can check every frame against it.
            EXPECT_GE(codec->pixBufferCapacity, codec->pixBufferSize);
        }
        const ovtExportResult r = run.Finish();
        EXPECT_FALSE(r.failed) << S(r.error);
        EXPECT_EQ(S(r.outputPath), dir + "/run.mov");
        // One block for frames of one size, back with the allocator once the export ended.
        EXPECT_EQ(ledger.allocations, 1);
        EXPECT_EQ(ledger.frees, 1);
        EXPECT_EQ(codec->pixBuffer, nullptr);
    }
    EXPECT_TRUE(ledger.live.empty());
    ASSERT_EQ(ledger.requested.size(), 1u);
    EXPECT_EQ(ledger.requested[0], uint64_t(kSide) * kSide * 8);
    EXPECT_EQ(codec->framesWritten, kFrames);
    EXPECT_TRUE(Exists(dir + "/run.mov"));
}

TEST_F(ExportRun, BufferThatCannotBeHadFailsTheExport)
{
    LedgerAllocator refusing(true);
    ovtExportRun run(host.get(), codec.get(), &refusing);
    ASSERT_TRUE(run.Begin(out, ""));
    Describe();
    EXPECT_FALSE(run.WriteFrame());
    EXPECT_TRUE(run.Stopped());
    const ovtExportResult r = run.Finish();
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(S(r.error), "Cannot allocate 2048 bytes for the frame conversion.");
    EXPECT_FALSE(Exists(dir + "/run.mov"));
}

// What stops the frames: an error of the session or of the host, or the program asked to stop.
// Each ends the export as a failure that says why, with no movie; a failure is accounted for in
// the session log, a stop the user asked for leaves no log.
TEST_F(ExportRun, StopRuleEndsTheExportAsAFailure)
{
    struct Case {
        const char* what;
        std::function<void(ovtHost&)> stop;
        const char* error;
        int signal;
        bool logged;
    } cases[] = {
        {"host error", [](ovtHost& h) { h.errorHandler->Error("the host gave up"); },
         "the host gave up", 0, true},
        {"interrupted", [](ovtHost&) { ovtRequestInterrupt(SIGINT); },
         "The export was interrupted by signal 2 (Interrupt).", SIGINT, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();  // a fresh session for each case, and no log of the one before
        SetUp();
        unlink((dir + "/run.mov.log").c_str());
        ovtExportRun run(host.get(), codec.get());
        ASSERT_TRUE(run.Begin(out, ""));
        Describe();
        ASSERT_TRUE(run.WriteFrame());
        EXPECT_FALSE(run.Stopped());
        c.stop(*host);
        EXPECT_TRUE(run.Stopped());
        const ovtExportResult r = run.Finish();
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(S(r.error), c.error);
        EXPECT_EQ(r.interruptSignal, c.signal);
        EXPECT_FALSE(Exists(dir + "/run.mov"));
        EXPECT_EQ(r.logWritten, c.logged);
        if (c.logged)
            EXPECT_NE(ReadFile(dir + "/run.mov.log").find(c.error), std::string::npos);
        else
            EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
}

// The host's cancel, asked through the check or told by the plug-in, ends the run as a cancelled
// failure: no movie, no private folder, no encoder left, and no session log unless the settings
// keep the log of every export.
TEST_F(ExportRun, CancelEndsTheRunAsACancelledFailure)
{
    struct Case {
        const char* what;
        std::function<void(ovtExportRun&, bool& hostSays)> cancel;
        bool writeLog;
        const char* error;
    } cases[] = {
        {"the host's check answers yes", [](ovtExportRun&, bool& hostSays) { hostSays = true; },
         false, "The export was cancelled."},
        {"the plug-in was told", [](ovtExportRun& run, bool&) { run.Cancel(); }, false,
         "The export was cancelled."},
        {"every export logged", [](ovtExportRun& run, bool&) { run.Cancel(); }, true,
         "The export was cancelled."},
        // The session log a failure wrote goes again when the user then cancels: the export
        // ends cancelled, and a cancel leaves nothing.
        {"a failure, then the cancel",
         [this](ovtExportRun& run, bool&) {
             codec->ShowError("the host's sound failed");
             codec->CheckError();
             ASSERT_TRUE(Exists(dir + "/run.mov.log"));
             run.Cancel();
         },
         false, "the host's sound failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        host->writeLog = c.writeLog;
        bool hostSays = false;
        ovtExportRun run(host.get(), codec.get());
        run.SetCancelCheck([&hostSays] { return hostSays; });
        ASSERT_TRUE(run.Begin(out, ""));
        Describe();
        ASSERT_TRUE(run.WriteFrame());
        EXPECT_FALSE(run.Stopped());
        EXPECT_FALSE(run.Cancelled());
        const pid_t encoder = codec->processes[OVT_SLOT_VIDEO]->pid;
        c.cancel(run, hostSays);
        EXPECT_TRUE(run.Stopped());
        EXPECT_TRUE(run.Cancelled());
        Describe();
        EXPECT_FALSE(run.WriteFrame());
        const ovtExportResult r = run.Finish();
        EXPECT_TRUE(r.failed);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(S(r.error), c.error);
        EXPECT_FALSE(Exists(dir + "/run.mov"));
        EXPECT_TRUE(WorkFolders(dir).empty());
        EXPECT_FALSE(Alive(encoder));
        EXPECT_EQ(r.logWritten, c.writeLog);
        if (c.writeLog)
            EXPECT_NE(ReadFile(dir + "/run.mov.log").find("The export was cancelled."),
                      std::string::npos);
        else
            EXPECT_EQ(Listing(dir), std::vector<std::string>{});
    }
}

// Someone who can write to the output folder moves the private folder away mid-export and puts a
// link to a folder of theirs in its place, holding names the export uses. However the export is
// stopped, the folder the link leads to stays whole, and what the export made is removed where
// its folder was moved to.
TEST_F(ExportRun, PrivateFolderSwappedForALinkLeadsNoRemovalOutOfIt)
{
    struct Case {
        const char* what;
        const char* name;
        std::function<void(ovtExportRun&)> stop;
    } cases[] = {
        {"the host cancels", "cancel", [](ovtExportRun& run) { run.Cancel(); }},
        {"the program is interrupted", "interrupt",
         [](ovtExportRun&) { ovtRequestInterrupt(SIGINT); }},
    };
    const std::vector<std::string> victimFiles = {"keep", "movie.mov", "movie_0.log"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::string pids = dir + "/pids", victim = dir + "/victim-" + c.name,
                          moved = dir + "/moved-" + c.name;
        // The video encoder takes a little and then neither reads nor ends: the export is caught
        // mid-way for as long as the swap takes.
        setenv("FFTORLIN_FFMPEG", FakeStockProgram().c_str(), 1);
        setenv("FAKE_PIDS", pids.c_str(), 1);
        setenv("FAKE_ROLE", "video", 1);
        setenv("FAKE_MODE", "stall", 1);
        setenv("FAKE_STALLED", (dir + "/stalled").c_str(), 1);
        ASSERT_TRUE(MakeFolders(victim));
        for (const std::string& name : victimFiles)
            ASSERT_TRUE(WriteFile(victim + "/" + name, "theirs"));
        {
            ovtExportRun run(host.get(), codec.get());
            ASSERT_TRUE(run.Begin(out, "")) << codec->FailureText();
            Describe();
            ASSERT_TRUE(run.WriteFrame()) << codec->FailureText();
            const std::string work = S(codec->workFolder.ToStdWstring());
            EXPECT_TRUE(WriteFile(work + "/movie_0.log", "the export's own"));
            EXPECT_EQ(rename(work.c_str(), moved.c_str()), 0);
            EXPECT_EQ(symlink(victim.c_str(), work.c_str()), 0);
            // Stopped whatever happened above: the encoder would never end by itself.
            c.stop(run);
            const ovtExportResult r = run.Finish();
            EXPECT_TRUE(r.failed);
        }
        for (const std::string& name : victimFiles)
            EXPECT_EQ(ReadFile(victim + "/" + name), "theirs") << name;
        EXPECT_EQ(Listing(victim), victimFiles);
        EXPECT_EQ(Listing(moved), std::vector<std::string>{});
        EXPECT_FALSE(Exists(dir + "/run.mov"));
        for (pid_t pid : PidsIn(pids))
            EXPECT_FALSE(Alive(pid)) << "encoder " << pid << " is still running";
        for (const char* name :
             {"FFTORLIN_FFMPEG", "FAKE_PIDS", "FAKE_ROLE", "FAKE_MODE", "FAKE_STALLED"})
            unsetenv(name);
    }
}

// Asked again, Finish answers the verdict it gave, never a blank success.
TEST_F(ExportRun, SecondFinishAnswersTheFirstVerdict)
{
    LedgerAllocator refusing(true);
    ovtExportRun run(host.get(), codec.get(), &refusing);
    ASSERT_TRUE(run.Begin(out, ""));
    Describe();
    EXPECT_FALSE(run.WriteFrame());
    const ovtExportResult first = run.Finish();
    const ovtExportResult second = run.Finish();
    EXPECT_TRUE(first.failed);
    EXPECT_TRUE(second.failed);
    EXPECT_EQ(S(second.error), S(first.error));
    EXPECT_EQ(S(second.outputPath), S(first.outputPath));
}

// One way into a session: the new session is the host's current one, bound to it; a refusal
// recorded before Begin keeps the session from starting, and a path naming a folder is refused.
TEST_F(ExportRun, BeginStartsNothingAfterARefusalOrForAFolder)
{
    wxCodec* made = ovtExportRun::NewSession(host.get(), nullptr);
    EXPECT_EQ(host->currentCodec, made);
    EXPECT_EQ(made->host, host.get());
    host->currentCodec = nullptr;
    delete made;

    struct Case {
        const char* what;
        std::string path;
        const char* refusal;  // recorded by the caller before Begin, or none
        std::string error;
    } cases[] = {
        {"caller's refusal", dir + "/run.mov", "The host gave no output file for this export.",
         "The host gave no output file for this export."},
        {"folder path", dir + "/", nullptr,
         "The output path names a folder, not a movie file: " + dir + "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ovtExportRun run(host.get(), codec.get());
        if (c.refusal)
            codec->ShowError(c.refusal);
        EXPECT_FALSE(run.Begin(wxString::FromUTF8(c.path.c_str()), ""));
        EXPECT_TRUE(run.Stopped());
        EXPECT_EQ(codec->processes[OVT_SLOT_AUDIO], nullptr) << "an encoder slot was made";
        const ovtExportResult r = run.Finish();
        EXPECT_TRUE(r.failed);
        EXPECT_FALSE(r.cancelled);
        EXPECT_EQ(S(r.error), c.error);
        EXPECT_EQ(Listing(dir), std::vector<std::string>{}) << "something was written";
    }
}

// An encoder that stops reading but stays alive: whether the session is writing a frame into it,
// waiting for it to end, or waiting for the mux, the host's cancel wakes the export up, the
// encoder is killed and the export ends as a cancelled one.
TEST_F(ExportRun, CancelWakesAnExportHeldByAnEncoderThatStoppedReading)
{
    struct Case {
        const char* what;
        const char* role;  // the encoder that stalls
        int side;          // frame width; a 4 MiB frame cannot fit the 1 MiB pipe
        bool audio;
    } cases[] = {
        {"writing a frame", "video", 512, false},
        {"waiting for the encoder's end", "video", kSide, false},
        {"muxing", "mux", kSide, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        const std::string pids = dir + "/pids", stalled = dir + "/stalled";
        unlink(pids.c_str());
        unlink(stalled.c_str());
        setenv("FFTORLIN_FFMPEG", FakeStockProgram().c_str(), 1);
        setenv("FAKE_PIDS", pids.c_str(), 1);
        setenv("FAKE_ROLE", c.role, 1);
        setenv("FAKE_MODE", "stall", 1);
        setenv("FAKE_STALLED", stalled.c_str(), 1);
        info->width = c.side;
        info->height = kSide * 4;
        frame.assign(size_t(c.side) * kSide * 4 * 4, 0x4000);
        if (c.audio) {
            info->hasAudio = 1;
            info->sampleRate = 48000;
            info->channels = 2;
            info->bytesPerSample = 2;
            info->sampleType = 2;
        }
        const std::string movie = dir + "/run.mov";
        {
            ovtExportRun run(host.get(), codec.get());
            // The host cancels once the encoder has stopped reading.
            run.SetCancelCheck([&stalled] { return Exists(stalled); });
            ASSERT_TRUE(run.Begin(out, "")) << codec->FailureText();
            if (c.audio) {
                const std::vector<int16_t> sound(2 * 4800, 0);
                ASSERT_TRUE(codec->WriteSound(sound.data(), 4800, sound.size() * 2));
            }
            for (int i = 0; i < kFrames && !run.Stopped(); ++i) {
                codec->UpdatePxConv(c.side, kSide * 4, int64_t(c.side) * 8, 1,
                                    reinterpret_cast<char*>(frame.data()), false, false, false,
                                    PIXEL_FORMAT_RGBA64, PIXEL_FORMAT_NONE);
                if (!run.WriteFrame())
                    break;
            }
            const ovtExportResult r = run.Finish();
            EXPECT_TRUE(r.failed);
            EXPECT_TRUE(r.cancelled);
            EXPECT_EQ(S(r.error), "The export was cancelled.");
        }
        EXPECT_TRUE(Exists(stalled)) << "the encoder never stalled";
        EXPECT_FALSE(Exists(movie));
        EXPECT_TRUE(WorkFolders(dir).empty());
        for (pid_t pid : PidsIn(pids))
            EXPECT_FALSE(Alive(pid)) << "encoder " << pid << " is still running";
        for (const char* name :
             {"FFTORLIN_FFMPEG", "FAKE_PIDS", "FAKE_ROLE", "FAKE_MODE", "FAKE_STALLED"})
            unsetenv(name);
    }
}

// An encoder that cannot be started for want of a process or thread ends the export with what
// could not be started and why, whichever encoder it was; the slot's own report, with the error
// number, is in the session log. Nothing runs on and no movie appears; only the mux, the last
// step, keeps the encoded streams, as any failed mux does.
TEST_F(ExportRun, EncoderThatCannotStartEndsTheExportSayingWhat)
{
    // The encoder search is done before any start is refused: the starts counted are the slots'.
    TestFFmpeg* locator =
        TestFFmpeg::getInstance(wxString(host->GetFFmpegFolder()), codec->errorHandler);
    ASSERT_TRUE(locator->findFFmpeg(false));
    const std::string why = "too many processes or threads (" + bvSystemErrorText(EAGAIN) + ")";
    // The audio encoder starts with the export, the video encoder with the first frame, the mux
    // at the end.
    const struct Case {
        bvStartKind refused;
        int nth;
        std::string error;
        bool streamsKept;
    } cases[] = {
        {bvStartKind::Process, 1, "Audio encoding could not be started: no process for it: " + why,
         false},
        {bvStartKind::Thread, 2,
         "Video Encoding could not be started: no thread to read its messages: " + why, false},
        {bvStartKind::Process, 3, "AV Muxing could not be started: no process for it: " + why,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        TearDown();  // a fresh session for each case
        SetUp();
        info->hasAudio = 1;
        info->sampleRate = 48000;
        info->channels = 2;
        info->bytesPerSample = 2;
        info->sampleType = 2;
        {
            RefusedStart refused(c.refused, c.nth);
            ovtExportRun run(host.get(), codec.get());
            if (run.Begin(out, "")) {
                const std::vector<int16_t> sound(2 * 4800, 0);
                (void)codec->WriteSound(sound.data(), 4800, sound.size() * 2);
                for (int i = 0; i < kFrames && !run.Stopped(); ++i) {
                    Describe();
                    if (!run.WriteFrame())
                        break;
                }
            }
            const ovtExportResult r = run.Finish();
            EXPECT_TRUE(r.failed);
            EXPECT_EQ(S(r.error).substr(0, c.error.size()), c.error) << S(r.error);
            EXPECT_TRUE(r.logWritten);
            const std::string log = ReadFile(dir + "/run.mov.log");
            EXPECT_NE(log.find("error code = " + std::to_string(EAGAIN) + "."), std::string::npos)
                << log;
        }
        EXPECT_FALSE(Exists(dir + "/run.mov"));
        EXPECT_EQ(WorkFolders(dir).size(), c.streamsKept ? 1u : 0u);
        EXPECT_FALSE(HasChildren()) << "an encoder was left running or unreaped";
        for (const std::string& folder : WorkFolders(dir))
            RemoveTree(dir + "/" + folder);
        unlink((dir + "/run.mov.log").c_str());
    }
}

}  // namespace

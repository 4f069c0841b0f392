// Renders that fail on the way, through the real output module: an encoder that dies or fails
// (the stock program behind the encoder stand-in is a script that plays the real one for every
// process but the one a row picks), a size Hap cannot encode, an output folder that is not there.
// The verdict must be true: the end of the render fails and the host's report gives the cause and
// the session log; no movie passes for the result, a file already at the output path is left as
// it was, nothing of the render stays behind (but the streams a failed mux keeps for the user) and
// no encoder is left running.
#include <atomic>
#include <thread>

#include "OutmodTestSupport.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "ovtTestWait.h"

namespace {

using namespace outmod;

class RenderFaults : public OutmodTest {
public:
    void SetUp() override
    {
        OutmodTest::SetUp();
        pids = tempHome.path() + "/pids";
        setenv("FFTORLIN_FFMPEG", ovttest::FakeStockProgram().c_str(), 1);
        setenv("FAKE_PIDS", pids.c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* name : {"FFTORLIN_FFMPEG", "FAKE_PIDS", "FAKE_ROLE", "FAKE_MODE"})
            unsetenv(name);
        OutmodTest::TearDown();
    }

    // The private folders renders made in the output folder.
    std::vector<std::string> WorkFolders() const
    {
        std::vector<std::string> found;
        for (const std::string& name : Listing(outDir))
            if (name.rfind(".ovelta-", 0) == 0)
                found.push_back(outDir + "/" + name);
        return found;
    }

    void ExpectNoEncoderLeft() const
    {
        for (pid_t pid : ovttest::PidsIn(pids))
            EXPECT_FALSE(ovttest::Alive(pid)) << "encoder " << pid << " still runs";
        EXPECT_FALSE(HasChildren());
    }

    // A fresh host rendering `frames` small ProRes Proxy frames of a .mov module to clip.mov,
    // where an older file lies, started; the movie's path in `movie`.
    sae::OutputModule* StartSmallRender(int frames, std::string* movie)
    {
        NewHost(true);
        sae::Composition comp;
        comp.width = kWidth;
        comp.height = kHeight;
        comp.frames = frames;
        sae::OutputModule* module = AddModule(mov, comp);
        host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                                  i.videoCodec = OVT_CODEC_PRORES_PROXY;
                              })));
        *movie = outDir + "/clip.mov";
        WriteFile(*movie, "OLD MOVIE");
        return host->StartRender(module, *movie) == A_Err_NONE ? module : nullptr;
    }

    static constexpr int kWidth = 64, kHeight = 36;
    static constexpr uint64_t kSamplesPerFrame = 2000;  // 48 kHz at 24 frames per second
    std::string pids;
};

TEST_F(RenderFaults, EveryFailureIsToldAndLeavesTheOutputAsItWas)
{
    struct Row {
        const char* what;
        const char* role;  // the encoder that misbehaves, or "none"
        const char* mode;
        OVTCODECS codec;
        int width;
        const char* folder;  // of the output, under the test's output folder
        const char* words;   // the cause, in the report and the session log
        bool keepsStreams;
    } rows[] = {
        {"video encoder killed before any input", "video", "start", OVT_CODEC_PRORES_PROXY, 64, "",
         "fake video: dying before any input", false},
        {"video encoder terminated mid-stream", "video", "mid", OVT_CODEC_PRORES_PROXY, 64, "",
         "fake video: dying mid-stream", false},
        {"audio encoder writes nothing and exits 1", "audio", "nothing", OVT_CODEC_H264, 64, "",
         "fake audio: cannot encode this", false},
        {"mux leaves a cut file and exits 1", "mux", "truncated", OVT_CODEC_PRORES_PROXY, 64, "",
         "fake mux: No space left on device", true},
        {"Hap at a width that is not a multiple of 4", "none", "", OVT_CODEC_HAP, 66, "",
         "multiples of 4", false},
        {"output folder that is not there", "none", "", OVT_CODEC_PRORES_PROXY, 64, "/gone",
         "/gone", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setenv("FAKE_ROLE", row.role, 1);
        setenv("FAKE_MODE", row.mode, 1);
        sae::Composition comp;
        comp.width = row.width;
        comp.height = 36;
        comp.frames = 12;
        sae::OutputModule* module = AddModule(mov, comp);
        host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [&](wxCodecInfo& i) {
                                  i.videoCodec = row.codec;
                              })));
        const std::string movie = outDir + row.folder + "/clip.mov";
        const bool folderThere = std::string(row.folder).empty();
        if (folderThere)
            WriteFile(movie, "OLD MOVIE");
        const size_t reports = host->reports().size();

        const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.endAdding, A_Err_GENERIC);
        ASSERT_EQ(host->reports().size(), reports + 1);
        const std::string& report = host->reports().back();
        EXPECT_NE(report.find(row.words), std::string::npos) << report;
        EXPECT_EQ(report.find("Broken pipe"), std::string::npos) << report;

        if (folderThere) {
            EXPECT_NE(report.find("Session log: " + movie + ".log"), std::string::npos) << report;
            EXPECT_NE(ReadFile(movie + ".log").find(row.words), std::string::npos);
            EXPECT_EQ(ReadFile(movie), "OLD MOVIE");
        } else {
            // No folder, no session log: the report names none.
            EXPECT_EQ(report.find("Session log"), std::string::npos) << report;
        }

        const std::vector<std::string> work = WorkFolders();
        if (row.keepsStreams) {
            // The encoded streams stay where the report says.
            ASSERT_EQ(work.size(), 1u);
            EXPECT_NE(report.find(work[0] + "/"), std::string::npos) << report;
            ovttest::RemoveTree(work[0]);
        } else {
            EXPECT_TRUE(work.empty()) << work[0];
        }
        ExpectNoEncoderLeft();
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
    }
    EXPECT_TRUE(Listing(outDir).empty());
    ExpectAllGivenBack();
}

// A frame size the codec cannot take is refused when the render starts, before anything does,
// though the render has sound: no encoder program runs, no sound or frame is taken and no private
// folder is made; the report and the session log name the size.
TEST_F(RenderFaults, SizeRefusalsStartNothing)
{
    setenv("FAKE_ROLE", "none", 1);
    struct Row {
        const char* what;
        OVTCODECS codec;
        int chroma;  // 0 keeps the codec's default layout
        int width, height;
        const char* words;
    } rows[] = {
        {"Hap at a width that is not a multiple of 4", OVT_CODEC_HAP, 0, 66, 36,
         "66 x 36 cannot be encoded"},
        {"4:2:0 at an odd height", OVT_CODEC_H264, 0, 64, 35, "35 is odd !"},
        {"4:2:2 at an odd width", OVT_CODEC_H265, 3, 63, 36, "63 is odd !"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sae::Composition comp;
        comp.width = row.width;
        comp.height = row.height;
        comp.frames = 12;
        sae::OutputModule* module = AddModule(mov, comp);
        host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [&](wxCodecInfo& i) {
                                  i.videoCodec = row.codec;
                                  if (row.chroma)
                                      i.chroma = row.chroma;
                              })));
        const std::string movie = outDir + "/clip.mov";
        const size_t reports = host->reports().size();

        const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
        EXPECT_NE(r.startAdding, A_Err_NONE);
        EXPECT_EQ(r.samplesDelivered, 0u);
        EXPECT_EQ(r.framesDelivered, 0);
        ASSERT_EQ(host->reports().size(), reports + 1);
        EXPECT_NE(host->reports().back().find(row.words), std::string::npos)
            << host->reports().back();
        EXPECT_TRUE(ovttest::PidsIn(pids).empty()) << "an encoder program ran";
        EXPECT_EQ(Listing(outDir), std::vector<std::string>{"clip.mov.log"});
        EXPECT_NE(ReadFile(movie + ".log").find(row.words), std::string::npos);
        ::remove((movie + ".log").c_str());
    }
    ExpectAllGivenBack();
}

// One failed frame or sound callback after the first frame: After Effects stops handing over and
// ends the render. The end must fail with the cause and leave no movie, however the callback
// failed (a host call on the options handle, or a suite it could not have for that one call).
TEST_F(RenderFaults, FailedCallbackAfterTheFirstFrameFailsTheWholeRender)
{
    setenv("FAKE_ROLE", "none", 1);
    struct Row {
        const char* what;
        bool sound;         // the failing callback: a sound chunk, else a frame
        const char* call;   // the host call that fails, or null
        const char* suite;  // the suite that cannot be had, or null
        int error;
        bool locksBalance;  // a failed unlock leaves the host's lock held
    } rows[] = {
        {"frame: options handle not had", false, "AEGP_GetOutSpecOptionsHandle", nullptr, 3, true},
        {"frame: options handle size not had", false, "AEGP_GetMemHandleSize", nullptr, 3, true},
        {"frame: options handle not locked", false, "AEGP_LockMemHandle", nullptr, 3, true},
        {"frame: options handle not unlocked", false, "AEGP_UnlockMemHandle", nullptr, 3, false},
        {"sound: options handle not had", true, "AEGP_GetOutSpecOptionsHandle", nullptr, 3, true},
        {"sound: options handle not locked", true, "AEGP_LockMemHandle", nullptr, 3, true},
        {"frame: no Memory suite", false, nullptr, kAEGPMemorySuite, 516, true},
        {"sound: no IO Out suite", true, nullptr, kAEGPIOOutSuite, 516, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string movie;
        const int frames = 4;
        sae::OutputModule* module = StartSmallRender(frames, &movie);
        ASSERT_NE(module, nullptr);

        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        PF_LayerDef frame = {0, pixels.data(), kWidth * 4, kWidth, kHeight, {}, {1, 1}, nullptr, 0};
        A_Err failed = A_Err_NONE;
        for (int i = 0; i < frames && failed == A_Err_NONE; ++i) {
            sae::FillFrame(pixels.data(), kWidth * 4, kWidth, kHeight, false, i,
                           sae::PictureStyle());
            const bool faultNow = i == 2;
            for (const bool sound : {true, false}) {
                const bool inject = faultNow && sound == row.sound;
                if (inject && row.call)
                    host->failingCalls[row.call] = A_Err_PARAMETER;
                if (inject && row.suite)
                    host->missingSuites.insert(row.suite);
                const A_Err err =
                    sound ? host->AddSound(module, i * kSamplesPerFrame, kSamplesPerFrame)
                          : host->AddFrame(module, i, &frame);
                host->failingCalls.clear();
                host->missingSuites.clear();
                EXPECT_EQ(err != A_Err_NONE, inject) << "frame " << i;
                if (err != A_Err_NONE) {
                    failed = err;
                    break;
                }
            }
        }
        EXPECT_EQ(failed, row.error);

        const size_t reports = host->reports().size();
        EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
        ASSERT_EQ(host->reports().size(), reports + 1);
        const std::string& report = host->reports().back();
        EXPECT_NE(report.find(std::string("After Effects failed a call while ") +
                              (row.sound ? "sound" : "a frame") + " was handed over (error " +
                              std::to_string(row.error) + ")"),
                  std::string::npos)
            << report;
        EXPECT_EQ(ReadFile(movie), "OLD MOVIE");
        EXPECT_TRUE(WorkFolders().empty());
        ExpectNoEncoderLeft();
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
        if (row.locksBalance)
            ExpectAllGivenBack();
    }
}

// An end that cannot reach the options handle still ends the render: it fails with the cause,
// the encoders are stopped before the callback returns and no private folder stays.
TEST_F(RenderFaults, EndWithoutTheOptionsHandleStopsTheRenderAndSaysWhy)
{
    setenv("FAKE_ROLE", "none", 1);
    struct Row {
        const char* what;
        const char* call;
        const char* suite;
        const char* words;
    } rows[] = {
        {"options handle not had", "AEGP_GetOutSpecOptionsHandle", nullptr,
         "failed a call at the end of the render (error 3)"},
        {"options handle not locked", "AEGP_LockMemHandle", nullptr,
         "failed a call at the end of the render (error 3)"},
        {"no IO Out suite", nullptr, kAEGPIOOutSuite,
         "failed a call at the end of the render (error 516)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string movie;
        sae::OutputModule* module = StartSmallRender(3, &movie);
        ASSERT_NE(module, nullptr);
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        PF_LayerDef frame = {0, pixels.data(), kWidth * 4, kWidth, kHeight, {}, {1, 1}, nullptr, 0};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(host->AddSound(module, i * kSamplesPerFrame, kSamplesPerFrame), A_Err_NONE);
            ASSERT_EQ(host->AddFrame(module, i, &frame), A_Err_NONE);
        }
        if (row.call)
            host->failingCalls[row.call] = A_Err_PARAMETER;
        if (row.suite)
            host->missingSuites.insert(row.suite);
        const size_t reports = host->reports().size();
        EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
        host->failingCalls.clear();
        host->missingSuites.clear();
        // Checked before the project closes: nothing may wait for that.
        ExpectNoEncoderLeft();
        EXPECT_TRUE(WorkFolders().empty());
        EXPECT_EQ(ReadFile(movie), "OLD MOVIE");
        ASSERT_EQ(host->reports().size(), reports + 1);
        EXPECT_NE(host->reports().back().find(row.words), std::string::npos)
            << host->reports().back();
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
        ExpectAllGivenBack();
    }
}

// A video encoder that stops reading but stays alive blocks the frame's write: the write still asks
// the host's abort check, and the user's cancel ends the render with nothing left behind.
TEST_F(RenderFaults, CancelWakesAFrameBlockedOnAnEncoderThatStoppedReading)
{
    setenv("FAKE_ROLE", "video", 1);
    setenv("FAKE_MODE", "hang", 1);
    sae::Composition comp;
    comp.width = 640;
    comp.height = 360;
    comp.frames = 3;
    sae::OutputSettings deep;
    deep.depth = 64;
    deep.soundRate = 0;
    sae::OutputModule* module = AddModule(mov, comp, deep);
    // The user cancels once the host has been asked a few times, while the write waits.
    int asked = 0;
    host->cancelRequested = [&asked]() { return ++asked > 3; };
    const std::string movie = outDir + "/stuck.mov";
    const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
    host->cancelRequested = nullptr;
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.framesDelivered, 0);
    EXPECT_EQ(r.endAdding, A_Err_NONE);
    EXPECT_TRUE(host->reports().empty());
    EXPECT_FALSE(ovttest::Exists(movie));
    EXPECT_FALSE(ovttest::Exists(movie + ".log"));
    EXPECT_TRUE(WorkFolders().empty());
    ExpectNoEncoderLeft();
    ExpectAllGivenBack();
}

// The user cancels while a frame is handed over, and a host call of that frame then fails before
// the module asked the abort check: the render ends cancelled, with no fault reported.
TEST_F(RenderFaults, HostCallFailingAfterTheUsersCancelIsNoFault)
{
    sae::Composition comp;
    comp.width = 64;
    comp.height = 48;
    comp.frames = 3;
    sae::OutputSettings quiet;
    quiet.soundRate = 0;
    sae::OutputModule* module = AddModule(mov, comp, quiet);
    bool cancelled = false;
    host->cancelRequested = [&cancelled]() { return cancelled; };
    host->onCall = [&](const std::string& name) {
        const bool inFrame = !host->callbacks().empty() && host->callbacks().back() == "AddFrame";
        if (inFrame && name == "AEGP_GetMemHandleSize" && !cancelled) {
            cancelled = true;
            host->failingNthCall[name] = {A_Err_PARAMETER, host->CallCount(name)};
        }
    };
    const std::string movie = outDir + "/cancelled.mov";
    const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
    host->cancelRequested = nullptr;
    host->onCall = nullptr;
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.endAdding, A_Err_NONE);
    EXPECT_TRUE(host->reports().empty()) << host->reports().front();
    EXPECT_FALSE(ovttest::Exists(movie));
    EXPECT_FALSE(ovttest::Exists(movie + ".log"));
    EXPECT_TRUE(WorkFolders().empty());
    ExpectNoEncoderLeft();
    ExpectAllGivenBack();
}

// After Effects hands an output module no abort check with its sound or at the end, so a cancel
// cannot reach an encoder that stopped reading sound, or one that does not end once its input is
// closed. What the user can do then is end that encoder: the callback it held returns, and the
// render fails with the cause, leaving nothing behind.
TEST_F(RenderFaults, EndingAStuckEncoderFreesTheCallbackItHeld)
{
    struct Row {
        const char* what;
        const char* mode;  // of the audio encoder
        bool atTheEnd;     // stuck at the end, else while sound is handed over
    } rows[] = {
        {"sound encoder that stops reading", "stall", false},
        {"sound encoder that does not end after its input", "hang", true},
    };
    const std::string stalled = tempHome.path() + "/stalled";
    setenv("FAKE_STALLED", stalled.c_str(), 1);
    setenv("FAKE_ROLE", "audio", 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        setenv("FAKE_MODE", row.mode, 1);
        ::remove(pids.c_str());
        ::remove(stalled.c_str());
        std::string movie;
        // Long enough for more sound than the encoder's pipe holds.
        sae::OutputModule* module = StartSmallRender(row.atTheEnd ? 3 : 300, &movie);
        ASSERT_NE(module, nullptr);

        // The user ends the stuck encoder (the stand-in's "sleep") once the host is held.
        std::atomic<bool> held{false};
        std::thread user([&] {
            ovttest::WaitUntil([&] { return held.load(); });
            const auto stuck = [&] {
                std::vector<pid_t> found;
                for (pid_t pid : ovttest::PidsIn(pids))
                    if (ovttest::Alive(pid) &&
                        ReadFile("/proc/" + std::to_string(pid) + "/comm") == "sleep\n")
                        found.push_back(pid);
                return found;
            };
            ovttest::WaitUntil([&] { return !stuck().empty(); });
            for (pid_t pid : stuck())
                kill(pid, SIGKILL);
        });
        A_Err failed = A_Err_NONE;
        if (row.atTheEnd) {
            std::vector<unsigned char> pixels(kWidth * kHeight * 4);
            PF_LayerDef frame = {0,  pixels.data(), kWidth * 4, kWidth, kHeight,
                                 {}, {1, 1},        nullptr,    0};
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(host->AddSound(module, i * kSamplesPerFrame, kSamplesPerFrame),
                          A_Err_NONE);
                EXPECT_EQ(host->AddFrame(module, i, &frame), A_Err_NONE);
            }
            held = true;
        } else {
            // More sound than the encoder's pipe holds, in one chunk.
            held = true;
            failed = host->AddSound(module, 0, 200 * kSamplesPerFrame);
            EXPECT_NE(failed, A_Err_NONE);
        }
        const size_t reports = host->reports().size();
        EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
        user.join();
        ASSERT_EQ(host->reports().size(), reports + 1);
        const std::string& report = host->reports().back();
        EXPECT_NE(report.find("Audio encoding failed: the encoder was killed by signal 9"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("Session log: " + movie + ".log"), std::string::npos) << report;
        EXPECT_EQ(ReadFile(movie), "OLD MOVIE");
        EXPECT_TRUE(WorkFolders().empty());
        ExpectNoEncoderLeft();
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
        ExpectAllGivenBack();
    }
    unsetenv("FAKE_STALLED");
}

// The host may make an empty file at the output path before the render: a finished movie takes its
// place, and a failed render leaves nothing there.
TEST_F(RenderFaults, PlaceholderOfTheHostGivesWayToTheMovieOrGoes)
{
    setenv("FAKE_ROLE", "none", 1);
    struct Row {
        const char* what;
        int width;  // Hap needs a multiple of 4
        bool ok;
    } rows[] = {{"finished render", 64, true}, {"refused render", 66, false}};
    host->createPlaceholder = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sae::Composition comp;
        comp.width = row.width;
        comp.height = 36;
        comp.frames = 3;
        sae::OutputModule* module = AddModule(mov, comp);
        host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                                  i.videoCodec = OVT_CODEC_HAP;
                              })));
        const std::string movie = outDir + "/held.mov";
        const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
        EXPECT_EQ(r.ok(), row.ok);
        if (row.ok)
            EXPECT_EQ(ovttest::StreamField(ovttest::Probe(movie), "video", "nb_read_frames"), "3");
        else
            EXPECT_FALSE(ovttest::Exists(movie));
        EXPECT_TRUE(WorkFolders().empty());
        ::remove(movie.c_str());
        ::remove((movie + ".log").c_str());
    }
    ExpectNoEncoderLeft();
    ExpectAllGivenBack();
}

// The same road without a fault: the finished movie takes the place of the file that was there,
// and nothing else stays.
TEST_F(RenderFaults, SoundRenderReplacesTheFileThatWasThere)
{
    setenv("FAKE_ROLE", "none", 1);
    sae::Composition comp;
    comp.width = 64;
    comp.height = 36;
    comp.frames = 6;
    sae::OutputModule* module = AddModule(mov, comp);
    const std::string movie = outDir + "/clip.mov";
    WriteFile(movie, "OLD MOVIE");
    const sae::RenderResult r = host->Render(host->queue().back().get(), module, movie);
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(host->reports().empty());
    EXPECT_EQ(Listing(outDir), std::vector<std::string>{"clip.mov"});
    const auto probe = ovttest::Probe(movie);
    EXPECT_EQ(ovttest::StreamField(probe, "video", "nb_read_frames"), "6");
    EXPECT_EQ(ovttest::StreamField(probe, "audio", "channels"), "2");
    ExpectNoEncoderLeft();
    ExpectAllGivenBack();
}

}  // namespace

// Renders that stop before anything is encoded: formats the encoder cannot take, frames the
// session cannot read, callbacks out of order and failing host calls. Each must end with a clear
// report, no movie, no encoder left and every handle given back.
#include "OutmodTestSupport.h"

namespace {

using namespace outmod;

class RenderStops : public OutmodTest {
public:
    void SetUp() override
    {
        OutmodTest::SetUp();
        // No test here encodes: an encoder that is started exits at once.
        setenv("FFTORLIN_FFMPEG", "/bin/true", 1);
    }
    void TearDown() override
    {
        OutmodTest::TearDown();
        unsetenv("FFTORLIN_FFMPEG");
    }

    sae::Composition Small() const
    {
        sae::Composition comp;
        comp.width = 32;
        comp.height = 18;
        comp.frames = 2;
        return comp;
    }
    sae::OutputSettings Silent() const
    {
        sae::OutputSettings s;
        s.soundRate = 0;
        return s;
    }
};

TEST_F(RenderStops, AudioFormatTheEncoderCannotTakeStopsBeforeAnyEncoderStarts)
{
    NewHost(false);
    ASSERT_EQ(host->Register(124, 5), A_Err_NONE);
    const char* const format = "audio format cannot be encoded";
    struct Case {
        const char* what;
        A_long sampleSize;
        A_long encoding;
        A_long channels;
        const char* words;
    } cases[] = {{"3-byte samples", 3, AEIO_E_SIGNED_PCM, 2, format},
                 {"unknown encoding", 2, 7, 2, format},
                 {"2-byte float", 2, AEIO_E_SIGNED_FLOAT, 2, format},
                 // Read as mono, six channels would come out as noise.
                 {"six channels", 2, AEIO_E_SIGNED_PCM, 6, "sound has 6 channels"},
                 {"four float channels", 4, AEIO_E_SIGNED_FLOAT, 4, "sound has 4 channels"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sae::OutputSettings settings;
        settings.sampleSize = c.sampleSize;
        settings.encoding = c.encoding;
        settings.channels = c.channels;
        sae::OutputModule* module = AddModule(host->FindModule("Ovelta .mov"), Small(), settings);
        const sae::RenderResult r =
            host->Render(host->queue().back().get(), module, outDir + "/clip.mov");
        EXPECT_EQ(r.startAdding, A_Err_GENERIC);
        EXPECT_EQ(r.framesDelivered, 0);
        EXPECT_EQ(r.endAdding, A_Err_GENERIC);
        ASSERT_FALSE(host->reports().empty());
        EXPECT_NE(host->reports().back().find(c.words), std::string::npos)
            << host->reports().back();
        EXPECT_NE(host->reports().back().find(LastLogPath()), std::string::npos)
            << host->reports().back();
        EXPECT_TRUE(Listing(outDir).empty());
        EXPECT_FALSE(HasChildren());
        // The log says where it ran: the host version comes from the API version.
        const std::string log = ReadFile(LastLogPath());
        EXPECT_NE(log.find("(124.050)"), std::string::npos) << log;
        EXPECT_NE(log.find(c.words), std::string::npos) << log;
    }
    ExpectAllGivenBack();
}

// Options that fail their check (a flipped byte in a saved project, a record cut short) are not
// the user's choice: the module says so where the host shows the format, and a render is refused
// before any encoder starts instead of writing the defaults into another file than the one named.
TEST_F(RenderStops, DamagedOptionsAreShownAsDamagedAndNeverRendered)
{
    std::vector<unsigned char> flipped =
        Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_HAP; }));
    flipped[40] ^= 0x01;
    std::vector<unsigned char> cut(10, 0x5A);
    for (const std::vector<unsigned char>* bytes : {&flipped, &cut}) {
        SCOPED_TRACE(bytes->size());
        sae::OutputModule* module = AddModule(mov, Small(), Silent());
        host->SetOptionsBytes(module, *bytes);
        AEIO_Verbiage verbiage = {};
        ASSERT_EQ(host->OutputInfo(module, &verbiage), A_Err_NONE);
        EXPECT_STREQ(verbiage.type, "Damaged settings");
        EXPECT_NE(std::string(verbiage.sub_type).find("damaged"), std::string::npos);
        EXPECT_EQ(std::string(verbiage.type).find("Hap"), std::string::npos);
        // The Describe command writes what the host shows.
        A_Boolean handled = 0;
        ASSERT_EQ(host->RunMenu("Describe Codecs in RQ Comments", &handled), A_Err_NONE);
        const std::string& comment = host->queue().back()->comment;
        EXPECT_NE(comment.find("damaged"), std::string::npos) << comment;
        EXPECT_EQ(comment.find("Hap"), std::string::npos) << comment;

        const size_t reports = host->reports().size();
        EXPECT_EQ(host->StartRender(module, outDir + "/c1.mov"), A_Err_GENERIC);
        EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
        ASSERT_EQ(host->reports().size(), reports + 1);
        EXPECT_NE(host->reports().back().find("choose the codec again"), std::string::npos)
            << host->reports().back();
        for (const std::string& name : Listing(outDir))
            EXPECT_EQ(name.find(".mp4"), std::string::npos) << name;
        EXPECT_FALSE(ovttest::Exists(outDir + "/c1.mov"));
        // Saved again, the options stay damaged: resealed, they would pass for a choice.
        std::vector<unsigned char> flat;
        ASSERT_EQ(host->FlatOptions(module, &flat), A_Err_NONE);
        EXPECT_FALSE(CheckValueVerifies(RecordOf(flat)));
    }
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

// The movie lands at the path After Effects named, or the render is refused before an encoder
// starts: a codec whose container is not the module's would write a file the host never finds.
// The report names the path the host renders to and the codec by its own name, never the file the
// codec would have made.
TEST_F(RenderStops, CodecOfAnotherContainerIsRefusedBeforeAnythingIsWritten)
{
    struct Row {
        const char* what;
        OVT_PLUGIN_TYPE module;
        OVT_PLUGIN_TYPE container;  // of the record
        OVTCODECS codec;
        const char* asked;
        const char* written;  // what the codec would have made
        const char* words;
    } rows[] = {
        // No module writes GIF files: none is offered in its place.
        {"GIF in the .mov module", OVT_PLUGIN_MOV, OVT_PLUGIN_MOV, OVT_CODEC_GIF, "e.mov", "e.gif",
         "GIF cannot be rendered from After Effects: Ovelta has no GIF output module"},
        {"GIF in the .mp4 module", OVT_PLUGIN_MP4, OVT_PLUGIN_MP4, OVT_CODEC_GIF, "f.mp4", "f.gif",
         "GIF cannot be rendered from After Effects: Ovelta has no GIF output module"},
        {"a .mov ProRes record in the .mp4 module", OVT_PLUGIN_MP4, OVT_PLUGIN_MOV,
         OVT_CODEC_PRORES_HQ, "b.mp4", "b.mov",
         "The codec chosen, Apple ProRes 422 (HQ), writes .mov files"},
        {"a .mov Hap Q record in the .mp4 module", OVT_PLUGIN_MP4, OVT_PLUGIN_MOV, OVT_CODEC_HAP_Q,
         "c1.mp4", "c1.mov", "The codec chosen, Hap Q, writes .mov files"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        sae::OutputModule* module =
            AddModule(row.module == OVT_PLUGIN_MP4 ? mp4 : mov, Small(), Silent());
        host->SetOptionsBytes(module, Stored(Record(row.container, [&](wxCodecInfo& i) {
                                  i.videoCodec = row.codec;
                              })));
        const size_t reports = host->reports().size();
        const std::string asked = outDir + "/" + row.asked;
        const std::string written = outDir + "/" + row.written;
        EXPECT_EQ(host->StartRender(module, asked), A_Err_GENERIC);
        EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
        ASSERT_EQ(host->reports().size(), reports + 1);
        const std::string& report = host->reports().back();
        EXPECT_EQ(report.substr(0, report.find('\n')), "Ovelta could not render " + asked + ".")
            << report;
        EXPECT_NE(report.find(row.words), std::string::npos) << report;
        EXPECT_NE(report.find("renders this output to " + asked + "."), std::string::npos)
            << report;
        EXPECT_EQ(report.find(written), std::string::npos) << report;
        EXPECT_EQ(report.find("(Ovelta)"), std::string::npos) << report;
        EXPECT_FALSE(ovttest::Exists(written));
        EXPECT_FALSE(ovttest::Exists(asked));
    }
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

TEST_F(RenderStops, FramesTheSessionCannotReadAreRefused)
{
    sae::OutputSettings shortRows = Silent();
    shortRows.rowPadding = -4;
    sae::OutputModule* module = AddModule(mov, Small(), shortRows);
    sae::RenderResult r = host->Render(host->queue().back().get(), module, outDir + "/rows.mov");
    EXPECT_EQ(r.startAdding, A_Err_NONE);
    EXPECT_EQ(r.firstFailure, A_Err_GENERIC);
    EXPECT_EQ(r.framesDelivered, 0);
    EXPECT_EQ(r.endAdding, A_Err_GENERIC);
    ASSERT_EQ(host->reports().size(), 1u);
    EXPECT_NE(host->reports()[0].find("rows of 124 bytes"), std::string::npos)
        << host->reports()[0];

    // A frame without pixels, and one of another size than the output.
    std::vector<unsigned char> pixels(64 * 36 * 4);
    PF_LayerDef noPixels = {0, nullptr, 32 * 4, 32, 18, {}, {1, 1}, nullptr, 0};
    PF_LayerDef tooBig = {0, pixels.data(), 64 * 4, 64, 36, {}, {1, 1}, nullptr, 0};
    for (const PF_LayerDef* frame : {&noPixels, &tooBig}) {
        module = AddModule(mov, Small(), Silent());
        ASSERT_EQ(host->StartRender(module, outDir + "/frame.mov"), A_Err_NONE);
        EXPECT_EQ(host->AddFrame(module, 0, frame), A_Err_GENERIC);
        EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
    }
    EXPECT_NE(host->reports()[1].find("frame without pixels"), std::string::npos);
    EXPECT_NE(host->reports()[2].find("64 x 36 pixels for an output of 32 x 18"), std::string::npos)
        << host->reports()[2];
    // Only the session logs the reports name are left.
    EXPECT_EQ(Listing(outDir), (std::vector<std::string>{"frame.mov.log", "rows.mov.log"}));
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

// 32768 x 32768 at 16 bits per channel needs 8 GiB of conversion buffer: asked for in full, never
// cut to 32 bits (which would give a buffer of 0 bytes and a conversion far past its end).
TEST_F(RenderStops, DeepFrameOfMaximumSizeAsksForItsWholeBuffer)
{
    sae::Composition huge = Small();
    huge.width = 32768;
    huge.height = 32768;
    sae::OutputSettings deep = Silent();
    deep.depth = 64;
    sae::OutputModule* module = AddModule(mov, huge, deep);
    // H.264 takes no picture this large; ProRes 4444 does.
    host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                              i.videoCodec = OVT_CODEC_PRORES_4444;
                          })));
    host->memory().SetAllocationLimit(1ull << 30);
    ASSERT_EQ(host->StartRender(module, outDir + "/huge.mov"), A_Err_NONE);
    // The conversion is refused before a pixel is read, so a token buffer stands for the frame.
    std::vector<unsigned char> token(64);
    PF_LayerDef frame = {
        PF_WorldFlag_DEEP, token.data(), 32768 * 8, 32768, 32768, {}, {1, 1}, nullptr, 0};
    EXPECT_EQ(host->AddFrame(module, 0, &frame), A_Err_GENERIC);
    EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
    const std::vector<AEGP_MemSize>& asked = host->memory().requests();
    EXPECT_NE(std::find(asked.begin(), asked.end(), 8589934592ull), asked.end());
    ASSERT_EQ(host->reports().size(), 1u);
    EXPECT_NE(host->reports()[0].find("Can't initiate memory 8589934592"), std::string::npos)
        << host->reports()[0];
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

// A conversion buffer the host makes but cannot lock is recorded as the render's failure and given
// back at once.
TEST_F(RenderStops, BufferThatCannotBeLockedIsGivenBack)
{
    sae::OutputSettings deep = Silent();
    deep.depth = 64;
    sae::OutputModule* module = AddModule(mov, Small(), deep);
    ASSERT_EQ(host->StartRender(module, outDir + "/locked.mov"), A_Err_NONE);
    // The lock that follows the buffer's making fails.
    host->onCall = [&](const std::string& name) {
        if (name == "AEGP_NewMemHandle")
            host->failingCalls["AEGP_LockMemHandle"] = A_Err_ALLOC;
        else if (name != "AEGP_LockMemHandle")
            host->failingCalls.clear();
    };
    std::vector<unsigned char> pixels(32 * 18 * 8);
    PF_LayerDef frame = {PF_WorldFlag_DEEP, pixels.data(), 32 * 8, 32, 18, {}, {1, 1}, nullptr, 0};
    EXPECT_EQ(host->AddFrame(module, 0, &frame), A_Err_GENERIC);
    host->onCall = nullptr;
    host->failingCalls.clear();
    EXPECT_EQ(host->memory().live(), 1) << "only the options handle";
    EXPECT_EQ(host->EndRender(module), A_Err_GENERIC);
    ASSERT_EQ(host->reports().size(), 1u);
    EXPECT_NE(host->reports()[0].find("Can't lock memory 4608"), std::string::npos)
        << host->reports()[0];
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

// The session expects the frames After Effects delivers. The 16.16 rate of an NTSC composition is
// rounded down, so rate times duration falls a hair short of the whole count; cut down, the count
// would lose a frame, and the session would drop that frame's sound as past the end.
TEST_F(RenderStops, ExpectedFrameCountIsWhatTheHostDelivers)
{
    WriteSettings("writeLog=1\n");
    struct Case {
        long long rateNum, rateDen;
        int frames;
    } cases[] = {{24000, 1001, 12}, {30000, 1001, 300}, {60000, 1001, 1}, {30, 1, 300}, {25, 1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rateNum) + "/" + std::to_string(c.rateDen));
        sae::Composition comp = Small();
        comp.rateNum = c.rateNum;
        comp.rateDen = c.rateDen;
        comp.frames = c.frames;
        sae::OutputModule* module = AddModule(mov, comp, Silent());
        const std::string movie = outDir + "/count.mov";
        ASSERT_EQ(host->StartRender(module, movie), A_Err_NONE);
        host->EndRender(module);
        const std::string log = ReadFile(movie + ".log");
        EXPECT_NE(log.find("Expecting frames count : " + std::to_string(c.frames) + "\r"),
                  std::string::npos)
            << log;
        ::remove((movie + ".log").c_str());
    }
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

TEST_F(RenderStops, FramesAndSoundOutsideARenderHaveNowhereToGo)
{
    sae::OutputModule* module = AddModule(mov, Small());
    std::vector<unsigned char> pixels(32 * 18 * 4);
    PF_LayerDef frame = {0, pixels.data(), 32 * 4, 32, 18, {}, {1, 1}, nullptr, 0};
    EXPECT_EQ(host->AddFrame(module, 0, &frame), A_Err_GENERIC);
    EXPECT_EQ(host->AddSound(module, 0, 1024), A_Err_GENERIC);
    EXPECT_EQ(host->EndRender(module), A_Err_NONE);
    EXPECT_TRUE(host->reports().empty());
    ExpectAllGivenBack();
}

// A host call that fails at the start stops the render, and the render says why, whichever call
// it was: before the render's session exists (the paths, the options handle and its copy) the
// start ends the render at once, its cause in the session log and told to the host with the log's
// path; later, the end tells it. Either way every handle comes back and no movie, temporary or
// private folder stays.
TEST_F(RenderStops, FailingHostCallAtTheStartGivesEveryHandleBackAndTellsWhy)
{
    const std::string movieLog = outDir + "/start.mov.log";
    const std::string early = "failed a call at the start of the render (error 3 from ";
    struct Row {
        const char* call;
        long nth;           // which of the start's calls of that name fails
        const char* suite;  // or: a suite that cannot be had
        bool reopened;      // the handle has no session of its own (a project reopened)
        std::string cause;  // reported
        bool logBesideMovie;
        bool toldAtStart;  // no handle holds the render: it ends at once
    } rows[] = {
        // Before the render exists, in the order the start asks.
        {"AEGP_GetProjectByIndex", 1, nullptr, false, early + "AEGP_GetProjectByIndex)", false,
         true},
        {"AEGP_GetProjectPath", 1, nullptr, false, early + "AEGP_GetProjectPath)", false, true},
        {"AEGP_GetMemHandleSize", 1, nullptr, false, early + "AEGP_GetMemHandleSize)", false, true},
        {"AEGP_LockMemHandle", 1, nullptr, false, early + "AEGP_LockMemHandle)", false, true},
        {"AEGP_GetOutSpecFilePath", 1, nullptr, false, early + "AEGP_GetOutSpecFilePath)", false,
         true},
        {"AEGP_GetMemHandleSize", 2, nullptr, false, early + "AEGP_GetMemHandleSize)", false, true},
        {"AEGP_LockMemHandle", 2, nullptr, false, early + "AEGP_LockMemHandle)", false, true},
        {"AEGP_GetOutSpecOptionsHandle", 1, nullptr, false, early + "AEGP_GetOutSpecOptionsHandle)",
         false, true},
        {"AEGP_NewMemHandle", 1, nullptr, false, early + "AEGP_NewMemHandle)", false, true},
        {"AEGP_GetMemHandleSize", 3, nullptr, false, early + "AEGP_GetMemHandleSize)", false, true},
        {"AEGP_LockMemHandle", 3, nullptr, false, early + "AEGP_LockMemHandle)", false, true},
        {"AEGP_LockMemHandle", 4, nullptr, false, early + "AEGP_LockMemHandle)", false, true},
        {nullptr, 0, kAEGPProjSuite, false,
         "could not provide a suite the render needs (error 516)", false, true},
        {nullptr, 0, kAEGPMemorySuite, false,
         "could not provide a suite the render needs (error 516)", false, true},
        // Once the render exists.
        {"AEGP_GetOutSpecDuration", 1, nullptr, false,
         "could not describe the output to render (error 3)", false, false},
        {"AEGP_GetOutSpecSoundEncoding", 1, nullptr, false,
         "could not describe the output to render (error 3)", false, false},
        {"AEGP_SetOutSpecOptionsHandle", 1, nullptr, false,
         "failed a call at the start of the render (error 3)", true, false},
        {"AEGP_SetOutSpecOptionsHandle", 1, nullptr, true,
         "failed a call at the start of the render (error 3)", true, true},
        // A release the host refuses leaves the handle locked: the output path, the project path,
        // the options handle and its copy are each freed or kept only once the host let go.
        {"AEGP_UnlockMemHandle", 1, nullptr, false,
         "failed a call at the start of the render (error 3)", true, false},
        {"AEGP_UnlockMemHandle", 2, nullptr, false,
         "failed a call at the start of the render (error 3)", true, false},
        {"AEGP_UnlockMemHandle", 3, nullptr, false,
         "failed a call at the start of the render (error 3)", true, false},
        {"AEGP_UnlockMemHandle", 4, nullptr, false,
         "failed a call at the start of the render (error 3)", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.call ? row.call : row.suite) + " " + std::to_string(row.nth) +
                     (row.reopened ? " (reopened)" : ""));
        sae::OutputModule* module = AddModule(mov, Small(), Silent());
        if (row.reopened)
            host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV)));
        const AEGP_MemHandle before = module->options;
        const size_t reports = host->reports().size();
        if (row.call)
            host->failingNthCall[row.call] = {A_Err_PARAMETER, host->CallCount(row.call) + row.nth};
        if (row.suite)
            host->missingSuites.insert(row.suite);
        EXPECT_EQ(host->StartRender(module, outDir + "/start.mov"), A_Err_GENERIC);
        host->failingNthCall.clear();
        host->missingSuites.clear();
        EXPECT_EQ(host->reports().size(), reports + (row.toldAtStart ? 1 : 0));
        // The handle installed is the one that holds the session: the old one, or its copy.
        EXPECT_TRUE(host->memory().IsLive(module->options));
        if (row.toldAtStart || std::string(row.call) == "AEGP_SetOutSpecOptionsHandle") {
            EXPECT_EQ(module->options, before);
        }

        const A_Err end = host->EndRender(module);
        EXPECT_EQ(end, row.toldAtStart ? A_Err_NONE : A_Err_GENERIC);
        ASSERT_EQ(host->reports().size(), reports + 1);
        const std::string& report = host->reports().back();
        EXPECT_NE(report.find(row.cause), std::string::npos) << report;
        const std::string log = row.logBesideMovie ? movieLog : LastLogPath();
        EXPECT_NE(report.find("Session log: " + log), std::string::npos) << report;
        EXPECT_NE(ReadFile(log).find(row.cause), std::string::npos) << log;
        EXPECT_EQ(Listing(outDir), row.logBesideMovie ? std::vector<std::string>{"start.mov.log"}
                                                      : std::vector<std::string>{});
        ::remove(movieLog.c_str());
        EXPECT_EQ(host->memory().locksHeld(), 0) << host->BalanceText();
    }
    EXPECT_FALSE(HasChildren());
    ExpectAllGivenBack();
}

}  // namespace

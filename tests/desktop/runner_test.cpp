// ovelta-runner under the display: the dialog opens on its Settings tab, a scripted user closes it,
// and the record printed on standard error holds the options chosen.
#include "RunnerTestSupport.h"
#include "ovtTestProtect.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace runnertest;

// The record a run without changes prints: the defaults, container MOV, host Desktop, sealed.
std::string DefaultParameters()
{
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_Default(&record);
    ovtOS_SetSlot(&record, OVT_OS_WAS_RESET, 0);
    ovtOS_ChangePluginExt(&record, OVT_PLUGIN_MOV);
    ovtOS_ChangeHost(&record, OVT_HOST_DESKTOP);
    ovtOS_Seal(&record);
    std::string text;
    if (!ovtOS_ToEPSTR(&record, &text))
        ADD_FAILURE() << "record could not be written as text";
    return text;
}

TEST_F(RunnerTest, ConfirmedChoicesArePrinted)
{
    const RunResult run = RunRunner("tab 0\n"
                                    "codec 8\n"
                                    "radio 1016\n"
                                    "choice 1045 VR180 - Monoscopic\n"
                                    "radio 1040\n"
                                    "tab 1\n"
                                    "check 1064 1\n"
                                    "ok\n");
    EXPECT_EQ(run.code(), 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Ovelta v1.11.2 build506\n"
                            "No -encodingParamsID will take default encoding parameters\n",
                            0),
              0u)
        << run.err;
    EXPECT_EQ(run.err.back(), '}') << "no line break after the record";

    const PrintedRecord printed = LastRecord(run.err);
    ASSERT_TRUE(printed.found) << run.err;
    EXPECT_EQ(printed.parameters.size(), 352u);

    std::string text = printed.parameters;
    ovtOptionsSealed record;
    ASSERT_TRUE(ovtOS_FromEPSTR(&text, &record)) << "the check value must match";
    wxCodecInfo info;
    ovtOS_ToCodecInfo(&record, &info, false);
    EXPECT_EQ(info.videoCodec, OVT_CODEC_PRORES_4444);
    EXPECT_EQ(info.alphaDepth8, 1);
    EXPECT_EQ(info.vrMeta, 6u);
    EXPECT_EQ(info.audioCodec, 3u);
    EXPECT_EQ(info.container, OVT_PLUGIN_MOV);
    EXPECT_EQ(info.host, OVT_HOST_DESKTOP);
    EXPECT_EQ(info.initialised, 1);
    EXPECT_EQ(info.wasReset, 0);
    // The description is the summary of exactly these options.
    wxCodecInfo_SetInfo(&info);
    EXPECT_EQ(printed.description, wxString(info.shortCodecText).utf8_string());
    EXPECT_EQ(printed.description.rfind("ProRes 4444 A8", 0), 0u) << printed.description;

    // OK saved the Settings page, XMP off as the tool shows it.
    std::ifstream config(tempHome.configHome() + "/Brenvik/Ovelta/Config.ini");
    const std::string saved((std::istreambuf_iterator<char>(config)),
                            std::istreambuf_iterator<char>());
    EXPECT_NE(saved.find("writeLog=1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("enableXmp=0"), std::string::npos) << saved;
}

TEST_F(RunnerTest, CancelledRunPrintsTheDefaults)
{
    // Arguments of any kind change nothing.
    const std::vector<std::vector<std::string>> argumentSets = {
        {}, {"-encodingParamsID", DefaultParameters().substr(0, 40), "--anything"}};
    for (const auto& args : argumentSets) {
        for (const char* ending : {"cancel", "escape", "close"}) {
            const RunResult run = RunRunner(std::string("tab 0\ncodec 15\n") + ending + "\n", args);
            EXPECT_EQ(run.code(), 0) << ending;
            const PrintedRecord printed = LastRecord(run.err);
            ASSERT_TRUE(printed.found) << run.err;
            EXPECT_EQ(printed.parameters, DefaultParameters()) << ending;
            EXPECT_EQ(printed.description, "H264 Q=70 S=5") << ending;
        }
    }
    // OK without a change prints the same parameters.
    const PrintedRecord confirmed = LastRecord(RunRunner("ok\n").err);
    EXPECT_EQ(confirmed.parameters, DefaultParameters());
}

// A script named by a folder is no script: the dialog is cancelled and the tool ends as after any
// cancel, with the default record.
TEST_F(RunnerTest, ScriptNamingAFolderCancels)
{
    const std::string folder = tempHome.path() + "/scripts";
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const RunResult run = RunRunnerWithScriptAt(folder);
    EXPECT_EQ(run.code(), 0) << run.err;
    EXPECT_NE(run.err.find("ovelta dialog script: " + folder + ":0: is a folder, not a file"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(LastRecord(run.err).parameters, DefaultParameters()) << run.err;
}

// Without a display nobody was asked: no record that could pass for a cancelled dialog, a reason,
// and a failure exit.
TEST_F(RunnerTest, NoDisplayIsAFailureNotACancel)
{
    const RunResult run =
        RunProgram({BinDir() + "/ovelta-runner"},
                   {"HOME=" + tempHome.path(), "XDG_CONFIG_HOME=" + tempHome.configHome(),
                    "DISPLAY=", "WAYLAND_DISPLAY=", "GDK_BACKEND=x11", "NO_AT_BRIDGE=1"});
    ASSERT_TRUE(run.exited()) << run.err;
    EXPECT_NE(run.code(), 0) << run.err;
    EXPECT_NE(run.err.find("ovelta-runner: no dialog could be shown"), std::string::npos)
        << run.err;
    EXPECT_FALSE(LastRecord(run.err).found) << run.err;
    EXPECT_EQ(run.err.find("encoding_params_id"), std::string::npos) << run.err;
}

// OK that cannot keep the settings says which file and why on standard error, still prints the
// chosen record, and exits 3; Cancel saves nothing and says nothing. Protection that holds for the
// super-user too (the immutable attribute) stands in for permissions where the tests run as root.
TEST_F(RunnerTest, SettingsThatCannotBeSavedAreReported)
{
    const std::string folder = tempHome.configHome() + "/Brenvik/Ovelta";
    const std::string config = folder + "/Config.ini";
    const std::string plain = tempHome.path() + "/plain-file";
    const std::string refused = std::strerror(geteuid() == 0 ? EPERM : EACCES);
    const struct {
        const char* what;
        bool linkUnderAFile;  // Config.ini leads under a regular file
        std::string protect;  // made unwritable during the run
        const char* ending;
        std::string cause;  // empty: nothing reported, exit 0
    } cases[] = {
        {"read-only settings file", false, config, "ok", refused},
        {"read-only settings folder", false, folder, "ok", refused},
        {"link under a regular file", true, "", "ok", "it is a link that leads nowhere"},
        {"cancelled", true, "", "cancel", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ovttest::RemoveTree(tempHome.configHome() + "/Brenvik");
        ASSERT_TRUE(MakeFolders(folder));
        const std::string text = "version=11102\n";
        if (c.linkUnderAFile) {
            ASSERT_TRUE(WriteFile(plain, "a file, not a folder"));
            ASSERT_EQ(symlink((plain + "/Config.ini").c_str(), config.c_str()), 0);
        } else {
            ASSERT_TRUE(WriteFile(config, text));
        }
        std::unique_ptr<WriteProtected> guard;
        if (!c.protect.empty()) {
            guard = std::make_unique<WriteProtected>(c.protect);
            if (!guard->active()) {
                std::printf("skipped: no way to protect %s here\n", c.protect.c_str());
                continue;
            }
        }
        const RunResult run = RunRunner(std::string("tab 0\ncodec 7\n") + c.ending + "\n");
        guard.reset();

        const std::string message =
            "ovelta-runner: The settings could not be saved to " + config + ": " + c.cause + ".\n";
        const PrintedRecord printed = LastRecord(run.err);
        ASSERT_TRUE(printed.found) << run.err;
        if (c.cause.empty()) {
            EXPECT_EQ(run.code(), 0) << run.err;
            EXPECT_EQ(run.err.find("could not be saved"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.code(), 3) << run.err;
        EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
        EXPECT_EQ(printed.description.rfind("ProRes HQ", 0), 0u) << printed.description;
        if (!c.linkUnderAFile) {
            EXPECT_EQ(ReadFile(config), text);
        }
    }
}

}  // namespace

// The codec button with the real codec settings dialog, played by a dialog script: what each way
// of closing it stores with the preset, what the host is answered, that the GUI library is ended
// again afterwards, and a movie exported from the shell with the codec chosen in the dialog.
#include <sys/wait.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/eventfilter.h>
#include <wx/window.h>

#include <fstream>
#include <functional>
#include <utility>

#include "DialogIds.h"
#include "PremiereTestSupport.h"
#include "ovtTestFiles.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"

using namespace prtest;
using prhost::Host;

namespace {

class CodecDialog : public PremiereTest {
protected:
    void SetUp() override
    {
        // The dialog's update check must never leave the machine.
        setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
        PremiereTest::SetUp();
    }
    void TearDown() override { unsetenv("OVELTA_DIALOG_SCRIPT"); }

    // The steps the user takes in the next dialog.
    void Script(const std::string& steps)
    {
        const std::string path = tempHome.path() + "/dialog-script.txt";
        std::ofstream(path) << steps;
        setenv("OVELTA_DIALOG_SCRIPT", path.c_str(), 1);
    }

    // Opens the instance with H.264 options, whose alpha parameter is disabled.
    void OpenWithH264()
    {
        const std::vector<unsigned char> options =
            Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_H264; });
        Open(&options);
        ASSERT_EQ(host.Find("ADBEBvRenderAlpha")->values.disabled, 1);
    }

    int Stores() const { return stores_; }
    void CountStores()
    {
        host.onParamCall = [this](const std::string& function, const std::string& id) {
            stores_ += function == "SetArbData" && id == kCodecButton;
        };
    }

private:
    int stores_ = 0;
};

struct AnswerCase {
    const char* name;
    const char* script;
    bool storingRefused;
    prSuiteError result;
    OVTCODECS stored;
};

std::ostream& operator<<(std::ostream& o, const AnswerCase& c) { return o << c.name; }

class DialogAnswers : public CodecDialog, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(DialogAnswers, StoreTheWholeRecordOnlyOnOk)
{
    const AnswerCase& c = GetParam();
    OpenWithH264();
    host.faults.failSetArbData = c.storingRefused;
    Script(c.script);
    EXPECT_EQ(host.Button(kCodecButton), c.result);
    EXPECT_EQ(wxApp::GetInstance(), nullptr) << "the GUI library is still running";

    ASSERT_EQ(host.Find(kCodecButton)->data.size(), sizeof(ovtOptionsSealed));
    wxCodecInfo stored;
    ASSERT_TRUE(StoredOptions(host, &stored));
    EXPECT_EQ(stored.videoCodec, c.stored);
    // "Export Alpha Channel" follows the stored codec.
    EXPECT_EQ(host.Find("ADBEBvRenderAlpha")->values.disabled, c.stored == OVT_CODEC_H264 ? 1 : 0);

    // The dialog is closed again: the next press reaches it.
    host.faults.failSetArbData = false;
    CountStores();
    Script("cancel\n");
    EXPECT_EQ(host.Button(kCodecButton), exportReturn_ButtonCancelled);
    EXPECT_EQ(Stores(), 1);  // the record read for the dialog, written back unchanged
    ExpectBalancedClose();
}

INSTANTIATE_TEST_SUITE_P(
    Closing, DialogAnswers,
    ::testing::Values(AnswerCase{"OkWithAnotherCodec", "codec 8\nok\n", false,
                                 exportReturn_ParamsChanged, OVT_CODEC_PRORES_4444},
                      AnswerCase{"Cancel", "codec 8\ncancel\n", false, exportReturn_ButtonCancelled,
                                 OVT_CODEC_H264},
                      AnswerCase{"Escape", "codec 8\nescape\n", false, exportReturn_ButtonCancelled,
                                 OVT_CODEC_H264},
                      AnswerCase{"CloseBox", "codec 8\nclose\n", false,
                                 exportReturn_ButtonCancelled, OVT_CODEC_H264},
                      AnswerCase{"OkButStoringRefused", "codec 8\nok\n", true,
                                 exportReturn_ButtonCancelled, OVT_CODEC_H264}),
    [](const ::testing::TestParamInfo<AnswerCase>& i) { return std::string(i.param.name); });

// A preset stored before the record grew, not migrated yet: the dialog's answer is stored whole.
TEST_F(CodecDialog, OkOverAShorterRecordStoresAllOfIt)
{
    OpenWithH264();
    std::vector<unsigned char> old =
        Options([](wxCodecInfo& i) { i.videoCodec = OVT_CODEC_PRORES_HQ; });
    old.resize(8 + 184);
    const uint64_t version = 13;
    std::memcpy(&old[OVT_OS_VERSION], &version, sizeof version);
    const uint64_t check = ComputeHash(old.data() + 8, 184);
    std::memcpy(old.data(), &check, sizeof check);
    ASSERT_TRUE(host.SetData(kCodecButton, old));

    Script("codec 10\nok\n");
    EXPECT_EQ(host.Button(kCodecButton), exportReturn_ParamsChanged);
    ASSERT_EQ(host.Find(kCodecButton)->data.size(), 264u);
    wxCodecInfo stored;
    ASSERT_TRUE(StoredOptions(host, &stored));
    EXPECT_EQ(stored.videoCodec, OVT_CODEC_HAP_Q);
    EXPECT_EQ(stored.optionsVersion, 22u);
    ExpectBalancedClose();
}

// OK that cannot save the global settings is a warning event naming the file and the cause; the
// chosen options are stored with the preset all the same. A save that works, and Cancel, post none.
TEST_F(CodecDialog, SettingsThatCannotBeSavedAreAWarning)
{
    const std::string folder = tempHome.configHome() + "/Brenvik/Ovelta";
    const std::string config = folder + "/Config.ini";
    const std::string plain = tempHome.path() + "/plain-file";
    const struct {
        const char* what;
        bool unsavable;  // Config.ini is a link into a path under a regular file
        const char* script;
        prSuiteError result;
    } cases[] = {
        {"OK, saved", false, "codec 8\nok\n", exportReturn_ParamsChanged},
        {"OK, not saved", true, "codec 8\nok\n", exportReturn_ParamsChanged},
        {"Cancel", true, "codec 8\ncancel\n", exportReturn_ButtonCancelled},
    };
    OpenWithH264();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ovttest::RemoveTree(tempHome.configHome() + "/Brenvik");
        ASSERT_TRUE(ovttest::MakeFolders(folder));
        if (c.unsavable) {
            ASSERT_TRUE(ovttest::WriteFile(plain, "a file, not a folder"));
            ASSERT_EQ(symlink((plain + "/Config.ini").c_str(), config.c_str()), 0);
        }
        host.events.clear();
        Script(c.script);
        EXPECT_EQ(host.Button(kCodecButton), c.result);
        if (c.unsavable && c.result == exportReturn_ParamsChanged) {
            ASSERT_EQ(host.events.size(), 1u);
            EXPECT_EQ(host.events[0].type, static_cast<csSDK_uint32>(kEventTypeWarning));
            EXPECT_EQ(host.events[0].title, "Ovelta Warning");
            EXPECT_EQ(host.events[0].text, "The settings could not be saved to " + config +
                                               ": it is a link that leads nowhere.");
        } else {
            EXPECT_TRUE(host.events.empty()) << host.events[0].text;
        }
    }
    wxCodecInfo stored;
    ASSERT_TRUE(StoredOptions(host, &stored));
    EXPECT_EQ(stored.videoCodec, OVT_CODEC_PRORES_4444);
    ExpectBalancedClose();
}

// Runs an action once, inside the dialog's own event loop: when the dialog's codec choice first
// reports a selection, before the dialog handles it.
class OnFirstCodecChoice : public wxEventFilter {
public:
    explicit OnFirstCodecChoice(std::function<void()> action) : action_(std::move(action))
    {
        wxEvtHandler::AddFilter(this);
    }
    ~OnFirstCodecChoice() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if (action_ && event.GetEventType() == wxEVT_CHOICE && event.GetId() == ID_CODEC_CHOICE) {
            const std::function<void()> action = std::move(action_);
            action_ = nullptr;
            action();
        }
        return Event_Skip;
    }

private:
    std::function<void()> action_;
};

// A press while the dialog is on screen does nothing at all, and the dialog's own answer still
// lands where it belongs.
TEST_F(CodecDialog, APressWhileTheDialogIsOpenIsRefused)
{
    OpenWithH264();
    int nestedResult = -1;
    int callsInNestedPress = -1;
    bool dialogShown = false;
    int calls = 0;
    host.onParamCall = [&](const std::string&, const std::string&) { ++calls; };
    // The press comes while the dialog handles the user's codec choice, before its OK.
    const OnFirstCodecChoice press([&] {
        dialogShown = wxWindow::FindWindowById(ID_CODEC_CHOICE) != nullptr;
        const int before = calls;
        nestedResult = host.Button(kCodecButton);
        callsInNestedPress = calls - before;
    });
    Script("codec 3\nok\n");
    EXPECT_EQ(host.Button(kCodecButton), exportReturn_ParamsChanged);
    EXPECT_TRUE(dialogShown);
    EXPECT_EQ(nestedResult, exportReturn_ButtonCancelled);
    EXPECT_EQ(callsInNestedPress, 0);
    wxCodecInfo stored;
    ASSERT_TRUE(StoredOptions(host, &stored));
    EXPECT_EQ(stored.videoCodec, OVT_CODEC_H265);
    ExpectBalancedClose();
}

// standin-premiere from a shell: the button opens the real dialog, the user picks H.265, and the
// movie exported afterwards, and again from the saved preset in a new process, is H.265.
TEST_F(CodecDialog, ShellExportUsesTheCodecChosenInTheDialog)
{
    Script("codec 3\nok\n");
    const std::string preset = Out("chosen.preset");
    auto run = [&](const std::vector<std::string>& extra, const std::string& movie) {
        std::vector<std::string> argv = {BinDir() + "/standin-premiere",
                                         "--plugin",
                                         PluginPath(),
                                         "--sequence",
                                         "320x180@25",
                                         "--frames",
                                         "5"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.insert(argv.end(), {"--export", movie});
        int status = 0;
        const std::string out = ovttest::RunCapture(argv, &status);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
        EXPECT_NE(out.find("export " + movie + ": 0 (5 frames rendered)"), std::string::npos)
            << out;
        return out;
    };
    const std::string chosen = Out("chosen.mov");
    const std::string out = run({"--button", kCodecButton, "--save-preset", preset}, chosen);
    EXPECT_NE(out.find(std::string("button ") + kCodecButton + ": 2"), std::string::npos) << out;
    unsetenv("OVELTA_DIALOG_SCRIPT");
    const std::string again = Out("again.mov");
    run({"--preset", preset}, again);

    for (const std::string& movie : {chosen, again}) {
        auto p = ovttest::Probe(movie);
        EXPECT_EQ(ovttest::StreamField(p, "video", "codec_name"), "hevc") << movie;
        EXPECT_EQ(ovttest::StreamField(p, "video", "nb_read_frames"), "5") << movie;
        EXPECT_EQ(ovttest::StreamField(p, "audio", "channels"), "2") << movie;
    }
}

}  // namespace

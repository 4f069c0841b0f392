/*
 * Checks when the user is asked about a newer build, what is opened and what is stored in the
 * settings file. The fixture replaces the question, the clock and the launcher with lambdas that
 * record into its members or answer from them, so a test steers the outcome through `now` and
 * `answer`. The previous hooks are put back afterwards because the lambdas capture the fixture.
 */
#include "ovtUpdateCheck.h"

#include "bvWXUtils.h"
#include "ovtHost.h"
#include "ovtTestEnv.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/wfstream.h>

#include <memory>
#include <string>
#include <vector>

// Runs with the GUI application object: loading the settings expects a wxApp.
namespace {

// The weekly question of the settings dialog.
class WeeklyQuestion : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        previousQuestion_ =
            ovtSetUpdateQuestion([this](const wxString& caption, const wxString& text) {
                ++asked;
                lastCaption = caption.ToStdString();
                lastText = text.ToStdString();
                return answer;
            });
        // Reads `now` at each call, so a test moves time forward by changing the member.
        previousClock_ = ovtSetUpdateClock([this] { return now; });
        previousLauncher_ = bvSetLauncher([this](const bvLaunchRequest& request) {
            opened.push_back(request.target);
            return true;
        });
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, true, true);
    }
    void TearDown() override
    {
        // The host goes while the replaced hooks are still installed; only then are the previous
        // ones restored.
        host.reset();
        ovtSetUpdateQuestion(previousQuestion_);
        ovtSetUpdateClock(previousClock_);
        bvSetLauncher(previousLauncher_);
    }

    // Parses the file afresh instead of asking the host, so it shows what was really written.
    // Gives an empty string when the key is absent.
    std::string StoredTime()
    {
        wxFileInputStream in(wxString(host->GetFileConfigURL()));
        wxFileConfig config(in);
        return config.Read("onlineUpdateCheckLastTime", "").ToStdString();
    }

    std::unique_ptr<ovtHost> host;
    int asked = 0;
    bool answer = true;
    std::time_t now = 1800000000;
    std::string lastCaption, lastText;
    std::vector<std::string> opened;

private:
    ovtUpdateQuestion previousQuestion_;
    ovtUpdateClock previousClock_;
    bvLauncher previousLauncher_;
};

TEST_F(WeeklyQuestion, NewerBuildAsksOnceAWeekAndStoresTheTime)
{
    ASSERT_EQ(host->latestKnownBuild, 506);
    EXPECT_TRUE(ovtAskForNewVersion(host.get(), 507));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(lastCaption, "Update !");
    // rfind() with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(lastText.rfind("A new version of Ovelta is available ! Download now on ", 0), 0u);
    EXPECT_NE(lastText.find(" \n Please click OK to be redirected to our website"),
              std::string::npos);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], ovtDownloadPageUrl().ToStdString());
    EXPECT_EQ(host->onlineUpdateCheckLastTime, now);
    EXPECT_EQ(StoredTime(), std::to_string(now));

    // Within the week: no question, nothing stored again.
    now += 604800;
    EXPECT_FALSE(ovtAskForNewVersion(host.get(), 507));
    EXPECT_EQ(asked, 1);

    // More than seven days later it asks again; Cancel still records the time, opens nothing.
    now += 1;
    answer = false;
    // The result tells that the question was asked, not that it was accepted: it is true here
    // although the answer is Cancel.
    EXPECT_TRUE(ovtAskForNewVersion(host.get(), 507));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(StoredTime(), std::to_string(now));
}

TEST_F(WeeklyQuestion, SameOrOlderBuildNeverAsksNorWrites)
{
    const std::string before = StoredTime();
    for (unsigned long build : {0ul, 505ul, 506ul}) {
        EXPECT_FALSE(ovtAskForNewVersion(host.get(), build)) << build;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(StoredTime(), before);
    EXPECT_EQ(host->onlineUpdateCheckLastTime, 0);
}

TEST_F(WeeklyQuestion, TimeInTheFutureSuppressesTheQuestion)
{
    // Build 600 is well above the known one, so only the stored time, an hour ahead of the clock,
    // can hold the question back.
    host->onlineUpdateCheckLastTime = now + 3600;
    EXPECT_FALSE(ovtAskForNewVersion(host.get(), 600));
    EXPECT_EQ(asked, 0);
}

}  // namespace

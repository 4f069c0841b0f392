// The Composition-menu commands that need no window: the codec descriptions written into the
// render-queue comments, and the menu-update hook.
#include <clocale>

#include "OutmodTestSupport.h"

namespace {

using namespace outmod;

using DescribeCommand = OutmodTest;

// Format name and info text of one foreign output module. The format decides whether the command
// counts the module as Ovelta; the info is the text whose first line may reach the comment.
struct ModuleText {
    std::string format;
    std::string info;
};

A_Err Describe(sae::Host& host)
{
    A_Boolean handled = 0;
    return host.RunMenu("Describe Codecs in RQ Comments", &handled);
}

TEST_F(DescribeCommand, CommentsTakeTheFirstLineOfEachOveltaModule)
{
    // The row with C3 A9 needs a UTF-8 character type: there the two bytes are one character,
    // which has no one-byte form. The setting holds for the whole process and is not put back.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    const std::string long200(200, 'x');
    struct Case {
        const char* what;
        std::vector<ModuleText> modules;
        std::string comment;  // before the command
        std::string expected;
    } cases[] = {
        {"one module: its codec line only",
         {{"Ovelta .mov", "ProRes HQ\nPCM 48kHz\nOvelta v1.11.2"}},
         "old comment",
         "ProRes HQ"},
        {"not Ovelta first: the joiner still leads",
         {{"QuickTime", "Animation"}, {"Ovelta .mov", "H264 Q=70 S=5\nAAC"}},
         "",
         " && H264 Q=70 S=5"},
        {"Ovelta first and third",
         {{"Ovelta .mov", "Hap Q"}, {"TIFF Sequence", "LZW"}, {"Ovelta .mp4", "H265 Q=60"}},
         "",
         "Hap Q && H265 Q=60"},
        {"200 characters without a line feed: the first 127",
         {{"Ovelta .mov", long200}},
         "",
         std::string(127, 'x')},
        {"a character without a one-byte form ends it",
         {{"Ovelta .mov", "Caf\xC3\xA9 au lait\nmore"}},
         "",
         "Caf"},
        {"no Ovelta module: the comment stays", {{"QuickTime", "Animation"}}, "keep me", "keep me"},
        {"no output module: the comment stays", {}, "alone", "alone"},
    };
    // All seven items are queued before the command runs once, so item i of the queue belongs to
    // cases[i]; the checks below rely on that order.
    for (const Case& c : cases) {
        sae::RenderQueueItem* item = host->AddItem(sae::Composition());
        item->comment = c.comment;
        for (const ModuleText& m : c.modules)
            host->AddForeignOutputModule(item, m.format, m.info);
    }
    ASSERT_EQ(Describe(*host), A_Err_NONE);
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(host->queue()[i]->comment, cases[i].expected) << cases[i].what;
    // Five of the seven items are written. The two without an Ovelta module get no call at all,
    // not even one that sets the same text again.
    EXPECT_EQ(host->commentsSet().size(), 5u);
    ExpectAllGivenBack();
}

TEST_F(DescribeCommand, RealModuleIsDescribedFromItsOptions)
{
    sae::OutputModule* module = AddModule(mov);
    // No info text is given here, so the codec line has to come from the module's own description
    // of these bytes.
    host->SetOptionsBytes(module, Stored(Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
                              i.videoCodec = OVT_CODEC_PRORES_HQ;
                          })));
    ASSERT_EQ(Describe(*host), A_Err_NONE);
    EXPECT_EQ(host->queue()[0]->comment, "ProRes HQ");
    ExpectAllGivenBack();
}

TEST_F(DescribeCommand, EmptyOrOverfullQueueSetsNothing)
{
    ASSERT_EQ(Describe(*host), A_Err_NONE);
    for (int i = 0; i < 4096; ++i)
        host->AddForeignOutputModule(host->AddItem(sae::Composition()), "Ovelta .mov", "H264");
    ASSERT_EQ(Describe(*host), A_Err_NONE);
    EXPECT_TRUE(host->commentsSet().empty());
    // Neither run fetches an item: with 0 or 4096 items the count alone ends the command, still
    // without an error.
    EXPECT_EQ(host->CallCount("AEGP_GetRQItemByIndex"), 0);
    ExpectAllGivenBack();
}

// The first failing host call ends the command with its error; comments already set stay.
TEST_F(DescribeCommand, FailureEndsTheCommandAndKeepsWhatWasDone)
{
    for (int i = 0; i < 3; ++i)
        host->AddForeignOutputModule(host->AddItem(sae::Composition()), "Ovelta .mov",
                                     "Hap " + std::to_string(i));
    int calls = 0;
    host->onCall = [&](const std::string& name) {
        // Each item has one module, so the second info call falls on item 1: item 0 is already
        // done, item 2 is never reached. The hook runs before the host looks up failingCalls, so
        // that same call fails.
        if (name == "AEGP_GetExtraOutputModuleInfo" && ++calls == 2)
            host->failingCalls[name] = A_Err_ALLOC;
    };
    EXPECT_EQ(Describe(*host), A_Err_ALLOC);
    // The hook holds a reference to the local `calls`, and the host outlives this body, so it must
    // go before the test returns.
    host->onCall = nullptr;
    host->failingCalls.clear();
    EXPECT_EQ(host->queue()[0]->comment, "Hap 0");
    EXPECT_EQ(host->queue()[1]->comment, "");
    EXPECT_EQ(host->queue()[2]->comment, "");
    ExpectAllGivenBack();
}

using MenuHooks = OutmodTest;

TEST_F(MenuHooks, UpdateEnablesBothCommandsAndOtherCommandsAreNotHandled)
{
    for (const std::string name : {"Ovelta Settings", "Describe Codecs in RQ Comments"})
        host->EnableCommand(host->FindMenu(name)->command, false);
    ASSERT_EQ(host->UpdateMenus(), A_Err_NONE);
    EXPECT_TRUE(host->FindMenu("Ovelta Settings")->enabled);
    EXPECT_TRUE(host->FindMenu("Describe Codecs in RQ Comments")->enabled);

    // Starts at 1, so the 0 has to be written while the command runs; 12345 is the id of neither
    // command.
    A_Boolean handled = 1;
    EXPECT_EQ(host->RunCommand(12345, &handled), A_Err_NONE);
    EXPECT_EQ(handled, 0);
    // A failing update stops at the describe command.
    host->failingCalls["AEGP_EnableCommand"] = A_Err_PARAMETER;
    EXPECT_EQ(host->UpdateMenus(), A_Err_PARAMETER);
    EXPECT_EQ(host->CallCount("AEGP_DisableCommand"), 0);
    EXPECT_TRUE(host->Balanced()) << host->BalanceText();
}

}  // namespace

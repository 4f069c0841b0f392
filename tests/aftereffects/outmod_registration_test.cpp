// Registration of the output module: the version gate, the two module descriptions and callback
// tables, the menu commands with their hooks, and the failures of host calls and suites.
#include "OutmodTestSupport.h"

namespace {

using outmod::OutmodTest;

// Packs four characters into one number, the first in the highest byte: "OVT0" gives 0x4F565430.
// Shifting is done unsigned, so a large first character cannot overflow a signed value. The string
// needs at least four characters.
A_long FourCC(const char* code)
{
    return static_cast<A_long>(
        (static_cast<A_u_long>(code[0]) << 24) | (static_cast<A_u_long>(code[1]) << 16) |
        (static_cast<A_u_long>(code[2]) << 8) | static_cast<A_u_long>(code[3]));
}

class Registration : public OutmodTest {
public:
    // The constructor runs before SetUp and the test body, so each test starts with a host on
    // which nothing is registered and chooses the API version itself.
    Registration() { registerAtStart = false; }
};

TEST_F(Registration, Api124RegistersBothModulesBothCommandsAndTheirHooks)
{
    ASSERT_EQ(host->Register(124, 0), A_Err_NONE);

    // The order matters beyond this test: index 0 is the .mov module and 1 the .mp4 one wherever
    // ioModules() is indexed.
    ASSERT_EQ(host->ioModules().size(), 2u);
    EXPECT_STREQ(host->ioModules()[0].info.name, "Ovelta .mov");
    EXPECT_STREQ(host->ioModules()[1].info.name, "Ovelta .mp4");
    EXPECT_EQ(host->registeredNames(), (std::vector<std::string>{"Ovelta .mov", "Ovelta .mp4"}));
    // Each module owns its handles under an id of its own.
    EXPECT_NE(host->ioModules()[0].id, host->ioModules()[1].id);

    struct Expected {
        const char* name;
        // Position behind which the host inserts the entry. Each step is one further, so the
        // separator at 6 is followed by the settings at 7 and the codec command at 8.
        A_long after;
    } menu[] = {{"-", 6}, {"Ovelta Settings", 7}, {"Describe Codecs in RQ Comments", 8}};
    ASSERT_EQ(host->menu().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(host->menu()[i].name, menu[i].name);
        EXPECT_EQ(host->menu()[i].menu, AEGP_Menu_COMPOSITION);
        EXPECT_EQ(host->menu()[i].after, menu[i].after);
    }
    ASSERT_EQ(host->commandHooks().size(), 1u);
    EXPECT_EQ(host->commandHooks()[0].priority, AEGP_HP_BeforeAE);
    // One hook sees all commands, so it has to leave those that are not its own unhandled.
    EXPECT_EQ(host->commandHooks()[0].command, AEGP_Command_ALL);
    EXPECT_EQ(host->updateMenuHooks().size(), 1u);
    EXPECT_TRUE(host->reports().empty());
    EXPECT_TRUE(host->Balanced()) << host->BalanceText();
}

TEST_F(Registration, NewerApisGetNothing)
{
    // 124 registers and 125 does not, so the gate lies between them. It closes before a suite is
    // acquired and leaves nothing behind, which is why one host can serve both rounds.
    for (A_long major : {125, 130}) {
        EXPECT_EQ(host->Register(major, 2), A_Err_NONE) << major;
        EXPECT_TRUE(host->ioModules().empty()) << major;
        EXPECT_TRUE(host->menu().empty()) << major;
        EXPECT_TRUE(host->commandHooks().empty()) << major;
        EXPECT_EQ(host->suitesAcquired(), 0) << major;
    }
}

TEST_F(Registration, ModuleDescriptions)
{
    ASSERT_EQ(host->Register(124, 0), A_Err_NONE);
    struct Row {
        const char* name;
        const char* sig;
        const char* type;
        const char* extension;
    } rows[] = {{"Ovelta .mov", "OVT0", "MOV_", "mov"}, {"Ovelta .mp4", "OVT1", "MP4_", "mp4"}};
    for (const Row& row : rows) {
        const int i = host->FindModule(row.name);
        // A negative index must stop the test here, before the cast below turns it into a huge
        // one.
        ASSERT_GE(i, 0) << row.name;
        const AEIO_ModuleInfo& info = host->ioModules()[static_cast<size_t>(i)].info;
        EXPECT_EQ(info.sig, FourCC(row.sig)) << row.name;
        EXPECT_EQ(info.flags, 0x436) << row.name;
        EXPECT_EQ(info.flags2, 0x40) << row.name;
        EXPECT_EQ(info.max_width, 32768) << row.name;
        EXPECT_EQ(info.max_height, 32768) << row.name;
        EXPECT_EQ(info.num_filetypes, 1) << row.name;
        EXPECT_EQ(info.num_extensions, 1) << row.name;
        EXPECT_EQ(info.num_clips, 0) << row.name;
        EXPECT_EQ(static_cast<A_long>(info.create_kind.mac.type), FourCC(row.type)) << row.name;
        EXPECT_EQ(static_cast<A_long>(info.create_kind.mac.creator), FourCC("OVTD")) << row.name;
        EXPECT_EQ(info.create_ext.ext.lead, '.') << row.name;
        // Exactly three characters are read, so the check needs no terminator after the extension.
        EXPECT_EQ(std::string(info.create_ext.ext.extension, 3), row.extension) << row.name;
        // Nothing else is described: no file kinds read, no auxiliary extensions.
        AEIO_ModuleInfo zero;
        // A cleared block to compare whole arrays with, instead of looking at each entry.
        std::memset(&zero, 0, sizeof zero);
        EXPECT_EQ(std::memcmp(info.read_kinds, zero.read_kinds, sizeof zero.read_kinds), 0);
        EXPECT_EQ(info.num_aux_extensionsS, 0);
        EXPECT_EQ(std::memcmp(info.aux_ext, zero.aux_ext, sizeof zero.aux_ext), 0);
    }
}

TEST_F(Registration, CallbackTablesAndTheCallbacksWithNothingToDo)
{
    ASSERT_EQ(host->Register(124, 0), A_Err_NONE);
    const AEIO_FunctionBlock4& movBlock = host->ioModules()[0].block;
    const AEIO_FunctionBlock4& mp4Block = host->ioModules()[1].block;
    for (const AEIO_FunctionBlock4* b : {&movBlock, &mp4Block}) {
        // The input side stays empty.
        EXPECT_EQ(b->AEIO_InitInSpecFromFile, nullptr);
        EXPECT_EQ(b->AEIO_DrawSparseFrame, nullptr);
        EXPECT_EQ(b->AEIO_OutputFrame, nullptr);
        EXPECT_EQ(b->AEIO_SeqOptionsDlg, nullptr);
        EXPECT_EQ(b->AEIO_GetUserData, nullptr);
        EXPECT_EQ(b->AEIO_AddMarker3, nullptr);
        EXPECT_NE(b->AEIO_InitOutputSpec, nullptr);
        EXPECT_NE(b->AEIO_AddSoundChunk, nullptr);
    }
    // Forwarders differ per container; the shared callbacks are the same functions.
    EXPECT_NE(movBlock.AEIO_InitOutputSpec, mp4Block.AEIO_InitOutputSpec);
    EXPECT_NE(movBlock.AEIO_AddFrame, mp4Block.AEIO_AddFrame);
    EXPECT_EQ(movBlock.AEIO_EndAdding, mp4Block.AEIO_EndAdding);
    EXPECT_EQ(movBlock.AEIO_DisposeOutputOptions, mp4Block.AEIO_DisposeOutputOptions);

    sae::OutputModule* module = AddModule(0);
    AEIO_BasicData data = Data(0);
    // The host passes the address of its module object as the opaque output spec, so the callbacks
    // can be called directly here without a render.
    AEIO_OutSpecH spec = reinterpret_cast<AEIO_OutSpecH>(module);
    AEIO_SupportedDepthFlags depths = 0;
    EXPECT_EQ(movBlock.AEIO_GetDepths(&data, spec, &depths), A_Err_NONE);
    // 0x18C0 is 0x1000 + 0x800 + 0x80 + 0x40: four bits for the four depths named at the end of
    // the line.
    EXPECT_EQ(depths, 0x18C0);  // 24, 32, 48 and 64 bits per pixel
    AEIO_LabelFlags labels = 0;
    EXPECT_EQ(movBlock.AEIO_WriteLabels(&data, spec, &labels), AEIO_Err_USE_DFLT_CALLBACK);
    A_UTF16Char suffix[8] = {};
    EXPECT_EQ(movBlock.AEIO_GetOutputSuffix(&data, spec, suffix), AEIO_Err_USE_DFLT_CALLBACK);
    // 7 and 9 are recognisable values: a callback that asks for the host's default must leave both
    // outputs as they were.
    A_u_longlong freeSpace = 7, fileSize = 9;
    EXPECT_EQ(movBlock.AEIO_GetSizes(&data, spec, &freeSpace, &fileSize),
              AEIO_Err_USE_DFLT_CALLBACK);
    EXPECT_EQ(freeSpace, 7u);
    EXPECT_EQ(fileSize, 9u);
    EXPECT_EQ(movBlock.AEIO_Flush(&data, spec), A_Err_NONE);
    EXPECT_EQ(movBlock.AEIO_Idle(&data, 0, nullptr), A_Err_NONE);
    EXPECT_EQ(movBlock.AEIO_SetUserData(&data, spec, 0, 0, nullptr), A_Err_NONE);
    EXPECT_EQ(movBlock.AEIO_AddMarker(&data, spec, 0, 0, nullptr, nullptr), A_Err_NONE);
    EXPECT_EQ(movBlock.AEIO_OutputInfoChanged(&data, spec), A_Err_NONE);
    const std::vector<A_UTF16Char> path = sae::ToUTF16(outDir + "/x.mov");
    EXPECT_EQ(movBlock.AEIO_SetOutputFile(&data, spec, path.data()), AEIO_Err_USE_DFLT_CALLBACK);
    ExpectAllGivenBack();
}

// A suite the host cannot give ends the callback with 516, and every suite it did acquire is
// given back.
TEST_F(Registration, MissingSuiteEndsTheCallbackWith516)
{
    using Action = std::function<A_Err(Registration&, sae::OutputModule*)>;
    // Shared by the rows whose suite is missing from the start; no module exists then, so the
    // second argument goes unused.
    const Action registration = [](Registration& t, sae::OutputModule*) {
        return t.host->Register(124, 0);
    };
    struct Case {
        const char* suite;
        // True when the suite is missing at registration, false when only a later callback meets
        // the gap. It decides both whether NewHost registers and whether a module is added.
        bool beforeRegistration;
        Action action;
        // How many modules are registered once the action is over: 0 if registration stopped
        // before them, 2 if it got past them or was complete beforehand.
        size_t modulesAfter;
    } cases[] = {
        {kAEGPUtilitySuite, true, registration, 0},
        {kPFANSISuite, true, registration, 0},
        // The menus come after both modules.
        {kAEGPCommandSuite, true, registration, 2},
        {kAEGPIOOutSuite, false,
         [](Registration& t, sae::OutputModule* m) { return t.host->InitOutputSpec(m); }, 2},
        {kAEGPMemorySuite, false,
         [](Registration& t, sae::OutputModule* m) {
             AEIO_Verbiage v;
             return t.host->OutputInfo(m, &v);
         },
         2},
        {kAEGPCompSuite, false,
         [](Registration& t, sae::OutputModule* m) {
             // SetOutputFile is called through the table, not through a render, so an earlier
             // callback cannot be the one that fails.
             AEIO_BasicData data = t.Data(m->ioIndex);
             const std::vector<A_UTF16Char> path = sae::ToUTF16(t.outDir + "/x.mov");
             return t.host->ioModules()[0].block.AEIO_SetOutputFile(
                 &data, reinterpret_cast<AEIO_OutSpecH>(m), path.data());
         },
         2},
        {kAEGPRQItemSuite, false,
         [](Registration& t, sae::OutputModule*) {
             A_Boolean handled = 0;
             return t.host->RunMenu("Describe Codecs in RQ Comments", &handled);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suite);
        NewHost(!c.beforeRegistration);
        // Added while the suites are still complete, since adding a module already runs callbacks
        // that need them.
        sae::OutputModule* module = c.beforeRegistration ? nullptr : AddModule(mov);
        host->missingSuites.insert(c.suite);
        EXPECT_EQ(c.action(*this, module), PF_Err_BAD_CALLBACK_PARAM);
        EXPECT_EQ(host->ioModules().size(), c.modulesAfter);
        EXPECT_TRUE(host->SuiteImbalance().empty()) << host->BalanceText();
        host->missingSuites.clear();
        ExpectAllGivenBack();
    }
}

TEST_F(Registration, MenuSetUpFailureIsReportedAndModulesStay)
{
    for (const char* call :
         {"AEGP_InsertMenuCommand", "AEGP_RegisterCommandHook", "AEGP_RegisterUpdateMenuHook"}) {
        SCOPED_TRACE(call);
        // A new host for each call, as the modules registered by a failed round stay.
        NewHost(false);
        host->failingCalls[call] = A_Err_PARAMETER;
        EXPECT_EQ(host->Register(124, 0), A_Err_PARAMETER);
        EXPECT_EQ(host->reports(), std::vector<std::string>{"Ovelta error initializing menus"});
        // The menus are set up after both modules, and a failure there does not take the modules
        // back.
        EXPECT_EQ(host->ioModules().size(), 2u);
        EXPECT_TRUE(host->Balanced()) << host->BalanceText();
    }
}

TEST_F(Registration, FailedMovRegistrationSkipsMp4ButNotTheMenus)
{
    host->failingCalls["AEGP_RegisterIO"] = A_Err_GENERIC;
    // The failure of AEGP_RegisterIO is not passed on: registration ends without an error or a
    // report.
    EXPECT_EQ(host->Register(124, 0), A_Err_NONE);
    EXPECT_TRUE(host->ioModules().empty());
    // registeredNames() also holds refused attempts, so the single name shows that .mp4 was never
    // tried.
    EXPECT_EQ(host->registeredNames(), std::vector<std::string>{"Ovelta .mov"});
    EXPECT_EQ(host->menu().size(), 3u);
    EXPECT_TRUE(host->reports().empty());
}

}  // namespace

// Registration, dispatch and instances of the exporter, through the stand-in host.
#include "PremiereTestSupport.h"

using namespace prtest;
using prhost::Host;

namespace {

struct RegistrationCase {
    const char* name;
    csSDK_uint32 app;
    PrAppVersionRec version;
    bool servedAppInfo;
    bool hidden;
};

std::ostream& operator<<(std::ostream& o, const RegistrationCase& c) { return o << c.name; }

class Registration : public PremiereTest, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(Registration, ShowsOrHidesTheExporter)
{
    const RegistrationCase& c = GetParam();
    host.appCode = c.app;
    host.version = c.version;
    if (!c.servedAppInfo)
        host.faults.missingSuites.insert(kPrSDKAppInfoSuite);
    exExporterInfoRec info;
    std::memset(&info, 0, sizeof info);
    // What the host passes in stays where the exporter does not write.
    info.fileType = 0x12345678;
    info.singleFrameOnly = 7;
    ASSERT_EQ(host.Startup(&info), 0);

    if (c.hidden) {
        EXPECT_EQ(prhost::Utf8(info.fileTypeName), "Ovelta [Not Supported]");
        EXPECT_EQ(info.hideInUI, 1);
        EXPECT_EQ(info.fileType, 0x12345678u);
        EXPECT_EQ(info.classID, 0u);
        EXPECT_EQ(info.canExportVideo, 0);
    } else {
        EXPECT_EQ(prhost::Utf8(info.fileTypeName), "Ovelta");
        EXPECT_EQ(prhost::Utf8(info.fileTypeDefaultExtension), "mov");
        EXPECT_EQ(info.fileType, PrFourCC('S', 'D', 'K', '_'));
        EXPECT_EQ(info.classID, PrFourCC('O', 'V', 'T', 'P'));
        EXPECT_EQ(info.hideInUI, 0);
        EXPECT_EQ(info.doesNotSupportAudioOnly, 1);
        EXPECT_EQ(info.canExportVideo, 1);
        EXPECT_EQ(info.canExportAudio, 1);
        EXPECT_EQ(info.interfaceVersion, 10);
        EXPECT_EQ(info.canConformToMatchParams, 1);
        EXPECT_EQ(info.canEmbedCaptions, 0);
    }
    EXPECT_EQ(info.singleFrameOnly, 7);
    EXPECT_EQ(host.SuiteBalanceTotal(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    HostsAndVersions, Registration,
    ::testing::Values(
        RegistrationCase{"PremierePro_24_1_2", kAppPremierePro, {24, 1, 2}, true, false},
        RegistrationCase{"MediaEncoder_24_6_0", kAppMediaEncoder, {24, 6, 0}, true, false},
        RegistrationCase{"Elements_24_0", kAppPremiereElements, {24, 0, 0}, true, false},
        RegistrationCase{"PremierePro_25_0", kAppPremierePro, {25, 0, 0}, true, true},
        RegistrationCase{"MediaEncoder_26_1", kAppMediaEncoder, {26, 1, 0}, true, true},
        RegistrationCase{"AfterEffects_24_0", kAppAfterEffects, {24, 0, 0}, true, true},
        RegistrationCase{"NoAppInfoSuite", kAppAfterEffects, {30, 0, 0}, false, false}),
    [](const ::testing::TestParamInfo<RegistrationCase>& i) { return std::string(i.param.name); });

TEST_F(PremiereTest, SelectorsWithoutHandlerAnswerUnsupported)
{
    for (csSDK_int32 selector : {11, 12, 15, 40, -1})
        EXPECT_EQ(host.Call(selector, nullptr), exportReturn_Unsupported) << selector;
    EXPECT_EQ(host.Call(exSelValidateOutputSettings, nullptr), 0);
    EXPECT_EQ(host.Call(exSelShutdown, nullptr), 0);
}

TEST_F(PremiereTest, AnInstanceHoldsEverySuiteAndGivesEverythingBack)
{
    Open();
    // The memory manager and twenty further suites, sequence audio in two versions.
    int held = 0;
    for (const auto& entry : host.suiteBalance)
        held += entry.second;
    EXPECT_EQ(held, 21);
    EXPECT_EQ(host.suiteBalance["MediaCore Sequence Audio Suite v1"], 1);
    EXPECT_EQ(host.suiteBalance["MediaCore Sequence Audio Suite v2"], 1);
    EXPECT_EQ(host.suiteBalance["MediaCore Sequence Info Suite v6"], 1);
    EXPECT_EQ(host.liveBlocks, 1);  // the instance record
    ExpectBalancedClose();
    EXPECT_EQ(host.suiteLog.back(), "release Premiere Memory Manager Suite v4");
}

TEST_F(PremiereTest, SuitesTheHostDoesNotServeAreNeitherUsedNorReleased)
{
    host.faults.missingSuites = {kPrSDKMarkerSuite, kPrSDKSequenceInfoSuite, kPrSDKErrorSuite};
    Open();
    std::string summary[3];
    EXPECT_EQ(host.Summary(summary), 0);
    ExpectBalancedClose();
    for (const std::string& line : host.suiteLog)
        EXPECT_EQ(line.find("release Marker Suite"), std::string::npos);
}

TEST_F(PremiereTest, WithoutTheBasicSuiteNoInstanceIsMade)
{
    host.faults.noBasicSuite = true;
    EXPECT_EQ(host.BeginInstance(), exportReturn_ErrMissingSuite);
    EXPECT_EQ(host.privateData, nullptr);
    EXPECT_EQ(host.liveBlocks, 0);
}

TEST_F(PremiereTest, WithoutMemoryTheInstanceHoldsNothingAndCannotExport)
{
    host.faults.missingSuites.insert(kPrSDKMemoryManagerSuite);
    EXPECT_EQ(host.BeginInstance(), 0);
    EXPECT_EQ(host.privateData, nullptr);
    EXPECT_EQ(host.GenerateDefaultParams(), 0);
    EXPECT_TRUE(host.Params().empty());
    // Nothing was exported, and the host must not be told otherwise.
    EXPECT_EQ(host.Export(Out("none.mov"), 0, prhost::kTicksPerSecond), exportReturn_ErrMemory);
    EXPECT_EQ(host.EndInstance(), 0);
    EXPECT_EQ(host.SuiteBalanceTotal(), 0);
    EXPECT_EQ(host.liveBlocks, 0);
}

}  // namespace

// Pieces of the exporter driven directly: host text fields, MultiRender's marker rules and part
// names, the pixel format asked of the host, and host identification.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bvHostSession.h"
#include "ovtPrExporter.h"
#include "wxCodecInfo.h"

namespace {

// ---- Host text ----

TEST(HostText, FieldsNeverOverflowAndKeepCharactersWhole)
{
    const std::wstring emoji = L"\U0001F600";
    struct Case {
        std::wstring text;
        std::vector<prUTF16Char> expected;  // the units before the terminator
    };
    std::vector<Case> cases;
    cases.push_back({L"Ovelta", {'O', 'v', 'e', 'l', 't', 'a'}});
    cases.push_back({emoji, {0xD83D, 0xDE00}});
    cases.push_back({std::wstring(300, L'a'), std::vector<prUTF16Char>(255, 'a')});
    // A pair that does not fit whole before the terminator is left out.
    {
        std::vector<prUTF16Char> units(254, 'a');
        cases.push_back({std::wstring(254, L'a') + emoji, units});
    }
    {
        std::vector<prUTF16Char> units(253, 'a');
        units.push_back(0xD83D);
        units.push_back(0xDE00);
        cases.push_back({std::wstring(253, L'a') + emoji + L"b", units});
    }
    for (const Case& c : cases) {
        prUTF16Char field[kPrMaxTextUnits + 8];
        std::fill(std::begin(field), std::end(field), prUTF16Char(0x7777));
        copyConvertStringLiteralIntoUTF16(c.text.c_str(), field);
        const std::vector<prUTF16Char> got(field, field + c.expected.size());
        EXPECT_EQ(got, c.expected) << c.text.size();
        EXPECT_EQ(field[c.expected.size()], 0);
        for (int i = kPrMaxTextUnits; i < kPrMaxTextUnits + 8; ++i)
            EXPECT_EQ(field[i], 0x7777) << "written past the field";
    }
}

TEST(HostText, WideTextComesBackFromUtf16)
{
    const prUTF16Char units[] = {'/', 't', 0xD83D, 0xDE00, 0xE9, 0};
    EXPECT_EQ(ovtPrWide(units), std::wstring(L"/t\U0001F600\u00E9"));
}

TEST(HostText, NarrowCopiesHonourTheirSize)
{
    char field[8];
    std::memset(field, 'x', sizeof field);
    safeStrCpy(field, 4, "ADBEVideoCodec");
    EXPECT_STREQ(field, "ADB");
    EXPECT_EQ(field[4], 'x');
    safeStrCpy(field, sizeof field, "abc");
    EXPECT_STREQ(field, "abc");
    safeStrCpy(field, 1, "abc");
    EXPECT_STREQ(field, "");
}

// ---- MultiRender ----

struct FakeMarker {
    std::string name;
    bool hasName;
    int64_t start;
    int64_t duration;
    bool readable;
};
std::vector<FakeMarker> gMarkers;

csSDK_int32 Count(PrTimelineID) { return static_cast<csSDK_int32>(gMarkers.size()); }
PrMarkerID First(PrTimelineID) { return gMarkers.empty() ? kPrNoMarker : 0; }
PrMarkerID Next(PrTimelineID, PrMarkerID m)
{
    return size_t(m) + 1 < gMarkers.size() ? m + 1 : kPrNoMarker;
}
csSDK_int32 Data(PrTimelineID, PrMarkerID m, csSDK_int32 type, void* value)
{
    const FakeMarker& f = gMarkers[size_t(m)];
    if (!f.readable && type == kMarkerData_Duration)
        return -1;
    if (type == kMarkerData_Start)
        *static_cast<int64_t*>(value) = f.start;
    else if (type == kMarkerData_Duration)
        *static_cast<int64_t*>(value) = f.duration;
    else if (type == kMarkerData_Type)
        *static_cast<int64_t*>(value) = 0;
    else if (type == kMarkerData_Name)
        *static_cast<const char**>(value) = f.hasName ? f.name.c_str() : nullptr;
    return 0;
}
PrSDKMarkerSuite gMarkerSuite = {Count, First, Next, Data};

constexpr int64_t kFrame = 100;  // ticks per frame
constexpr int64_t kStart = 1000, kEnd = 5000;

FakeMarker M(const char* name, int64_t start, int64_t duration)
{
    return {name, true, start, duration, true};
}

struct PartsCase {
    const char* name;
    std::vector<FakeMarker> markers;
    bool unique;
    std::vector<MultiRenderPart> parts;  // name, start, end
    std::vector<std::string> reportHolds;
};

std::ostream& operator<<(std::ostream& o, const PartsCase& c) { return o << c.name; }

class MultiRenderParse : public ::testing::TestWithParam<PartsCase> {};

TEST_P(MultiRenderParse, MakesPartsAndReport)
{
    const PartsCase& c = GetParam();
    gMarkers = c.markers;
    ExportSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.markerSuite = &gMarkerSuite;
    settings.session = new bvHostSession();
    settings.frameTicks = kFrame;
    settings.session->reportText = "stale";
    exDoExportRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.startTime = kStart;
    rec.endTime = kEnd;
    rec.timelineData = 1;

    ParseMarkersForRenderingPartsOfVideo(&rec, &settings, c.unique);

    ASSERT_NE(settings.parts, nullptr);
    ASSERT_EQ(settings.parts->size(), c.parts.size());
    EXPECT_EQ(settings.partsReady, c.parts.empty() ? 0 : 1);
    for (size_t i = 0; i < c.parts.size(); ++i) {
        const MultiRenderPart& got = *(*settings.parts)[i];
        EXPECT_EQ(got.name, c.parts[i].name) << i;
        EXPECT_EQ(got.start, c.parts[i].start) << i;
        EXPECT_EQ(got.end, c.parts[i].end) << i;
    }
    const std::string& report = settings.session->reportText;
    EXPECT_EQ(report.find("stale"), std::string::npos);
    const std::string count = std::to_string(c.parts.size());
    EXPECT_NE(report.find("\nMultiRender Count :                  " + count + " - " + count),
              std::string::npos)
        << report;
    for (const std::string& text : c.reportHolds)
        EXPECT_NE(report.find(text), std::string::npos) << text << "\n" << report;
    for (MultiRenderPart* p : *settings.parts)
        delete p;
    FreeExportInfos(&settings);
}

INSTANTIATE_TEST_SUITE_P(
    Markers, MultiRenderParse,
    ::testing::Values(
        PartsCase{"None", {}, false, {}, {"\nMakers_Count :                       0\n"}},
        PartsCase{"NoUnderscore",
                  {M("intro", 1000, 300), M("outro", 2000, 300)},
                  false,
                  {},
                  {"\nMakers_Count :                       2",
                   "\nMakersWithUnderscore_Count :         0", "\n[Rejected]intro : 1000 , 300"}},
        PartsCase{"NameOnlyUnderscore", {M("_", 1000, 300)}, false, {{1000, 1300, "", "_", 0}}, {}},
        PartsCase{
            "SameNameNumbered",
            {M("_A", 1000, 300), M("_A", 2000, 300), M("_A", 3000, 300)},
            false,
            {{1000, 1300, "A", "", 0}, {2000, 2300, "A_1", "", 0}, {3000, 3300, "A_2", "", 0}},
            {}},
        PartsCase{"SameNameUnique",
                  {M("_A", 1000, 300), M("_A", 2000, 300)},
                  true,
                  {{1000, 1300, "A", "", 0}},
                  {"\n[Duplicated]_A : 2000 , 300", "\nMarkers_ThatAreNotUnique :           1"}},
        PartsCase{"StartRuleMovesThePart",
                  {M("_A", 1009, 300), M("_A", 1010, 500)},
                  false,
                  {{1010, 1510, "A", "", 0}},
                  {"\n[Merged with Previous]_A : 1010 , 500",
                   "\nMakers_DoubleAdobeBug_Count :        1"}},
        PartsCase{"OneTickLaterOffTheTens",
                  {M("_A", 1010, 300), M("_A", 1011, 300)},
                  false,
                  {{1010, 1310, "A", "", 0}, {1011, 1311, "A_1", "", 0}},
                  {}},
        PartsCase{"OneTickLaterOffTheTensUnique",
                  {M("_A", 1010, 300), M("_A", 1011, 300)},
                  true,
                  {{1010, 1310, "A", "", 0}},
                  {"[Duplicated]_A : 1011"}},
        PartsCase{"IdenticalIsMerged",
                  {M("_A", 1000, 300), M("_A", 1000, 300)},
                  false,
                  {{1000, 1300, "A", "", 0}},
                  {"\n[Merged with Previous]_A : 1000 , 300",
                   "\nMarkers_ThatAreDoublesOfTheSame :    1"}},
        PartsCase{"EdgesOfTheRange",
                  {M("_early", 999, 300), M("_tooEarly", 998, 300), M("_last", 5000, 300),
                   M("_after", 5001, 300)},
                  false,
                  {{999, 1299, "early", "", 0}, {5000, 5300, "last", "", 0}},
                  {"[Rejected]_tooEarly : 998 , 300", "[Rejected]_after : 5001 , 300",
                   "\nMakersWithUnderscoreWorkArea_Count : 2"}},
        PartsCase{"DurationOneTickShortOfFrames",
                  {M("_short", 1000, 299), M("_whole", 2000, 300)},
                  false,
                  {{1000, 1300, "short", "", 0}, {2000, 2300, "whole", "", 0}},
                  {"\n[Corrected9]_short : 1000 , 300", "\n_whole : 2000 , 300",
                   "\nMarkers_AdobeEnd999Corrected :       1"}},
        PartsCase{"WithoutDurationOrData",
                  {M("_zero", 1000, 0),
                   {"_unread", true, 1000, 300, false},
                   {"", false, 1000, 300, true}},
                  false,
                  {},
                  {"[Rejected]_zero : 1000 , 0", "[Rejected]_unread : 1000 , -1",
                   "[Rejected] : 1000 , 300"}}),
    [](const ::testing::TestParamInfo<PartsCase>& i) { return std::string(i.param.name); });

TEST(MultiRenderReport, LabelsAreThirtyEightCharacters)
{
    gMarkers = {M("_A", 1000, 300)};
    ExportSettings settings;
    std::memset(&settings, 0, sizeof settings);
    settings.markerSuite = &gMarkerSuite;
    settings.session = new bvHostSession();
    settings.frameTicks = kFrame;
    exDoExportRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.startTime = kStart;
    rec.endTime = kEnd;
    ParseMarkersForRenderingPartsOfVideo(&rec, &settings, false);
    const std::string report = settings.session->reportText;
    const char* labels[] = {"MultiRender Count",
                            "Start",
                            "End",
                            "Makers_Count",
                            "MakersWithUnderscore_Count",
                            "MakersWithUnderscoreWorkArea_Count",
                            "Makers_DoubleAdobeBug_Count",
                            "Markers_ThatAreDoublesOfTheSame",
                            "Markers_AdobeEnd999Corrected",
                            "Markers_ThatAreNotUnique"};
    size_t at = 0;
    for (const char* label : labels) {
        const size_t found = report.find(std::string("\n") + label + " :", at);
        ASSERT_NE(found, std::string::npos) << label;
        const size_t valueAt = found + 38;
        EXPECT_EQ(report[valueAt - 1], ' ') << label;
        EXPECT_TRUE(report[valueAt] >= '0' && report[valueAt] <= '9') << label;
        at = found + 1;
    }
    EXPECT_NE(report.find("\nStart :                              1000"), std::string::npos);
    EXPECT_NE(report.find("\nEnd :                                5000\n"), std::string::npos);
    // The marker lines follow the table and its final line feed.
    EXPECT_NE(report.find("\nMarkers_ThatAreNotUnique :           0\n\n_A : 1000 , 300"),
              std::string::npos)
        << report;
    for (MultiRenderPart* p : *settings.parts)
        delete p;
    FreeExportInfos(&settings);
}

TEST(MultiRenderNames, CleanedNamesLoseForbiddenCharactersAndLineBreaks)
{
    EXPECT_EQ(ovtPrCleanPartName("Take\r\nTwo"), "Take Two");
    EXPECT_EQ(ovtPrCleanPartName("a\rb\nc"), "a b c");
    EXPECT_EQ(ovtPrCleanPartName("scene/1:cut"), "scene1cut");
}

TEST(MultiRenderNames, PartsNeverShareAFileName)
{
    std::vector<std::vector<std::string>> cases = {
        {"a/b", "ab", "a:b"},
        // The numbering of equal marker names can itself meet another marker's name.
        {"A_1", "A", "A_1"},
        {"x", "y", "z"},
    };
    std::vector<std::vector<std::string>> expected = {
        {"a/b", "ab_2", "a:b_3"},
        {"A_1", "A", "A_1_2"},
        {"x", "y", "z"},
    };
    for (size_t k = 0; k < cases.size(); ++k) {
        MultiRenderParts parts;
        for (const std::string& n : cases[k])
            parts.push_back(new MultiRenderPart{0, 1, n, "_" + n, 0});
        parts.push_back(nullptr);
        ovtPrMakePartNamesDistinct(parts);
        std::vector<std::string> names;
        for (MultiRenderPart* p : parts)
            if (p)
                names.push_back(p->name);
        EXPECT_EQ(names, expected[k]);
        for (MultiRenderPart* p : parts)
            delete p;
    }
}

// Marker names the locale cannot convert (UTF-8 names under the C locale, stray bytes under a
// UTF-8 one) keep readable, distinct file names, and making them distinct ends.
TEST(MultiRenderNames, NamesTheLocaleCannotConvertStayReadableAndDistinct)
{
    struct Case {
        const char* locale;
        std::vector<std::string> names;
        std::vector<std::string> cleaned;  // UTF-8, as the session reads the suffix
    };
    const std::vector<Case> cases = {
        {"C", {"\xC3\xA9", "\xC3\xBC"}, {"\xC3\xA9", "\xC3\xBC"}},
        {"C", {"\xC3\xA9", "\xC3\xA9"}, {"\xC3\xA9", "\xC3\xA9_2"}},
        {"C.UTF-8", {"a\xFF", "a\xFE"}, {"a\xC3\xBF", "a\xC3\xBE"}},
        {"C.UTF-8", {"\xFF", "\xFF", "\xFF"}, {"\xC3\xBF", "\xC3\xBF_2", "\xC3\xBF_3"}},
    };
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    for (const Case& c : cases) {
        ASSERT_NE(std::setlocale(LC_CTYPE, c.locale), nullptr) << c.locale;
        MultiRenderParts parts;
        for (const std::string& n : c.names)
            parts.push_back(new MultiRenderPart{0, 1, n, "_" + n, 0});
        ovtPrMakePartNamesDistinct(parts);
        std::vector<std::string> cleaned;
        for (MultiRenderPart* p : parts) {
            cleaned.push_back(ovtPrCleanPartName(p->name));
            delete p;
        }
        EXPECT_EQ(cleaned, c.cleaned) << c.locale << " " << c.names[0];
    }
    std::setlocale(LC_CTYPE, saved.c_str());
}

// ---- Pixel formats ----

struct PixelCase {
    const char* name;
    OVTCODECS codec;
    int width, height;
    bool alpha;
    std::function<void(wxCodecInfo&)> edit;
    PrPixelFormat expected;
    bool deepOutput;
    bool exportAlpha;
};

std::ostream& operator<<(std::ostream& o, const PixelCase& c) { return o << c.name; }

class RequestedFormat : public ::testing::TestWithParam<PixelCase> {};

TEST_P(RequestedFormat, FollowsCodecAlphaAndSize)
{
    const PixelCase& c = GetParam();
    wxCodecInfo info;
    info.videoCodec = c.codec;
    info.container = OVT_PLUGIN_MOV;
    info.width = c.width;
    info.height = c.height;
    if (c.edit)
        c.edit(info);
    wxCodecInfo_SetInfo(&info);
    info.alphaRequested = c.alpha;
    info.exportAlpha = c.alpha && info.alphaCapable;
    info.deepOutput = 1;
    EXPECT_EQ(ovtPrChooseRequestedPixelFormat(&info), c.expected);
    EXPECT_EQ(info.deepOutput != 0, c.deepOutput);
    EXPECT_EQ(info.deepSource, 0);
    EXPECT_EQ(info.exportAlpha != 0, c.exportAlpha);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, RequestedFormat,
    ::testing::Values(
        PixelCase{"ProRes4444Alpha", OVT_CODEC_PRORES_4444, 1920, 1080, true, nullptr,
                  PrPixelFormat_BGRA_8u, true, true},
        PixelCase{"HapAlpha", OVT_CODEC_HAP, 1920, 1080, true, nullptr, PrPixelFormat_BGRA_8u,
                  false, true},
        PixelCase{"ProRes4444", OVT_CODEC_PRORES_4444, 1920, 1080, false, nullptr,
                  PrPixelFormat_BGRX_8u, false, false},
        PixelCase{"HapQ", OVT_CODEC_HAP_Q, 640, 480, false, nullptr, PrPixelFormat_BGRX_8u, false,
                  false},
        PixelCase{"GifAlphaRefused", OVT_CODEC_GIF, 320, 240, true, nullptr, PrPixelFormat_BGRX_8u,
                  false, false},
        PixelCase{"H264Sd", OVT_CODEC_H264, 720, 576, false, nullptr, PrPixelFormat_YUYV_8u_601,
                  false, false},
        PixelCase{"H264Hd", OVT_CODEC_H264, 1920, 1080, false, nullptr, PrPixelFormat_YUYV_8u_709,
                  false, false},
        PixelCase{"H265Sd", OVT_CODEC_H265, 720, 576, false, nullptr, PrPixelFormat_YUYV_8u_709,
                  false, false},
        PixelCase{"H264Chroma444", OVT_CODEC_H264, 1920, 1080, false,
                  [](wxCodecInfo& i) { i.chroma = 4; }, PrPixelFormat_BGRX_8u, false, false},
        PixelCase{"H264TenBit", OVT_CODEC_H264, 1920, 1080, false,
                  [](wxCodecInfo& i) { i.bitDepth = 2; }, PrPixelFormat_BGRX_8u, false, false},
        PixelCase{"H264FullRange", OVT_CODEC_H264, 1920, 1080, false,
                  [](wxCodecInfo& i) { i.colorRange = 2; }, PrPixelFormat_BGRX_8u, false, false},
        PixelCase{"ProResHq", OVT_CODEC_PRORES_HQ, 720, 576, true, nullptr,
                  PrPixelFormat_YUYV_8u_709, false, false}),
    [](const ::testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.name); });

TEST(PixelMapping, HostFormatsToSessionLayouts)
{
    wxCodecInfo deep, plain;
    deep.deepOutput = 1;
    plain.deepOutput = 0;
    struct Case {
        PrPixelFormat format;
        const wxCodecInfo* info;
        PIXEL_FORMAT layout;
        bool flip, letEncoderFlip;
    } cases[] = {
        {PrPixelFormat_YUYV_8u_601, &plain, PIXEL_FORMAT_YUYV422, false, false},
        {PrPixelFormat_YUYV_8u_709, &deep, PIXEL_FORMAT_YUYV422, false, false},
        {PrPixelFormat_VUYA_8u_601, &plain, PIXEL_FORMAT_VUYA, false, false},
        {PrPixelFormat_VUYA_8u_709, &plain, PIXEL_FORMAT_VUYA_CAP, false, false},
        {PrPixelFormat_BGRA_8u_TopDown, &plain, PIXEL_FORMAT_BGRA_CAP, false, false},
        {PrPixelFormat_BGRA_8u, &deep, PIXEL_FORMAT_RGBA64, true, false},
        {PrPixelFormat_BGRA_8u, &plain, PIXEL_FORMAT_BGRA, true, true},
        {PrPixelFormat_BGRX_8u, &plain, PIXEL_FORMAT_BGRA, true, true},
        {PrPixelFormat_YUV420_Planar_8u_709, &plain, PIXEL_FORMAT_YUV420P, false, false},
        {PrPixelFormatCode('r', '3', '2', 'f'), &plain, PIXEL_FORMAT_NONE, false, false},
    };
    for (const Case& c : cases) {
        const ovtPrPixelMapping m = ovtPrMapPixelFormat(c.format, c.info);
        EXPECT_EQ(m.format, c.layout) << c.format;
        EXPECT_EQ(m.flip, c.flip) << c.format;
        EXPECT_EQ(m.letEncoderFlip, c.letEncoderFlip) << c.format;
    }
}

// A planar BT.709 frame answering a BT.601 request comes out as the packed BT.601 samples of
// the same colours: grey stays grey, pure red has its BT.601 values, each chroma sample serves
// two pixels and two rows, an odd width ends with its last pixel twice, and row padding is
// skipped.
TEST(PixelMapping, PlanarBt709BecomesPackedBt601)
{
    EXPECT_TRUE(
        ovtPrConvertsToBt601(PrPixelFormat_YUYV_8u_601, PrPixelFormat_YUV420_Planar_8u_709));
    EXPECT_FALSE(
        ovtPrConvertsToBt601(PrPixelFormat_YUYV_8u_709, PrPixelFormat_YUV420_Planar_8u_709));
    EXPECT_FALSE(ovtPrConvertsToBt601(PrPixelFormat_YUYV_8u_601, PrPixelFormat_YUYV_8u_601));

    // 3 x 3 pixels: luma rows of 5 bytes (2 of padding), chroma 2 x 2 in rows of 3 bytes. The
    // first chroma row (rows 0 and 1) is grey (Y' 128) on the left and pure red (BT.709 Y' 63,
    // Cb 102, Cr 240) on the right; the second (row 2) the other way round.
    const std::vector<uint8_t> y = {128, 128, 63, 0, 0, 128, 128, 63, 0, 0, 63, 63, 128, 0, 0};
    const std::vector<uint8_t> u = {128, 102, 0, 102, 128, 0};
    const std::vector<uint8_t> v = {128, 240, 0, 240, 128, 0};
    ovtPrPlanarFrame frame;
    frame.y = y.data();
    frame.u = u.data();
    frame.v = v.data();
    frame.yRowBytes = 5;
    frame.uRowBytes = frame.vRowBytes = 3;
    frame.width = frame.height = 3;
    std::vector<uint8_t> out;
    ASSERT_EQ(ovtPrPlanar709ToYuyv601(frame, &out), 8);
    ASSERT_EQ(out.size(), 24u);
    // Pure red in BT.601: Y' 81, Cb 90, Cr 240.
    const std::vector<int> greyRed = {128, 128, 128, 128, 81, 90, 81, 240};
    const std::vector<int> redGrey = {81, 90, 81, 240, 128, 128, 128, 128};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(out[size_t(r * 8 + i)], (r < 2 ? greyRed : redGrey)[size_t(i)], 1)
                << "row " << r << " byte " << i;
}

// ---- Host identification ----

csSDK_uint32 gApp = 0;
PrAppVersionRec gVersion = {0, 0, 0};
prSuiteError AppInfo(csSDK_int32 selector, void* out)
{
    if (selector == kAppInfo_AppFourCC)
        *static_cast<csSDK_uint32*>(out) = gApp;
    else if (selector == kAppInfo_Version)
        *static_cast<PrAppVersionRec*>(out) = gVersion;
    return 0;
}

TEST(HostIdentification, ApplicationCodesAndVersions)
{
    PrSDKAppInfoSuite suite = {AppInfo};
    const std::map<csSDK_uint32, OVT_HOST> kinds = {{kAppMediaEncoder, OVT_HOST_AME},
                                                    {kAppPremierePro, OVT_HOST_PPRO},
                                                    {kAppPremiereElements, OVT_HOST_PPRO},
                                                    {kAppAfterEffects, OVT_HOST_AE},
                                                    {PrFourCC('o', 'r', 'P', 'P'), OVT_HOST_NONE},
                                                    {0xFFFFFFFFu, OVT_HOST_NONE}};
    for (const auto& k : kinds) {
        gApp = k.first;
        EXPECT_EQ(GetHost_PPro_From_Suite(&suite), k.second) << k.first;
    }
    gVersion = {24, 1, 2};
    EXPECT_DOUBLE_EQ(GetAdobeVersion_PPro_From_Suite(&suite), 24.0102);
    gVersion = {24, 6, 0};
    EXPECT_DOUBLE_EQ(GetAdobeVersion_PPro_From_Suite(&suite), 24.06);
    EXPECT_EQ(GetHost_PPro_From_Suite(nullptr), OVT_HOST_NONE);
}

}  // namespace

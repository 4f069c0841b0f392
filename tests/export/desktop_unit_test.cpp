// Command-line parsing and the other helpers of the desktop export tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <wx/filefn.h>

#include "ovtDesktopExport.h"
#include "ovtTestEnv.h"

namespace {

using Args = std::vector<std::wstring>;
using Map = std::map<std::wstring, std::wstring>;

TEST(ExportParseArgs, KeysFlagsAndValues)
{
    struct Case {
        const char* name;
        Args args;
        Map expected;
        std::string stdoutText;
    } cases[] = {
        {"flagsCountOnce",
         {L"-in", L"a.mov", L"--fast", L"--fast"},
         {{L"-in", L"a.mov"}, {L"--fast", L"1"}},
         "--fast is not an accepted argument\n"},
        {"valueKeyLastGetsNothing", {L"--fast", L"-in"}, {{L"--fast", L"1"}}, ""},
        {"unknownSkippedOneByOne",
         {L"-x", L"-in", L"b"},
         {{L"-in", L"b"}},
         "-x is not an accepted argument\n"},
        {"repeatedValueKeyIsUnknown",
         {L"-in", L"a", L"-in", L"b"},
         {{L"-in", L"a"}},
         "-in is not an accepted argument\nb is not an accepted argument\n"},
        {"valueMayLookLikeAKey", {L"-in", L"--fast"}, {{L"-in", L"--fast"}}, ""},
    };
    for (const Case& c : cases) {
        Map out{{L"stale", L"x"}};
        testing::internal::CaptureStdout();
        parseArgs(c.args, {L"--fast", L"-in"}, out);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(printed, c.stdoutText) << c.name;
    }
}

TEST(ExportParseArgs, EmptyKeyGoesToStandardError)
{
    Map out;
    testing::internal::CaptureStderr();
    parseArgs({L"", L"--fast"}, {L"--fast"}, out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "empty argument\n");
    EXPECT_EQ(out, (Map{{L"--fast", L"1"}}));
}

TEST(ExportFramePattern, OnlyOneIntegerFieldIsAccepted)
{
    struct Case {
        const wchar_t* pattern;
        bool ok;
    } cases[] = {
        {L"frames/%04d.png", true},
        {L"%d.png", true},
        {L"100%%_%05u.tif", true},
        {L"f%-3i.png", true},
        {L"%s.png", false},
        {L"a%n.png", false},
        {L"%d_%d.png", false},
        {L"plain.png", false},
        {L"%*d.png", false},
        {L"%ld.png", false},
        {L"%.3f.png", false},
        {L"x%", false},
        {L"%%d.png", false},
        // Width and precision are bounded: a huge one would keep the formatting busy for ever.
        {L"%09d.png", true},
        {L"%.9d.png", true},
        {L"%9.9d.png", true},
        {L"%010d.png", false},
        {L"%.10d.png", false},
        {L"%2147483647d.png", false},
        {L"%.2147483647d", false},
        {L"%99999999999999999999999d.png", false},
    };
    for (const Case& c : cases) {
        std::wstring why;
        EXPECT_EQ(ovtCheckFramePattern(c.pattern, &why), c.ok) << wxString(c.pattern);
        EXPECT_EQ(why.empty(), c.ok) << wxString(c.pattern);
    }
    std::wstring why;
    EXPECT_FALSE(ovtCheckFramePattern(L"%s", &why));
    EXPECT_NE(why.find(L"exactly one integer field"), std::wstring::npos);
}

TEST(ExportConvertCharToWString, DecodesUtf8)
{
    EXPECT_EQ(ConvertCharToWString("caf\xC3\xA9 \xF0\x9F\x8E\xAC"),
              std::wstring(L"caf\u00e9 \U0001F3AC"));
    EXPECT_EQ(ConvertCharToWString(""), L"");
    EXPECT_EQ(ConvertCharToWString(nullptr), L"");
}

class ExportDesktopFiles : public ovttest::TempHomeTest {};

TEST_F(ExportDesktopFiles, ByteArrayDumpBreaksLinesEveryTwentyItems)
{
    const std::string in = tempHome.path() + "/in.bin", out = tempHome.path() + "/out.h";
    {
        std::ofstream f(in, std::ios::binary);
        for (int i = 0; i < 21; ++i)
            f.put(static_cast<char>(i == 20 ? 0xAB : i));
    }
    ASSERT_TRUE(ovtDumpFileAsByteArray(in, out, "logo"));
    std::ifstream f(out);
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_EQ(
        text.str(),
        "static const unsigned char logo[] = {\n"
        "0x00,0x01,0x02,0x03,0x04,0x05,0x06,0x07,0x08,0x09,0x0A,0x0B,0x0C,0x0D,0x0E,0x0F,0x10,0x11,0x12,"
        "0x13,\n0xAB};\n");
    EXPECT_FALSE(ovtDumpFileAsByteArray(tempHome.path() + "/missing", out, "x"));
}

TEST_F(ExportDesktopFiles, MissingOutputFolderIsCreated)
{
    const std::string target = tempHome.path() + "/a/b/c/movie.mov";
    testing::internal::CaptureStderr();
    CheckDirectoryExistsAndPermissionsToWrite(nullptr,
                                              wxString::FromUTF8(target.c_str()).ToStdWstring());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(wxDirExists(wxString::FromUTF8((tempHome.path() + "/a/b/c").c_str())));
    EXPECT_NE(said.find("had to be created : " + tempHome.path() + "/a/b/c\n"), std::string::npos);
}

}  // namespace

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bvPathUtils.h"
#include "bvWXUtils.h"
#include "ovtTestEnv.h"

namespace {

std::string userHome()
{
    struct passwd* pw = getpwuid(getuid());
    return pw && pw->pw_dir ? pw->pw_dir : "";
}

void writeFile(const std::string& path, const std::string& text, mode_t mode = 0644)
{
    std::ofstream(path) << text;
    chmod(path.c_str(), mode);
}

mode_t modeOf(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Captures launcher requests for the duration of a test.
class LaunchCapture {
public:
    LaunchCapture()
    {
        bvSetLauncher([this](const bvLaunchRequest& r) {
            requests.push_back(r);
            return true;
        });
    }
    ~LaunchCapture() { bvSetLauncher(bvLauncher()); }
    std::vector<bvLaunchRequest> requests;
};

class PathFiles : public ovttest::TempHomeTest {
protected:
    const std::string& dir() const { return tempHome.path(); }
};

}  // namespace

TEST(PathText, ForbiddenCharactersAreRemoved)
{
    EXPECT_EQ(FilenameRemoveForbiddenChars(L"a:b/c*d?e"), L"abcde");
    EXPECT_EQ(FilenameRemoveForbiddenChars(L"plain name.mov"), L"plain name.mov");
}

TEST(PathText, PurifyPathString)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* marker;
        const wchar_t* ext;
        const wchar_t* out;
        bool found;
    } cases[] = {
        // Every character of the name stays: this file system takes them all.
        {L"/out/my:clip.mov", L".", L"mp4", L"/out/my:clip.mp4", true},
        {L"/out/clip", L".", L"mp4", L"/out/clip", false},
        {L"/out/clip.mov", L".", nullptr, L"/out/clip.", true},
        {L"/my:folder/a*b?.mov", L".", L"mp4", L"/my:folder/a*b?.mp4", true},
        {L"/My Movies/a b.mov", L".", L"mov", L"/My Movies/a b.mov", true},
        // A dot in a folder name never cuts the path inside the folder.
        {L"/out.dir/clip", L".", L"mp4", L"/out.dir/clip", false},
        {L"/out.dir/cl?ip", L".", nullptr, L"/out.dir/cl?ip", false},
        {L"/out/clip.mov.mov", L".mov", L"mp4", L"/out/clip.mov.mp4", true},
        {L"", L".", L"mp4", L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(wxString(c.path));
        wxString out, ext = c.ext ? c.ext : L"";
        EXPECT_EQ(PurifyPathString(c.path, out, c.marker, false, c.ext ? &ext : nullptr), c.found);
        EXPECT_EQ(out, c.out);
    }
}

TEST(PathText, EscapingAndExtensions)
{
    wxString out;
    EscapeCLArgumentString(L"/My Movies/a b.mov", out);
    EXPECT_EQ(out, L"/My\\ Movies/a\\ b.mov");
    EscapePathString(L"/a:b/c\\d e", out, true);
    EXPECT_EQ(out, L"/a:b/c\\d\\ e");  // only blanks are escaped

    PathFileReplaceExtension(L"/out/a.mov", out, L".mp4");
    EXPECT_EQ(out, L"/out/a.mp4");
    PathFileReplaceExtension(L"abc", out, L".mp4");
    EXPECT_EQ(out, L"abc.mp4");
}

TEST(PathText, ExpandHomeDirectoryOnlyForTheCurrentUser)
{
    const wxString home = wxString::FromUTF8(userHome().c_str());
    ASSERT_FALSE(home.empty());
    struct Case {
        const wchar_t* in;
        wxString out;
    } cases[] = {
        {L"~/Movies/a.mov", home + L"/Movies/a.mov"},
        {L"~", home},
        {L"~other/x", L"~other/x"},
        {L"/tmp/~x", L"/tmp/~x"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        wxString p = c.in;
        ExpandHomeDirectory(p);
        EXPECT_EQ(p, c.out) << wxString(c.in);
    }
}

TEST(FixedBuffers, CopiesStayInsideTheBuffer)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    CharCopyChar("abcdefgh", 8, buf, 4);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    CharCopyChar("ab", 2, buf, 6);
    EXPECT_EQ(std::string(buf, 6), std::string("ab\0\0\0\0", 6));

    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(CopyStrCharToCharArray("abcdef", buf, 4), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(CopyStrCharToCharArray("ab", buf, 4), 2u);
    EXPECT_EQ(CopyStrCharToCharArray("ab", buf, 0), 0u);

    std::memset(buf, 'x', sizeof buf);
    wxStringCopyChar(L"abcdefgh", buf, 5);
    EXPECT_STREQ(buf, "abcd");
    EXPECT_EQ(buf[5], 'x');

    std::memset(buf, 'x', sizeof buf);
    CopyWXStringToCharArray(L"abcdefgh", buf, 4);
    EXPECT_STREQ(buf, "abc");
    CopyWXStringToCharArray(L"ab\u20ACcd", buf, 8);  // no single-byte form: the copy ends there
    EXPECT_STREQ(buf, "ab");

    CharNull(buf, sizeof buf);
    for (char c : buf)
        EXPECT_EQ(c, '\0');
}

TEST(FixedBuffers, HostUtf16TextCombinesPairs)
{
    const std::uint16_t text[] = {'a', 0xD83D, 0xDE00, 0};
    const wxString s = UTF16UShorttoWXString(text);
    ASSERT_EQ(s.length(), 2u);
    EXPECT_EQ(static_cast<long>(s[1].GetValue()), 0x1F600);
    const std::uint16_t empty[] = {0, 'x'};
    EXPECT_TRUE(UTF16UShorttoWXString(empty).empty());
}

TEST(ConsoleText, FormatsWithNarrowRules)
{
    EXPECT_EQ(VariadicToWxString(L"%s=%d", "n", 42), L"n=42");
    testing::internal::CaptureStdout();
    const wxString printed = OutputLog(L"value %u", 7u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "value 7\n");
    EXPECT_EQ(printed, L"value 7");
    EXPECT_TRUE(OutputLogIfDevMode(L"x %d", 1).empty());
    EXPECT_EQ(GetConsoleHwnd(), nullptr);
}

TEST(MinMax, ReturnsTheRightArgument)
{
    EXPECT_EQ(int_min(-3, 2), -3);
    EXPECT_EQ(int_max(-3, 2), 2);
    EXPECT_EQ(st_max(1, 5), 5u);
    EXPECT_EQ(s64_min(-5000000000LL, 1), -5000000000LL);
    EXPECT_EQ(u64_max(1, 5000000000ULL), 5000000000ULL);
}

// The one test every entry point makes of an output path: a path that names a folder can never
// become a movie's name, whatever extension would be put on it.
TEST_F(PathFiles, PathNamesFolder)
{
    ASSERT_EQ(mkdir((dir() + "/adir").c_str(), 0777), 0);
    ASSERT_EQ(mkdir((dir() + "/dir.mov").c_str(), 0777), 0);
    writeFile(dir() + "/file.mov", "x");
    struct Case {
        std::string path;
        bool folder;
    } cases[] = {
        {dir() + "/adir", true},
        {dir() + "/adir/", true},
        {dir() + "/adir/.", true},
        {dir() + "/adir/..", true},
        {dir() + "/dir.mov", true},
        {dir() + "/missing/", true},
        {dir() + "/missing/.", true},
        {"", true},
        {".", true},
        {"..", true},
        {dir() + "/file.mov", false},
        {dir() + "/new.mov", false},
        {dir() + "/adir/.mov", false},
        {dir() + "/adir/...", false},
        {dir() + "/missing/x", false},
        {dir() + "/a:b*c?.mov", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathNamesFolder(wxString::FromUTF8(c.path.c_str())), c.folder) << c.path;
    // "~" is the home folder.
    EXPECT_TRUE(PathNamesFolder("~"));
    EXPECT_TRUE(PathNamesFolder("~/"));
}

TEST_F(PathFiles, ExecutableModeAddsExecuteBitsOnly)
{
    const std::string f = dir() + "/tool";
    writeFile(f, "#!/bin/sh\n", 0640);
    EXPECT_EQ(SetFileInExecutableMode(wxString::FromUTF8(f.c_str())), 0);
    EXPECT_EQ(modeOf(f), 0751u);  // group and others never gain write permission
    EXPECT_EQ(SetFileInExecutableMode(wxString::FromUTF8((dir() + "/missing").c_str())), 0);
}

TEST_F(PathFiles, CopyFileIfExistsMovesTheFile)
{
    const std::string from = dir() + "/from/", to = dir() + "/to/nested/";
    CreateFolderIfMissing(from);
    writeFile(from + "fftorlin", "bin", 0600);
    EXPECT_TRUE(CopyFileIfExists(wxString::FromUTF8(from.c_str()), L"fftorlin",
                                 wxString::FromUTF8(to.c_str()), true));
    EXPECT_FALSE(exists(from + "fftorlin"));
    ASSERT_TRUE(exists(to + "fftorlin"));
    EXPECT_EQ(modeOf(to + "fftorlin") & 0777, 0711u);

    // An existing target is kept and the source stays.
    writeFile(from + "fftorlin", "new");
    EXPECT_TRUE(CopyFileIfExists(wxString::FromUTF8(from.c_str()), L"fftorlin",
                                 wxString::FromUTF8(to.c_str()), false));
    EXPECT_TRUE(exists(from + "fftorlin"));
    std::ifstream in(to + "fftorlin");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "bin");

    EXPECT_FALSE(CopyFileIfExists(wxString::FromUTF8(from.c_str()), L"none",
                                  wxString::FromUTF8(to.c_str()), false));
}

TEST_F(PathFiles, DeleteDirectoryRemovesTreesButNotLinkTargets)
{
    const std::string root = dir() + "/tree", outside = dir() + "/outside";
    CreateFolderIfMissing(root + "/a/b");
    CreateFolderIfMissing(outside);
    writeFile(root + "/.hidden", "h");
    writeFile(root + "/a/b/file", "f");
    writeFile(outside + "/keep", "k");
    ASSERT_EQ(symlink(outside.c_str(), (root + "/link").c_str()), 0);

    EXPECT_TRUE(DeleteDirectory(std::wstring(root.begin(), root.end()), true));
    EXPECT_TRUE(exists(root));
    EXPECT_FALSE(exists(root + "/a"));
    EXPECT_TRUE(exists(outside + "/keep"));

    EXPECT_TRUE(DeleteDirectory(std::wstring(root.begin(), root.end()), false));
    EXPECT_FALSE(exists(root));
    EXPECT_FALSE(DeleteDirectory(std::wstring(root.begin(), root.end()), false));
}

TEST_F(PathFiles, OpenFileOrFolderRevealsFilesAndOpensFolders)
{
    const std::string file = dir() + "/clip.mov";
    writeFile(file, "x");
    struct Case {
        std::string path;
        bool create;
        bool reveal;
        bool openCommand;
        bvLaunchRequest::Kind kind;
        std::string target;
    } cases[] = {
        {file, false, true, false, bvLaunchRequest::RevealFile, file},
        {file, false, true, true, bvLaunchRequest::RevealFile, file},
        {dir() + "/gone.mov", false, true, false, bvLaunchRequest::OpenFolder,
         dir() + "/"},  // no file: its folder
        {dir() + "/gone.mov", false, true, true, bvLaunchRequest::OpenFolder, dir() + "/"},
        {file, false, false, false, bvLaunchRequest::OpenFolder, file},
        {dir() + "/new/sub", true, true, false, bvLaunchRequest::OpenFolder, dir() + "/new/sub"},
        {dir() + "/new2/sub", true, true, true, bvLaunchRequest::RevealFile, dir() + "/new2/sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.create ? " create" : "") + (c.openCommand ? " open-command" : ""));
        LaunchCapture capture;
        OpenFileOrFolder(std::wstring(c.path.begin(), c.path.end()), c.create, c.reveal, false,
                         c.openCommand);
        ASSERT_EQ(capture.requests.size(), 1u);
        EXPECT_EQ(capture.requests[0].kind, c.kind);
        EXPECT_EQ(capture.requests[0].target, c.target);
        if (c.create) {
            EXPECT_TRUE(exists(c.path));
        }
    }
}

TEST(Launcher, OnlyWebAddressesAreOpened)
{
    LaunchCapture capture;
    EXPECT_TRUE(bvOpenURL(L"https://example.invalid/page?a=1"));
    EXPECT_TRUE(bvOpenURL(L"HTTP://example.invalid"));
    for (const wchar_t* bad : {L"file:///etc/passwd", L"javascript:alert(1)", L"-x", L"http://",
                               L"https://a b", L"ftp://host/x", L""})
        EXPECT_FALSE(bvOpenURL(bad)) << wxString(bad);
    ASSERT_EQ(capture.requests.size(), 2u);
    EXPECT_EQ(capture.requests[0].kind, bvLaunchRequest::OpenURL);
    EXPECT_EQ(capture.requests[0].target, "https://example.invalid/page?a=1");
}

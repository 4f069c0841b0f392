// The encoder locator: probing one folder (on private instances) and the process-wide search
// (each scenario in a process of its own, since the instance lives as long as the process).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "EncoderTestSupport.h"
#include "TestFFmpeg.h"
#include "bvSystemError.h"
#include "kzErrorHandler.h"
#include "ovtTestStarts.h"

using namespace enctest;

namespace {

// Checks how TestFFmpeg finds a usable encoder, mostly with shell scripts that print a version
// banner on standard error. Probes of one folder run on instances built directly, and the fields
// they leave behind are compared with the banner. Searches through getInstance share one object
// for the whole process, so each scenario sets PATH, gets the instance, searches and leaves its
// verdict in the exit status of a child process. The local folder is tried before the folders of
// PATH.
std::string Narrow(const wxString& s) { return std::string(s.utf8_str()); }

// The second line must not reach the description, which the tests compare with the first line
// alone. The text stands between single quotes in the script, so it must hold none itself.
std::string BannerScript(const std::string& firstLine)
{
    return "echo '" + firstLine + "' >&2\necho 'second line' >&2\n";
}

struct BannerCase {
    const char* firstLine;
    // The version as the probe stores it, with hyphens turned to dots and the commit hash left
    // out.
    const char* versionText;
    bool accepted;
};

TEST(EncoderProbe, ReadsTheVersionAndComparesItPartByPart)
{
    // Parts are compared as numbers from the left: 4.1.50 is refused though "50" sorts after "103"
    // as text, 10.1.0 passes though "10" sorts before "4", and 4.2.1 passes because its second
    // part already decides. A version without a third part, 4.1, is refused. In the last row the 7
    // before the word "version" is not taken for the version.
    const BannerCase cases[] = {
        {"fftorlin version 4.1-103-g1a2b3c4 Copyright (c) 2000-2018", "4.1.103", true},
        {"fftorlin version 4.1-103 ", "4.1.103", true},
        {"fftorlin version 4.1-110", "4.1.110", true},
        {"fftorlin version 4.1-50 ", "4.1.50", false},
        {"fftorlin version 4.2-1", "4.2.1", true},
        {"fftorlin version 5.0-0", "5.0.0", true},
        {"fftorlin version 4.0-200 ", "4.0.200", false},
        {"fftorlin version 4.1", "4.1", false},
        {"fftorlin version 10.1-0", "10.1.0", true},
        {"fftorlin version unknown", "", false},
        {"fftorlin2 build 7 version 4.1-104", "4.1.104", true},
    };
    kzErrorHandler root(wxString(), "Ovelta Error");
    for (const BannerCase& c : cases) {
        TempDir dir;
        ASSERT_TRUE(dir.ok());
        ASSERT_TRUE(WriteScript(dir.folder() + "fftorlin", BannerScript(c.firstLine)));
        TestFFmpeg probe(Wide(dir.folder()), &root);
        wxString folder = Wide(dir.folder()), description;
        EXPECT_EQ(probe.retrieveFFmpegVersionDescription(folder, description, false), c.accepted)
            << c.firstLine;
        EXPECT_EQ(probe.versionText, wxString(c.versionText)) << c.firstLine;
        EXPECT_EQ(probe.versionOk, c.accepted ? 1 : 0) << c.firstLine;
        EXPECT_EQ(description, wxString(c.firstLine));
        // Holds for refused versions too: the name decides this field, the version decides
        // versionOk.
        EXPECT_EQ(probe.foundFolder, folder) << "a banner that names the encoder marks it running";
    }
}

TEST(EncoderProbe, VersionTextAndParts)
{
    std::int64_t parts[4];
    EXPECT_EQ(FFmpegVersionFromBanner(L"fftorlin version 4.1-103-gabc", parts), L"4.1.103");
    EXPECT_EQ(parts[0], 4);
    EXPECT_EQ(parts[1], 1);
    EXPECT_EQ(parts[2], 103);
    EXPECT_EQ(parts[3], 0);
    // At most four dots and twenty characters are read.
    EXPECT_EQ(FFmpegVersionFromBanner(L"v 1.2.3.4.5.6", parts), L"1.2.3.4.5");
    // Ten digits, the dot and nine more digits make the twenty characters.
    EXPECT_EQ(FFmpegVersionFromBanner(L"v 1234567890.1234567890123", parts),
              L"1234567890.123456789");
}

// The number takes three parts only when the scan counted three dots (the dot before a commit
// hash among them); otherwise the third part counts in thousands and a fourth is added.
TEST(EncoderProbe, VersionNumberFollowsTheDotsCounted)
{
    // 4.1-103-g1a2b3c4 has three dots once its hyphens are turned: 4 * 10^9 + 1 * 10^6 + 103 =
    // 4001000103. Without the hash there are two, so 103 counts in thousands: 4001103000.
    // Acceptance does not follow this number: 4.1-103 with a hash is accepted, while 4.1-50, whose
    // number is larger, is refused.
    const struct {
        const char* firstLine;
        std::int64_t number;
    } cases[] = {
        {"fftorlin version 4.1-103-g1a2b3c4", 4001000103LL},
        {"fftorlin version 4.1-103 ", 4001103000LL},
        {"fftorlin version 4.1-110", 4001110000LL},
        {"fftorlin version 4.1-50 ", 4001050000LL},
        {"fftorlin version 4.0-200 ", 4000200000LL},
        {"fftorlin version 4.1", 4001000000LL},
        {"fftorlin version 4.1.2.3.4", 4001002003LL},
    };
    kzErrorHandler root(wxString(), "Ovelta Error");
    for (const auto& c : cases) {
        TempDir dir;
        ASSERT_TRUE(WriteScript(dir.folder() + "fftorlin", BannerScript(c.firstLine)));
        TestFFmpeg probe(Wide(dir.folder()), &root);
        wxString folder = Wide(dir.folder()), description;
        (void)probe.retrieveFFmpegVersionDescription(folder, description, false);
        EXPECT_EQ(probe.versionNumber, c.number) << c.firstLine;
    }
}

TEST(EncoderProbe, FailuresAndTheirDescriptions)
{
    kzErrorHandler root(wxString(), "Ovelta Error");
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    // Three ways to fail: a program that runs and says nothing, one that gives another name, and a
    // folder without the program.
    const std::string silent = dir.sub("silent"), wrong = dir.sub("wrong"),
                      missing = dir.sub("missing");
    ASSERT_TRUE(WriteScript(silent + "fftorlin", "exit 0\n"));
    ASSERT_TRUE(WriteScript(wrong + "fftorlin", BannerScript("ffmpeg version 4.1-110")));

    TestFFmpeg probe(Wide(missing), &root);
    wxString folder = Wide(missing), description;
    EXPECT_FALSE(probe.retrieveFFmpegVersionDescription(folder, description, false));
    EXPECT_EQ(description, L"file doesn't exists !");

    // The folder passed in decides what is probed, not the one the instance was built with.
    folder = Wide(silent);
    EXPECT_FALSE(probe.retrieveFFmpegVersionDescription(folder, description, false));
    EXPECT_EQ(description, Wide(silent + "fftorlin wasn't found or doesn't work"));

    folder = Wide(wrong);
    EXPECT_FALSE(probe.retrieveFFmpegVersionDescription(folder, description, false));
    // The description is still the banner, and its version would have passed; only the name is
    // wrong.
    EXPECT_EQ(description, L"ffmpeg version 4.1-110");
    EXPECT_TRUE(probe.foundFolder.empty())
        << "an encoder with another name does not count as running";
    EXPECT_FALSE(root.errorOccurred) << "the locator records no error";
}

TEST(EncoderProbe, GivesExecuteBitsOnlyAndEscapesThePath)
{
    kzErrorHandler root(wxString(), "Ovelta Error");
    TempDir dir;
    const std::string folder = dir.sub("with  blanks");
    const std::string exe = folder + "fftorlin";
    // The script starts without execute bits and the probe adds them for owner, group and others:
    // 0640 | 0111 = 0751. Read and write bits stay as they were.
    ASSERT_TRUE(WriteScript(exe, BannerScript("fftorlin version 4.1-110"), 0640));
    TestFFmpeg probe(Wide(folder), &root);
    wxString f = Wide(folder), description;
    EXPECT_TRUE(probe.retrieveFFmpegVersionDescription(f, description, false));
    struct stat st;
    ASSERT_EQ(stat(exe.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0751u);
    // Each of the two blanks gets a backslash of its own.
    EXPECT_EQ(probe.probePath, Wide(dir.folder() + "with\\ \\ blanks/fftorlin"));
}

// An encoder that could not be started for want of a process or thread says nothing about the
// encoder: the search stops there with the reason, goes on to no other folder, and is run again
// by the next call instead of answering "not found" for the life of the process.
TEST(EncoderProbe, SearchTheSystemStoppedIsNoAnswer)
{
    TempDir dir;
    ASSERT_TRUE(dir.ok());
    const std::string local = dir.sub("local"), onPath = dir.sub("on path");
    ASSERT_TRUE(WriteScript(local + "fftorlin", BannerScript("fftorlin version 4.1-110")));
    // A usable encoder waits on PATH too, so a search that moved on would succeed and be noticed.
    ASSERT_TRUE(WriteScript(onPath + "fftorlin", BannerScript("fftorlin version 4.1-110")));
    const char* path = std::getenv("PATH");
    const std::string savedPath = path ? path : "";
    // This test runs in the shared test process, so PATH is set back at the end.
    setenv("PATH", onPath.c_str(), 1);
    const wxString busy = wxString::FromUTF8(bvSystemErrorText(EAGAIN).c_str());
    const struct {
        bvStartKind refused;
        const char* what;
    } cases[] = {
        {bvStartKind::Process, "no process for it"},
        {bvStartKind::Thread, "no thread to read its messages"},
    };
    kzErrorHandler root(wxString(), "Ovelta Error");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestFFmpeg locator(Wide(local), &root);
        {
            // Starts are refused only while this object lives; the block ends it before the second
            // search.
            RefusedStart refused(c.refused);
            EXPECT_FALSE(locator.findFFmpeg(false));
        }
        const wxString why = "The encoder " + Wide(local) +
                             "fftorlin could not be checked: " + c.what +
                             ": too many processes or threads (" + busy + ")";
        EXPECT_EQ(Narrow(locator.startFailure), Narrow(why));
        EXPECT_EQ(Narrow(locator.versionDescription), Narrow(why));
        EXPECT_EQ(locator.found, 0);
        // Left at 0, so the next call searches again. A search that ran to its end sets it to 1,
        // and its answer then stays.
        EXPECT_EQ(locator.searched, 0);

        // The same object, now able to start the program, finds the local encoder and clears the
        // earlier reason.
        EXPECT_TRUE(locator.findFFmpeg(false)) << Narrow(locator.versionDescription);
        EXPECT_EQ(Narrow(locator.locationDescription), "Local (" + local + ")");
        EXPECT_TRUE(locator.startFailure.empty());
    }
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_FALSE(root.errorOccurred) << "the locator records no error";
}

// ---- The process-wide search, one process per scenario --------------------------------------

// Ends the scenario's process: 0 when every check held, 1 with the failures on standard error.
class Scenario {
public:
    // Records the failure and goes on, so one run lists all that failed. A GoogleTest assertion in
    // the child would not be counted by the parent, which sees only the exit status and the
    // output.
    void Check(bool ok, const std::string& what)
    {
        if (!ok) {
            std::fprintf(stderr, "FAILED: %s\n", what.c_str());
            failed_ = true;
        }
    }
    // std::exit does not destroy local objects. The scenarios therefore keep the temporary folder
    // and the handlers in an inner block that closes before this call.
    [[noreturn]] void End()
    {
        std::fflush(stderr);
        std::exit(failed_ ? 1 : 0);
    }

private:
    bool failed_ = false;
};

// The threadsafe style runs the test program anew for the child instead of only forking, so the
// child inherits no instance from the parent. GoogleTest releases without the GTEST_FLAG_SET macro
// need the flag assigned directly.
class EncoderSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
#ifdef GTEST_FLAG_SET
        GTEST_FLAG_SET(death_test_style, "threadsafe");
#else
        ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
#endif
    }
};

void MissingEverywhere()
{
    Scenario s;
    {
        TempDir dir;
        setenv("PATH", (dir.sub("empty-a") + ":" + dir.sub("empty-b")).c_str(), 1);
        kzErrorHandler root(wxString(), "Ovelta Error");
        TestFFmpeg* t = TestFFmpeg::getInstance(Wide(dir.sub("local")), &root);
        s.Check(!t->findFFmpeg(false), "nothing found");
        s.Check(t->searched == 1 && t->found == 0 && t->usable == 0, "flags after a failed search");
        s.Check(t->versionDescription == L"file doesn't exists !", Narrow(t->versionDescription));
        s.Check(t->locationDescription.empty(), "no location");
    }
    s.End();
}

TEST_F(EncoderSearch, MissingEncoderIsNotFound)
{
    EXPECT_EXIT(MissingEverywhere(), ::testing::ExitedWithCode(0), "");
}

void OldLocalNewOnPath()
{
    Scenario s;
    {
        TempDir dir;
        const std::string local = dir.sub("local"), onPath = dir.sub("on path"),
                          empty = dir.sub("empty");
        // Too old to be accepted, so the search has to go on to PATH.
        WriteScript(local + "fftorlin", BannerScript("fftorlin version 4.1-50 "));
        WriteScript(onPath + "fftorlin", BannerScript("fftorlin version 4.1-110"));
        // Relative and empty entries are skipped; the trailing "/" is added where missing.
        std::string path = "relative/dir::" + empty + ":" + onPath.substr(0, onPath.size() - 1);
        setenv("PATH", path.c_str(), 1);
        kzErrorHandler root(wxString(), "Ovelta Error");
        TestFFmpeg* t = TestFFmpeg::getInstance(Wide(local), &root);
        s.Check(t->findFFmpeg(false), "the recent encoder on the search path is found");
        s.Check(t->usable == 1 && t->found == 1, "flags");
        // The location keeps its plain blanks, while executablePath is escaped, ready for a
        // command line.
        s.Check(t->locationDescription == Wide("OS (" + onPath + ")"),
                Narrow(t->locationDescription));
        s.Check(t->executablePath == Wide(dir.folder() + "on\\ path/fftorlin"),
                Narrow(t->executablePath));
        // The version fields describe the accepted encoder, not the local one probed before it.
        s.Check(t->versionText == L"4.1.110", Narrow(t->versionText));
        s.Check(t->versionDescription == L"fftorlin version 4.1-110",
                Narrow(t->versionDescription));
        s.Check(t->lastProbePath == t->executablePath, Narrow(t->lastProbePath));
    }
    s.End();
}

TEST_F(EncoderSearch, OldLocalEncoderIsPassedOverForANewerOne)
{
    EXPECT_EXIT(OldLocalNewOnPath(), ::testing::ExitedWithCode(0), "");
}

void WorkingDirectoryIsNeverSearched()
{
    Scenario s;
    {
        TempDir dir;
        const std::string cwd = dir.sub("cwd");
        WriteScript(cwd + "fftorlin", BannerScript("fftorlin version 4.1-110"));
        s.Check(chdir(cwd.c_str()) == 0, "chdir");
        // Three entries that are not absolute: a dot, an empty entry and a bare name. None of them
        // may lead to the script.
        setenv("PATH", ".::fftorlin", 1);
        kzErrorHandler root(wxString(), "Ovelta Error");
        // An empty local folder would name the bare program in the working directory.
        TestFFmpeg* t = TestFFmpeg::getInstance(wxString(), &root);
        s.Check(!t->findFFmpeg(false), "a program in the working directory is not run");
        // A running encoder sets this field even when its version is refused, so an empty value
        // shows that no banner was heard.
        s.Check(t->foundFolder.empty(), Narrow(t->foundFolder));
        // Leaves the temporary folder before the block ends and dir is destroyed.
        s.Check(chdir("/") == 0, "chdir back");
    }
    s.End();
}

TEST_F(EncoderSearch, WorkingDirectoryIsNeverSearched)
{
    EXPECT_EXIT(WorkingDirectoryIsNeverSearched(), ::testing::ExitedWithCode(0), "");
}

void NegativeResultIsCached()
{
    Scenario s;
    {
        TempDir dir;
        const std::string local = dir.sub("local");
        setenv("PATH", dir.sub("empty").c_str(), 1);
        kzErrorHandler root(wxString(), "Ovelta Error");
        TestFFmpeg* t = TestFFmpeg::getInstance(Wide(local), &root);
        s.Check(!t->findFFmpeg(false), "first search fails");
        WriteScript(local + "fftorlin", BannerScript("fftorlin version 4.1-110"));
        // The argument makes no difference to a finished search: true and false both give the
        // stored answer.
        s.Check(!t->findFFmpeg(true), "installing later changes nothing in this process");
        s.Check(t->usable == 0 && t->found == 0, "flags unchanged");
        // Asking with another folder neither makes a new instance nor starts a new search.
        s.Check(TestFFmpeg::getInstance(wxString(), &root)->findFFmpeg(false) == false,
                "same instance");
    }
    s.End();
}

TEST_F(EncoderSearch, NegativeResultIsCached)
{
    EXPECT_EXIT(NegativeResultIsCached(), ::testing::ExitedWithCode(0), "");
}

void FirstCallerWins()
{
    Scenario s;
    {
        TempDir dir;
        const std::string first = dir.sub("first caller"), second = dir.sub("second");
        // Both versions are recent enough, so the older one has to win by coming from the first
        // caller's folder.
        WriteScript(first + "fftorlin", BannerScript("fftorlin version 4.1-104"));
        WriteScript(second + "fftorlin", BannerScript("fftorlin version 4.1-110"));
        setenv("PATH", "/nonexistent", 1);
        kzErrorHandler rootA(wxString(), "Ovelta Error");
        kzErrorHandler rootB(wxString(), "Ovelta Error");
        TestFFmpeg* a = TestFFmpeg::getInstance(Wide(first), &rootA);
        TestFFmpeg* b = TestFFmpeg::getInstance(Wide(second), &rootB);
        s.Check(a == b, "one instance");
        s.Check(b->localFolder == Wide(first), Narrow(b->localFolder));
        s.Check(b->findFFmpeg(false), "found");
        s.Check(b->locationDescription == Wide("Local (" + first + ")"),
                Narrow(b->locationDescription));
        s.Check(b->versionText == L"4.1.104", Narrow(b->versionText));
        s.Check(b->executablePath == Wide(dir.folder() + "first\\ caller/fftorlin"),
                Narrow(b->executablePath));
    }
    s.End();
}

TEST_F(EncoderSearch, FirstCallersFolderWins)
{
    EXPECT_EXIT(FirstCallerWins(), ::testing::ExitedWithCode(0), "");
}

void BuiltStandInIsUsable()
{
    Scenario s;
    {
        // PATH leads nowhere, so the encoder can only come from the local folder.
        setenv("PATH", "/nonexistent", 1);
        kzErrorHandler root(wxString(), "Ovelta Error");
        // The program name is appended directly to the folder, so the "/" that BinDir leaves out
        // is added here.
        TestFFmpeg* t = TestFFmpeg::getInstance(Wide(BinDir() + "/"), &root);
        s.Check(t->findFFmpeg(false), "the stand-in built next to the tests passes");
        s.Check(t->locationDescription == Wide("Local (" + BinDir() + "/)"),
                Narrow(t->locationDescription));
        s.Check(t->versionText == L"4.1.110", Narrow(t->versionText));
    }
    s.End();
}

TEST_F(EncoderSearch, BuiltStandInIsUsable)
{
    EXPECT_EXIT(BuiltStandInIsUsable(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

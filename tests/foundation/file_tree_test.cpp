// Copying, moving, listing, searching and removing in a private tree: missing sources, existing
// destinations, one file under two names, names that are not UTF-8, protected entries and links
// that lead out of the tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <locale>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileTreeSupport.h"
#include "bvConfig.h"
#include "bvFileSystem.h"
#include "bvStrings.h"
#include "ovtTestEnv.h"

namespace fs = bvFileSystem;
using ovttest::Exists;
using ovttest::ReadFile;
using ovttest::WriteFile;

namespace {

std::wstring W(const std::string& s) { return bvString::from_utf8String_to_wstring(s); }

std::wstring messageOf(const BvStatus& status) { return status.message; }

class Tree : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        root = tempHome.path() + "/tree";
        outside = tempHome.path() + "/outside";
        ovttest::makeFolder(root);
        ovttest::makeFolder(outside);
        WriteFile(outside + "/keep.txt", "outside stays");
    }
    std::string root;
    std::string outside;
};

// Every byte value, invalid UTF-8 sequences and more than one copy buffer's worth.
std::string awkwardBytes()
{
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes.push_back(static_cast<char>(i));
    bytes += "\xff\xfe\xc3(\xed\xa0\x80\xf4\x90\x80\x80";
    for (int i = 0; bytes.size() < 200000; ++i)
        bytes.push_back(static_cast<char>((i * 7919) & 0xFF));
    return bytes;
}

}  // namespace

TEST_F(Tree, CopyIsByteExactWhateverTheLocale)
{
    const std::string content = awkwardBytes();
    WriteFile(root + "/source.bin", content);
    WriteFile(root + "/longer.bin", std::string(300000, 'z'));  // an existing, longer destination
    for (const char* name : {"C", "C.UTF-8"}) {
        std::locale::global(std::locale(name));
        std::setlocale(LC_ALL, name);
        const std::string target = root + "/copy-" + name + ".bin";
        EXPECT_EQ(fs::copyFile(W(root + "/source.bin"), W(target)).isError, 0) << name;
        EXPECT_TRUE(ReadFile(target) == content) << name;
        EXPECT_EQ(fs::copyFile(W(root + "/source.bin"), W(root + "/longer.bin")).isError, 0);
        EXPECT_TRUE(ReadFile(root + "/longer.bin") == content) << name;
    }
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
}

TEST_F(Tree, CopyRefusalsLeaveEveryFileIntact)
{
    const std::string source = root + "/source.txt";
    WriteFile(source, "precious");
    WriteFile(root + "/dest.txt", "keep");
    ovttest::makeFolder(root + "/sub");
    ovttest::makeLink(source, root + "/link-to-source");
    ASSERT_EQ(link(source.c_str(), (root + "/hard-link").c_str()), 0);

    const struct {
        const char* what;
        std::string from;
        std::string to;
        std::wstring message;
    } cases[] = {
        {"missing source", root + "/missing", root + "/dest.txt",
         L"Impossible to open input stream"},
        {"folder as source", root + "/sub", root + "/dest.txt", L"Impossible to open input stream"},
        {"folder as destination", source, root + "/sub", L"Impossible to open output stream"},
        {"destination in a missing folder", source, root + "/none/x",
         L"Impossible to open output stream"},
        {"same path", source, source, W("Impossible to copy a file onto itself : " + source)},
        {"same file through ..", source, root + "/sub/../source.txt",
         W("Impossible to copy a file onto itself : " + root + "/sub/../source.txt")},
        {"destination is a link to the source", source, root + "/link-to-source",
         W("Impossible to copy a file onto itself : " + root + "/link-to-source")},
        {"source is a link to the destination", root + "/link-to-source", source,
         W("Impossible to copy a file onto itself : " + source)},
        {"hard link", source, root + "/hard-link",
         W("Impossible to copy a file onto itself : " + root + "/hard-link")},
    };
    for (const auto& c : cases) {
        const BvStatus status = fs::copyFile(W(c.from), W(c.to));
        EXPECT_EQ(status.isError, 1) << c.what;
        EXPECT_EQ(messageOf(status), c.message) << c.what;
        EXPECT_EQ(ReadFile(source), "precious") << c.what;
        EXPECT_EQ(ReadFile(root + "/dest.txt"), "keep") << c.what;
    }
    EXPECT_FALSE(Exists(root + "/none"));
}

TEST_F(Tree, CopyIntoReadOnlyFolderIsRefused)
{
    WriteFile(root + "/source.txt", "data");
    ovttest::makeFolder(root + "/locked");
    BvStatus status;
    {
        ovttest::WriteProtected locked(root + "/locked");
        if (!locked.active())
            GTEST_SKIP() << "no way to protect a folder on this file system";
        status = fs::copyFile(W(root + "/source.txt"), W(root + "/locked/copy.txt"));
    }
    EXPECT_EQ(messageOf(status), L"Impossible to open output stream");
    EXPECT_FALSE(Exists(root + "/locked/copy.txt"));
}

TEST_F(Tree, MoveTable)
{
    const std::string a = root + "/a.txt";
    const std::string b = root + "/b.txt";
    ovttest::makeFolder(root + "/sub");
    const struct {
        const char* what;
        std::string from;
        std::string to;
        bool fails;
        std::string survivor;  // the path that must hold "A" afterwards
    } cases[] = {
        {"plain rename", a, root + "/renamed.txt", false, root + "/renamed.txt"},
        {"existing destination is replaced", a, b, false, b},
        {"same file through ..", a, root + "/sub/../a.txt", false, a},
        // Renaming a hard link over another does nothing: the source would stay where it was.
        {"hard links to one file", a, root + "/hard.txt", true, a},
        {"source is a link to the destination", root + "/link-to-a", a, true, a},
        {"destination is a link to the source", a, root + "/link-to-a", true, a},
        {"missing source", root + "/missing", b, true, a},
        {"missing destination folder", a, root + "/none/x.txt", true, a},
    };
    for (const auto& c : cases) {
        for (const char* name : {"/a.txt", "/b.txt", "/renamed.txt", "/hard.txt", "/link-to-a"})
            unlink((root + name).c_str());
        WriteFile(a, "A");
        WriteFile(b, "B");
        ASSERT_EQ(link(a.c_str(), (root + "/hard.txt").c_str()), 0);
        ovttest::makeLink(a, root + "/link-to-a");

        const BvStatus status = fs::moveFile(W(c.from), W(c.to));
        EXPECT_EQ(status.isError, c.fails ? 1 : 0) << c.what;
        EXPECT_EQ(ReadFile(c.survivor), "A") << c.what;
        if (c.fails) {
            EXPECT_TRUE(bvString::stringBeginsWith(
                messageOf(status), W("Impossible to move file from " + c.from + " to " + c.to)))
                << c.what;
        }
    }
}

TEST_F(Tree, MoveFolderNeedsASourceAndNoDestination)
{
    ovttest::makeFolder(root + "/from");
    WriteFile(root + "/from/f.txt", "f");
    ovttest::makeFolder(root + "/taken");

    BvStatus status = fs::moveFolder(W(root + "/from"), W(root + "/taken"));
    EXPECT_EQ(
        messageOf(status),
        W("Impossible to move folder because destination already exist : " + root + "/taken"));
    EXPECT_EQ(ReadFile(root + "/from/f.txt"), "f");

    status = fs::moveFolder(W(root + "/nothing"), W(root + "/to"));
    EXPECT_EQ(messageOf(status), W("Impossible to move folder because inFolder does not exist : " +
                                   root + "/nothing"));

    EXPECT_EQ(fs::moveFolder(W(root + "/from"), W(root + "/to")).isError, 0);
    EXPECT_EQ(ReadFile(root + "/to/f.txt"), "f");
    EXPECT_FALSE(Exists(root + "/from"));
}

TEST_F(Tree, RemovalStaysInsideTheTreeAndTakesOddNames)
{
    const std::string t = root + "/doomed";
    ovttest::makeFolder(t);
    WriteFile(t + "/a.txt", "a");
    ovttest::makeFolder(t + "/sub");
    ovttest::makeFolder(t + "/sub/deeper");
    WriteFile(t + "/sub/deeper/c.txt", "c");
    ovttest::makeLink(outside, t + "/link-to-outside-folder");
    ovttest::makeLink(outside + "/keep.txt", t + "/sub/link-to-outside-file");
    ovttest::makeLink(t + "/missing", t + "/dangling");
    WriteFile(t + "/bad-\xff\xfe.txt", "not UTF-8");
    ovttest::makeFolder(t + "/dir-\xc3(");
    WriteFile(t + "/dir-\xc3(/inner", "x");

    EXPECT_EQ(fs::removeFolderIfExists(W(t)).isError, 0);
    EXPECT_FALSE(Exists(t));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "outside stays");
}

// Sub-folders are swapped for links to an outside folder holding the same names, one after the
// other, for as long as the removal runs. The removal may fail; nothing outside may go.
TEST_F(Tree, RemovalNeverFollowsAFolderSwappedForALink)
{
    const std::string doomed = root + "/doomed";
    const std::string victim = outside + "/victim";
    ovttest::makeFolder(doomed);
    ovttest::makeFolder(victim);
    const int files = 500;
    for (int i = 0; i < files; ++i)
        WriteFile(victim + "/f" + std::to_string(i), "outside");
    // Each folder trades places with its link in one step, so the tree never lacks it.
    std::vector<std::pair<std::string, std::string>> swaps;
    for (int k = 0; k < 4; ++k) {
        const std::string sub = doomed + "/sub" + std::to_string(k);
        const std::string link = tempHome.path() + "/link" + std::to_string(k);
        ovttest::makeFolder(sub);
        for (int i = 0; i < files; ++i)
            WriteFile(sub + "/f" + std::to_string(i), "inside");
        ovttest::makeLink(victim, link);
        swaps.emplace_back(sub, link);
    }
    auto exchange = [](const std::pair<std::string, std::string>& s) {
        return renameat2(AT_FDCWD, s.first.c_str(), AT_FDCWD, s.second.c_str(), RENAME_EXCHANGE) ==
               0;
    };
    if (!exchange(swaps[0]) || !exchange(swaps[0]))
        GTEST_SKIP() << "this file system cannot exchange two names";

    std::atomic<bool> removalEnded{false};
    // A short spin, not a yield: the swaps must keep coming even when the machine is busy. The
    // folders stay in place longer than the links, so the removal mostly finds folders to enter.
    auto spin = [&](int turns) {
        for (int i = 0; i < turns && !removalEnded; ++i) {
        }
    };
    std::thread swapper([&] {
        while (!removalEnded) {
            for (const auto& s : swaps) {
                if (exchange(s)) {
                    spin(5000);
                    exchange(s);
                }
                spin(10000);
            }
        }
    });
    // A removal that meets a link where a folder was fails; it is tried again, a few times.
    for (int round = 0; round < 20 && Exists(doomed); ++round)
        (void)fs::removeFolderIfExists(W(doomed));
    removalEnded = true;
    swapper.join();

    int kept = 0;
    for (int i = 0; i < files; ++i)
        kept += Exists(victim + "/f" + std::to_string(i)) ? 1 : 0;
    EXPECT_EQ(kept, files);
}

TEST_F(Tree, LinkToAFolderIsRemovedAloneAndNeverCleanedThrough)
{
    const std::string link = root + "/link";
    ovttest::makeLink(outside, link);

    const BvStatus cleaned = fs::cleanFolder(W(link));
    EXPECT_EQ(messageOf(cleaned), L"cleanFolder - FolderPath input is not a folder");
    const BvStatus recursive = removeFolderRecursif(W(link), 0, true);
    EXPECT_EQ(recursive.isError, 1);
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "outside stays");

    EXPECT_EQ(fs::removeFolderIfExists(W(link)).isError, 0);
    EXPECT_FALSE(Exists(link));
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "outside stays");
}

// A folder held open is emptied where it is now, although its name was given to a link to an
// outside folder meanwhile.
TEST_F(Tree, OpenFolderIsCleanedWhereverItsNameLeads)
{
    const std::string held = root + "/held", moved = root + "/moved";
    ovttest::makeFolder(held);
    WriteFile(held + "/keep.txt", "inside");
    ovttest::makeFolder(held + "/sub");
    WriteFile(held + "/sub/deeper.txt", "inside");
    const int fd = ::open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::rename(held.c_str(), moved.c_str()), 0);
    ovttest::makeLink(outside, held);

    EXPECT_EQ(fs::cleanOpenFolder(fd, W(held)).isError, 0);
    ::close(fd);
    EXPECT_EQ(ovttest::Listing(moved), std::vector<std::string>{});
    EXPECT_EQ(ovttest::Listing(outside), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(ReadFile(outside + "/keep.txt"), "outside stays");
    EXPECT_EQ(messageOf(fs::cleanOpenFolder(-1, W(held))),
              L"cleanFolder - FolderPath input is not a folder");
}

TEST_F(Tree, RemoveAndCleanResults)
{
    WriteFile(root + "/file", "f");
    ovttest::makeFolder(root + "/full");
    WriteFile(root + "/full/x", "x");
    ovttest::makeFolder(root + "/full/nested");
    WriteFile(root + "/full/nested/y", "y");
    ovttest::makeLink(root + "/none", root + "/dangling");

    EXPECT_EQ(fs::removeFolderIfExists(W(root + "/missing")).isError, 0);
    EXPECT_EQ(fs::cleanFolder(W(root + "/missing")).isError, 0);
    EXPECT_EQ(messageOf(fs::removeFolderIfExists(W(root + "/file"))),
              L"removeFolder - FolderPath input is not a folder");
    EXPECT_EQ(messageOf(fs::cleanFolder(W(root + "/file"))),
              L"cleanFolder - FolderPath input is not a folder");
    EXPECT_EQ(messageOf(fs::removeFileIfExists(W(root + "/full"))),
              W("Impossible to remove file " + root + "/full"));
    EXPECT_EQ(messageOf(removeEmptyFolder(W(root + "/full"))),
              W("Impossible to remove Directory at : " + root + "/full : Directory not empty"));

    EXPECT_EQ(fs::cleanFolder(W(root + "/full")).isError, 0);
    EXPECT_TRUE(fs::isFolderPath(W(root + "/full")));
    std::vector<std::wstring> left;
    fs::readDirectory(W(root + "/full"), left);
    EXPECT_TRUE(left.empty());

    EXPECT_EQ(fs::removeFileIfExists(std::string(root + "/dangling")).isError, 0);
    EXPECT_FALSE(Exists(root + "/dangling"));
    EXPECT_EQ(fs::removeFileIfExists(W(root + "/file")).isError, 0);
    EXPECT_EQ(fs::removeFileIfExists(W(root + "/file")).isError, 0);  // nothing left to do
    EXPECT_EQ(removeEmptyFolder(W(root + "/full")).isError, 0);
}

TEST_F(Tree, DepthLimitOfRemoval)
{
    for (int levels : {50, 51}) {
        const std::string top = root + "/nest" + std::to_string(levels);
        std::string path = top;
        ovttest::makeFolder(path);
        for (int i = 0; i < levels; ++i) {
            path += "/d";
            ovttest::makeFolder(path);
        }
        const BvStatus status = fs::removeFolderIfExists(W(top));
        if (levels == 50) {
            EXPECT_EQ(status.isError, 0);
            EXPECT_FALSE(Exists(top));
        } else {
            EXPECT_EQ(messageOf(status), L"removeFolderRecursif - Max Depth Reached");
            EXPECT_TRUE(Exists(path));
        }
    }
}

TEST_F(Tree, FirstFailureStopsTheRemoval)
{
    ovttest::makeFolder(root + "/box");
    ovttest::makeFolder(root + "/box/inner");
    WriteFile(root + "/box/inner/protected", "p");
    ovttest::Undeletable guard(root + "/box/inner/protected");
    if (!guard.active())
        GTEST_SKIP() << "no way to protect a file on this file system";
    const BvStatus status = fs::removeFolderIfExists(W(root + "/box"));
    EXPECT_EQ(messageOf(status), W("Impossible to remove file " + root + "/box/inner/protected"));
    EXPECT_EQ(ReadFile(root + "/box/inner/protected"), "p");
    EXPECT_TRUE(Exists(root + "/box/inner"));
}

TEST_F(Tree, ReadDirectoryListsAppendsAndRefusesOddNames)
{
    WriteFile(root + "/one", "1");
    ovttest::makeFolder(root + "/two");
    ovttest::makeLink(outside, root + "/three");

    std::vector<std::wstring> entries = {L"earlier"};
    fs::readDirectory(W(root), entries);
    std::sort(entries.begin() + 1, entries.end());
    EXPECT_EQ(entries, (std::vector<std::wstring>{L"earlier", W(root + "/one"), W(root + "/three"),
                                                  W(root + "/two")}));

    fs::readDirectory(W(root + "/missing"), entries);
    EXPECT_EQ(entries.size(), 4u);

    WriteFile(root + "/odd-\xff", "x");
    std::vector<std::wstring> more;
    EXPECT_THROW(fs::readDirectory(W(root), more), std::range_error);
}

TEST_F(Tree, SearchFindsNamesWithoutLeavingTheTree)
{
    const std::string s = root + "/s";
    ovttest::makeFolder(s);
    WriteFile(s + "/clip.mov", "");
    ovttest::makeFolder(s + "/a");
    WriteFile(s + "/a/clip.mov", "");
    ovttest::makeFolder(s + "/a/b");
    WriteFile(s + "/a/b/notes.txt", "");
    WriteFile(outside + "/clip.mov", "");
    ovttest::makeLink(outside, s + "/a/link-out");
    ovttest::makeFolder(s + "/odd-\xff");
    WriteFile(s + "/odd-\xff/clip.mov", "");
    WriteFile(s + "/odd-\xfe.txt", "");

    const std::vector<std::wstring> names = {L"clip.mov", L"notes.txt", L"absent"};
    std::vector<std::vector<std::wstring>> found(3);
    found[0].push_back(L"earlier");
    fs::searchPathFromFinalenameInDirectoryRecursively(W(s), names, found, 0);
    std::sort(found[0].begin() + 1, found[0].end());
    EXPECT_EQ(found[0],
              (std::vector<std::wstring>{L"earlier", W(s + "/a/clip.mov"), W(s + "/clip.mov")}));
    EXPECT_EQ(found[1], std::vector<std::wstring>{W(s + "/a/b/notes.txt")});
    EXPECT_TRUE(found[2].empty());

    std::vector<std::vector<std::wstring>> shallow(3);
    fs::searchPathFromFinalenameInDirectoryRecursively(W(s), names, shallow, 20);
    EXPECT_EQ(shallow[0], std::vector<std::wstring>{W(s + "/clip.mov")});
    EXPECT_TRUE(shallow[1].empty());
    std::vector<std::vector<std::wstring>> none(3);
    fs::searchPathFromFinalenameInDirectoryRecursively(W(s), names, none, 21);
    EXPECT_TRUE(none[0].empty());

    // The folder the caller names may itself be a link.
    std::vector<std::vector<std::wstring>> throughLink(3);
    fs::searchPathFromFinalenameInDirectoryRecursively(W(s + "/a/link-out"), names, throughLink, 0);
    EXPECT_EQ(throughLink[0], std::vector<std::wstring>{W(s + "/a/link-out/clip.mov")});

    std::vector<std::vector<std::wstring>> tooFew(1);
    EXPECT_THROW(fs::searchPathFromFinalenameInDirectoryRecursively(W(s), names, tooFew, 0),
                 std::out_of_range);
}

class CacheSpace : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        saved_ = g_config;
        g_config.productFolderName = "Ovelta";
    }
    void TearDown() override { g_config = saved_; }

private:
    BvConfig saved_;
};

TEST_F(CacheSpace, SumOfCacheEntries)
{
    EXPECT_EQ(fs::getCacheSpaceTaken(), 0u);  // creates both folders, empty

    const std::string product = tempHome.configHome() + "/Brenvik/Ovelta";
    WriteFile(product + "/Cache/a", std::string(10, 'a'));
    WriteFile(product + "/Cache/b", std::string(20, 'b'));
    WriteFile(product + "/ManualCache/c", std::string(5, 'c'));
    // An entry whose size cannot be read takes no known space (it must not wrap the sum).
    ovttest::makeLink(product + "/Cache/gone", product + "/Cache/dangling");
    EXPECT_EQ(fs::getCacheSpaceTaken(), 35u);
}

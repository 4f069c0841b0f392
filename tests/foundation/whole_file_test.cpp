// Whole files: a replacement that nobody can see or steer before it is in place, and a read that
// never waits on a name holding no file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bvWholeFile.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"

namespace fs = bvFileSystem;
using ovttest::Listing;
using ovttest::ReadFile;
using ovttest::WriteFile;

namespace {

class WholeFile : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        folder = tempHome.path() + "/work";
        ASSERT_TRUE(ovttest::MakeFolders(folder));
        target = folder + "/settings.ini";
        savedMask = umask(022);
    }
    void TearDown() override { umask(savedMask); }

    std::string folder;
    std::string target;
    mode_t savedMask = 022;
};

// Until it is put in place the new file is the owner's alone, whatever the umask allows, under a
// fresh hidden name beside the target; in place it has the mode a new file would have had, and a
// link that stood at the target's name is replaced, never written through.
TEST_F(WholeFile, ReplacementIsPrivateUntilInPlace)
{
    const std::string victim = tempHome.path() + "/victim";
    const struct {
        const char* what;
        mode_t mask;
        bool linkAtTarget;
        bool throughStream;
    } cases[] = {
        {"nothing at the name, open umask", 0, false, false},
        {"nothing at the name, strict umask", 027, false, true},
        {"a link at the name", 022, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(target.c_str());
        ASSERT_TRUE(WriteFile(victim, "not yours"));
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        if (c.linkAtTarget) {
            ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);
        }
        umask(c.mask);

        fs::FileReplacement first(target, 0666);
        fs::FileReplacement second(target, 0666);
        ASSERT_TRUE(first.opened()) << std::strerror(first.error());
        ASSERT_TRUE(second.opened()) << std::strerror(second.error());
        EXPECT_NE(first.temporaryPath(), second.temporaryPath());
        const std::string temp = first.temporaryPath();
        ASSERT_EQ(temp.rfind(folder + "/.", 0), 0u) << temp;
        EXPECT_EQ(temp.find('/', folder.size() + 1), std::string::npos) << temp;
        struct stat st {};
        ASSERT_EQ(fstat(first.descriptor(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);

        if (c.throughStream) {
            std::FILE* out = first.stream();
            ASSERT_NE(out, nullptr);
            EXPECT_GT(std::fputs("new content", out), 0);
        } else {
            ASSERT_EQ(write(first.descriptor(), "new content", 11), 11);
        }
        ASSERT_TRUE(first.commit()) << std::strerror(errno);
        ASSERT_EQ(lstat(target.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0666u & ~c.mask);
        EXPECT_EQ(ReadFile(target), "new content");
        EXPECT_EQ(ReadFile(victim), "not yours");
    }
    umask(022);
    // Each abandoned replacement took its new file with it.
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"settings.ini"});
}

// A file someone else left at the name hands nothing on: what is written now gets the mode a new
// file gets, not the stranger's world-writable one.
TEST_F(WholeFile, SomeoneElsesFileHandsOnNoPermissions)
{
    ASSERT_TRUE(WriteFile(target, "planted"));
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    const uid_t stranger = geteuid() == 0 ? 65534 : 0;
    if (chown(target.c_str(), stranger, static_cast<gid_t>(-1)) != 0)
        GTEST_SKIP() << "files can be given to another user only by the superuser";
    fs::FileReplacement replacement(target, 0666);
    ASSERT_TRUE(replacement.opened());
    ASSERT_TRUE(replacement.commit()) << std::strerror(errno);
    struct stat st {};
    ASSERT_EQ(lstat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

// A replacement that cannot be put in place says why and leaves nothing beside the target, which
// stays as it was.
TEST_F(WholeFile, FailedReplacementLeavesNothing)
{
    ASSERT_TRUE(ovttest::MakeFolders(target));
    ASSERT_TRUE(WriteFile(target + "/inside", "kept"));
    fs::FileReplacement replacement(target, 0666);
    ASSERT_TRUE(replacement.opened());
    ASSERT_EQ(write(replacement.descriptor(), "x", 1), 1);
    EXPECT_FALSE(replacement.commit());
    EXPECT_NE(replacement.error(), 0);
    EXPECT_EQ(Listing(folder), std::vector<std::string>{"settings.ini"});
    EXPECT_EQ(ReadFile(target + "/inside"), "kept");

    fs::FileReplacement nowhere(tempHome.path() + "/no-such-folder/settings.ini", 0666);
    EXPECT_FALSE(nowhere.opened());
    EXPECT_EQ(nowhere.error(), ENOENT);
    EXPECT_FALSE(nowhere.commit());
}

// Where a descriptor leads, as the kernel names it.
std::string PathOf(int fd)
{
    char path[4096] = {};
    const ssize_t n =
        readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Puts a flush recorder in place of the real flush for a scope.
class FlushRecorder {
public:
    struct Seen {
        fs::FlushStep step;
        std::string path;     // what the flushed descriptor leads to
        std::string content;  // what it holds (for the new file)
        std::string target;   // what the target holds at that moment
    };

    FlushRecorder(const std::string& target, fs::FlushStep failAt, int failure)
    {
        previous_ = fs::setFlushCall([this, target, failAt, failure](fs::FlushStep step, int fd) {
            Seen seen{step, PathOf(fd), std::string(), ReadFile(target)};
            if (step == fs::FlushStep::NewFile) {
                char buffer[256];
                const ssize_t n = pread(fd, buffer, sizeof buffer, 0);
                if (n > 0)
                    seen.content.assign(buffer, static_cast<size_t>(n));
            }
            this->seen.push_back(seen);
            return step == failAt ? failure : 0;
        });
    }
    ~FlushRecorder() { fs::setFlushCall(previous_); }
    FlushRecorder(const FlushRecorder&) = delete;
    FlushRecorder& operator=(const FlushRecorder&) = delete;

    std::vector<Seen> seen;

private:
    fs::FlushCall previous_;
};

// The new file's whole data is flushed before it takes the target's name, and the folder after:
// a crash can then leave the old file or the new one, never an empty one. A flush that fails fails
// the replacement with its cause, and a failed data flush leaves the old file as it was; a folder
// that cannot be flushed by its file system (EINVAL) is no failure.
TEST_F(WholeFile, ReplacementIsFlushedBeforeAndAfterTheRename)
{
    const auto none = static_cast<fs::FlushStep>(-1);
    const struct {
        const char* what;
        fs::FlushStep failAt;
        int failure;
        bool committed;
        size_t flushes;
        const char* after;  // what the target holds afterwards
    } cases[] = {
        {"both flushes succeed", none, 0, true, 2, "new content"},
        {"the data flush fails", fs::FlushStep::NewFile, EIO, false, 1, "old content"},
        {"the folder cannot be flushed here", fs::FlushStep::Folder, EINVAL, true, 2,
         "new content"},
        {"the folder flush fails", fs::FlushStep::Folder, EIO, false, 2, "new content"},
    };
    char real[4096] = {};
    ASSERT_NE(realpath(folder.c_str(), real), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteFile(target, "old content"));
        FlushRecorder recorder(target, c.failAt, c.failure);
        fs::FileReplacement replacement(target, 0666);
        ASSERT_TRUE(replacement.opened());
        std::FILE* out = replacement.stream();
        ASSERT_NE(out, nullptr);
        ASSERT_GT(std::fputs("new content", out), 0);
        char temp[4096] = {};
        ASSERT_NE(realpath(replacement.temporaryPath().c_str(), temp), nullptr);

        EXPECT_EQ(replacement.commit(), c.committed);
        EXPECT_EQ(replacement.error(), c.committed ? 0 : c.failure);
        ASSERT_EQ(recorder.seen.size(), c.flushes);
        EXPECT_EQ(recorder.seen[0].step, fs::FlushStep::NewFile);
        EXPECT_EQ(recorder.seen[0].path, temp);
        EXPECT_EQ(recorder.seen[0].content, "new content");
        EXPECT_EQ(recorder.seen[0].target, "old content");
        if (c.flushes > 1) {
            EXPECT_EQ(recorder.seen[1].step, fs::FlushStep::Folder);
            EXPECT_EQ(recorder.seen[1].path, real);
            EXPECT_EQ(recorder.seen[1].target, "new content");
        }
        EXPECT_EQ(ReadFile(target), c.after);
        EXPECT_EQ(Listing(folder), std::vector<std::string>{"settings.ini"});
    }
}

// The checked read: only a regular file is read; anything else at the name is refused at once,
// saying what it is.
TEST_F(WholeFile, OnlyRegularFilesAreRead)
{
    const std::string file = folder + "/file";
    ASSERT_TRUE(WriteFile(file, "key=value\n"));
    const std::string link = folder + "/link";
    ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
    const std::string dangling = folder + "/dangling";
    ASSERT_EQ(symlink((folder + "/gone").c_str(), dangling.c_str()), 0);
    const std::string pipe = folder + "/pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const struct {
        std::string path;
        size_t limit;
        fs::WholeFileRead result;
        std::string bytes;
        std::string why;
    } cases[] = {
        {file, SIZE_MAX, fs::WholeFileRead::Read, "key=value\n", ""},
        {link, SIZE_MAX, fs::WholeFileRead::Read, "key=value\n", ""},
        {file, 4, fs::WholeFileRead::TooLarge, "key=value\n", ""},
        {folder, SIZE_MAX, fs::WholeFileRead::NotAFile, "", "a folder"},
        {pipe, SIZE_MAX, fs::WholeFileRead::NotAFile, "", "a named pipe"},
        {"/dev/null", SIZE_MAX, fs::WholeFileRead::NotAFile, "", "a device"},
        {dangling, SIZE_MAX, fs::WholeFileRead::Failed, "", std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string bytes, why;
        EXPECT_EQ(fs::readRegularFile(c.path, bytes, why, c.limit), c.result);
        EXPECT_EQ(bytes, c.bytes);
        EXPECT_EQ(why, c.why);
    }
}

}  // namespace

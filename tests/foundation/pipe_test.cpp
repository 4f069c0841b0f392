// Writing into a pipe with lent pages: whatever the writer does with its buffer once a call has
// returned, the reader sees every byte as it was when written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

#include "bvPipe.h"

namespace {

constexpr size_t kPipeBytes = 64 * 1024;

uint8_t Pattern(size_t frame, size_t i)
{
    return static_cast<uint8_t>(i * 31 + frame * 7 + i / 4096);
}

struct Frames {
    const char* what;
    size_t bytes;
    size_t offset;  // where the frame starts in the writer's buffer
    bool lends;
    size_t growTo;  // the reader enlarges the pipe to this once it has read the first frame
};

TEST(Pipe, EveryFrameArrivesAsWrittenThoughTheBufferChangesAtOnce)
{
    const Frames cases[] = {
        {"smaller than the pipe", 1000, 0, false, 0},
        {"two copied tails, the most that is copied whole", 2 * (kPipeBytes + 4096), 0, false, 0},
        {"many pages lent", 600 * 1024 + 17, 0, true, 0},
        {"lent from an address inside a page", 600 * 1024, 1, true, 0},
        // The writer was told 64 KiB; the pipe now holds far more of its lent pages than that.
        {"the reader grows the pipe mid-stream", 4 << 20, 0, true, 1 << 20},
    };
    constexpr size_t kFrames = 12;
    for (const Frames& c : cases) {
        SCOPED_TRACE(c.what);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const size_t pipeBytes = bvPipeResize(fds[1], kPipeBytes);
        ASSERT_EQ(pipeBytes, static_cast<size_t>(fcntl(fds[1], F_GETPIPE_SZ)));
        ASSERT_EQ(pipeBytes, kPipeBytes);
        EXPECT_EQ(bvPipeLends(c.bytes, pipeBytes), c.lends);

        // A slow reader: small reads, each byte checked against the frame it belongs to.
        size_t wrong = 0, seen = 0, grown = 0;
        std::thread reader([&] {
            std::vector<uint8_t> chunk(1500);
            for (;;) {
                const ssize_t n = read(fds[0], chunk.data(), chunk.size());
                if (n <= 0)
                    break;
                if (c.growTo && seen < c.bytes && seen + n >= c.bytes)
                    grown = bvPipeResize(fds[0], c.growTo);
                for (ssize_t k = 0; k < n; ++k, ++seen)
                    wrong += chunk[k] != Pattern(seen / c.bytes, seen % c.bytes);
            }
        });
        std::vector<uint8_t> buffer(c.bytes + c.offset);
        uint8_t* frame = buffer.data() + c.offset;
        bool ok = true;
        for (size_t f = 0; f < kFrames && ok; ++f) {
            for (size_t i = 0; i < c.bytes; ++i)
                frame[i] = Pattern(f, i);
            ok = bvPipeWriteAll(fds[1], frame, c.bytes, pipeBytes);
            // What a converter does next: the buffer takes other bytes at once.
            std::fill(buffer.begin(), buffer.end(), uint8_t(0xEE));
        }
        close(fds[1]);
        reader.join();
        close(fds[0]);
        EXPECT_TRUE(ok);
        EXPECT_EQ(seen, kFrames * c.bytes);
        EXPECT_EQ(wrong, 0u);
        if (c.growTo) {
            EXPECT_EQ(grown, c.growTo) << "the reader could not grow the pipe";
        }
    }
}

TEST(Pipe, ABrokenPipeFailsWithEpipe)
{
    struct sigaction ignore = {}, saved = {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGPIPE, &ignore, &saved), 0);
    for (size_t bytes : {size_t(1000), size_t(1) << 20}) {
        SCOPED_TRACE(bytes);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
        const size_t pipeBytes = bvPipeResize(fds[1], kPipeBytes);
        close(fds[0]);
        std::vector<uint8_t> data(bytes, 1);
        errno = 0;
        EXPECT_FALSE(bvPipeWriteAll(fds[1], data.data(), data.size(), pipeBytes));
        EXPECT_EQ(errno, EPIPE);
        close(fds[1]);
    }
    sigaction(SIGPIPE, &saved, nullptr);
}

// A reader that stops reading but stays open: a write into its full pipe waits, asking whether to
// go on, and gives up when told to, whether its bytes are copied or lent.
TEST(Pipe, AWriteIntoAPipeNobodyReadsGivesUpWhenTold)
{
    for (size_t bytes : {size_t(100) * 1024, size_t(1) << 20}) {
        SCOPED_TRACE(bytes);
        int fds[2];
        ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
        const size_t pipeBytes = bvPipeResize(fds[1], kPipeBytes);
        ASSERT_EQ(bvPipeLends(bytes, pipeBytes), bytes > 2 * (kPipeBytes + 4096));
        std::vector<uint8_t> data(bytes, 1);
        int asked = 0;
        errno = 0;
        EXPECT_FALSE(bvPipeWriteAll(fds[1], data.data(), data.size(), pipeBytes, [&asked] {
            ++asked;
            return asked < 3;
        }));
        EXPECT_EQ(errno, ECANCELED);
        EXPECT_EQ(asked, 3);
        close(fds[0]);
        close(fds[1]);
    }
}

// A descriptor that is no pipe takes no lent pages; the bytes are copied in instead.
TEST(Pipe, AFileGetsEveryByteCopied)
{
    char path[] = "/tmp/ovt-pipe-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    unlink(path);
    std::vector<uint8_t> data(1 << 20);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = Pattern(3, i);
    EXPECT_TRUE(bvPipeWriteAll(fd, data.data(), data.size(), kPipeBytes));
    std::vector<uint8_t> back(data.size());
    EXPECT_EQ(pread(fd, back.data(), back.size(), 0), static_cast<ssize_t>(back.size()));
    EXPECT_EQ(back, data);
    close(fd);
}

}  // namespace

// Frame layout decisions, value maps and the bytes the session writes for each conversion kind.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SessionTestSupport.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"
#include "wxCodecPixConv.h"

using namespace sessiontest;

namespace {

// Joins two bytes low byte first, so the result does not depend on the byte order of the machine
// running the tests. The bytes 0x80, 0x7F give 0x7F80. Nothing here checks the offset, so callers
// assert the size of the output before reading from it.
uint16_t LE16(const std::vector<uint8_t>& b, size_t offset)
{
    return uint16_t(b[offset] | (b[offset + 1] << 8));
}

// Stores the value in the machine's own byte order, the way a host hands over 16-bit samples in
// memory. Copying bytes instead of casting the pointer keeps odd offsets legal.
void Put16(std::vector<uint8_t>& b, size_t offset, uint16_t v) { std::memcpy(&b[offset], &v, 2); }

}  // namespace

// Pins the scalar maps to fixed numbers. The frame tests below use Byte8To16ProRes itself to work
// out what they expect, so a wrong factor in that map would show here and not there.
TEST(PixValueMaps, MatchTheDocumentedNumbers)
{
    // Results are held as int so that one table serves maps with different ranges, and a value
    // past 65535 would not wrap before it is compared.
    struct Case {
        const char* what;
        int got;
        int want;
    };
    // Deep samples run from 0 to 32768 and are doubled, so 32768 would give 65536 and has to stop
    // at 65535. The ProRes deep map scales by slightly less, yet full scale still jumps from 65262
    // to 65535. Luma stretches 16..235 to 0..1023: 128 gives 112 * 1023 / 219 = 523. Chroma
    // stretches 16..240 and drops the fraction: 112 * 1023 / 224 = 511.5 becomes 511.
    const Case cases[] = {
        {"deep 0", ovtpix::Deep15To16(0), 0},
        {"deep 1", ovtpix::Deep15To16(1), 2},
        {"deep 16384", ovtpix::Deep15To16(16384), 32768},
        {"deep 32767", ovtpix::Deep15To16(32767), 65534},
        {"deep 32768 saturates", ovtpix::Deep15To16(32768), 65535},
        {"deep above range saturates", ovtpix::Deep15To16(40000), 65535},
        {"prores deep 16384", ovtpix::Deep15To16ProRes(16384), 32632},
        {"prores deep 32767", ovtpix::Deep15To16ProRes(32767), 65262},
        {"prores deep 32768", ovtpix::Deep15To16ProRes(32768), 65535},
        {"byte 255 x257", ovtpix::Byte8To16(255), 65535},
        {"byte 128 x257", ovtpix::Byte8To16(128), 32896},
        {"prores byte 255", ovtpix::Byte8To16ProRes(255), 65263},
        {"prores byte 1", ovtpix::Byte8To16ProRes(1), 255},
        {"luma 16", ovtpix::Luma8To10(16), 0},
        {"luma 235", ovtpix::Luma8To10(235), 1023},
        {"luma 128", ovtpix::Luma8To10(128), 523},
        {"luma 0 clamps", ovtpix::Luma8To10(0), 0},
        {"luma 255 clamps", ovtpix::Luma8To10(255), 1023},
        {"chroma 128", ovtpix::Chroma8To10(128), 511},
        {"chroma 240", ovtpix::Chroma8To10(240), 1023},
        {"chroma 0 clamps", ovtpix::Chroma8To10(0), 0},
        {"chroma 255 clamps", ovtpix::Chroma8To10(255), 1023},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Drives a codec that has no host, with its input set directly in public fields, and compares what
// comes out of the video slot. Each test follows the same order: Depths, UpdatePxConv,
// SetPixBuffer when the kind needs one, then WriteFrames while a capture is open.
class PixConvTest : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        dir = work.path();
        info = std::make_unique<wxCodecInfo>();
        codec = std::make_unique<wxCodec>(nullptr);
        // The codec gets a plain pointer and the fixture keeps ownership, so info has to live as
        // long as the codec does.
        codec->info = info.get();
    }
    void TearDown() override
    {
        // The codec goes first because it still points at info.
        codec.reset();
        info.reset();
    }
    // Sets the three inputs that, with the pixel formats and the host family, select the
    // conversion kind. Call it before UpdatePxConv or EvaluateDepthTransfer, which read them.
    // Family 2 selects the ProRes scaling, family 1 the plain one.
    void Depths(bool deepSource, bool deepOutput, int family)
    {
        info->deepSource = deepSource;
        info->deepOutput = deepOutput;
        info->codecFamily = family;
    }
    // Runs one frame through WriteFrames and answers the bytes that reached the video slot.
    std::vector<uint8_t> Run(std::vector<uint8_t>& frame, uint64_t w, uint64_t h, int64_t rowBytes,
                             PIXEL_FORMAT src, PIXEL_FORMAT dst, bool flipRows = false,
                             uint64_t repeat = 1, bool* result = nullptr)
    {
        // The capture is opened before any frame is written, and Finish ends it and hands back the
        // bytes.
        VideoCapture capture(*codec, dir + "/capture.raw");
        EXPECT_FALSE(capture.launchFailed());
        codec->UpdatePxConv(w, h, rowBytes, repeat, reinterpret_cast<char*>(frame.data()), flipRows,
                            false, false, src, dst);
        // The kind and the size are known only after UpdatePxConv, so the buffer is made here.
        // Filling it with 0xEE makes bytes that the conversion did not write stand out in the
        // output. It is resized before its address is handed over, since assign may move the
        // storage.
        buffer.assign(codec->NeedsPixBuffer() ? codec->pixBufferSize : 0, 0xEE);
        if (codec->NeedsPixBuffer())
            codec->SetPixBuffer(buffer.data(), buffer.size());
        // The outcome is not asserted here, because some tests expect a refusal. A caller that
        // passes no result pointer notices a failure through the missing bytes.
        const bool ok = codec->WriteFrames();
        if (result)
            *result = ok;
        return capture.Finish();
    }

    // Declared first among the members, so it is destroyed last, after everything that may use the
    // directory.
    ovttest::TempDir work{"ovt-session"};
    std::string dir;
    std::unique_ptr<wxCodecInfo> info;
    std::unique_ptr<wxCodec> codec;
    // A member and not a local of Run, because the codec goes on holding its address after
    // SetPixBuffer.
    std::vector<uint8_t> buffer;
};

// Checks the choice of kind by itself, with no frame and no UpdatePxConv: the formats and depths
// are set by hand and EvaluateDepthTransfer is asked for its answer.
TEST_F(PixConvTest, KindSelectionMatrix)
{
    struct Case {
        bool deepSrc, deepOut;
        int family;
        bool premiere;
        PIXEL_FORMAT src, dst;
        int kind;
        bool buffer;
    };
    // A destination of PIXEL_FORMAT_NONE stands for "same as the source". Family separates 0 from
    // 1, 3 from 4 and 5 from 6. YUYV to 10-bit planar is kind 12 whether both depth flags are off
    // or on, so there the formats outrank the depths. Kinds 2, 7, 8 and 9 need no buffer, as their
    // bytes can leave straight from the host's frame.
    const Case cases[] = {
        {true, true, 1, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 0, true},
        {true, true, 2, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 1, true},
        {false, false, 1, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 2, false},
        {false, true, 1, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 3, true},
        {false, true, 1, true, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_RGBA64, 3, true},
        {false, true, 2, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 4, true},
        {true, false, 1, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 5, true},
        {true, false, 2, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 6, true},
        {false, false, 1, true, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE, 7, false},
        {false, false, 2, true, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_NONE, 8, false},
        {false, false, 1, true, PIXEL_FORMAT_YUV420P, PIXEL_FORMAT_NONE, 9, false},
        {false, false, 1, true, PIXEL_FORMAT_BGRA_CAP, PIXEL_FORMAT_NONE, 10, true},
        {false, false, 1, true, PIXEL_FORMAT_VUYA, PIXEL_FORMAT_NONE, 2, false},
        {false, true, 2, true, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_RGBA64, 11, true},
        {false, false, 2, true, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_YUV422P10, 12, true},
        {true, true, 2, true, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_YUV422P10, 12, true},
        {false, false, 2, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_YUV422P10, 13, true},
    };
    for (const Case& c : cases) {
        Depths(c.deepSrc, c.deepOut, c.family);
        codec->srcFormat = c.src;
        codec->dstFormat = c.dst == PIXEL_FORMAT_NONE ? c.src : c.dst;
        const int kind = codec->EvaluateDepthTransfer(c.premiere);
        EXPECT_EQ(kind, c.kind) << "src " << c.src << " dst " << c.dst << " deep " << c.deepSrc
                                << c.deepOut << " family " << c.family << " premiere "
                                << c.premiere;
        // NeedsPixBuffer takes no argument and goes by the stored kind, so the answer just checked
        // is stored first.
        codec->convKind = kind;
        EXPECT_EQ(codec->NeedsPixBuffer(), c.buffer) << "kind " << kind;
    }
    // One past the highest kind in the table: an unknown kind must not ask for a buffer.
    codec->convKind = 14;
    EXPECT_FALSE(codec->NeedsPixBuffer());
}

TEST_F(PixConvTest, HostFamilyDecidesTheByteOrderOfEightBitProResFrames)
{
    // Premiere delivers B,G,R,A and After Effects A,R,G,B: the session's own host decides.
    Depths(false, true, 2);
    std::vector<char> frame(16);
    struct Case {
        BV_PLUGIN plugin;
        OVT_HOST hostKind;
        int kind;
    };
    // Depths, formats and sizes are the same in both rows and only the host differs. The After
    // Effects row is told the source is B,G,R,A and still has to give kind 4, so the host outranks
    // the format passed in.
    const Case cases[] = {{BV_PLUGIN_PPRO, OVT_HOST_PPRO, 11}, {BV_PLUGIN_AE, OVT_HOST_AE, 4}};
    for (const Case& c : cases) {
        ovtHost host(c.plugin, c.hostKind, false, false, true);
        codec->host = &host;
        codec->UpdatePxConv(2, 2, 8, 1, frame.data(), false, false, false, PIXEL_FORMAT_BGRA,
                            PIXEL_FORMAT_RGBA64);
        EXPECT_EQ(codec->convKind, c.kind) << "host " << c.hostKind;
        // The host is a local of this pass, so the codec must let go of it before it is destroyed.
        codec->host = nullptr;
    }
}

// Checks the figures UpdatePxConv derives without writing a frame, which is why a 16-byte frame
// can stand in for a 1920x1080 one.
TEST_F(PixConvTest, RowLengthsBufferSizeAndFlipDecision)
{
    Depths(false, false, 1);
    std::vector<char> frame(16);
    struct Case {
        uint64_t w, h;
        int64_t rowBytes;
        PIXEL_FORMAT src, dst;
        bool flip, encFlip;
        uint64_t dstRow;
        bool match;
        uint64_t size;
        bool flipOut, vflipOut;
    };
    // At 1920 B,G,R,A pixels a row is 7680 bytes, and 7680 * 1080 = 8294400. Host rows of 7744
    // carry 64 bytes of padding, so they do not match. The encoder takes over the flip only when
    // it is allowed to and the rows match; otherwise the session flips. For planar 4:2:0 the
    // figures cover the luma plane alone: 3 * 3 = 9.
    const Case cases[] = {
        {1920, 1080, 7680, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE, true, false, 7680, true, 8294400,
         true, false},
        {1920, 1080, 7744, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE, true, true, 7680, false, 8294400,
         true, false},
        {1920, 1080, 7680, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE, true, true, 7680, true, 8294400,
         false, true},
        // An odd width of packed 4:2:2 ends with a whole Y0,Cb,Y1,Cr group.
        {1921, 3, 3844, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_NONE, false, false, 3844, true, 11532,
         false, false},
        {1921, 3, 3842, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_NONE, false, false, 3844, false, 11532,
         false, false},
        {3, 3, 3, PIXEL_FORMAT_YUV420P, PIXEL_FORMAT_NONE, false, false, 3, true, 9, false, false},
        {4, 2, 8, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_YUV422P10, false, false, 16, false, 32, false,
         false},
        // 10-bit planar 4:2:2 of width 3: three luma and two of each chroma sample a row.
        {3, 2, 8, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_YUV422P10, false, false, 14, false, 28, false,
         false},
    };
    for (const Case& c : cases) {
        codec->UpdatePxConv(c.w, c.h, c.rowBytes, 1, frame.data(), c.flip, c.encFlip, false, c.src,
                            c.dst);
        EXPECT_EQ(codec->dstRowBytes, c.dstRow) << c.w << "x" << c.h;
        EXPECT_EQ(bool(codec->rowsMatch), c.match) << c.w << "x" << c.h;
        EXPECT_EQ(codec->pixBufferSize, c.size) << c.w << "x" << c.h;
        EXPECT_EQ(bool(codec->flip), c.flipOut) << c.w << "x" << c.h;
        EXPECT_EQ(bool(codec->vflipInEncoder), c.vflipOut) << c.w << "x" << c.h;
        // UpdatePxConv works out how much memory is needed but supplies none. That is left to
        // SetPixBuffer.
        EXPECT_EQ(codec->pixBuffer, nullptr);
    }
    // 16-bit encoder input doubles the destination row.
    Depths(true, true, 1);
    // Five pixels of four 16-bit channels take 5 * 8 = 40 bytes, and two rows take 80. The row is
    // twice the 20 bytes that 8-bit output would need.
    codec->UpdatePxConv(5, 2, 40, 1, frame.data(), false, false, false, PIXEL_FORMAT_ARGB,
                        PIXEL_FORMAT_NONE);
    EXPECT_EQ(codec->dstRowBytes, 40u);
    EXPECT_EQ(codec->pixBufferSize, 80u);
}

TEST_F(PixConvTest, Deep16ToRgba64ReordersAndScales)
{
    for (int family : {1, 2}) {
        Depths(true, true, family);
        // Two pixels, padded rows of 24 bytes, two rows.
        std::vector<uint8_t> frame(48, 0x77);
        // The values cover both ends, the middle and the range above 32768. The first pixel has
        // full alpha and the second has none, so a channel written to the wrong place cannot pass
        // unnoticed.
        const uint16_t px[2][4] = {{32768, 16384, 1, 0}, {0, 32768, 32767, 40000}};  // A,R,G,B
        for (int r = 0; r < 2; ++r)
            for (int x = 0; x < 2; ++x)
                for (int c = 0; c < 4; ++c)
                    Put16(frame, r * 24 + x * 8 + c * 2, px[x][c]);
        // The output has 16 bytes a row and no padding, 32 in all. The 0x77 filler in the last 8
        // bytes of each source row must not appear.
        const std::vector<uint8_t> out = Run(frame, 2, 2, 24, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE);
        ASSERT_EQ(out.size(), 32u) << "family " << family;
        EXPECT_EQ(codec->convKind, family == 2 ? 1 : 0);
        for (int r = 0; r < 2; ++r) {
            const size_t p0 = r * 16, p1 = p0 + 8;
            EXPECT_EQ(LE16(out, p0 + 0), family == 2 ? 32632 : 32768);  // R from 16384
            EXPECT_EQ(LE16(out, p0 + 2), family == 2 ? 1 : 2);          // G from 1
            EXPECT_EQ(LE16(out, p0 + 4), 0);
            EXPECT_EQ(LE16(out, p0 + 6), 65535);  // alpha 32768 saturates, never the ProRes scale
            EXPECT_EQ(LE16(out, p1 + 0), 65535);
            EXPECT_EQ(LE16(out, p1 + 2), family == 2 ? 65262 : 65534);
            EXPECT_EQ(LE16(out, p1 + 4), 65535);
            EXPECT_EQ(LE16(out, p1 + 6), 0);
        }
    }
}

TEST_F(PixConvTest, Bytes8ToRgba64ForEachLayout)
{
    // Kind 3 (x257), kind 4 (After Effects to ProRes) and kind 11 (Premiere B,G,R,A to ProRes).
    struct Case {
        int family;
        PIXEL_FORMAT src, dst;
        int kind;
        bool flip;
    };
    const Case cases[] = {
        {1, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 3, false},
        {2, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, 4, false},
        {2, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_RGBA64, 11, false},
        {2, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_RGBA64, 11, true},
    };
    for (const Case& c : cases) {
        Depths(false, true, c.family);
        codec->host = nullptr;
        // One pixel per row, rows of 8 bytes (4 padding), three rows with distinct values.
        std::vector<uint8_t> frame(24, 0x55);
        // Bytes 0 and 1 change with the row: row 0 starts 255, 10 and row 2 starts 253, 12. A flip
        // that is missing or unwanted therefore shows up in the values.
        for (int r = 0; r < 3; ++r) {
            frame[r * 8 + 0] = uint8_t(255 - r);
            frame[r * 8 + 1] = uint8_t(10 + r);
            frame[r * 8 + 2] = 128;
            frame[r * 8 + 3] = 255;
        }
        std::vector<uint8_t> out;
        // Run cannot be used here, because the kind has to be replaced between UpdatePxConv and
        // WriteFrames.
        VideoCapture capture(*codec, dir + "/capture.raw");
        codec->UpdatePxConv(1, 3, 8, 1, reinterpret_cast<char*>(frame.data()), c.flip, false, false,
                            c.src, c.dst);
        // Kind 11 belongs to the Premiere family, which a host-less session is not.
        codec->convKind = codec->EvaluateDepthTransfer(c.kind == 11);
        ASSERT_EQ(codec->convKind, c.kind);
        // The size was computed before the kind was replaced. It still fits, since kinds 4 and 11
        // both write 8 bytes a pixel: 1 * 3 * 8 = 24.
        buffer.assign(codec->pixBufferSize, 0);
        codec->SetPixBuffer(buffer.data(), buffer.size());
        ASSERT_TRUE(codec->WriteFrames());
        out = capture.Finish();
        ASSERT_EQ(out.size(), 24u);
        for (int r = 0; r < 3; ++r) {
            // With a flip the first output row comes from the last stored one: of three rows,
            // output 0, 1, 2 read 2, 1, 0.
            const int srcRow = c.flip ? 2 - r : r;
            const uint8_t* s = &frame[srcRow * 8];
            const size_t o = r * 8;
            if (c.kind == 11) {  // B,G,R,A source
                EXPECT_EQ(LE16(out, o + 0), ovtpix::Byte8To16ProRes(s[2]));
                EXPECT_EQ(LE16(out, o + 2), ovtpix::Byte8To16ProRes(s[1]));
                EXPECT_EQ(LE16(out, o + 4), ovtpix::Byte8To16ProRes(s[0]));
                // Alpha takes the full-range x257 widening even for ProRes, so an opaque 255
                // becomes 65535 and not the 65263 that a colour channel would get.
                EXPECT_EQ(LE16(out, o + 6), s[3] * 257);
            } else {  // A,R,G,B source
                const bool pr = c.kind == 4;
                EXPECT_EQ(LE16(out, o + 0), pr ? ovtpix::Byte8To16ProRes(s[1]) : s[1] * 257);
                EXPECT_EQ(LE16(out, o + 2), pr ? ovtpix::Byte8To16ProRes(s[2]) : s[2] * 257);
                EXPECT_EQ(LE16(out, o + 4), pr ? ovtpix::Byte8To16ProRes(s[3]) : s[3] * 257);
                // Alpha is the first source byte here and moves to the end. In stored row 1 it is
                // 254, which gives 254 * 257 = 65278.
                EXPECT_EQ(LE16(out, o + 6), s[0] * 257);
            }
        }
    }
}

TEST_F(PixConvTest, PackedRowsAsTheyAreWithPaddingFlipAndOddWidths)
{
    Depths(false, false, 1);
    struct Case {
        PIXEL_FORMAT fmt;
        uint64_t w, h, pad;
        bool flip;
        size_t writesIfSingle;
    };
    // The table mixes rows that could go out in one run with rows that could not, because of
    // padding or a flip. For YUYV at width 3 a row holds (3 + 1) / 2 * 4 = 8 bytes, and the
    // padding of 2 makes the stride 10.
    const Case cases[] = {
        {PIXEL_FORMAT_BGRA, 1, 3, 0, false, 1},    {PIXEL_FORMAT_BGRA, 3, 2, 0, true, 0},
        {PIXEL_FORMAT_BGRA, 3, 2, 4, false, 0},    {PIXEL_FORMAT_BGRA, 1921, 2, 0, false, 1},
        {PIXEL_FORMAT_BGRA_CAP, 3, 3, 8, true, 0}, {PIXEL_FORMAT_YUYV422, 3, 2, 2, false, 0},
        {PIXEL_FORMAT_YUYV422, 4, 2, 0, true, 0},
    };
    for (const Case& c : cases) {
        // Packed 4:2:2 rows hold a Y0,Cb,Y1,Cr group for every two pixels, an odd width's last
        // one included.
        const uint64_t rowLen = c.fmt == PIXEL_FORMAT_YUYV422 ? (c.w + 1) / 2 * 4 : c.w * 4;
        const uint64_t rowBytes = rowLen + c.pad;
        std::vector<uint8_t> frame(rowBytes * c.h);
        // Steps of 7 repeat only after 256 bytes, so neighbouring rows differ and a swapped or
        // shifted row cannot look right by chance.
        for (size_t i = 0; i < frame.size(); ++i)
            frame[i] = uint8_t(i * 7 + 3);
        const std::vector<uint8_t> out =
            Run(frame, c.w, c.h, int64_t(rowBytes), c.fmt, PIXEL_FORMAT_NONE, c.flip);
        std::vector<uint8_t> want;
        // Builds the expected stream one row at a time: rows in output order, each cut to its
        // pixel bytes so that the padding is left out.
        for (uint64_t r = 0; r < c.h; ++r) {
            const uint64_t row = c.flip ? c.h - 1 - r : r;
            want.insert(want.end(), frame.begin() + row * rowBytes,
                        frame.begin() + row * rowBytes + rowLen);
        }
        EXPECT_EQ(out, want) << "format " << c.fmt << " " << c.w << "x" << c.h << " pad " << c.pad
                             << " flip " << c.flip;
        EXPECT_EQ(codec->framesWritten, 1);
        // The count keeps growing over the life of the codec, so it goes back to zero before the
        // next case.
        codec->framesWritten = 0;
    }
}

TEST_F(PixConvTest, FlipIsHonouredEvenWhenRowsMatch)
{
    // Matching rows with a flip asked of the session: the rows must still come out bottom-up.
    Depths(false, false, 1);
    // One pixel a row leaves no padding, so the whole frame could be written in one go. That would
    // give 1 to 8 in stored order and lose the flip.
    std::vector<uint8_t> frame = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> out =
        Run(frame, 1, 2, 4, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE, true);
    EXPECT_EQ(out, (std::vector<uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));
}

TEST_F(PixConvTest, PlanarYuv420WritesThreePlanesWithHalfSizes)
{
    Depths(false, false, 1);
    for (bool flipRows : {false, true}) {
        // Padded luma rows; an odd size keeps chroma for its last column and row: 3x2.
        const uint64_t w = 5, h = 3, yRow = 8, cRow = 4, cw = 3, ch = 2;
        std::vector<uint8_t> y(yRow * h), cb(cRow * ch), cr(cRow * ch);
        // Luma holds 0 to 23, Cb 100 to 107 and Cr 200 to 207. The ranges do not overlap, so a
        // byte from the wrong plane is easy to spot.
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i);
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = uint8_t(100 + i);
            cr[i] = uint8_t(200 + i);
        }
        // Only the luma plane travels through UpdatePxConv; the chroma planes are set directly on
        // the codec. They belong to this pass of the loop, so the pointers are set again each
        // time, before Run.
        codec->plane2 = cb.data();
        codec->plane2RowBytes = cRow;
        codec->plane3 = cr.data();
        codec->plane3RowBytes = cRow;
        const std::vector<uint8_t> out =
            Run(y, w, h, yRow, PIXEL_FORMAT_YUV420P, PIXEL_FORMAT_NONE, flipRows);
        std::vector<uint8_t> want;
        for (uint64_t r = 0; r < h; ++r) {
            const uint64_t row = flipRows ? h - 1 - r : r;
            want.insert(want.end(), y.begin() + row * yRow, y.begin() + row * yRow + w);
        }
        for (const std::vector<uint8_t>* plane : {&cb, &cr})
            for (uint64_t r = 0; r < ch; ++r) {
                // Chroma is flipped within its own two rows, not by the luma height. Flipped, Cb
                // comes out as 104, 105, 106 and then 100, 101, 102, with the fourth byte of each
                // row dropped as padding.
                const uint64_t row = flipRows ? ch - 1 - r : r;
                want.insert(want.end(), plane->begin() + row * cRow,
                            plane->begin() + row * cRow + cw);
            }
        EXPECT_EQ(out, want) << "flip " << flipRows;
    }
}

TEST_F(PixConvTest, PackedPlanarYuv420KeepsRowOrderOfEveryPlane)
{
    // No padding in any plane: the rows may go out as one run, but only while they stay in order.
    Depths(false, false, 1);
    for (bool flipRows : {false, true}) {
        const uint64_t w = 4, h = 4;
        std::vector<uint8_t> y(w * h), cb(w / 2 * h / 2), cr(w / 2 * h / 2);
        for (size_t i = 0; i < y.size(); ++i)
            y[i] = uint8_t(i);
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = uint8_t(100 + i);
            cr[i] = uint8_t(200 + i);
        }
        codec->plane2 = cb.data();
        codec->plane2RowBytes = w / 2;
        codec->plane3 = cr.data();
        codec->plane3RowBytes = w / 2;
        const std::vector<uint8_t> out =
            Run(y, w, h, w, PIXEL_FORMAT_YUV420P, PIXEL_FORMAT_NONE, flipRows);
        std::vector<uint8_t> want;
        // Appends one unpadded plane to the expected bytes, reversing the rows inside that plane
        // only. Flipped Cb becomes 102, 103, 100, 101.
        auto rows = [&](const std::vector<uint8_t>& plane, uint64_t rowLen, uint64_t count) {
            for (uint64_t r = 0; r < count; ++r) {
                const uint64_t row = flipRows ? count - 1 - r : r;
                want.insert(want.end(), plane.begin() + row * rowLen,
                            plane.begin() + (row + 1) * rowLen);
            }
        };
        // The planes stay in the order Y, Cb, Cr even when flipped; reversing the whole buffer
        // would put chroma first.
        rows(y, w, h);
        rows(cb, w / 2, h / 2);
        rows(cr, w / 2, h / 2);
        EXPECT_EQ(out, want) << "flip " << flipRows;
    }
}

TEST_F(PixConvTest, Yuyv8ToPlanar10BitLayoutAndClamp)
{
    Depths(false, false, 2);
    // Width 3 (odd), two rows of 8 bytes: a Y0 Cb Y1 Cr group, then the odd pixel's group whose
    // Y1 lies outside the frame.
    std::vector<uint8_t> frame = {16, 128, 235, 240, 0, 255, 0, 0, 255, 0, 128, 16, 128, 128, 0, 0};
    const std::vector<uint8_t> out =
        Run(frame, 3, 2, 8, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_YUV422P10);
    ASSERT_EQ(codec->convKind, 12);
    // Three luma and two of each chroma sample per row, 16 bits each.
    ASSERT_EQ(out.size(), 2u * (3 + 2 + 2) * 2);
    // Y plane: 3 samples per row.
    const int wantY[2][3] = {{0, 1023, 0}, {1023, 523, 523}};
    // Row 0 has luma 16, 235 and 0, giving 0, 1023 and a clamped 0. Row 1 has 255, 128 and 128,
    // giving a clamped 1023 and then 523 twice. The unused second luma of each last group must not
    // appear.
    for (int r = 0; r < 2; ++r)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(LE16(out, (r * 3 + x) * 2), wantY[r][x]) << r << "," << x;
    // Cb plane after the luma, then Cr, two samples per row: the odd pixel keeps its chroma.
    const int wantCb[4] = {511, 1023, 0, 511}, wantCr[4] = {1023, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        // Luma takes 2 rows * 3 samples * 2 bytes = 12, so Cb starts at 12. Cb takes 2 * 2 * 2 = 8
        // bytes, so Cr starts at 20.
        EXPECT_EQ(LE16(out, 12 + 2 * i), wantCb[i]) << "Cb " << i;
        EXPECT_EQ(LE16(out, 20 + 2 * i), wantCr[i]) << "Cr " << i;
    }
}

TEST_F(PixConvTest, EightBitArgbRowsShiftedByOneChannelWithOpaqueEnd)
{
    Depths(false, false, 1);
    // Two pixels per row, three rows, 4 bytes of padding.
    std::vector<uint8_t> frame(36);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i + 1);
    const std::vector<uint8_t> out = Run(frame, 2, 3, 12, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE);
    ASSERT_EQ(codec->convKind, 2);
    std::vector<uint8_t> want;
    // The output starts one byte into the row, so A,R,G,B reads as R,G,B followed by the next
    // pixel's A. The last pixel of a row has no next pixel and takes the byte after it: here index
    // 8, the first byte of padding.
    want.insert(want.end(), frame.begin() + 1, frame.begin() + 9);
    want.insert(want.end(), frame.begin() + 13, frame.begin() + 21);
    // The last row stops after its seventh byte. Its eighth would come from beyond the row's
    // pixels, so 0xFF is sent in its place.
    want.insert(want.end(), frame.begin() + 25, frame.begin() + 32);
    want.push_back(0xFF);
    EXPECT_EQ(out, want);
}

TEST_F(PixConvTest, PackedEightBitArgbRowsGiveTheSameShiftedStream)
{
    Depths(false, false, 1);
    // Two pixels per row, three rows, no padding: each row but the last ends with the next row's
    // first byte, the last is closed by an opaque byte.
    std::vector<uint8_t> frame(24);
    for (size_t i = 0; i < frame.size(); ++i)
        frame[i] = uint8_t(i + 1);
    const std::vector<uint8_t> out = Run(frame, 2, 3, 8, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE);
    ASSERT_EQ(codec->convKind, 2);
    // Without padding the shifted rows join into one run: 23 bytes from index 1 to the end, and
    // the closing 0xFF brings the total back to 24.
    std::vector<uint8_t> want(frame.begin() + 1, frame.end());
    want.push_back(0xFF);
    EXPECT_EQ(out, want);
    EXPECT_EQ(codec->framesWritten, 1);
}

TEST_F(PixConvTest, RepeatWritesTheFrameAgainAndCountsEachPass)
{
    Depths(false, true, 1);
    std::vector<uint8_t> frame = {255, 0, 128, 255};
    const std::vector<uint8_t> out =
        Run(frame, 1, 1, 4, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, false, 3);
    // One pixel of four 16-bit channels is 8 bytes, and it is written three times.
    ASSERT_EQ(out.size(), 24u);
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(LE16(out, pass * 8 + 0), 0);
        EXPECT_EQ(LE16(out, pass * 8 + 2), 32896);
        EXPECT_EQ(LE16(out, pass * 8 + 4), 65535);
        EXPECT_EQ(LE16(out, pass * 8 + 6), 65535);
    }
    EXPECT_EQ(codec->framesWritten, 3);

    // Zero repeats write nothing and succeed.
    const std::vector<uint8_t> none =
        Run(frame, 1, 1, 4, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, false, 0);
    EXPECT_TRUE(none.empty());
    // The codec is the same as before, so the count is still the 3 of the first run and the empty
    // run adds nothing to it.
    EXPECT_EQ(codec->framesWritten, 3);
}

TEST_F(PixConvTest, FramesThatDoNotFitAreRefusedWithoutWriting)
{
    struct Case {
        const char* what;
        bool deepSrc, deepOut;
        int64_t rowBytes;
        int64_t capacityDelta;
        bool giveBuffer;
    };
    // Each row breaks a single condition. Two 8-bit pixels need 4 * 2 = 8 bytes a row and two deep
    // ones need 16, so 4 and 12 are too short. The output needs 2 * 2 * 8 = 32 bytes, so the first
    // row offers 31.
    const Case cases[] = {
        {"buffer one byte short", false, true, 8, -1, true},
        {"no buffer supplied", false, true, 8, 0, false},
        {"host rows shorter than the width", false, true, 4, 0, true},
        {"deep rows shorter than the width", true, true, 12, 0, true},
    };
    for (const Case& c : cases) {
        Depths(c.deepSrc, c.deepOut, 1);
        // An error left over from the previous case would satisfy HasError below and hide a
        // missing one, so it is cleared first.
        codec->errorHandler->Reset();
        std::vector<uint8_t> frame(64, 1);
        VideoCapture capture(*codec, dir + "/capture.raw");
        codec->UpdatePxConv(2, 2, c.rowBytes, 1, reinterpret_cast<char*>(frame.data()), false,
                            false, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE);
        ASSERT_TRUE(codec->NeedsPixBuffer()) << c.what;
        // The memory is 16 bytes larger than the size computed, while the codec is told a smaller
        // figure. The refusal has to come from the stated capacity, and a stray write would still
        // land inside the vector.
        buffer.assign(codec->pixBufferSize + 16, 0);
        if (c.giveBuffer)
            codec->SetPixBuffer(buffer.data(), codec->pixBufferSize + c.capacityDelta);
        EXPECT_FALSE(codec->WriteFrames()) << c.what;
        EXPECT_TRUE(codec->HasError()) << c.what;
        EXPECT_TRUE(capture.Finish().empty()) << c.what;
    }
}

TEST_F(PixConvTest, ArgbToPlanar10WritesTheSuppliedBufferAsItIs)
{
    // The caller fills the buffer itself: the host frame must not reach the encoder.
    Depths(false, false, 2);
    // The host frame is filled with 0x11 and Run fills the buffer with 0xEE, so the output shows
    // which of the two was sent.
    std::vector<uint8_t> frame(24, 0x11);
    const std::vector<uint8_t> out =
        Run(frame, 3, 2, 12, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_YUV422P10);
    ASSERT_EQ(codec->convKind, 13);
    // A frame of 10-bit planar 4:2:2 at width 3: three luma and two of each chroma sample a row.
    EXPECT_EQ(out, std::vector<uint8_t>(2 * (3 + 2 + 2) * 2, 0xEE));
    EXPECT_EQ(codec->framesWritten, 1);
}

TEST_F(PixConvTest, BufferSizesBeyondFourGigabytesAreNotTruncated)
{
    // 8 x (2^26 + 1) deep pixels need 2^32 + 64 bytes; a 32-bit count would say 64.
    Depths(true, true, 1);
    const uint64_t w = 8, h = (uint64_t(1) << 26) + 1;
    // Holds a single row of the huge frame. The refusal has to come before any pixel is read, as
    // the second row would already lie outside this memory.
    std::vector<uint8_t> frame(64, 1);
    VideoCapture capture(*codec, dir + "/capture.raw");
    codec->UpdatePxConv(w, h, int64_t(w * 8), 1, reinterpret_cast<char*>(frame.data()), false,
                        false, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE);
    EXPECT_EQ(codec->pixBufferSize, (uint64_t(1) << 32) + 64);
    buffer.assign(64, 0);
    // The cast cuts the size down to 64, which is also the true length of the buffer. WriteFrames
    // must compare it with the full 64-bit need; a need cut the same way would appear to fit.
    codec->SetPixBuffer(buffer.data(), uint32_t(codec->pixBufferSize));
    EXPECT_FALSE(codec->WriteFrames());
    EXPECT_TRUE(codec->HasError());
    EXPECT_EQ(codec->framesWritten, 0);
    EXPECT_TRUE(capture.Finish().empty());
}

TEST_F(PixConvTest, SixteenBitHostToEightBitEncoderIsUnhandled)
{
    for (int family : {1, 2}) {
        Depths(true, false, family);
        info->deepHost = 1;
        codec->errorHandler->Reset();
        std::vector<uint8_t> frame(64, 1);
        // Starts as true, so a false afterwards can only have come from WriteFrames.
        bool ok = true;
        const std::vector<uint8_t> out =
            Run(frame, 2, 2, 16, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE, false, 1, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(out.empty());
        // Kinds 5 and 6 do ask for a buffer and Run supplies it, so the refusal is about the kind
        // and not about missing memory. The number at the end of the message is the kind: 5 for
        // family 1 and 6 for family 2.
        EXPECT_EQ(
            codec->errorHandler->lastError.Get(),
            wxString::Format("Error bit depth (16,16) or UNHANDLED (%d)", family == 2 ? 6 : 5));
        EXPECT_EQ(codec->framesWritten, 0);
    }
}

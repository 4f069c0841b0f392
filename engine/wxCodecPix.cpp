// Per-frame layout decision, conversion and writes into the video encoder.
#include "wxCodec.h"

#include <cmath>

#include "ovtHost.h"
#include "wxCodecInfo.h"
#include "wxCodecPixConv.h"

namespace {

bool MulOverflows(uint64_t a, uint64_t b, uint64_t* out)
{
    return __builtin_mul_overflow(a, b, out);
}

uint64_t Magnitude(int64_t v) { return v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v); }

// Bytes of one frame row in the layout the encoder reads (all planes of a 4:2:2 planar row; the
// luma row of 4:2:0, whose chroma planes are written apart). Subsampled chroma keeps a sample for
// the last pixel of an odd width, as the encoder's raw input does: fewer bytes would shift every
// later row and frame.
uint64_t EncoderRowBytes(PIXEL_FORMAT format, uint64_t width, uint64_t bytesPerPixel)
{
    // No row this long fits in memory; saturating keeps the sums below from wrapping, and the
    // frame is refused as larger than the host's rows.
    if (width > (uint64_t(1) << 48))
        return UINT64_MAX;
    const uint64_t chroma = ovtpix::HalfRoundedUp(width);
    switch (format) {
    case PIXEL_FORMAT_YUYV422:
        return 4 * chroma;  // Y0, Cb, Y1, Cr for every pair of pixels
    case PIXEL_FORMAT_YUV420P:
        return width;
    case PIXEL_FORMAT_YUV422P10:
        return 2 * width + 4 * chroma;  // 16-bit Y, then 16-bit Cb and Cr
    default:
        return width * bytesPerPixel;
    }
}

}  // namespace

void wxCodec::UpdatePxConv(uint64_t width, uint64_t height, int64_t rowBytes, uint64_t repeat,
                           char* px, bool flipRows, bool letEncoderFlip, bool, PIXEL_FORMAT source,
                           PIXEL_FORMAT destination)
{
    const bool deepSource = info && info->deepSource;
    const bool deepOutput = info && info->deepOutput;
    srcBytesPerPixel = deepSource ? 8 : 4;
    dstBytesPerPixel = deepOutput ? 8 : 4;
    srcBytesPerChannel = srcBytesPerPixel / 4;
    dstBytesPerChannel = dstBytesPerPixel / 4;

    srcFormat = source;
    dstFormat = destination == PIXEL_FORMAT_NONE ? source : destination;

    dstRowBytes = EncoderRowBytes(dstFormat, width, dstBytesPerPixel);
    dstRowBytesExact = double(dstRowBytes);
    rowsMatch = (rowBytes >= 0 && dstRowBytes == uint64_t(rowBytes) &&
                 std::fabs(dstRowBytesExact - double(rowBytes)) < 0.04)
                    ? 1
                    : 0;

    frameWidth = width;
    frameHeight = height;
    srcRowBytes = rowBytes;
    repeatCount = repeat;
    pixels = reinterpret_cast<uint8_t*>(px);
    pixBuffer = nullptr;
    pixBufferCapacity = 0;

    vflipInEncoder = (letEncoderFlip && rowsMatch) ? 1 : 0;
    flip = vflipInEncoder ? 0 : (flipRows ? 1 : 0);

    // Saturates instead of wrapping: an absurd size then fails the fit check.
    if (MulOverflows(dstRowBytes, height, &pixBufferSize))
        pixBufferSize = UINT64_MAX;

    convKind = EvaluateDepthTransfer(host && host->isPremiereFamily);
}

int wxCodec::EvaluateDepthTransfer(bool premiereFamily) const
{
    if (srcFormat == PIXEL_FORMAT_YUYV422 && dstFormat == PIXEL_FORMAT_YUV422P10)
        return 12;
    if (srcFormat == PIXEL_FORMAT_ARGB && dstFormat == PIXEL_FORMAT_YUV422P10)
        return 13;
    const bool deepSource = info && info->deepSource;
    const bool deepOutput = info && info->deepOutput;
    const bool prores = info && info->codecFamily == 2;
    if (deepSource != deepOutput) {
        if (!deepOutput)
            return prores ? 6 : 5;
        if (premiereFamily)
            return prores ? 11 : 3;
        return prores ? 4 : 3;
    }
    if (deepSource)
        return prores ? 1 : 0;
    switch (srcFormat) {
    case PIXEL_FORMAT_BGRA:
        return 7;
    case PIXEL_FORMAT_BGRA_CAP:
        return 10;
    case PIXEL_FORMAT_YUYV422:
        return 8;
    case PIXEL_FORMAT_YUV420P:
        return 9;
    default:
        return 2;
    }
}

bool wxCodec::NeedsPixBuffer() const
{
    switch (convKind) {
    case 0:
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 10:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        return false;
    }
}

void wxCodec::SetPixBuffer(void* buffer, uint64_t capacity)
{
    pixBuffer = static_cast<uint8_t*>(buffer);
    pixBufferCapacity = buffer ? capacity : 0;
}

// Checks that every byte a conversion reads lies inside the host's rows and every byte it writes
// inside the supplied buffer, before anything is touched.
bool wxCodec::CheckFrameFits()
{
    const uint64_t w = frameWidth, h = frameHeight;
    const uint64_t rowLen = Magnitude(srcRowBytes);
    uint64_t srcNeeded = 0;  // bytes read from each source row
    uint64_t bufNeeded = 0;  // bytes written into the buffer
    bool usesPixels = true;
    bool overflow = false;
    uint64_t tmp = 0;

    switch (convKind) {
    case 0:
    case 1:
        overflow |= MulOverflows(w, 8, &srcNeeded);
        overflow |= MulOverflows(srcNeeded, h, &bufNeeded);
        break;
    case 3:
    case 4:
    case 11:
        overflow |= MulOverflows(w, 4, &srcNeeded);
        overflow |= MulOverflows(w, 8, &tmp) || MulOverflows(tmp, h, &bufNeeded);
        break;
    case 12:
        srcNeeded = EncoderRowBytes(PIXEL_FORMAT_YUYV422, w, 0);
        bufNeeded = pixBufferSize;
        break;
    case 2:
        // Rows are read from their second channel on; all but the last reach one channel into the
        // next row (or the padding), the last is cut short, so the plain row length suffices.
        overflow |= MulOverflows(w, dstBytesPerPixel, &srcNeeded);
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        srcNeeded = rowsMatch && !flip ? 0 : dstRowBytes;
        break;
    case 13:
        usesPixels = false;
        bufNeeded = pixBufferSize;
        break;
    default:
        return true;  // refused later as unhandled
    }

    wxString problem;
    if (overflow) {
        problem = "frame size overflows";
    } else if (usesPixels && !pixels && w && h) {
        problem = "no frame data";
    } else if (usesPixels && h && srcNeeded > rowLen) {
        problem = wxString::Format("rows of %llu bytes, %llu needed", (unsigned long long)rowLen,
                                   (unsigned long long)srcNeeded);
    } else if (bufNeeded > pixBufferSize) {
        problem =
            wxString::Format("conversion needs %llu bytes, the frame layout gives %llu",
                             (unsigned long long)bufNeeded, (unsigned long long)pixBufferSize);
    } else if (bufNeeded > 0 && (!pixBuffer || pixBufferCapacity < bufNeeded)) {
        problem = wxString::Format("conversion buffer of %llu bytes, %llu needed",
                                   (unsigned long long)(pixBuffer ? pixBufferCapacity : 0),
                                   (unsigned long long)bufNeeded);
    } else if (convKind == 9 && h && w &&
               (!plane2 || !plane3 || Magnitude(plane2RowBytes) < ovtpix::HalfRoundedUp(w) ||
                Magnitude(plane3RowBytes) < ovtpix::HalfRoundedUp(w))) {
        problem = "chroma planes missing or too short";
    }
    if (problem.empty())
        return true;
    ShowError(wxString::Format(
                  "Frame %llu x %llu (row bytes %lld, kind %d) refused: ", (unsigned long long)w,
                  (unsigned long long)h, (long long)srcRowBytes, convKind) +
              problem);
    return false;
}

bool wxCodec::WritePlaneRows(const uint8_t* base, int64_t rowBytes, uint64_t rowLength,
                             uint64_t rows)
{
    if (rows == 0)
        return true;
    // Rows that follow each other without padding, in order, are one run: a single write.
    if (!flip && rowBytes >= 0 && uint64_t(rowBytes) == rowLength)
        return WriteCompression(base, rowLength * rows, OVT_SLOT_VIDEO);
    bool ok = true;
    for (uint64_t r = 0; r < rows && ok; ++r) {
        const uint64_t row = flip ? rows - 1 - r : r;
        ok = WriteCompression(base + static_cast<int64_t>(row) * rowBytes, rowLength,
                              OVT_SLOT_VIDEO);
    }
    return ok;
}

// One pass over the frame: converts when asked (the buffer keeps its content for repeats), then
// writes. Answers false when a write failed or the kind is not handled.
bool wxCodec::WriteFramePass(bool convert)
{
    const uint64_t w = frameWidth, h = frameHeight;
    switch (convKind) {
    case 0:
    case 1:
        if (convert)
            ovtpix::ConvertArgb16ToRgba64(pixels, srcRowBytes, w, h, pixBuffer, convKind == 1);
        return WriteCompression(pixBuffer, pixBufferSize, OVT_SLOT_VIDEO);
    case 3:
    case 4:
        if (convert)
            ovtpix::ConvertArgb8ToRgba64(pixels, srcRowBytes, w, h, pixBuffer, convKind == 4);
        return WriteCompression(pixBuffer, pixBufferSize, OVT_SLOT_VIDEO);
    case 11:
        if (convert)
            ovtpix::ConvertBgra8ToRgba64ProRes(pixels, srcRowBytes, w, h, pixBuffer, flip);
        return WriteCompression(pixBuffer, pixBufferSize, OVT_SLOT_VIDEO);
    case 12:
        if (convert)
            ovtpix::ConvertYuyv8ToYuv422p10(pixels, srcRowBytes, w, h, pixBuffer);
        return WriteCompression(pixBuffer, pixBufferSize, OVT_SLOT_VIDEO);
    case 13:
        return WriteCompression(pixBuffer, pixBufferSize, OVT_SLOT_VIDEO);
    case 2: {
        if (h == 0)
            return true;
        // Rows are read from their second channel on: each reaches one channel into what follows
        // it, except the last, which is cut short and closed with an opaque channel.
        const uint64_t rowLength = dstBytesPerPixel * w;
        const uint8_t* start = pixels + dstBytesPerChannel;
        bool ok = true;
        if (srcRowBytes >= 0 && uint64_t(srcRowBytes) == rowLength) {
            // Packed rows make the shifted view a single run.
            if (h * rowLength > dstBytesPerChannel)
                ok = WriteCompression(start, h * rowLength - dstBytesPerChannel, OVT_SLOT_VIDEO);
        } else {
            for (uint64_t r = 0; r + 1 < h && ok; ++r)
                ok = WriteCompression(start + static_cast<int64_t>(r) * srcRowBytes, rowLength,
                                      OVT_SLOT_VIDEO);
            if (ok && rowLength > dstBytesPerChannel)
                ok = WriteCompression(start + static_cast<int64_t>(h - 1) * srcRowBytes,
                                      rowLength - dstBytesPerChannel, OVT_SLOT_VIDEO);
        }
        static const uint8_t opaque[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        return ok && WriteCompression(opaque, dstBytesPerChannel, OVT_SLOT_VIDEO);
    }
    case 7:
    case 8:
    case 10:
        return WritePlaneRows(pixels, srcRowBytes, dstRowBytes, h);
    case 9: {
        // Chroma of 4:2:0 is halved both ways, with a sample for the last row and column of an odd
        // size.
        bool ok = WritePlaneRows(pixels, srcRowBytes, dstRowBytes, h);
        const uint64_t halfW = ovtpix::HalfRoundedUp(w), halfH = ovtpix::HalfRoundedUp(h);
        if (ok && w && h)
            ok = WritePlaneRows(plane2, plane2RowBytes, halfW, halfH) &&
                 WritePlaneRows(plane3, plane3RowBytes, halfW, halfH);
        return ok;
    }
    default:
        ShowError(wxString::Format("Error bit depth (%d,%d) or UNHANDLED (%d)",
                                   info && info->deepSource ? 16 : 8,
                                   info && info->deepHost ? 16 : 8, convKind));
        return false;
    }
}

bool wxCodec::WriteFrames()
{
    if (repeatCount == 0)
        return true;
    if (!CheckFrameFits())
        return false;
    bool result = true;
    for (uint64_t pass = 0; pass < repeatCount; ++pass) {
        if (!WriteFramePass(pass == 0))
            result = false;
        if (!HasError())
            ++framesWritten;
    }
    return result;
}

/*
 * Turns frames in memory from the host's pixel layouts into the 16-bit RGBA or planar 10-bit YUV
 * samples the encoder reads. A public call without a path takes the fastest instruction set, picks
 * the matching set of row functions and runs one of them for each row, so the outer loops handle
 * strides, flipping and plane offsets while the row functions see only pixels. The scalar row
 * functions here work on any processor. The 8-bit ones share lookup tables built once on first
 * use. No destination size is passed in, so the caller must have checked it beforehand.
 */
#include "wxCodecPixConv.h"

#include <cstring>

#include "wxCodecPixConvRows.h"

namespace ovtpix {

namespace {

// Unaligned-safe 16-bit access: host buffers are usually aligned but nothing guarantees it.
inline uint16_t Load16(const uint8_t* p)
{
    uint16_t v;
    // Copying through memcpy keeps the machine's own byte order, which is how the host stores its
    // 16-bit channels.
    std::memcpy(&v, p, 2);
    return v;
}

// Writing byte by byte fixes the order on any machine: 0x1234 is stored as 0x34, 0x12.
inline void Store16LE(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// One entry per possible byte replaces a multiplication and division per sample. At 255, x257
// holds 65535 but prores holds 65263.
struct Tables8 {
    uint16_t x257[256];
    uint16_t prores[256];
    uint16_t luma10[256];
    uint16_t chroma10[256];
    Tables8()
    {
        for (int i = 0; i < 256; ++i) {
            x257[i] = Byte8To16(i);
            prores[i] = Byte8To16ProRes(i);
            luma10[i] = static_cast<uint16_t>(Luma8To10(i));
            chroma10[i] = static_cast<uint16_t>(Chroma8To10(i));
        }
    }
};

const Tables8& Tables()
{
    // A function-local static is built on the first call, and C++ makes concurrent first callers
    // wait until it is complete.
    static const Tables8 t;
    return t;
}

inline const uint8_t* Row(const uint8_t* base, int64_t rowBytes, uint64_t r)
{
    // The signed cast lets a negative stride walk upwards from base: row 2 at -400 bytes per row
    // starts 800 bytes before it.
    return base + static_cast<int64_t>(r) * rowBytes;
}

inline int Clamp10(int v) { return v < 0 ? 0 : (v > 1023 ? 1023 : v); }

// The scale is a template argument so that the choice is settled at compile time, not for each
// pixel.
template <bool ProRes>
void ScalarArgb16RowOf(const uint8_t* s, uint8_t* dst, uint64_t width)
{
    for (uint64_t x = 0; x < width; ++x, s += 8, dst += 8) {
        const uint32_t a = Load16(s), cr = Load16(s + 2), cg = Load16(s + 4), cb = Load16(s + 6);
        Store16LE(dst, ProRes ? Deep15To16ProRes(cr) : Deep15To16(cr));
        Store16LE(dst + 2, ProRes ? Deep15To16ProRes(cg) : Deep15To16(cg));
        Store16LE(dst + 4, ProRes ? Deep15To16ProRes(cb) : Deep15To16(cb));
        // Alpha keeps the plain scale even for ProRes; only colour is narrowed.
        Store16LE(dst + 6, Deep15To16(a));
    }
}

void ScalarArgb16Row(const uint8_t* s, uint8_t* dst, uint64_t width, bool proresScale)
{
    if (proresScale)
        ScalarArgb16RowOf<true>(s, dst, width);
    else
        ScalarArgb16RowOf<false>(s, dst, width);
}

void ScalarArgb8Row(const uint8_t* s, uint8_t* dst, uint64_t width, bool proresScale)
{
    const Tables8& t = Tables();
    const uint16_t* colour = proresScale ? t.prores : t.x257;
    for (uint64_t x = 0; x < width; ++x, s += 4, dst += 8) {
        Store16LE(dst, colour[s[1]]);
        Store16LE(dst + 2, colour[s[2]]);
        Store16LE(dst + 4, colour[s[3]]);
        Store16LE(dst + 6, t.x257[s[0]]);
    }
}

void ScalarBgra8ProResRow(const uint8_t* s, uint8_t* dst, uint64_t width)
{
    const Tables8& t = Tables();
    for (uint64_t x = 0; x < width; ++x, s += 4, dst += 8) {
        Store16LE(dst, t.prores[s[2]]);
        Store16LE(dst + 2, t.prores[s[1]]);
        Store16LE(dst + 4, t.prores[s[0]]);
        // The source order is B,G,R,A, so colour is read backwards and alpha comes last, on the
        // plain scale.
        Store16LE(dst + 6, t.x257[s[3]]);
    }
}

void ScalarYuyvRow(const uint8_t* s, uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t width)
{
    const Tables8& t = Tables();
    // Each group of four bytes gives two luma samples and one sample of each chroma. Width 5 runs
    // this twice and leaves the pointers at the third group for the tail below.
    for (uint64_t p = 0; p < width / 2; ++p, s += 4, y += 4, cb += 2, cr += 2) {
        Store16LE(y, t.luma10[s[0]]);
        Store16LE(y + 2, t.luma10[s[2]]);
        Store16LE(cb, t.chroma10[s[1]]);
        Store16LE(cr, t.chroma10[s[3]]);
    }
    // An odd width ends with a group whose second luma sample lies outside the frame; its chroma
    // belongs to the last pixel.
    if (width & 1) {
        Store16LE(y, t.luma10[s[0]]);
        Store16LE(cb, t.chroma10[s[1]]);
        Store16LE(cr, t.chroma10[s[3]]);
    }
}

bool Supported(ConvPath path)
{
    switch (path) {
    case ConvPath::Scalar:
        return true;
#if defined(__x86_64__)
    case ConvPath::Sse2:
        return true;  // part of every x86-64 processor
    case ConvPath::Avx2:
        return __builtin_cpu_supports("avx2");
#endif
    default:
        return false;
    }
}

// The rows of `path`, or the plain ones when this processor cannot run it.
const ConvRows& RowsFor(ConvPath path)
{
#if defined(__x86_64__)
    if (path == ConvPath::Avx2 && Supported(path))
        return kAvx2Rows;
    // Needs no processor test, unlike AVX2. An unsupported AVX2 request falls through to the
    // scalar rows, not to these.
    if (path == ConvPath::Sse2)
        return kSse2Rows;
#else
    (void)path;
#endif
    return kScalarRows;
}

}  // namespace

// The order must follow the fields of ConvRows. The first two functions take the same parameters,
// so swapping them would still compile.
const ConvRows kScalarRows = {ScalarArgb16Row, ScalarArgb8Row, ScalarBgra8ProResRow, ScalarYuyvRow};

// 16368 is 16 * 1023, so 16 maps to 0 and 235 to 1023. Input 0 gives -74 and 255 gives 1116, which
// the clamp brings back into range.
int Luma8To10(int y8) { return Clamp10((y8 * 1023 - 16368) / 219); }
// Chroma spans 16 to 240, hence 224: 240 gives 1023 and the neutral 128 gives 511, rounded down.
int Chroma8To10(int c8) { return Clamp10((c8 * 1023 - 16368) / 224); }

const char* ConvPathName(ConvPath path)
{
    switch (path) {
    case ConvPath::Scalar:
        return "scalar";
    case ConvPath::Sse2:
        return "sse2";
    case ConvPath::Avx2:
        return "avx2";
    }
    return "?";
}

std::vector<ConvPath> SupportedConvPaths()
{
    std::vector<ConvPath> paths;
    // Keep this list ordered from slowest to fastest, because BestConvPath takes the last entry.
    // Scalar is always supported, so the result is never empty.
    for (ConvPath p : {ConvPath::Scalar, ConvPath::Sse2, ConvPath::Avx2})
        if (Supported(p))
            paths.push_back(p);
    return paths;
}

ConvPath BestConvPath()
{
    static const ConvPath best = SupportedConvPaths().back();
    return best;
}

void ConvertArgb16ToRgba64(ConvPath path, const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                           uint64_t height, uint8_t* dst, bool proresScale)
{
    const ConvRows& rows = RowsFor(path);
    // Output rows are packed at 8 bytes per pixel, whatever padding or direction the source stride
    // has.
    for (uint64_t r = 0; r < height; ++r, dst += width * 8)
        rows.argb16(Row(src, srcRowBytes, r), dst, width, proresScale);
}

void ConvertArgb8ToRgba64(ConvPath path, const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                          uint64_t height, uint8_t* dst, bool proresScale)
{
    const ConvRows& rows = RowsFor(path);
    for (uint64_t r = 0; r < height; ++r, dst += width * 8)
        rows.argb8(Row(src, srcRowBytes, r), dst, width, proresScale);
}

void ConvertBgra8ToRgba64ProRes(ConvPath path, const uint8_t* src, int64_t srcRowBytes,
                                uint64_t width, uint64_t height, uint8_t* dst, bool flip)
{
    const ConvRows& rows = RowsFor(path);
    // With flip, only the source row is mirrored: for height 4, output row 0 reads source row 3.
    for (uint64_t r = 0; r < height; ++r, dst += width * 8)
        rows.bgra8ProRes(Row(src, srcRowBytes, flip ? height - 1 - r : r), dst, width);
}

void ConvertYuyv8ToYuv422p10(ConvPath path, const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                             uint64_t height, uint8_t* dst)
{
    const ConvRows& rows = RowsFor(path);
    const uint64_t halfWidth = HalfRoundedUp(width);
    uint8_t* yPlane = dst;
    // The planes follow each other without gaps. For 5 x 2, Y takes 20 bytes, Cb starts at 20 and
    // Cr at 32, each 12 bytes long, 44 in all.
    uint8_t* cbPlane = dst + 2 * width * height;
    uint8_t* crPlane = cbPlane + 2 * halfWidth * height;
    for (uint64_t r = 0; r < height; ++r)
        rows.yuyv(Row(src, srcRowBytes, r), yPlane + r * width * 2, cbPlane + r * halfWidth * 2,
                  crPlane + r * halfWidth * 2, width);
}

// The overloads without a path differ only in using the one BestConvPath found on its first call.
void ConvertArgb16ToRgba64(const uint8_t* src, int64_t srcRowBytes, uint64_t width, uint64_t height,
                           uint8_t* dst, bool proresScale)
{
    ConvertArgb16ToRgba64(BestConvPath(), src, srcRowBytes, width, height, dst, proresScale);
}

void ConvertArgb8ToRgba64(const uint8_t* src, int64_t srcRowBytes, uint64_t width, uint64_t height,
                          uint8_t* dst, bool proresScale)
{
    ConvertArgb8ToRgba64(BestConvPath(), src, srcRowBytes, width, height, dst, proresScale);
}

void ConvertBgra8ToRgba64ProRes(const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                                uint64_t height, uint8_t* dst, bool flip)
{
    ConvertBgra8ToRgba64ProRes(BestConvPath(), src, srcRowBytes, width, height, dst, flip);
}

void ConvertYuyv8ToYuv422p10(const uint8_t* src, int64_t srcRowBytes, uint64_t width,
                             uint64_t height, uint8_t* dst)
{
    ConvertYuyv8ToYuv422p10(BestConvPath(), src, srcRowBytes, width, height, dst);
}

}  // namespace ovtpix

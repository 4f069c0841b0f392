// Vector rows for x86-64: SSE2 (every x86-64 processor) and AVX2 (chosen at run time). Each gives
// exactly the bytes of the plain rows; the value maps are done in 16-bit lanes with constants
// checked against every possible input.
#if defined(__x86_64__)

#include <immintrin.h>

#include "wxCodecPixConvRows.h"

#define OVT_AVX2 __attribute__((target("avx2")))

namespace ovtpix {

namespace {

// ---- value maps, 16-bit lanes ----
//
// Deep 0..32768 to 0..65535: 2v saturates exactly where the value reaches 32768.
//
// Deep to the ProRes scale, floor(v * 131072 / 65809) below 32768: that is 2v - r with
// r = ceil(v * 546 / 65809) in 0..272. r0 = v * 544 >> 16 is r or r - 1; r is r0 + 1 exactly when
// v * 546 - r0 * 65809 > 0, tested as ((v * 546 - r0 * 273 - 1) >> 16) >= r0 in 32-bit lanes.
// Values from 32768 up set the sign bit, which spreads into 65535.
//
// Byte to the ProRes scale, floor(b * 16842752 / 65809): 255b + (b * 61202 >> 16).
// Byte times 257: the byte in both halves of the lane.
//
// Video-range luma to 10 bits: with d = max(y - 16, 0), min(4d + floor(49d / 73), 1023), the
// division as (49d * 57457 >> 16) >> 6. Chroma: min(4d + floor(127d / 224), 1023), the division as
// (127d * 9363 >> 16) >> 5.

constexpr int kPairs546 = static_cast<int>((uint32_t(uint16_t(-273)) << 16) | 546u);

inline __m128i Deep16(__m128i v) { return _mm_adds_epu16(v, v); }

inline __m128i Deep16ProRes(__m128i v)
{
    const __m128i r0 = _mm_mulhi_epu16(v, _mm_set1_epi16(544));
    const __m128i k = _mm_set1_epi32(kPairs546);
    const __m128i one32 = _mm_set1_epi32(1);
    __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(v, r0), k);
    __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(v, r0), k);
    lo = _mm_srai_epi32(_mm_sub_epi32(lo, one32), 16);
    hi = _mm_srai_epi32(_mm_sub_epi32(hi, one32), 16);
    const __m128i z = _mm_packs_epi32(lo, hi);
    // r0 + 1, less one where r0 > z.
    const __m128i r = _mm_add_epi16(_mm_add_epi16(r0, _mm_set1_epi16(1)), _mm_cmpgt_epi16(r0, z));
    const __m128i q = _mm_sub_epi16(_mm_add_epi16(v, v), r);
    return _mm_or_si128(q, _mm_srai_epi16(v, 15));
}

inline __m128i Byte257(__m128i b) { return _mm_or_si128(_mm_slli_epi16(b, 8), b); }

inline __m128i ByteProRes(__m128i b)
{
    return _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(b, 8), b),
                         _mm_mulhi_epu16(b, _mm_set1_epi16(short(61202))));
}

inline __m128i Luma10(__m128i y)
{
    const __m128i d = _mm_subs_epu16(y, _mm_set1_epi16(16));
    const __m128i n = _mm_mullo_epi16(d, _mm_set1_epi16(49));
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(n, _mm_set1_epi16(short(57457))), 6);
    return _mm_min_epi16(_mm_add_epi16(_mm_slli_epi16(d, 2), q), _mm_set1_epi16(1023));
}

inline __m128i Chroma10(__m128i c)
{
    const __m128i d = _mm_subs_epu16(c, _mm_set1_epi16(16));
    const __m128i n = _mm_mullo_epi16(d, _mm_set1_epi16(127));
    const __m128i q = _mm_srli_epi16(_mm_mulhi_epu16(n, _mm_set1_epi16(9363)), 5);
    return _mm_min_epi16(_mm_add_epi16(_mm_slli_epi16(d, 2), q), _mm_set1_epi16(1023));
}

// A,R,G,B words of each pixel to R,G,B,A.
inline __m128i ArgbToRgbaWords(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 3, 2, 1)),
                               _MM_SHUFFLE(0, 3, 2, 1));
}

// B,G,R,A words of each pixel to R,G,B,A.
inline __m128i BgraToRgbaWords(__m128i v)
{
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)),
                               _MM_SHUFFLE(3, 0, 1, 2));
}

// Lanes holding the first word of each pixel (alpha in A,R,G,B order).
inline __m128i FirstWordMask() { return _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1); }
// Lanes holding the last word of each pixel (alpha in R,G,B,A order).
inline __m128i LastWordMask() { return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0); }

inline __m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// Two A,R,G,B 16-bit pixels to R,G,B,A.
inline __m128i Argb16Pair(__m128i v, bool prores)
{
    if (!prores)
        return ArgbToRgbaWords(Deep16(v));
    return ArgbToRgbaWords(Select(FirstWordMask(), Deep16(v), Deep16ProRes(v)));
}

// Two pixels of R,G,B,A words holding bytes to their 16-bit values.
inline __m128i Bytes16Pair(__m128i w, bool prores)
{
    if (!prores)
        return Byte257(w);
    return Select(LastWordMask(), Byte257(w), ByteProRes(w));
}

inline __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

// ---- SSE2 rows ----

void Sse2Argb16Row(const uint8_t* s, uint8_t* d, uint64_t width, bool prores)
{
    uint64_t x = 0;
    for (; x + 4 <= width; x += 4) {
        const __m128i a = Load(s + 8 * x), b = Load(s + 8 * x + 16);
        Store(d + 8 * x, Argb16Pair(a, prores));
        Store(d + 8 * x + 16, Argb16Pair(b, prores));
    }
    kScalarRows.argb16(s + 8 * x, d + 8 * x, width - x, prores);
}

// Four 8-bit pixels at s to 32 bytes at d; `bgra` picks the source order.
inline void Sse2Bytes4(const uint8_t* s, uint8_t* d, bool bgra, bool prores)
{
    const __m128i x = Load(s), zero = _mm_setzero_si128();
    __m128i lo = _mm_unpacklo_epi8(x, zero), hi = _mm_unpackhi_epi8(x, zero);
    lo = bgra ? BgraToRgbaWords(lo) : ArgbToRgbaWords(lo);
    hi = bgra ? BgraToRgbaWords(hi) : ArgbToRgbaWords(hi);
    Store(d, Bytes16Pair(lo, prores));
    Store(d + 16, Bytes16Pair(hi, prores));
}

void Sse2Argb8Row(const uint8_t* s, uint8_t* d, uint64_t width, bool prores)
{
    uint64_t x = 0;
    for (; x + 4 <= width; x += 4)
        Sse2Bytes4(s + 4 * x, d + 8 * x, false, prores);
    kScalarRows.argb8(s + 4 * x, d + 8 * x, width - x, prores);
}

void Sse2Bgra8ProResRow(const uint8_t* s, uint8_t* d, uint64_t width)
{
    uint64_t x = 0;
    for (; x + 4 <= width; x += 4)
        Sse2Bytes4(s + 4 * x, d + 8 * x, true, true);
    kScalarRows.bgra8ProRes(s + 4 * x, d + 8 * x, width - x);
}

void Sse2YuyvRow(const uint8_t* s, uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t width)
{
    const __m128i low8 = _mm_set1_epi16(0x00FF), low16 = _mm_set1_epi32(0xFFFF);
    uint64_t x = 0;  // pixels done, always even
    for (; x + 16 <= width; x += 16) {
        const __m128i a = Load(s + 2 * x), b = Load(s + 2 * x + 16);
        Store(y + 2 * x, Luma10(_mm_and_si128(a, low8)));
        Store(y + 2 * x + 16, Luma10(_mm_and_si128(b, low8)));
        const __m128i ca = _mm_srli_epi16(a, 8), cbv = _mm_srli_epi16(b, 8);  // Cb,Cr,Cb,Cr...
        const __m128i u = _mm_packs_epi32(_mm_and_si128(ca, low16), _mm_and_si128(cbv, low16));
        const __m128i v = _mm_packs_epi32(_mm_srli_epi32(ca, 16), _mm_srli_epi32(cbv, 16));
        Store(cb + x, Chroma10(u));
        Store(cr + x, Chroma10(v));
    }
    kScalarRows.yuyv(s + 2 * x, y + 2 * x, cb + x, cr + x, width - x);
}

// ---- AVX2 rows: the same steps on 256-bit registers ----

OVT_AVX2 inline __m256i Load256(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
OVT_AVX2 inline void Store256(uint8_t* p, __m256i v)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

OVT_AVX2 inline __m256i Deep16(__m256i v) { return _mm256_adds_epu16(v, v); }

OVT_AVX2 inline __m256i Deep16ProRes(__m256i v)
{
    const __m256i r0 = _mm256_mulhi_epu16(v, _mm256_set1_epi16(544));
    const __m256i k = _mm256_set1_epi32(kPairs546);
    const __m256i one32 = _mm256_set1_epi32(1);
    __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi16(v, r0), k);
    __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi16(v, r0), k);
    lo = _mm256_srai_epi32(_mm256_sub_epi32(lo, one32), 16);
    hi = _mm256_srai_epi32(_mm256_sub_epi32(hi, one32), 16);
    const __m256i z = _mm256_packs_epi32(lo, hi);  // same lane order as the unpacks
    const __m256i r =
        _mm256_add_epi16(_mm256_add_epi16(r0, _mm256_set1_epi16(1)), _mm256_cmpgt_epi16(r0, z));
    const __m256i q = _mm256_sub_epi16(_mm256_add_epi16(v, v), r);
    return _mm256_or_si256(q, _mm256_srai_epi16(v, 15));
}

OVT_AVX2 inline __m256i Byte257(__m256i b) { return _mm256_or_si256(_mm256_slli_epi16(b, 8), b); }

OVT_AVX2 inline __m256i ByteProRes(__m256i b)
{
    return _mm256_add_epi16(_mm256_sub_epi16(_mm256_slli_epi16(b, 8), b),
                            _mm256_mulhi_epu16(b, _mm256_set1_epi16(short(61202))));
}

OVT_AVX2 inline __m256i Luma10(__m256i y)
{
    const __m256i d = _mm256_subs_epu16(y, _mm256_set1_epi16(16));
    const __m256i n = _mm256_mullo_epi16(d, _mm256_set1_epi16(49));
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(short(57457))), 6);
    return _mm256_min_epi16(_mm256_add_epi16(_mm256_slli_epi16(d, 2), q), _mm256_set1_epi16(1023));
}

OVT_AVX2 inline __m256i Chroma10(__m256i c)
{
    const __m256i d = _mm256_subs_epu16(c, _mm256_set1_epi16(16));
    const __m256i n = _mm256_mullo_epi16(d, _mm256_set1_epi16(127));
    const __m256i q = _mm256_srli_epi16(_mm256_mulhi_epu16(n, _mm256_set1_epi16(9363)), 5);
    return _mm256_min_epi16(_mm256_add_epi16(_mm256_slli_epi16(d, 2), q), _mm256_set1_epi16(1023));
}

OVT_AVX2 inline __m256i ArgbToRgbaWords(__m256i v)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(0, 3, 2, 1)),
                                  _MM_SHUFFLE(0, 3, 2, 1));
}

OVT_AVX2 inline __m256i BgraToRgbaWords(__m256i v)
{
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, _MM_SHUFFLE(3, 0, 1, 2)),
                                  _MM_SHUFFLE(3, 0, 1, 2));
}

OVT_AVX2 inline __m256i Select(__m256i mask, __m256i ifSet, __m256i otherwise)
{
    return _mm256_blendv_epi8(otherwise, ifSet, mask);
}

OVT_AVX2 inline __m256i FirstWordMask256() { return _mm256_set1_epi64x(0x000000000000FFFFll); }
OVT_AVX2 inline __m256i LastWordMask256()
{
    return _mm256_set1_epi64x(static_cast<long long>(0xFFFF000000000000ull));
}

OVT_AVX2 inline __m256i Argb16Quad(__m256i v, bool prores)
{
    if (!prores)
        return ArgbToRgbaWords(Deep16(v));
    return ArgbToRgbaWords(Select(FirstWordMask256(), Deep16(v), Deep16ProRes(v)));
}

OVT_AVX2 inline __m256i Bytes16Quad(__m256i w, bool prores)
{
    if (!prores)
        return Byte257(w);
    return Select(LastWordMask256(), Byte257(w), ByteProRes(w));
}

OVT_AVX2 void Avx2Argb16Row(const uint8_t* s, uint8_t* d, uint64_t width, bool prores)
{
    uint64_t x = 0;
    for (; x + 8 <= width; x += 8) {
        const __m256i a = Load256(s + 8 * x), b = Load256(s + 8 * x + 32);
        Store256(d + 8 * x, Argb16Quad(a, prores));
        Store256(d + 8 * x + 32, Argb16Quad(b, prores));
    }
    kScalarRows.argb16(s + 8 * x, d + 8 * x, width - x, prores);
}

// Eight 8-bit pixels at s to 64 bytes at d.
OVT_AVX2 inline void Avx2Bytes8(const uint8_t* s, uint8_t* d, bool bgra, bool prores)
{
    __m256i lo = _mm256_cvtepu8_epi16(Load(s)), hi = _mm256_cvtepu8_epi16(Load(s + 16));
    lo = bgra ? BgraToRgbaWords(lo) : ArgbToRgbaWords(lo);
    hi = bgra ? BgraToRgbaWords(hi) : ArgbToRgbaWords(hi);
    Store256(d, Bytes16Quad(lo, prores));
    Store256(d + 32, Bytes16Quad(hi, prores));
}

OVT_AVX2 void Avx2Argb8Row(const uint8_t* s, uint8_t* d, uint64_t width, bool prores)
{
    uint64_t x = 0;
    for (; x + 8 <= width; x += 8)
        Avx2Bytes8(s + 4 * x, d + 8 * x, false, prores);
    kScalarRows.argb8(s + 4 * x, d + 8 * x, width - x, prores);
}

OVT_AVX2 void Avx2Bgra8ProResRow(const uint8_t* s, uint8_t* d, uint64_t width)
{
    uint64_t x = 0;
    for (; x + 8 <= width; x += 8)
        Avx2Bytes8(s + 4 * x, d + 8 * x, true, true);
    kScalarRows.bgra8ProRes(s + 4 * x, d + 8 * x, width - x);
}

OVT_AVX2 void Avx2YuyvRow(const uint8_t* s, uint8_t* y, uint8_t* cb, uint8_t* cr, uint64_t width)
{
    const __m256i low8 = _mm256_set1_epi16(0x00FF), low16 = _mm256_set1_epi32(0xFFFF);
    uint64_t x = 0;  // pixels done, always even
    for (; x + 32 <= width; x += 32) {
        const __m256i a = Load256(s + 2 * x), b = Load256(s + 2 * x + 32);
        Store256(y + 2 * x, Luma10(_mm256_and_si256(a, low8)));
        Store256(y + 2 * x + 32, Luma10(_mm256_and_si256(b, low8)));
        const __m256i ca = _mm256_srli_epi16(a, 8), cbv = _mm256_srli_epi16(b, 8);
        // The packs interleave the 128-bit halves of both inputs; the permute puts them back.
        const __m256i u = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_and_si256(ca, low16), _mm256_and_si256(cbv, low16)), 0xD8);
        const __m256i v = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_srli_epi32(ca, 16), _mm256_srli_epi32(cbv, 16)), 0xD8);
        Store256(cb + x, Chroma10(u));
        Store256(cr + x, Chroma10(v));
    }
    kScalarRows.yuyv(s + 2 * x, y + 2 * x, cb + x, cr + x, width - x);
}

}  // namespace

const ConvRows kSse2Rows = {Sse2Argb16Row, Sse2Argb8Row, Sse2Bgra8ProResRow, Sse2YuyvRow};
const ConvRows kAvx2Rows = {Avx2Argb16Row, Avx2Argb8Row, Avx2Bgra8ProResRow, Avx2YuyvRow};

}  // namespace ovtpix

#endif  // __x86_64__

/*
 * Converts text between wide strings and UTF-8, UTF-16, Latin-1 or the locale's multibyte
 * encoding, with small helpers for searching, editing and number formatting. The UTF-8 pair is
 * coded by hand, ignores the locale and throws std::range_error on invalid input. By contrast,
 * wstr2str and str2wstr follow the C library's LC_CTYPE and report failure as (size_t)-1, while
 * the qorvan functions, toLowerCase and the double formatters follow the global C++ locale. BvBSTR
 * stores its text as shared UTF-8 and builds its conversions on these functions.
 */
#include "bvStrings.h"

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>
#include <vector>

#include <locale.h>
#include <wchar.h>

namespace qorvan {

// Widens each byte on its own through the locale's ctype facet, so a multibyte sequence is not
// joined into one character. Without that facet the answer is empty.
std::wstring strToWstr(std::string s)
{
    if (s.empty())
        return std::wstring();
    std::locale loc;
    if (!std::has_facet<std::ctype<wchar_t>>(loc))
        return std::wstring();
    const auto& ct = std::use_facet<std::ctype<wchar_t>>(loc);
    // The extra element stays zero and ends the text when the result is built from the bare
    // pointer.
    std::vector<wchar_t> buf(s.size() + 1, L'\0');
    ct.widen(s.data(), s.data() + s.size(), buf.data());
    return std::wstring(buf.data());  // a zero byte in the source ends the text
}

// Tries the locale's codecvt on the whole text first, and narrows character by character only when
// that yields nothing.
std::string wstrToStr(std::wstring w)
{
    if (w.empty())
        return std::string();
    std::locale loc;
    std::string result;
    using Cvt = std::codecvt<wchar_t, char, std::mbstate_t>;
    if (std::has_facet<Cvt>(loc)) {
        const Cvt& cvt = std::use_facet<Cvt>(loc);
        if (!cvt.always_noconv()) {
            // Sized by the longest encoding of a character, so the conversion does not stop early
            // for lack of room.
            std::vector<char> buf((w.size() + 6) * static_cast<size_t>(cvt.max_length()), '\0');
            std::mbstate_t state{};
            const wchar_t* fromNext = nullptr;
            char* toNext = nullptr;
            auto r = cvt.out(state, w.data(), w.data() + w.size(), fromNext, buf.data(),
                             buf.data() + buf.size(), toNext);
            if ((r == Cvt::ok || r == Cvt::noconv) && toNext > buf.data())
                result.assign(buf.data(), toNext);
        }
    }
    // Reached when the conversion failed or produced nothing. A character the locale cannot narrow
    // becomes '?', and a zero character ends the text here.
    if (result.empty() && std::has_facet<std::ctype<wchar_t>>(loc)) {
        const auto& ct = std::use_facet<std::ctype<wchar_t>>(loc);
        std::vector<char> buf(w.size() + 1, '\0');
        ct.narrow(w.data(), w.data() + w.size(), '?', buf.data());
        result = std::string(buf.data());
    }
    return result;
}

}  // namespace qorvan

namespace bvString {

namespace {

const char* const kFromBytesError = "wstring_convert: from_bytes error";
const char* const kToBytesError = "wstring_convert: to_bytes error";

bool isSurrogate(unsigned long cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

// "C" conventions for numbers whatever LC_NUMERIC says.
locale_t cLocale()
{
    // Created once and kept for the life of the process, so callers must not free it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

}  // namespace

// Strict decoder: a truncated, overlong, surrogate or out-of-range sequence throws and no partial
// text is returned. Zero bytes are kept as characters.
std::wstring from_utf8String_to_wstring(const std::string& s)
{
    std::wstring out;
    out.reserve(s.size());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(s[i]);
        unsigned long cp;
        size_t len;
        // The smallest code point that needs this length. A lower result is an overlong form: C0
        // 80 decodes to 0, below 0x80, and is refused.
        unsigned long minimum;
        if (b0 < 0x80) {
            out.push_back(static_cast<wchar_t>(b0));
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            cp = b0 & 0x1F;
            len = 2;
            minimum = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            cp = b0 & 0x0F;
            len = 3;
            minimum = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            cp = b0 & 0x07;
            len = 4;
            minimum = 0x10000;
        } else {
            throw std::range_error(kFromBytesError);  // continuation byte or 0xF8..0xFF
        }
        // Checked before the continuation bytes are read, so a sequence cut off by the end of the
        // text is not read past it.
        if (n - i < len)
            throw std::range_error(kFromBytesError);
        for (size_t k = 1; k < len; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                throw std::range_error(kFromBytesError);
            // Each continuation byte adds six bits. E2 82 AC starts with cp = 2, becomes 0x82,
            // then 0x20AC.
            cp = (cp << 6) | (b & 0x3F);
        }
        if (cp < minimum || cp > 0x10FFFF || isSurrogate(cp))
            throw std::range_error(kFromBytesError);
        // One wchar_t holds the whole code point, which needs a 32-bit wchar_t as on Linux.
        out.push_back(static_cast<wchar_t>(cp));
        i += len;
    }
    return out;
}

std::string from_wstring_to_utf8String(const std::wstring& w)
{
    std::string out;
    out.reserve(w.size());
    for (wchar_t wc : w) {
        if (wc < 0)
            throw std::range_error(kToBytesError);
        const unsigned long cp = static_cast<unsigned long>(wc);
        if (cp > 0x10FFFF || isSurrogate(cp))
            throw std::range_error(kToBytesError);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            // The lead byte takes the bits above the low six: 0xE9 gives 0xC0 | 3 = C3, then 0x80
            // | 0x29 = A9.
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring from_string_to_wstring(const std::string& s) { return from_utf8String_to_wstring(s); }
std::string from_wstring_to_string(const std::wstring& w) { return from_wstring_to_utf8String(w); }

// Compares as unsigned, so a negative wchar_t counts as large and not as Latin-1.
bool is_wstring_latin1(const std::wstring& w)
{
    for (wchar_t c : w)
        if (static_cast<std::make_unsigned<wchar_t>::type>(c) >= 256)
            return false;
    return true;
}

// Characters from 256 up are dropped without a substitute, so the result can be shorter than the
// source; is_wstring_latin1 tells beforehand whether any would be lost.
std::string from_wstring_to_latin1String(const std::wstring& w)
{
    std::string out;
    for (wchar_t c : w) {
        const auto u = static_cast<std::make_unsigned<wchar_t>::type>(c);
        if (u < 256)
            out.push_back(static_cast<char>(u));
    }
    return out;
}

void wstr2wstr(wchar_t* dst, int len, const wchar_t* src)
{
    if (!dst || len < 1)
        return;
    std::wcsncpy(dst, src, static_cast<size_t>(len));
    // wcsncpy writes no terminator when src has len characters or more, so the last element is set
    // in any case.
    dst[len - 1] = L'\0';
}

// Byte version of wstr2wstr that hands dst back. The cut is made by bytes and can fall inside a
// multibyte character.
char* str2str_(char* dst, int len, const char* src)
{
    if (!dst || len < 1)
        return dst;
    std::strncpy(dst, src, static_cast<size_t>(len));
    dst[len - 1] = '\0';
    return dst;
}

void str2str(char* dst, int dstLen, const char* src, int srcLen)
{
    if (!dst || dstLen < 1)
        return;
    // The copy never goes past the destination, and a source longer than srcLen still ends with
    // a zero right after the bytes copied.
    const size_t limit = static_cast<size_t>(dstLen - 1);
    // A negative length copies nothing, which leaves dst all zeros.
    const size_t want = srcLen < 0 ? 0 : static_cast<size_t>(srcLen);
    size_t i = 0;
    for (; i < limit && i < want && src[i] != '\0'; ++i)
        dst[i] = src[i];
    // i is at most dstLen - 1, so at least one zero is written; the unused rest of dst is cleared
    // as well.
    std::memset(dst + i, 0, static_cast<size_t>(dstLen) - i);
}

// Returns the bytes written without the terminator. On a character the locale cannot encode it
// returns (size_t)-1, and dst keeps the terminated text before that character.
size_t wstr2str(char* dst, int max, const wchar_t* src)
{
    if (!dst || max < 1)
        return static_cast<size_t>(-1);
    const size_t limit = static_cast<size_t>(max - 1);
    size_t used = 0;
    std::mbstate_t state{};
    char tmp[MB_LEN_MAX];
    for (const wchar_t* p = src; *p; ++p) {
        const size_t n = std::wcrtomb(tmp, *p, &state);
        if (n == static_cast<size_t>(-1)) {
            dst[used] = '\0';
            return static_cast<size_t>(-1);
        }
        // Encoding into tmp first lets a character be copied whole or not at all: with max = 3 the
        // limit is 2, so a three-byte character is left out. Truncation is not reported as an
        // error.
        if (used + n > limit)
            break;
        std::memcpy(dst + used, tmp, n);
        used += n;
    }
    dst[used] = '\0';
    return used;
}

// Counterpart of wstr2str; size counts wide characters including the terminator. A full dst ends
// the conversion normally with the count so far.
size_t str2wstr(wchar_t* dst, int size, const char* src)
{
    if (!dst || size < 1)
        return static_cast<size_t>(-1);
    const size_t limit = static_cast<size_t>(size - 1);
    size_t count = 0;
    std::mbstate_t state{};
    const char* p = src;
    const size_t total = std::strlen(src);
    const char* end = src + total;
    while (count < limit && p < end) {
        wchar_t wc = 0;
        const size_t n = std::mbrtowc(&wc, p, static_cast<size_t>(end - p), &state);
        // (size_t)-1 marks an invalid sequence and (size_t)-2 one that is incomplete at the end of
        // src; both fail and leave the characters decoded before it.
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            dst[count] = L'\0';
            return static_cast<size_t>(-1);
        }
        if (n == 0)
            break;
        dst[count++] = wc;
        p += n;
    }
    dst[count] = L'\0';
    return count;
}

// dstCount counts 16-bit units including the terminator. A negative one means no bound, so the
// caller must then provide up to two units per source character plus one. A negative srcCount
// reads up to the zero.
void wstr2prUTF16(uint16* dst, int dstCount, const wchar_t* src, int srcCount)
{
    if (!dst || !src)
        return;
    if (dstCount == 0)
        return;  // no room even for the terminator
    size_t out = 0;
    const bool dstBounded = dstCount > 0;
    const size_t dstRoom = dstBounded ? static_cast<size_t>(dstCount - 1) : 0;
    for (int i = 0; src[i] != L'\0' && (srcCount < 0 || i < srcCount); ++i) {
        const wchar_t wc = src[i];
        const unsigned long cp = wc < 0 ? 0xFFFFFFFFul : static_cast<unsigned long>(wc);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            // Both halves must fit, or the text ends before this character; half a pair is not
            // written.
            if (dstBounded && out + 2 > dstRoom)
                break;
            // For 0x1F600, v is 0xF600: the upper bits 0x3D give D83D and the lower ten bits 0x200
            // give DE00.
            const unsigned long v = cp - 0x10000;
            dst[out++] = static_cast<uint16>(0xD800 + (v >> 10));
            dst[out++] = static_cast<uint16>(0xDC00 + (v & 0x3FF));
        } else {
            if (dstBounded && out + 1 > dstRoom)
                break;
            // A value UTF-16 cannot carry becomes the replacement character.
            dst[out++] = (cp > 0x10FFFF || isSurrogate(cp)) ? 0xFFFD : static_cast<uint16>(cp);
        }
    }
    dst[out] = 0;
}

// Replaces the contents of out. A surrogate without its partner is passed through as a character
// of its own, which from_wstring_to_utf8String would later refuse with an exception.
void prUTF162wstr(std::wstring* out, const uint16* src, int count)
{
    if (!out || !src)
        return;
    out->clear();
    for (int i = 0; src[i] != 0 && (count < 0 || i < count); ++i) {
        const unsigned u = src[i];
        // A high surrogate in the last counted unit is not joined with the unit behind it.
        const bool nextAllowed = count < 0 || i + 1 < count;
        if (u >= 0xD800 && u <= 0xDBFF && nextAllowed && src[i + 1] >= 0xDC00 &&
            src[i + 1] <= 0xDFFF) {
            const unsigned long cp = 0x10000 + ((static_cast<unsigned long>(u) - 0xD800) << 10) +
                                     (static_cast<unsigned long>(src[i + 1]) - 0xDC00);
            out->push_back(static_cast<wchar_t>(cp));
            ++i;
        } else {
            out->push_back(static_cast<wchar_t>(u));
        }
    }
}

bool wcsIsEqual(const wchar_t* a, const wchar_t* b) { return std::wcscmp(a, b) == 0; }
bool strIsEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

bool stringBeginsWith(std::wstring s, std::wstring prefix)
{
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

bool stringFinishesWith(std::wstring s, std::wstring suffix)
{
    // The size test comes first because the subtraction would wrap for a suffix longer than s.
    return s.size() >= suffix.size() &&
           s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool stringContains(std::string s, std::string sub) { return s.find(sub) != std::string::npos; }

void removeCharFromString(std::string& s, char c)
{
    std::string out;
    out.reserve(s.size());
    for (char ch : s)
        if (ch != c)
            out.push_back(ch);
    s.swap(out);
}

void replaceString(std::string& s, const std::string& from, const std::string& to)
{
    // An empty pattern matches at every position, so the loop below would not end.
    if (from.empty())
        return;
    size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Continues behind the inserted text, so a replacement containing the pattern is not
        // replaced again: "a" to "aa" turns "aba" into "aabaa".
        pos += to.size();
    }
}

// Keeps printable ASCII only: tabs, line ends and all bytes of non-ASCII UTF-8 characters go. The
// classic locale makes this independent of the global one.
void filterNonPrintableChars(std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const unsigned char u = static_cast<unsigned char>(ch);
        if (u < 0x80 && std::isprint(ch, std::locale::classic()))
            out.push_back(ch);
    }
    s.swap(out);
}

// Maps byte by byte, so a multibyte UTF-8 character is not lowered as a unit; the wide overload
// maps whole characters.
std::string toLowerCase(const std::string& s)
{
    std::string out(s);
    const auto& ct = std::use_facet<std::ctype<char>>(std::locale());
    for (char& c : out)
        c = ct.tolower(c);
    return out;
}

std::wstring toLowerCase(const std::wstring& s)
{
    std::wstring out(s);
    const auto& ct = std::use_facet<std::ctype<wchar_t>>(std::locale());
    for (wchar_t& c : out)
        c = ct.tolower(c);
    return out;
}

// The decimal point and digit grouping come from the global C++ locale, so the text may not read
// back through str2Double, which expects "C" conventions. Negative decimals count as 0.
std::string doubleToString(double v, int decimals)
{
    std::ostringstream os;
    os.imbue(std::locale());
    os << std::fixed << std::setprecision(decimals < 0 ? 0 : decimals) << v;
    return os.str();
}

std::string formatDoubleStr(double v, unsigned decimals)
{
    std::ostringstream os;
    os.imbue(std::locale());
    os << std::fixed << std::setprecision(static_cast<int>(decimals)) << v;
    return os.str();
}

std::wstring formatDouble(double v, unsigned decimals)
{
    std::wostringstream os;
    os.imbue(std::locale());
    os << std::fixed << std::setprecision(static_cast<int>(decimals)) << v;
    return os.str();
}

// The width includes the sign: -5 with width 4 gives "-005". A width of 100 or more is answered
// with an empty string.
std::string intToStringPadding(int value, int width)
{
    if (width >= 100)
        return std::string();
    char buf[128];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

// Checks the form only: an optional minus and at least one digit. A plus sign or a space is
// refused, while a number too large for int passes.
bool isInt(const std::string& s)
{
    size_t i = 0;
    if (i < s.size() && s[i] == '-')
        ++i;
    if (i == s.size())
        return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9')
            return false;
    return true;
}

// Reads the number at the start and ignores what follows: "1.5abc" gives 1.5. Without a number out
// is left untouched.
bool str2Double(const std::string& s, double& out)
{
    const char* start = s.c_str();
    char* end = nullptr;
    const double v = strtod_l(start, &end, cLocale());
    if (end == start)
        return false;
    out = v;
    return true;
}

bool wstr2Double(const std::wstring& s, double& out)
{
    const wchar_t* start = s.c_str();
    wchar_t* end = nullptr;
    const double v = wcstod_l(start, &end, cLocale());
    if (end == start)
        return false;
    out = v;
    return true;
}

}  // namespace bvString

// Null counts as empty text. A new string is made rather than the held one changed, and if the
// conversion throws, the old text stays.
void BvBSTR::setFromWstr(const wchar_t* s)
{
    held_ = std::make_shared<const std::string>(bvString::from_wstring_to_utf8String(s ? s : L""));
}

// Takes ASCII: a byte from 0x80 up is sign-extended to a value outside Unicode, for which the
// UTF-8 conversion throws std::range_error.
void BvBSTR::setFromStr(const char* s)
{
    std::wstring w;
    for (const char* p = s ? s : ""; *p; ++p)
        w.push_back(static_cast<wchar_t>(static_cast<signed char>(*p)));
    setFromWstr(w.c_str());
}

std::string BvBSTR::convert2str() const
{
    // Longer text is answered as empty, not cut. The limit counts UTF-8 bytes, so 256 two-byte
    // characters already exceed it; convert2Wstr and both fill functions inherit it.
    if (!held_ || held_->size() > 511)
        return std::string();
    return *held_;
}

std::wstring BvBSTR::convert2Wstr() const
{
    if (!held_)
        return std::wstring();
    return bvString::from_utf8String_to_wstring(convert2str());
}

void BvBSTR::fillWstr(wchar_t* dst, int len) const
{
    const std::wstring w = convert2Wstr();
    bvString::wstr2wstr(dst, len, w.c_str());
}

// Goes through wide text so that dst receives the C locale's encoding, whereas convert2str hands
// out the UTF-8 as held.
void BvBSTR::fillStr(char* dst, int max) const
{
    const std::wstring w = convert2Wstr();
    bvString::wstr2str(dst, max, w.c_str());
}

// Gives up this object's share of the text; conversions then answer empty until it is set again.
void BvBSTR::free() { held_.reset(); }

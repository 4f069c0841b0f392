// Character-set conversions and small string helpers shared by every layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Conversions through the standard library's global locale (the classic locale in this system).
namespace qorvan {
// Widens every byte through the locale's ctype<wchar_t>; a zero byte ends the result.
std::wstring strToWstr(std::string s);
// Narrows through the locale's codecvt, else its ctype with '?' for characters without a narrow form.
std::string wstrToStr(std::wstring w);
}  // namespace qorvan

namespace bvString {

using uint16 = std::uint16_t;

// UTF-8 <-> wide (one code point per wchar_t). Invalid input raises std::range_error with
// "wstring_convert: from_bytes error" / "wstring_convert: to_bytes error". Overlong forms,
// surrogate code points and values above U+10FFFF are rejected in both directions.
std::wstring from_utf8String_to_wstring(const std::string& s);
std::string from_wstring_to_utf8String(const std::wstring& w);
std::wstring from_string_to_wstring(const std::string& s);
std::string from_wstring_to_string(const std::wstring& w);

// True when every character (taken as unsigned) is below 256.
bool is_wstring_latin1(const std::wstring& w);
// Characters below 256 become one byte each; the others are dropped.
std::string from_wstring_to_latin1String(const std::wstring& w);

// Bounded copies: every copy stays inside the destination and leaves a terminating zero in it.
// Sizes are element counts and must be at least 1.
void wstr2wstr(wchar_t* dst, int len, const wchar_t* src);
char* str2str_(char* dst, int len, const char* src);
void str2str(char* dst, int dstLen, const char* src, int srcLen);
// Current C locale's multibyte encoding; returns the byte count written (without the zero) or
// (size_t)-1 when a character cannot be converted (dst then holds the converted prefix).
size_t wstr2str(char* dst, int max, const wchar_t* src);
// Current C locale's multibyte text into at most size-1 characters plus a zero; returns the count
// converted or (size_t)-1 on an invalid sequence (dst then holds the converted prefix).
size_t str2wstr(wchar_t* dst, int size, const char* src);

// Wide text -> host UTF-16 and back. Characters above U+FFFF travel as surrogate pairs.
// wstr2prUTF16: copies until src's zero, srcCount characters or the destination is full (negative
// counts set no bound); dstCount counts units including the terminating zero, which is always
// written. A pair that does not fit whole is not started. Nothing happens when dst or src is null.
void wstr2prUTF16(uint16* dst, int dstCount, const wchar_t* src, int srcCount);
// Clears *out and appends units up to a zero unit (or count units when count >= 0), combining
// valid surrogate pairs; a lone surrogate is kept as its own value.
void prUTF162wstr(std::wstring* out, const uint16* src, int count);

bool wcsIsEqual(const wchar_t* a, const wchar_t* b);
bool strIsEqual(const char* a, const char* b);
bool stringBeginsWith(std::wstring s, std::wstring prefix);
bool stringFinishesWith(std::wstring s, std::wstring suffix);
bool stringContains(std::string s, std::string sub);

void removeCharFromString(std::string& s, char c);
// Replaces every occurrence of from; inserted text is never searched again. Empty from: no change.
void replaceString(std::string& s, const std::string& from, const std::string& to);
// Keeps printable ASCII (the blank included); control characters and bytes >= 128 are erased.
void filterNonPrintableChars(std::string& s);
std::string toLowerCase(const std::string& s);
std::wstring toLowerCase(const std::wstring& s);

std::string doubleToString(double v, int decimals);
std::string formatDoubleStr(double v, unsigned decimals);
std::wstring formatDouble(double v, unsigned decimals);
// "%0<width>d"; a width of 100 or more gives an empty text.
std::string intToStringPadding(int value, int width);
// Optional '-' followed by one or more ASCII digits, nothing else.
bool isInt(const std::string& s);
// Reads one "%lf" number from the start of the text; true when one was read.
bool str2Double(const std::string& s, double& out);
bool wstr2Double(const std::wstring& s, double& out);

}  // namespace bvString

// Holder of one platform string. free() releases it; setting a new text does not release the
// previous one (call free() first).
class BvBSTR {
public:
    BvBSTR() = default;
    // UTF-8 encodes s (raises the same std::range_error as from_wstring_to_utf8String).
    void setFromWstr(const wchar_t* s);
    // Each byte becomes one character taken as signed: bytes >= 128 raise the range error.
    void setFromStr(const char* s);
    // UTF-8 text, at most 511 bytes; empty when the text is longer or nothing is held.
    std::string convert2str() const;
    std::wstring convert2Wstr() const;
    void fillWstr(wchar_t* dst, int len) const;
    void fillStr(char* dst, int max) const;
    void free();
    bool isHeld() const { return held_ != nullptr; }

private:
    // Shared so that copies of a holder behave like copies of a platform reference.
    std::shared_ptr<const std::string> held_;
};

// Small utilities of the foundation library: date-time texts, stream openers, splitting and
// joining, thread priority, error-code text, a BMP dump for inspection and opening a web address.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "BvStatus.h"

struct BvResolution {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

inline bool operator==(const BvResolution& a, const BvResolution& b)
{
    return a.width == b.width && a.height == b.height;
}
inline bool operator!=(const BvResolution& a, const BvResolution& b) { return !(a == b); }

namespace bvUtils {

// The current local date and time: format 0 "2024-03-07 09:05:03", 1 "2024-03-07_09-05-03",
// 2 "Mar 07 - 09h 05m 03s" (English month names whatever the locale); any other format gives an
// empty text.
std::wstring getCurrentDateTimeStr(unsigned char format);
// The same layouts for a given broken-down time.
std::wstring formatDateTime(const std::tm& time, unsigned char format);

// Opens a new stream on path with the open-mode bits mode (std::ios_base::openmode values) and
// moves it into stream, closing whatever stream had open. Wide paths are opened by their UTF-8
// form (std::range_error on characters UTF-8 cannot encode). Check is_open() afterwards.
void getStream(std::ofstream& stream, const std::string& path, const unsigned& mode);
void getStream(std::wofstream& stream, const std::wstring& path, const unsigned& mode);
void getStream(std::ifstream& stream, const std::string& path, const unsigned& mode);
void getStream(std::wifstream& stream, const std::wstring& path, const unsigned& mode);

// Tokens between delimiters, empty ones included; the text is read up to its first zero
// character. An empty text or an empty delimiter set gives the whole text as one token.
std::vector<std::string> splitString(const std::string& text, std::set<char> delimiters);
std::vector<std::wstring> splitWString(const std::wstring& text, std::set<wchar_t> delimiters);
// The parts with separator between neighbours; empty for an empty list.
std::string joinString(const std::vector<std::string>& parts, const std::string& separator);

// Lowers the thread to the least CPU share its scheduling allows: a real-time thread to its
// policy's minimum priority, any other thread to the idle policy. The record carries a note on
// success and the system's error text on failure.
BvStatus setThreadLowPriority(std::thread& thread);

// The code in decimal.
std::wstring getHRESULTerrorMessage(const int& code);

// Does nothing on this platform.
void setProcessorAffinity(unsigned long long mask);

// Writes width x height pixels of 4 bytes (red, green, blue, unused; rows packed, top row first)
// as a 24-bit BMP. Returns 0 when the file was written and closed, another value otherwise.
[[nodiscard]] int outputImageToBMP(unsigned width, unsigned height, void* pixels, const char* path);

// Opens an http or https address (ASCII text) in the default browser through the launcher;
// anything else opens nothing. Answers whether the address was handed over.
[[nodiscard]] bool openURLInDefaultBrowser(const std::string& url);

}  // namespace bvUtils

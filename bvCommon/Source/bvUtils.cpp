/*
 * Provides small helpers for time stamps, file streams, splitting and joining text, and opening
 * web addresses. The public functions are mostly thin: the getStream overloads bring their path to
 * UTF-8 and share reopen, and both split functions share one template for narrow and wide text.
 * getCurrentDateTimeStr reads the clock and hands the local time to formatDateTime, which can also
 * format a time supplied by the caller. The functions keep no state between calls.
 */
#include "bvUtils.h"

#include <chrono>
#include <cstdio>

#include "bvStrings.h"
#include "bvWXUtils.h"

namespace bvUtils {

namespace {

const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::ios_base::openmode toOpenMode(unsigned mode)
{
    // The mode arrives as a plain number and must be built from the standard library's own
    // openmode flags.
    return static_cast<std::ios_base::openmode>(mode);
}

// The old file is closed before the new one opens: when both are the same file, what the old
// stream still buffered must land before the new stream empties it, not after.
template <typename Stream>
void reopen(Stream& stream, const std::string& path, unsigned mode)
{
    if (stream.is_open())
        stream.close();
    // Assigning a fresh stream also discards the error flags of the old one. If the file cannot be
    // opened the stream is left in a failed state, which the caller has to test.
    stream = Stream(path, toOpenMode(mode));
}

template <typename Text, typename Char>
std::vector<Text> split(const Text& text, const std::set<Char>& delimiters)
{
    // The result always has at least one element: an empty text gives one empty token, and without
    // delimiters the whole text comes back as one.
    if (text.empty() || delimiters.empty())
        return {text};
    std::vector<Text> tokens;
    Text current;
    for (Char c : text) {
        // A zero character ends the text even when more follows.
        if (c == Char(0))
            break;
        if (delimiters.count(c) != 0) {
            tokens.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // Empty tokens are kept, so "a;;b;" split at ";" gives "a", "", "b" and "".
    tokens.push_back(current);
    return tokens;
}

}  // namespace

std::wstring formatDateTime(const std::tm& time, unsigned char format)
{
    char text[64] = {};
    switch (format) {
    case 0:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.tm_year + 1900,
                      time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
        break;
    case 1:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", time.tm_year + 1900,
                      time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
        break;
    case 2: {
        // A month outside 0 to 11 is shown as Jan instead of reading past the table.
        const int month = time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
        std::snprintf(text, sizeof text, "%s %02d - %02dh %02dm %02ds", kMonths[month],
                      time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
        break;
    }
    default:
        return std::wstring();
    }
    return bvString::from_utf8String_to_wstring(text);
}

std::wstring getCurrentDateTimeStr(unsigned char format)
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return std::wstring();
    return formatDateTime(local, format);
}

void getStream(std::ofstream& stream, const std::string& path, const unsigned& mode)
{
    reopen(stream, path, mode);
}

void getStream(std::wofstream& stream, const std::wstring& path, const unsigned& mode)
{
    // The path is converted before reopen runs, so a conversion error leaves the old stream open.
    reopen(stream, bvString::from_wstring_to_utf8String(path), mode);
}

void getStream(std::ifstream& stream, const std::string& path, const unsigned& mode)
{
    reopen(stream, path, mode);
}

void getStream(std::wifstream& stream, const std::wstring& path, const unsigned& mode)
{
    reopen(stream, bvString::from_wstring_to_utf8String(path), mode);
}

std::vector<std::string> splitString(const std::string& text, std::set<char> delimiters)
{
    return split(text, delimiters);
}

std::vector<std::wstring> splitWString(const std::wstring& text, std::set<wchar_t> delimiters)
{
    return split(text, delimiters);
}

std::string joinString(const std::vector<std::string>& parts, const std::string& separator)
{
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The separator goes between parts only: "a", "" and "b" joined with ";" give "a;;b", and
        // an empty list gives an empty text.
        if (i != 0)
            out += separator;
        out += parts[i];
    }
    return out;
}

std::wstring getHRESULTerrorMessage(const int& code) { return std::to_wstring(code); }

void setProcessorAffinity(unsigned long long) {}

bool openURLInDefaultBrowser(const std::string& url)
{
    for (unsigned char c : url) {
        // Addresses with other characters must arrive already percent-encoded; otherwise nothing
        // is opened and the answer is false.
        if (c >= 0x80)
            return false;  // an address is ASCII text
    }
    return bvOpenURL(wxString::FromUTF8(url.c_str()));
}

}  // namespace bvUtils

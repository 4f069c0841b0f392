// Date-time texts, stream openers, splitting and joining, thread priority and web addresses.
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include "bvStrings.h"
#include "bvUtils.h"
#include "bvWXUtils.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"

namespace {

// Builds the broken-down time by hand, so no time zone or clock enters the expected texts. std::tm
// counts years from 1900 and months from 0, so 2024 and month 3 are stored as 124 and 2.
std::tm fixedTime(int year, int month, int day, int hour, int minute, int second)
{
    // Zeroes the fields not set below, weekday and day of year among them, so a layout that
    // printed either would show a wrong value here.
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

std::string narrow(const std::wstring& w) { return bvString::from_wstring_to_utf8String(w); }

}  // namespace

TEST(DateTime, LayoutsOfAFixedTime)
{
    // Single-digit values check the zero padding in each layout, and formats 3 and 255, which have
    // no layout, must give an empty text.
    const struct {
        std::tm time;
        unsigned char format;
        const wchar_t* expected;
    } cases[] = {
        {fixedTime(2024, 3, 7, 9, 5, 3), 0, L"2024-03-07 09:05:03"},
        {fixedTime(2024, 3, 7, 9, 5, 3), 1, L"2024-03-07_09-05-03"},
        {fixedTime(2024, 3, 7, 9, 5, 3), 2, L"Mar 07 - 09h 05m 03s"},
        {fixedTime(1999, 12, 31, 23, 59, 58), 2, L"Dec 31 - 23h 59m 58s"},
        {fixedTime(2001, 1, 1, 0, 0, 0), 2, L"Jan 01 - 00h 00m 00s"},
        {fixedTime(2024, 3, 7, 9, 5, 3), 3, L""},
        {fixedTime(2024, 3, 7, 9, 5, 3), 255, L""},
    };
    // The cast makes a failure print the format as a number; an unsigned char would be streamed as
    // a character.
    for (const auto& c : cases)
        EXPECT_EQ(bvUtils::formatDateTime(c.time, c.format), c.expected) << int(c.format);
}

// Brackets the call between two clock readings, then parses the text back as local time and checks
// that it falls between them.
TEST(DateTime, CurrentTimeIsLocalTimeNow)
{
    const std::time_t before = std::time(nullptr);
    const std::wstring text = bvUtils::getCurrentDateTimeStr(0);
    const std::time_t after = std::time(nullptr);

    std::tm parsed{};
    ASSERT_NE(strptime(narrow(text).c_str(), "%Y-%m-%d %H:%M:%S", &parsed), nullptr)
        << narrow(text);
    // A negative value lets mktime work out whether daylight saving applies; the zero from the
    // initialisation would claim standard time and could put a summer result an hour off.
    parsed.tm_isdst = -1;
    const std::time_t read = std::mktime(&parsed);
    EXPECT_GE(read, before - 1);
    EXPECT_LE(read, after + 1);
    EXPECT_EQ(bvUtils::getCurrentDateTimeStr(7), L"");
}

TEST(SplitJoin, TokensTable)
{
    // Every delimiter ends a token, even next to another or at an edge, so n delimiters give n + 1
    // tokens: the three commas of "a,b,,c" give four, and an empty text gives one empty token. The
    // explicit length 6 keeps the embedded zero and what follows it in the input.
    const struct {
        std::string text;
        std::set<char> delimiters;
        std::vector<std::string> tokens;
    } cases[] = {
        {"a,b,,c", {','}, {"a", "b", "", "c"}},
        {"a,", {','}, {"a", ""}},
        {",", {','}, {"", ""}},
        {"", {','}, {""}},
        {"a,b", {}, {"a,b"}},
        {"a;b,c", {',', ';'}, {"a", "b", "c"}},
        {std::string("a,b\0,c", 6), {','}, {"a", "b"}},  // read up to the first zero
    };
    for (const auto& c : cases)
        EXPECT_EQ(bvUtils::splitString(c.text, c.delimiters), c.tokens) << c.text;

    EXPECT_EQ(bvUtils::splitWString(L"\u00e9t\u00e9|hiver||", {L'|'}),
              (std::vector<std::wstring>{L"\u00e9t\u00e9", L"hiver", L"", L""}));
    EXPECT_EQ(bvUtils::splitWString(L"", {L'|'}), std::vector<std::wstring>{L""});
}

TEST(SplitJoin, JoinAndRoundTrip)
{
    // An empty list joins to the same text as a list holding one empty string, so splitting a
    // joined text cannot always give the list back; the loop below checks the direction that does
    // hold.
    EXPECT_EQ(bvUtils::joinString({}, ","), "");
    EXPECT_EQ(bvUtils::joinString({"only"}, ","), "only");
    EXPECT_EQ(bvUtils::joinString({"a", "b", ""}, " - "), "a - b - ");
    // Joining restores the text only because the separator is the one delimiter split on.
    // ",lead,trail," becomes an empty token, "lead", "trail" and another empty token, which bring
    // back both outer commas.
    for (const std::string text : {"a,b,,c", ",", "", "x", ",lead,trail,"})
        EXPECT_EQ(bvUtils::joinString(bvUtils::splitString(text, {','}), ","), text);
}

class Streams : public ovttest::TempHomeTest {};

TEST_F(Streams, OpenWriteReadAndReplaceAnOpenStream)
{
    const std::string first = tempHome.path() + "/first.bin";
    const std::string second = tempHome.path() + "/second.bin";
    std::ofstream out;
    bvUtils::getStream(out, first, std::ios::out | std::ios::binary);
    ASSERT_TRUE(out.is_open());
    out << "one";  // still buffered
    // The stream is still open on the first file here. A bare open() on an open file stream fails,
    // so getStream has to close it first.
    bvUtils::getStream(out, second, std::ios::out | std::ios::binary);
    ASSERT_TRUE(out.is_open());
    EXPECT_EQ(ovttest::ReadFile(first), "one");  // the first file was closed, its text flushed
    out << "two";
    out.close();

    std::ifstream in;
    bvUtils::getStream(in, second, std::ios::in | std::ios::binary);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "two");

    // A file that cannot be opened raises no exception here; callers learn of it from is_open().
    std::ifstream missing;
    bvUtils::getStream(missing, tempHome.path() + "/none", std::ios::in);
    EXPECT_FALSE(missing.is_open());
}

// Reopening the file a stream writes, emptying it: what the old stream still buffered is written
// before the file is emptied, so only the new text remains.
TEST_F(Streams, ReopeningTheSameFileEmptiesItOfTheBufferedText)
{
    const std::string path = tempHome.path() + "/same.bin";
    std::ofstream out;
    bvUtils::getStream(out, path, std::ios::out | std::ios::binary);
    ASSERT_TRUE(out.is_open());
    for (int i = 0; i < 1000; ++i)
        out << "old";  // small writes, all kept in the stream's buffer
    // The order matters: were the file emptied before the old stream was flushed, the 3000
    // buffered bytes would land in it afterwards, ahead of or mixed with "new".
    bvUtils::getStream(out, path, std::ios::out | std::ios::trunc | std::ios::binary);
    ASSERT_TRUE(out.is_open());
    out << "new";
    out.close();
    EXPECT_EQ(ovttest::ReadFile(path), "new");
}

TEST_F(Streams, WidePathsAreOpenedByTheirUtf8Bytes)
{
    const std::wstring path =
        bvString::from_utf8String_to_wstring(tempHome.path()) + L"/clip \u00e9t\u00e9 \u6f22.txt";
    std::wofstream out;
    bvUtils::getStream(out, path, std::ios::out);
    ASSERT_TRUE(out.is_open());
    // The content stays plain ASCII so that the stream's own character conversion plays no part;
    // only the file name tests the UTF-8 path.
    out << L"abc";
    out.close();
    EXPECT_EQ(ovttest::ReadFile(narrow(path)), "abc");

    std::wifstream in;
    bvUtils::getStream(in, path, std::ios::in);
    std::wstring word;
    in >> word;
    EXPECT_EQ(word, L"abc");

    // 0xD800 is half of a surrogate pair and has no UTF-8 form, so the path conversion throws
    // instead of opening some altered name.
    std::wofstream bad;
    EXPECT_THROW(bvUtils::getStream(bad, std::wstring(L"/tmp/x") + wchar_t(0xD800), std::ios::out),
                 std::range_error);
}

TEST(ThreadPriority, OrdinaryThreadGoesToTheIdlePolicyOnce)
{
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    // Keeps the worker alive while its scheduling is changed and read back. The predicate covers a
    // release set before the wait begins as well as spurious wake-ups.
    std::thread worker([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
    });

    const BvStatus lowered = bvUtils::setThreadLowPriority(worker);
    int policy = -1;
    sched_param param{};
    ASSERT_EQ(pthread_getschedparam(worker.native_handle(), &policy, &param), 0);
    // The worker is already idle by now, so this call must succeed with a note and no change.
    const BvStatus again = bvUtils::setThreadLowPriority(worker);
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_one();
    worker.join();

    // Success can carry a note: isError is 0 while hasNote is 1. The priority reads "from 0 to 0"
    // because both the ordinary policy (0) and the idle one (5) allow only static priority 0; what
    // changes is the policy.
    EXPECT_EQ(lowered.isError, 0);
    EXPECT_EQ(lowered.hasNote, 1);
    EXPECT_EQ(policy, SCHED_IDLE);
    EXPECT_EQ(std::wstring(lowered.message),
              L"Thread with Policy 0 changed priority from 0 to 0 under Policy 5");
    EXPECT_EQ(again.isError, 0);
    EXPECT_EQ(again.hasNote, 1);
    EXPECT_EQ(std::wstring(again.message), L"Thread Policy : 5 is already at min value : 0");
}

TEST(ThreadPriority, ThreadObjectWithoutThreadFails)
{
    // A default-constructed std::thread stands for no running thread, so the call must report an
    // error, here with the system's text for ESRCH, and no note.
    std::thread none;
    const BvStatus status = bvUtils::setThreadLowPriority(none);
    EXPECT_EQ(status.isError, 1);
    EXPECT_EQ(status.hasNote, 0);
    EXPECT_EQ(std::wstring(status.message),
              L"Failed to set Lowest Priority mode on thread - Error No such process");
}

TEST(ErrorCode, DecimalText)
{
    // The code comes back as signed decimal digits, with no lookup of a description, and zero
    // gives "0", not an empty text.
    EXPECT_EQ(bvUtils::getHRESULTerrorMessage(-2147467259), L"-2147467259");
    EXPECT_EQ(bvUtils::getHRESULTerrorMessage(0), L"0");
}

TEST(Resolution, EqualWhenBothSidesAre)
{
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces. The swapped pair has the same pixel count, so it shows that width and height are
    // compared separately.
    EXPECT_TRUE((BvResolution{1920, 1080} == BvResolution{1920, 1080}));
    EXPECT_FALSE((BvResolution{1920, 1080} == BvResolution{1080, 1920}));
    EXPECT_TRUE((BvResolution{1920, 1080} != BvResolution{1920, 1081}));
}

TEST(WebAddress, OnlyAsciiWebAddressesReachTheLauncher)
{
    std::vector<bvLaunchRequest> requests;
    // Records each request instead of starting a browser; returning true is what lets the accepted
    // addresses report success.
    bvSetLauncher([&](const bvLaunchRequest& r) {
        requests.push_back(r);
        return true;
    });
    EXPECT_TRUE(bvUtils::openURLInDefaultBrowser("https://example.com/guide?x=1"));
    EXPECT_TRUE(bvUtils::openURLInDefaultBrowser("http://127.0.0.1:8080/"));
    // Refused in turn for another scheme (twice), no scheme, an empty text, a non-ASCII host and a
    // space.
    for (const char* refused : {"ftp://example.com/", "file:///etc/passwd", "example.com", "",
                                "https://ex\xc3\xa4mple.com/", "https://a b/"})
        EXPECT_FALSE(bvUtils::openURLInDefaultBrowser(refused)) << refused;
    // The recorder refers to the local vector, so it has to be taken out before the test ends, or
    // a later launch would write to a destroyed object.
    bvSetLauncher(bvLauncher());

    // Two requests for eight calls proves that the refused addresses never got to the launcher;
    // the assertion also guards the indexing below.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].kind, bvLaunchRequest::OpenURL);
    EXPECT_EQ(requests[0].target, "https://example.com/guide?x=1");
    EXPECT_EQ(requests[1].target, "http://127.0.0.1:8080/");
}

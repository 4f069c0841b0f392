#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "bvStrings.h"

using namespace bvString;

namespace {

std::string decodeError(const std::string& in)
{
    try {
        from_utf8String_to_wstring(in);
    } catch (const std::range_error& e) {
        return e.what();
    }
    return "";
}

std::string encodeError(const std::wstring& in)
{
    try {
        from_wstring_to_utf8String(in);
    } catch (const std::range_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(Utf8, ValidTextRoundTrips)
{
    struct Case {
        std::string utf8;
        std::wstring wide;
    } cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"\xC3\xA9", L"\u00E9"},
        {"\xE2\x82\xAC", L"\u20AC"},
        {"\xF0\x9F\x98\x80", std::wstring(1, static_cast<wchar_t>(0x1F600))},
        {"\xF4\x8F\xBF\xBF", std::wstring(1, static_cast<wchar_t>(0x10FFFF))},
        {"\xEF\xBB\xBFx", L"\uFEFFx"},  // a byte-order mark is an ordinary character
        {std::string("a\0b", 3), std::wstring(L"a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(from_utf8String_to_wstring(c.utf8), c.wide);
        EXPECT_EQ(from_wstring_to_utf8String(c.wide), c.utf8);
        EXPECT_EQ(from_string_to_wstring(c.utf8), c.wide);
        EXPECT_EQ(from_wstring_to_string(c.wide), c.utf8);
    }
}

TEST(Utf8, InvalidBytesRaiseFromBytesError)
{
    const char* cases[] = {
        "\xC3",              // lead byte alone
        "a\xE2\x82",         // truncated three-byte form
        "\x80",              // continuation byte alone
        "\xC3\x28",          // bad continuation
        "\xC0\xAF",          // overlong "/"
        "\xE0\x80\xAF",      // overlong three-byte
        "\xF0\x80\x80\xAF",  // overlong four-byte
        "\xED\xA0\x80",      // surrogate U+D800
        "\xED\xBF\xBF",      // surrogate U+DFFF
        "\xF4\x90\x80\x80",  // U+110000
        "\xF8\x88\x80\x80\x80",
        "\xFF",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_EQ(decodeError(c), "wstring_convert: from_bytes error");
    }
}

TEST(Utf8, UnencodableCharactersRaiseToBytesError)
{
    const wchar_t cases[] = {static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0xDFFF),
                             static_cast<wchar_t>(0x110000), static_cast<wchar_t>(-1)};
    for (wchar_t c : cases) {
        SCOPED_TRACE(static_cast<long>(c));
        EXPECT_EQ(encodeError(std::wstring(L"ok") + c), "wstring_convert: to_bytes error");
    }
}

TEST(Latin1, KeepsOnlyCharactersBelow256)
{
    EXPECT_TRUE(is_wstring_latin1(L""));
    EXPECT_TRUE(is_wstring_latin1(L"caf\u00E9\u00FF"));
    EXPECT_FALSE(is_wstring_latin1(L"\u20AC"));
    EXPECT_FALSE(is_wstring_latin1(std::wstring(1, static_cast<wchar_t>(-1))));
    EXPECT_EQ(from_wstring_to_latin1String(L"a\u20ACb\u00E9"), "ab\xE9");
}

TEST(LocaleConversion, ClassicLocaleKeepsAsciiAndMarksTheRest)
{
    EXPECT_EQ(qorvan::wstrToStr(L"\u00E9"), "?");
    EXPECT_EQ(qorvan::wstrToStr(L"abc \u20AC"), "abc ?");
    EXPECT_EQ(qorvan::wstrToStr(L""), "");
    EXPECT_EQ(qorvan::strToWstr("abc"), L"abc");
    EXPECT_EQ(qorvan::strToWstr(std::string("ab\0cd", 5)), L"ab");
}

TEST(BoundedCopy, NarrowCopiesStayInsideAndTerminate)
{
    char buf[6];
    std::memset(buf, 'x', sizeof buf);
    str2str(buf, 4, "abcdef", 10);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');  // nothing written past the destination size

    // A source longer than srcLen is still terminated right after the bytes copied.
    std::memset(buf, 'x', sizeof buf);
    str2str(buf, 6, "abcdef", 2);
    EXPECT_STREQ(buf, "ab");

    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(str2str_(buf, 3, "hello"), buf);
    EXPECT_STREQ(buf, "he");
    EXPECT_EQ(buf[3], 'x');

    wchar_t w[4];
    wstr2wstr(w, 4, L"wide text");
    EXPECT_STREQ(w, L"wid");
    wstr2wstr(w, 1, L"x");
    EXPECT_EQ(w[0], L'\0');
}

TEST(BoundedCopy, WideToMultibyteNeverOverruns)
{
    char buf[8];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(wstr2str(buf, 4, L"abcdef"), 3u);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], 'x');
    EXPECT_EQ(wstr2str(buf, 8, L"ab"), 2u);
    EXPECT_STREQ(buf, "ab");

    wchar_t w[4];
    EXPECT_EQ(str2wstr(w, 4, "abcdef"), 3u);
    EXPECT_STREQ(w, L"abc");
    EXPECT_EQ(str2wstr(w, 4, ""), 0u);
    EXPECT_STREQ(w, L"");
}

TEST(Utf16, SplitsAndCombinesSurrogatePairs)
{
    const wchar_t smile[] = {L'a', static_cast<wchar_t>(0x1F600), L'b', 0};
    uint16 units[8];
    std::memset(units, 0xEE, sizeof units);
    wstr2prUTF16(units, 8, smile, -1);
    const uint16 expected[] = {'a', 0xD83D, 0xDE00, 'b', 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(units[i], expected[i]) << i;
    EXPECT_EQ(units[5], 0xEEEE);

    std::wstring back;
    prUTF162wstr(&back, units, -1);
    EXPECT_EQ(back, std::wstring(smile));

    // A lone surrogate survives as itself; count bounds the units read.
    const uint16 lone[] = {0xD83D, 'x', 0};
    prUTF162wstr(&back, lone, -1);
    EXPECT_EQ(back, (std::wstring{static_cast<wchar_t>(0xD83D), L'x'}));
    prUTF162wstr(&back, units, 2);  // the pair is cut by the count
    EXPECT_EQ(back, (std::wstring{L'a', static_cast<wchar_t>(0xD83D)}));
}

TEST(Utf16, DestinationBoundIncludesTheTerminator)
{
    const wchar_t smile[] = {L'a', L'b', static_cast<wchar_t>(0x1F600), 0};
    struct Case {
        int dstCount;
        int srcCount;
        std::vector<uint16> expected;
    } cases[] = {
        {1, -1, {0}},
        {3, -1, {'a', 'b', 0}},
        {4, -1, {'a', 'b', 0}},  // the pair does not fit whole: not started
        {5, -1, {'a', 'b', 0xD83D, 0xDE00, 0}},
        {5, 1, {'a', 0}},
        {-1, -1, {'a', 'b', 0xD83D, 0xDE00, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dstCount);
        uint16 units[8];
        std::memset(units, 0xEE, sizeof units);
        wstr2prUTF16(units, c.dstCount, smile, c.srcCount);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(units[i], c.expected[i]) << i;
        EXPECT_EQ(units[c.expected.size()], 0xEEEE);
    }
    wstr2prUTF16(nullptr, 4, smile, -1);  // null arguments do nothing
    std::wstring untouched = L"keep";
    prUTF162wstr(&untouched, nullptr, -1);
    EXPECT_EQ(untouched, L"keep");
}

TEST(StringOps, SearchAndEdit)
{
    EXPECT_TRUE(stringBeginsWith(L"abc", L""));
    EXPECT_TRUE(stringBeginsWith(L"abc", L"ab"));
    EXPECT_FALSE(stringBeginsWith(L"ab", L"abc"));
    EXPECT_TRUE(stringFinishesWith(L"file.mov", L".mov"));
    EXPECT_FALSE(stringFinishesWith(L"ov", L".mov"));
    EXPECT_TRUE(stringContains("abc", ""));
    EXPECT_FALSE(stringContains("abc", "d"));

    std::string s = "aaa";
    replaceString(s, "a", "aa");
    EXPECT_EQ(s, "aaaaaa");
    replaceString(s, "", "x");
    EXPECT_EQ(s, "aaaaaa");
    s = "a-b-c";
    removeCharFromString(s, '-');
    EXPECT_EQ(s, "abc");

    s = std::string("a\tb \xC3\xA9\x7F~");
    filterNonPrintableChars(s);
    EXPECT_EQ(s, "ab ~");

    EXPECT_EQ(toLowerCase(std::string("AbC-\xC3\x89")), "abc-\xC3\x89");
    EXPECT_EQ(toLowerCase(std::wstring(L"MiXeD")), L"mixed");
}

TEST(Numbers, FormattingAndParsing)
{
    EXPECT_EQ(intToStringPadding(5, 3), "005");
    EXPECT_EQ(intToStringPadding(-5, 3), "-05");
    EXPECT_EQ(intToStringPadding(1234, 2), "1234");
    EXPECT_EQ(intToStringPadding(5, 100), "");
    EXPECT_EQ(doubleToString(2.0 / 3.0, 3), "0.667");
    EXPECT_EQ(formatDoubleStr(1.5, 0), "2");
    EXPECT_EQ(formatDouble(29.97, 1), L"30.0");

    for (const char* yes : {"-12", "007", "0"})
        EXPECT_TRUE(isInt(yes)) << yes;
    for (const char* no : {"", "-", "1.0", " 1", "+1", "1a"})
        EXPECT_FALSE(isInt(no)) << no;

    double v = 0;
    EXPECT_TRUE(str2Double("3.5abc", v));
    EXPECT_DOUBLE_EQ(v, 3.5);
    EXPECT_TRUE(str2Double("  -2.25", v));
    EXPECT_DOUBLE_EQ(v, -2.25);
    v = 7;
    EXPECT_FALSE(str2Double("abc", v));
    EXPECT_DOUBLE_EQ(v, 7);
    EXPECT_TRUE(wstr2Double(L"1.25x", v));
    EXPECT_DOUBLE_EQ(v, 1.25);
    EXPECT_FALSE(wstr2Double(L"", v));
}

TEST(BvBSTRHolder, HoldsTextAndConvertsBack)
{
    BvBSTR b;
    EXPECT_EQ(b.convert2str(), "");
    b.setFromWstr(L"caf\u00E9");
    EXPECT_EQ(b.convert2str(), "caf\xC3\xA9");
    EXPECT_EQ(b.convert2Wstr(), L"caf\u00E9");
    wchar_t w[3];
    b.fillWstr(w, 3);
    EXPECT_STREQ(w, L"ca");
    char n[3];
    b.fillStr(n, 3);
    EXPECT_STREQ(n, "ca");
    b.free();
    EXPECT_FALSE(b.isHeld());

    b.setFromStr("plain");
    EXPECT_EQ(b.convert2Wstr(), L"plain");
    EXPECT_THROW(b.setFromStr("\xC3\xA9"), std::range_error);

    b.setFromWstr(std::wstring(600, L'x').c_str());
    EXPECT_EQ(b.convert2str(), "");  // longer than the 511-byte conversion buffer
}

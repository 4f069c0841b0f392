// The stand-in hosts' own UTF-8 reading: what a host hands a plug-in as UTF-16 must be what the
// user named, or nothing; bytes that are no UTF-8 never borrow the bytes after them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandInText.h"

namespace {

struct TextCase {
    const char* name;
    std::string utf8;
    bool valid;
    std::vector<uint16_t> units;
};

TEST(StandInText, Utf8IsReadOnlyWhereItIsWellFormed)
{
    const std::vector<TextCase> cases = {
        {"Ascii", "clip.mov", true, {'c', 'l', 'i', 'p', '.', 'm', 'o', 'v'}},
        {"TwoBytes", "caf\xC3\xA9", true, {'c', 'a', 'f', 0xE9}},
        {"FourBytes", "\xF0\x9F\x8E\xAC", true, {0xD83C, 0xDFAC}},
        // A Latin-1 byte before ASCII: it must not swallow ".m" as its continuation.
        {"Latin1Byte", "caf\xE9.mov", false, {'c', 'a', 'f', 0xFFFD, '.', 'm', 'o', 'v'}},
        {"StrayContinuation", "a\x80" "b", false, {'a', 0xFFFD, 'b'}},
        {"CutShort", "ab\xE2\x82", false, {'a', 'b', 0xFFFD, 0xFFFD}},
        {"Overlong", "\xC0\xAF", false, {0xFFFD, 0xFFFD}},
        {"Surrogate", "\xED\xA0\x80", false, {0xFFFD, 0xFFFD, 0xFFFD}},
        {"PastTheLast", "\xF4\x90\x80\x80", false, {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(standin::IsUtf8(c.utf8), c.valid) << c.name;
        EXPECT_EQ(standin::Utf16Units(c.utf8), c.units) << c.name;
    }
}

}  // namespace

/*
 * Checks the Base64 encoder and decoder against known texts, cut-off or foreign input, every byte
 * value and one fixed record size. The tests go through two wrappers that turn the C-style buffer
 * calls into std::string and check announced lengths and written bytes on each call. A broken
 * length rule therefore shows up in whichever test made the call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "bvBase64.h"

namespace {

std::string encode(const std::string& data)
{
    // The spare '#' bytes keep a small overrun inside the buffer and make it visible as a changed
    // byte.
    std::vector<char> out(Base64encode_len(static_cast<int>(data.size())) + 8, '#');
    const int written = Base64encode(out.data(), data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(written, Base64encode_len(static_cast<int>(data.size())));
    EXPECT_EQ(out[written], '#');  // nothing beyond the announced length
    return std::string(out.data());
}

std::string decode(const std::string& text, int* count = nullptr)
{
    std::vector<char> out(Base64decode_len(text.c_str()) + 8, '#');
    const int n = Base64decode(out.data(), text.c_str());
    EXPECT_LT(n, Base64decode_len(text.c_str()));
    EXPECT_EQ(out[n], '\0');
    if (count)
        *count = n;
    return std::string(out.data(), n);
}

}  // namespace

TEST(Base64, KnownTexts)
{
    struct Case {
        std::string data;
        std::string text;
    } cases[] = {
        {"", ""}, {"a", "YQ=="}, {"ab", "YWI="}, {"abc", "YWJj"}, {"abcd", "YWJjZA=="},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encode(c.data), c.text);
        EXPECT_EQ(decode(c.text), c.data);
    }
    // The announced length counts the terminator: 3 bytes give 4 + 1 = 5, and 264 bytes give 88 *
    // 4 + 1 = 353.
    EXPECT_EQ(Base64encode_len(3), 5);
    EXPECT_EQ(Base64encode_len(264), 353);
}

TEST(Base64, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    // A lone "Y" carries only 6 bits, too few for a byte, so it decodes to nothing.
    struct Case {
        const char* text;
        int count;
        std::string data;
    } cases[] = {
        {"YWJj", 3, "abc"}, {"YQ==", 1, "a"},         {"YWJ", 2, "ab"},
        {"Y", 0, ""},       {"YWJj\nYWJj", 3, "abc"}, {"YW\xC3\xA9Jj", 1, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int n = -1;
        EXPECT_EQ(decode(c.text, &n), c.data);
        EXPECT_EQ(n, c.count);
    }
    EXPECT_EQ(Base64decode_len("YWJj"), 4);
    EXPECT_EQ(Base64decode_len("YQ=="), 4);
    EXPECT_EQ(Base64decode_len("\xFF"), 1);
}

TEST(Base64, EveryByteValueRoundTrips)
{
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    for (size_t len = 0; len <= all.size(); len += 1) {
        // Taking the tail makes short inputs start with high bytes: length 1 is just 0xFF.
        const std::string data = all.substr(all.size() - len);
        ASSERT_EQ(decode(encode(data)), data) << len;
    }
}

TEST(Base64, SealedRecordSizeEncodesTo352Characters)
{
    std::string record(264, '\0');
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = static_cast<char>((i * 97 + 13) & 0xFF);
    const std::string text = encode(record);
    EXPECT_EQ(text.size(), 352u);
    EXPECT_EQ(text.find('='), std::string::npos);
    EXPECT_EQ(decode(text), record);
}

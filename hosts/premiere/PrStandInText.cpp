// Text helpers of the stand-in host: UTF-8 and UTF-16, four-character codes, Base64.
#include "PrStandInHost.h"

#include "StandInText.h"

namespace prhost {

std::u16string Utf16(const std::string& utf8)
{
    const std::vector<uint16_t> units = standin::Utf16Units(utf8);
    return std::u16string(units.begin(), units.end());
}

// A null pointer gives an empty string, so a text that is absent can be passed without a check.
std::string Utf8(const prUTF16Char* text, size_t maxUnits)
{
    return text ? standin::Utf8FromUnits(text, maxUnits) : std::string();
}

std::string FourCCText(PrPixelFormat format)
{
    std::string text;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte comes first, so 0x34333231 reads "1234"; a byte outside printable ASCII
        // shows as '?'.
        const char c = static_cast<char>((format >> (8 * i)) & 0xFF);
        text.push_back(c >= 32 && c < 127 ? c : '?');
    }
    return text;
}

// Returns false at the first character outside the alphabet, with the bytes decoded so far still
// in `out`. Bits left over at the end are dropped.
bool DecodeBase64(const std::string& text, std::vector<unsigned char>* out)
{
    static const std::string alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out->clear();
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        if (c == '=' || c == '\n' || c == '\r')
            continue;
        const size_t v = alphabet.find(c);
        if (v == std::string::npos)
            return false;
        // For "TW" the values 19 and 22 make 12 bits: the top 8 give 77, 'M', and 4 wait for the
        // next character.
        bits = (bits << 6) | static_cast<uint32_t>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out->push_back(static_cast<unsigned char>((bits >> count) & 0xFF));
        }
    }
    return true;
}

}  // namespace prhost

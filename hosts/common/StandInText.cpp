#include "StandInText.h"

namespace standin {

namespace {

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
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

// The code point of the well-formed UTF-8 sequence at `i` and its length; 0 when the bytes there
// start none (a stray continuation byte, a lead byte without all its continuation bytes, an
// overlong form, a surrogate or a value past U+10FFFF).
size_t DecodeOne(const std::string& utf8, size_t i, uint32_t* cp)
{
    auto byte = [&](size_t k) {
        return static_cast<uint32_t>(static_cast<unsigned char>(utf8[k]));
    };
    const uint32_t c = byte(i);
    if (c < 0x80) {
        *cp = c;
        return 1;
    }
    size_t n = 0;
    uint32_t value = 0, least = 0;
    if ((c >> 5) == 6) {
        n = 2, value = c & 0x1F, least = 0x80;
    } else if ((c >> 4) == 14) {
        n = 3, value = c & 0x0F, least = 0x800;
    } else if ((c >> 3) == 30) {
        n = 4, value = c & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (i + n > utf8.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        const uint32_t next = byte(i + k);
        if ((next & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000))
        return 0;
    *cp = value;
    return n;
}

}  // namespace

bool IsUtf8(const std::string& text)
{
    uint32_t cp = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t n = DecodeOne(text, i, &cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::vector<uint16_t> Utf16Units(const std::string& utf8)
{
    std::vector<uint16_t> out;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = 0xFFFD;
        const size_t n = DecodeOne(utf8, i, &cp);
        // A byte that starts no well-formed sequence stands for itself as U+FFFD; the bytes after
        // it are read afresh, never taken as its continuation.
        i += n ? n : 1;
        if (!n)
            cp = 0xFFFD;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<uint16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<uint16_t>(cp));
        }
    }
    return out;
}

std::string Utf8FromUnits(const uint16_t* text, size_t maxUnits)
{
    std::string out;
    for (size_t i = 0; i < maxUnits && text[i]; ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < maxUnits && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00u);
            ++i;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace standin

#include "bvBase64.h"

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, 64 for every byte outside it; indexed by unsigned byte.
struct DecodeTable {
    unsigned char value[256];
    DecodeTable()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = 64;
        for (int i = 0; i < 64; ++i)
            value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
    }
};

const DecodeTable& table()
{
    static const DecodeTable t;
    return t;
}

int alphabetRun(const char* text)
{
    const DecodeTable& t = table();
    int k = 0;
    while (t.value[static_cast<unsigned char>(text[k])] < 64)
        ++k;
    return k;
}

}  // namespace

int Base64encode_len(int n) { return (n + 2) / 3 * 4 + 1; }

int Base64encode(char* out, const char* data, int n)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(data);
    char* p = out;
    int i = 0;
    for (; i + 2 < n; i += 3) {
        *p++ = kAlphabet[in[i] >> 2];
        *p++ = kAlphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
        *p++ = kAlphabet[((in[i + 1] & 0x0F) << 2) | (in[i + 2] >> 6)];
        *p++ = kAlphabet[in[i + 2] & 0x3F];
    }
    if (i < n) {
        *p++ = kAlphabet[in[i] >> 2];
        if (i + 1 == n) {
            *p++ = kAlphabet[(in[i] & 0x03) << 4];
            *p++ = '=';
        } else {
            *p++ = kAlphabet[((in[i] & 0x03) << 4) | (in[i + 1] >> 4)];
            *p++ = kAlphabet[(in[i + 1] & 0x0F) << 2];
        }
        *p++ = '=';
    }
    *p++ = '\0';
    return static_cast<int>(p - out);
}

int Base64decode_len(const char* text)
{
    const int k = alphabetRun(text);
    return (k + 3) / 4 * 3 + 1;
}

int Base64decode(char* out, const char* text)
{
    const DecodeTable& t = table();
    const int k = alphabetRun(text);
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    unsigned char* p = reinterpret_cast<unsigned char*>(out);
    int i = 0;
    for (; i + 3 < k; i += 4) {
        const unsigned a = t.value[in[i]], b = t.value[in[i + 1]], c = t.value[in[i + 2]],
                       d = t.value[in[i + 3]];
        *p++ = static_cast<unsigned char>((a << 2) | (b >> 4));
        *p++ = static_cast<unsigned char>((b << 4) | (c >> 2));
        *p++ = static_cast<unsigned char>((c << 6) | d);
    }
    const int rest = k - i;
    if (rest >= 2) {
        const unsigned a = t.value[in[i]], b = t.value[in[i + 1]];
        *p++ = static_cast<unsigned char>((a << 2) | (b >> 4));
        if (rest == 3) {
            const unsigned c = t.value[in[i + 2]];
            *p++ = static_cast<unsigned char>((b << 4) | (c >> 2));
        }
    }
    *p = 0;
    return static_cast<int>(p - reinterpret_cast<unsigned char*>(out));
}

// Text handed to and taken from the host: UTF-16 fields of fixed size, narrow identifiers.
#include <cstring>

#include "bvStrings.h"
#include "ovtPrExporter.h"

void copyConvertStringIntoUTF16(const wchar_t* text, prUTF16Char* destination, size_t units)
{
    if (!destination || units == 0)
        return;
    if (!text) {
        destination[0] = 0;
        return;
    }
    const int bounded = units > size_t(INT32_MAX) ? INT32_MAX : static_cast<int>(units);
    bvString::wstr2prUTF16(destination, bounded, text, -1);
}

void copyConvertStringLiteralIntoUTF16(const wchar_t* text, prUTF16Char* destination)
{
    copyConvertStringIntoUTF16(text, destination, kPrMaxTextUnits);
}

char* safeStrCpy(char* destination, size_t size, const char* source)
{
    if (!destination || size == 0)
        return destination;
    if (!source) {
        destination[0] = '\0';
        return destination;
    }
    const size_t n = strnlen(source, size - 1);
    std::memcpy(destination, source, n);
    destination[n] = '\0';
    return destination;
}

std::wstring ovtPrWide(const prUTF16Char* text)
{
    std::wstring out;
    if (text)
        bvString::prUTF162wstr(&out, text, -1);
    return out;
}

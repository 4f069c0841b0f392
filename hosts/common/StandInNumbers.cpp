#include "StandInNumbers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace standin {

namespace {

// strtoll and strtod skip leading blanks: a value is read only from its first character.
bool StartsANumber(const std::string& text)
{
    return !text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == '.' ||
                             (text[0] >= '0' && text[0] <= '9'));
}

}  // namespace

bool ReadWhole(const std::string& text, long long lowest, long long highest, long long* out)
{
    if (!StartsANumber(text))
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (*end || end == text.c_str() || errno != 0 || value < lowest || value > highest)
        return false;
    *out = value;
    return true;
}

bool ReadUnsigned(const std::string& text, unsigned long long* out)
{
    // strtoull would take "-1" as the largest value.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (*end || errno != 0)
        return false;
    *out = value;
    return true;
}

bool ReadDecimal(const std::string& text, double lowest, double highest, double* out)
{
    if (!StartsANumber(text))
        return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text.c_str(), &end);
    if (*end || end == text.c_str() || errno != 0 || !std::isfinite(value) || value < lowest ||
        value > highest)
        return false;
    *out = value;
    return true;
}

}  // namespace standin

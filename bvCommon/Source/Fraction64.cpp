#include "Fraction64.h"

#include <cmath>
#include <cstdio>

namespace {

// Terms are combined in unsigned arithmetic so that overflow wraps instead of being undefined.
typedef unsigned long long u64;

u64 asU(long long v) { return static_cast<u64>(v); }
long long asS(u64 v) { return static_cast<long long>(v); }

u64 absU(long long v) { return v < 0 ? (~asU(v) + 1) : asU(v); }

}  // namespace

std::uint64_t u64_GCD(std::uint64_t a, std::uint64_t b)
{
    while (b != 0) {
        const std::uint64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

Fraction64::Fraction64() = default;

Fraction64::Fraction64(int n, int d)
    : numerator(n), denominator(static_cast<u64>(static_cast<long long>(d)))
{
}

Fraction64::Fraction64(long long n, unsigned long long d) : numerator(n), denominator(d) {}

Fraction64::Fraction64(const Fraction64* other)
{
    if (!other)
        return;
    numerator = other->numerator;
    denominator = other->denominator;
    Simplify();
}

Fraction64::Fraction64(const Fraction64& other)
    : numerator(other.numerator), denominator(other.denominator)
{
}

Fraction64& Fraction64::operator=(const Fraction64& o)
{
    numerator = o.numerator;
    denominator = o.denominator;
    return *this;
}

Fraction64& Fraction64::operator+=(const Fraction64& o)
{
    if (denominator != 0 && o.denominator % denominator == 0) {
        const u64 k = o.denominator / denominator;
        numerator = asS(asU(numerator) * k + asU(o.numerator));
        denominator = denominator * k;
    } else {
        numerator = asS(asU(numerator) * o.denominator + asU(o.numerator) * denominator);
        denominator = denominator * o.denominator;
    }
    return *this;
}

Fraction64& Fraction64::operator*=(unsigned long long v)
{
    numerator = asS(asU(numerator) * v);
    return *this;
}

Fraction64& Fraction64::operator*=(const Fraction64& o)
{
    numerator = asS(asU(numerator) * asU(o.numerator));
    denominator = denominator * o.denominator;
    return *this;
}

Fraction64& Fraction64::operator/=(const Fraction64& o)
{
    numerator = asS(asU(numerator) * o.denominator);
    denominator = denominator * asU(o.numerator);
    return *this;
}

Fraction64& Fraction64::operator/=(int v)
{
    denominator = denominator * asU(static_cast<long long>(v));
    return *this;
}

bool Fraction64::operator==(const Fraction64& o) const
{
    if (denominator == o.denominator)
        return numerator == o.numerator;
    return asU(numerator) * o.denominator == denominator * asU(o.numerator);
}

bool Fraction64::operator==(int v) const
{
    return asU(static_cast<long long>(v)) * denominator == asU(numerator);
}

Fraction64& Fraction64::Simplify()
{
    negative = numerator < 0;
    magnitude = absU(numerator);
    const u64 g = u64_GCD(magnitude, denominator);
    if (g == 0)
        return *this;  // 0/0: nothing to divide by
    const u64 m = magnitude / g;
    numerator = negative ? asS(~m + 1) : asS(m);
    denominator = denominator / g;
    return *this;
}

long long Fraction64::Update()
{
    negative = numerator < 0;
    magnitude = absU(numerator);
    return numerator;
}

unsigned long long Fraction64::SetUI64()
{
    if (numerator < 0 || denominator == 0)
        return 0;
    negative = false;
    magnitude = asU(numerator);
    wholePart = magnitude / denominator;
    numerator = asS(magnitude % denominator);
    return wholePart;
}

unsigned long long Fraction64::ToU64() const
{
    if (denominator == 0)
        return 0;
    return asU(numerator) / denominator;
}

double Fraction64::ToDouble() const
{
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

float Fraction64::ToFloat() const
{
    return static_cast<float>(numerator) / static_cast<float>(denominator);
}

Fraction64* Fraction64::Clone() const { return new Fraction64(numerator, denominator); }

std::wstring FormatSecondsToTimeCodeNTSC(Fraction64& seconds, double fps, bool dropFrame, bool ntsc)
{
    double t =
        static_cast<double>(absU(seconds.numerator)) / static_cast<double>(seconds.denominator);
    // A zero denominator or an absurd value would make the conversions below undefined.
    if (!(t >= 0 && t < 1.0e18))
        t = 0;
    u64 s = static_cast<u64>(std::floor(t));
    if (dropFrame && ntsc) {
        // Every elapsed minute except each tenth skips two frames of 1.001/30 s.
        t += static_cast<double>(s / 60 - s / 600) * 0.06673333333333333;
        s = static_cast<u64>(std::floor(t));
    }
    const double r = std::round(fps);
    const double frameValue = std::floor(r * (t - std::floor(t)) + 0.1);
    const u64 frame = (frameValue > 0 && frameValue < 1.0e18) ? static_cast<u64>(frameValue) : 0;

    char frameText[32];
    if (fps >= 100)
        std::snprintf(frameText, sizeof frameText, "%03llu", frame);
    else if (fps >= 10)
        std::snprintf(frameText, sizeof frameText, "%02llu", frame);
    else
        std::snprintf(frameText, sizeof frameText, "%llu", frame);

    char text[128];
    std::snprintf(text, sizeof text, "%s%02llu:%02llu:%02llu%s%s", seconds.numerator < 0 ? "-" : "",
                  s / 3600, (s % 3600) / 60, s % 60, dropFrame ? "." : ":", frameText);
    std::wstring out;
    for (const char* p = text; *p; ++p)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(*p)));
    return out;
}

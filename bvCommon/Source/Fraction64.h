// Exact fractions for rates, durations and positions. Arithmetic works on the raw terms, wraps at
// 64 bits and never reduces by itself; call Simplify where the terms could grow.
#pragma once

#include <cstdint>
#include <string>

std::uint64_t u64_GCD(std::uint64_t a, std::uint64_t b);

class Fraction64 {
public:
    Fraction64();              // 0/1
    Fraction64(int n, int d);  // both widened with sign
    Fraction64(long long n, unsigned long long d);
    explicit Fraction64(const Fraction64* other);  // reduced copy; null gives 0/1
    Fraction64(const Fraction64& other);           // copies numerator and denominator only
    Fraction64& operator=(const Fraction64& o);    // copies numerator and denominator only

    Fraction64& operator+=(const Fraction64& o);
    Fraction64& operator*=(unsigned long long v);
    Fraction64& operator*=(const Fraction64& o);
    Fraction64& operator/=(const Fraction64& o);
    Fraction64& operator/=(int v);
    bool operator==(const Fraction64& o) const;
    bool operator==(int v) const;

    // Reduces by the greatest common divisor and refreshes negative/magnitude. 0/0 stays 0/0.
    Fraction64& Simplify();
    // Refreshes negative and magnitude; returns the numerator.
    long long Update();
    // Non-negative numerator: splits off the whole part (stored in wholePart and returned) and
    // keeps numerator mod denominator. Returns 0 and changes nothing for a negative numerator
    // or a zero denominator.
    unsigned long long SetUI64();
    unsigned long long ToU64() const;
    double ToDouble() const;
    float ToFloat() const;
    Fraction64* Clone() const;

    long long numerator = 0;
    unsigned long long denominator = 1;
    unsigned long long magnitude = 1;
    bool negative = false;
    unsigned long long wholePart = 0;
};

// "[-]HH:MM:SS:FF" ("." before the frames with dropFrame); the frame field has 3 digits at 100 fps
// and above, 2 at 10 and above, otherwise 1. dropFrame with ntsc adds the drop-frame correction.
std::wstring FormatSecondsToTimeCodeNTSC(Fraction64& seconds, double fps, bool dropFrame,
                                         bool ntsc);

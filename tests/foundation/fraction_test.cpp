#include <gtest/gtest.h>

#include <climits>
#include <memory>

#include "Fraction64.h"

namespace {

void expectTerms(const Fraction64& f, long long n, unsigned long long d)
{
    EXPECT_EQ(f.numerator, n);
    EXPECT_EQ(f.denominator, d);
}

}  // namespace

TEST(Gcd, Euclid)
{
    EXPECT_EQ(u64_GCD(48000, 1000), 1000u);
    EXPECT_EQ(u64_GCD(7, 0), 7u);
    EXPECT_EQ(u64_GCD(0, 9), 9u);
    EXPECT_EQ(u64_GCD(0, 0), 0u);
    EXPECT_EQ(u64_GCD(30000, 1001), 1u);
}

TEST(Fraction, ArithmeticNeverReduces)
{
    Fraction64 a(1, 6);
    a += Fraction64(1, 3);  // 3 is not a multiple of 6: cross products
    expectTerms(a, 9, 18);

    Fraction64 b(1, 3);
    b += Fraction64(1, 6);  // 6 is a multiple of 3: scaled
    expectTerms(b, 3, 6);

    Fraction64 c(2, 3);
    c *= Fraction64(3, 4);
    expectTerms(c, 6, 12);
    c /= Fraction64(2, 5);
    expectTerms(c, 30, 24);
    c /= 2;
    expectTerms(c, 30, 48);
    c *= 3ull;
    expectTerms(c, 90, 48);
}

TEST(Fraction, ArithmeticWrapsInsteadOfOverflowing)
{
    // Built with the sanitizers this would stop on signed overflow if the terms were multiplied
    // as signed values.
    Fraction64 big(LLONG_MAX, 1ull);
    big *= 4ull;
    EXPECT_EQ(big.numerator, -4);
    Fraction64 sum(LLONG_MAX, 3ull);
    sum += Fraction64(LLONG_MAX, 5ull);
    EXPECT_EQ(sum.denominator, 15u);
    Fraction64 m(LLONG_MIN, 1ull);
    m.Simplify();
    EXPECT_EQ(m.numerator, LLONG_MIN);
    EXPECT_TRUE(m.negative);
}

TEST(Fraction, Simplify)
{
    struct Case {
        long long n;
        unsigned long long d;
        long long rn;
        unsigned long long rd;
    } cases[] = {
        {30000, 1001, 30000, 1001},
        {48000, 1000, 48, 1},
        {-6, 4, -3, 2},
        {0, 25, 0, 1},
        {5, 0, 1, 0},
        {0, 0, 0, 0},  // 0/0 is left alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        Fraction64 f(c.n, c.d);
        f.Simplify();
        expectTerms(f, c.rn, c.rd);
    }
    Fraction64 neg(-6, 4);
    neg.Simplify();
    EXPECT_TRUE(neg.negative);
    EXPECT_EQ(neg.magnitude, 6u);  // the magnitude before reduction

    Fraction64 src(48000, 1000);
    Fraction64 reduced(&src);
    expectTerms(reduced, 48, 1);
    expectTerms(Fraction64(static_cast<const Fraction64*>(nullptr)), 0, 1);
}

TEST(Fraction, Comparisons)
{
    EXPECT_TRUE(Fraction64(2, 4) == Fraction64(1, 2));
    EXPECT_FALSE(Fraction64(2, 4) == 2);
    EXPECT_TRUE(Fraction64(6, 3) == 2);
    EXPECT_TRUE(Fraction64(-4, 2) == -2);
    EXPECT_FALSE(Fraction64(30000, 1001) == Fraction64(2997, 100));
}

TEST(Fraction, ConversionsAndCachedFields)
{
    Fraction64 f(7, 2);
    EXPECT_EQ(f.ToU64(), 3u);
    EXPECT_DOUBLE_EQ(f.ToDouble(), 3.5);
    EXPECT_FLOAT_EQ(f.ToFloat(), 3.5f);
    EXPECT_EQ(Fraction64(5ll, 0ull).ToU64(), 0u);

    EXPECT_EQ(f.SetUI64(), 3u);
    EXPECT_EQ(f.wholePart, 3u);
    expectTerms(f, 1, 2);

    Fraction64 g(-3, 1);
    EXPECT_EQ(g.Update(), -3);
    EXPECT_TRUE(g.negative);
    EXPECT_EQ(g.magnitude, 3u);

    // Assignment and Clone carry only the terms.
    Fraction64 h;
    h = g;
    expectTerms(h, -3, 1);
    EXPECT_FALSE(h.negative);
    std::unique_ptr<Fraction64> clone(g.Clone());
    expectTerms(*clone, -3, 1);
    EXPECT_FALSE(clone->negative);
    EXPECT_EQ(clone->magnitude, 1u);
}

TEST(TimeCode, Formats)
{
    struct Case {
        long long n;
        unsigned long long d;
        double fps;
        bool drop;
        bool ntsc;
        const wchar_t* text;
    } cases[] = {
        {7451, 2, 25, false, false, L"01:02:05:12"},
        {7451, 2, 29.97, false, false, L"01:02:05:15"},
        {7451, 2, 120, false, false, L"01:02:05:060"},
        {7451, 2, 5, false, false, L"01:02:05:2"},
        {-3, 2, 25, false, false, L"-00:00:01:12"},
        {600, 1, 29.97, true, true, L"00:10:00.18"},
        {600, 1, 29.97, true, false, L"00:10:00.00"},   // separator only, no correction
        {999, 1000, 30, false, false, L"00:00:00:30"},  // the frame field is not wrapped
        {360000, 1, 25, false, false, L"100:00:00:00"},
        {0, 1, 25, false, false, L"00:00:00:00"},
    };
    for (const auto& c : cases) {
        Fraction64 seconds(c.n, c.d);
        EXPECT_EQ(FormatSecondsToTimeCodeNTSC(seconds, c.fps, c.drop, c.ntsc), c.text)
            << c.n << "/" << c.d << " at " << c.fps;
    }
}

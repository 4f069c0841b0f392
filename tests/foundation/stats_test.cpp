// Running statistics and the span timer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "bvChrono.h"
#include "bvStats.h"

namespace {

const std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

std::vector<std::uint64_t> alternating(size_t count, std::uint64_t even, std::uint64_t odd)
{
    std::vector<std::uint64_t> samples;
    for (size_t i = 0; i < count; ++i)
        samples.push_back(i % 2 == 0 ? even : odd);
    return samples;
}

}  // namespace

TEST(Stats, FiguresTable)
{
    const struct {
        const char* name;
        std::vector<std::uint64_t> samples;
        double mean;
        double stdDev;
        const wchar_t* printed;  // wprint(1.0, true)
    } cases[] = {
        {"empty", {}, -1, -1, L" No stat recorded "},
        {"one sample", {7}, 7, 0, L"[7 ; 7 \u00B1 0 ; 7 ] #1"},
        {"known figures", {2, 4, 4, 4, 5, 5, 7, 9}, 5, 2, L"[2 ; 5 \u00B1 2 ; 9 ] #8"},
        // Halves round away from zero; an integer division of sum^2 by count would give 0.707.
        {"halves", {1, 2}, 1.5, 0.5, L"[1 ; 2 \u00B1 1 ; 2 ] #2"},
        // Squares above 2^64: 64-bit sums would wrap and give nonsense.
        {"large samples",
         {std::uint64_t(1) << 40, (std::uint64_t(1) << 40) + 2},
         1099511627777.0,
         1,
         L"[1099511627776 ; 1099511627777 \u00B1 1 ; 1099511627778 ] #2"},
        // Sums beyond 64 bits, samples close together: Σx²/n − mean² cancels to 0 there.
        {"many large samples close together",
         alternating(20000, std::uint64_t(1) << 50, (std::uint64_t(1) << 50) + 2),
         1125899906842625.0, 1,
         L"[1125899906842624 ; 1125899906842625 \u00B1 1 ; 1125899906842626 ] #20000"},
        {"largest value",
         {kMax},
         18446744073709551615.0,
         0,
         L"[18446744073709551616 ; 18446744073709551616 \u00B1 0 ; 18446744073709551616 ] #1"},
    };
    for (const auto& c : cases) {
        bvStats stats;
        stats.start(false);
        for (std::uint64_t v : c.samples)
            stats.addStat(v);
        stats.finish();
        EXPECT_DOUBLE_EQ(stats.mean, c.mean) << c.name;
        EXPECT_DOUBLE_EQ(stats.stdDev, c.stdDev) << c.name;
        EXPECT_EQ(stats.wprint(1.0, true), c.printed) << c.name;
    }
}

TEST(Stats, OverflowedSumsAreReportedNotAveraged)
{
    bvStats stats;
    stats.start(false);
    stats.addStat(kMax);
    stats.addStat(kMax);  // the second square no longer fits 128 bits
    stats.finish();
    EXPECT_TRUE(stats.sumsWrapped);
    EXPECT_TRUE(std::isnan(stats.mean));
    EXPECT_TRUE(std::isnan(stats.stdDev));
    EXPECT_EQ(stats.wprint(1.0, true),
              L"[18446744073709551616 ; sums overflowed ; 18446744073709551616 ] #2");

    stats.start(false);  // a new run starts clean
    stats.addStat(3);
    stats.finish();
    EXPECT_FALSE(stats.sumsWrapped);
    EXPECT_DOUBLE_EQ(stats.mean, 3);
}

TEST(Stats, ScaledTextsAndLatin1Form)
{
    bvStats stats;
    stats.start(false);
    stats.addStat(1000);
    stats.addStat(2000);
    stats.finish();
    EXPECT_EQ(stats.wprint(0.001, false), L"[1.000000 ; 1.500000 \u00B1 0.500000 ; 2.000000 ] #2");
    EXPECT_EQ(stats.print(0.001, true), "[1 ; 2 \xB1 1 ; 2 ] #2");
}

TEST(Stats, FinishComputesOncePerStart)
{
    bvStats stats;
    stats.start(false);
    stats.addStat(10);
    stats.finish();
    stats.addStat(1000);
    stats.finish();
    EXPECT_DOUBLE_EQ(stats.mean, 10);
    EXPECT_EQ(stats.count, 2u);

    stats.start(false);  // start keeps the last figures until the next finish
    EXPECT_DOUBLE_EQ(stats.mean, 10);
    EXPECT_EQ(stats.minValue, kMax);
    EXPECT_EQ(stats.maxValue, kMax);
    stats.finish();
    EXPECT_DOUBLE_EQ(stats.mean, -1);
}

TEST(Stats, LockedFeedFromSeveralThreads)
{
    bvStats stats;
    stats.start(true);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&stats, t] {
            for (int i = 0; i < 2000; ++i)
                stats.addStat(static_cast<std::uint64_t>(t * 2000 + i));
        });
    }
    for (auto& t : threads)
        t.join();
    stats.finish();
    EXPECT_EQ(stats.count, 8000u);
    EXPECT_EQ(stats.minValue, 0u);
    EXPECT_EQ(stats.maxValue, 7999u);
    EXPECT_DOUBLE_EQ(stats.mean, 3999.5);
}

TEST(Chrono, SpansRunFromThePreviousReading)
{
    bvChrono chrono;
    EXPECT_TRUE(chrono.notStarted);
    EXPECT_EQ(chrono.getLatestSpanMicro(), 0u);
    const auto moved = chrono.lastTime;
    EXPECT_NE(moved, std::chrono::steady_clock::time_point{});  // the reading point moved
    EXPECT_EQ(chrono.getLatestSpanNano(), 0u);                  // still not started

    chrono.start();
    EXPECT_FALSE(chrono.notStarted);
    const auto started = chrono.lastTime;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const std::uint64_t span = chrono.getLatestSpanNano();
    EXPECT_GE(span, 3000000u);
    EXPECT_EQ(static_cast<std::uint64_t>((chrono.lastTime - started).count()), span);
}

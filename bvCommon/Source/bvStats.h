// Running statistics over unsigned 64-bit samples: count, minimum, maximum, mean and standard
// deviation.
#pragma once

#include <cstdint>
#include <limits>
#include <mutex>
#include <string>

class bvStats {
public:
    bvStats() = default;

    // Clears the samples; mean and stdDev keep the values of the last finish. With useLock,
    // addStat and finish may be called from several threads.
    void start(bool useLock);
    void addStat(unsigned long long value);
    // Computes mean and the population standard deviation once after each start (-1 for both
    // without samples, NaN for both when the sums overflowed).
    void finish();
    // "[min ; mean ± stdDev ; max ] #count", each figure multiplied by factor, as rounded integers
    // or with six decimals; " No stat recorded " without samples. No lock is taken.
    std::wstring wprint(double factor, bool toIntegers) const;
    // The same as Latin-1 text.
    std::string print(double factor, bool toIntegers) const;

    // 128-bit sums: the sum cannot overflow, and the sum of squares only with samples of 2^32 or
    // more in numbers beyond 2^64 / 2^32; sumsWrapped records it when it happens.
    unsigned __int128 sum = 0;
    unsigned __int128 sumSquares = 0;
    std::uint64_t count = 0;
    std::uint64_t minValue = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t maxValue = std::numeric_limits<std::uint64_t>::max();
    double mean = 0;
    double stdDev = 0;
    bool finished = false;
    bool useLock = false;
    bool sumsWrapped = false;
    std::mutex lock;

private:
    // Running mean and sum of squared deviations (Welford): the spread stays exact to the
    // precision of a long double even when count · Σx² no longer fits 128 bits.
    long double runningMean = 0;
    long double runningSpread = 0;

    void add(std::uint64_t value);
    void compute();
};

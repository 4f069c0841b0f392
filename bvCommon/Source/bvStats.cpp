/*
 * Collects samples in exact 128-bit integer sums and, in parallel, in a long double running mean
 * and spread. The expected order is start, addStat per sample, finish, then print or wprint: count
 * and extremes are current at any time, but the printed mean and deviation are those of the last
 * finish.
 */
#include "bvStats.h"

#include <cmath>
#include <cstdio>

#include "bvStrings.h"

namespace {

std::wstring figure(double value, double factor, bool toIntegers)
{
    // With %f the largest double takes 309 digits before the point, which still fits.
    char text[512] = {};
    const double scaled = value * factor;
    if (toIntegers)
        std::snprintf(text, sizeof text, "%.0f", std::round(scaled));
    else
        std::snprintf(text, sizeof text, "%f", scaled);
    return bvString::from_utf8String_to_wstring(text);
}

}  // namespace

void bvStats::start(bool withLock)
{
    std::unique_lock<std::mutex> guard(lock, std::defer_lock);
    // Either mode being shared is enough to lock, so turning locking off still excludes threads
    // adding under the previous setting.
    if (useLock || withLock)
        guard.lock();
    sum = 0;
    sumSquares = 0;
    count = 0;
    minValue = std::numeric_limits<std::uint64_t>::max();
    maxValue = std::numeric_limits<std::uint64_t>::max();
    finished = false;
    sumsWrapped = false;
    runningMean = 0;
    runningSpread = 0;
    useLock = withLock;
}

void bvStats::addStat(unsigned long long value)
{
    if (useLock) {
        std::lock_guard<std::mutex> guard(lock);
        add(value);
    } else {
        add(value);
    }
}

void bvStats::add(std::uint64_t value)
{
    // Widening one factor first keeps the square exact; even (2^64 - 1)² fits 128 bits.
    const unsigned __int128 square = static_cast<unsigned __int128>(value) * value;
    if (__builtin_add_overflow(sum, value, &sum) ||
        __builtin_add_overflow(sumSquares, square, &sumSquares))
        sumsWrapped = true;
    // Read before count grows: the first sample must set both extremes, as no sample could exceed
    // the initial maxValue.
    const bool none = count == 0;
    ++count;
    const long double x = static_cast<long double>(value);
    const long double delta = x - runningMean;
    runningMean += delta / static_cast<long double>(count);
    // One factor uses the mean before this sample, the other the mean after it. Samples 2 and 4:
    // delta is 2, the mean moves to 3, and the spread grows by 2 · (4 - 3) = 2, a variance of 2 /
    // 2 = 1.
    runningSpread += delta * (x - runningMean);
    if (none || value < minValue)
        minValue = value;
    if (none || value > maxValue)
        maxValue = value;
}

void bvStats::finish()
{
    if (useLock) {
        std::lock_guard<std::mutex> guard(lock);
        compute();
    } else {
        compute();
    }
}

void bvStats::compute()
{
    if (finished)
        return;
    // Further calls change nothing until start clears the flag, so samples added after finish do
    // not reach mean or stdDev.
    finished = true;
    if (count == 0) {
        mean = -1;
        stdDev = -1;
        return;
    }
    if (sumsWrapped) {
        mean = std::nan("");
        stdDev = std::nan("");
        return;
    }
    const long double n = static_cast<long double>(count);
    mean = static_cast<double>(static_cast<long double>(sum) / n);
    // count² · variance = count · Σx² − (Σx)², exact in integers while both products fit.
    unsigned __int128 scaledSquares = 0, squaredSum = 0;
    if (!__builtin_mul_overflow(sumSquares, static_cast<unsigned __int128>(count),
                                &scaledSquares) &&
        !__builtin_mul_overflow(sum, sum, &squaredSum)) {
        // Samples 2 and 4 give 2 · 20 - 6² = 4, whose root 2 divided by n = 2 is a deviation of 1.
        const unsigned __int128 spread = scaledSquares - squaredSum;  // never negative
        stdDev = static_cast<double>(std::sqrt(static_cast<long double>(spread)) / n);
        return;
    }
    // Σx²/n − mean² would cancel to nothing when the samples are large and close together.
    stdDev = static_cast<double>(std::sqrt(runningSpread / n));
}

std::wstring bvStats::wprint(double factor, bool toIntegers) const
{
    if (count == 0)
        return L" No stat recorded ";
    std::wstring middle;
    if (sumsWrapped)
        middle = L"sums overflowed";
    else
        middle =
            figure(mean, factor, toIntegers) + L" \u00B1 " + figure(stdDev, factor, toIntegers);
    return L"[" + figure(static_cast<double>(minValue), factor, toIntegers) + L" ; " + middle +
           L" ; " + figure(static_cast<double>(maxValue), factor, toIntegers) + L" ] #" +
           std::to_wstring(count);
}

std::string bvStats::print(double factor, bool toIntegers) const
{
    return bvString::from_wstring_to_latin1String(wprint(factor, toIntegers));
}

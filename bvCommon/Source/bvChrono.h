// Span timer on the steady clock: each reading measures the time since the previous one.
#pragma once

#include <chrono>
#include <cstdint>

class bvChrono {
public:
    bvChrono() = default;

    void start();
    // Nanoseconds since start or the previous reading (0 before start); the reading point becomes
    // the new start either way.
    std::uint64_t getLatestSpanNano();
    std::uint64_t getLatestSpanMicro() { return getLatestSpanNano() / 1000; }

    std::chrono::steady_clock::time_point lastTime{};
    bool notStarted = true;
};

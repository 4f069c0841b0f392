#include "bvChrono.h"

void bvChrono::start()
{
    lastTime = std::chrono::steady_clock::now();
    notStarted = false;
}

std::uint64_t bvChrono::getLatestSpanNano()
{
    const auto now = std::chrono::steady_clock::now();
    std::uint64_t span = 0;
    if (!notStarted && now > lastTime)
        span = static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - lastTime).count());
    lastTime = now;
    return span;
}

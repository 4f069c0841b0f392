// Waiting for a condition in tests: the condition decides, never the time. The limit only keeps a
// broken case from holding the test forever, so it is generous: a loaded machine may be very slow.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ovttest {

constexpr std::chrono::seconds kConditionLimit{120};

// Looks at `done` every few milliseconds until it answers true; false when `limit` passed first.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = kConditionLimit)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= giveUp)
            return done();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace ovttest

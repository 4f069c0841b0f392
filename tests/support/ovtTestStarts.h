// Starts of threads and child processes refused as a system with none to spare refuses them, so
// that every road's answer to a failed start can be tried without a real limit.
#pragma once

#include <atomic>
#include <cerrno>
#include <memory>

#include "bvStart.h"

namespace ovttest {

// While it lives, the `nth` start of `kind` (counted from 1 from its construction) fails with
// `error`; every other start goes ahead.
class RefusedStart {
public:
    explicit RefusedStart(bvStartKind kind, int nth = 1, int error = EAGAIN)
        : counted_(std::make_shared<std::atomic<int>>(0))
    {
        auto counted = counted_;
        previous_ = bvSetStartRefusal(
            [=](bvStartKind k) { return k == kind && ++*counted == nth ? error : 0; });
    }
    ~RefusedStart() { bvSetStartRefusal(previous_); }
    RefusedStart(const RefusedStart&) = delete;
    RefusedStart& operator=(const RefusedStart&) = delete;

    // How many starts of the kind were asked for so far.
    int counted() const { return counted_->load(); }

private:
    std::shared_ptr<std::atomic<int>> counted_;
    bvStartRefusal previous_;
};

}  // namespace ovttest

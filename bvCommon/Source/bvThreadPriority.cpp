// Thread priority on Linux: ordinary threads have no priority range of their own (the minimum of
// SCHED_OTHER is also its maximum), so the real lowering is the idle policy, which any process may
// choose for its threads. Real-time threads keep their policy and go to its minimum priority.
#include <cerrno>
#include <string>

#include <pthread.h>
#include <sched.h>

#include "bvStrings.h"
#include "bvSystemError.h"
#include "bvUtils.h"

namespace bvUtils {

namespace {

BvStatus note(const std::string& text)
{
    BvStatus status;
    status.hasNote = 1;
    bvString::str2wstr(status.message, 256, text.c_str());
    return status;
}

BvStatus failure(int error)
{
    return BvStatusError("Failed to set Lowest Priority mode on thread - Error " +
                         bvSystemErrorText(error));
}

}  // namespace

BvStatus setThreadLowPriority(std::thread& thread)
{
    if (!thread.joinable())
        return failure(ESRCH);  // no running thread behind the object
    const pthread_t handle = thread.native_handle();

    int policy = 0;
    sched_param current{};
    int rc = pthread_getschedparam(handle, &policy, &current);
    if (rc != 0)
        return failure(rc);

    const bool realTime = policy == SCHED_FIFO || policy == SCHED_RR;
    const int targetPolicy = realTime ? policy : SCHED_IDLE;
    const int minimum = sched_get_priority_min(targetPolicy);
    if (policy == targetPolicy && current.sched_priority == minimum)
        return note("Thread Policy : " + std::to_string(policy) +
                    " is already at min value : " + std::to_string(current.sched_priority));

    sched_param lowered{};
    lowered.sched_priority = minimum;
    rc = pthread_setschedparam(handle, targetPolicy, &lowered);
    if (rc != 0)
        return failure(rc);

    int newPolicy = targetPolicy;
    sched_param now{};
    if (pthread_getschedparam(handle, &newPolicy, &now) != 0)
        now = lowered;
    std::string text = "Thread with Policy " + std::to_string(policy) + " changed priority from " +
                       std::to_string(current.sched_priority) + " to " +
                       std::to_string(now.sched_priority);
    if (newPolicy != policy)
        text += " under Policy " + std::to_string(newPolicy);
    return note(text);
}

}  // namespace bvUtils

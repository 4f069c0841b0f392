/*
 * Turns a failed thread start into an error number and keeps the process-wide refusal hook, which
 * bvStartThread consults through bvStartRefused before it creates the thread.
 */
#include "bvStart.h"

#include <cerrno>
#include <mutex>
#include <new>
#include <system_error>

#include "bvSystemError.h"

namespace {

std::mutex& refusalMutex()
{
    // Built on first use, so a static constructor in another file can start a thread before this
    // file's own statics would exist.
    static std::mutex mutex;
    return mutex;
}

bvStartRefusal& currentRefusal()
{
    static bvStartRefusal refusal;
    return refusal;
}

}  // namespace

bvStartRefusal bvSetStartRefusal(bvStartRefusal refusal)
{
    std::lock_guard<std::mutex> lock(refusalMutex());
    bvStartRefusal previous = std::move(currentRefusal());
    currentRefusal() = std::move(refusal);
    return previous;
}

int bvStartRefused(bvStartKind kind)
{
    bvStartRefusal refusal;
    {
        // The hook is copied under the lock and called outside it, so a hook may itself call
        // bvSetStartRefusal without deadlock.
        std::lock_guard<std::mutex> lock(refusalMutex());
        refusal = currentRefusal();
    }
    return refusal ? refusal(kind) : 0;
}

int bvStartThread(std::thread& thread, std::function<void()> body)
{
    if (const int refused = bvStartRefused(bvStartKind::Thread))
        return refused;
    try {
        thread = std::thread(std::move(body));
    } catch (const std::system_error& e) {
        // A code of 0 would read as success to the caller, so EAGAIN replaces it.
        return e.code().value() != 0 ? e.code().value() : EAGAIN;
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    return 0;
}

std::string bvStartErrorText(int error)
{
    const std::string system = bvSystemErrorText(error);
    // The system's words for it ("Resource temporarily unavailable") do not say what ran out.
    if (error == EAGAIN)
        return "too many processes or threads (" + system + ")";
    return system;
}

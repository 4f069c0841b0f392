#include "bvSpawnerThread.h"

#include <pthread.h>
#include <signal.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "bvStart.h"

namespace {

struct Spawner {
    std::mutex mutex;
    std::condition_variable changed;
    // The job handed over, until its caller takes it back.
    const std::function<void()>* job = nullptr;
    bool jobDone = false;
    bool started = false;
    bool stopping = false;
    std::thread thread;
};

// Never destroyed: a thread may still spawn while the process exits.
Spawner& instance()
{
    static Spawner* spawner = new Spawner;
    return *spawner;
}

void run(Spawner& s)
{
    // Signals go to the other threads; children start with the signal mask reset anyway.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, nullptr);

    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return (s.job && !s.jobDone) || s.stopping; });
        if (s.job && !s.jobDone) {
            const std::function<void()>* work = s.job;
            lock.unlock();
            (*work)();
            lock.lock();
            s.jobDone = true;
            s.changed.notify_all();
        } else {
            return;
        }
    }
}

// A process forked from this one has no spawner thread, whatever the state left behind: it starts
// its own on first use. The lock and condition are made anew, as threads that held or waited on
// them do not exist in the new process.
void forgetSpawnerInForkedChild()
{
    Spawner& s = instance();
    new (&s.mutex) std::mutex;
    new (&s.changed) std::condition_variable;
    new (&s.thread) std::thread;
    s.job = nullptr;
    s.jobDone = false;
    s.started = false;
    s.stopping = false;
}

// 0 when the thread runs, else the error number of its failed start.
int startLocked(Spawner& s)
{
    if (s.started)
        return 0;
    static std::once_flag registered;
    std::call_once(registered,
                   [] { pthread_atfork(nullptr, nullptr, forgetSpawnerInForkedChild); });
    const int error = bvStartThread(s.thread, [&s] { run(s); });
    if (error != 0)
        return error;
    s.started = true;
    return 0;
}

// Starts the thread when the library is loaded, so that it takes the loading thread's scheduling
// rather than that of the first thread to ask (which may run at a raised nice value, or in real
// time); one that cannot start now is started on first use. Ends the thread when the library is
// unloaded or the process exits, so the thread never runs code that is gone. Children still tied
// to it end with it, as they would with the process.
struct Lifetime {
    Lifetime()
    {
        Spawner& s = instance();
        std::lock_guard<std::mutex> lock(s.mutex);
        (void)startLocked(s);
    }
    ~Lifetime() { bvStopSpawnerThread(); }
} lifetime;

}  // namespace

void bvStopSpawnerThread()
{
    Spawner& s = instance();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.started || s.stopping)
            return;
        s.stopping = true;
    }
    s.changed.notify_all();
    if (s.thread.joinable())
        s.thread.join();
}

int bvRunOnSpawnerThread(const std::function<void()>& work)
{
    Spawner& s = instance();
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.stopping) {
        if (const int error = startLocked(s))
            return error;
        s.changed.wait(lock, [&s] { return s.job == nullptr || s.stopping; });
    }
    if (s.stopping) {
        lock.unlock();
        work();
        return 0;
    }
    s.job = &work;
    s.jobDone = false;
    s.changed.notify_all();
    s.changed.wait(lock, [&s] { return s.jobDone; });
    s.job = nullptr;
    s.changed.notify_all();
    return 0;
}

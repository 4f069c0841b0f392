#include "StandInFork.h"

#include <unistd.h>

#include "bvSpawnerThread.h"

namespace standin {

pid_t ForkRun()
{
    // A job run on the thread returns once the thread is up and has done it.
    static const int settled = bvRunOnSpawnerThread([] {});
    (void)settled;
    return fork();
}

}  // namespace standin

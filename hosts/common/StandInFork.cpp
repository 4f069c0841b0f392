#include "StandInFork.h"

#include <unistd.h>

#include "bvSpawnerThread.h"

namespace standin {

pid_t ForkRun()
{
    // The runs' parent starts no process of its own: its spawner thread is ended, once and for
    // good, so that the process forks with no thread but this one.
    bvStopSpawnerThread();
    return fork();
}

}  // namespace standin

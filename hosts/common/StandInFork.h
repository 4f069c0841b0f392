// Starting one chaos run in a process of its own.
#pragma once

#include <sys/types.h>

namespace standin {

// fork(), once this process's own threads are quiet. A forked child keeps the sanitizers'
// allocator locks as they were, so a child forked while another thread allocates hangs at its
// first allocation: the foundation's spawner thread, started when the program loads, is let
// finish starting first (it then waits without allocating).
pid_t ForkRun();

}  // namespace standin

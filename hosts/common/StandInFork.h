// Starting one chaos run in a process of its own.
#pragma once

#include <sys/types.h>

namespace standin {

// fork(), from a process left with no thread but the caller's: the foundation's spawner thread,
// started when the program loads, is ended first (the caller must need it no more). A forked
// child keeps the sanitizers' allocator locks as they were, so a child forked while another
// thread allocates would hang at its first allocation; and LeakSanitizer, whose list of threads
// the child inherits, would take a thread of the parent for one of the child's that it could not
// suspend, and say so at every leak check.
pid_t ForkRun();

}  // namespace standin

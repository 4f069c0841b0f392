// The library's one long-lived thread from which child processes are started.
//
// A child can be told to die with its parent (the parent-death signal), but Linux sends that
// signal when the *thread* that started the child ends, not the process. Plug-ins start encoders
// from host threads that may end while the encoder is still in use (a host may call a plug-in from
// different threads), so children are started from this thread instead: it lives until the process
// ends or the library is unloaded, and so do the children tied to it.
//
// A child starts with the scheduling of the thread that starts it, and an ordinary process may
// lower a thread's priority but never raise it back. So the thread is started when the library is
// loaded, with the scheduling of the loading thread (the process's normal one), not that of
// whichever thread asks first: each child then only has to take its asking thread's scheduling.
#pragma once

#include <functional>

// Runs work on the spawner thread and returns 0 once it has run. Calls from several threads run
// one after another. When the thread is gone (the library is being unloaded) work runs on the
// calling thread. When the thread is not running and cannot be started, work does not run and
// the answer is the error number (EAGAIN: too many processes or threads).
[[nodiscard]] int bvRunOnSpawnerThread(const std::function<void()>& work);

// Ends the spawner thread now, as unloading the library does: work asked afterwards runs on the
// calling thread. For a process that forks copies of itself which must not inherit a thread that
// does not exist in them (a forked child starts a spawner thread of its own on first use).
void bvStopSpawnerThread();

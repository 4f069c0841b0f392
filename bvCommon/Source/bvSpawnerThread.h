// The library's one long-lived thread from which child processes are started.
//
// A child can be told to die with its parent (the parent-death signal), but Linux sends that
// signal when the *thread* that started the child ends, not the process. Plug-ins start encoders
// from host threads that may end while the encoder is still in use (a host may call a plug-in from
// different threads), so children are started from this thread instead: it lives until the process
// ends or the library is unloaded, and so do the children tied to it.
#pragma once

#include <functional>

// Runs work on the spawner thread, started on first use, and returns once it has run. Calls from
// several threads run one after another. When the thread is gone (the library is being unloaded)
// or cannot be started, work runs on the calling thread.
void bvRunOnSpawnerThread(const std::function<void()>& work);

// The signals by which a program run from a shell is asked to stop: Ctrl-C (SIGINT), SIGTERM,
// SIGHUP (the terminal or the ssh session went) and SIGQUIT.
#pragma once

#include <vector>

// The stop signals this process should take, in that order: those it was started with ignored
// are left out. Whoever started it chose to let them pass (`nohup`, a background job of a script
// that ignores Ctrl-C), so they stay ignored and stop nothing. Ask before this process changes
// any of their actions.
std::vector<int> bvStopSignalsToTake();

/*
 * Queries each stop signal's action without changing it.
 */
#include "bvStopSignals.h"

#include <signal.h>

std::vector<int> bvStopSignalsToTake()
{
    std::vector<int> taken;
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        struct sigaction now = {};
        // sa_handler is meaningful only without SA_SIGINFO; a failed query keeps the signal.
        if (sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == SIG_IGN)
            continue;
        taken.push_back(sig);
    }
    return taken;
}

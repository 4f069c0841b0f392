#include "ovtInterrupt.h"

#include <signal.h>

#include <atomic>

#include "ListenFFmpegThread.h"

namespace {

std::atomic<int> g_signal{0};

}  // namespace

void ovtRequestInterrupt(int signalNumber)
{
    g_signal = signalNumber > 0 ? signalNumber : 1;
    // Their output is thrown away: nothing is gained by letting them finish.
    ovtSignalAllEncoders(SIGKILL);
}

int ovtInterruptSignal() { return g_signal.load(); }

void ovtClearInterrupt() { g_signal = 0; }

// A program-wide request to abandon the running exports, as a desktop program answers SIGINT or
// SIGTERM: every running encoder is killed at once and each session then ends on its error road,
// removing what it wrote. Host plug-ins never raise it.
#pragma once

// Records the request (the signal number, or any positive value) and kills the running encoders.
// Safe from any thread; not from a signal handler (use a thread that waits for the signals).
void ovtRequestInterrupt(int signalNumber);
// The recorded request's signal number, 0 when none.
int ovtInterruptSignal();
// Forgets the request (tests, or a program that starts another export afterwards).
void ovtClearInterrupt();

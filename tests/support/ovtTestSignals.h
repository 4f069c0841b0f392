// Stop signals sent to a program started with them ignored, while its export is held: one of its
// encoders is the fake stock program in its "gate" mode, waiting at a named pipe.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace ovttest {

// argv run with `sig` ignored from its start, as nohup starts a program with SIGHUP ignored.
std::vector<std::string> StartedIgnoring(int sig, const std::vector<std::string>& argv);

// For a child forked to run a program: the stop signals' default actions, as a terminal starts
// a program, whatever this test was started with (a program keeps one it inherits ignored).
void TakeStopSignalsByDefault();

// Once an encoder waits at `gate`, sends `sig` to `program`, waits until the program no longer
// has it pending (taken, or dropped as ignored), then lets the encoder go on. False, with the
// reason, when the encoder never came to the gate or was gone before it was let go.
bool SignalWhileHeldAtGate(pid_t program, int sig, const std::string& gate, std::string* why);

}  // namespace ovttest

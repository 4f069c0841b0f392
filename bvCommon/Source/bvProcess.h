// Starting programs as child processes and collecting them when they end. A child is started from
// an absolute path with its arguments as given: no search path, no shell, so no name or argument
// can become a command. It starts with a clean signal state in a process group of its own,
// inherits no descriptor but its standard input, output and error, and does not outlive this
// process.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where one of the child's standard descriptors leads.
struct bvStdio {
    enum Kind {
        Inherit,     // the same as in this process
        Null,        // /dev/null
        Pipe,        // a new pipe; this process keeps the other end (see bvChild)
        Descriptor,  // `fd`, a descriptor of this process, which stays open here
        Output,      // standard error only: wherever standard output leads
    };
    Kind kind = Inherit;
    int fd = -1;
};

struct bvSpawnOptions {
    bvStdio in;
    bvStdio out;
    bvStdio err;
    // The child's whole environment, one "NAME=value" each; null passes this process's on.
    const std::vector<std::string>* environment = nullptr;
    // A descriptor of a folder held open here: the child starts in that folder, whatever its
    // name leads to by then, so relative names it is given resolve inside it. -1: the child
    // starts in this process's working folder.
    int workingFolder = -1;
    // The child is killed when this process ends, however it ends (even by SIGKILL), so it never
    // runs on as an orphan. Off only for a helper handed over to run on by itself (a browser).
    bool endsWithThisProcess = true;
};

// The step of a start that failed: making a pipe, starting the thread children are started from,
// starting the child process, the child entering its working folder, or the child's other steps
// up to executing its program. The first three are the system refusing something (EAGAIN: too
// many processes or threads, EMFILE: too many open files); the last is the program that cannot be
// run (ENOENT, EACCES, ...).
enum class bvSpawnStep {
    None,
    Pipe,
    Thread,
    Process,
    WorkingFolder,
    Program
};

// A child as bvSpawn left it. The pipe ends are this process's, close-on-exec, -1 where no pipe
// was asked for; the caller closes them and collects the child with bvWaitChild.
struct bvChild {
    pid_t pid = -1;
    int in = -1;   // write end of the child's standard input
    int out = -1;  // read end of its standard output
    int err = -1;  // read end of its standard error
    // 0 when the child runs, else the error number of the step that failed.
    int error = 0;
    // 0, 1 or 2 when that descriptor's pipe could not be made; -1 otherwise.
    int failedPipe = -1;
    bvSpawnStep failedStep = bvSpawnStep::None;

    bool started() const { return error == 0; }
};

// Starts argv[0] with the arguments argv. The path must be absolute (ENOENT otherwise). The child
// gets an empty signal mask and every signal at its default action, leads a new process group and
// keeps only descriptors 0, 1 and 2; unless told otherwise it is killed when this process ends. It
// runs with the scheduling of the calling thread (policy, real-time priority and nice value), as
// far as this process may give it; where it may not (a priority above the process's normal one
// without the privilege for it), with the process's normal one. The pipes are made first, then the
// child is started; when either fails nothing is left open and no child runs.
[[nodiscard]] bvChild bvSpawn(const std::vector<std::string>& argv,
                              const bvSpawnOptions& options = bvSpawnOptions());

enum class bvChildState {
    Ended,    // collected here; the status is as waitpid gives it
    Running,  // still running when the time was up
    Gone,     // no child of this process by that id (collected elsewhere): no status
};

// Collects a child, waiting up to timeoutMs milliseconds for it to end (negative: as long as it
// takes; 0: not at all). Interrupted waits are resumed. `status` is set only for Ended.
[[nodiscard]] bvChildState bvWaitChild(pid_t pid, int* status, int timeoutMs = -1);

// Blocks until the child has ended without collecting it: until it is collected its id stays
// taken, so a signal sent to that id cannot reach another process. False when it is no child of
// this process.
bool bvAwaitChildEnd(pid_t pid);

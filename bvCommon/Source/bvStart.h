// Starting threads and child processes when the system may have none to spare. A start that
// fails answers its error number instead of throwing (std::thread throws std::system_error), so
// that every caller can end its work with a message naming what could not be started and why.
#pragma once

#include <functional>
#include <string>
#include <thread>

enum class bvStartKind {
    Thread,
    Process
};

// Starts `body` on a new thread held by `thread`, which must hold none: 0, or the error number
// (EAGAIN when too many processes or threads run) with `thread` left empty.
[[nodiscard]] int bvStartThread(std::thread& thread, std::function<void()> body);

// Why a thread or process could not be started, in words for the user.
std::string bvStartErrorText(int error);

// Tests only: asked before every start of a thread (bvStartThread) and of a child process
// (bvSpawn); an answer other than 0 refuses that start with this error number, as the system
// would. Empty (the default): nothing is refused. Answers the previous one.
using bvStartRefusal = std::function<int(bvStartKind)>;
bvStartRefusal bvSetStartRefusal(bvStartRefusal refusal);
// The error number the refusal gives this start, 0 when it may go ahead.
int bvStartRefused(bvStartKind kind);

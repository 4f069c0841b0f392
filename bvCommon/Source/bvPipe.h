// Feeding another process through a pipe. A frame of video is megabytes: copied into the pipe it
// costs the writer as much as copying it out costs the reader, and each copy holds the pipe's lock,
// so the two sides take turns. Pages lent to the pipe are copied once, by the reader alone.
#pragma once

#include <cstddef>
#include <functional>

// Asked while a write waits for the reader to make room, about every tenth of a second: false
// gives the write up (it fails with ECANCELED). A reader that stops reading but stays alive would
// otherwise keep the writer waiting for ever.
using bvPipeGoOn = std::function<bool()>;

// Asks for a pipe of `bytes` and answers the size it has, or 0 when that cannot be read. A
// refused size is no failure: the pipe keeps the one it had.
[[nodiscard]] size_t bvPipeResize(int fd, size_t bytes);

// Whether bvPipeWriteAll lends any of `size` bytes to a pipe of `pipeBytes`.
[[nodiscard]] bool bvPipeLends(size_t size, size_t pipeBytes);

// Writes every byte of `data` into the pipe `fd`, whose size is `pipeBytes` as bvPipeResize
// answered (0 when unknown: everything is copied). The pages of all but the last pipe's worth and
// a page are lent to the pipe (the pipe's size read again first, as the reader may have grown
// it); the rest is copied, and the call returns only once the pipe holds nothing older than the
// copied bytes. So when it returns no page of `data` is referenced any more and the caller may
// change or free it, whatever the reader did to the pipe's size. The reader must copy what it
// reads (read(2)), not move the pages on (splice(2)).
// On a non-blocking descriptor every wait for room is a poll that asks `goOn` (when given); a
// write given up that way may leave lent pages in the pipe, whose reader is then expected to go.
// Resumes after interruptions and short writes; false on the first failure, errno telling which.
// A broken pipe raises SIGPIPE as write(2) does.
[[nodiscard]] bool bvPipeWriteAll(int fd, const void* data, size_t size, size_t pipeBytes,
                                  const bvPipeGoOn& goOn = bvPipeGoOn());

// Copies every byte of `data` into `fd`, waiting for room as bvPipeWriteAll does.
[[nodiscard]] bool bvPipeWriteCopied(int fd, const void* data, size_t size,
                                     const bvPipeGoOn& goOn = bvPipeGoOn());

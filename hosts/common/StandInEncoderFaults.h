// Encoder faults of a chaos run, played by the stock program the encoder stand-in runs: a script
// put in FFTORLIN_FFMPEG's place that notes every encoder process and, for the one role chosen,
// either kills it after a delay or lets it encode and then cuts its output in half and fails, as
// an encoder that runs out of disk does. What it did is noted in the run's folder, so that a fault
// counts only once it came to pass.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

struct EncoderFault {
    enum Kind {
        None,
        Killed,          // the process gets `signal` after `after` seconds
        FailsAfterPart,  // the process ends its work, half its output is cut off, it exits 1
    };
    Kind kind = None;
    std::string role;    // "video", "audio" or "mux": the encoder, the audio encoder, the mux
    std::string signal;  // KILL, TERM, ...
    double after = 0;
    // A named pipe, or "": when given, the killer waits until the pipe is opened for writing
    // instead of `after` seconds, so that a test decides when it acts.
    std::string gate;
};

// "video killed (SIGTERM) after 0.120 s", "mux fails after writing part", or "".
std::string Describe(const EncoderFault& fault);

// Writes the script into `folder` (the run's own) and points the encoder stand-in at it, with
// `fault` to play; false when the script cannot be written.
bool ArmEncoders(const std::string& folder, const EncoderFault& fault);
// The encoder processes the script started.
std::vector<pid_t> EncoderPids(const std::string& folder);
// Whether the fault came to pass: the signal reached the process while it still ran, or the
// process had written its output when half of it was cut off.
bool EncoderFaultFired(const std::string& folder);

}  // namespace standin

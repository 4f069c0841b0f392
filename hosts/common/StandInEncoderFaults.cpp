#include "StandInEncoderFaults.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "StandInFiles.h"

namespace standin {

namespace {

// The role of a process by its command line, as the engine builds them: the mux copies the
// encoded video, the video encoder reads raw frames, the audio encoder everything else. A killed
// process is checked to be still the stock program, and not yet ended, when the signal goes.
const char kScript[] =
    "#!/bin/sh\n"
    "echo $$ >> \"$OVT_CHAOS_DIR/pids\"\n"
    "case \"$1\" in -version) exec /usr/bin/ffmpeg \"$@\";; esac\n"
    "role=audio\n"
    "case \" $* \" in *\" -c:v copy \"*) role=mux;; esac\n"
    "case \" $* \" in *\" -f rawvideo \"*) role=video;; esac\n"
    "[ \"$role\" = \"$OVT_CHAOS_ROLE\" ] || exec /usr/bin/ffmpeg \"$@\"\n"
    "if [ \"$OVT_CHAOS_FAULT\" = part ]; then\n"
    "  /usr/bin/ffmpeg \"$@\" || exit $?\n"
    "  eval out=\\${$#}\n"
    "  size=$(stat -c %s -- \"$out\") || exit 1\n"
    "  truncate -s $((size / 2)) -- \"$out\" &&\n"
    "    echo \"$role wrote $((size / 2)) of $size bytes\" >> \"$OVT_CHAOS_DIR/fired\"\n"
    "  echo \"$role: No space left on device\" >&2\n"
    "  exit 1\n"
    "fi\n"
    "( exec </dev/null >/dev/null 2>&1\n"
    "  if [ -n \"$OVT_CHAOS_GATE\" ]; then : < \"$OVT_CHAOS_GATE\"\n"
    "  else sleep \"$OVT_CHAOS_AFTER\"; fi\n"
    "  read -r comm < /proc/$$/comm && [ \"$comm\" = ffmpeg ] || exit 0\n"
    "  state=$(sed 's/.*) //' /proc/$$/stat | cut -d' ' -f1)\n"
    "  [ -n \"$state\" ] && [ \"$state\" != Z ] && kill -s \"$OVT_CHAOS_SIGNAL\" $$ &&\n"
    "    echo \"$role killed\" >> \"$OVT_CHAOS_DIR/fired\" ) &\n"
    "exec /usr/bin/ffmpeg \"$@\"\n";

}  // namespace

std::string Describe(const EncoderFault& fault)
{
    char after[32];
    std::snprintf(after, sizeof after, "%.3f s", fault.after);
    switch (fault.kind) {
    case EncoderFault::Killed:
        return fault.role + " killed (SIG" + fault.signal + ") after " + after;
    case EncoderFault::FailsAfterPart:
        return fault.role + " fails after writing part";
    case EncoderFault::None:
        break;
    }
    return std::string();
}

bool ArmEncoders(const std::string& folder, const EncoderFault& fault)
{
    const std::string script = folder + "/ffmpeg";
    {
        std::ofstream out(script);
        out << kScript;
        if (!out.flush())
            return false;
    }
    if (::chmod(script.c_str(), 0755) != 0)
        return false;
    char after[32];
    std::snprintf(after, sizeof after, "%.3f", fault.after);
    setenv("FFTORLIN_FFMPEG", script.c_str(), 1);
    setenv("OVT_CHAOS_DIR", folder.c_str(), 1);
    setenv("OVT_CHAOS_ROLE", fault.kind == EncoderFault::None ? "none" : fault.role.c_str(), 1);
    setenv("OVT_CHAOS_FAULT", fault.kind == EncoderFault::FailsAfterPart ? "part" : "kill", 1);
    setenv("OVT_CHAOS_SIGNAL", fault.signal.empty() ? "KILL" : fault.signal.c_str(), 1);
    setenv("OVT_CHAOS_AFTER", after, 1);
    setenv("OVT_CHAOS_GATE", fault.gate.c_str(), 1);
    return true;
}

std::vector<pid_t> EncoderPids(const std::string& folder)
{
    std::vector<pid_t> pids;
    std::istringstream in(ReadAll(folder + "/pids"));
    for (long pid; in >> pid;)
        if (pid > 0)
            pids.push_back(static_cast<pid_t>(pid));
    return pids;
}

bool EncoderFaultFired(const std::string& folder) { return !ReadAll(folder + "/fired").empty(); }

}  // namespace standin

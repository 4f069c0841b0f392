#include "StandInProbe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <vector>

#include "StandInFiles.h"

namespace standin {

namespace {

// What ffprobe prints on standard output for `args` (the file last), or false when it fails.
bool Probe(std::vector<std::string> args, const std::string& path, std::string* text)
{
    args.insert(args.begin(), {"ffprobe", "-v", "error"});
    args.push_back(path);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    if (pid == 0) {
        dup2(out[1], 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        close(out[0]);
        close(out[1]);
        execv("/usr/bin/ffprobe", argv.data());
        _exit(127);
    }
    close(out[1]);
    *text = ReadToEnd(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, ',');)
        fields.push_back(field);
    return fields;
}

}  // namespace

MovieReading ReadMovie(const std::string& path)
{
    MovieReading m;
    // One line a stream, its fields in ffprobe's own order: "video,5", "audio,48000,6", "data,N/A".
    std::string streams;
    if (!Probe({"-count_frames", "-show_entries", "stream=codec_type,sample_rate,nb_read_frames",
                "-of", "csv=p=0"},
               path, &streams))
        return m;
    m.readable = true;
    std::istringstream lines(streams);
    for (std::string line; std::getline(lines, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() >= 2 && f[0] == "video" && m.videoFrames < 0) {
            m.videoFrames = std::atol(f.back().c_str());
        } else if (f.size() >= 2 && f[0] == "audio" && !m.hasSound) {
            m.hasSound = true;
            m.soundRate = std::atoi(f[1].c_str());
        }
    }
    if (!m.hasSound)
        return m;
    std::string frames;
    if (!Probe({"-select_streams", "a:0", "-show_entries", "frame=nb_samples", "-of", "csv=p=0"},
               path, &frames)) {
        m.readable = false;
        return m;
    }
    std::istringstream samples(frames);
    for (std::string line; std::getline(samples, line);)
        m.soundSamples += std::atoll(line.c_str());
    return m;
}

}  // namespace standin

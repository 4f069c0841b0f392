// Reading exported movies back with the stock ffprobe/ffmpeg tools: stream fields, decoded
// frames, decoded samples, and picture comparison.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace ovtprobe {

// Runs a program (absolute path, no shell) and returns its standard output.
inline std::string RunCapture(const std::vector<std::string>& argv, int* status = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        int st = 0;
        waitpid(pid, &st, 0);
        if (status)
            *status = st;
    } else if (status) {
        *status = -1;
    }
    close(out[0]);
    return text;
}

// ffprobe's flat output as key -> value, quotes removed ("streams.stream.0.codec_name" ...).
inline std::map<std::string, std::string> Probe(const std::string& path)
{
    std::map<std::string, std::string> values;
    const std::string text = RunCapture({"/usr/bin/ffprobe", "-v", "error", "-count_frames",
                                         "-show_streams", "-show_format", "-of", "flat", path});
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// Start time code: a format tag in some containers, a stream tag in others.
inline std::string Timecode(const std::map<std::string, std::string>& probe);

// The value of a stream field for the first stream of a kind ("video"/"audio"), or "".
inline std::string StreamField(const std::map<std::string, std::string>& probe,
                               const std::string& kind, const std::string& field)
{
    for (int i = 0; i < 8; ++i) {
        const std::string prefix = "streams.stream." + std::to_string(i) + ".";
        auto type = probe.find(prefix + "codec_type");
        if (type == probe.end())
            break;
        if (type->second != kind)
            continue;
        auto it = probe.find(prefix + field);
        return it == probe.end() ? std::string() : it->second;
    }
    return std::string();
}

inline std::string Timecode(const std::map<std::string, std::string>& probe)
{
    auto it = probe.find("format.tags.timecode");
    if (it != probe.end() && !it->second.empty())
        return it->second;
    return StreamField(probe, "video", "tags.timecode");
}

// Video frame `index` as packed bytes of `pixelFormat` (rgb24, rgba, ...), read back with the
// given YUV matrix (the exports use BT.709 except H264 at 576 lines or fewer, which uses BT.601).
inline std::vector<unsigned char> FrameRgb(const std::string& path, int index = 0,
                                           const std::string& matrix = "bt709",
                                           const std::string& pixelFormat = "rgb24")
{
    const std::string filter =
        "select=eq(n\\," + std::to_string(index) + "),scale=in_color_matrix=" + matrix;
    const std::string raw =
        RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-vf", filter, "-frames:v", "1",
                    "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    return std::vector<unsigned char>(raw.begin(), raw.end());
}

// The decoded samples of audio stream `stream` as interleaved 32-bit floats.
inline std::vector<float> AudioSamples(const std::string& path, int stream = 0)
{
    const std::string raw =
        RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-map",
                    "0:a:" + std::to_string(stream), "-f", "f32le", "-acodec", "pcm_f32le", "-"});
    std::vector<float> samples(raw.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

inline double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double se = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
    }
    const double mse = se / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace ovtprobe

#include "StandInProbe.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "StandInFiles.h"

namespace standin {

namespace {

constexpr double kPi = 3.14159265358979323846;
// A zero crossing counts once the signal has gone this far past zero on the other side, so that
// coding noise around zero adds none.
constexpr double kCrossing = 0.1;

// Runs `program` with `args` (standard input and error closed) and answers whether it exited 0;
// `out`, when given, gets its standard output.
bool RunTool(const char* program, std::vector<std::string> args, std::string* out)
{
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    int pipeOut[2];
    if (pipe(pipeOut) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0) {
        close(pipeOut[0]);
        close(pipeOut[1]);
        return false;
    }
    if (pid == 0) {
        dup2(pipeOut[1], 1);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 2);
        close(pipeOut[0]);
        close(pipeOut[1]);
        execv(program, argv.data());
        _exit(127);
    }
    close(pipeOut[1]);
    const std::string text = ReadToEnd(pipeOut[0]);
    if (out)
        *out = text;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// ffprobe's compact lines ("stream|codec_type=audio|channels=2|..."), one map a line, with the
// section's name under "".
std::vector<std::map<std::string, std::string>> Sections(const std::string& text)
{
    std::vector<std::map<std::string, std::string>> sections;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::map<std::string, std::string> fields;
        std::istringstream parts(line);
        std::string part;
        std::getline(parts, fields[""], '|');
        while (std::getline(parts, part, '|')) {
            const size_t eq = part.find('=');
            if (eq != std::string::npos)
                fields[part.substr(0, eq)] = part.substr(eq + 1);
        }
        sections.push_back(fields);
    }
    return sections;
}

double Rate(const std::string& fraction)
{
    const size_t slash = fraction.find('/');
    const double num = std::atof(fraction.substr(0, slash).c_str());
    const double den = slash == std::string::npos ? 1.0 : std::atof(fraction.c_str() + slash + 1);
    return den > 0 ? num / den : 0.0;
}

// The container by the file's format and brand: MOV and MP4 share one format name.
std::string Container(const std::map<std::string, std::string>& format)
{
    const std::string name = format.count("format_name") ? format.at("format_name") : "";
    if (name.rfind("mov,mp4", 0) != 0)
        return name;
    const auto brand = format.find("tag:major_brand");
    return brand != format.end() && brand->second.rfind("qt", 0) == 0 ? "mov" : "mp4";
}

// Every audio stream decoded as 32-bit float samples, one file a stream, in `folder`.
bool DecodeSound(const std::string& path, size_t tracks, const std::string& folder,
                 std::vector<std::vector<float>>* sound)
{
    std::vector<std::string> args = {"-v", "error", "-nostdin", "-i", path};
    for (size_t k = 0; k < tracks; ++k) {
        for (const char* a : {"-map", "", "-c:a", "pcm_f32le", "-f", "f32le"})
            args.push_back(a);
        args[args.size() - 5] = "0:a:" + std::to_string(k);
        args.push_back(folder + "/" + std::to_string(k) + ".raw");
    }
    if (!RunTool("/usr/bin/ffmpeg", args, nullptr))
        return false;
    for (size_t k = 0; k < tracks; ++k) {
        const std::string bytes = ReadAll(folder + "/" + std::to_string(k) + ".raw");
        std::vector<float> samples(bytes.size() / sizeof(float));
        if (!samples.empty())
            std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        sound->push_back(std::move(samples));
    }
    return true;
}

}  // namespace

ChannelReading ReadChannel(const std::vector<float>& interleaved, int channels, int channel,
                           double rate, double tone, long long frames)
{
    ChannelReading c;
    if (channels <= 0 || channel < 0 || channel >= channels || rate <= 0)
        return c;
    const size_t step = static_cast<size_t>(channels);
    const long long held = static_cast<long long>(interleaved.size() / step);
    frames = frames > 0 && frames < held ? frames : held;
    auto at = [&](long long i) { return double(interleaved[size_t(i) * step + size_t(channel)]); };

    long long previousLoud = -1;
    for (long long i = 0; i < frames; ++i) {
        if (std::fabs(at(i)) < kLoud)
            continue;
        if (c.firstLoud < 0)
            c.firstLoud = i;
        else if (i - previousLoud - 1 > c.longestQuiet)
            c.longestQuiet = i - previousLoud - 1;
        previousLoud = i;
    }
    c.lastLoud = previousLoud;
    if (c.firstLoud < 0)
        return c;

    // Zero crossings, placed between the two samples around them.
    int side = 0;
    double lastZero = -1, firstCrossing = -1, lastCrossing = -1;
    long long crossings = 0;
    for (long long i = c.firstLoud; i <= c.lastLoud; ++i) {
        const double v = at(i);
        if (i > c.firstLoud && (v < 0) != (at(i - 1) < 0))
            lastZero = double(i - 1) + at(i - 1) / (at(i - 1) - v);
        const int now = v >= kCrossing ? 1 : v <= -kCrossing ? -1 : side;
        if (side != 0 && now != side && lastZero >= 0) {
            if (crossings++ == 0)
                firstCrossing = lastZero;
            lastCrossing = lastZero;
        }
        side = now;
    }
    if (crossings >= 2 && lastCrossing > firstCrossing)
        c.frequency = double(crossings - 1) / 2.0 / ((lastCrossing - firstCrossing) / rate);
    if (tone <= 0)
        return c;

    // The sine of the tone that fits best, in any phase (least squares over sine and cosine).
    double ss = 0, cc = 0, sc = 0, xs = 0, xc = 0, energy = 0;
    const double w = 2.0 * kPi * tone / rate;
    for (long long i = c.firstLoud; i <= c.lastLoud; ++i) {
        const double s = std::sin(w * double(i)), k = std::cos(w * double(i)), v = at(i);
        ss += s * s;
        cc += k * k;
        sc += s * k;
        xs += v * s;
        xc += v * k;
        energy += v * v;
    }
    const double det = ss * cc - sc * sc;
    if (det > 0 && energy > 0) {
        const double a = (xs * cc - xc * sc) / det, b = (xc * ss - xs * sc) / det;
        c.toneShare = (a * xs + b * xc) / energy;
    }
    return c;
}

MovieReading ReadMovie(const std::string& path, const std::vector<std::vector<double>>& tones,
                       double seconds)
{
    MovieReading m;
    std::string text;
    if (!RunTool("/usr/bin/ffprobe",
                 {"-v", "error", "-count_frames", "-show_entries",
                  "stream=codec_type,codec_name,width,height,r_frame_rate,duration,nb_read_frames,"
                  "sample_rate,channels,channel_layout:format=format_name:format_tags=major_brand",
                  "-of", "compact", path},
                 &text))
        return m;
    for (const auto& s : Sections(text)) {
        auto field = [&](const char* key) {
            const auto it = s.find(key);
            return it == s.end() ? std::string() : it->second;
        };
        if (s.at("") == "format") {
            m.container = Container(s);
        } else if (field("codec_type") == "video" && m.videoFrames < 0) {
            m.videoCodec = field("codec_name");
            m.width = std::atoi(field("width").c_str());
            m.height = std::atoi(field("height").c_str());
            m.frameRate = Rate(field("r_frame_rate"));
            m.videoSeconds = std::atof(field("duration").c_str());
            m.videoFrames = std::atol(field("nb_read_frames").c_str());
        } else if (field("codec_type") == "audio") {
            TrackReading t;
            t.codec = field("codec_name");
            t.rate = std::atoi(field("sample_rate").c_str());
            t.channels = std::atoi(field("channels").c_str());
            t.layout = field("channel_layout");
            m.tracks.push_back(t);
        }
    }
    m.readable = true;
    if (m.tracks.empty())
        return m;

    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/ovt-sound-XXXXXX";
    std::vector<std::vector<float>> sound;
    const bool decoded = mkdtemp(&folder[0]) && DecodeSound(path, m.tracks.size(), folder, &sound);
    RemoveTree(folder);
    if (!decoded) {
        m.readable = false;
        return m;
    }
    for (size_t k = 0; k < m.tracks.size(); ++k) {
        TrackReading& t = m.tracks[k];
        if (t.channels <= 0)
            continue;
        t.samples = static_cast<long long>(sound[k].size() / static_cast<size_t>(t.channels));
        const long long range = static_cast<long long>(std::floor(seconds * t.rate + 1e-6));
        for (int c = 0; c < t.channels; ++c) {
            const bool asked = k < tones.size() && size_t(c) < tones[k].size();
            t.channel.push_back(ReadChannel(sound[k], t.channels, c, t.rate,
                                            asked ? tones[k][size_t(c)] : 0.0, range));
        }
    }
    return m;
}

}  // namespace standin

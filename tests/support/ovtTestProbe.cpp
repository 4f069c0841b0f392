/*
 * Movies are read back by running ffprobe and ffmpeg through RunCapture and turning their standard
 * output into maps, bytes or floats. Probe builds the key-to-value map that the stream and time
 * code lookups search, so one ffprobe run serves many questions. Error output is discarded and no
 * exit status is asked for, so a tool that prints nothing shows up as an empty result.
 */
#include "ovtTestProbe.h"

#include <cmath>
#include <cstring>
#include <sstream>

#include "ovtTestProcess.h"

namespace ovttest {

std::map<std::string, std::string> Probe(const std::string& path)
{
    std::map<std::string, std::string> values;
    const std::string text = RunCapture({"/usr/bin/ffprobe", "-v", "error", "-count_frames",
                                         "-show_streams", "-show_format", "-of", "flat", path});
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // The first '=' splits the line, so a value may hold more of them:
        // streams.stream.0.codec_name="h264" is stored as h264 under streams.stream.0.codec_name.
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

std::vector<std::string> StreamKinds(const std::map<std::string, std::string>& probe)
{
    std::vector<std::string> kinds;
    // Stream numbers run from 0 without gaps, so the first missing codec_type ends the list.
    for (int i = 0;; ++i) {
        auto type = probe.find("streams.stream." + std::to_string(i) + ".codec_type");
        if (type == probe.end())
            return kinds;
        kinds.push_back(type->second);
    }
}

std::string StreamField(const std::map<std::string, std::string>& probe, const std::string& kind,
                        const std::string& field)
{
    const std::vector<std::string> kinds = StreamKinds(probe);
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] != kind)
            continue;
        // Only the first stream of the kind is asked; a later one that has the field is not tried.
        auto it = probe.find("streams.stream." + std::to_string(i) + "." + field);
        return it == probe.end() ? std::string() : it->second;
    }
    return std::string();
}

std::string Timecode(const std::map<std::string, std::string>& probe)
{
    auto it = probe.find("format.tags.timecode");
    if (it != probe.end() && !it->second.empty())
        return it->second;
    return StreamField(probe, "video", "tags.timecode");
}

std::vector<unsigned char> FrameRgb(const std::string& path, int index, const std::string& matrix,
                                    const std::string& pixelFormat)
{
    // The backslash keeps the comma inside eq() from ending the select filter; no shell is
    // involved, so ffmpeg receives it as written. Frames count from 0.
    const std::string filter =
        "select=eq(n\\," + std::to_string(index) + "),scale=in_color_matrix=" + matrix;
    const std::string raw =
        RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-vf", filter, "-frames:v", "1",
                    "-f", "rawvideo", "-pix_fmt", pixelFormat, "-"});
    return std::vector<unsigned char>(raw.begin(), raw.end());
}

std::vector<float> AudioSamples(const std::string& path, int stream)
{
    const std::string raw =
        RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-map",
                    "0:a:" + std::to_string(stream), "-f", "f32le", "-acodec", "pcm_f32le", "-"});
    // The division drops trailing bytes that do not fill a whole float.
    std::vector<float> samples(raw.size() / sizeof(float));
    if (!samples.empty())
        std::memcpy(samples.data(), raw.data(), samples.size() * sizeof(float));
    return samples;
}

double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double se = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
    }
    const double mse = se / static_cast<double>(a.size());
    // Identical pictures would divide by zero, hence the fixed 99. If every byte differs by 1, mse
    // is 1 and the result about 48.13 dB.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace ovttest

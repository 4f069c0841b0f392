// hostlike_export: what an export costs a host whose frames are already rendered. Frames (and the
// audio) are prepared in memory before the clock starts, then go through the engine's public
// session calls, as a host's plug-in would make them. The same frames, already in the encoder's
// input layout, can instead be fed to a stock encoder command, to time the encoder alone.
//
//   hostlike_export export  -codec prores_hq|h264|hap -size WxH -frames N [--audio] -out movie
//   hostlike_export encoder -codec ... -size WxH -frames N [-audio-raw file] [-pipe-bytes N]
//                           -- encoder args...
// (-pipe-bytes enlarges the encoder's input pipe, to see what a larger pipe would give.)
//
// Prints "seconds <wall time>" and, for an export, "search <seconds>" (the encoder search a host
// makes once per process, before the clock starts), "phases <start> <frames> <end>" (seconds spent
// starting the encoders, feeding the frames and samples, and ending the export), "movie <path>"
// and "log <session log>".
// Exit code 0 on success, 1 when the export or the encoder failed, 2 on a usage error.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Fraction64.h"
#include "TestFFmpeg.h"
#include "kzErrorHandler.h"
#include "ovtExportRun.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"
#include "wxCodecPixConv.h"
#include "wxUI/bvWXUtils.h"

extern char** environ;

namespace {

constexpr int kRate = 25;
constexpr int kSampleRate = 48000;
constexpr int kChannels = 2;
// Distinct frames rendered before the clock starts; the export cycles through them.
constexpr size_t kRenderedFrames = 8;

struct Road {
    OVTCODECS codec = OVT_CODEC_NONE;
    uint64_t width = 0, height = 0;
    long frames = 0;
    // 16-bit A,R,G,B frames for every codec but the x26x family, which gets 8-bit A,R,G,B: what
    // the desktop export hands the engine.
    bool deep() const { return codec != OVT_CODEC_H264; }
    uint64_t rowBytes() const { return width * (deep() ? 8 : 4); }
    uint64_t frameBytes() const { return rowBytes() * height; }
    uint64_t samples() const { return uint64_t(frames) * kSampleRate / kRate; }
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Host-layout frames: gradients with a diagonal band that moves from frame to frame.
std::vector<std::vector<uint8_t>> RenderFrames(const Road& road)
{
    std::vector<std::vector<uint8_t>> frames(kRenderedFrames);
    const uint64_t w = road.width, h = road.height;
    for (size_t f = 0; f < frames.size(); ++f) {
        std::vector<uint8_t>& frame = frames[f];
        frame.resize(road.frameBytes());
        for (uint64_t y = 0; y < h; ++y) {
            for (uint64_t x = 0; x < w; ++x) {
                const uint64_t band = ((x + y + f * 37) / 24) % 2;
                const uint32_t a = 32768;
                const uint32_t r = uint32_t(x * 32768 / w);
                const uint32_t g = uint32_t(y * 32768 / h);
                const uint32_t b = band ? 30000 : uint32_t(f * 32768 / kRenderedFrames);
                if (road.deep()) {
                    uint16_t* p = reinterpret_cast<uint16_t*>(&frame[y * road.rowBytes()]) + 4 * x;
                    p[0] = uint16_t(a);
                    p[1] = uint16_t(r);
                    p[2] = uint16_t(g);
                    p[3] = uint16_t(b);
                } else {
                    uint8_t* p = &frame[y * road.rowBytes() + 4 * x];
                    p[0] = 255;
                    p[1] = uint8_t(r >> 7);
                    p[2] = uint8_t(g >> 7);
                    p[3] = uint8_t(b >> 7);
                }
            }
        }
    }
    return frames;
}

// The bytes the session writes into the encoder for one host frame: 16-bit frames converted as
// conversion kinds 0 and 1 do, packed 8-bit rows read one channel on, closed by an opaque byte.
std::vector<uint8_t> EncoderInput(const Road& road, const std::vector<uint8_t>& frame, bool prores)
{
    std::vector<uint8_t> out(road.frameBytes());
    if (road.deep()) {
        ovtpix::ConvertArgb16ToRgba64(frame.data(), int64_t(road.rowBytes()), road.width,
                                      road.height, out.data(), prores);
    } else if (!out.empty()) {
        std::memcpy(out.data(), frame.data() + 1, out.size() - 1);
        out.back() = 0xFF;
    }
    return out;
}

// Interleaved stereo 16-bit tones for the whole export.
std::vector<int16_t> RenderAudio(const Road& road)
{
    std::vector<int16_t> samples(road.samples() * kChannels);
    for (uint64_t i = 0; i < road.samples(); ++i) {
        const double t = double(i) / kSampleRate;
        samples[2 * i] = int16_t(12000.0 * std::sin(2 * M_PI * 440.0 * t));
        samples[2 * i + 1] = int16_t(9000.0 * std::sin(2 * M_PI * 660.0 * t));
    }
    return samples;
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

int RunExport(const Road& road, bool audio, const std::string& outPath)
{
    const std::vector<std::vector<uint8_t>> frames = RenderFrames(road);
    const std::vector<int16_t> samples = audio ? RenderAudio(road) : std::vector<int16_t>();

    wxStart(false, false, true, false, "Ovelta", "Brenvik");
    auto host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, true, true);
    host->writeLog = true;  // the session log holds the encoder command lines

    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_Default(&record);
    ovtOS_SetSlot(&record, OVT_OS_WAS_RESET, 0);
    ovtOS_ChangePluginExt(&record, OVT_PLUGIN_MOV);
    ovtOS_ChangeHost(&record, OVT_HOST_DESKTOP);
    ovtOS_SetSlot(&record, OVT_OS_VIDEO_CODEC, road.codec);
    ovtOS_Seal(&record);

    // A host searches for its encoder once per process (at its first export or when the settings
    // dialog opens); every later export finds the answer cached. The search is timed apart, so
    // that the export's own figure is what each export costs.
    const auto searchStart = std::chrono::steady_clock::now();
    (void)TestFFmpeg::getInstance(wxString(host->GetFFmpegFolder()), host->errorHandler)
        ->findFFmpeg(false);
    const double search = Seconds(searchStart);

    const auto start = std::chrono::steady_clock::now();
    wxCodec* codec = ovtExportRun::NewSession(host.get(), nullptr);
    ovtExportRun run(host.get(), codec);
    auto info = std::make_unique<wxCodecInfo>();
    codec->info = info.get();
    ovtOS_ToCodecInfo(&record, info.get(), false);
    wxCodecInfo_SetInfo(info.get());
    *info->frameRate = Fraction64(kRate, 1);
    info->fps = float(kRate);
    info->deepSource = road.deep();
    info->deepHost = road.deep();
    info->deepOutput = road.deep();
    info->hasAudio = audio;
    info->hasVideo = 1;
    info->width = int(road.width);
    info->height = int(road.height);
    info->frameCount = road.frames;
    info->bytesPerSample = 2;
    info->channels = kChannels;
    info->sampleType = 2;
    info->sampleRate = kSampleRate;

    const PIXEL_FORMAT format = road.deep() ? PIXEL_FORMAT_RGBA64 : PIXEL_FORMAT_ARGB;
    std::vector<uint8_t> pixBuffer;
    auto update = [&](const std::vector<uint8_t>& frame) {
        codec->UpdatePxConv(road.width, road.height, int64_t(road.rowBytes()), 1,
                            reinterpret_cast<char*>(const_cast<uint8_t*>(frame.data())), false,
                            false, false, format, PIXEL_FORMAT_NONE);
        if (codec->NeedsPixBuffer()) {
            if (pixBuffer.size() < codec->pixBufferSize)
                pixBuffer.resize(codec->pixBufferSize);
            codec->SetPixBuffer(pixBuffer.data(), pixBuffer.size());
        }
    };
    update(frames[0]);

    ovtOS_ToCodecInfo(&record, info.get(), false);
    bool failed = !run.Begin(wxString::FromUTF8(outPath.c_str()), wxString()) || !run.StartVideo();
    const double launched = Seconds(start);

    const uint64_t perFrame = road.samples() / uint64_t(std::max(road.frames, 1L));
    uint64_t samplesSent = 0;
    for (long i = 0; !failed && i < road.frames && !codec->HasError(); ++i) {
        update(frames[size_t(i) % frames.size()]);
        failed = !codec->WriteFrames();
        if (audio && !failed) {
            const uint64_t n = i + 1 == road.frames ? road.samples() - samplesSent : perFrame;
            failed = !codec->WriteSound(&samples[samplesSent * kChannels], (unsigned long)n,
                                        n * kChannels * sizeof(int16_t));
            samplesSent += n;
        }
    }
    const double fed = Seconds(start);
    codec->EndCompression();
    const double seconds = Seconds(start);

    failed = failed || codec->HasError();
    std::printf("seconds %.6f\nsearch %.6f\nphases %.6f %.6f %.6f\nmovie %s\nlog %s\n", seconds,
                search, launched, fed - launched, seconds - fed,
                codec->outputPath.utf8_str().data(), codec->logPath.utf8_str().data());
    if (failed)
        std::fprintf(stderr, "hostlike_export: the export failed: %s\n",
                     codec->errorHandler->lastError.Get().utf8_str().data());
    host->currentCodec = nullptr;
    delete codec;
    host.reset();
    wxEnd();
    return failed ? 1 : 0;
}

int RunEncoder(const Road& road, const std::string& audioRaw, long pipeBytes,
               std::vector<std::string> args)
{
    const std::vector<std::vector<uint8_t>> frames = RenderFrames(road);
    std::vector<std::vector<uint8_t>> input;
    for (const std::vector<uint8_t>& f : frames)
        input.push_back(EncoderInput(road, f, road.codec == OVT_CODEC_PRORES_HQ));
    if (!audioRaw.empty()) {
        const std::vector<int16_t> samples = RenderAudio(road);
        FILE* file = std::fopen(audioRaw.c_str(), "wb");
        const size_t bytes = samples.size() * sizeof(int16_t);
        if (!file || std::fwrite(samples.data(), 1, bytes, file) != bytes ||
            std::fclose(file) != 0) {
            std::fprintf(stderr, "hostlike_export: cannot write %s\n", audioRaw.c_str());
            return 1;
        }
    }

    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return 1;
    if (pipeBytes > 0 && fcntl(fds[1], F_SETPIPE_SZ, int(pipeBytes)) < 0)
        std::fprintf(stderr, "hostlike_export: pipe size %ld refused: %s\n", pipeBytes,
                     std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    bool fed = rc == 0;
    for (long i = 0; fed && i < road.frames; ++i) {
        const std::vector<uint8_t>& f = input[size_t(i) % input.size()];
        fed = WriteAll(fds[1], f.data(), f.size());
    }
    close(fds[1]);
    int status = 0;
    if (rc == 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    const double seconds = Seconds(start);
    std::printf("seconds %.6f\n", seconds);
    if (rc != 0 || !fed || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "hostlike_export: the encoder failed (%s)\n",
                     rc != 0 ? std::strerror(rc) : "exit status");
        return 1;
    }
    return 0;
}

int Usage(const char* why)
{
    std::fprintf(stderr,
                 "hostlike_export: %s\n"
                 "usage: hostlike_export export  -codec prores_hq|h264|hap -size WxH -frames N "
                 "[--audio] -out movie\n"
                 "       hostlike_export encoder -codec ... -size WxH -frames N [-audio-raw file] "
                 "[-pipe-bytes N] -- encoder args...\n",
                 why);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    signal(SIGPIPE, SIG_IGN);  // a dead encoder shows as a failed write
    if (argc < 2)
        return Usage("no mode");
    const std::string mode = argv[1];
    Road road;
    bool audio = false;
    std::string out, audioRaw;
    long pipeBytes = 0;
    std::vector<std::string> encoderArgs;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--") {
            encoderArgs.assign(argv + i + 1, argv + argc);
            break;
        } else if (a == "--audio") {
            audio = true;
        } else if (a == "-codec" && hasValue) {
            const std::string c = argv[++i];
            road.codec = c == "prores_hq" ? OVT_CODEC_PRORES_HQ
                         : c == "h264"    ? OVT_CODEC_H264
                         : c == "hap"     ? OVT_CODEC_HAP
                                          : OVT_CODEC_NONE;
        } else if (a == "-size" && hasValue) {
            unsigned long w = 0, h = 0;
            if (std::sscanf(argv[++i], "%lux%lu", &w, &h) != 2)
                return Usage("-size needs WxH");
            road.width = w;
            road.height = h;
        } else if (a == "-frames" && hasValue) {
            road.frames = std::atol(argv[++i]);
        } else if (a == "-out" && hasValue) {
            out = argv[++i];
        } else if (a == "-audio-raw" && hasValue) {
            audioRaw = argv[++i];
        } else if (a == "-pipe-bytes" && hasValue) {
            pipeBytes = std::atol(argv[++i]);
        } else {
            return Usage(("unknown argument " + a).c_str());
        }
    }
    if (road.codec == OVT_CODEC_NONE)
        return Usage("-codec needs prores_hq, h264 or hap");
    if (road.width == 0 || road.height == 0 || road.width > 16384 || road.height > 16384 ||
        road.frames <= 0)
        return Usage("-size and -frames need positive values");
    if (mode == "export") {
        if (out.empty())
            return Usage("-out is required");
        return RunExport(road, audio, out);
    }
    if (mode == "encoder") {
        if (encoderArgs.empty() || encoderArgs[0].empty() || encoderArgs[0][0] != '/')
            return Usage("the encoder command must start with an absolute path");
        return RunEncoder(road, audioRaw, pipeBytes, encoderArgs);
    }
    return Usage("the mode is export or encoder");
}

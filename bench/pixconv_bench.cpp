// Frame conversion throughput for each conversion kind at HD and UHD sizes: every instruction-set
// path of the engine, swscale doing the same layout change on one thread, and a plain memcpy of
// the same number of destination bytes. Kinds that write the host's rows as they are (2, 7, 8, 9,
// 10, 13) convert nothing and are represented by the memcpy lines. A summary at the end sets the
// path the engine uses against swscale and memcpy.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "wxCodecPixConv.h"

namespace {

using ovtpix::ConvPath;

// Source and destination buffers of one benchmark, rows packed without padding. Both are allocated
// and written once in the constructor, so none of that cost falls inside a timed loop.
struct Frame {
    uint64_t width, height;
    uint64_t srcBytesPerPixel, dstBytesPerPixel;
    std::vector<uint8_t> src, dst;
    Frame(uint64_t w, uint64_t h, uint64_t srcBpp, uint64_t dstBpp)
        : width(w), height(h), srcBytesPerPixel(srcBpp), dstBytesPerPixel(dstBpp),
          src(w * h * srcBpp), dst(w * h * dstBpp)
    {
        // A repeatable byte pattern, the same on each run: 7, 38, 69 and so on, wrapping at 256
        // (index 9 gives 286, stored as 30). As 31 is odd, all 256 byte values occur before the
        // pattern repeats.
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 31 + 7);
    }
    int64_t rowBytes() const { return int64_t(width * srcBytesPerPixel); }
};

// One conversion kind: its engine call, and the swscale formats of the same layout change.
struct Kind {
    // First part of the benchmark's registered name; PrintSummary builds the same name again to
    // find the result.
    const char* name;
    // Average bytes per pixel over all planes. Kind12 writes 4: two for luma, and one for each of
    // the two chroma planes, which hold a 2-byte sample for every second pixel.
    uint64_t srcBpp, dstBpp;
    std::function<void(ConvPath, Frame&)> convert;
    AVPixelFormat swsSrc, swsDst;
    // Read only by Swscale; the engine call fixes its own arguments inside the lambda.
    bool flip;
};

const std::vector<Kind>& Kinds()
{
    // Static because the benchmarks registered in main keep references to these elements and use
    // them after the registering loop has ended.
    static const std::vector<Kind> kinds = {
        // swscale has no A,R,G,B 16-bit layout; B,G,R,A to R,G,B,A is the same word shuffle.
        {"Kind0_Argb16ToRgba64", 8, 8,
         [](ConvPath p, Frame& f) {
             ovtpix::ConvertArgb16ToRgba64(p, f.src.data(), f.rowBytes(), f.width, f.height,
                                           f.dst.data(), false);
         },
         AV_PIX_FMT_BGRA64LE, AV_PIX_FMT_RGBA64LE, false},
        {"Kind1_Argb16ToRgba64ProRes", 8, 8,
         [](ConvPath p, Frame& f) {
             ovtpix::ConvertArgb16ToRgba64(p, f.src.data(), f.rowBytes(), f.width, f.height,
                                           f.dst.data(), true);
         },
         AV_PIX_FMT_BGRA64LE, AV_PIX_FMT_RGBA64LE, false},
        {"Kind3_Argb8ToRgba64", 4, 8,
         [](ConvPath p, Frame& f) {
             ovtpix::ConvertArgb8ToRgba64(p, f.src.data(), f.rowBytes(), f.width, f.height,
                                          f.dst.data(), false);
         },
         AV_PIX_FMT_ARGB, AV_PIX_FMT_RGBA64LE, false},
        {"Kind4_Argb8ToRgba64ProRes", 4, 8,
         [](ConvPath p, Frame& f) {
             ovtpix::ConvertArgb8ToRgba64(p, f.src.data(), f.rowBytes(), f.width, f.height,
                                          f.dst.data(), true);
         },
         AV_PIX_FMT_ARGB, AV_PIX_FMT_RGBA64LE, false},
        {"Kind11_Bgra8ToRgba64ProResFlipped", 4, 8,
         [](ConvPath p, Frame& f) {
             ovtpix::ConvertBgra8ToRgba64ProRes(p, f.src.data(), f.rowBytes(), f.width, f.height,
                                                f.dst.data(), true);
         },
         AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA64LE, true},
        {"Kind12_Yuyv8ToYuv422p10", 2, 4,
         [](ConvPath p, Frame& f) {
             ovtpix::ConvertYuyv8ToYuv422p10(p, f.src.data(), f.rowBytes(), f.width, f.height,
                                             f.dst.data());
         },
         AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV422P10LE, false},
    };
    return kinds;
}

void SetBytes(benchmark::State& state, const Frame& f)
{
    // Counts destination bytes, not source bytes, so that kinds which widen their pixels compare
    // fairly with memcpy. Kind3 at 1920x1080 reads 4 bytes per pixel but counts 1920 * 1080 * 8 =
    // 16588800 per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.dst.size()));
}

// Ranges 0 and 1 are width and height, in the order main passes them to Args.
uint64_t W(const benchmark::State& state) { return uint64_t(state.range(0)); }
uint64_t H(const benchmark::State& state) { return uint64_t(state.range(1)); }

void Memcpy(benchmark::State& state, uint64_t bytesPerPixel)
{
    Frame f(W(state), H(state), bytesPerPixel, bytesPerPixel);
    for (auto _ : state) {
        std::memcpy(f.dst.data(), f.src.data(), f.dst.size());
        // These two calls make the compiler treat the output as used and memory as changed;
        // without them it could drop the copy, whose result is not read.
        benchmark::DoNotOptimize(f.dst.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, f);
}

void Engine(benchmark::State& state, const Kind& kind, ConvPath path)
{
    // The path is passed in explicitly, so each supported one can be timed and not just the one
    // the engine would pick.
    Frame f(W(state), H(state), kind.srcBpp, kind.dstBpp);
    for (auto _ : state) {
        kind.convert(path, f);
        benchmark::DoNotOptimize(f.dst.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, f);
}

// swscale on one thread, same sizes, no scaling; flipped kinds read through a negative stride.
void Swscale(benchmark::State& state, const Kind& kind)
{
    Frame f(W(state), H(state), kind.srcBpp, kind.dstBpp);
    const int w = int(f.width), h = int(f.height);
    // The context is allocated empty and filled by option name because the thread count, like the
    // formats, has to be set before sws_init_context.
    SwsContext* ctx = sws_alloc_context();
    av_opt_set_int(ctx, "srcw", w, 0);
    av_opt_set_int(ctx, "srch", h, 0);
    av_opt_set_int(ctx, "src_format", kind.swsSrc, 0);
    av_opt_set_int(ctx, "dstw", w, 0);
    av_opt_set_int(ctx, "dsth", h, 0);
    av_opt_set_int(ctx, "dst_format", kind.swsDst, 0);
    av_opt_set_int(ctx, "sws_flags", SWS_POINT, 0);
    av_opt_set_int(ctx, "threads", 1, 0);
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
        sws_freeContext(ctx);
        // A run marked as failed is skipped by SummaryReporter, so its swscale column shows 0.00.
        state.SkipWithError("swscale cannot do this conversion");
        return;
    }
    const int srcStride = int(f.rowBytes());
    const uint8_t* srcPlanes[4] = {f.src.data(), nullptr, nullptr, nullptr};
    int srcStrides[4] = {srcStride, 0, 0, 0};
    if (kind.flip) {
        // Starts at the last row and steps backwards. For Kind11 at 1920x1080 the stride is 7680,
        // so reading begins at byte 1079 * 7680 = 8286720. The product is taken in 64 bits.
        srcPlanes[0] = f.src.data() + int64_t(h - 1) * srcStride;
        srcStrides[0] = -srcStride;
    }
    uint8_t* dstPlanes[4] = {f.dst.data(), nullptr, nullptr, nullptr};
    int dstStrides[4] = {w * int(kind.dstBpp), 0, 0, 0};
    if (kind.swsDst == AV_PIX_FMT_YUV422P10LE) {  // the engine's plane layout
        // One buffer holds the three planes back to back. At 1920x1080 luma fills 4147200 bytes,
        // the first chroma plane starts there and the second at 6220800, ending at 8294400, the
        // full size of dst. A chroma row has w / 2 samples of 2 bytes, hence a stride of w.
        dstPlanes[1] = f.dst.data() + 2 * f.width * f.height;
        dstPlanes[2] = f.dst.data() + 3 * f.width * f.height;
        dstStrides[0] = 2 * w;
        dstStrides[1] = dstStrides[2] = w;
    }
    for (auto _ : state) {
        sws_scale(ctx, srcPlanes, srcStrides, 0, h, dstPlanes, dstStrides);
        benchmark::DoNotOptimize(f.dst.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, f);
    sws_freeContext(ctx);
}

// Collects bytes per second by name for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by the full benchmark name with its sizes, such as
    // "Kind12_Yuyv8ToYuv422p10/swscale/1920/1080". A later run with the same name replaces the
    // earlier rate.
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("bytes_per_second");
            if (!r.error_occurred && it != r.counters.end())
                rates[r.benchmark_name()] = it->second.value;
        }
        // The base class still prints the usual console table.
        ConsoleReporter::ReportRuns(runs);
    }
};

// Width, height. Registration and summary both loop over this table, so a size added here shows up
// in both.
const int kSizes[][2] = {{1920, 1080}, {3840, 2160}};

// Must match the suffix the benchmark library appends for the two arguments, "/1920/1080" for the
// first size; otherwise the summary finds no rates.
std::string SizeSuffix(const int* size)
{
    return "/" + std::to_string(size[0]) + "/" + std::to_string(size[1]);
}

void PrintSummary(const SummaryReporter& reporter)
{
    const ConvPath best = ovtpix::BestConvPath();
    std::printf("\nEngine path %s against swscale (one thread) and memcpy of the destination "
                "bytes:\n",
                ovtpix::ConvPathName(best));
    std::printf("%-36s %-10s %9s %9s %9s %8s %9s\n", "kind", "size", "GB/s", "swscale", "x sws",
                "memcpy", "% memcpy");
    for (const Kind& k : Kinds()) {
        for (const int* size : kSizes) {
            const std::string sfx = SizeSuffix(size);
            // Picks the copy that moves as many bytes as the kind writes. Kind12 writes 4 bytes
            // per pixel, so it is set against the 8-bit frame although its samples are 10-bit.
            const std::string memcpyName = k.dstBpp == 8 ? "Memcpy16BitFrame" : "Memcpy8BitFrame";
            auto get = [&](const std::string& name) {
                auto it = reporter.rates.find(name + sfx);
                // A benchmark that failed or was filtered out on the command line has no entry and
                // reads as 0. Rates are in units of 1e9 bytes per second.
                return it == reporter.rates.end() ? 0.0 : it->second / 1e9;
            };
            const double mine = get(std::string(k.name) + "/" + ovtpix::ConvPathName(best));
            const double sws = get(std::string(k.name) + "/swscale");
            const double copy = get(memcpyName);
            // The divisions are guarded, so a missing reference prints 0 instead of dividing by
            // zero. With 12 GB/s for the engine, 3 for swscale and 15 for memcpy, the row shows
            // 4.00 and 80%.
            std::printf("%-36s %-10s %9.2f %9.2f %9.2f %8.2f %8.0f%%\n", k.name,
                        (std::to_string(size[0]) + "x" + std::to_string(size[1])).c_str(), mine,
                        sws, sws > 0 ? mine / sws : 0.0, copy, copy > 0 ? 100 * mine / copy : 0.0);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    auto sizes = [](benchmark::internal::Benchmark* b) {
        for (const int* size : kSizes)
            b->Args({size[0], size[1]});
        b->Unit(benchmark::kMillisecond);
    };
    sizes(benchmark::RegisterBenchmark("Memcpy16BitFrame",
                                       [](benchmark::State& s) { Memcpy(s, 8); }));
    sizes(
        benchmark::RegisterBenchmark("Memcpy8BitFrame", [](benchmark::State& s) { Memcpy(s, 4); }));
    // The kind is captured by reference, which holds because Kinds() returns a static vector; the
    // path is a loop variable and is captured by value.
    for (const Kind& k : Kinds()) {
        for (ConvPath p : ovtpix::SupportedConvPaths())
            sizes(benchmark::RegisterBenchmark(
                (std::string(k.name) + "/" + ovtpix::ConvPathName(p)).c_str(),
                [&k, p](benchmark::State& s) { Engine(s, k, p); }));
        sizes(benchmark::RegisterBenchmark((std::string(k.name) + "/swscale").c_str(),
                                           [&k](benchmark::State& s) { Swscale(s, k); }));
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows; anything left over ends the program with code 1
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Comes after the run, since the reporter's rates are filled in while the benchmarks report.
    PrintSummary(reporter);
    benchmark::Shutdown();
    return 0;
}

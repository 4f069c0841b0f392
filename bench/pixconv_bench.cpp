// Frame conversion throughput for each conversion kind at HD and UHD sizes, next to a plain
// memcpy of the same number of destination bytes. Kinds that write the host's rows as they are
// (2, 7, 8, 9, 10, 13) convert nothing and are represented by the memcpy line.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "wxCodecPixConv.h"

namespace {

struct Frame {
    uint64_t width, height;
    uint64_t srcBytesPerPixel, dstBytesPerPixel;
    std::vector<uint8_t> src, dst;
    Frame(uint64_t w, uint64_t h, uint64_t srcBpp, uint64_t dstBpp)
        : width(w), height(h), srcBytesPerPixel(srcBpp), dstBytesPerPixel(dstBpp),
          src(w * h * srcBpp), dst(w * h * dstBpp)
    {
        for (size_t i = 0; i < src.size(); ++i)
            src[i] = uint8_t(i * 31 + 7);
    }
    int64_t rowBytes() const { return int64_t(width * srcBytesPerPixel); }
};

void SetBytes(benchmark::State& state, const Frame& f)
{
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(f.dst.size()));
}

uint64_t W(const benchmark::State& state) { return uint64_t(state.range(0)); }
uint64_t H(const benchmark::State& state) { return uint64_t(state.range(1)); }

void BM_Memcpy16BitFrame(benchmark::State& state)
{
    Frame f(W(state), H(state), 8, 8);
    for (auto _ : state) {
        std::memcpy(f.dst.data(), f.src.data(), f.dst.size());
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

void BM_Memcpy8BitFrame(benchmark::State& state)
{
    Frame f(W(state), H(state), 4, 4);
    for (auto _ : state) {
        std::memcpy(f.dst.data(), f.src.data(), f.dst.size());
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

// Kinds 0 (plain) and 1 (ProRes scale).
void BM_Kind0_Argb16ToRgba64(benchmark::State& state)
{
    Frame f(W(state), H(state), 8, 8);
    for (auto _ : state) {
        ovtpix::ConvertArgb16ToRgba64(f.src.data(), f.rowBytes(), f.width, f.height, f.dst.data(),
                                      false);
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

void BM_Kind1_Argb16ToRgba64ProRes(benchmark::State& state)
{
    Frame f(W(state), H(state), 8, 8);
    for (auto _ : state) {
        ovtpix::ConvertArgb16ToRgba64(f.src.data(), f.rowBytes(), f.width, f.height, f.dst.data(),
                                      true);
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

// Kinds 3 (x257) and 4 (ProRes scale).
void BM_Kind3_Argb8ToRgba64(benchmark::State& state)
{
    Frame f(W(state), H(state), 4, 8);
    for (auto _ : state) {
        ovtpix::ConvertArgb8ToRgba64(f.src.data(), f.rowBytes(), f.width, f.height, f.dst.data(),
                                     false);
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

void BM_Kind4_Argb8ToRgba64ProRes(benchmark::State& state)
{
    Frame f(W(state), H(state), 4, 8);
    for (auto _ : state) {
        ovtpix::ConvertArgb8ToRgba64(f.src.data(), f.rowBytes(), f.width, f.height, f.dst.data(),
                                     true);
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

void BM_Kind11_Bgra8ToRgba64ProResFlipped(benchmark::State& state)
{
    Frame f(W(state), H(state), 4, 8);
    for (auto _ : state) {
        ovtpix::ConvertBgra8ToRgba64ProRes(f.src.data(), f.rowBytes(), f.width, f.height,
                                           f.dst.data(), true);
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

void BM_Kind12_Yuyv8ToYuv422p10(benchmark::State& state)
{
    Frame f(W(state), H(state), 2, 4);
    for (auto _ : state) {
        ovtpix::ConvertYuyv8ToYuv422p10(f.src.data(), f.rowBytes(), f.width, f.height,
                                        f.dst.data());
        benchmark::DoNotOptimize(f.dst.data());
    }
    SetBytes(state, f);
}

#define OVT_SIZES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)

BENCHMARK(BM_Memcpy16BitFrame) OVT_SIZES;
BENCHMARK(BM_Memcpy8BitFrame) OVT_SIZES;
BENCHMARK(BM_Kind0_Argb16ToRgba64) OVT_SIZES;
BENCHMARK(BM_Kind1_Argb16ToRgba64ProRes) OVT_SIZES;
BENCHMARK(BM_Kind3_Argb8ToRgba64) OVT_SIZES;
BENCHMARK(BM_Kind4_Argb8ToRgba64ProRes) OVT_SIZES;
BENCHMARK(BM_Kind11_Bgra8ToRgba64ProResFlipped) OVT_SIZES;
BENCHMARK(BM_Kind12_Yuyv8ToYuv422p10) OVT_SIZES;

}  // namespace

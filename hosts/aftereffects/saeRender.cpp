// A render as After Effects runs one through an output module: the output file, the start, every
// frame with the sound that belongs before it, and the end.
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "saeHost.h"
#include "saeSuites.h"

namespace sae {

namespace {

// Sample frames of the sound up to the start of video frame `frame`.
uint64_t SamplesBefore(long long frame, const Composition& comp, double rate)
{
    if (comp.rateNum <= 0)
        return 0;
    const long double seconds = static_cast<long double>(frame) * comp.rateDen / comp.rateNum;
    return static_cast<uint64_t>(seconds * rate + 1e-6L);
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

}  // namespace

RenderResult Host::Render(RenderQueueItem* item, OutputModule* module, const std::string& path,
                          const PictureStyle& style)
{
    RenderResult result;
    const IOModule* io = IOOf(module);
    if (!io) {
        result.startAdding = A_Err_PARAMETER;
        return result;
    }
    const AEIO_FunctionBlock4& block = io->block;
    AEIO_BasicData data = BasicData(module);
    AEIO_OutSpecH spec = reinterpret_cast<AEIO_OutSpecH>(module);
    const Composition& comp = item->comp;
    const OutputSettings& settings = module->settings;
    module->path = path;

    const std::vector<A_UTF16Char> path16 = ToUTF16(path);
    result.setOutputFile = block.AEIO_SetOutputFile(&data, spec, path16.data());
    result.startAdding = block.AEIO_StartAdding(&data, spec, 0);

    // Frames: 16 bits per channel above 32 bits per pixel, rows as long as asked.
    const bool deep = settings.depth > 32;
    const long rowBytes = static_cast<long>(comp.width) * (deep ? 8 : 4) + settings.rowPadding;
    std::unique_ptr<unsigned char, FreeDeleter> pixels(static_cast<unsigned char*>(std::malloc(
        static_cast<size_t>(rowBytes) * static_cast<size_t>(comp.height > 0 ? comp.height : 1))));
    PF_LayerDef world = {};
    world.world_flags = deep ? PF_WorldFlag_DEEP : 0;
    world.data = pixels.get();
    world.rowbytes = static_cast<A_long>(rowBytes);
    world.width = comp.width;
    world.height = comp.height;
    world.extent_hint = A_LRect{0, 0, comp.width, comp.height};
    world.pix_aspect_ratio = PF_RationalScale{settings.pixelAspect.num, settings.pixelAspect.den};
    const A_LPoint origin = {0, 0};

    const bool sound = settings.soundRate > 0.0;
    const int chunkFrames = settings.audioChunkFrames > 0 ? settings.audioChunkFrames : 1;
    for (int i = 0;
         result.startAdding == A_Err_NONE && result.firstFailure == A_Err_NONE && i < comp.frames;
         ++i) {
        // The sound of the next frames goes in before them, a chunk at a time.
        if (sound && i % chunkFrames == 0) {
            const long long last = std::min<long long>(i + chunkFrames, comp.frames);
            const uint64_t from = SamplesBefore(i, comp, settings.soundRate);
            const uint64_t to = SamplesBefore(last, comp, settings.soundRate);
            if (to > from) {
                const std::vector<unsigned char> samples =
                    MakeSamples(from, to - from, settings.channels, settings.soundRate,
                                settings.sampleSize, settings.encoding);
                const A_Time start = {static_cast<A_long>(from),
                                      static_cast<A_u_long>(settings.soundRate)};
                const A_Err err = block.AEIO_AddSoundChunk(
                    &data, spec, &start, static_cast<A_u_long>(to - from), samples.data());
                if (err != A_Err_NONE) {
                    result.firstFailure = err;
                    break;
                }
                result.samplesDelivered += to - from;
            }
        }
        FillFrame(pixels.get(), rowBytes, comp.width, comp.height, deep, i, style);
        const A_Err err =
            block.AEIO_AddFrame(&data, spec, i, comp.frames, &world, &origin, 0, nullptr);
        if (err != A_Err_NONE) {
            result.firstFailure = err;
            break;
        }
        ++result.framesDelivered;
    }
    // After Effects ends every render it started, also one that failed on the way.
    result.endAdding = block.AEIO_EndAdding(&data, spec, 0);
    return result;
}

}  // namespace sae

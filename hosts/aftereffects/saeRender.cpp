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

A_Err Host::StartRender(OutputModule* module, const std::string& path, A_Err* setOutputFile)
{
    const IOModule* io = IOOf(module);
    if (!io)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    AEIO_OutSpecH spec = reinterpret_cast<AEIO_OutSpecH>(module);
    module->path = path;
    const std::vector<A_UTF16Char> path16 = ToUTF16(path);
    const A_Err fileErr = io->block.AEIO_SetOutputFile(&data, spec, path16.data());
    if (setOutputFile)
        *setOutputFile = fileErr;
    return io->block.AEIO_StartAdding(&data, spec, 0);
}

A_Err Host::AddFrame(OutputModule* module, int index, const PF_LayerDef* frame)
{
    const IOModule* io = IOOf(module);
    RenderQueueItem* item = ItemOfModule(module);
    if (!io || !item)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    const A_LPoint origin = {0, 0};
    return io->block.AEIO_AddFrame(&data, reinterpret_cast<AEIO_OutSpecH>(module), index,
                                   item->comp.frames, frame, &origin, 0, nullptr);
}

A_Err Host::AddSound(OutputModule* module, uint64_t first, uint64_t count)
{
    const IOModule* io = IOOf(module);
    if (!io)
        return A_Err_PARAMETER;
    const OutputSettings& s = module->settings;
    AEIO_BasicData data = BasicData(module);
    const std::vector<unsigned char> samples =
        MakeSamples(first, count, s.channels, s.soundRate, s.sampleSize, s.encoding);
    const A_Time start = {static_cast<A_long>(first), static_cast<A_u_long>(s.soundRate)};
    return io->block.AEIO_AddSoundChunk(&data, reinterpret_cast<AEIO_OutSpecH>(module), &start,
                                        static_cast<A_u_long>(count), samples.data());
}

A_Err Host::EndRender(OutputModule* module)
{
    const IOModule* io = IOOf(module);
    if (!io)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    return io->block.AEIO_EndAdding(&data, reinterpret_cast<AEIO_OutSpecH>(module), 0);
}

RenderResult Host::Render(RenderQueueItem* item, OutputModule* module, const std::string& path,
                          const PictureStyle& style)
{
    RenderResult result;
    if (!IOOf(module) || ItemOfModule(module) != item) {
        result.startAdding = A_Err_PARAMETER;
        return result;
    }
    const Composition& comp = item->comp;
    const OutputSettings& settings = module->settings;
    result.startAdding = StartRender(module, path, &result.setOutputFile);

    // Frames: 16 bits per channel above 32 bits per pixel, rows as long as asked.
    const bool deep = settings.depth > 32;
    const long rowBytes = static_cast<long>(comp.width) * (deep ? 8 : 4) + settings.rowPadding;
    const size_t bytes = static_cast<size_t>(rowBytes > 0 ? rowBytes : 0) *
                         static_cast<size_t>(comp.height > 0 ? comp.height : 0);
    std::unique_ptr<unsigned char, FreeDeleter> pixels(
        static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1)));
    PF_LayerDef world = {};
    world.world_flags = deep ? PF_WorldFlag_DEEP : 0;
    world.data = pixels.get();
    world.rowbytes = static_cast<A_long>(rowBytes);
    world.width = comp.width;
    world.height = comp.height;
    world.extent_hint = A_LRect{0, 0, comp.width, comp.height};
    world.pix_aspect_ratio = PF_RationalScale{settings.pixelAspect.num, settings.pixelAspect.den};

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
                const A_Err err = AddSound(module, from, to - from);
                if (err != A_Err_NONE) {
                    result.firstFailure = err;
                    break;
                }
                result.samplesDelivered += to - from;
            }
        }
        FillFrame(pixels.get(), rowBytes, comp.width, comp.height, deep, i, style);
        const A_Err err = AddFrame(module, i, &world);
        if (err != A_Err_NONE) {
            result.firstFailure = err;
            break;
        }
        ++result.framesDelivered;
    }
    // After Effects ends every render it started, also one that failed on the way.
    result.endAdding = EndRender(module);
    return result;
}

}  // namespace sae

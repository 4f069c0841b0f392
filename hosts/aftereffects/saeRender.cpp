// A render as After Effects runs one through an output module: the output file, the start, every
// frame with the sound that belongs before it, and the end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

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

// The plug-in's abort check during a frame: the user's cancel, as the host reports it.
A_Err AbortCheck(void* refcon)
{
    const Host* host = static_cast<const Host*>(refcon);
    return host->cancelRequested && host->cancelRequested() ? A_Err_GENERIC : A_Err_NONE;
}

A_Err Progress(void*, A_long, A_long) { return A_Err_NONE; }

bool FileThere(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

A_Err Host::StartRender(OutputModule* module, const std::string& path, A_Err* setOutputFile)
{
    const IOModule* io = IOOf(module);
    if (!io)
        return A_Err_PARAMETER;
    // After Effects hands the path over as UTF-16: bytes that are not UTF-8 have no such form,
    // and any guess would render into another name than the one asked for.
    if (!ValidUtf8(path))
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    AEIO_OutSpecH spec = reinterpret_cast<AEIO_OutSpecH>(module);
    module->path = path;
    const std::vector<A_UTF16Char> path16 = ToUTF16(path);
    const A_Err fileErr = Invoke(
        "SetOutputFile", [&] { return io->block.AEIO_SetOutputFile(&data, spec, path16.data()); });
    if (setOutputFile)
        *setOutputFile = fileErr;
    return Invoke("StartAdding", [&] { return io->block.AEIO_StartAdding(&data, spec, 0); });
}

A_Err Host::AddFrame(OutputModule* module, int index, const PF_LayerDef* frame)
{
    const IOModule* io = IOOf(module);
    RenderQueueItem* item = ItemOfModule(module);
    if (!io || !item)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    const A_LPoint origin = {0, 0};
    AEIO_InterruptFuncs interrupt = {this, AbortCheck, Progress};
    return Invoke("AddFrame", [&] {
        return io->block.AEIO_AddFrame(&data, reinterpret_cast<AEIO_OutSpecH>(module), index,
                                       item->comp.frames, frame, &origin, 0, &interrupt);
    });
}

// Sound chunks and the end come without an abort check, as After Effects hands them over: only a
// frame carries one.
A_Err Host::AddSound(OutputModule* module, uint64_t first, uint64_t count)
{
    const IOModule* io = IOOf(module);
    if (!io)
        return A_Err_PARAMETER;
    const OutputSettings& s = module->settings;
    AEIO_BasicData data = BasicData(module);
    std::vector<unsigned char> samples;
    try {
        samples = MakeSamples(first, count, s.channels, s.soundRate, s.sampleSize, s.encoding);
    } catch (const std::bad_alloc&) {
        // The host could not make the chunk: the render fails as After Effects' would.
        return A_Err_ALLOC;
    }
    const A_Time start = {static_cast<A_long>(first), static_cast<A_u_long>(s.soundRate)};
    return Invoke("AddSoundChunk", [&] {
        return io->block.AEIO_AddSoundChunk(&data, reinterpret_cast<AEIO_OutSpecH>(module), &start,
                                            static_cast<A_u_long>(count), samples.data());
    });
}

A_Err Host::EndRender(OutputModule* module)
{
    const IOModule* io = IOOf(module);
    if (!io)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    return Invoke("EndAdding", [&] {
        return io->block.AEIO_EndAdding(&data, reinterpret_cast<AEIO_OutSpecH>(module), 0);
    });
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
    const IOModule* io = IOOf(module);
    AEIO_BasicData data = BasicData(module);
    AEIO_OutSpecH spec = reinterpret_cast<AEIO_OutSpecH>(module);
    if (!ValidUtf8(path)) {
        result.startAdding = A_Err_PARAMETER;
        return result;
    }
    // The host offers only the depths the module named; another never reaches it.
    if (module->depths != 0 && (module->depths & DepthFlag(settings.depth)) == 0) {
        result.startAdding = A_Err_PARAMETER;
        return result;
    }
    // The host offers no composition larger than the module said it writes.
    if (comp.width <= 0 || comp.height <= 0 || comp.width > io->info.max_width ||
        comp.height > io->info.max_height) {
        result.startAdding = A_Err_PARAMETER;
        result.hostFailure = "the module writes at most " + std::to_string(io->info.max_width) +
                             " x " + std::to_string(io->info.max_height) + " pixels";
        return result;
    }
    // The frame the host renders into, made before anything starts: a host without the memory for
    // it starts no render.
    const bool floats = settings.projectBitsPerChannel == 32;
    const bool deep = !floats && settings.depth > 32;
    // Rows as long as asked: a negative padding plays a faulty host whose rows are too short.
    const long long rowBytes = static_cast<long long>(comp.width) * (floats ? 16
                                                                     : deep ? 8
                                                                            : 4) +
                               settings.rowPadding;
    const unsigned long long bytes = static_cast<unsigned long long>(rowBytes > 0 ? rowBytes : 0) *
                                     static_cast<unsigned long long>(comp.height);
    std::unique_ptr<unsigned char, FreeDeleter> pixels(
        rowBytes <= INT32_MAX && bytes <= SIZE_MAX
            ? static_cast<unsigned char*>(std::malloc(bytes ? static_cast<size_t>(bytes) : 1))
            : nullptr);
    if (!pixels) {
        result.startAdding = A_Err_ALLOC;
        result.hostFailure =
            "the host could not allocate " + std::to_string(bytes) + " bytes for a frame";
        return result;
    }

    // Room on the disk first: the module may answer, or leave it to the host.
    if (io->block.AEIO_GetSizes) {
        A_u_longlong freeSpace = 0, fileSize = 0;
        const A_Err sizes = Invoke("GetSizes", [&] {
            return io->block.AEIO_GetSizes(&data, spec, &freeSpace, &fileSize);
        });
        if (sizes != A_Err_NONE && sizes != AEIO_Err_USE_DFLT_CALLBACK) {
            result.startAdding = sizes;
            return result;
        }
    }
    const bool placeholder = createPlaceholder && !FileThere(path);
    if (placeholder) {
        if (FILE* f = std::fopen(path.c_str(), "wb"))
            std::fclose(f);
    }
    result.ran = true;
    result.startAdding = StartRender(module, path, &result.setOutputFile);
    // Labels (alpha and field interpretation) go with the file once it is started.
    if (result.startAdding == A_Err_NONE && io->block.AEIO_WriteLabels) {
        AEIO_LabelFlags written = 0;
        const A_Err labels = Invoke(
            "WriteLabels", [&] { return io->block.AEIO_WriteLabels(&data, spec, &written); });
        if (labels != A_Err_NONE && labels != AEIO_Err_USE_DFLT_CALLBACK)
            result.firstFailure = labels;
    }

    // Frames in the project's depth: 32-bit float in a 32-bit project, else 16 bits per channel
    // above 32 bits per pixel of output; rows as long as asked.
    PF_LayerDef world = {};
    world.world_flags = deep ? PF_WorldFlag_DEEP : 0;
    world.data = pixels.get();
    world.rowbytes = static_cast<A_long>(rowBytes);
    world.width = comp.width;
    world.height = comp.height;
    world.extent_hint = A_LRect{0, 0, comp.width, comp.height};
    world.pix_aspect_ratio = PF_RationalScale{settings.pixelAspect.num, settings.pixelAspect.den};

    floatPixels_ = floats ? pixels.get() : nullptr;
    const bool sound = settings.soundRate > 0.0;
    const int chunkFrames = settings.audioChunkFrames > 0 ? settings.audioChunkFrames : 1;
    for (int i = 0;
         result.startAdding == A_Err_NONE && result.firstFailure == A_Err_NONE && i < comp.frames;
         ++i) {
        if (beforeFrame)
            beforeFrame(i);
        // The sound of the next frames goes in before them, a chunk at a time.
        if (sound && i % chunkFrames == 0) {
            const long long last =
                std::min<long long>(static_cast<long long>(i) + chunkFrames, comp.frames);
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
        if (floats)
            FillFloatFrame(pixels.get(), rowBytes, comp.width, comp.height, i, style);
        else
            FillFrame(pixels.get(), rowBytes, comp.width, comp.height, deep, i, style);
        // A cancel reaches the module through its abort check in the frame the host delivers
        // next; then the host stops delivering and ends the render.
        const bool cancelBefore = cancelRequested && cancelRequested();
        const A_Err err = AddFrame(module, i, &world);
        if (cancelBefore || (err != A_Err_NONE && cancelRequested && cancelRequested())) {
            result.cancelled = true;
            break;
        }
        if (err != A_Err_NONE) {
            result.firstFailure = err;
            break;
        }
        ++result.framesDelivered;
    }
    // After Effects ends every render it started, also one that failed on the way.
    result.endAdding = EndRender(module);
    floatPixels_ = nullptr;
    if (placeholder && !result.ok()) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && st.st_size == 0)
            ::unlink(path.c_str());
    }
    return result;
}

}  // namespace sae

// The stand-in host: loading the plug-in, the calls a real host makes, memory and records.
#include "PrStandInHost.h"

#include <dlfcn.h>

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace prhost {

// GetBasicSuite gets no host argument, so it finds its host through this pointer. It names the
// host made last or the one whose Call ran last, whichever came later.
Host* Host::current = nullptr;

namespace {

// Written from a signal handler, hence the type. It belongs to the process, not to one Host: once
// set it stays set, and every host then reports itself cancelled.
volatile std::sig_atomic_t cancelRequested = 0;

unsigned NextSerial()
{
    static unsigned last = 0;
    return ++last;
}

// Given to the plug-in as a function pointer. The fault is looked up when the plug-in asks, so it
// may be switched on after the host is made, and it counts as fired only if the plug-in really
// asks.
SPBasicSuite* GetBasicSuite()
{
    if (Host::current && Host::current->faults.noBasicSuite) {
        Host::current->faultsFired.insert("no-basic-suite");
        return nullptr;
    }
    return BasicSuite();
}

exportStdParms StdParms()
{
    exportStdParms p;
    p.interfaceVer = 10;
    p.getSPBasicSuite = GetBasicSuite;
    return p;
}

// Clearing the array and copying at most its size less one keeps the text terminated; a longer
// identifier is cut.
void CopyIdentifier(char (&to)[kPrParamIdentifierSize], const std::string& from)
{
    std::memset(to, 0, sizeof to);
    std::strncpy(to, from.c_str(), sizeof to - 1);
}

}  // namespace

Host::Host() : serial(NextSerial()) { current = this; }

// Frees what the plug-in never disposed of, so its pointers into this host's memory end here.
// `current` is cleared only if it still names this host, since a host made later may have taken it
// over.
Host::~Host()
{
    for (void* p : blocks)
        std::free(p);
    if (current == this)
        current = nullptr;
    // The plug-in stays loaded: a library that started the GUI library is not unloaded safely.
}

bool Host::Load(const std::string& pluginPath, std::string* error)
{
    // RTLD_NOW makes an unresolved symbol fail here, with a message, and not in the middle of an
    // export.
    handle_ = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        if (error)
            *error = dlerror();
        return false;
    }
    entry_ = reinterpret_cast<PrExportEntryFunc>(dlsym(handle_, kPrExportEntryName));
    if (!entry_ && error)
        *error = std::string("no ") + kPrExportEntryName + " in " + pluginPath;
    return entry_ != nullptr;
}

// The way into the plug-in for all the selectors below. It makes this host current first, so that
// with several hosts alive the plug-in's callbacks reach the one that called. Without a loaded
// entry point it answers suiteError_Fail.
prSuiteError Host::Call(csSDK_int32 selector, void* record)
{
    current = this;
    exportStdParms std = StdParms();
    return entry_ ? entry_(selector, &std, record, nullptr) : suiteError_Fail;
}

prSuiteError Host::Startup(exExporterInfoRec* info) { return Call(exSelStartup, info); }

prSuiteError Host::Shutdown() { return Call(exSelShutdown, nullptr); }

prSuiteError Host::BeginInstance()
{
    exExporterInstanceRec rec = {exporterID, PrFourCC('S', 'D', 'K', '_'), nullptr};
    const prSuiteError r = Call(exSelBeginInstance, &rec);
    // The plug-in's own instance pointer, which the later records hand back to it. It is taken
    // over whatever the result was.
    privateData = rec.privateData;
    return r;
}

prSuiteError Host::EndInstance()
{
    exExporterInstanceRec rec = {exporterID, PrFourCC('S', 'D', 'K', '_'), privateData};
    const prSuiteError r = Call(exSelEndInstance, &rec);
    privateData = rec.privateData;
    return r;
}

prSuiteError Host::GenerateDefaultParams()
{
    exGenerateDefaultParamRec rec = {exporterID, privateData, PrFourCC('S', 'D', 'K', '_')};
    return Call(exSelGenerateDefaultParams, &rec);
}

prSuiteError Host::PostProcessParams()
{
    exPostProcessParamsRec rec = {exporterID, privateData, PrFourCC('S', 'D', 'K', '_'), 1, 1};
    return Call(exSelPostProcessParams, &rec);
}

prSuiteError Host::ParamChanged(const std::string& identifier)
{
    exParamChangedRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.exporterPluginID = exporterID;
    rec.privateData = privateData;
    rec.fileType = PrFourCC('S', 'D', 'K', '_');
    rec.exportAudio = rec.exportVideo = 1;
    CopyIdentifier(rec.changedParamIdentifier, identifier);
    return Call(exSelValidateParamChanged, &rec);
}

// Fills `lines` with the video, audio and bitrate text in that order, so the caller must supply
// three strings. They are filled after a failed call too; the record is zeroed first, so a plug-in
// that writes nothing leaves no stray text.
prSuiteError Host::Summary(std::string lines[3], bool exportAudio)
{
    exParamSummaryRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.exporterPluginID = exporterID;
    rec.privateData = privateData;
    rec.exportAudio = exportAudio ? 1 : 0;
    rec.exportVideo = 1;
    const prSuiteError r = Call(exSelGetParamSummary, &rec);
    lines[0] = Utf8(rec.videoSummary, kPrMaxTextUnits);
    lines[1] = Utf8(rec.audioSummary, kPrMaxTextUnits);
    lines[2] = Utf8(rec.bitrateSummary, kPrMaxTextUnits);
    return r;
}

prSuiteError Host::Button(const std::string& identifier, bool exportAudio)
{
    exParamButtonRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.exporterPluginID = exporterID;
    rec.privateData = privateData;
    rec.fileType = PrFourCC('S', 'D', 'K', '_');
    rec.exportAudio = exportAudio ? 1 : 0;
    rec.exportVideo = 1;
    rec.multiGroupIndex = 0;
    CopyIdentifier(rec.buttonParamIdentifier, identifier);
    return Call(exSelParamButton, &rec);
}

// Clears the caller's record first: anything set in it beforehand is lost, and outputs the plug-in
// does not write read as 0.
prSuiteError Host::QueryOutputSettings(exQueryOutputSettingsRec* out, bool video, bool audio)
{
    std::memset(out, 0, sizeof *out);
    out->exporterPluginID = exporterID;
    out->privateData = privateData;
    out->fileType = PrFourCC('S', 'D', 'K', '_');
    out->inExportVideo = video ? 1 : 0;
    out->inExportAudio = audio ? 1 : 0;
    return Call(exSelQueryOutputSettings, out);
}

prSuiteError Host::FileExtension(std::string* extension)
{
    exQueryExportFileExtensionRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.exporterPluginID = exporterID;
    rec.privateData = privateData;
    rec.fileType = PrFourCC('S', 'D', 'K', '_');
    const prSuiteError r = Call(exSelQueryExportFileExtension, &rec);
    if (extension)
        *extension = Utf8(rec.outFileExtension, kPrMaxTextUnits);
    return r;
}

prSuiteError Host::ValidateOutputSettings()
{
    exValidateOutputSettingsRec rec = {exporterID, privateData, PrFourCC('S', 'D', 'K', '_')};
    return Call(exSelValidateOutputSettings, &rec);
}

prSuiteError Host::Export(const std::string& outputPath, PrTime start, PrTime end, bool video,
                          bool audio)
{
    FileExtension(&lastExtension);
    // A host renders at the size and rate the exporter says it will write.
    exQueryOutputSettingsRec settings;
    QueryOutputSettings(&settings, video, audio);
    // Kept in a member so that a caller can tell a refused validation from a failed export. On
    // refusal the render size and rate keep their earlier values.
    lastValidation = ValidateOutputSettings();
    if (lastValidation != 0)
        return lastValidation;
    renderWidth = settings.outVideoWidth;
    renderHeight = settings.outVideoHeight;
    renderFrameTicks = settings.outVideoFrameRate;

    // Held by the host, not by this function, because the suite functions serve the path while the
    // export selector runs.
    outputPath16 = faults.emptyOutputPath ? std::u16string() : Utf16(outputPath);
    exDoExportRec rec;
    std::memset(&rec, 0, sizeof rec);
    rec.exporterPluginID = exporterID;
    rec.privateData = privateData;
    rec.fileType = PrFourCC('S', 'D', 'K', '_');
    rec.exportAudio = audio ? 1 : 0;
    rec.exportVideo = video ? 1 : 0;
    rec.startTime = start;
    rec.endTime = end;
    rec.fileObject = 7;
    rec.timelineData = 1;
    return Call(exSelExport, &rec);
}

bool Host::Cancelled() const { return cancelled || cancelRequested != 0; }

// Does nothing but store one sig_atomic_t, which a signal handler is allowed to do.
void Host::RequestCancel() { cancelRequested = 1; }

int Host::LiveRenderers() const
{
    int live = 0;
    for (const RendererRecord& r : renderers)
        live += r.released ? 0 : 1;
    return live;
}

// Sums absolute values so that opposite errors do not hide each other: one suite never released
// (+1) and another released twice (-1) give 2, not 0.
int Host::SuiteBalanceTotal() const
{
    int total = 0;
    for (const auto& entry : suiteBalance)
        total += entry.second < 0 ? -entry.second : entry.second;
    return total;
}

void* Host::memoryNew(csSDK_uint32 size, bool clear)
{
    // A request for 0 bytes gets one byte, so null means only that the allocation failed.
    void* p = clear ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
    if (p) {
        blocks.insert(p);
        ++liveBlocks;
    }
    return p;
}

void Host::memoryDispose(void* p)
{
    if (!p)
        return;
    // A pointer this host does not hold, such as one disposed of twice, is counted and not freed,
    // which would corrupt the heap. The test harness then survives to report it.
    if (!blocks.erase(p)) {
        ++badDisposals;
        return;
    }
    --liveBlocks;
    std::free(p);
}

}  // namespace prhost

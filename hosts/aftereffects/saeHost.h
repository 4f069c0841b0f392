// The stand-in for After Effects: loads an output-module plug-in with dlopen, serves the suites
// it asks for, keeps what it registers (output modules, menu commands, hooks), keeps a render
// queue whose output modules hold the plug-in's options handles, saves and reopens projects, runs
// the options dialog and the menu commands, and renders compositions with deterministic frames and
// sound. It records what the plug-in asked of it, so a test or a shell user can see whether every
// handle, lock and suite was given back and which errors were reported.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AEGPSuites.h"
#include "AEIOTypes.h"
#include "saeMedia.h"
#include "saeMemory.h"

namespace sae {

// The composition a render-queue item renders.
struct Composition {
    int width = 320;
    int height = 180;
    long long rateNum = 24;  // frame rate as a fraction
    long long rateDen = 1;
    int frames = 12;  // frames of the rendered range
    A_Time displayStart = {0, 1};
    A_Time workAreaStart = {0, 1};
    bool dropFrame = false;
    A_long itemId = 7;
};

// What the output spec of an output module reports.
struct OutputSettings {
    int depth = 24;  // 24, 32, 48 or 64 bits per pixel
    bool premultiplied = false;
    bool alphaInverted = false;
    unsigned char matte[3] = {0, 0, 0};
    A_Ratio pixelAspect = {1, 1};
    A_u_short fieldType = FIEL_Type_FRAME_RENDERED;
    A_u_short fieldOrder = FIEL_Order_UPPER_FIRST;
    double soundRate = 48000.0;  // 0: no sound
    A_long channels = 2;
    A_long sampleSize = 2;
    A_long encoding = AEIO_E_SIGNED_PCM;
    // Bits per channel of the project, in which the host renders the frames it hands over: 0
    // follows the output depth (8 or 16); 32 gives 32-bit float frames whatever the output.
    int projectBitsPerChannel = 0;
    int rowPadding = 0;        // extra bytes after each frame row
    int audioChunkFrames = 1;  // frames covered by one audio chunk
};

struct OutputModule {
    int ioIndex = -1;  // registered module, or -1 for a format of the host's own
    AEGP_MemHandle options = nullptr;
    AEIO_SupportedDepthFlags depths = 0;  // what the module offers (GetDepths), asked on setup
    OutputSettings settings;
    std::string path;        // output file, UTF-8
    std::string formatText;  // what the host shows as the module's format and info
    std::string infoText;
};

struct RenderQueueItem {
    Composition comp;
    std::string comment;
    std::vector<std::unique_ptr<OutputModule>> modules;
};

struct IOModule {
    AEGP_PluginID id = 0;
    AEIO_ModuleInfo info = {};
    AEIO_FunctionBlock4 block = {};
};

struct MenuEntry {
    AEGP_Command command = 0;
    std::string name;
    AEGP_MenuID menu = 0;
    A_long after = 0;
    bool enabled = true;
};

struct CommandHookEntry {
    AEGP_PluginID plugin = 0;
    AEGP_HookPriority priority = 0;
    AEGP_Command command = 0;
    AEGP_CommandHook hook = nullptr;
    AEGP_CommandRefcon refcon = nullptr;
};

struct UpdateMenuHookEntry {
    AEGP_PluginID plugin = 0;
    AEGP_UpdateMenuHook hook = nullptr;
    AEGP_UpdateMenuRefcon refcon = nullptr;
};

// How one render went, callback by callback.
struct RenderResult {
    A_Err setOutputFile = A_Err_NONE;
    A_Err startAdding = A_Err_NONE;
    A_Err endAdding = A_Err_NONE;
    A_Err firstFailure = A_Err_NONE;  // of the frames and chunks
    int framesDelivered = 0;
    uint64_t samplesDelivered = 0;
    bool ran = false;         // the host got as far as StartAdding
    std::string hostFailure;  // why the host itself could not start the render, if it could not
    bool cancelled = false;   // the user stopped the render (the host's cancel)
    bool ok() const
    {
        return startAdding == A_Err_NONE && firstFailure == A_Err_NONE && endAdding == A_Err_NONE &&
               !cancelled;
    }
};

class Host {
public:
    // One host at a time in a process: the suites reach it through a process-wide pointer.
    Host();
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    // ---- Plug-in ----
    bool Load(const std::string& pluginPath, std::string* why);
    // Calls the entry point as After Effects of this API version would.
    A_Err Register(A_long major = 124, A_long minor = 0);
    A_long major() const { return major_; }
    A_long minor() const { return minor_; }

    // ---- Registered things ----
    const std::vector<IOModule>& ioModules() const { return ioModules_; }
    // The registered module of that name, or -1.
    int FindModule(const std::string& name) const;
    const std::vector<MenuEntry>& menu() const { return menu_; }
    const MenuEntry* FindMenu(const std::string& name) const;
    const std::vector<CommandHookEntry>& commandHooks() const { return commandHooks_; }
    const std::vector<UpdateMenuHookEntry>& updateMenuHooks() const { return updateMenuHooks_; }
    const std::vector<std::string>& registeredNames() const { return registeredNames_; }

    // ---- Render queue ----
    RenderQueueItem* AddItem(const Composition& comp);
    // An output module of a registered format: the plug-in gives it its options handle.
    OutputModule* AddOutputModule(RenderQueueItem* item, int ioIndex,
                                  const OutputSettings& settings = OutputSettings());
    // An output module of one of the host's own formats, with the texts the host shows.
    OutputModule* AddForeignOutputModule(RenderQueueItem* item, const std::string& format,
                                         const std::string& info);
    const std::vector<std::unique_ptr<RenderQueueItem>>& queue() const { return queue_; }

    // The output module's options handle asked for again (After Effects does so when the
    // module's format is chosen again); the plug-in builds a new one from the old.
    A_Err InitOutputSpec(OutputModule* module, A_Boolean* userInteracted = nullptr);
    // Replaces the options handle with a handle of the host holding `bytes` (what a project of
    // any version holds); the old handle is disposed of through the plug-in.
    void SetOptionsBytes(OutputModule* module, const std::vector<unsigned char>& bytes);
    std::vector<unsigned char> OptionsBytes(const OutputModule* module) const;
    A_Err OutputInfo(OutputModule* module, AEIO_Verbiage* verbiage);
    A_Err FlatOptions(OutputModule* module, std::vector<unsigned char>* bytes);
    A_Err OptionsDialog(OutputModule* module, A_Boolean* userInteracted);
    A_Err DisposeOptions(OutputModule* module);
    // A copy of the module's options handle byte for byte in a new output module of the same
    // item, as After Effects makes when an output module is duplicated.
    OutputModule* DuplicateOutputModule(RenderQueueItem* item, const OutputModule* module);

    // ---- Project ----
    bool SaveProject(const std::string& path, std::string* why);
    // Closes the current project first.
    bool OpenProject(const std::string& path, std::string* why);
    // Disposes of every options handle through the plug-in and empties the queue.
    void CloseProject();
    const std::string& projectPath() const { return projectPath_; }

    // ---- Menu commands ----
    A_Err UpdateMenus();
    A_Err RunCommand(AEGP_Command command, A_Boolean* handled);
    A_Err RunMenu(const std::string& name, A_Boolean* handled);

    // ---- Render ----
    RenderResult Render(RenderQueueItem* item, OutputModule* module, const std::string& path,
                        const PictureStyle& style = PictureStyle());
    // The same a step at a time: the output file and the start (answers the start's result),
    // one frame, `count` sample frames of the host's sound from `first`, the end.
    A_Err StartRender(OutputModule* module, const std::string& path,
                      A_Err* setOutputFile = nullptr);
    A_Err AddFrame(OutputModule* module, int index, const PF_LayerDef* frame);
    A_Err AddSound(OutputModule* module, uint64_t first, uint64_t count);
    A_Err EndRender(OutputModule* module);

    // ---- Records ----
    MemoryTable& memory() { return memory_; }
    const std::vector<std::string>& reports() const { return reports_; }
    const std::vector<std::string>& commentsSet() const { return commentsSet_; }
    // Acquired minus released, per suite name; no entry when balanced.
    std::map<std::string, long> SuiteImbalance() const;
    long suitesAcquired() const { return suitesAcquired_; }
    // Every suite function the plug-in called, in order.
    const std::vector<std::string>& calls() const { return calls_; }
    long CallCount(const std::string& name) const;
    // Interface colour types the plug-in asked for, in order.
    std::vector<PF_App_ColorType> colourTypesAsked;
    // A one-line account of handles, locks and suites ("handles 12 made, 12 freed, ...").
    std::string BalanceText() const;
    bool Balanced() const;
    // Callbacks after which the plug-in still held a lock on a handle (the guide wants every
    // lock given back before the callback returns).
    const std::vector<std::string>& locksKeptAcross() const { return locksKeptAcross_; }
    // The plug-in's callbacks the host made, in order ("InitOutputSpec", "AddFrame" ...).
    const std::vector<std::string>& callbacks() const { return callbacks_; }

    // ---- Faults to hand the plug-in ----
    std::set<std::string> missingSuites;  // suite names AcquireSuite refuses
    // Refused like missingSuites, until the plug-in's callback now running returns.
    std::set<std::string> missingSuitesThisCallback;
    std::map<std::string, A_Err> failingCalls;  // suite function name -> error it answers
    // Suite function name -> (error, n): only the n-th call (counted from 1) answers the error.
    std::map<std::string, std::pair<A_Err, long>> failingNthCall;
    // A fault from the command line: "fail:NAME[=ERROR][@N]" (a suite function fails, every time
    // or only its N-th call), "missing:SUITE" (a suite that cannot be had) or "alloc-limit:BYTES"
    // (larger memory handles are refused). False, with the reason, for anything else.
    bool AddFault(const std::string& spec, std::string* why);
    // Makes an empty file at the output path before the render when none is there, as the host
    // may; a failed render's placeholder is removed again.
    bool createPlaceholder = false;
    // Asked between the callbacks of a render and by the plug-in's abort check: true once the
    // user cancels (Ctrl-C in the shell).
    std::function<bool()> cancelRequested;
    // The output module's settings changed in the host's dialog: the module hears of it.
    A_Err ChangeSettings(OutputModule* module, const OutputSettings& settings);
    // Called at the start of every suite function with its name, before it does anything.
    std::function<void(const std::string&)> onCall;
    // Called in a render before each frame (counted from 0) with the sound that goes before it.
    std::function<void(int)> beforeFrame;
    // The faults above that came to pass, in order: "fail:NAME" for a call that answered its
    // error, "missing:SUITE" for a suite refused.
    const std::vector<std::string>& faultsFired() const { return faultsFired_; }

    // ---- Served to the suites (internal) ----
    A_Err Call(const char* name);
    A_Err AcquireSuite(const char* name, A_long version, const void** suite);
    A_Err ReleaseSuite(const char* name, A_long version);
    void Report(const char* text) { reports_.push_back(text ? text : ""); }
    A_Err RegisterWithAEGP(const char* name, AEGP_PluginID* id);
    A_Err RegisterIO(AEGP_PluginID id, const AEIO_ModuleInfo* info,
                     const AEIO_FunctionBlock4* block);
    A_Err RegisterCommandHook(const CommandHookEntry& entry);
    A_Err RegisterUpdateMenuHook(const UpdateMenuHookEntry& entry);
    A_Err NewCommand(AEGP_Command* command);
    A_Err InsertMenu(AEGP_Command command, const char* name, AEGP_MenuID menu, A_long after);
    A_Err EnableCommand(AEGP_Command command, bool enabled);
    RenderQueueItem* ItemOf(AEGP_RQItemRefH ref) const;
    OutputModule* ModuleOf(AEIO_OutSpecH spec) const;
    RenderQueueItem* ItemOfModule(const OutputModule* module) const;
    void SetComment(RenderQueueItem* item, const char* comment);
    // The pixel format of a world the host handed over (by its flags when it is not the host's).
    PF_PixelFormat PixelFormatOf(const PF_LayerDef* world) const;
    AEGP_MemHandle TextHandle(const std::string& utf8);
    void RefreshInfo(OutputModule* module);

    static Host* Current();

private:
    AEIO_BasicData BasicData(const OutputModule* module) const;
    // Runs one callback of the plug-in and notes it when the plug-in returns from it holding more
    // locks than when it was called (a callback may run inside another, as a dialog's do).
    template <class Call>
    A_Err Invoke(const char* callback, Call&& call)
    {
        const long before = memory_.locksHeld();
        callbacks_.push_back(callback);
        const A_Err err = call();
        AfterCallback(callback, before);
        return err;
    }
    void AfterCallback(const char* callback, long locksBefore);
    void AskDepths(OutputModule* module);
    const IOModule* IOOf(const OutputModule* module) const;

    void* library_ = nullptr;
    AEGP_PluginInitFuncPrototype entry_ = nullptr;
    A_long major_ = 124;
    A_long minor_ = 0;
    AEGP_PluginID nextPluginId_ = 100;
    AEGP_Command nextCommand_ = 3000;
    std::vector<IOModule> ioModules_;
    std::vector<std::string> registeredNames_;
    std::vector<MenuEntry> menu_;
    std::vector<CommandHookEntry> commandHooks_;
    std::vector<UpdateMenuHookEntry> updateMenuHooks_;
    std::vector<std::unique_ptr<RenderQueueItem>> queue_;
    std::string projectPath_;
    MemoryTable memory_;
    std::vector<std::string> reports_;
    std::vector<std::string> commentsSet_;
    std::map<std::string, long> suiteBalance_;
    long suitesAcquired_ = 0;
    std::vector<std::string> calls_;
    std::map<std::string, long> callCounts_;
    std::vector<std::string> locksKeptAcross_;
    std::vector<std::string> callbacks_;
    std::vector<std::string> faultsFired_;
    const void* floatPixels_ = nullptr;  // the float frame of the render now running
};

// The bit of AEIO_SupportedDepthFlags for a depth in bits per pixel (0 when there is none).
AEIO_SupportedDepthFlags DepthFlag(int depth);

// Whether the bytes are well-formed UTF-8 (no stray continuation bytes, overlong forms,
// surrogates or values past U+10FFFF).
bool ValidUtf8(const std::string& bytes);

// A whole number written with digits only (no sign, blank or tail) and at most `highest`.
bool ParseDigits(const std::string& text, unsigned long long highest, unsigned long long* out);

// UTF-8 to UTF-16 with the terminating zero, and back.
std::vector<A_UTF16Char> ToUTF16(const std::string& utf8);
std::string FromUTF16(const A_UTF16Char* text, size_t units);

// The 16.16 frame rate of a composition, rounded down as the host reports it.
A_Fixed FixedRate(long long rateNum, long long rateDen);

}  // namespace sae

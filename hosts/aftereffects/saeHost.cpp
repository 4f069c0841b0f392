/*
 * Loads one plug-in and plays After Effects towards it: it registers the plug-in's output modules
 * and hooks, keeps a render queue, and calls the module's callbacks on that queue's output
 * modules. Load comes first, then Register, during which the plug-in can fill the module, hook and
 * menu lists that the later calls work through. The handles given to the plug-in are the addresses
 * of queue objects and are turned back by searching the queue. Call and AcquireSuite are where
 * faults are injected and where the records are kept from which BalanceText reports locks, handles
 * and suites not given back. Text and number helpers close the code.
 */
#include "saeHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "StandInText.h"
#include "saeSuites.h"

namespace sae {

namespace {

// Set for the lifetime of the one Host; null before it is built and after it is gone, so Current()
// can answer null.
Host* g_current = nullptr;

// The plug-in id After Effects gives the plug-in itself.
constexpr AEGP_PluginID kPluginId = 1;

}  // namespace

Host* Host::Current() { return g_current; }

Host::Host()
{
    // The throw comes before g_current is touched, and a constructor that throws runs no
    // destructor, so the first host stays current.
    if (g_current)
        throw std::logic_error("one stand-in host at a time");
    g_current = this;
}

Host::~Host()
{
    // Disposing options runs plug-in code, so it happens while Current() still answers this host.
    CloseProject();
    // The plug-in stays loaded: its process-wide state and the GUI library it uses are not made
    // to be unloaded, and After Effects never unloads it either.
    g_current = nullptr;
}

bool Host::Load(const std::string& pluginPath, std::string* why)
{
    // RTLD_NOW makes an unresolved function symbol fail here, with a reason from dlerror, instead
    // of in the middle of a render. RTLD_NODELETE keeps the library mapped even if something
    // closes it.
    library_ = dlopen(pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library_) {
        if (why)
            *why = dlerror();
        return false;
    }
    entry_ = reinterpret_cast<AEGP_PluginInitFuncPrototype>(dlsym(library_, "EntryPointFunc"));
    if (!entry_) {
        if (why)
            *why = "the plug-in exports no EntryPointFunc";
        return false;
    }
    return true;
}

A_Err Host::Register(A_long major, A_long minor)
{
    major_ = major;
    minor_ = minor;
    // Without a successful Load there is nothing to call, and the answer is an error rather than a
    // jump through null.
    if (!entry_)
        return A_Err_GENERIC;
    AEGP_GlobalRefcon refcon = nullptr;
    return entry_(BasicSuite(), major, minor, kPluginId, &refcon);
}

// Exact, case-sensitive match in order of registration; the first of two equal names wins. The -1
// for "not found" may be passed on to AddOutputModule, since IOOf turns it into "no module".
int Host::FindModule(const std::string& name) const
{
    for (size_t i = 0; i < ioModules_.size(); ++i)
        if (name == ioModules_[i].info.name)
            return static_cast<int>(i);
    return -1;
}

const MenuEntry* Host::FindMenu(const std::string& name) const
{
    for (const MenuEntry& entry : menu_)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

// ---- Suites ----

A_Err Host::Call(const char* name)
{
    // The call is logged and counted before the hook runs, and the hook runs before the faults are
    // looked up. A hook that arms a fault at CallCount(name) + 1 therefore hits the next call:
    // during the third call the count is 3, the fault waits for 4, and the third call still
    // succeeds.
    calls_.push_back(name);
    const long count = ++callCounts_[name];
    if (onCall)
        onCall(name);
    auto nth = failingNthCall.find(name);
    auto it = failingCalls.find(name);
    // A fault for one particular call wins over a standing one when its number matches; on the
    // other calls the standing fault, if there is one, still applies.
    const A_Err err = nth != failingNthCall.end() && nth->second.second == count ? nth->second.first
                      : it != failingCalls.end()                                 ? it->second
                                                                                 : A_Err_NONE;
    // Only the function's name is recorded, without error or call number: "fail:NAME=4@3" appears
    // as "fail:NAME". The chaos run compares against exactly this text.
    if (err != A_Err_NONE)
        faultsFired_.push_back(std::string("fail:") + name);
    return err;
}

bool Host::AddFault(const std::string& spec, std::string* why)
{
    // Splits at the first colon. Without a colon the whole text becomes the kind and the value
    // stays empty, which is refused below.
    const size_t colon = spec.find(':');
    const std::string kind = spec.substr(0, colon);
    const std::string value = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    const auto refuse = [&](const std::string& reason) {
        if (why)
            *why = reason + ": " + spec;
        return false;
    };
    if (value.empty())
        return refuse("a fault is fail:NAME[=ERROR][@N], missing:SUITE or alloc-limit:BYTES");
    if (kind == "missing") {
        // A suite the host never serves could not go missing: the fault would test nothing.
        if (!ServesSuite(value.c_str()))
            return refuse("no suite of that name is served");
        missingSuites.insert(value);
        return true;
    }
    if (kind == "alloc-limit") {
        unsigned long long limit = 0;
        if (!ParseDigits(value, UINT64_MAX, &limit))
            return refuse("bad byte count (0 to 18446744073709551615)");
        memory_.SetAllocationLimit(limit);
        return true;
    }
    if (kind != "fail")
        return refuse("unknown fault");
    // The "@N" tail is cut off before "=ERROR" is read. "AEGP_NewMemHandle=4@3" gives nth 3 and
    // leaves "AEGP_NewMemHandle=4", which then gives error 4 and the bare name. The other way
    // round, "4@3" would be taken for the error number and refused.
    std::string name = value;
    unsigned long long nth = 0;
    A_Err err = A_Err_GENERIC;
    const size_t at = name.find('@');
    if (at != std::string::npos) {
        // Zero is refused because calls are counted from 1 and because nth == 0 means below that
        // no call number was given.
        if (!ParseDigits(name.substr(at + 1), LONG_MAX, &nth) || nth == 0)
            return refuse("bad call number (1 to " + std::to_string(LONG_MAX) + ")");
        name.erase(at);
    }
    const size_t eq = name.find('=');
    if (eq != std::string::npos) {
        unsigned long long number = 0;
        // Error 0 is A_Err_NONE, so a fault carrying it would fail nothing.
        if (!ParseDigits(name.substr(eq + 1), INT32_MAX, &number) || number == 0)
            return refuse("bad error number (1 to 2147483647)");
        err = static_cast<A_Err>(number);
        name.erase(eq);
    }
    if (name.empty())
        return refuse("no suite function named");
    // A function the host never serves could not fail: the fault would test nothing.
    if (!ServesFunction(name))
        return refuse("no suite function of that name is served");
    // A later spec for the same function replaces the earlier one of its sort, but one numbered
    // and one standing fault can be armed side by side.
    if (nth > 0)
        failingNthCall[name] = {err, static_cast<long>(nth)};
    else
        failingCalls[name] = err;
    return true;
}

// Ends the suite outages that were meant for one callback only, then compares the locks. A surplus
// is noted for good, so the balance stays spoilt even if the plug-in unlocks in a later callback;
// fewer locks than before are not noted here.
void Host::AfterCallback(const char* callback, long locksBefore)
{
    missingSuitesThisCallback.clear();
    const long held = memory_.locksHeld();
    if (held > locksBefore)
        locksKeptAcross_.push_back(std::string(callback) + " returned with " +
                                   std::to_string(held - locksBefore) + " more lock(s) held");
}

// Maps a depth in bits per pixel to its bit in the mask that the module's GetDepths fills, for
// example 48 to 2048. An unknown depth gives 0, which matches no bit of any mask.
AEIO_SupportedDepthFlags DepthFlag(int depth)
{
    switch (depth) {
    case 24:
        return 1 << 6;
    case 32:
        return 1 << 7;
    case 48:
        return 1 << 11;
    case 64:
        return 1 << 12;
    default:
        return 0;
    }
}

void Host::AskDepths(OutputModule* module)
{
    const IOModule* io = IOOf(module);
    // Cleared first, so that a missing callback or a failing one leaves no depths from an earlier
    // answer.
    module->depths = 0;
    if (!io || !io->block.AEIO_GetDepths)
        return;
    AEIO_BasicData data = BasicData(module);
    AEIO_SupportedDepthFlags depths = 0;
    if (Invoke("GetDepths", [&] {
            return io->block.AEIO_GetDepths(&data, reinterpret_cast<AEIO_OutSpecH>(module),
                                            &depths);
        }) == A_Err_NONE)
        module->depths = depths;
}

A_Err Host::ChangeSettings(OutputModule* module, const OutputSettings& settings)
{
    // Stored before the callback, so that a module asking for its settings from inside it finds
    // the new ones. They stay in place even if the callback fails.
    module->settings = settings;
    const IOModule* io = IOOf(module);
    if (!io || !io->block.AEIO_OutputInfoChanged)
        return A_Err_NONE;
    AEIO_BasicData data = BasicData(module);
    const A_Err err = Invoke("OutputInfoChanged", [&] {
        return io->block.AEIO_OutputInfoChanged(&data, reinterpret_cast<AEIO_OutSpecH>(module));
    });
    RefreshInfo(module);
    return err;
}

A_Err Host::AcquireSuite(const char* name, A_long version, const void** suite)
{
    if (!suite)
        return A_Err_PARAMETER;
    *suite = nullptr;
    if (!name)
        return A_Err_GENERIC;
    // A suite can be missing for good or just until the current callback ends. Both are recorded
    // as fired; an unknown name or version, refused further down, is no injected fault and is not.
    if (missingSuites.count(name) || missingSuitesThisCallback.count(name)) {
        faultsFired_.push_back(std::string("missing:") + name);
        return A_Err_GENERIC;
    }
    const void* table = FindSuite(name, version);
    if (!table)
        return A_Err_GENERIC;
    *suite = table;
    // Counted by name alone, so different versions of one suite share a balance.
    ++suiteBalance_[name];
    ++suitesAcquired_;
    return A_Err_NONE;
}

A_Err Host::ReleaseSuite(const char* name, A_long version)
{
    // The missing-suite faults are not consulted here: a plug-in must be able to give back a suite
    // it acquired before the fault began.
    if (!name || !FindSuite(name, version))
        return A_Err_PARAMETER;
    --suiteBalance_[name];
    return A_Err_NONE;
}

long Host::CallCount(const std::string& name) const
{
    // Counts through the whole log, which already holds the call in progress when this is asked
    // from onCall.
    return static_cast<long>(std::count(calls_.begin(), calls_.end(), name));
}

std::map<std::string, long> Host::SuiteImbalance() const
{
    std::map<std::string, long> out;
    // A positive figure is a suite never given back, a negative one a suite released more often
    // than acquired.
    for (const auto& entry : suiteBalance_)
        if (entry.second != 0)
            out[entry.first] = entry.second;
    return out;
}

A_Err Host::RegisterWithAEGP(const char* name, AEGP_PluginID* id)
{
    if (!id)
        return A_Err_PARAMETER;
    *id = nextPluginId_++;
    registeredNames_.push_back(name ? name : "");
    return A_Err_NONE;
}

A_Err Host::RegisterIO(AEGP_PluginID id, const AEIO_ModuleInfo* info,
                       const AEIO_FunctionBlock4* block)
{
    if (!info || !block)
        return A_Err_PARAMETER;
    // Both records are copied, so the plug-in may build them on its stack; the functions they
    // point to must stay loaded as long as the host uses them.
    IOModule module;
    module.id = id;
    module.info = *info;
    module.block = *block;
    ioModules_.push_back(module);
    return A_Err_NONE;
}

A_Err Host::RegisterCommandHook(const CommandHookEntry& entry)
{
    commandHooks_.push_back(entry);
    return A_Err_NONE;
}

A_Err Host::RegisterUpdateMenuHook(const UpdateMenuHookEntry& entry)
{
    updateMenuHooks_.push_back(entry);
    return A_Err_NONE;
}

A_Err Host::NewCommand(AEGP_Command* command)
{
    *command = nextCommand_++;
    return A_Err_NONE;
}

A_Err Host::InsertMenu(AEGP_Command command, const char* name, AEGP_MenuID menu, A_long after)
{
    MenuEntry entry;
    entry.command = command;
    entry.name = name ? name : "";
    entry.menu = menu;
    entry.after = after;
    menu_.push_back(entry);
    return A_Err_NONE;
}

A_Err Host::EnableCommand(AEGP_Command command, bool enabled)
{
    // Only the first entry with this command changes. A command that was never put into a menu is
    // a parameter error.
    for (MenuEntry& entry : menu_) {
        if (entry.command == command) {
            entry.enabled = enabled;
            return A_Err_NONE;
        }
    }
    return A_Err_PARAMETER;
}

// Compares addresses instead of casting the handle back, so a value that belongs to no queued item
// gives null and is never dereferenced.
RenderQueueItem* Host::ItemOf(AEGP_RQItemRefH ref) const
{
    for (const auto& item : queue_)
        if (reinterpret_cast<AEGP_RQItemRefH>(item.get()) == ref)
            return item.get();
    return nullptr;
}

OutputModule* Host::ModuleOf(AEIO_OutSpecH spec) const
{
    for (const auto& item : queue_)
        for (const auto& module : item->modules)
            if (reinterpret_cast<AEIO_OutSpecH>(module.get()) == spec)
                return module.get();
    return nullptr;
}

RenderQueueItem* Host::ItemOfModule(const OutputModule* module) const
{
    for (const auto& item : queue_)
        for (const auto& m : item->modules)
            if (m.get() == module)
                return item.get();
    return nullptr;
}

void Host::SetComment(RenderQueueItem* item, const char* comment)
{
    item->comment = comment ? comment : "";
    // The item keeps only its latest comment; this list keeps each one in the order set, repeats
    // included.
    commentsSet_.push_back(item->comment);
}

PF_PixelFormat Host::PixelFormatOf(const PF_LayerDef* world) const
{
    // The world flags tell only deep from 8-bit, so a float frame is recognised by its pixel
    // buffer and has to be tested first. The null test keeps a world without data from passing as
    // float when no float buffer is set.
    if (floatPixels_ && world->data == floatPixels_)
        return PF_PixelFormat_ARGB128;
    return (world->world_flags & PF_WorldFlag_DEEP) ? PF_PixelFormat_ARGB64 : PF_PixelFormat_ARGB32;
}

AEGP_MemHandle Host::TextHandle(const std::string& utf8)
{
    const std::vector<A_UTF16Char> text = ToUTF16(utf8);
    // The size includes the terminating zero that ToUTF16 adds: "abc" makes 4 units, 8 bytes, and
    // empty text still makes one unit. The handle counts as live until it is freed, so a plug-in
    // that keeps it shows up in the balance.
    return memory_.NewWithBytes(0, "host text", text.data(), text.size() * sizeof(A_UTF16Char));
}

// ---- Render queue ----

RenderQueueItem* Host::AddItem(const Composition& comp)
{
    // Items are held by pointer because their addresses serve as the plug-in's handles and must
    // not move when the queue grows. They stay valid until CloseProject.
    queue_.push_back(std::make_unique<RenderQueueItem>());
    queue_.back()->comp = comp;
    return queue_.back().get();
}

const IOModule* Host::IOOf(const OutputModule* module) const
{
    // An index outside the registered modules is a normal case, not an error: the callers take
    // null to mean that there are no callbacks to make.
    if (!module || module->ioIndex < 0 || module->ioIndex >= static_cast<int>(ioModules_.size()))
        return nullptr;
    return &ioModules_[static_cast<size_t>(module->ioIndex)];
}

AEIO_BasicData Host::BasicData(const OutputModule* module) const
{
    const IOModule* io = IOOf(module);
    return AEIO_BasicData{BasicSuite(), io ? io->id : 0, nullptr};
}

OutputModule* Host::AddOutputModule(RenderQueueItem* item, int ioIndex,
                                    const OutputSettings& settings)
{
    item->modules.push_back(std::make_unique<OutputModule>());
    OutputModule* module = item->modules.back().get();
    module->ioIndex = ioIndex;
    module->settings = settings;
    if (const IOModule* io = IOOf(module))
        module->formatText = io->info.name;
    // Runs last, as the callback may ask for the settings set above. Its error is not passed on;
    // the caller gets the output module either way.
    InitOutputSpec(module);
    return module;
}

OutputModule* Host::AddForeignOutputModule(RenderQueueItem* item, const std::string& format,
                                           const std::string& info)
{
    item->modules.push_back(std::make_unique<OutputModule>());
    OutputModule* module = item->modules.back().get();
    module->formatText = format;
    module->infoText = info;
    return module;
}

OutputModule* Host::DuplicateOutputModule(RenderQueueItem* item, const OutputModule* module)
{
    item->modules.push_back(std::make_unique<OutputModule>(*module));
    OutputModule* copy = item->modules.back().get();
    // The copy constructor has copied the handle too. Left in place, two output modules would
    // dispose of the same options, so the copy gets a handle of its own.
    copy->options = nullptr;
    if (module->options) {
        const std::vector<unsigned char> bytes = memory_.Bytes(module->options);
        const IOModule* io = IOOf(module);
        // The bytes are copied as they are, without a callback, so any pointer stored inside the
        // options is the same in both copies.
        copy->options =
            memory_.NewWithBytes(io ? io->id : 0, "duplicated options", bytes.data(), bytes.size());
    }
    return copy;
}

A_Err Host::InitOutputSpec(OutputModule* module, A_Boolean* userInteracted)
{
    const IOModule* io = IOOf(module);
    if (!io || !io->block.AEIO_InitOutputSpec)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    // A local takes the answer, so the plug-in gets a valid pointer even when the caller passes
    // none.
    A_Boolean interacted = 0;
    const A_Err err = Invoke("InitOutputSpec", [&] {
        return io->block.AEIO_InitOutputSpec(&data, reinterpret_cast<AEIO_OutSpecH>(module),
                                             &interacted);
    });
    if (userInteracted)
        *userInteracted = interacted;
    // The formats the module offers decide which depths the host lets the user choose.
    AskDepths(module);
    RefreshInfo(module);
    return err;
}

void Host::SetOptionsBytes(OutputModule* module, const std::vector<unsigned char>& bytes)
{
    // The old options go through the module's own dispose callback before the new handle replaces
    // them; otherwise they would be left live.
    DisposeOptions(module);
    const IOModule* io = IOOf(module);
    module->options =
        memory_.NewWithBytes(io ? io->id : 0, "project options", bytes.data(), bytes.size());
    RefreshInfo(module);
}

std::vector<unsigned char> Host::OptionsBytes(const OutputModule* module) const
{
    return module && module->options ? memory_.Bytes(module->options)
                                     : std::vector<unsigned char>();
}

A_Err Host::OutputInfo(OutputModule* module, AEIO_Verbiage* verbiage)
{
    // A_Err_PARAMETER stands both for an output module without a registered module and for one
    // that lacks this callback.
    const IOModule* io = IOOf(module);
    if (!io || !io->block.AEIO_GetOutputInfo)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    return Invoke("GetOutputInfo", [&] {
        return io->block.AEIO_GetOutputInfo(&data, reinterpret_cast<AEIO_OutSpecH>(module),
                                            verbiage);
    });
}

void Host::RefreshInfo(OutputModule* module)
{
    AEIO_Verbiage verbiage;
    // Zeroed first, so a module that leaves sub_type unset gives an empty text instead of stray
    // bytes.
    std::memset(&verbiage, 0, sizeof verbiage);
    // On failure the previous text stays. The length is bounded by the field, as a name that fills
    // it completely has no terminator.
    if (OutputInfo(module, &verbiage) == A_Err_NONE)
        module->infoText.assign(verbiage.sub_type,
                                strnlen(verbiage.sub_type, sizeof verbiage.sub_type));
}

A_Err Host::FlatOptions(OutputModule* module, std::vector<unsigned char>* bytes)
{
    bytes->clear();
    const IOModule* io = IOOf(module);
    if (!io || !io->block.AEIO_GetFlatOutputOptions)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    AEIO_Handle flat = nullptr;
    const A_Err err = Invoke("GetFlatOutputOptions", [&] {
        return io->block.AEIO_GetFlatOutputOptions(&data, reinterpret_cast<AEIO_OutSpecH>(module),
                                                   &flat);
    });
    // Looks at the handle, not at the error: a callback that fails after making one would
    // otherwise leave it live.
    if (flat) {
        *bytes = memory_.Bytes(flat);
        // The host keeps the flat form in the project file and frees the handle.
        memory_.Free(flat);
    }
    return err;
}

A_Err Host::OptionsDialog(OutputModule* module, A_Boolean* userInteracted)
{
    const IOModule* io = IOOf(module);
    if (!io || !io->block.AEIO_UserOptionsDialog)
        return A_Err_PARAMETER;
    AEIO_BasicData data = BasicData(module);
    A_Boolean interacted = 0;
    const A_Err err = Invoke("UserOptionsDialog", [&] {
        return io->block.AEIO_UserOptionsDialog(&data, reinterpret_cast<AEIO_OutSpecH>(module),
                                                nullptr, &interacted);
    });
    if (userInteracted)
        *userInteracted = interacted;
    // Runs whatever the dialog answered, so the text matches the options even after an error or a
    // cancel.
    RefreshInfo(module);
    return err;
}

A_Err Host::DisposeOptions(OutputModule* module)
{
    if (!module->options)
        return A_Err_NONE;
    const IOModule* io = IOOf(module);
    AEGP_MemHandle options = module->options;
    // Cleared before the callback, so neither a second call nor a question from inside the
    // callback finds a handle that is being freed.
    module->options = nullptr;
    // Without a dispose callback the host frees the handle itself. With one, freeing is the
    // module's task, and a handle it forgets is listed by BalanceText.
    if (!io || !io->block.AEIO_DisposeOutputOptions)
        return memory_.Free(options);
    AEIO_BasicData data = BasicData(module);
    return Invoke("DisposeOutputOptions",
                  [&] { return io->block.AEIO_DisposeOutputOptions(&data, options); });
}

void Host::CloseProject()
{
    // All options are disposed of while the whole queue still exists, since the callbacks may look
    // up items and modules by handle. Pointers to them dangle after the clear. A second call finds
    // an empty queue and does nothing, which the destructor relies on.
    for (auto& item : queue_)
        for (auto& module : item->modules)
            DisposeOptions(module.get());
    queue_.clear();
    projectPath_.clear();
}

// ---- Menu commands ----

A_Err Host::UpdateMenus()
{
    // Each hook runs even after one has failed; the first error is the one answered.
    A_Err result = A_Err_NONE;
    for (const UpdateMenuHookEntry& entry : updateMenuHooks_) {
        const A_Err err = entry.hook(nullptr, entry.refcon, 0);
        if (result == A_Err_NONE)
            result = err;
    }
    return result;
}

A_Err Host::RunCommand(AEGP_Command command, A_Boolean* handled)
{
    A_Boolean done = 0;
    A_Err result = A_Err_NONE;
    for (const CommandHookEntry& entry : commandHooks_) {
        if (entry.command != AEGP_Command_ALL && entry.command != command)
            continue;
        // The hook gets "done" twice: by value, to see whether an earlier hook handled the
        // command, and by address, to answer for itself. Hooks run in order of registration; the
        // priority is passed on but does not sort them. If no hook matches, the command ends
        // unhandled and without error.
        const A_Err err = entry.hook(nullptr, entry.refcon, command, entry.priority, done, &done);
        if (result == A_Err_NONE)
            result = err;
    }
    if (handled)
        *handled = done;
    return result;
}

A_Err Host::RunMenu(const std::string& name, A_Boolean* handled)
{
    const MenuEntry* entry = FindMenu(name);
    if (!entry)
        return A_Err_PARAMETER;
    // The update hooks may enable or disable the entry through EnableCommand, so they run before
    // its state is read, as when a user opens the menu. The pointer found above refers to the
    // host's own entry and shows the change.
    UpdateMenus();
    // A greyed entry cannot be chosen: that is no error, merely unhandled.
    if (!entry->enabled) {
        if (handled)
            *handled = 0;
        return A_Err_NONE;
    }
    return RunCommand(entry->command, handled);
}

// ---- Records ----

bool Host::Balanced() const
{
    // A handle whose free the host refused is no handle the plug-in left.
    return memory_.live() == memory_.liveRefusedFrees() && memory_.locksHeld() == 0 &&
           memory_.misuse().empty() && SuiteImbalance().empty() && locksKeptAcross_.empty();
}

std::string Host::BalanceText() const
{
    // One summary line comes first, then an indented line for each live handle, each misuse and
    // each callback that kept locks.
    std::ostringstream out;
    out << "handles " << memory_.created() << " made, " << memory_.freed() << " freed, "
        << memory_.live() << " live";
    if (memory_.liveRefusedFrees() > 0)
        out << " (" << memory_.liveRefusedFrees() << " of them refused their free by the host)";
    out << "; locks held " << memory_.locksHeld() << "; misuse " << memory_.misuse().size()
        << "; suites acquired " << suitesAcquired_;
    const std::map<std::string, long> imbalance = SuiteImbalance();
    if (imbalance.empty()) {
        out << ", all released";
    } else {
        // The figure keeps its sign: "-1 unreleased" means one release too many.
        for (const auto& entry : imbalance)
            out << ", \"" << entry.first << "\" " << entry.second << " unreleased";
    }
    for (const HandleInfo& h : memory_.LiveHandles())
        out << "\n  live handle \"" << h.name << "\" of " << h.size << " bytes, owner " << h.owner
            << ", locks " << h.locks;
    for (const std::string& m : memory_.misuse())
        out << "\n  " << m;
    for (const std::string& m : locksKeptAcross_)
        out << "\n  " << m;
    return out.str();
}

// ---- Text ----

bool ParseDigits(const std::string& text, unsigned long long highest, unsigned long long* out)
{
    // strtoull alone would skip leading blanks and accept a sign, turning "-1" into the highest
    // value, so anything but digits is refused first. On refusal *out keeps its old value.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // strtoull sets errno on overflow but does not clear it on success; an old error would
    // otherwise refuse a good number. 18446744073709551616 is caught this way, not by the
    // comparison with the highest value.
    errno = 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    if (errno != 0 || value > highest)
        return false;
    *out = value;
    return true;
}

bool ValidUtf8(const std::string& bytes)
{
    // Each lead byte fixes how many continuation bytes follow, and each of those adds six bits. E2
    // 82 AC starts with 0x2, becomes 0x82 and then 0x20AC, which lies in the three-byte range and
    // passes. Empty text is valid.
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        int more = 0;
        uint32_t value = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xC2 && c <= 0xDF) {
            more = 1;
            value = c & 0x1Fu;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2;
            value = c & 0x0Fu;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3;
            value = c & 0x07u;
        } else {
            // Refuses a continuation byte without a lead, C0 and C1, which could only spell values
            // below 0x80, and F5 upwards, which would exceed 0x10FFFF.
            return false;
        }
        // i + more is the index of the last byte needed, so a sequence cut off by the end of the
        // text is refused before anything past it is read.
        if (i + static_cast<size_t>(more) >= n)
            return false;
        for (int k = 1; k <= more; ++k) {
            const unsigned char d = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
            if ((d & 0xC0u) != 0x80u)
                return false;
            value = (value << 6) | (d & 0x3Fu);
        }
        // The lead byte alone does not rule out every bad value: E0 80 80 gives 0, too small for
        // three bytes, ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000.
        const uint32_t least = more == 1 ? 0x80u : more == 2 ? 0x800u : 0x10000u;
        if (value < least || value > 0x10FFFFu || (value >= 0xD800u && value <= 0xDFFFu))
            return false;
        i += static_cast<size_t>(more) + 1;
    }
    return true;
}

std::vector<A_UTF16Char> ToUTF16(const std::string& utf8)
{
    std::vector<A_UTF16Char> out = standin::Utf16Units(utf8);
    // The terminator is part of the vector, so its size is one more than the number of text units.
    out.push_back(0);
    return out;
}

std::string FromUTF16(const A_UTF16Char* text, size_t units)
{
    return standin::Utf8FromUnits(text, units);
}

A_Fixed FixedRate(long long rateNum, long long rateDen)
{
    // Guards the division; a zero or negative denominator gives rate 0.
    if (rateDen <= 0)
        return 0;
    // 16.16 fixed point, cut off rather than rounded. Multiplying first keeps the fraction:
    // 30000/1001 gives 1966080000 / 1001 = 1964115, about 29.97, where dividing first would give
    // 29. A rate of 32768 or more does not fit the signed 32-bit result.
    return static_cast<A_Fixed>((rateNum * 65536LL) / rateDen);
}

}  // namespace sae

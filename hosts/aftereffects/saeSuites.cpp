// The suites the stand-in host serves, as tables of plain functions that reach the current host.
#include "saeSuites.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "saeHost.h"

namespace sae {

namespace {

// The functions below use the result without a null test, so a current host must be set before the
// plug-in calls any of them.
Host* H() { return Host::Current(); }

// Every suite function starts here: the call is recorded and may be made to fail.
#define SAE_ENTER(name)                                                                            \
    if (A_Err injected = H()->Call(name))                                                          \
    return injected

// Length as a fraction of seconds, with DurationScale as the divisor: 48 frames at 24000/1001 give
// 48048 / 24000, which is 2.002 seconds with no rounding.
A_long DurationValue(const Composition& c) { return static_cast<A_long>(c.frames * c.rateDen); }
A_u_long DurationScale(const Composition& c) { return static_cast<A_u_long>(c.rateNum); }

// ---- Basic suite ----

A_Err AcquireSuite(const char* name, A_long version, const void** suite)
{
    // The basic suite does not use SAE_ENTER; acquiring and releasing go straight to the host.
    return H()->AcquireSuite(name, version, suite);
}
A_Err ReleaseSuite(const char* name, A_long version) { return H()->ReleaseSuite(name, version); }
// A null name equals nothing, not even another null.
A_Boolean IsEqual(const char* a, const char* b) { return a && b && std::strcmp(a, b) == 0; }
// Plain heap memory outside the MemoryTable, so these blocks appear in none of its counts. Size 0
// asks for one byte, so that a null result means failure and nothing else.
A_Err AllocateBlock(A_u_longlong size, void** block)
{
    *block = std::malloc(size ? static_cast<size_t>(size) : 1);
    return *block ? A_Err_NONE : A_Err_ALLOC;
}
// A null block is allowed and does nothing, as with free.
A_Err FreeBlock(void* block)
{
    std::free(block);
    return A_Err_NONE;
}
// A null block acts as a fresh allocation. Size 0 becomes 1, since realloc to 0 may free the
// block. On failure newBlock is null and the old block is still valid and still the caller's to
// free.
A_Err ReallocateBlock(void* block, A_u_longlong size, void** newBlock)
{
    *newBlock = std::realloc(block, size ? static_cast<size_t>(size) : 1);
    return *newBlock ? A_Err_NONE : A_Err_ALLOC;
}
// Fills the last slot of the basic suite, so that a call through it returns an error rather than
// jumping to a null pointer.
A_Err Undefined() { return A_Err_GENERIC; }

// ---- Register suite ----

A_Err RegisterCommandHook(AEGP_PluginID plugin, AEGP_HookPriority priority, AEGP_Command command,
                          AEGP_CommandHook hook, AEGP_CommandRefcon refcon)
{
    SAE_ENTER("AEGP_RegisterCommandHook");
    // The arguments are bundled into one record in the order of its members, so this list has to
    // follow that order.
    return H()->RegisterCommandHook({plugin, priority, command, hook, refcon});
}
A_Err RegisterUpdateMenuHook(AEGP_PluginID plugin, AEGP_UpdateMenuHook hook,
                             AEGP_UpdateMenuRefcon refcon)
{
    SAE_ENTER("AEGP_RegisterUpdateMenuHook");
    return H()->RegisterUpdateMenuHook({plugin, hook, refcon});
}
// The refcon is not passed on; the host gets just the plug-in id, the module info and the function
// block.
A_Err RegisterIO(AEGP_PluginID plugin, AEGP_IORefcon, const AEIO_ModuleInfo* info,
                 const AEIO_FunctionBlock4* block)
{
    SAE_ENTER("AEGP_RegisterIO");
    return H()->RegisterIO(plugin, info, block);
}

// ---- Utility suite ----

A_Err ReportInfo(AEGP_PluginID, const A_char* text)
{
    SAE_ENTER("AEGP_ReportInfo");
    // Not reached when the call was made to fail, so a failed report leaves no text with the host.
    H()->Report(text);
    return A_Err_NONE;
}
A_Err RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id)
{
    SAE_ENTER("AEGP_RegisterWithAEGP");
    return H()->RegisterWithAEGP(name, id);
}

// ---- Command suite ----

A_Err GetUniqueCommand(AEGP_Command* command)
{
    SAE_ENTER("AEGP_GetUniqueCommand");
    // The host hands out the number; the same one then identifies the command in the menu, enable
    // and hook calls.
    return H()->NewCommand(command);
}
A_Err InsertMenuCommand(AEGP_Command command, const A_char* name, AEGP_MenuID menu, A_long after)
{
    SAE_ENTER("AEGP_InsertMenuCommand");
    return H()->InsertMenu(command, name, menu, after);
}
// Enable and disable share one host function and differ only in the flag, but are recorded under
// separate names so that each can be made to fail alone.
A_Err EnableCommand(AEGP_Command command)
{
    SAE_ENTER("AEGP_EnableCommand");
    return H()->EnableCommand(command, true);
}
A_Err DisableCommand(AEGP_Command command)
{
    SAE_ENTER("AEGP_DisableCommand");
    return H()->EnableCommand(command, false);
}

// ---- ANSI suite ----

A_char* AnsiStrcpy(A_char* dest, const A_char* src)
{
    // The result of Call is ignored: strcpy returns a pointer and has no way to report an error.
    // The copy below therefore takes place in any case, and dest must have room for the text and
    // its terminator.
    H()->Call("strcpy");
    return std::strcpy(dest, src);
}

// ---- Render queue item suite ----

A_Err GetNumRQItems(A_long* count)
{
    SAE_ENTER("AEGP_GetNumRQItems");
    *count = static_cast<A_long>(H()->queue().size());
    return A_Err_NONE;
}
// The reference is the address of the queue item, valid while the item stays in the queue. An
// index outside 0 to count - 1 is refused and item is left unwritten.
A_Err GetRQItemByIndex(A_long index, AEGP_RQItemRefH* item)
{
    SAE_ENTER("AEGP_GetRQItemByIndex");
    if (index < 0 || index >= static_cast<A_long>(H()->queue().size()))
        return A_Err_PARAMETER;
    *item = reinterpret_cast<AEGP_RQItemRefH>(H()->queue()[static_cast<size_t>(index)].get());
    return A_Err_NONE;
}
A_Err GetNumOutputModulesForRQItem(AEGP_RQItemRefH ref, A_long* count)
{
    SAE_ENTER("AEGP_GetNumOutputModulesForRQItem");
    // References from the plug-in go through ItemOf, which yields null for one that is refused,
    // before anything is read from the item.
    RenderQueueItem* item = H()->ItemOf(ref);
    if (!item)
        return A_Err_PARAMETER;
    *count = static_cast<A_long>(item->modules.size());
    return A_Err_NONE;
}
A_Err SetComment(AEGP_RQItemRefH ref, const A_char* comment)
{
    SAE_ENTER("AEGP_SetComment");
    RenderQueueItem* item = H()->ItemOf(ref);
    if (!item)
        return A_Err_PARAMETER;
    H()->SetComment(item, comment);
    return A_Err_NONE;
}
// A queue item stands for its composition too: the comp handle is the same pointer under another
// type, and SAE_COMP casts it back.
A_Err GetCompFromRQItem(AEGP_RQItemRefH ref, AEGP_CompH* comp)
{
    SAE_ENTER("AEGP_GetCompFromRQItem");
    RenderQueueItem* item = H()->ItemOf(ref);
    if (!item)
        return A_Err_PARAMETER;
    *comp = reinterpret_cast<AEGP_CompH>(item);
    return A_Err_NONE;
}

// ---- Output module suite ----

A_Err GetOutputModuleByIndex(AEGP_RQItemRefH ref, A_long index, AEGP_OutputModuleRefH* module)
{
    SAE_ENTER("AEGP_GetOutputModuleByIndex");
    RenderQueueItem* item = H()->ItemOf(ref);
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index.
    if (!item || index < 0 || index >= static_cast<A_long>(item->modules.size()))
        return A_Err_PARAMETER;
    *module =
        reinterpret_cast<AEGP_OutputModuleRefH>(item->modules[static_cast<size_t>(index)].get());
    return A_Err_NONE;
}
// Format and info must be given, while the two flags may be null. Both texts are handed over as
// memory handles made by the host.
A_Err GetExtraOutputModuleInfo(AEGP_RQItemRefH ref, AEGP_OutputModuleRefH moduleRef,
                               AEGP_MemHandle* format, AEGP_MemHandle* info, A_Boolean* isSequence,
                               A_Boolean* multiFrame)
{
    SAE_ENTER("AEGP_GetExtraOutputModuleInfo");
    RenderQueueItem* item = H()->ItemOf(ref);
    OutputModule* module = H()->ModuleOf(reinterpret_cast<AEIO_OutSpecH>(moduleRef));
    // Both references can be good by themselves and still not belong together, so the module's own
    // item must be the one named.
    if (!item || !module || H()->ItemOfModule(module) != item)
        return A_Err_PARAMETER;
    *format = H()->TextHandle(module->formatText);
    *info = H()->TextHandle(module->infoText);
    if (isSequence)
        *isSequence = 0;
    if (multiFrame)
        *multiFrame = 1;
    return A_Err_NONE;
}

// ---- Memory suite ----

A_Err NewMemHandle(AEGP_PluginID owner, const A_char* what, AEGP_MemSize size, AEGP_MemFlag flags,
                   AEGP_MemHandle* handle)
{
    SAE_ENTER("AEGP_NewMemHandle");
    return H()->memory().New(owner, what, size, flags, handle);
}
// Written without SAE_ENTER, because an injected failure needs a step between the recorded call
// and the return.
A_Err FreeMemHandle(AEGP_MemHandle handle)
{
    // A free the host refuses leaves the handle in the host's charge, not the plug-in's.
    if (A_Err injected = H()->Call("AEGP_FreeMemHandle")) {
        // Marks the handle so that a leak check can tell a free the host refused from one that the
        // plug-in never asked for.
        H()->memory().NoteRefusedFree(handle);
        return injected;
    }
    return H()->memory().Free(handle);
}
A_Err LockMemHandle(AEGP_MemHandle handle, void** data)
{
    SAE_ENTER("AEGP_LockMemHandle");
    // Succeeds only with a known handle and a data pointer; the lock must be paired with an unlock
    // before a resize.
    return H()->memory().Lock(handle, data);
}
A_Err UnlockMemHandle(AEGP_MemHandle handle)
{
    SAE_ENTER("AEGP_UnlockMemHandle");
    return H()->memory().Unlock(handle);
}
A_Err GetMemHandleSize(AEGP_MemHandle handle, AEGP_MemSize* size)
{
    SAE_ENTER("AEGP_GetMemHandleSize");
    return H()->memory().Size(handle, size);
}
A_Err ResizeMemHandle(const A_char* what, AEGP_MemSize size, AEGP_MemHandle handle)
{
    SAE_ENTER("AEGP_ResizeMemHandle");
    // The name is passed along but the table ignores it; the handle keeps the name it was created
    // with.
    return H()->memory().Resize(what, size, handle);
}

// ---- IO out suite ----

#define SAE_MODULE(spec)                                                                           \
    OutputModule* module = H()->ModuleOf(spec);                                                    \
    RenderQueueItem* item = module ? H()->ItemOfModule(module) : nullptr;                          \
    if (!module || !item)                                                                          \
        return A_Err_PARAMETER;                                                                    \
    (void)item

// SAE_MODULE declares the module and item used in this and the following functions, and returns a
// parameter error when the spec leads to no module or the module to no item. The options may be
// null when none were set.
A_Err GetOutSpecOptionsHandle(AEIO_OutSpecH spec, void** options)
{
    SAE_ENTER("AEGP_GetOutSpecOptionsHandle");
    SAE_MODULE(spec);
    *options = module->options;
    return A_Err_NONE;
}
// An exchange: the previous options go back to the caller and nothing is freed here. The new value
// must be a memory handle, because the host treats it as one when it stores or flattens options.
A_Err SetOutSpecOptionsHandle(AEIO_OutSpecH spec, void* options, void** old)
{
    SAE_ENTER("AEGP_SetOutSpecOptionsHandle");
    SAE_MODULE(spec);
    *old = module->options;
    // Comes after the old value is handed out; the other way round the caller would get its new
    // handle back and lose the old one.
    module->options = static_cast<AEGP_MemHandle>(options);
    return A_Err_NONE;
}
A_Err GetOutSpecFilePath(AEIO_OutSpecH spec, AEGP_MemHandle* path, A_Boolean* reserved)
{
    SAE_ENTER("AEGP_GetOutSpecFilePath");
    SAE_MODULE(spec);
    *path = H()->TextHandle(module->path);
    if (reserved)
        *reserved = 0;
    return A_Err_NONE;
}
// Gives the rate as a single fixed-point number, so 24000/1001 is rounded here; the duration call
// keeps the exact fraction.
A_Err GetOutSpecFPS(AEIO_OutSpecH spec, A_Fixed* fps)
{
    SAE_ENTER("AEGP_GetOutSpecFPS");
    SAE_MODULE(spec);
    *fps = FixedRate(item->comp.rateNum, item->comp.rateDen);
    return A_Err_NONE;
}
// Bits per pixel of the output, not per channel. Unless the project is 32-bit float, a depth above
// 32 makes Render deliver 16-bit channels.
A_Err GetOutSpecDepth(AEIO_OutSpecH spec, A_short* depth)
{
    SAE_ENTER("AEGP_GetOutSpecDepth");
    SAE_MODULE(spec);
    *depth = static_cast<A_short>(module->settings.depth);
    return A_Err_NONE;
}
// Field type and order come from the module's settings; the other members are the same for every
// module.
A_Err GetOutSpecInterlaceLabel(AEIO_OutSpecH spec, FIEL_Label* label)
{
    SAE_ENTER("AEGP_GetOutSpecInterlaceLabel");
    SAE_MODULE(spec);
    *label = FIEL_Label{0x4649454C, 1, module->settings.fieldType, module->settings.fieldOrder, 0};
    return A_Err_NONE;
}
A_Err GetOutSpecAlphaLabel(AEIO_OutSpecH spec, AEIO_AlphaLabel* label)
{
    SAE_ENTER("AEGP_GetOutSpecAlphaLabel");
    SAE_MODULE(spec);
    const OutputSettings& s = module->settings;
    label->version = 1;
    // The two flags are independent, so an inverted and premultiplied alpha sets both.
    label->flags =
        (s.premultiplied ? AEIO_Alpha_PREMUL : 0) | (s.alphaInverted ? AEIO_Alpha_INVERTED : 0);
    // The matte colour is filled in for straight alpha too, so a reader has to look at the alpha
    // member before using it.
    label->red = s.matte[0];
    label->green = s.matte[1];
    label->blue = s.matte[2];
    label->alpha = s.premultiplied ? AEIO_Alpha_PREMULTIPLIED : AEIO_Alpha_STRAIGHT;
    return A_Err_NONE;
}
// The length of the whole composition as value over scale, from the same helpers as the work area
// duration, so the two agree.
A_Err GetOutSpecDuration(AEIO_OutSpecH spec, A_Time* duration)
{
    SAE_ENTER("AEGP_GetOutSpecDuration");
    SAE_MODULE(spec);
    *duration = A_Time{DurationValue(item->comp), DurationScale(item->comp)};
    return A_Err_NONE;
}
A_Err GetOutSpecDimensions(AEIO_OutSpecH spec, A_long* width, A_long* height)
{
    SAE_ENTER("AEGP_GetOutSpecDimensions");
    SAE_MODULE(spec);
    *width = item->comp.width;
    *height = item->comp.height;
    return A_Err_NONE;
}
// Pixel aspect as a ratio; Render puts the same numbers into each frame it hands over.
A_Err GetOutSpecHSF(AEIO_OutSpecH spec, A_Ratio* hsf)
{
    SAE_ENTER("AEGP_GetOutSpecHSF");
    SAE_MODULE(spec);
    *hsf = module->settings.pixelAspect;
    return A_Err_NONE;
}
// A rate of 0 stands for no sound: Render sends chunks only when it is above 0.
A_Err GetOutSpecSoundRate(AEIO_OutSpecH spec, A_FpLong* rate)
{
    SAE_ENTER("AEGP_GetOutSpecSoundRate");
    SAE_MODULE(spec);
    *rate = module->settings.soundRate;
    return A_Err_NONE;
}
// Channel count, sample size and encoding are the values AddSound passes to MakeSamples, so what
// the plug-in reads here describes the chunks it receives.
A_Err GetOutSpecSoundChannels(AEIO_OutSpecH spec, AEIO_SndChannels* channels)
{
    SAE_ENTER("AEGP_GetOutSpecSoundChannels");
    SAE_MODULE(spec);
    *channels = module->settings.channels;
    return A_Err_NONE;
}
// Bytes per sample of one channel, not bits.
A_Err GetOutSpecSoundSampleSize(AEIO_OutSpecH spec, AEIO_SndSampleSize* size)
{
    SAE_ENTER("AEGP_GetOutSpecSoundSampleSize");
    SAE_MODULE(spec);
    *size = module->settings.sampleSize;
    return A_Err_NONE;
}
// 1 is unsigned, 2 signed and 3 float, as MakeSamples takes them.
A_Err GetOutSpecSoundEncoding(AEIO_OutSpecH spec, AEIO_SndEncoding* encoding)
{
    SAE_ENTER("AEGP_GetOutSpecSoundEncoding");
    SAE_MODULE(spec);
    *encoding = module->settings.encoding;
    return A_Err_NONE;
}
// Leads from a spec back to the render queue. The module reference is the spec's own pointer under
// another type, so the queue and output module suites accept the results.
A_Err GetOutSpecOutputModule(AEIO_OutSpecH spec, AEGP_RQItemRefH* itemRef,
                             AEGP_OutputModuleRefH* moduleRef)
{
    SAE_ENTER("AEGP_GetOutSpecOutputModule");
    SAE_MODULE(spec);
    *itemRef = reinterpret_cast<AEGP_RQItemRefH>(item);
    *moduleRef = reinterpret_cast<AEGP_OutputModuleRefH>(module);
    return A_Err_NONE;
}

// ---- Comp, item and project suites ----

#define SAE_COMP(compH)                                                                            \
    RenderQueueItem* item = H()->ItemOf(reinterpret_cast<AEGP_RQItemRefH>(compH));                 \
    if (!item)                                                                                     \
    return A_Err_PARAMETER

// The item handle is once more the queue item's pointer. Comp, item and queue reference are one
// address, which lets GetItemID use SAE_COMP on an item handle.
A_Err GetItemFromComp(AEGP_CompH comp, AEGP_ItemH* result)
{
    SAE_ENTER("AEGP_GetItemFromComp");
    SAE_COMP(comp);
    *result = reinterpret_cast<AEGP_ItemH>(item);
    return A_Err_NONE;
}
A_Err GetCompWorkAreaStart(AEGP_CompH comp, A_Time* start)
{
    SAE_ENTER("AEGP_GetCompWorkAreaStart");
    SAE_COMP(comp);
    *start = item->comp.workAreaStart;
    return A_Err_NONE;
}
// Covers all frames of the composition, whatever the work area start is.
A_Err GetCompWorkAreaDuration(AEGP_CompH comp, A_Time* duration)
{
    SAE_ENTER("AEGP_GetCompWorkAreaDuration");
    SAE_COMP(comp);
    *duration = A_Time{DurationValue(item->comp), DurationScale(item->comp)};
    return A_Err_NONE;
}
A_Err GetCompDisplayStartTime(AEGP_CompH comp, A_Time* start)
{
    SAE_ENTER("AEGP_GetCompDisplayStartTime");
    SAE_COMP(comp);
    *start = item->comp.displayStart;
    return A_Err_NONE;
}
A_Err GetCompDisplayDropFrame(AEGP_CompH comp, A_Boolean* dropFrame)
{
    SAE_ENTER("AEGP_GetCompDisplayDropFrame");
    // SAE_COMP declares the item used below and returns a parameter error for a handle that ItemOf
    // does not accept.
    SAE_COMP(comp);
    *dropFrame = item->comp.dropFrame ? 1 : 0;
    return A_Err_NONE;
}
A_Err GetItemID(AEGP_ItemH itemH, A_long* id)
{
    SAE_ENTER("AEGP_GetItemID");
    SAE_COMP(itemH);
    *id = item->comp.itemId;
    return A_Err_NONE;
}
// There is one project, at index 0, and its handle is the address of the host itself.
A_Err GetProjectByIndex(A_long index, AEGP_ProjectH* project)
{
    SAE_ENTER("AEGP_GetProjectByIndex");
    if (index != 0)
        return A_Err_PARAMETER;
    *project = reinterpret_cast<AEGP_ProjectH>(H());
    return A_Err_NONE;
}
A_Err GetProjectPath(AEGP_ProjectH project, AEGP_MemHandle* path)
{
    SAE_ENTER("AEGP_GetProjectPath");
    // Only the handle of the current host passes, so one kept from an earlier host at another
    // address is refused.
    if (project != reinterpret_cast<AEGP_ProjectH>(H()))
        return A_Err_PARAMETER;
    *path = H()->TextHandle(H()->projectPath());
    return A_Err_NONE;
}

// ---- Application suite ----

A_Err AppGetColor(PF_App_ColorType type, PF_App_Color* color)
{
    SAE_ENTER("PF_AppGetColor");
    // Noted after the entry check, so a call that was made to fail is not listed here.
    H()->colourTypesAsked.push_back(type);
    *color = InterfaceColour(type);
    return A_Err_NONE;
}

// ---- World suite ----

A_Err GetPixelFormat(const PF_LayerDef* world, PF_PixelFormat* format)
{
    SAE_ENTER("PF_GetPixelFormat");
    // A null argument is a parameter error, but the call is already recorded by then.
    if (!world || !format)
        return A_Err_PARAMETER;
    *format = H()->PixelFormatOf(world);
    return A_Err_NONE;
}

// ---- Tables ----

const SPBasicSuite kBasic = {AcquireSuite, ReleaseSuite,    IsEqual,  AllocateBlock,
                             FreeBlock,    ReallocateBlock, Undefined};
// The tables below are filled by position, so each list must keep the order of the members in its
// suite type.
const AEGP_RegisterSuite6 kRegister = {RegisterCommandHook, RegisterUpdateMenuHook, RegisterIO};
const AEGP_UtilitySuite7 kUtility = {ReportInfo, RegisterWithAEGP};
// Enable and disable have the same signature, so swapping them would compile without a word.
const AEGP_CommandSuite1 kCommand = {GetUniqueCommand, InsertMenuCommand, EnableCommand,
                                     DisableCommand};
const PF_ANSICallbacksSuite1 kANSI = {AnsiStrcpy};
const AEGP_RQItemSuite4 kRQItem = {GetNumRQItems, GetRQItemByIndex, GetNumOutputModulesForRQItem,
                                   SetComment, GetCompFromRQItem};
const AEGP_OutputModuleSuite4 kOutputModule = {GetOutputModuleByIndex, GetExtraOutputModuleInfo};
const AEGP_MemorySuite1 kMemory = {NewMemHandle,    FreeMemHandle,    LockMemHandle,
                                   UnlockMemHandle, GetMemHandleSize, ResizeMemHandle};
const AEGP_IOOutSuite7 kIOOut = {GetOutSpecOptionsHandle,   SetOutSpecOptionsHandle,
                                 GetOutSpecFilePath,        GetOutSpecFPS,
                                 GetOutSpecDepth,           GetOutSpecInterlaceLabel,
                                 GetOutSpecAlphaLabel,      GetOutSpecDuration,
                                 GetOutSpecDimensions,      GetOutSpecHSF,
                                 GetOutSpecSoundRate,       GetOutSpecSoundChannels,
                                 GetOutSpecSoundSampleSize, GetOutSpecSoundEncoding,
                                 GetOutSpecOutputModule};
const AEGP_CompSuite21 kComp = {GetItemFromComp, GetCompWorkAreaStart, GetCompWorkAreaDuration,
                                GetCompDisplayStartTime, GetCompDisplayDropFrame};
const AEGP_ItemSuite13 kItem = {GetItemID};
const AEGP_ProjSuite9 kProj = {GetProjectByIndex, GetProjectPath};
const PFAppSuite7 kApp = {AppGetColor};
// Just the pixel format query is served; the two slots before it are null and must not be called.
const PF_WorldSuite2 kWorld = {nullptr, nullptr, GetPixelFormat};

// One row per suite and version served. The same rows answer the lookup of a table and the
// question whether a suite or function name is known, so a new suite needs its row here.
struct SuiteEntry {
    const char* name;
    // Compared exactly; a newer or older number finds no table.
    A_long version;
    // Untyped, as the suites have different layouts; name and version together tell the caller
    // which type to cast to.
    const void* table;
    // Its functions that can fail, by the names their calls are recorded under (the ANSI strcpy
    // has no error to give).
    std::vector<const char*> functions;
};
// The function names must match the strings given to SAE_ENTER letter for letter, or
// ServesFunction would deny a function that exists.
const SuiteEntry kSuiteTable[] = {
    {kAEGPRegisterSuite,
     kAEGPRegisterSuiteVersion6,
     &kRegister,
     {"AEGP_RegisterCommandHook", "AEGP_RegisterUpdateMenuHook", "AEGP_RegisterIO"}},
    {kAEGPUtilitySuite,
     kAEGPUtilitySuiteVersion7,
     &kUtility,
     {"AEGP_ReportInfo", "AEGP_RegisterWithAEGP"}},
    {kAEGPCommandSuite,
     kAEGPCommandSuiteVersion1,
     &kCommand,
     {"AEGP_GetUniqueCommand", "AEGP_InsertMenuCommand", "AEGP_EnableCommand",
      "AEGP_DisableCommand"}},
    {kPFANSISuite, kPFANSISuiteVersion1, &kANSI, {}},
    {kAEGPRQItemSuite,
     kAEGPRQItemSuiteVersion4,
     &kRQItem,
     {"AEGP_GetNumRQItems", "AEGP_GetRQItemByIndex", "AEGP_GetNumOutputModulesForRQItem",
      "AEGP_SetComment", "AEGP_GetCompFromRQItem"}},
    {kAEGPOutputModuleSuite,
     kAEGPOutputModuleSuiteVersion4,
     &kOutputModule,
     {"AEGP_GetOutputModuleByIndex", "AEGP_GetExtraOutputModuleInfo"}},
    {kAEGPMemorySuite,
     kAEGPMemorySuiteVersion1,
     &kMemory,
     {"AEGP_NewMemHandle", "AEGP_FreeMemHandle", "AEGP_LockMemHandle", "AEGP_UnlockMemHandle",
      "AEGP_GetMemHandleSize", "AEGP_ResizeMemHandle"}},
    {kAEGPIOOutSuite,
     kAEGPIOOutSuiteVersion7,
     &kIOOut,
     {"AEGP_GetOutSpecOptionsHandle", "AEGP_SetOutSpecOptionsHandle", "AEGP_GetOutSpecFilePath",
      "AEGP_GetOutSpecFPS", "AEGP_GetOutSpecDepth", "AEGP_GetOutSpecInterlaceLabel",
      "AEGP_GetOutSpecAlphaLabel", "AEGP_GetOutSpecDuration", "AEGP_GetOutSpecDimensions",
      "AEGP_GetOutSpecHSF", "AEGP_GetOutSpecSoundRate", "AEGP_GetOutSpecSoundChannels",
      "AEGP_GetOutSpecSoundSampleSize", "AEGP_GetOutSpecSoundEncoding",
      "AEGP_GetOutSpecOutputModule"}},
    {kAEGPCompSuite,
     kAEGPCompSuiteVersion21,
     &kComp,
     {"AEGP_GetItemFromComp", "AEGP_GetCompWorkAreaStart", "AEGP_GetCompWorkAreaDuration",
      "AEGP_GetCompDisplayStartTime", "AEGP_GetCompDisplayDropFrame"}},
    {kAEGPItemSuite, kAEGPItemSuiteVersion13, &kItem, {"AEGP_GetItemID"}},
    {kAEGPProjSuite,
     kAEGPProjSuiteVersion9,
     &kProj,
     {"AEGP_GetProjectByIndex", "AEGP_GetProjectPath"}},
    {kPFAppSuite, kPFAppSuiteVersion7, &kApp, {"PF_AppGetColor"}},
    {kPFWorldSuite, kPFWorldSuiteVersion2, &kWorld, {"PF_GetPixelFormat"}},
};

}  // namespace

// The API wants a non-const pointer, but the table is a constant object, so nobody may write
// through the result.
SPBasicSuite* BasicSuite() { return const_cast<SPBasicSuite*>(&kBasic); }

// Name and version must both match. The register suite is found at version 6, while any other
// version of it gives null, as does a null name.
const void* FindSuite(const char* name, A_long version)
{
    for (const SuiteEntry& entry : kSuiteTable)
        if (name && std::strcmp(entry.name, name) == 0 && entry.version == version)
            return entry.table;
    return nullptr;
}

// Ignores the version, so it can tell a suite that is missing altogether from one asked for in the
// wrong version: the name can be known here while FindSuite returns null.
bool ServesSuite(const char* name)
{
    for (const SuiteEntry& entry : kSuiteTable)
        if (name && std::strcmp(entry.name, name) == 0)
            return true;
    return false;
}

// Tells whether a name is one whose call can be made to fail, so that a misspelt name can be
// noticed. It is false for strcpy and for the basic suite's functions, which no row lists.
bool ServesFunction(const std::string& name)
{
    for (const SuiteEntry& entry : kSuiteTable)
        for (const char* function : entry.functions)
            if (name == function)
                return true;
    return false;
}

// Computes a repeatable colour from the type, so a test can work out what the plug-in was given.
// Type 0 gives 4660, 17185, 3855. Type 1 gives 8759 and 25104, and for blue 108584, which the mask
// cuts to 43048.
PF_App_Color InterfaceColour(PF_App_ColorType type)
{
    // Made unsigned so that large products wrap in a defined way before the mask keeps the low 16
    // bits.
    const A_u_long t = static_cast<A_u_long>(type);
    return PF_App_Color{static_cast<A_u_short>((t * 4099u + 0x1234u) & 0xFFFFu),
                        static_cast<A_u_short>((t * 7919u + 0x4321u) & 0xFFFFu),
                        static_cast<A_u_short>((t * 104729u + 0x0F0Fu) & 0xFFFFu)};
}

}  // namespace sae

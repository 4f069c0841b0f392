// The two output modules' descriptions and callback tables, the per-container forwarders, and
// the callbacks that have nothing to do.
#include <cstring>

#include "ovtAE.h"

namespace {

// Packs four characters into one number, first character highest. The parameter type accepts only
// arrays of five, four characters plus the closing zero, so a literal of another length does not
// compile.
constexpr A_long FourCC(const char (&code)[5])
{
    // Each character goes through unsigned char first, since a negative char would spread its sign
    // over the higher bytes. "MOV_" is 4D 4F 56 5F and gives 0x4D4F565F.
    return static_cast<A_long>((static_cast<A_u_long>(static_cast<unsigned char>(code[0])) << 24) |
                               (static_cast<A_u_long>(static_cast<unsigned char>(code[1])) << 16) |
                               (static_cast<A_u_long>(static_cast<unsigned char>(code[2])) << 8) |
                               static_cast<A_u_long>(static_cast<unsigned char>(code[3])));
}

// One row per container, indexed by container type minus 2.
struct ModuleRow {
    // Goes into the module's sig field and has to differ between the two rows.
    A_long signature;
    A_u_long fileType;
    // Exactly three letters, because ConstructModuleInfo copies three bytes whatever the text.
    const char* extension;
};
// The order must match pluginTypeNames, which ConstructModuleInfo reads with the same index.
const ModuleRow kModules[2] = {
    {FourCC("OVT0"), static_cast<A_u_long>(FourCC("MOV_")), "mov"},
    {FourCC("OVT1"), static_cast<A_u_long>(FourCC("MP4_")), "mp4"},
};
// Both modules share this creator code; only their file types differ.
constexpr A_u_long kCreator = static_cast<A_u_long>(FourCC("OVTD"));
// Behaviour flags of a movie-writing output module with sound, as the host reads them.
constexpr A_long kModuleFlags = 0x436;
constexpr A_long kModuleFlags2 = 0x40;
// Used for width and height alike, in pixels.
constexpr A_long kMaxSize = 32768;
// 24, 32, 48 and 64 bits per pixel.
constexpr AEIO_SupportedDepthFlags kDepthFlags = 0x18C0;

// Maps the .mov type to 0 and the .mp4 type to 1. Any other value falls back to row 0, so the
// result is a valid index into both two-entry tables.
int RowIndex(OVT_PLUGIN_TYPE type)
{
    return type == OVT_PLUGIN_MOV || type == OVT_PLUGIN_MP4 ? static_cast<int>(type) - 2 : 0;
}

// ---- Callbacks with nothing to do ----

A_Err My_GetDepths(AEIO_InData*, AEIO_OutSpecH, AEIO_SupportedDepthFlags* which)
{
    AEGPEnterFunction(OVTAE_GetDepths);
    if (which)
        *which = kDepthFlags;
    return A_Err_NONE;
}

// The container type arrives from the forwarder but makes no difference here; a change of output
// settings needs no action and is reported as success.
A_Err My_OutputInfoChanged(AEIO_InData*, AEIO_OutSpecH, OVT_PLUGIN_TYPE)
{
    AEGPEnterFunction(OVTAE_OutputInfoChanged);
    return A_Err_NONE;
}

A_Err My_WriteLabels(AEIO_InData*, AEIO_OutSpecH, AEIO_LabelFlags*)
{
    AEGPEnterFunction(OVTAE_WriteLabels);
    // This code asks the host to carry out its own default handling; A_Err_NONE would instead
    // claim that the labels had been written.
    return AEIO_Err_USE_DFLT_CALLBACK;
}

A_Err My_GetOutputSuffix(AEIO_InData*, AEIO_OutSpecH, A_UTF16Char*)
{
    AEGPEnterFunction(OVTAE_GetOutputSuffix);
    // As with the labels, the host's default decides; the suffix buffer is left untouched.
    return AEIO_Err_USE_DFLT_CALLBACK;
}

A_Err My_Flush(AEIO_InData*, AEIO_OutSpecH)
{
    AEGPEnterFunction(OVTAE_Flush);
    return A_Err_NONE;
}

A_Err My_Idle(AEIO_InData*, AEIO_ModuleSignature, AEIO_IdleFlags*)
{
    // The trace table holds null for this id, so the call returns without logging.
    AEGPEnterFunction(OVTAE_Idle);
    return A_Err_NONE;
}

A_Err My_SetUserData(AEIO_InData*, AEIO_OutSpecH, A_u_long, A_u_long, const AEIO_Handle)
{
    // The data is accepted and dropped, and the host sees success.
    AEGPEnterFunction(OVTAE_SetUserData);
    return A_Err_NONE;
}

// Markers are not written to the movie. Success is returned so that a composition with markers
// still renders.
A_Err My_AddMarker(AEIO_InData*, AEIO_OutSpecH, A_long, AEIO_MarkerType, void*,
                   AEIO_InterruptFuncs*)
{
    AEGPEnterFunction(OVTAE_AddMarker);
    return A_Err_NONE;
}

// ---- Forwarders: the shared callbacks with the container type or the module's id appended ----

#define OVT_FORWARDERS(TYPE)                                                                       \
    A_Err My_InitOutputSpec##TYPE(AEIO_InData* in, AEIO_OutSpecH out, A_Boolean* interacted)       \
    {                                                                                              \
        return My_InitOutputSpec(in, out, interacted, TYPE, S_mem_id_##TYPE);                      \
    }                                                                                              \
    A_Err My_OutputInfoChanged##TYPE(AEIO_InData* in, AEIO_OutSpecH out)                           \
    {                                                                                              \
        return My_OutputInfoChanged(in, out, TYPE);                                                \
    }                                                                                              \
    A_Err My_StartAdding##TYPE(AEIO_InData* in, AEIO_OutSpecH out, A_long flags)                   \
    {                                                                                              \
        return My_StartAdding(in, out, flags, S_mem_id_##TYPE);                                    \
    }                                                                                              \
    A_Err My_GetFlatOutputOptions##TYPE(AEIO_InData* in, AEIO_OutSpecH out, AEIO_Handle* flat)     \
    {                                                                                              \
        return My_GetFlatOutputOptions(in, out, flat, S_mem_id_##TYPE);                            \
    }                                                                                              \
    A_Err My_AddFrame##TYPE(AEIO_InData* in, AEIO_OutSpecH out, A_long index, A_long frames,       \
                            const PF_LayerDef* frame, const A_LPoint* origin, A_Boolean shown,     \
                            AEIO_InterruptFuncs* interrupt)                                        \
    {                                                                                              \
        return My_AddFrame(in, out, index, frames, frame, origin, shown, interrupt,                \
                           S_mem_id_##TYPE);                                                       \
    }                                                                                              \
    A_Err My_AddSoundChunk##TYPE(AEIO_InData* in, AEIO_OutSpecH out, const A_Time* start,          \
                                 A_u_long samples, const void* data)                               \
    {                                                                                              \
        return My_AddSoundChunk(in, out, start, samples, data, S_mem_id_##TYPE);                   \
    }                                                                                              \
    void FillFunctionBlock##TYPE(AEIO_FunctionBlock4* block)                                       \
    {                                                                                              \
        block->AEIO_InitOutputSpec = My_InitOutputSpec##TYPE;                                      \
        block->AEIO_GetFlatOutputOptions = My_GetFlatOutputOptions##TYPE;                          \
        block->AEIO_DisposeOutputOptions = My_DisposeOutputOptions;                                \
        block->AEIO_UserOptionsDialog = My_UserOptionsDialog;                                      \
        block->AEIO_GetOutputInfo = My_GetOutputInfo;                                              \
        block->AEIO_OutputInfoChanged = My_OutputInfoChanged##TYPE;                                \
        block->AEIO_SetOutputFile = My_SetOutputFile;                                              \
        block->AEIO_StartAdding = My_StartAdding##TYPE;                                            \
        block->AEIO_AddFrame = My_AddFrame##TYPE;                                                  \
        block->AEIO_EndAdding = My_EndAdding;                                                      \
        block->AEIO_AddSoundChunk = My_AddSoundChunk##TYPE;                                        \
        block->AEIO_GetSizes = My_GetSizes;                                                        \
        block->AEIO_GetDepths = My_GetDepths;                                                      \
        block->AEIO_WriteLabels = My_WriteLabels;                                                  \
        block->AEIO_GetOutputSuffix = My_GetOutputSuffix;                                          \
        block->AEIO_Flush = My_Flush;                                                              \
        block->AEIO_Idle = My_Idle;                                                                \
        block->AEIO_SetUserData = My_SetUserData;                                                  \
        block->AEIO_AddMarker = My_AddMarker;                                                      \
    }

// Each use creates one container's forwarders and its fill function, pasting the type name into
// the names, as in My_AddFrameOVT_PLUGIN_MOV. The memory id is read from its global at the time of
// a callback, not when the table is filled. Callbacks that need neither type nor id, such as
// My_EndAdding, are the same function in both tables. A further container needs its own id
// variable, a row in kModules and a name in pluginTypeNames.
OVT_FORWARDERS(OVT_PLUGIN_MOV)
OVT_FORWARDERS(OVT_PLUGIN_MP4)

#undef OVT_FORWARDERS

}  // namespace

// Fills the description that the host gets at registration. Fields not assigned here keep their
// contents, so the caller has to pass a zeroed record.
A_Err ConstructModuleInfo(SPBasicSuite* basic, AEIO_ModuleInfo* info, OVT_PLUGIN_TYPE type)
{
    AEGPEnterFunction(OVTAE_ConstructModuleInfo);
    if (!info)
        return A_Err_STRUCT;
    // A missing suite ends the caller too, as it does every callback.
    AEGP_SuiteHandler suites(basic);
    const int i = RowIndex(type);
    const ModuleRow& row = kModules[i];
    info->sig = row.signature;
    // Copied with the host's own string function; the name is the same text that RegisterModule
    // gives the host.
    suites.ANSICallbacksSuite1()->strcpy(info->name, pluginTypeNames[i]);
    info->flags = kModuleFlags;
    info->flags2 = kModuleFlags2;
    info->max_width = kMaxSize;
    info->max_height = kMaxSize;
    // One file type and one extension belong to each module, matching the single type and
    // extension filled in below.
    info->num_filetypes = 1;
    info->num_extensions = 1;
    info->num_clips = 0;
    info->create_kind.mac.type = row.fileType;
    info->create_kind.mac.creator = kCreator;
    info->create_ext.ext.lead = '.';
    // Copies the letters without a closing zero: 'm', 'o', 'v' for the first row. Whatever follows
    // them comes from the caller's zeroed record.
    std::memcpy(info->create_ext.ext.extension, row.extension, 3);
    return A_Err_NONE;
}

// Sets only the callbacks that this module provides, so other entries stay as the caller left
// them; EntryPointFunc zeroes the block for that reason.
A_Err ConstructFunctionBlockOVT_PLUGIN_MOV(AEIO_FunctionBlock4* block)
{
    AEGPEnterFunction(OVTAE_ConstructFunctionBlock);
    // The error makes RegisterModule skip AEGP_RegisterIO, so the host is not handed a missing
    // table.
    if (!block)
        return A_Err_STRUCT;
    FillFunctionBlockOVT_PLUGIN_MOV(block);
    return A_Err_NONE;
}

A_Err ConstructFunctionBlockOVT_PLUGIN_MP4(AEIO_FunctionBlock4* block)
{
    AEGPEnterFunction(OVTAE_ConstructFunctionBlock);
    if (!block)
        return A_Err_STRUCT;
    // Overwrites every entry that the .mov version sets, so a block already used for that module
    // can be filled again without mixing the two containers.
    FillFunctionBlockOVT_PLUGIN_MP4(block);
    return A_Err_NONE;
}

// The After Effects output module: its options handle record, process-wide values, traces and
// every callback it registers, shared by the files of this folder.
#pragma once

#include <exception>

#include "AEGPSuiteHandler.h"
#include "AEIOTypes.h"
#include "ovtOptionsSealed.h"
#include "ovtTypes.h"

class bvHostSession;
class kzErrorHandler;
class ovtHost;
class wxCodec;
class wxString;

// Contents of an options handle: the sealed options and the run-time session of the output
// module. In the project the options are resealed and the session pointer is zero.
struct ovtAEData {
    ovtOptionsSealed options;
    bvHostSession* session;
};
static_assert(sizeof(ovtAEData) == 272, "the options handle is stored in projects as 272 bytes");
constexpr AEGP_MemSize OVTAE_DATA_SIZE = sizeof(ovtAEData);

// ---- Traces ----

enum OVTAE_Function : int {
    OVTAE_InitOutputSpec = 0,
    OVTAE_OutputInfoChanged = 1,
    OVTAE_GetFlatOutputOptions = 2,
    OVTAE_DisposeOutputOptions = 3,
    OVTAE_GetDepths = 4,
    OVTAE_GetOutputInfo = 5,
    OVTAE_UserOptionsDialog = 6,
    OVTAE_SetOutputFile = 7,
    OVTAE_GetSizes = 8,
    OVTAE_StartAdding = 9,
    OVTAE_AddFrame = 10,
    OVTAE_EndAdding = 11,
    OVTAE_AddSoundChunk = 12,
    OVTAE_WriteLabels = 13,
    OVTAE_Flush = 14,
    OVTAE_Idle = 15,
    OVTAE_GetOutputSuffix = 16,
    OVTAE_SetUserData = 17,
    OVTAE_AddMarker = 18,
    OVTAE_EntryPointFunc = 19,
    OVTAE_ConstructModuleInfo = 20,
    OVTAE_ConstructFunctionBlock = 21,
};

// Hands the function's trace text to the developer trace (switched off in the deliverable).
void AEGPEnterFunction(OVTAE_Function id);
void DebugLogAE(AEIO_InData* in, wxString text, kzErrorHandler* handler);

// ---- Process-wide values ----

extern A_long major_versionL_global;
extern A_long minor_versionL_global;
extern SPBasicSuite* S_basic_suite;
extern AEGP_PluginID S_plugin_id;
extern AEGP_PluginID S_mem_id_OVT_PLUGIN_MOV;
extern AEGP_PluginID S_mem_id_OVT_PLUGIN_MP4;
extern AEGP_Command S_separator_command;
extern AEGP_Command S_settings_command;
extern AEGP_Command S_describe_command;
extern unsigned char S_settings_dialog_open;
// "Ovelta .mov" and "Ovelta .mp4", indexed by container type minus 2.
extern const char* const pluginTypeNames[2];

// Runs a callback's body: a host suite that cannot be had ends it with that error, and nothing
// thrown inside the module ever reaches the host.
template <class Body>
A_Err ovtAE_Guard(Body&& body)
{
    try {
        return body();
    } catch (const AEGP_SuiteError& e) {
        return e.err;
    } catch (const std::exception&) {
        return A_Err_GENERIC;
    }
}

// ---- Registration ----

A_Err ConstructModuleInfo(SPBasicSuite* basic, AEIO_ModuleInfo* info, OVT_PLUGIN_TYPE type);
A_Err ConstructFunctionBlockOVT_PLUGIN_MOV(AEIO_FunctionBlock4* block);
A_Err ConstructFunctionBlockOVT_PLUGIN_MP4(AEIO_FunctionBlock4* block);

// ---- Menu commands ----

A_Err CommandHook(AEGP_GlobalRefcon, AEGP_CommandRefcon, AEGP_Command command, AEGP_HookPriority,
                  A_Boolean alreadyHandled, A_Boolean* handled);
A_Err UpdateMenuHook(AEGP_GlobalRefcon, AEGP_UpdateMenuRefcon, AEGP_WindowType);
// Writes each render-queue item's codec descriptions into its comment.
A_Err DescribeCodecsInComments(const AEGP_SuiteHandler& suites);

// ---- Host look ----

void SetupHostAppearance(ovtHost* host, AEGP_SuiteHandler* suites, bool withColors);

// ---- Options handle and options dialog ----

// After OK in a settings dialog: tells the host, as a report, that the global settings could not
// be saved (the host's saveProblem); nothing when they were.
void ovtAE_ReportUnsavedSettings(const AEGP_SuiteHandler& suites, const ovtHost* host);

A_Err My_InitOutputSpec(AEIO_InData* in, AEIO_OutSpecH out, A_Boolean* userInteracted,
                        OVT_PLUGIN_TYPE type, AEGP_PluginID memId);
A_Err My_GetFlatOutputOptions(AEIO_InData* in, AEIO_OutSpecH out, AEIO_Handle* flat,
                              AEGP_PluginID memId);
A_Err My_DisposeOutputOptions(AEIO_InData* in, void* options);
A_Err My_GetOutputInfo(AEIO_InData* in, AEIO_OutSpecH out, AEIO_Verbiage* verbiage);
A_Err My_UserOptionsDialog(AEIO_InData* in, AEIO_OutSpecH out, const PF_LayerDef* sample,
                           A_Boolean* userInteracted);

// ---- Render ----

A_Err My_SetOutputFile(AEIO_InData* in, AEIO_OutSpecH out, const A_UTF16Char* path);
A_Err My_GetSizes(AEIO_InData* in, AEIO_OutSpecH out, A_u_longlong* freeSpace,
                  A_u_longlong* fileSize);
A_Err My_StartAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long flags, AEGP_PluginID memId);
A_Err SetupCodecInformation(AEGP_SuiteHandler& suites, wxCodec* codec, AEIO_OutSpecH out,
                            ovtOptionsSealed* options);
A_Err My_AddFrame(AEIO_InData* in, AEIO_OutSpecH out, A_long frameIndex, A_long frames,
                  const PF_LayerDef* frame, const A_LPoint* origin, A_Boolean dialogShown,
                  AEIO_InterruptFuncs* interrupt, AEGP_PluginID memId);
// The conversion buffer is a 64-bit count: a large deep frame does not fit 32 bits.
A_Err acquirePixBuffer(ovtAEData* data, const AEGP_SuiteHandler& suites, const A_u_longlong& size,
                       const unsigned long& unused, unsigned short*& address, int memId);
A_Err My_AddSoundChunk(AEIO_InData* in, AEIO_OutSpecH out, const A_Time* start, A_u_long samples,
                       const void* data, AEGP_PluginID memId);
A_Err My_EndAdding(AEIO_InData* in, AEIO_OutSpecH out, A_long flags);
void deleteCodec(wxCodec** codec);

// Composition timing recorded by My_SetOutputFile for the coming render.
extern A_Time LastRenderStartTime;
extern A_Time LastRenderStartTime_WorkArea;
extern A_Time LastRenderDuration_WorkArea;
extern unsigned char LastRender_DropFrame;
extern A_long LastRender_CompID;

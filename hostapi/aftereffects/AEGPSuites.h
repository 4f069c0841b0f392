// The host suites the output module acquires, each with its name and version as the basic suite
// hands them out.
//
// Written for this project. Function names and arguments follow the host's public SDK guide; each
// table here holds only the functions this module calls, in the guide's order, so the tables are
// our own layout (the stand-in host serves exactly these).
#pragma once

#include "AEHostTypes.h"
#include "AEIOTypes.h"

extern "C" {

// ---- Register Suite ----
inline constexpr char kAEGPRegisterSuite[] = "AEGP Register Suite";
constexpr A_long kAEGPRegisterSuiteVersion6 = 6;
struct AEGP_RegisterSuite6 {
    A_Err (*AEGP_RegisterCommandHook)(AEGP_PluginID, AEGP_HookPriority, AEGP_Command,
                                      AEGP_CommandHook, AEGP_CommandRefcon);
    A_Err (*AEGP_RegisterUpdateMenuHook)(AEGP_PluginID, AEGP_UpdateMenuHook, AEGP_UpdateMenuRefcon);
    A_Err (*AEGP_RegisterIO)(AEGP_PluginID, AEGP_IORefcon, const AEIO_ModuleInfo*,
                             const AEIO_FunctionBlock4*);
};

// ---- Utility Suite ----
inline constexpr char kAEGPUtilitySuite[] = "AEGP Utility Suite";
constexpr A_long kAEGPUtilitySuiteVersion7 = 7;
struct AEGP_UtilitySuite7 {
    A_Err (*AEGP_ReportInfo)(AEGP_PluginID, const A_char* text);
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id);
};

// ---- Command Suite ----
inline constexpr char kAEGPCommandSuite[] = "AEGP Command Suite";
constexpr A_long kAEGPCommandSuiteVersion1 = 1;
struct AEGP_CommandSuite1 {
    A_Err (*AEGP_GetUniqueCommand)(AEGP_Command* command);
    A_Err (*AEGP_InsertMenuCommand)(AEGP_Command, const A_char* name, AEGP_MenuID menu,
                                    A_long afterItem);
    A_Err (*AEGP_EnableCommand)(AEGP_Command);
    A_Err (*AEGP_DisableCommand)(AEGP_Command);
};

// ---- ANSI Suite ----
inline constexpr char kPFANSISuite[] = "PF ANSI Suite";
constexpr A_long kPFANSISuiteVersion1 = 1;
struct PF_ANSICallbacksSuite1 {
    A_char* (*strcpy)(A_char* dest, const A_char* src);
};

// ---- Render Queue Item Suite ----
inline constexpr char kAEGPRQItemSuite[] = "AEGP Render Queue Item Suite";
constexpr A_long kAEGPRQItemSuiteVersion4 = 4;
struct AEGP_RQItemSuite4 {
    A_Err (*AEGP_GetNumRQItems)(A_long* count);
    A_Err (*AEGP_GetRQItemByIndex)(A_long index, AEGP_RQItemRefH* item);
    A_Err (*AEGP_GetNumOutputModulesForRQItem)(AEGP_RQItemRefH, A_long* count);
    A_Err (*AEGP_SetComment)(AEGP_RQItemRefH, const A_char* comment);
    A_Err (*AEGP_GetCompFromRQItem)(AEGP_RQItemRefH, AEGP_CompH* comp);
};

// ---- Output Module Suite ----
inline constexpr char kAEGPOutputModuleSuite[] = "AEGP Output Module Suite";
constexpr A_long kAEGPOutputModuleSuiteVersion4 = 4;
struct AEGP_OutputModuleSuite4 {
    A_Err (*AEGP_GetOutputModuleByIndex)(AEGP_RQItemRefH, A_long index,
                                         AEGP_OutputModuleRefH* module);
    // Format and info texts as UTF-16 memory handles that the caller frees.
    A_Err (*AEGP_GetExtraOutputModuleInfo)(AEGP_RQItemRefH, AEGP_OutputModuleRefH,
                                           AEGP_MemHandle* formatText, AEGP_MemHandle* infoText,
                                           A_Boolean* isSequence, A_Boolean* multiFrame);
};

// ---- Memory Suite ----
inline constexpr char kAEGPMemorySuite[] = "AEGP Memory Suite";
constexpr A_long kAEGPMemorySuiteVersion1 = 1;
struct AEGP_MemorySuite1 {
    A_Err (*AEGP_NewMemHandle)(AEGP_PluginID owner, const A_char* what, AEGP_MemSize size,
                               AEGP_MemFlag flags, AEGP_MemHandle* handle);
    A_Err (*AEGP_FreeMemHandle)(AEGP_MemHandle);
    A_Err (*AEGP_LockMemHandle)(AEGP_MemHandle, void** data);
    A_Err (*AEGP_UnlockMemHandle)(AEGP_MemHandle);
    A_Err (*AEGP_GetMemHandleSize)(AEGP_MemHandle, AEGP_MemSize* size);
    A_Err (*AEGP_ResizeMemHandle)(const A_char* what, AEGP_MemSize newSize, AEGP_MemHandle);
};

// ---- IO Out Suite ----
inline constexpr char kAEGPIOOutSuite[] = "AEGP IO Out Suite";
constexpr A_long kAEGPIOOutSuiteVersion7 = 7;
struct AEGP_IOOutSuite7 {
    A_Err (*AEGP_GetOutSpecOptionsHandle)(AEIO_OutSpecH, void** options);
    // Installs `options` and hands back the handle installed before.
    A_Err (*AEGP_SetOutSpecOptionsHandle)(AEIO_OutSpecH, void* options, void** oldOptions);
    A_Err (*AEGP_GetOutSpecFilePath)(AEIO_OutSpecH, AEGP_MemHandle* utf16Path,
                                     A_Boolean* fileReserved);
    A_Err (*AEGP_GetOutSpecFPS)(AEIO_OutSpecH, A_Fixed* fps);
    A_Err (*AEGP_GetOutSpecDepth)(AEIO_OutSpecH, A_short* depth);
    A_Err (*AEGP_GetOutSpecInterlaceLabel)(AEIO_OutSpecH, FIEL_Label* label);
    A_Err (*AEGP_GetOutSpecAlphaLabel)(AEIO_OutSpecH, AEIO_AlphaLabel* label);
    A_Err (*AEGP_GetOutSpecDuration)(AEIO_OutSpecH, A_Time* duration);
    A_Err (*AEGP_GetOutSpecDimensions)(AEIO_OutSpecH, A_long* width, A_long* height);
    A_Err (*AEGP_GetOutSpecHSF)(AEIO_OutSpecH, A_Ratio* horizontalScale);
    A_Err (*AEGP_GetOutSpecSoundRate)(AEIO_OutSpecH, A_FpLong* rate);
    A_Err (*AEGP_GetOutSpecSoundChannels)(AEIO_OutSpecH, AEIO_SndChannels* channels);
    A_Err (*AEGP_GetOutSpecSoundSampleSize)(AEIO_OutSpecH, AEIO_SndSampleSize* size);
    A_Err (*AEGP_GetOutSpecSoundEncoding)(AEIO_OutSpecH, AEIO_SndEncoding* encoding);
    A_Err (*AEGP_GetOutSpecOutputModule)(AEIO_OutSpecH, AEGP_RQItemRefH* item,
                                         AEGP_OutputModuleRefH* module);
};

// ---- Comp Suite ----
inline constexpr char kAEGPCompSuite[] = "AEGP Comp Suite";
constexpr A_long kAEGPCompSuiteVersion21 = 21;
struct AEGP_CompSuite21 {
    A_Err (*AEGP_GetItemFromComp)(AEGP_CompH, AEGP_ItemH* item);
    A_Err (*AEGP_GetCompWorkAreaStart)(AEGP_CompH, A_Time* start);
    A_Err (*AEGP_GetCompWorkAreaDuration)(AEGP_CompH, A_Time* duration);
    A_Err (*AEGP_GetCompDisplayStartTime)(AEGP_CompH, A_Time* start);
    A_Err (*AEGP_GetCompDisplayDropFrame)(AEGP_CompH, A_Boolean* dropFrame);
};

// ---- Item Suite ----
inline constexpr char kAEGPItemSuite[] = "AEGP Item Suite";
constexpr A_long kAEGPItemSuiteVersion13 = 13;
struct AEGP_ItemSuite13 {
    A_Err (*AEGP_GetItemID)(AEGP_ItemH, A_long* id);
};

// ---- Project Suite ----
inline constexpr char kAEGPProjSuite[] = "AEGP Proj Suite";
constexpr A_long kAEGPProjSuiteVersion9 = 9;
struct AEGP_ProjSuite9 {
    A_Err (*AEGP_GetProjectByIndex)(A_long index, AEGP_ProjectH* project);
    // The project's path as a UTF-16 memory handle that the caller frees; empty when unsaved.
    A_Err (*AEGP_GetProjectPath)(AEGP_ProjectH, AEGP_MemHandle* utf16Path);
};

// ---- Application Suite ----
inline constexpr char kPFAppSuite[] = "PF AE App Suite";
constexpr A_long kPFAppSuiteVersion7 = 7;
typedef A_long PF_App_ColorType;
struct PF_App_Color {
    A_u_short red;
    A_u_short green;
    A_u_short blue;
};
struct PFAppSuite7 {
    A_Err (*PF_AppGetColor)(PF_App_ColorType type, PF_App_Color* color);
};

// Image buffers: what a world holds. Frames handed to an output module come in the project's
// depth, 8 or 16 bits per channel or 32-bit float.
inline constexpr char kPFWorldSuite[] = "PF World Suite";
constexpr A_long kPFWorldSuiteVersion2 = 2;
typedef A_long PF_PixelFormat;
enum : A_long {
    PF_PixelFormat_ARGB32 = 0x61726762,   // 'argb': 8 bits per channel
    PF_PixelFormat_ARGB64 = 0x61623634,   // 'ab64': 16 bits per channel, 0..32768
    PF_PixelFormat_ARGB128 = 0x61313238,  // 'a128': 32-bit float per channel, 0..1 nominal
};
struct PF_WorldSuite2 {
    void* PF_NewWorld;      // not used by the output module
    void* PF_DisposeWorld;  // not used by the output module
    A_Err (*PF_GetPixelFormat)(const PF_LayerDef* world, PF_PixelFormat* format);
};

}  // extern "C"

// Process-wide values of the module, its callback traces, and what a missing host suite does.
#include <wx/string.h>

#include "bvPathUtils.h"
#include "ovtAE.h"

// The version numbers, suite pointer and ids below are filled in by EntryPointFunc and the
// functions it calls; zero or null means not yet set.
A_long major_versionL_global = 0;
A_long minor_versionL_global = 0;
SPBasicSuite* S_basic_suite = nullptr;
AEGP_PluginID S_plugin_id = 0;
AEGP_PluginID S_mem_id_OVT_PLUGIN_MOV = 0;
AEGP_PluginID S_mem_id_OVT_PLUGIN_MP4 = 0;
AEGP_Command S_separator_command = 0;
AEGP_Command S_settings_command = 0;
AEGP_Command S_describe_command = 0;
unsigned char S_settings_dialog_open = 0;
const char* const pluginTypeNames[2] = {"Ovelta .mov", "Ovelta .mp4"};

namespace {

// Indexed by OVTAE_Function; the idle callback, called all the time, has no trace.
const wchar_t* const kTraceTexts[] = {
    L"OVTAE_InitOutputSpec\n",
    L"OVTAE_OutputInfoChanged\n",
    L"OVTAE_GetFlatOutputOptions\n",
    L"OVTAE_DisposeOutputOptions\n",
    L"OVTAE_GetDepths\n",
    L"OVTAE_GetOutputInfo\n",
    L"OVTAE_UserOptionsDialog\n",
    L"OVTAE_SetOutputFile\n",
    L"OVTAE_GetSizes\n",
    L"OVTAE_StartAdding\n",
    L"OVTAE_AddFrame\n",
    L"OVTAE_EndAdding\n",
    L"OVTAE_AddSoundChunk\n",
    L"OVTAE_WriteLabels\n",
    L"OVTAE_Flush\n",
    nullptr,
    L"OVTAE_GetOutputSuffix\n",
    L"OVTAE_SetUserData\n",
    L"OVTAE_AddMarker\n",
    L"OVTAE_EntryPointFunc\n",
    L"OVTAE_ConstructModuleInfo\n",
    L"OVTAE_ConstructFunctionBlock\n",
};

}  // namespace

// The text table must keep the order of OVTAE_Function, since the id is the index: 10 gives the
// AddFrame text, and 15 (idle) finds a null entry and returns. Ids outside 0 to 21 are ignored.
void AEGPEnterFunction(OVTAE_Function id)
{
    const int i = static_cast<int>(id);
    if (i < 0 || i >= static_cast<int>(sizeof kTraceTexts / sizeof kTraceTexts[0]) ||
        !kTraceTexts[i])
        return;
    OutputLogIfDevMode(L"%ls", kTraceTexts[i]);
}

// Does nothing with its arguments, so calls to it leave no trace.
void DebugLogAE(AEIO_InData*, wxString, kzErrorHandler*) {}

// Leaves by exception, so code that asks for a suite needs no null test of its own. ovtAE_Guard
// catches it and hands the err value to the host.
void AEGP_SuiteHandler::MissingSuiteError() const
{
    throw AEGP_SuiteError{PF_Err_BAD_CALLBACK_PARAM};
}

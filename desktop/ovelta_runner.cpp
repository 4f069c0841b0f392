// ovelta-runner: shows the codec settings dialog outside any host and prints the chosen encoding
// parameters on standard error as one record:
//   {'encoding_params_id' : '<Base64 of the sealed options>','encoding_params_description' : '<summary>'}
// Arguments are not read; the dialog starts from the default options and opens on its Settings tab.
// Exit code 0 once the dialog was shown and closed, 1 when no dialog could be shown, 3 when OK could
// not save the settings into the settings file (the record is printed all the same).
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <string>

#include <wx/image.h>
#include <wx/log.h>

#include "MyDialog.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "wxCodecInfo.h"
#include "wxUI/bvWXUtils.h"

namespace {

constexpr int kExitNoDialog = 1;
constexpr int kExitSettingsNotSaved = 3;

void UseUtf8Ctype()
{
    const char* set = std::setlocale(LC_CTYPE, "");
    const char* codeset = set ? nl_langinfo(CODESET) : nullptr;
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Through the C library's current-locale conversion; empty when a character has no narrow form.
std::string NarrowByLocale(const std::wstring& text)
{
    const size_t length = std::wcstombs(nullptr, text.c_str(), 0);
    if (length == static_cast<size_t>(-1))
        return std::string();
    std::string out(length + 1, '\0');
    std::wcstombs(&out[0], text.c_str(), out.size());
    out.resize(length);
    return out;
}

void Print(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// The developer's loop: the dialog again and again, the options passing through the sealed record
// each time, until it is cancelled. Not called by main.
void ovtTests()
{
    wxStart(false, false, true, false, "Ovelta", "Brenvik");
    ovtHost* host = new ovtHost(BV_PLUGIN_DESKTOP, OVT_HOST_AE, false, true, true);
    host->UpdateColors();

    ovtOptionsSealed record;
    ovtOptionsSealed second;
    ovtOptionsSealed third;
    std::memset(&record, 0, sizeof record);
    ovtOS_SetSlot(&record, OVT_OS_VERSION, 8);
    ovtOS_SetSlot(&record, OVT_OS_INITIALISED, 1);
    ovtOS_SetSlot(&record, OVT_OS_WAS_RESET, 1);
    unsigned long size = 0;
    const auto bytes = [](const ovtOptionsSealed& r) {
        return reinterpret_cast<const unsigned char*>(&r);
    };
    // The answers do not matter here: each decode leaves a usable record, migrated or defaulted.
    (void)ovtOS_DecodeMemory(bytes(record), OVT_OS_SIZE, &second, &size);
    (void)ovtOS_DecodeMemory(bytes(second), OVT_OS_SIZE, &third, &size);
    (void)ovtOS_DecodeMemory(bytes(third), OVT_OS_SIZE - 1, &second, &size);
    (void)ovtOS_DecodeMemory(bytes(second), OVT_OS_SIZE, &record, &size);
    ovtOS_ChangePluginExt(&record, OVT_PLUGIN_MOV);
    ovtOS_ChangeHost(&record, host->host);

    wxCodecInfo* info = new wxCodecInfo();
    ovtOS_ToCodecInfo(&record, info, false);
    wxCodecInfo_SetInfo(info);
    host->SaveConfig();

    while (UpdateOptions(host, nullptr, info, false) == OVT_DIALOG_OK) {
        wxCodecInfo_SetInfo(info);
        ovtOS_FromCodecInfo(info, &record);
        ovtOS_Seal(&record);
        wxCodecInfo_Default(info, true);
        ovtOS_Unseal(&record);
        ovtOS_ToCodecInfo(&record, info, false);
    }

    wxEnd();
    delete host;
    delete info;
    if (wxTheApp)
        wxEnd();
}

int main(int, char**)
{
    UseUtf8Ctype();
    Print(std::string("Ovelta v") + OVT_PRODUCT_VERSION + " build" +
          std::to_string(OVT_BUILD_NUMBER) + "\n");

    wxStart(false, false, true, false, "Ovelta", "Brenvik");
    // Without a display the library does not start. Printing the defaults then would read as a
    // cancelled dialog, though nobody was asked.
    if (!wxTheApp) {
        Print("ovelta-runner: no dialog could be shown: the display cannot be opened\n");
        return kExitNoDialog;
    }
    // The previous target stays with the library.
    wxLog::SetActiveTarget(new wxLogStderr(nullptr, wxConvWhateverWorks));
    wxImage::AddHandler(new wxPNGHandler);
    wxImage::AddHandler(new wxJPEGHandler);
    wxImage::AddHandler(new wxTIFFHandler);

    ovtHost* host = new ovtHost(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, true, true);
    if (!host->settingsProblem.empty())
        Print("ovelta-runner: " + NarrowByLocale(host->settingsProblem) + "\n");
    host->errorHandler->warnOnly = 1;
    host->errorHandler->showMessages = 1;
    host->enableXmp = false;
    host->UpdateColors();

    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_Default(&record);
    // Cleared so that later clamping keeps these defaults instead of resetting them again.
    ovtOS_SetSlot(&record, OVT_OS_WAS_RESET, 0);
    ovtOS_ChangePluginExt(&record, OVT_PLUGIN_MOV);
    ovtOS_ChangeHost(&record, host->host);

    Print("No -encodingParamsID will take default encoding parameters\n");

    wxCodecInfo* info = new wxCodecInfo();
    ovtOS_ToCodecInfo(&record, info, false);
    wxCodecInfo_Default(info, false);
    wxCodecInfo_SetInfo(info);

    int status = 0;
    if (UpdateOptions(host, nullptr, info, true) == OVT_DIALOG_OK) {
        wxCodecInfo_Default(info, false);
        wxCodecInfo_SetInfo(info);
        ovtOS_FromCodecInfo(info, &record);
        // OK saved the settings, or the dialog has told why not; a caller hears it too.
        if (!host->saveProblem.empty()) {
            Print("ovelta-runner: " + NarrowByLocale(host->saveProblem) + "\n");
            status = kExitSettingsNotSaved;
        }
    }

    wxCodecInfo_SetInfo(info);
    ovtOS_Seal(&record);
    std::string parameters;
    if (!ovtOS_ToEPSTR(&record, &parameters))
        parameters.clear();
    Print("{'encoding_params_id' : '" + parameters + "','encoding_params_description' : '" +
          NarrowByLocale(info->shortCodecText) + "'}");

    delete info;
    delete host;
    if (wxTheApp)
        wxEnd();
    return status;
}

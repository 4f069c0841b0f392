// A host object made inside After Effects takes the host's interface colours and version.
#include <clocale>
#include <cstdio>

#include <locale.h>

#include <wx/string.h>

#include "ovtAE.h"
#include "ovtHost.h"

namespace {

// Host colour slot and the host's interface colour type that fills it.
struct ColourPair {
    int slot;
    PF_App_ColorType type;
};
const ColourPair kColourPairs[] = {{3, 55}, {5, 54}, {6, 8}, {7, 10}};

// "%.03f" with a decimal point whatever locale the host set.
std::string VersionText(double version)
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    locale_t previous = c ? uselocale(c) : static_cast<locale_t>(nullptr);
    char text[64];
    std::snprintf(text, sizeof text, "%.03f", version);
    if (c)
        uselocale(previous);
    return text;
}

}  // namespace

void SetupHostAppearance(ovtHost* host, AEGP_SuiteHandler* suites, bool withColors)
{
    if (withColors) {
        const PFAppSuite7* app = suites->AppSuite7();
        for (const ColourPair& pair : kColourPairs) {
            PF_App_Color colour = {};
            if (app->PF_AppGetColor(pair.type, &colour) != A_Err_NONE)
                continue;
            host->colors[pair.slot][0] = static_cast<unsigned char>(colour.red >> 8);
            host->colors[pair.slot][1] = static_cast<unsigned char>(colour.green >> 8);
            host->colors[pair.slot][2] = static_cast<unsigned char>(colour.blue >> 8);
        }
    }
    host->UpdateColors();
    const double version = static_cast<double>(major_versionL_global) +
                           static_cast<double>(minor_versionL_global) / 100.0;
    host->hostVersionText = wxString(VersionText(version)).ToStdWstring();
}

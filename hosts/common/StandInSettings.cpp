#include "StandInSettings.h"

#include "ovtHost.h"

namespace standin {

bool SessionLogsAsked(const std::string& configHome)
{
    // A host that starts nothing: no GUI library, no log, no settings file made.
    ovtHost settings(BV_PLUGIN_OTHER_APP, OVT_HOST_NONE, true, false, false);
    std::string why;
    // A file that cannot be read leaves the defaults, as it does for the plug-in.
    settings.ReadSettingsFile(configHome + "/Brenvik/Ovelta/Config.ini", &why);
    return settings.writeLog;
}

}  // namespace standin

#include "StandInSettings.h"

#include <sys/stat.h>

#include <fstream>

#include "ovtHost.h"

namespace standin {

bool SessionLogsAsked(const std::string& configHome)
{
    // A host that starts nothing: no GUI library, no log, no settings file made.
    ovtHost settings(BV_PLUGIN_OTHER_APP, OVT_HOST_NONE, true, false, false);
    std::string why;
    // A file that cannot be read leaves the defaults, as it does for the plug-in.
    settings.ReadSettingsFile(SettingsFolder(configHome) + "Config.ini", &why);
    return settings.writeLog;
}

std::string SettingsFolder(const std::string& configHome)
{
    return configHome + "/Brenvik/Ovelta/";
}

bool AskSessionLogs(const std::string& configHome)
{
    for (const std::string& folder :
         {configHome, configHome + "/Brenvik", SettingsFolder(configHome)})
        ::mkdir(folder.c_str(), 0700);
    std::ofstream file(SettingsFolder(configHome) + "Config.ini", std::ios::trunc);
    file << "writeLog=1\n";
    file.close();
    return !file.fail();
}

}  // namespace standin

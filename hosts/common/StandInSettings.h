// The plug-ins' settings as the stand-in hosts' checks need them, read by the engine's own reader
// so that the checks and the plug-ins never disagree on what a settings file says.
#pragma once

#include <string>

namespace standin {

// Whether the settings under `configHome` (the plug-in's $XDG_CONFIG_HOME) ask for the session
// log of every export.
bool SessionLogsAsked(const std::string& configHome);
// The plug-ins' folder of settings and logs under `configHome`, ending in "/".
std::string SettingsFolder(const std::string& configHome);
// Writes settings under `configHome` that ask for the session log of every export (the other
// keys keep their defaults); false when they cannot be written.
bool AskSessionLogs(const std::string& configHome);

}  // namespace standin

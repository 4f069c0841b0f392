// The plug-ins' settings as the stand-in hosts' checks need them, read by the engine's own reader
// so that the checks and the plug-ins never disagree on what a settings file says.
#pragma once

#include <string>

namespace standin {

// Whether the settings under `configHome` (the plug-in's $XDG_CONFIG_HOME) ask for the session
// log of every export.
bool SessionLogsAsked(const std::string& configHome);

}  // namespace standin

// The suite tables of the stand-in host.
#pragma once

#include <string>

#include "AEGPSuites.h"

namespace sae {

// The basic suite handed to the plug-in.
SPBasicSuite* BasicSuite();
// The table served for a suite name and version, or null.
const void* FindSuite(const char* name, A_long version);
// Whether the host serves a suite of that name, at any version.
bool ServesSuite(const char* name);
// Whether a suite function of that name ("AEGP_LockMemHandle") is served and can fail.
bool ServesFunction(const std::string& name);
// The interface colour the host reports for a colour type (a fixed value per type).
PF_App_Color InterfaceColour(PF_App_ColorType type);

}  // namespace sae

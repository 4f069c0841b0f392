// Helpers of the encoder tests: where the encoder stand-in is, and paths written the way command
// lines carry them. Temporary folders, scripts and the program runner come from tests/support.
#pragma once

#include <string>

#include <wx/string.h>

#include "bvPathUtils.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"

namespace enctest {

using namespace ovttest;

// The encoder stand-in built beside the tests.
inline std::string StandInPath() { return BinDir() + "/fftorlin"; }

inline wxString Wide(const std::string& s) { return wxString::FromUTF8(s.c_str()); }

// A path as a command line carries it: blanks escaped with a backslash.
inline wxString Escaped(const std::string& path)
{
    wxString out;
    EscapePathString(Wide(path), out, false);
    return out;
}

}  // namespace enctest

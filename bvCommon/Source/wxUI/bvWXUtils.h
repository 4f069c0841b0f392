// GUI-library lifetime for processes the system does not own (plug-ins inside a host) and for the
// desktop tool, plus the launcher that shows files, folders and web pages to the user.
#pragma once

#include <functional>
#include <string>

#include <wx/app.h>
#include <wx/string.h>

#include "bvPathUtils.h"

// Starts the library. False only when an application object exists and force is false; true
// otherwise, whether or not the start succeeded (also without a display): callers check wxTheApp.
bool wxStart(bool force, bool restart, bool init, bool skipOnInit, const char* appName,
             const char* vendorName);
// Stops the library when an application object exists; always true.
bool wxEnd();
// The library's application-creation function: a plain wxApp after the build-options check.
wxAppConsole* wxCreateApp();
// The current application object as a wxApp (null when none exists).
wxApp* wxGetApp();

// Launcher ---------------------------------------------------------------------------------------

struct bvLaunchRequest {
    enum Kind {
        RevealFile,  // show the file selected in the file manager
        OpenFolder,  // open the folder in the file manager
        OpenURL      // open an http/https address in the default browser
    };
    Kind kind;
    std::string target;  // absolute UTF-8 path, or the URL
};

// Answers whether the request was handed to a helper program.
using bvLauncher = std::function<bool(const bvLaunchRequest&)>;

// Replaces the launcher (tests capture requests with it); an empty function restores the system
// launcher. Returns the previous one (empty when it was the system launcher).
bvLauncher bvSetLauncher(bvLauncher launcher);
// Hands the request to the current launcher.
[[nodiscard]] bool bvLaunch(const bvLaunchRequest& request);
// The system launcher: D-Bus ShowItems through gdbus for files when available, else xdg-open on
// the folder; xdg-open for folders and URLs. Helpers are found in PATH's absolute folders, started
// without a shell and reaped.
[[nodiscard]] bool bvSystemLaunch(const bvLaunchRequest& request);
// Opens an http or https address; anything else opens nothing and answers false.
bool bvOpenURL(const wxString& url);

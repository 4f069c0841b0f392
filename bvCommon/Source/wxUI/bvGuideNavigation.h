// Navigation rule of the dialog frame's user-guide view: which addresses the view may follow
// itself and which go to the default browser instead.
#pragma once

#include <wx/string.h>

// Whether the user-guide view may follow `url` itself. The address is parsed: scheme, host and
// port must equal the guide's (its part before "#") and the path must equal the guide's path or
// lie below it on a segment boundary; the fixed outside services are matched the same way.
// "res://", "javascript:" and "about:blank" stay inside the view too.
bool bvGuideNavigationAllowed(const wxString& url, const wxString& guideUrl);

// Whether `url` is an http or https address (any letter case), the only kind handed on to the
// default browser.
bool bvIsWebAddress(const wxString& url);

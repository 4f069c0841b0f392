// Online update check of the settings dialog: the frame's worker (bvUpdateWorker.h) reports the
// latest build, and the dialog asks about it at most once a week through the host object.
#pragma once

#include <ctime>
#include <functional>

#include <wx/string.h>

#include "bvUpdateWorker.h"

class ovtHost;

// Once-a-week question about a newer build, for the settings dialog's NewVersionFoundOnline:
// asks when `build` is above the running build and the last question lies more than seven days
// back (or never happened), opens the download page on OK, and stores the time of the question.
// Answers whether the question was shown.
bool ovtAskForNewVersion(ovtHost* host, unsigned long build);

// The question itself: true for OK. Replaceable so tests answer it; an empty function restores
// the message box. Returns the previous one.
using ovtUpdateQuestion = std::function<bool(const wxString& caption, const wxString& text)>;
ovtUpdateQuestion ovtSetUpdateQuestion(ovtUpdateQuestion question);

// Clock of the weekly rule; replaceable for tests. An empty function restores time().
using ovtUpdateClock = std::function<std::time_t()>;
ovtUpdateClock ovtSetUpdateClock(ovtUpdateClock clock);

// Addresses on the maker's site (under bksSiteBase()).
wxString ovtDownloadPageUrl();

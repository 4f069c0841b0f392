// The highest frame rate each kind of movie file holds: a rate above it would make the encoder
// fail at the end of the export, or write a movie that plays at another speed.
#pragma once

#include <wx/string.h>

class wxCodecInfo;

// The refusal of the export's frame rate when its movie file cannot hold it, naming the file's
// limit; empty when it can (and for an export without video).
wxString ovtRateLimitMessage(const wxCodecInfo& info);

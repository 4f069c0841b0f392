// The picture sizes the H.264 and H.265 encoder libraries take: outside them the encoder refuses
// to open, after the export has started, with words of its own.
#pragma once

#include <wx/string.h>

// The refusal of a width x height the codec's encoder cannot take, naming the limit; empty when
// it can (and for the codecs without such limits).
wxString ovtSizeLimitMessage(int videoCodec, int width, int height);

// The codec description one output module contributes to its render-queue item's comment.
#pragma once

#include <cstddef>
#include <string>

#include <wx/string.h>

constexpr size_t kOvtAEDescriptionMax = 127;

// The info text's first line, at most 127 characters, in the current locale's one-byte form; a
// character without one ends the description there.
std::string ovtAE_DescriptionFromInfo(const wxString& info);

// Reading the image file of one frame of an image-sequence export.
#pragma once

#include <wx/image.h>
#include <wx/string.h>

// Reads `name` into `image` with straight colours (never multiplied by the alpha), as the movies
// store them. Kinds are those of the registered image handlers; TIFF is read here, because the
// toolkit's TIFF reader multiplies the colours by the alpha. False when the file cannot be read.
bool ovtReadFrameImage(const wxString& name, wxImage* image);

// A picture of graded transparency, written as the image kinds an image-sequence export reads
// with alpha.
#pragma once

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/image.h>

namespace ovtexport {

// Straight RGBA, w x h: colours vary across, alpha goes from opaque at the top to clear at the
// bottom.
inline std::vector<unsigned char> GradedAlphaPicture(int w, int h)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
            p[1] = 254;
            p[2] = static_cast<unsigned char>(253 - x * 200 / (w - 1));
            p[3] = static_cast<unsigned char>(255 - y * 255 / (h - 1));
        }
    return rgba;
}

// As a PNG, through the toolkit.
inline bool WritePng(const std::string& path, const std::vector<unsigned char>& rgba, int w, int h)
{
    wxImage image(w, h, false);
    image.SetAlpha();
    for (size_t p = 0; p < static_cast<size_t>(w) * h; ++p) {
        std::copy_n(&rgba[4 * p], 3, image.GetData() + 3 * p);
        image.GetAlpha()[p] = rgba[4 * p + 3];
    }
    return image.SaveFile(wxString::FromUTF8(path.c_str()), wxBITMAP_TYPE_PNG);
}

// As a TIFF with an alpha sample after `colours` colour samples (3: RGB; 1: grey, the red
// samples), `bits` 8 or 16 a sample (v becomes v * 257). Associated alpha stores the colours
// multiplied by the alpha, rounded to nearest.
inline bool WriteTiff(const std::string& path, const std::vector<unsigned char>& rgba, int w, int h,
                      bool associated, int colours = 3, int bits = 8)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const uint16_t spp = static_cast<uint16_t>(colours + 1);
    const uint16_t kind = associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(w));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(h));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(bits));
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, spp);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, colours == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &kind);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(h));
    std::vector<uint16_t> row(static_cast<size_t>(w) * spp), wide(row.size());
    std::vector<unsigned char> narrow(row.size());
    bool ok = true;
    for (int y = 0; ok && y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            uint16_t* out = &row[static_cast<size_t>(x) * spp];
            for (int c = 0; c < colours; ++c)
                out[c] = associated ? static_cast<uint16_t>((p[c] * p[3] + 127) / 255) : p[c];
            out[colours] = p[3];
        }
        for (size_t i = 0; i < row.size(); ++i) {
            narrow[i] = static_cast<unsigned char>(row[i]);
            wide[i] = static_cast<uint16_t>(row[i] * 257);
        }
        void* samples = bits == 8 ? static_cast<void*>(narrow.data()) : wide.data();
        ok = TIFFWriteScanline(tif, samples, static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(tif);
    return ok;
}

}  // namespace ovtexport

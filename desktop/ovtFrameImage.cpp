#include "ovtFrameImage.h"

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace {

// The caller says in words what is wrong with a file that cannot be read.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct TiffCloser {
    void operator()(TIFF* tif) const { TIFFClose(tif); }
};

// Ends a read that TIFFRGBAImageBegin started, on every way out.
struct RgbaRead {
    TIFFRGBAImage img;
    bool begun = false;
    ~RgbaRead()
    {
        if (begun)
            TIFFRGBAImageEnd(&img);
    }
};

// Colour `c` of a pixel whose colours were multiplied by `a`, divided back, rounded to nearest.
unsigned char Straight(unsigned c, unsigned a)
{
    if (a == 0)
        return 0;
    return static_cast<unsigned char>(std::min(255u, (c * 255 + a / 2) / a));
}

bool ReadTiff(const wxString& name, wxImage* image)
{
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return false;
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    std::unique_ptr<TIFF, TiffCloser> tif(TIFFOpenExt(name.fn_str(), "r", options));
    TIFFOpenOptionsFree(options);
    if (!tif)
        return false;

    // The RGBA reader multiplies unassociated alpha into the colours. Told that the alpha is
    // associated (only in memory: the file is open for reading), it hands over the file's own
    // straight colours. Associated alpha is divided out below.
    uint16_t extraCount = 0;
    uint16_t* extraKinds = nullptr;
    bool associated = false;
    if (TIFFGetField(tif.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraKinds) && extraCount > 0) {
        if (extraKinds[0] == EXTRASAMPLE_UNASSALPHA) {
            std::vector<uint16_t> kinds(extraKinds, extraKinds + extraCount);
            kinds[0] = EXTRASAMPLE_ASSOCALPHA;
            if (!TIFFSetField(tif.get(), TIFFTAG_EXTRASAMPLES, extraCount, kinds.data()))
                return false;
        } else {
            associated = extraKinds[0] == EXTRASAMPLE_ASSOCALPHA;
        }
    }

    char message[1024] = "";
    RgbaRead read;
    if (!TIFFRGBAImageOK(tif.get(), message) ||
        !TIFFRGBAImageBegin(&read.img, tif.get(), 1, message))
        return false;
    read.begun = true;
    read.img.req_orientation = ORIENTATION_TOPLEFT;
    const uint32_t w = read.img.width, h = read.img.height;
    if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX)
        return false;
    const uint64_t pixels = static_cast<uint64_t>(w) * h;
    if (pixels > SIZE_MAX / 4)
        return false;
    std::unique_ptr<uint32_t[]> raster(new (std::nothrow) uint32_t[static_cast<size_t>(pixels)]);
    if (!raster || !TIFFRGBAImageGet(&read.img, raster.get(), w, h))
        return false;

    const bool hasAlpha = read.img.alpha != 0;
    if (!image->Create(static_cast<int>(w), static_cast<int>(h), false))
        return false;
    if (hasAlpha)
        image->SetAlpha();
    unsigned char* rgb = image->GetData();
    unsigned char* alpha = image->GetAlpha();
    for (uint64_t p = 0; p < pixels; ++p) {
        const uint32_t px = raster[p];
        const unsigned a = TIFFGetA(px);
        unsigned char* out = rgb + 3 * p;
        out[0] = static_cast<unsigned char>(TIFFGetR(px));
        out[1] = static_cast<unsigned char>(TIFFGetG(px));
        out[2] = static_cast<unsigned char>(TIFFGetB(px));
        if (!hasAlpha)
            continue;
        alpha[p] = static_cast<unsigned char>(a);
        if (associated)
            for (int c = 0; c < 3; ++c)
                out[c] = Straight(out[c], a);
    }
    return true;
}

}  // namespace

bool ovtReadFrameImage(const wxString& name, wxImage* image)
{
    wxImageHandler* tiff = wxImage::FindHandler(wxBITMAP_TYPE_TIFF);
    if (tiff && tiff->CanRead(name)) {
        if (ReadTiff(name, image))
            return true;
        image->Destroy();
        return false;
    }
    // The other kinds (PNG, JPEG) come with straight colours from the toolkit.
    return image->LoadFile(name, wxBITMAP_TYPE_ANY);
}

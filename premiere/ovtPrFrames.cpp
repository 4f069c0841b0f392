// The per-frame callback of the host's export loop: each frame is checked against what was asked
// for before any byte of it is read, then converted and written through the range's export run.
#include <wx/string.h>

#include "bvHostSession.h"
#include "ovtExportRun.h"
#include "ovtHost.h"
#include "ovtPrExporter.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

wxString FourCC(PrPixelFormat format)
{
    wxString text;
    for (int i = 0; i < 4; ++i) {
        const unsigned char c = static_cast<unsigned char>((format >> (8 * i)) & 0xFF);
        text += (c >= 32 && c < 127) ? wxUniChar(c) : wxUniChar('?');
    }
    return "'" + text + "'";
}

bool IsYuyv(PrPixelFormat f)
{
    return f == PrPixelFormat_YUYV_8u_601 || f == PrPixelFormat_YUYV_8u_709;
}

// Whether the host may answer a request for `requested` with a frame in `delivered`: the same
// format, or the planar 4:2:0 form of an 8-bit Y'CbCr request.
bool Acceptable(PrPixelFormat requested, PrPixelFormat delivered)
{
    return delivered == requested ||
           (delivered == PrPixelFormat_YUV420_Planar_8u_709 && IsYuyv(requested));
}

// Bytes of one source row the conversion reads, per pixel (twice the width for packed 4:2:2).
uint64_t BytesPerPixelRead(PrPixelFormat format) { return IsYuyv(format) ? 2 : 4; }

// The session's layout of a frame the host sent in `format`: packed 4:2:2 for one the exporter
// brings to BT.601 first.
ovtPrPixelMapping MappingOf(const ExportSettings* s, PrPixelFormat format, const wxCodecInfo* info)
{
    if (ovtPrConvertsToBt601(s->requestedPixelFormat, format))
        return ovtPrMapPixelFormat(PrPixelFormat_YUYV_8u_601, info);
    return ovtPrMapPixelFormat(format, info);
}

// The pixels of a frame, with its row bytes and, for planar frames, the chroma planes.
struct HostFrame {
    char* pixels = nullptr;
    int64_t rowBytes = 0;
    char* u = nullptr;
    char* v = nullptr;
    int64_t uRowBytes = 0;
    int64_t vRowBytes = 0;
};

// Checks the frame against what the export asked for before any byte of it is read; an empty
// answer means it may be converted.
wxString CheckFrame(ExportSettings* s, const wxCodecInfo* info, const wxCodec* codec,
                    PPixHand frame, PrPixelFormat format, HostFrame* out)
{
    if (!s->ppixSuite)
        return "The host's frame suite is not available.";
    const PrPixelFormat asked = s->requestedPixelFormat;
    if (!Acceptable(asked, format))
        return wxString::Format("The host delivered a frame in %s, %s was asked for.",
                                FourCC(format), FourCC(asked));
    const ovtPrPixelMapping mapping = MappingOf(s, format, info);
    if (codec->framesWritten > 0 && mapping.format != codec->srcFormat)
        return wxString::Format("The host changed the frame format to %s during the export.",
                                FourCC(format));

    prRect bounds = {0, 0, 0, 0};
    s->ppixSuite->GetBounds(frame, &bounds);
    const int64_t w = int64_t(bounds.right) - bounds.left;
    const int64_t h = int64_t(bounds.bottom) - bounds.top;
    if (w != info->width || h != info->height)
        return wxString::Format("The host delivered a frame of %lld x %lld, %d x %d was asked for.",
                                static_cast<long long>(w), static_cast<long long>(h), info->width,
                                info->height);

    if (format == PrPixelFormat_YUV420_Planar_8u_709) {
        if (!s->ppix2Suite)
            return "The host's planar frame suite is not available.";
        char *y = nullptr, *u = nullptr, *v = nullptr;
        csSDK_uint32 yRow = 0, uRow = 0, vRow = 0;
        s->ppix2Suite->GetYUV420PlanarBuffers(frame, PrPPixBufferAccess_ReadOnly, &y, &yRow, &u,
                                              &uRow, &v, &vRow);
        // Chroma keeps a sample for the last pixel of an odd width.
        const uint64_t halfWidth = (static_cast<uint64_t>(w) + 1) / 2;
        if (!y || !u || !v)
            return "The host delivered a planar frame without all three planes.";
        if (yRow < static_cast<uint64_t>(w) || uRow < halfWidth || vRow < halfWidth)
            return wxString::Format(
                "The host delivered a planar frame with rows of %u, %u and %u bytes for a width "
                "of %lld.",
                yRow, uRow, vRow, static_cast<long long>(w));
        out->pixels = y;
        out->rowBytes = yRow;
        out->u = u;
        out->uRowBytes = uRow;
        out->v = v;
        out->vRowBytes = vRow;
        return wxString();
    }

    char* pixels = nullptr;
    csSDK_int32 rowBytes = 0;
    s->ppixSuite->GetPixels(frame, PrPPixBufferAccess_ReadOnly, &pixels);
    s->ppixSuite->GetRowBytes(frame, &rowBytes);
    const uint64_t needed = static_cast<uint64_t>(w) * BytesPerPixelRead(format);
    if (!pixels)
        return "The host delivered a frame without pixels.";
    if (rowBytes < 0 || static_cast<uint64_t>(rowBytes) < needed)
        return wxString::Format("The host delivered rows of %d bytes, %llu are needed.", rowBytes,
                                static_cast<unsigned long long>(needed));
    out->pixels = pixels;
    out->rowBytes = rowBytes;
    return wxString();
}

}  // namespace

prSuiteError RenderFrame(ExportSettings* s, PPixHand frame, csSDK_uint32 repeatCount)
{
    if (!frame)
        return -1;
    bvHostSession* session = s ? s->session : nullptr;
    wxCodec* codec = session && session->host ? session->host->currentCodec : nullptr;
    wxCodecInfo* info = session ? session->info : nullptr;
    ovtExportRun* run = s ? s->run : nullptr;
    if (!codec || !info || !run)
        return exportReturn_ErrExport;
    // Once the export failed or was stopped, no frame is read any more; a cancelled export tells
    // the host's loop so.
    if (run->Stopped())
        return run->Cancelled() ? exportReturn_Abort : exportReturn_ErrExport;

    // The export is frameCount whole frames long. When the range ends inside a frame the host
    // still renders that frame; it is left out, as the sound past the last whole frame is.
    uint64_t repeat = repeatCount;
    if (info->frameCount > 0) {
        const int64_t room = int64_t(info->frameCount) - codec->framesWritten;
        if (room <= 0) {
            codec->AddLog(wxString::Format("Frame past the export's %d frames left out.",
                                           static_cast<int>(info->frameCount)));
            return exportReturn_ErrNone;
        }
        if (repeat > static_cast<uint64_t>(room))
            repeat = static_cast<uint64_t>(room);
    }

    PrPixelFormat format = 0;
    if (s->ppixSuite)
        s->ppixSuite->GetPixelFormat(frame, &format);
    if (codec->framesWritten == 0)
        codec->AddLog(
            wxString::Format("Debug 2 : \t %llu\r\n", static_cast<unsigned long long>(format)));

    HostFrame host;
    const wxString refused = CheckFrame(s, info, codec, frame, format, &host);
    if (!refused.empty()) {
        codec->ShowErrorIfEmpty(refused);
        return exportReturn_ErrExport;
    }

    const ovtPrPixelMapping mapping = MappingOf(s, format, info);
    if (ovtPrConvertsToBt601(s->requestedPixelFormat, format)) {
        ovtPrPlanarFrame planar;
        planar.y = reinterpret_cast<const uint8_t*>(host.pixels);
        planar.u = reinterpret_cast<const uint8_t*>(host.u);
        planar.v = reinterpret_cast<const uint8_t*>(host.v);
        planar.yRowBytes = host.rowBytes;
        planar.uRowBytes = host.uRowBytes;
        planar.vRowBytes = host.vRowBytes;
        planar.width = info->width;
        planar.height = info->height;
        host = HostFrame();
        host.rowBytes = ovtPrPlanar709ToYuyv601(planar, s->convertedFrame);
        host.pixels = reinterpret_cast<char*>(s->convertedFrame->data());
    }
    codec->UpdatePxConv(static_cast<uint64_t>(info->width), static_cast<uint64_t>(info->height),
                        host.rowBytes, repeat, host.pixels, mapping.flip, mapping.letEncoderFlip,
                        false, mapping.format, PIXEL_FORMAT_NONE);
    codec->plane2 = reinterpret_cast<uint8_t*>(host.u);
    codec->plane2RowBytes = host.uRowBytes;
    codec->plane3 = reinterpret_cast<uint8_t*>(host.v);
    codec->plane3RowBytes = host.vRowBytes;

    if (!run->StartVideo()) {
        codec->ShowErrorIfEmpty("Launch compression error");
        return exportReturn_ErrExport;
    }
    if (!run->WriteFrame()) {
        // A stop asked for from outside is told by the end of the session, not as a write error.
        if (!run->Stopped())
            codec->ShowErrorIfEmpty("Write video frames error");
        return run->Cancelled() ? exportReturn_Abort : exportReturn_ErrExport;
    }
    return exportReturn_ErrNone;
}

prSuiteError MultipassExportFrame(csSDK_uint32, csSDK_uint32, csSDK_uint32 repeatCount,
                                  PPixHand frame, void* callbackData)
{
    return RenderFrame(static_cast<ExportSettings*>(callbackData), frame, repeatCount);
}

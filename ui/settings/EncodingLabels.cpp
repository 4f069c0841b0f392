// Texts of the Encoding page's controls: the codec entries and the spin-sliders' label printers.
#include "SettingsDialog.h"
#include "wxCodecInfo.h"

#include <cmath>

// Positions here are not codec values: the YouTube entry stands second while its name has index 14
// in kCodecNames, so code that holds a position must go through the list to reach the codec.
const OVTCODECS kCodecOrder[16] = {
    OVT_CODEC_H264,
    OVT_CODEC_H264_YOUTUBE,
    OVT_CODEC_H264_RGB,
    OVT_CODEC_H265,
    OVT_CODEC_PRORES_PROXY,
    OVT_CODEC_PRORES_LT,
    OVT_CODEC_PRORES_STANDARD,
    OVT_CODEC_PRORES_HQ,
    OVT_CODEC_PRORES_ULTRA,
    OVT_CODEC_PRORES_4444_LIGHT,
    OVT_CODEC_PRORES_4444,
    OVT_CODEC_PRORES_4444_XQ,
    OVT_CODEC_HAP,
    OVT_CODEC_HAP_Q,
    OVT_CODEC_GIF,
    OVT_CODEC_NONE,
};

namespace {

// Indexed by OVTCODECS value.
const wchar_t* const kCodecNames[16] = {
    L"",
    L"H.264 (x264)",
    L"H.264 RGB (x264)",
    L"H.265 / HEVC (x265)",
    L"ProRes 422 Proxy",
    L"ProRes 422 LT",
    L"ProRes 422 Standard",
    L"ProRes 422 HQ",
    L"ProRes 4444",
    L"Hap / Hap Alpha",
    L"Hap Q / Hap Q Alpha",
    L"ProRes 4444 Light (Unofficial)",
    L"ProRes 4444 XQ",
    L"ProRes 422 Ultra (Unofficial)",
    L"H.264 Youtube Upload (x264)",
    L"Animated GIF",
};

// Relies on the numeric values: 8 to 12 are ProRes 4444, Hap, Hap Q, 4444 Light and 4444 XQ in
// kCodecNames, so renumbering OVTCODECS would silently shift the A mark.
bool CarriesAlpha(OVTCODECS codec) { return codec >= 8 && codec <= 12; }

bool Interlaceable(OVTCODECS codec)
{
    switch (codec) {
    case OVT_CODEC_H264:
    case OVT_CODEC_H265:
    case OVT_CODEC_PRORES_PROXY:
    case OVT_CODEC_PRORES_LT:
    case OVT_CODEC_PRORES_STANDARD:
    case OVT_CODEC_PRORES_HQ:
    case OVT_CODEC_PRORES_4444:
    case OVT_CODEC_PRORES_4444_LIGHT:
    case OVT_CODEC_PRORES_4444_XQ:
    case OVT_CODEC_PRORES_ULTRA:
        return true;
    default:
        return false;
    }
}

// x × 1000, with the binary noise of x removed before the fraction is cut off: 8.03 holds
// 8.0299999..., whose thousandfold must still count as 8030.
long long ThousandfoldTruncated(double x)
{
    // Rounding to whole millionths first turns 8.03 into 8030000, then 8030.0, so floor keeps
    // 8030; 0.9999 gives 999.9 and is cut to 999.
    const double milli = std::round(x * 1.0e6) / 1.0e3;
    return static_cast<long long>(std::floor(milli));
}

}  // namespace

wxString CodecEntryText(OVTCODECS codec)
{
    if (codec < OVT_CODEC_FIRST || codec > OVT_CODEC_LAST)
        return wxString();
    wxString column = L" ";
    const bool alpha = CarriesAlpha(codec);
    if (alpha)
        column += L"A";
    if (Interlaceable(codec)) {
        if (alpha)
            column += L" ";
        column += L"I";
    }
    // Widths count characters, not pixels. ProRes 4444 gets " A I" filled to 7, H.264 gets " I"
    // filled to 9; the fill leaves blanks before the name, which the dialog script's match on a
    // bare codec name needs.
    const size_t width = alpha ? 7 : 9;
    while (column.length() < width)
        column += L" ";
    return column + kCodecNames[codec];
}

int MyDialog::quantizeAudioBitrate(int kbps)
{
    // Rounds up to the next multiple of 8: 129 gives 16.125, then 17, so 136, while 128 stays 128.
    return static_cast<int>(std::ceil(static_cast<double>(kbps) * 0.125)) * 8;
}

bool MyDialog::videoBitratePrint(double mbps, wxString& text)
{
    if (mbps >= 1.0) {
        text = L"mbps";
    } else {
        text = wxString::Format(L"=%lld kbps", ThousandfoldTruncated(mbps));
    }
    return true;
}

bool MyDialog::videoFilesizePrint(double gb, wxString& text)
{
    // Decimal units: 0.05 becomes "=50.0 MB", with a dot in every locale, and 8.03 becomes "=8030
    // MB"; from 10 up only the unit is shown.
    if (gb < 0.1) {
        text = L"=" + wxString::FromCDouble(gb * 1000.0, 1) + L" MB";
    } else if (gb < 10.0) {
        text = wxString::Format(L"=%lld MB", ThousandfoldTruncated(gb));
    } else {
        text = L"GB";
    }
    return true;
}

bool MyDialog::videoSpeedX26Print(int step, wxString& text)
{
    static const wchar_t* const kPresets[9] = {L"veryslow", L"slower",    L"slow",
                                               L"medium",   L"fast",      L"faster",
                                               L"veryfast", L"superfast", L"ultrafast"};
    // Leaves the text as it was for a step outside the nine presets, which would index past the
    // array.
    if (step < 0 || step > 8)
        return true;
    wxString name = kPresets[step];
    text = name.Left(1).Upper() + name.Mid(1).Lower();
    if (step == 8)
        text = L"! Ultrafast !";
    return true;
}

bool MyDialog::videoKeyintPrint(int gop, wxString& text)
{
    if (gop == 0) {
        text = L" (Auto Mode)";
    } else if (gop == 1) {
        text = L" (All-Intra)";
    } else {
        text = L" Frames";
        if (gop <= 30)
            text += L" (Short)";
        else if (gop >= 150)
            text += L" (Long)";
    }
    return true;
}

bool MyDialog::abitratePrint(int kbps, wxString& text)
{
    if (kbps == 0) {
        text = L"(Auto Mode)" + wxString(L' ', 19);
    } else {
        // The quantized rate is shown, not the slider's own: 130 reads as 136 kbps.
        text = wxString::Format(L"%d kbps / Stereo Track ", quantizeAudioBitrate(kbps));
    }
    return true;
}

bool MyDialog::gifPrint(int step, wxString& text)
{
    // A negative step becomes 0 first, since the cast to unsigned would turn it into a huge value.
    const double percent = gifToPercent(static_cast<std::uint64_t>(step < 0 ? 0 : step));
    text = wxString::Format(L"%lld %%", static_cast<long long>(std::llround(percent)));
    return true;
}

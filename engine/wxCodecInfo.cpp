/*
 * Turns the chosen export options into everything derived from them: capability flags, file
 * extension, pixel layout, descriptive texts and rate figures. wxCodecInfo_Default first brings
 * the options into range or back to their defaults; wxCodecInfo_SetInfo then reads them together
 * with container, width and height, and looks up the codec's fixed facts in a table. Its numbered
 * steps build on one another, since the family found early steers the audio, extension and layout
 * choices, and the options text grows until the summary is composed. Derived fields are not
 * refreshed on their own, so a change to the options calls for another wxCodecInfo_SetInfo.
 */
#include "wxCodecInfo.h"

#include <cmath>
#include <locale>
#include <sstream>

#include "Fraction64.h"
#include "bvPathUtils.h"
#include "ovtOptionTable.h"

namespace {

// Fixed facts of one codec. The row's position is its codec number, so rows must stay in the order
// of the enum; wxCodecInfo_SetInfo also tests some of these numbers directly.
struct CodecRow {
    const wchar_t* shortName;
    const wchar_t* longName;
    int family;
    int proresProfile;    // -1: not ProRes
    double rateConstant;  // Mbps at 1920 x 1080 x 29.97; 0: no estimate
    // Read only for the ProRes 4444 rows. The Hap factors are set by literals in
    // wxCodecInfo_SetInfo, so a change to a Hap row has no effect there.
    double alphaFactor;
};

// Indexed by OVTCODECS value; entry 0 is unused.
const CodecRow kCodecs[] = {
    {L"", L"", 0, -1, 0, 1.0},
    {L"H264", L"H264", 1, -1, 0, 1.0},
    {L"H264 RGB", L"H264 RGB", 1, -1, 0, 1.0},
    {L"H265", L"H265", 1, -1, 0, 1.0},
    {L"ProRes Proxy", L"Apple ProRes 422 (Proxy)", 2, 0, 60, 1.0},
    {L"ProRes LT", L"Apple ProRes 422 (LT)", 2, 1, 107, 1.0},
    {L"ProRes Standard", L"Apple ProRes 422", 2, 2, 158, 1.0},
    {L"ProRes HQ", L"Apple ProRes 422 (HQ)", 2, 3, 214, 1.0},
    {L"ProRes 4444", L"Apple ProRes 4444", 2, 4, 340, 1.8},
    {L"Hap", L"Hap", 3, -1, 246, 2.0},
    {L"Hap Q", L"Hap Q", 3, -1, 492, 1.5},
    {L"ProRes 4444 Light", L"Apple ProRes 4444", 2, 4, 205, 2.0},
    {L"ProRes 4444 XQ", L"Apple ProRes 4444 XQ", 2, 5, 460, 1.6},
    {L"ProRes Ultra", L"Apple ProRes 422 (HQ)", 2, 3, 285, 1.0},
    {L"H264 YouTube", L"H264 YouTube", 1, -1, 0, 1.0},
    {L"GIF", L"GIF", 0, -1, 0, 1.0},
};

// The values are stored as plain integers in pixelLayout. LAYOUT_NONE doubles as "not decided yet"
// while the options text is being built.
enum Layout {
    LAYOUT_NONE = 0,
    LAYOUT_RGB = 1,
    LAYOUT_420 = 2,
    LAYOUT_422 = 3,
    LAYOUT_444 = 4
};

// Values 3 to 8 name a concrete VR format; 1 (none) and 2 (taken from the host) do not.
bool HasVrName(uint32_t vrMeta) { return vrMeta >= 3 && vrMeta <= 8; }

// Numbers in descriptions never follow the user's locale.
std::wstring Fixed(double value, int decimals)
{
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out.setf(std::ios::fixed, std::ios::floatfield);
    out.precision(decimals);
    out << value;
    return out.str();
}

std::wstring Decimal(long long value)
{
    // A new stream takes the global locale, which could group digits; with the classic one 1200
    // stays "1200".
    std::wostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

// Keeps small values readable without giving large ones needless digits: 0.05 is shown as 0.050,
// 0.5 as 0.50, 5 as 5.0 and 25 as 25.
int DecimalsFor(double value)
{
    if (value < 0.1)
        return 3;
    if (value < 1.0)
        return 2;
    if (value < 10.0)
        return 1;
    return 0;
}

}  // namespace

// Step 0 gives 10 percent and step 18 gives 100; there is no upper limit here.
double gifToPercent(uint64_t step) { return 5.0 * static_cast<double>(step) + 10.0; }

// The record owns the Fraction64 objects created here and frees them in the destructor. Copying is
// deleted, which keeps two records from freeing the same objects.
wxCodecInfo::wxCodecInfo()
{
    ovtOptions_SetDefaults(*this, false);
    frameRate = new Fraction64();
    timecodeRate = new Fraction64();
    duration = new Fraction64();
    compStart = new Fraction64();
    workAreaStart = new Fraction64();
    workAreaDuration = new Fraction64();
    timecodeStart = new Fraction64();
    sourceTimecode = new Fraction64();
}

// Each of these pointers must still hold an object made with new, or null, when the record dies.
// Code that repoints one has to free the old object itself.
wxCodecInfo::~wxCodecInfo()
{
    delete frameRate;
    delete timecodeRate;
    delete duration;
    delete compStart;
    delete workAreaStart;
    delete workAreaDuration;
    delete timecodeStart;
    delete sourceTimecode;
}

// A null source or the record itself is ignored. Derived fields and the export description keep
// their old values, so wxCodecInfo_SetInfo has to run again before they match the copied options.
void wxCodecInfo::CopyParamsFrom(wxCodecInfo* other)
{
    if (other == nullptr || other == this)
        return;
    ovtOptions_Copy(*this, *other);
}

void wxCodecInfo_Default(wxCodecInfo* info, bool force)
{
    if (info == nullptr)
        return;
    // A record that was reset carries wasReset = 1 and therefore takes this branch again on the
    // next call. Options set in between survive only if wasReset is cleared first.
    if (force || info->initialised != 1 || info->wasReset) {
        ovtOptions_SetDefaults(*info, true);
        info->wasReset = 1;
    } else {
        ovtOptions_Clamp(*info);
        info->wasReset = 0;
    }
    info->optionsVersion = OVT_OPTIONS_VERSION;
    info->initialised = 1;
}

// Needs width, height and container filled in beforehand. It also writes to some options, namely
// audioCodec for MP4 and the tune and profile for the YouTube preset, so it is not a pure read of
// the settings.
void wxCodecInfo_SetInfo(wxCodecInfo* info)
{
    if (info == nullptr)
        return;

    // 1. Always-reset fields.
    info->nameSuffix.clear();
    info->alphaCapable = 0;
    info->interlaceCapable = 1;
    info->audioCodecFixed = 0;
    info->hideVrRow = 0;
    info->hideStreamingRow = 0;
    info->skipVrMeta = 0;
    const int codec = static_cast<int>(info->videoCodec);
    // Keeps the table lookup in bounds. An unknown codec leaves with only the step 1 fields reset;
    // the other derived fields keep what an earlier call put there.
    if (codec < OVT_CODEC_FIRST || codec > OVT_CODEC_LAST)
        return;
    const CodecRow& row = kCodecs[codec];

    const bool isGif = codec == OVT_CODEC_GIF;
    const bool isHap = codec == OVT_CODEC_HAP || codec == OVT_CODEC_HAP_Q;
    const bool isYouTube = codec == OVT_CODEC_H264_YOUTUBE;
    const bool isRgbH264 = codec == OVT_CODEC_H264_RGB;

    // 2. Capabilities.
    switch (codec) {
    // These are table positions: plain H264, H265 and the ProRes variants. H264 RGB, Hap, the
    // YouTube preset and GIF fall to the default.
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 11:
    case 12:
    case 13:
        info->interlaceCapable = 1;
        break;
    default:
        info->interlaceCapable = 0;
    }
    info->audioCodecFixed = (codec == 9 || codec == 10 || codec == 15) ? 1 : 0;
    // Positions 8 to 12 are ProRes 4444, both Hap variants, 4444 Light and 4444 XQ.
    info->alphaCapable = (codec >= 8 && codec <= 12) ? 1 : 0;
    info->hideVrRow = info->hideStreamingRow = info->skipVrMeta = isGif ? 1 : 0;
    info->longDescription[0] = '\0';
    info->shortDescription[0] = '\0';
    // Cleared for every codec because step 3 fills the ProRes fields only for that family; without
    // this a switch from ProRes to H264 would keep the old profile and rate.
    info->proresProfile = -1;
    info->isProRes = info->isProRes422 = info->isProRes4444 = 0;
    info->videoKbpsEstimate = 0.0;
    info->rateConstant = 0.0;
    info->audioKbps = 0.0;
    info->alphaRateFactor = 1.0;

    // 3. Family.
    info->codecFamily = row.family;
    info->isX26x = row.family == 1 ? 1 : 0;
    // Covers H264 RGB and the YouTube preset too, as both belong to the x26x family and are not
    // H265.
    info->isX264 = (row.family == 1 && codec != OVT_CODEC_H265) ? 1 : 0;
    if (row.family == 2) {
        info->isProRes = 1;
        const bool is4444 = codec == 8 || codec == 11 || codec == 12;
        info->isProRes4444 = is4444 ? 1 : 0;
        info->isProRes422 = is4444 ? 0 : 1;
        info->proresProfile = row.proresProfile;
        info->rateConstant = row.rateConstant;
        if (is4444)
            info->alphaRateFactor = row.alphaFactor;
    }

    // 4. Colour handling.
    info->reimportable = 1;
    info->rec601 = 0;
    info->bt709Tags = 1;
    if (isHap || isRgbH264)
        info->bt709Tags = 0;
    // Applies to plain H264 alone, and 576 lines still count: 720 x 576 gets Rec. 601, 1280 x 720
    // keeps the BT.709 tags. An unset height of 0 also counts as small.
    if (codec == OVT_CODEC_H264 && info->height <= 576) {
        info->rec601 = 1;
        info->bt709Tags = 0;
    }

    // 5. MP4 holds only AAC.
    if (info->container == OVT_PLUGIN_MP4) {
        info->audioCodecFixed = 1;
        // This overwrites the user's option, so AAC stays selected if the container is later
        // changed back to MOV. It has to come before step 6, which reads audioCodec.
        info->audioCodec = 2;
    }

    // 6. Audio as PCM.
    info->audioPcm = (row.family == 2 || row.family == 3 || isGif ||
                      (isYouTube && info->container == OVT_PLUGIN_MOV))
                         ? 1
                         : 0;
    // An explicit choice overrides the automatic one above, so these two tests must come last.
    if (info->audioCodec == 2)
        info->audioPcm = 0;
    if (info->audioCodec == 3)
        info->audioPcm = 1;

    // 7. Extensions.
    info->lossless = 0;
    // A container that is neither MOV nor MP4 falls back by family: mp4 for x26x, mov for the
    // others.
    const bool mov =
        info->container == OVT_PLUGIN_MOV || (!info->isX26x && info->container != OVT_PLUGIN_MP4);
    info->containerExtension = mov ? L"mov" : L"mp4";
    if (isGif) {
        info->extension = L"gif";
        // LaunchAudioCompression adds a second input only when audioFirst is set, so a GIF gets
        // none. The flag must be filled in before this call, or it would be set again afterwards.
        info->audioFirst = 0;
    } else {
        info->extension = info->containerExtension;
    }

    // 8. YouTube is a fixed preset.
    info->pixelLayout = LAYOUT_NONE;
    if (isYouTube) {
        info->x264Tune = 1;
        info->h264Profile = 3;
    }

    // 9. Options text.
    std::wstring text;
    if (info->isX26x) {
        if (isRgbH264)
            info->pixelLayout = LAYOUT_RGB;
        // Exactly 8000 pixels still passes; 8001 in either direction does not. Ten-bit depth and
        // full range clear the flag further down.
        if (isYouTube || isRgbH264 || info->width > 8000 || info->height > 8000)
            info->reimportable = 0;
        if (!isYouTube) {
            if (info->tradeoff == 1) {
                const bool autoChroma = info->chroma == 1;
                // Quality 100 and 99 both count as lossless. With automatic chroma 100 selects
                // 4:4:4 and 99 selects 4:2:2, while an explicit chroma leaves the layout open for
                // the fallback below.
                if (!isRgbH264 && (info->quality == 100 || info->quality == 99)) {
                    info->lossless = 1;
                    if (autoChroma)
                        info->pixelLayout = info->quality == 100 ? LAYOUT_444 : LAYOUT_422;
                    text += L" Lossless";
                } else {
                    text += L" Q=" + Decimal(static_cast<long long>(info->quality));
                    if (autoChroma && info->pixelLayout == LAYOUT_NONE)
                        info->pixelLayout = LAYOUT_420;
                }
            } else if (info->tradeoff == 2) {
                const double value = info->bitrateMbps;
                text += L" " + Fixed(value, DecimalsFor(value)) + L" Mbps";
            } else if (info->tradeoff == 3) {
                double value = info->fileSizeGB;
                int decimals = DecimalsFor(value);
                const wchar_t* unit = L"GB";
                // Sizes under 10 are shown in MB, and two decimals are dropped for the larger
                // number: 2.5 becomes "2500 MB" and 0.05 becomes "50.0 MB". From 10 to below 100
                // one decimal is kept, as in "25.0 GB".
                if (value < 10.0) {
                    value *= 1000.0;
                    decimals -= 2;
                    unit = L"MB";
                } else if (value < 100.0) {
                    decimals = 1;
                }
                // Sizes from 1 to below 10 start with one decimal and reach -1 after the
                // subtraction.
                if (decimals < 0)
                    decimals = 0;
                text += L" " + Fixed(value, decimals) + L" " + unit;
            }
        }
        // Catches what the quality branch left undecided: explicit chroma, the bitrate and file
        // size modes, and the YouTube preset. Automatic chroma ends as 4:2:0 here.
        if (info->pixelLayout == LAYOUT_NONE) {
            info->pixelLayout = info->chroma == 4   ? LAYOUT_444
                                : info->chroma == 3 ? LAYOUT_422
                                                    : LAYOUT_420;
        }
        text += L" S=" + Decimal(static_cast<long long>(info->speed));
        if (info->bitDepth == 2) {
            info->reimportable = 0;
            text += L" 10bpc";
        }
        if (info->colorRange == 2) {
            info->reimportable = 0;
            text += L" Full";
        }
        if (info->pixelLayout == LAYOUT_RGB)
            text += L" RGB";
        else if (info->pixelLayout == LAYOUT_422)
            text += L" 4:2:2";
        else if (info->pixelLayout == LAYOUT_444)
            text += L" 4:4:4";
        if (codec == OVT_CODEC_H264 && !info->lossless) {
            if (info->h264Profile == 1)
                text += L", Baseline";
            else if (info->h264Profile == 2)
                text += L", Main";
        }
    } else if (info->isProRes422) {
        info->pixelLayout = LAYOUT_422;
    } else if (info->isProRes4444) {
        info->pixelLayout = LAYOUT_444;
        text += info->alphaDepth8 ? L" A8" : L" A16";
    } else if (isHap) {
        info->pixelLayout = LAYOUT_RGB;
        double factor;
        if (codec == OVT_CODEC_HAP) {
            info->alphaRateFactor = 2.0;
            if (info->hapAlgorithm == 3) {
                text += L" Preview";
                factor = 0.6688;
            } else if (info->hapAlgorithm == 1) {
                text += L" Squish";
                factor = 0.76;
            } else {
                factor = 0.7144;
            }
        } else {
            info->alphaRateFactor = 1.5;
            factor = 0.76;
        }
        info->rateConstant = row.rateConstant;
        // The factor counts only with Snappy on: Hap with algorithm 2 gives 246 * 0.7144 =
        // 175.7424, and without Snappy it stays at 246. The chunk count is likewise shown only
        // here, and only above one.
        if (info->hapSnappy) {
            info->rateConstant *= factor;
            if (info->hapChunks > 1)
                text += L" " + Decimal(static_cast<long long>(info->hapChunks)) + L"C";
        } else {
            text += L" No Snappy";
        }
    } else if (isGif) {
        // Downscale step 18 and quality step 8 read as " D100% Q50%".
        text += L" D" +
                Decimal(static_cast<long long>(std::floor(gifToPercent(info->gifDownscale)))) +
                L"% Q" +
                Decimal(static_cast<long long>(std::floor(gifToPercent(info->gifQuality)))) + L"%";
    }

    // 10. Pixel layout.
    info->is444 = info->is422 = 0;
    switch (info->pixelLayout) {
    case LAYOUT_RGB:
        info->pixelLayoutText = L"RGB";
        info->is444 = 1;
        break;
    case LAYOUT_420:
        info->pixelLayoutText = L"YUV420";
        break;
    case LAYOUT_422:
        info->pixelLayoutText = L"YUV422";
        info->is422 = 1;
        break;
    case LAYOUT_444:
        info->pixelLayoutText = L"YUV444";
        info->is444 = 1;
        break;
    default:
        info->pixelLayoutText.clear();
    }
    // A GIF has no pixel layout, so the switch leaves is444 at 0; this has to follow it.
    if (isGif)
        info->is444 = 1;
    info->precisionNeeded =
        (info->isX26x && (info->is444 || info->is422 || isRgbH264 || info->bitDepth == 2)) ? 1 : 0;
    // Differs from precisionNeeded in the colour range: an 8 bpc 4:2:0 export in full range needs
    // an RGB source but not the extra precision. H264 RGB qualifies through is444.
    info->needsRgbSource = (info->isX26x && (info->is444 || info->is422 || info->bitDepth == 2 ||
                                             info->colorRange == 2))
                               ? 1
                               : 0;

    // 11. Summary texts.
    if (info->fastStart && !info->hideStreamingRow)
        text += L", Streaming";
    // All option text must have been added by now. H265 at quality 80, speed 5, automatic chroma
    // and fast start reads "H265 Q=80 S=5, Streaming".
    info->shortCodecText = std::wstring(row.shortName) + text;
    if (!info->hideVrRow && !info->skipVrMeta && HasVrName(info->vrMeta))
        info->shortCodecText += L" ";
    info->longCodecName = row.longName;
    wxStringCopyChar(info->shortCodecText, info->shortDescription, sizeof info->shortDescription);

    // 12. Audio.
    if (info->audioPcm) {
        // The audio command passes no bitrate for PCM, so this value only feeds the computed audio
        // rates.
        info->audioKbps = 1300.0;
        info->audioDescription = L"WAV PCM";
    } else {
        // A bitrate set by the user wins. Otherwise x26x exports tie it to the speed, from 384 at
        // the slowest steps to 192 at step 8; step 5 and the other families keep 256.
        if (info->aacBitrate != 0) {
            info->audioKbps = static_cast<double>(info->aacBitrate);
        } else {
            info->audioKbps = 256.0;
            if (info->isX26x) {
                switch (info->speed) {
                case 0:
                case 1:
                    info->audioKbps = 384.0;
                    break;
                case 2:
                case 3:
                case 4:
                    info->audioKbps = 320.0;
                    break;
                case 6:
                    info->audioKbps = 232.0;
                    break;
                case 7:
                    info->audioKbps = 216.0;
                    break;
                case 8:
                    info->audioKbps = 192.0;
                    break;
                default:
                    break;
                }
            }
        }
        info->audioDescription = L"AAC " + Decimal(static_cast<long long>(info->audioKbps)) + L"k";
    }

    // 13. Long description.
    wxStringCopyChar(
        wxString(info->shortCodecText + L"\n" + info->audioDescription + L"\nOvelta v") +
            OVT_PRODUCT_VERSION,
        info->longDescription, sizeof info->longDescription);
    wxStringCopyChar("Ovelta", info->productTag, sizeof info->productTag);

    // 14. Rate per pixel and frame.
    if (info->rateConstant != 0.0)
        info->rateConstant = info->rateConstant * 1024.0 / 62145792.0;

    // 15. Bitrate estimate.
    if (info->tradeoff == 2 && row.family == 1 && !isYouTube)
        info->videoKbpsEstimate = info->bitrateMbps * 1000.0 * 0.9765625;
}

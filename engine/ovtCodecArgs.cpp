#include "ovtCodecArgs.h"

#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <locale.h>
#include <vector>

#include "fftorlinHapFormats.h"
#include "ovtOptionTable.h"
#include "wxCodecInfo.h"

namespace {

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// The input's members that hold options of the record.
constexpr ovtOptionMirror<ovtCodecArgsInput> kMirroredOptions[] = {
    OVT_OPTION_MIRROR(ovtCodecArgsInput, videoCodec),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, quality),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, tradeoff),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, bitrateMbps),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, fileSizeGB),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, speed),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, gop),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, x264Tune),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, h264Profile),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, hevcTag),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, bitDepth),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, colorRange),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, alphaDepth8),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, hapAlgorithm),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, hapSnappy),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, hapChunks),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, gifDownscale),
    OVT_OPTION_MIRROR(ovtCodecArgsInput, gifQuality),
};

// Bitrates beyond what the encoder's rate options accept are cut.
constexpr float kRateCap = 2147.0f;

float CapRate(float v) { return v > kRateCap ? kRateCap : v; }

wxString ArrayJoin(const wxArrayString& items, const wxString& prefix, const wxString& separator)
{
    wxString out = prefix;
    for (size_t i = 0; i < items.size(); ++i)
        out += (i ? separator : wxString()) + items[i];
    return out;
}

}  // namespace

wxString ovtFormatC(const char* format, ...)
{
    locale_t previous = uselocale(CLocale());
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    char small[256];
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    wxString out;
    if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
        out = wxString::FromUTF8(small);
    } else if (n >= 0) {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        vsnprintf(big.data(), big.size(), format, copy);
        out = wxString::FromUTF8(big.data());
    }
    va_end(copy);
    uselocale(previous);
    return out;
}

// ---------------------------------------------------------------------------------------------
// x26x

namespace {

// What the rate text asks of the encoder: a constant quality, or a bitrate with its VBV limits
// (Mbit/s, Mbit/s and Mbit, already capped).
struct X26xRate {
    bool constantQuality = true;
    float crf = 0.0f;
    float bitrate = 0.0f, maxrate = 0.0f, bufsize = 0.0f;
};

X26xRate X26xRateValues(const ovtCodecArgsInput& in)
{
    X26xRate out;
    float crf = 0.0f;
    if (!in.lossless) {
        crf = (100.0f - static_cast<float>(in.quality)) / 100.0f * 51.0f;
        if (crf < 0.0f)
            crf = 0.0f;
    }
    uint32_t mode = in.tradeoff;
    double rate = in.bitrateMbps;

    if (in.videoCodec == OVT_CODEC_H264_YOUTUBE) {
        const double fps = in.fps;
        const double fr = fps > 40.0 ? fps * 0.5 : fps;
        const double s = static_cast<double>(in.speed) / 7.0;
        double f = 0.175 + 0.16 * 0.5 * s * (1.0 + s);
        f = std::min(0.335, std::max(0.175, f));
        rate = f * (static_cast<double>(in.width) * in.height / 1000.0 / 1000.0) * fr;
        if (fps > 40.0)
            rate *= 1.5;
        if (in.speed == 8) {
            mode = 1;
            crf = 19.0f;
        } else {
            mode = 2;
        }
    }

    if (mode == 1) {
        out.crf = crf;
        return out;
    }

    float b, maxrate, bufsize;
    if (mode == 2) {
        b = static_cast<float>(rate / 0.97f);
        maxrate = static_cast<float>(1.333 * b);
        bufsize = 2.0f * b;
    } else {
        double q = static_cast<double>(in.fps) * in.fileSizeGB / 1.005 * 1024.0 * 8.0 /
                   static_cast<double>(in.frameCount);
        b = static_cast<float>(q);
        if (in.hasAudio)
            b -= static_cast<float>(in.audioTotalKbps / 1024.0);
        b = std::max(b, 0.001f);
        // Encoders overshoot the asked bitrate by a speed-dependent amount.
        double factor;
        switch (in.speed) {
        case 3:
        case 4:
            factor = 0.96;
            break;
        case 5:
        case 6:
            factor = 0.97333333;
            break;
        case 7:
            factor = 0.94666667;
            break;
        case 8:
            factor = 0.94;
            break;
        default:
            factor = 0.96;
            break;
        }
        b = static_cast<float>(b / factor * 0.95);
        maxrate = static_cast<float>(1.5 * b);
        bufsize = 4.0f * b;
    }
    out.constantQuality = false;
    out.bitrate = CapRate(b);
    out.maxrate = CapRate(maxrate);
    out.bufsize = CapRate(bufsize);
    return out;
}

// H.264 levels from 3.2 up, the lowest a profile here fixes: macroblocks per second and per frame,
// the VBV bitrate (kbit/s) and buffer (kbit) of the Baseline and Main profiles, and whether
// interlaced coding is allowed (from 4.2 up every frame must be coded as a frame).
struct H264Level {
    int idc;
    long long mbPerSecond, mbPerFrame, kbps, bufferKbits;
    bool interlace;
};

constexpr H264Level kH264Levels[] = {
    {32, 216000, 5120, 20000, 20000, true},       {40, 245760, 8192, 20000, 25000, true},
    {41, 245760, 8192, 50000, 62500, true},       {42, 522240, 8704, 50000, 62500, false},
    {50, 589824, 22080, 135000, 135000, false},   {51, 983040, 36864, 240000, 240000, false},
    {52, 2073600, 36864, 240000, 240000, false},  {60, 4177920, 139264, 240000, 240000, false},
    {61, 8355840, 139264, 480000, 480000, false}, {62, 16711680, 139264, 800000, 800000, false},
};

struct H264Stream {
    long long mbWide, mbHigh;  // frame size in macroblocks, as coded
    double fps;
    bool interlaced;
    double kbps, bufferKbits;  // 0 without VBV limits
};

bool Admits(const H264Level& l, const H264Stream& s)
{
    const long long frame = s.mbWide * s.mbHigh;
    // A frame may not be so narrow or so flat that one side exceeds sqrt(8 x the frame limit).
    return (l.interlace || !s.interlaced) && frame <= l.mbPerFrame &&
           s.mbWide * s.mbWide <= 8 * l.mbPerFrame && s.mbHigh * s.mbHigh <= 8 * l.mbPerFrame &&
           static_cast<double>(frame) * s.fps <= static_cast<double>(l.mbPerSecond) &&
           s.kbps <= static_cast<double>(l.kbps) &&
           s.bufferKbits <= static_cast<double>(l.bufferKbits);
}

// The profile's own level when the stream fits it, else the lowest level that admits the stream;
// 0 when none does, leaving the choice to the encoder.
int H264LevelFor(int fixedLevel, const H264Stream& stream)
{
    for (const H264Level& l : kH264Levels)
        if (l.idc == fixedLevel && Admits(l, stream))
            return fixedLevel;
    for (const H264Level& l : kH264Levels)
        if (Admits(l, stream))
            return l.idc;
    return 0;
}

}  // namespace

wxString ovtCodecArgs_X26xRateText(const ovtCodecArgsInput& in)
{
    const X26xRate r = X26xRateValues(in);
    if (r.constantQuality)
        return ovtFormatC("-crf %.1f ", static_cast<double>(r.crf));
    return ovtFormatC("-b:v %.3fM -maxrate %.3fM -bufsize %.3fM", static_cast<double>(r.bitrate),
                      static_cast<double>(r.maxrate), static_cast<double>(r.bufsize));
}

void ovtCodecArgs_X26x(const ovtCodecArgsInput& in, ovtCodecArgsWork& work)
{
    wxString library;
    if (in.hasVideo) {
        library = in.videoCodec == OVT_CODEC_H264_RGB ? "libx264rgb"
                  : in.videoCodec == OVT_CODEC_H265   ? "libx265"
                                                      : "libx264";
    }

    wxString pixFmt;
    if (in.videoCodec != OVT_CODEC_H264_RGB) {
        pixFmt = wxString::Format(" -pix_fmt yuv4%sp", in.is444 ? "44" : in.is422 ? "22" : "20");
        if (in.bitDepth == 2)
            pixFmt += "10le";
    }

    static const char* const kPresets[] = {"veryslow", "slower",   "slow",      "medium",   "fast",
                                           "faster",   "veryfast", "superfast", "ultrafast"};
    const wxString preset = in.speed <= 8 ? kPresets[in.speed] : "faster";

    wxString profile;
    if (in.lossless) {
        profile = in.videoCodec == OVT_CODEC_H265 ? "-x265-params lossless=1 " : "-qp 0 ";
    } else if (in.videoCodec == OVT_CODEC_H264 && (in.h264Profile == 1 || in.h264Profile == 2)) {
        const bool main = in.h264Profile == 2;
        profile = main ? "-profile:v main " : "-profile:v baseline ";
        // The level the stream declares must admit its frame size, rate and VBV limits: a decoder
        // that trusts it may refuse the stream otherwise.
        H264Stream stream;
        stream.mbWide = (static_cast<long long>(in.width) + 15) / 16;
        stream.interlaced = work.x264Params.Index("tff=1") != wxNOT_FOUND ||
                            work.x264Params.Index("bff=1") != wxNOT_FOUND;
        // Interlaced frames are coded in macroblock pairs.
        stream.mbHigh = stream.interlaced ? (static_cast<long long>(in.height) + 31) / 32 * 2
                                          : (static_cast<long long>(in.height) + 15) / 16;
        stream.fps = in.fps;
        const X26xRate rate = X26xRateValues(in);
        stream.kbps = std::round(static_cast<double>(rate.maxrate) * 1000.0);
        stream.bufferKbits = std::round(static_cast<double>(rate.bufsize) * 1000.0);
        const int level = H264LevelFor(main ? 42 : 32, stream);
        if (level != 0)
            profile += wxString::Format("-level %d.%d ", level / 10, level % 10);
    }
    if (in.videoCodec == OVT_CODEC_H265 && in.hevcTag)
        profile += " -tag:v hvc1 -bsf:v hevc_mp4toannexb ";

    wxString extra;
    if (in.videoCodec == OVT_CODEC_H264) {
        extra = " -bf 2 ";
        work.x264Params.Add("b_pyramid=0");
    }
    extra =
        wxString::Format(" -g %lld ", static_cast<long long>(in.gop == 0 ? 192 : in.gop)) + extra;

    wxArrayString scale;
    if (in.videoCodec != OVT_CODEC_H264_RGB && !in.rec601) {
        extra += " -color_primaries bt709 -color_trc bt709 -colorspace bt709 ";
        // The encoder's own RGB-to-YUV step would otherwise use the BT.601 matrix.
        if (work.packedInput)
            scale.Add("out_color_matrix=bt709");
    }
    // A full-range file must hold full-range levels, not only say so.
    if (in.colorRange == 2 && in.videoCodec != OVT_CODEC_H264_RGB)
        scale.Add("out_range=full");
    if (!scale.empty())
        work.filters.Add(ArrayJoin(scale, "scale=", ":"));
    if (in.colorRange == 2)
        extra += " -color_range pc";

    const wxString rate = ovtCodecArgs_X26xRateText(in);

    if (in.videoCodec != OVT_CODEC_H265 && in.x264Tune >= 2 && in.x264Tune <= 5) {
        static const char* const kTunes[] = {"animation", "film", "grain", "fastdecode"};
        extra += wxString(" -tune ") + kTunes[in.x264Tune - 2] + " ";
    }

    work.codecArgs = wxString::Format(" -c:v %s %s -preset %s%s  %s %s %s ", library, profile,
                                      preset, pixFmt, work.metadata, rate, extra);
    work.writeColr = !in.rec601;
}

// ---------------------------------------------------------------------------------------------
// ProRes

bool ovtProResAlpha8(bool alphaDepth8, bool premiereFamily)
{
    return alphaDepth8 && !premiereFamily;
}

void ovtCodecArgs_ProRes(const ovtCodecArgsInput& in, ovtCodecArgsWork& work, wxArrayString& log)
{
    wxString pixFmt = "yuv422p10le";
    const wxString encoder = "prores_ks -vendor apl0";
    wxString extra, quantMatrix;

    int profile = in.proresProfile;
    if (profile >= 6 || profile < 0) {
        log.Add(
            wxString::Format("Bad ProRes Profile chosen %d : setting ProRes 422 Normal.", profile));
        profile = 2;
    }

    if (in.exportAlpha && in.alphaCapable) {
        pixFmt = "yuva444p10le";
        extra = wxString(" -alpha_bits ") +
                (ovtProResAlpha8(in.alphaDepth8, in.isPremiereFamily) ? "8 " : "16 ");
    } else if (in.exportAlpha) {
        log.Add("Discarding the alpha channel, please change to ProRes 4444 if you need it...");
    }

    // Full-range RGB frames are brought into video range; Y'CbCr frames (a host's 4:2:2 or
    // 4:2:0 frames) already are, and scaling them again would squeeze their levels twice.
    if (work.packedInput)
        work.colourScaleFilter = "scale=in_range=full:out_range=mpeg:out_color_matrix=bt709";

    int quant = 4;
    if (in.isProRes4444) {
        if (!in.exportAlpha)
            pixFmt = "yuv444p10le";
        switch (in.videoCodec) {
        case OVT_CODEC_PRORES_4444_XQ:
            quant = 2;
            break;
        case OVT_CODEC_PRORES_4444_LIGHT:
            quant = 6;
            quantMatrix = " -quant_mat hq ";
            break;
        default:
            quant = 3;
            break;
        }
    } else {
        switch (in.videoCodec) {
        case OVT_CODEC_PRORES_PROXY:
            quant = 12;
            quantMatrix = " -quant_mat lt ";
            break;
        case OVT_CODEC_PRORES_LT:
            quant = 5;
            break;
        case OVT_CODEC_PRORES_ULTRA:
            quant = 2;
            break;
        default:
            quant = 4;
            break;  // Standard, HQ
        }
    }

    extra += " -color_range mpeg -color_primaries bt709 -color_trc bt709 -colorspace bt709 ";
    extra += " -adobe_compat 1 ";
    extra += wxString::Format("-q:v %d ", quant);
    extra += quantMatrix;

    work.codecArgs = wxString::Format(" -c:v %s -profile:v %d  %s  -pix_fmt %s %s ", encoder,
                                      profile, work.metadata, pixFmt, extra);
    work.writeColr = true;
}

// ---------------------------------------------------------------------------------------------
// Hap

namespace {

wxString HapFormat(int videoCodec, bool alpha)
{
    return wxString(videoCodec == OVT_CODEC_HAP_Q ? "hap_q" : "hap") + (alpha ? "_alpha" : "");
}

}  // namespace

bool ovtHapAlphaWritten(int videoCodec)
{
    const std::string asked = HapFormat(videoCodec, true).ToStdString();
    return fftorlinWrittenHapFormat(asked) == asked;
}

void ovtCodecArgs_Hap(const ovtCodecArgsInput& in, ovtCodecArgsWork& work)
{
    wxString dxt = "auto";
    if (in.videoCodec == OVT_CODEC_HAP) {
        if (in.hapAlgorithm == 1)
            dxt = "squish";
        else if (in.hapAlgorithm == 2)
            dxt = "ffmpeg";
        else if (in.hapAlgorithm == 3)
            dxt = "jmp";
    }
    const wxString format = HapFormat(in.videoCodec, in.exportAlpha);
    const wxString compressor = in.hapSnappy ? "snappy" : "none";
    wxString chunks;
    if (in.hapChunks >= 2 && in.hapSnappy)
        chunks = wxString::Format("-chunks %lld", static_cast<long long>(in.hapChunks));

    work.codecArgs = wxString::Format(
        " -c:v hap_qz -squish_stats 1 -format %s -dxt_encoder %s -compressor %s %s %s ", format,
        dxt, compressor, chunks, work.metadata);
    work.writeColr = false;
}

// ---------------------------------------------------------------------------------------------
// GIF

int ovtCodecArgs_GifColours(uint64_t gifQuality)
{
    const double q = 5.0 * static_cast<double>(gifQuality) + 10.0;
    double colours = std::floor((q - 10.0) / 90.0 * 252.0 + 4.0);
    colours = std::min(256.0, std::max(4.0, colours));
    return static_cast<int>(colours);
}

void ovtCodecArgs_Gif(const ovtCodecArgsInput& in, ovtCodecArgsWork& work)
{
    // The palette graph replaces the ordinary filters; the flip is part of the graph.
    work.filters.Clear();

    const double p = (5.0 * static_cast<double>(in.gifDownscale) + 10.0) / 100.0;
    long long w = static_cast<long long>(std::floor(in.width * p));
    long long h = static_cast<long long>(std::floor(in.height * p));
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;

    const double q = 5.0 * static_cast<double>(in.gifQuality) + 10.0;
    const int colours = ovtCodecArgs_GifColours(in.gifQuality);
    const wxString dither = q >= 80.0 ? "sierra2_4a" : "bayer:bayer_scale=3";

    wxString head;
    bool format = false;
    if (in.vflipInEncoder)
        head += "vflip,";
    if (in.srcFormat == PIXEL_FORMAT_ARGB || in.srcFormat == PIXEL_FORMAT_BGRA) {
        head += "format=bgr24";
        format = true;
    } else if (in.srcFormat == PIXEL_FORMAT_RGBA64) {
        head += "format=rgb48le";
        format = true;
    }

    wxString chain;
    wxString first = "0:v", second = "0:v";
    if (in.gifDownscale < 18 || format) {
        if (format)
            head += ",";
        wxString scale;
        if (in.gifDownscale < 18)
            scale = wxString::Format("scale=%lld:%lld:flags=lanczos,", w, h);
        chain = wxString::Format("[0:v]%s%ssplit=2[vs1][vs2];", head, scale);
        first = "vs1";
        second = "vs2";
    }

    work.codecArgs = wxString::Format(
        " -lavfi %s[%s]palettegen=max_colors=%d:stats_mode=single:reserve_transparent=false[pal],"
        "[%s][pal]paletteuse=new=1:dither=%s[out] -map [out] ",
        chain, first, colours, second, dither);
    work.writeColr = false;
}

void ovtCodecArgs_Build(const ovtCodecArgsInput& in, ovtCodecArgsWork& work, wxArrayString& log)
{
    if (in.codecFamily == 3)
        ovtCodecArgs_Hap(in, work);
    else if (in.codecFamily == 2)
        ovtCodecArgs_ProRes(in, work, log);
    else if (in.videoCodec == OVT_CODEC_GIF)
        ovtCodecArgs_Gif(in, work);
    else if (in.codecFamily == 1)
        ovtCodecArgs_X26x(in, work);
    else {
        work.codecArgs.clear();
        work.writeColr = true;
    }
}

// ---------------------------------------------------------------------------------------------
// Command-line pieces around the codec arguments

wxString ovtRateText(float fps, bool* ntsc)
{
    bool isNtsc = false;
    wxString text;
    const double r = std::round(static_cast<double>(fps));
    if (std::fabs(static_cast<double>(fps) - r) < 1e-10) {
        text = wxString::Format("%d", static_cast<int>(r));
    } else {
        const double d = static_cast<double>(fps) * 1001.0;
        const double n = std::round(d);
        if (std::fabs(d - n) < 0.5) {
            text = wxString::Format("%d/1001", static_cast<int>(n));
            isNtsc = true;
        } else {
            text = ovtFormatC("%.6f", static_cast<double>(fps));
        }
    }
    if (ntsc)
        *ntsc = isNtsc;
    return text;
}

namespace {

// "v is odd ! But you can use a or b", with only the even sizes that exist: none below 2, none
// past the largest a size can hold.
wxString OddSideLine(int v)
{
    wxString line = wxString::Format("\n%d is odd ! But you can use ", v);
    if (v > 1)
        line += wxString::Format("%d", v - 1);
    if (v > 1 && v < INT_MAX)
        line += " or ";
    if (v < INT_MAX)
        line += wxString::Format("%d", v + 1);
    return line;
}

}  // namespace

wxString ovtOddSizeMessage(int width, int height, bool is422, const wxString& pixelLayoutText)
{
    auto odd = [](int v) { return v > 0 && (v % 2) == 1; };
    const bool heightOdd = !is422 && odd(height);
    const bool widthOdd = odd(width);
    if (!heightOdd && !widthOdd)
        return wxString();
    wxString msg;
    if (heightOdd)
        msg += "Height";
    if (heightOdd && widthOdd)
        msg += " and ";
    if (widthOdd)
        msg += "Width";
    msg += " cannot be odd ! (Pixel Format : " + pixelLayoutText + ")";
    // Each odd side gets its way out, the width's first; equal sides share theirs.
    if (widthOdd)
        msg += OddSideLine(width);
    if (heightOdd && !(widthOdd && height == width))
        msg += OddSideLine(height);
    return msg;
}

wxString ovtHapSizeMessage(int width, int height)
{
    if (width % 4 == 0 && height % 4 == 0)
        return wxString();
    // Each side rounded down to a block (4 at least) and up to one, as long as that still fits
    // in a size: a smaller and a larger picture, or one when both roundings meet.
    const auto below = [](int v) { return std::max(4, v - v % 4); };
    const auto above = [](int v) { return v % 4 == 0 || v > INT_MAX - 4 ? v : v + 4 - v % 4; };
    wxString sizes = wxString::Format("%d x %d", below(width), below(height));
    const int upWidth = above(width), upHeight = above(height);
    const bool upFits = upWidth % 4 == 0 && upHeight % 4 == 0;
    if (upFits && (upWidth != below(width) || upHeight != below(height)))
        sizes += wxString::Format(" or %d x %d", upWidth, upHeight);
    return wxString::Format("Hap and Hap Q need a width and a height that are multiples of 4: "
                            "%d x %d cannot be encoded. Use %s.",
                            width, height, sizes);
}

wxString ovtAlphaMetadata(int alphaType, unsigned char red, unsigned char green, unsigned char blue)
{
    return wxString(" -metadata adobe_alpha=") + (alphaType == 2 ? "premul" : "straight") +
           wxString::Format(":0x%02X%02X%02X", red, green, blue) + " ";
}

wxString ovtXmlEscape(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        switch (c.GetValue()) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
            break;
        }
    }
    return out;
}

wxString ovtXmpPacket(long compId, const wxString& projectPath)
{
    wxArrayString l;
    l.Add("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>");
    l.Add("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 5.6-c140 79.160302, "
          "2017/03/02-16:59:38        \">");
    l.Add(" <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">");
    l.Add("  <rdf:Description rdf:about=\"\"");
    l.Add("    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"");
    l.Add("    xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"");
    l.Add("    xmlns:stDim=\"http://ns.adobe.com/xap/1.0/sType/Dimensions#\"");
    l.Add("    xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"");
    l.Add("    xmlns:stEvt=\"http://ns.adobe.com/xap/1.0/sType/ResourceEvent#\"");
    l.Add("    xmlns:creatorAtom=\"http://ns.adobe.com/creatorAtom/1.0/\"");
    l.Add("    xmlns:dc=\"http://purl.org/dc/elements/1.1/\">");
    l.Add("   <creatorAtom:windowsAtom");
    l.Add("    creatorAtom:extension=\".aep\"");
    l.Add("    creatorAtom:invocationFlags=\"-ep\"/>");
    l.Add("   <creatorAtom:macAtom");
    l.Add("    creatorAtom:applicationCode=\"1180193859\"");
    l.Add("    creatorAtom:invocationAppleEvent=\"1131559026\"/>");
    l.Add("   <creatorAtom:aeProjectLink");
    l.Add(wxString::Format("      creatorAtom:compositionID=\"%ld\"", compId));
    l.Add("      creatorAtom:renderQueueItemID=\"-1\"");
    l.Add("      creatorAtom:renderOutputModuleIndex=\"-1\"");
    // The path is user text inside an attribute: escaped so that it cannot break the packet.
    l.Add("    creatorAtom:fullPath=\"" + ovtXmlEscape(projectPath) + "\"/>");
    l.Add("  </rdf:Description>");
    l.Add(" </rdf:RDF>");
    l.Add("</x:xmpmeta>");
    l.Add("<?xpacket end=\"w\"?>");
    wxString out;
    for (size_t i = 0; i < l.size(); ++i) {
        if (i)
            out += "\n";
        out += l[i];
    }
    return out;
}

wxString ovtEncoderTag(const wxString& shortCodecText, bool exportAlpha, int codecFamily,
                       int videoCodec, bool alpha8Written, const wxString& encoderVersion)
{
    wxString tag = shortCodecText;
    if (exportAlpha && codecFamily == 3) {
        if (videoCodec == OVT_CODEC_HAP_Q)
            tag.Replace("Hap Q", "Hap Q Alpha");
        else if (videoCodec == OVT_CODEC_HAP)
            tag.Replace("Hap", "Hap Alpha");
    }
    const bool prores4444 = videoCodec == OVT_CODEC_PRORES_4444 ||
                            videoCodec == OVT_CODEC_PRORES_4444_LIGHT ||
                            videoCodec == OVT_CODEC_PRORES_4444_XQ;
    if (codecFamily == 2 && prores4444 && !alpha8Written)
        tag.Replace(" A8", " A16", false);
    return wxString::Format("%s, OVT %s %s", tag, OVT_PRODUCT_VERSION, encoderVersion);
}

wxString ovtVrText(const ovtVrInput& in)
{
    auto videoPart = [&]() -> wxString {
        if (in.vrMeta < 3 || in.vrMeta > 8)
            return wxString();
        const char* layout = (in.vrMeta == 3 || in.vrMeta == 6)   ? "mono"
                             : (in.vrMeta == 4 || in.vrMeta == 7) ? "left-right"
                                                                  : "top-bottom";
        const char* fov = in.vrMeta >= 6 ? ":h_fov=180:v2=1:v1=0" : ":v2=0:v1=1";
        return wxString(" -vr_video projection=equirectangular:stereo_layout=") + layout + fov;
    };
    const bool ambisonic = in.isPremiereFamily && in.channels == 4 && !in.allChannels;
    if (!ambisonic) {
        if (!in.skipVrMeta) {
            wxString v = videoPart();
            if (!v.empty())
                return v;
        }
        return " ";
    }
    if (in.skipVrMeta)
        return " ";
    wxString text = videoPart();
    text += " -vr_audio type=periphonic";
    text += in.ambisonicOrder == 0 ? ":channel_map=0,1,2,3" : ":channel_map=0,1,3,2";
    return text;
}

ovtCodecArgsInput::ovtCodecArgsInput() { ovtOptions_SetMirrorDefaults(*this, kMirroredOptions); }

ovtCodecArgsInput ovtCodecArgs_FromInfo(const wxCodecInfo& info)
{
    ovtCodecArgsInput in;
    ovtOptions_CopyToMirror(info, in, kMirroredOptions);
    in.codecFamily = info.codecFamily;
    in.hasVideo = info.hasVideo != 0;
    in.lossless = info.lossless != 0;
    in.is444 = info.is444 != 0;
    in.is422 = info.is422 != 0;
    in.rec601 = info.rec601 != 0;
    in.exportAlpha = info.exportAlpha != 0;
    in.alphaCapable = info.alphaCapable != 0;
    in.isProRes4444 = info.isProRes4444 != 0;
    in.proresProfile = info.proresProfile;
    in.width = info.width;
    in.height = info.height;
    in.fps = info.fps;
    in.frameCount = info.frameCount;
    in.hasAudio = info.hasAudio != 0;
    in.audioTotalKbps = info.audioTotalKbps;
    return in;
}

// Pieces of the video and mux command lines that depend only on the export settings: the codec
// arguments of each codec family, the frame-rate text, the odd-size check, the VR, alpha, XMP and
// encoder-tag metadata. Kept free of the session so that every text can be checked on its own.
#pragma once

#include <cstdint>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ovtTypes.h"

class wxCodecInfo;

// printf-style formatting with the "C" numeric conventions whatever the process locale
// (a decimal comma would break the encoder's option parsing).
wxString ovtFormatC(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The settings the codec arguments are built from.
struct ovtCodecArgsInput {
    // Options of the record, named as there; they start at the option table's defaults.
    ovtCodecArgsInput();
    int videoCodec;
    uint64_t quality;
    uint32_t tradeoff;  // 1 quality, 2 bitrate, 3 file size
    double bitrateMbps;
    double fileSizeGB;
    uint64_t speed;
    uint64_t gop;
    uint32_t x264Tune;
    uint32_t h264Profile;
    bool hevcTag;
    uint32_t bitDepth;
    uint32_t colorRange;
    bool alphaDepth8;
    uint32_t hapAlgorithm;
    bool hapSnappy;
    uint64_t hapChunks;
    uint64_t gifDownscale;
    uint64_t gifQuality;

    // Encoding information and export description.
    int codecFamily = 1;  // 0 GIF, 1 x26x, 2 ProRes, 3 Hap
    bool hasVideo = true;
    bool lossless = false;
    bool is444 = false;
    bool is422 = false;
    bool rec601 = false;
    bool exportAlpha = false;
    bool alphaCapable = false;
    bool isProRes4444 = false;
    int proresProfile = -1;
    int width = 1920;
    int height = 1080;
    float fps = 25.0f;
    int64_t frameCount = 0;
    bool hasAudio = false;
    double audioTotalKbps = 0.0;

    // Host and session.
    bool isPremiereFamily = false;
    bool vflipInEncoder = false;
    int srcFormat = PIXEL_FORMAT_NONE;
};

// Fills the settings part of the input from a codec settings record; the host and session values
// (isPremiereFamily, vflipInEncoder, srcFormat) are the caller's.
ovtCodecArgsInput ovtCodecArgs_FromInfo(const wxCodecInfo& info);

// Working values shared with the video command builder.
struct ovtCodecArgsWork {
    wxString metadata;           // in: placed inside the codec arguments
    wxArrayString filters;       // in/out: joined into "-vf "
    wxArrayString x264Params;    // in/out: joined into " -x264-params "
    bool packedInput = false;    // in: raw input is rgba64le, bgra or bgr32
    wxString codecArgs;          // out
    bool writeColr = true;       // out: the MOV colour atom is asked for
    wxString colourScaleFilter;  // out: appended last to the filter list
};

// Each family writes codecArgs, writeColr and possibly the filters; notes go to `log`.
void ovtCodecArgs_X26x(const ovtCodecArgsInput& in, ovtCodecArgsWork& work);
void ovtCodecArgs_ProRes(const ovtCodecArgsInput& in, ovtCodecArgsWork& work, wxArrayString& log);
// Whether ProRes 4444 alpha is written with 8 bits: the record's alpha depth takes effect on every
// host whose settings dialog offers it, all but Premiere Pro and Media Encoder, which always get
// 16 bits.
bool ovtProResAlpha8(bool alphaDepth8, bool premiereFamily);
void ovtCodecArgs_Hap(const ovtCodecArgsInput& in, ovtCodecArgsWork& work);
// Whether the encoder writes the alpha channel asked of a Hap codec (the one shipped beside the
// deliverables writes Hap Q Alpha as Hap Q).
bool ovtHapAlphaWritten(int videoCodec);
void ovtCodecArgs_Gif(const ovtCodecArgsInput& in, ovtCodecArgsWork& work);
// Picks the family in the order Hap, ProRes, GIF, x26x; anything else leaves empty arguments with
// the write_colr flag on.
void ovtCodecArgs_Build(const ovtCodecArgsInput& in, ovtCodecArgsWork& work, wxArrayString& log);

// x26x rate text alone ("-crf 15.3 " or "-b:v ...M -maxrate ...M -bufsize ...M").
wxString ovtCodecArgs_X26xRateText(const ovtCodecArgsInput& in);
// Number of GIF palette colours, 4..256.
int ovtCodecArgs_GifColours(uint64_t gifQuality);

// Frame-rate text as the encoder reads it: "25", "30000/1001" (ntsc set) or "12.500000".
wxString ovtRateText(float fps, bool* ntsc);

// The odd-size message (a line naming the odd sides, then a line of even sizes for each), or empty
// text when the size is acceptable. Only the caller knows whether the check applies to the codec.
wxString ovtOddSizeMessage(int width, int height, bool is422, const wxString& pixelLayoutText);
// Hap stores the picture in blocks of 4 x 4 pixels: the message naming the rule and the nearest
// sizes that follow it, or empty text when the size does.
wxString ovtHapSizeMessage(int width, int height);

// " -metadata adobe_alpha=straight:0xRRGGBB " (premultiplied when alphaType is 2).
wxString ovtAlphaMetadata(int alphaType, unsigned char red, unsigned char green,
                          unsigned char blue);

// Project-link XMP packet (lines joined with line feeds); the project path is escaped for XML.
wxString ovtXmpPacket(long compId, const wxString& projectPath);
// Escapes the XML special characters of a text placed inside an attribute.
wxString ovtXmlEscape(const wxString& text);

// Encoder tag before escaping: "<short codec text>, OVT <version> <encoder version>". The short
// text names what the encoder writes: Hap with alpha says so, and a ProRes 4444 text's "A8" reads
// "A16" when the alpha is not written with 8 bits (`alpha8Written`, see ovtProResAlpha8).
wxString ovtEncoderTag(const wxString& shortCodecText, bool exportAlpha, int codecFamily,
                       int videoCodec, bool alpha8Written, const wxString& encoderVersion);

// VR metadata arguments; at least " ".
struct ovtVrInput {
    bool isPremiereFamily = false;
    int channels = 2;
    bool allChannels = false;
    uint32_t vrMeta = 1;
    bool skipVrMeta = false;
    int ambisonicOrder = -1;
};
wxString ovtVrText(const ovtVrInput& in);

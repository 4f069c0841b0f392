// Codec settings record of one output: the persisted options (mirrored by the sealed record),
// the encoding information derived from them, and the description of the export a host fills in.
#pragma once

#include <cstdint>
#include <string>

#include <wx/object.h>

#include "ovtTypes.h"

class Fraction64;

// Current layout version of the options.
constexpr uint32_t OVT_OPTIONS_VERSION = 22;

class wxCodecInfo : public wxObject {
public:
    wxCodecInfo();
    ~wxCodecInfo() override;
    wxCodecInfo(const wxCodecInfo&) = delete;
    wxCodecInfo& operator=(const wxCodecInfo&) = delete;

    // Copies every persisted option (optionsVersion .. multiRenderUnique) and nothing else.
    void CopyParamsFrom(wxCodecInfo* other);

    // ---- Persisted options, in slot order; each has its row in the option table ----
    uint32_t optionsVersion;
    unsigned char initialised;
    unsigned char wasReset;
    OVT_PLUGIN_TYPE container;
    OVTCODECS videoCodec;
    unsigned char fastStart;
    uint32_t reservedOption;
    uint32_t h264Profile;  // 1 Baseline, 2 Main, 3 automatic (High)
    uint64_t quality;      // 0..100
    uint32_t tradeoff;     // 1 quality, 2 bitrate, 3 file size
    double bitrateMbps;
    uint64_t speed;  // 0 slowest .. 8 fastest
    unsigned char alphaDepth8;
    unsigned char hapSnappy;
    uint64_t hapChunks;
    OVT_HOST host;
    double fileSizeGB;
    uint32_t x264Tune;      // 1 none, 2 animation, 3 film, 4 grain, 5 fastdecode
    uint64_t gop;           // 0 automatic, 1 all-intra
    uint32_t audioCodec;    // 1 automatic, 2 AAC, 3 PCM
    uint32_t vrMeta;        // 1 none, 2 from host, 3..5 VR360, 6..8 VR180
    uint32_t hapAlgorithm;  // 1 squish, 2 encoder's own, 3 fast
    uint32_t bitDepth;      // 1: 8 bpc, 2: 10 bpc
    uint32_t colorRange;    // 1 TV, 2 full
    uint32_t chroma;        // 1 automatic, 2 4:2:0, 3 4:2:2, 4 4:4:4
    uint64_t gifDownscale;  // step n: 5n + 10 percent
    uint64_t gifQuality;    // step n: 5n + 10 percent
    unsigned char hevcTag;
    uint64_t aacBitrate;  // kbps per stereo pair, 0 automatic
    unsigned char multiRender;
    unsigned char multiRenderUnique;

    // ---- Encoding information (wxCodecInfo_SetInfo) ----
    int proresProfile = -1;
    std::wstring extension;
    std::wstring containerExtension;
    char productTag[32] = {};
    char longDescription[128] = {};
    char shortDescription[128] = {};
    unsigned char lossless = 0;
    int pixelLayout = 0;  // 1 RGB, 2 YUV420, 3 YUV422, 4 YUV444
    std::wstring pixelLayoutText;
    unsigned char is444 = 0;
    unsigned char is422 = 0;
    int codecFamily = 0;  // 0 GIF, 1 x26x, 2 ProRes, 3 Hap
    std::wstring shortCodecText;
    std::wstring longCodecName;
    unsigned char isProRes = 0;
    unsigned char isProRes422 = 0;
    unsigned char isProRes4444 = 0;
    unsigned char isX264 = 0;
    unsigned char isX26x = 0;
    unsigned char precisionNeeded = 0;
    unsigned char alphaCapable = 0;
    unsigned char audioPcm = 0;
    std::wstring audioDescription;
    unsigned char needsRgbSource = 0;

    // ---- Export description, filled by the entry points before a session launches ----
    unsigned char exportAlpha = 0;
    unsigned char alphaRequested = 0;
    unsigned char matteColor[3] = {};
    int32_t alphaType = 0;  // 1 straight, 2 premultiplied
    unsigned char alphaInverted = 0;
    int32_t width = 0;
    int32_t height = 0;
    float fps = 0.0f;
    Fraction64* frameRate = nullptr;
    Fraction64* timecodeRate = nullptr;
    unsigned char audioFirst = 0;
    unsigned char audioFileProvided = 0;
    std::wstring audioFilePath;
    unsigned char deepHost = 0;
    unsigned char deepSource = 0;
    unsigned char deepOutput = 0;
    uint64_t parNum = 1;
    uint64_t parDen = 1;
    float pixelAspect = 0.0f;
    std::wstring hostPixelFormats;
    int32_t fieldType = 0;  // 0 none, 1 upper first, 2 lower first
    uint32_t bytesPerSample = 0;
    int32_t channels = 0;
    int32_t sampleType = 0;  // 1 unsigned, 2 signed, 3 float
    int32_t sampleRate = 0;
    unsigned char allChannels = 0;
    unsigned char monoTracks = 0;
    unsigned char stereoTracks = 0;
    int32_t ambisonicOrder = -1;  // -1 none, 1 W,Y,X,Z, 0 W,Y,Z,X
    unsigned char audioRequested = 0;
    unsigned char hasAudio = 0;
    unsigned char hasVideo = 0;
    int64_t frameCount = 0;
    double durationSeconds = 0.0;
    Fraction64* duration = nullptr;
    Fraction64* compStart = nullptr;
    Fraction64* workAreaStart = nullptr;
    Fraction64* workAreaDuration = nullptr;
    unsigned char dropFrame = 0;
    unsigned char sourceDropFrame = 0;
    Fraction64* timecodeStart = nullptr;
    Fraction64* sourceTimecode = nullptr;
    int32_t fieldOrder = 0;  // 0 progressive, 1 upper first, 2 lower first, 3 unsupported

    // ---- Encoding information, continued ----
    unsigned char reimportable = 1;
    unsigned char rec601 = 0;
    unsigned char bt709Tags = 1;
    double alphaRateFactor = 1.0;
    double videoKbpsEstimate = 0.0;
    double rateConstant = 0.0;
    double audioKbps = 0.0;
    double audioStreamKbps = 0.0;        // set by the audio command builder
    double audioTotalKbps = 0.0;         // set by the audio command builder
    int32_t encoderBytesPerSample = -1;  // -1 while undecided
    unsigned char interlaceCapable = 1;
    unsigned char audioCodecFixed = 0;
    unsigned char hideVrRow = 0;
    unsigned char hideStreamingRow = 0;
    unsigned char skipVrMeta = 0;
    std::string nameSuffix;
};

// Resets every option to its default (force, record not set up, or marked reset) or clamps the
// out-of-range ones; optionsVersion ends as 22 and initialised as 1 in both cases.
void wxCodecInfo_Default(wxCodecInfo* info, bool force);

// Derives the encoding information from the options (and from container, width and height).
void wxCodecInfo_SetInfo(wxCodecInfo* info);

// GIF scale/quality step to percent: 5 * step + 10.
double gifToPercent(uint64_t step);

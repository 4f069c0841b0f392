// Video and mux command lines: built on the first frame, when the frame layout is known; starts the
// video encoder.
#include <wx/arrstr.h>
#include <wx/string.h>

#include "Fraction64.h"
#include "ListenFFmpegThread.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"
#include "ovtCodecArgs.h"
#include "ovtHost.h"
#include "TestFFmpeg.h"
#include "ovtOptionsSealed.h"
#include "ovtSizeLimit.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

wxString Escaped(const wxString& path)
{
    wxString out;
    EscapePathString(path, out, false);
    return out;
}

wxString EscapedArgument(const wxString& text)
{
    wxString out;
    EscapeCLArgumentString(text, out);
    return out;
}

// Gives the -pixel_format name for the raw frames sent to the encoder. LaunchCompression compares
// the returned text to set packedInput, so a name changed here must change there too. A format
// without a case of its own, PIXEL_FORMAT_ARGB among them, is sent as bgr32.
wxString InputPixelFormat(PIXEL_FORMAT dst)
{
    switch (dst) {
    case PIXEL_FORMAT_RGBA64:
        return "rgba64le";
    case PIXEL_FORMAT_BGRA:
        return "bgra";
    case PIXEL_FORMAT_YUYV422:
        return "yuyv422";
    case PIXEL_FORMAT_YUV420P:
        return "yuv420p";
    case PIXEL_FORMAT_YUV422P10:
        return "yuv422p10le";
    default:
        return "bgr32";
    }
}

// Version of the encoder found by the locator, for the encoder tag.
wxString EncoderVersionText(TestFFmpeg* locator)
{
    // Without a locator the version is an empty text, and the encoder tag is still built.
    return locator ? wxString(locator->versionText) : wxString();
}

}  // namespace

// Returns true when the session holds an error, whether found here or earlier. The checks run in
// three stages: codec and container, then field order and frame shape, then the size limit. The
// second and third run only while there is no error, so the first reason found is the one that
// stands.
bool wxCodec::RefuseUnencodable()
{
    if (!info || !host)
        return HasError();
    const wxCodecInfo& in = *info;
    // The range test needs OVT_CODEC_H264 to stay the lowest and OVT_CODEC_GIF the highest codec
    // value; a codec added outside them would be refused as unknown.
    if (in.videoCodec < OVT_CODEC_H264 || in.videoCodec > OVT_CODEC_GIF)
        ShowError(wxString::Format("Unknown video codec %d: the encoding settings are damaged or "
                                   "come from another version.",
                                   static_cast<int>(in.videoCodec)));
    else if (!ovtOS_IsAuthorized(host->isAE != 0, in.container, in.videoCodec))
        ShowError("** Only x26* codecs can be of .mp4 extension ! ** ");
    if (!HasError()) {
        if (in.fieldOrder == 3) {
            ShowError(
                "Interlacing mode not supported ! Please contact support and provide a project sample");
        } else if (in.codecFamily == 3) {
            // Family 3 is Hap, which has a size rule of its own and so never reaches the odd-size
            // test.
            const wxString hap = ovtHapSizeMessage(in.width, in.height);
            if (!hap.empty())
                ShowError(hap);
        } else if (in.codecFamily != 2 && in.videoCodec != OVT_CODEC_GIF && !in.is444) {
            // Odd sizes matter only where chroma is subsampled, so 4:4:4 output, GIF and family 2
            // skip this test.
            const wxString odd =
                ovtOddSizeMessage(in.width, in.height, in.is422 != 0, in.pixelLayoutText);
            if (!odd.empty())
                ShowError(odd);
        }
    }
    if (!HasError()) {
        const wxString size = ovtSizeLimitMessage(in.videoCodec, in.width, in.height);
        if (!size.empty())
            ShowError(size);
    }
    return HasError();
}

// Builds both command lines and starts the video encoder; the mux is only prepared. Returns false
// once the encoder has started, and true when there is nothing to do or an error stands. It edits
// the start time code and the video output path in place, so it must run once per export: a second
// call would add the .video. ending again.
bool wxCodec::LaunchCompression()
{
    if (!writing || !pathsValid || !info || !host)
        return true;
    wxCodecInfo& in = *info;
    ListenFFmpegThread* video = processes[OVT_SLOT_VIDEO];
    ListenFFmpegThread* mux = processes[OVT_SLOT_MUX];
    // Both slots must exist even when no mux will run, because the mux command is filled in
    // regardless.
    if (!video || !mux)
        return true;

    // Field order, flip and sample aspect.
    ovtCodecArgsWork work;
    // setfield only marks the frames and does not alter pixels. The matching x264 parameter is
    // collected for every codec but reaches the command only when isX26x is set. Field order 3
    // adds nothing here, as RefuseUnencodable rejects it.
    switch (in.fieldOrder) {
    case 0:
        work.filters.Add("setfield=prog");
        break;
    case 1:
        work.filters.Add("setfield=tff");
        work.x264Params.Add("tff=1");
        break;
    case 2:
        work.filters.Add("setfield=bff");
        work.x264Params.Add("bff=1");
        break;
    default:
        break;
    }
    if (vflipInEncoder)
        work.filters.Add("vflip");
    // A zero denominator means no usable aspect, and 1/1 needs no filter. A ratio of 10/11 gives
    // setsar=sar=10/11.
    if (in.parDen != 0 && !(in.parNum == 1 && in.parDen == 1))
        work.filters.Add(wxString::Format("setsar=sar=%llu/%llu",
                                          static_cast<unsigned long long>(in.parNum),
                                          static_cast<unsigned long long>(in.parDen)));

    // Launch refuses all this before anything starts. A description changed since is refused
    // here too: the command is still built, for the log, but no encoder starts.
    RefuseUnencodable();

    bool ntsc = false;
    const wxString rate = ovtRateText(in.fps, &ntsc);

    // For After Effects both formats are replaced here, before the input format name and the codec
    // arguments are derived from them.
    if (host->isAE) {
        srcFormat = dstFormat = in.deepOutput ? PIXEL_FORMAT_RGBA64 : PIXEL_FORMAT_ARGB;
    }
    const wxString inputPixFmt = InputPixelFormat(dstFormat);
    // Packed here covers the RGB layouts only: yuyv422 is interleaved too but does not count.
    work.packedInput = inputPixFmt == "rgba64le" || inputPixFmt == "bgra" || inputPixFmt == "bgr32";

    const bool fastStartFlag = in.codecFamily == 3 ? false : in.fastStart != 0;

    // Start time code.
    if (in.timecodeStart) {
        // A reference, so the adjusted start is kept in info after this call.
        Fraction64& tc = *in.timecodeStart;
        if (host->isAE) {
            if (in.compStart)
                tc = *in.compStart;
            // The work area start is added only when the export is exactly as long as the work
            // area. With a composition starting at 10 s and a work area at 5 s, the movie then
            // starts at 15 s.
            if (in.duration && in.workAreaDuration && in.workAreaStart &&
                *in.duration == *in.workAreaDuration)
                tc += *in.workAreaStart;
            if (ntsc) {
                tc.Simplify();
                // The two hosts use different factors for NTSC rates. A start of 3600 s becomes
                // 3596.4 s here and about 3596.404 s with the 1000/1001 used for Premiere.
                tc *= Fraction64(999, 1000);
            }
        } else if (ntsc && host->isPremiereFamily) {
            tc *= Fraction64(1000, 1001);
            tc.Simplify();
        }
        // A negative start writes no time code. The metadata is assigned here and appended to
        // further down, so this block has to stay ahead of the other tags.
        if (tc.numerator >= 0 && host->metadataTimecode) {
            in.dropFrame = 0;
            work.metadata =
                "-timecode " + wxString(FormatSecondsToTimeCodeNTSC(tc, in.fps, false, ntsc)) + " ";
        }
    }

    // The tags and the log name what the encoder writes, not what was asked of it.
    bool alphaWritten = in.exportAlpha != 0;
    if (alphaWritten && in.codecFamily == 3 && !ovtHapAlphaWritten(in.videoCodec)) {
        alphaWritten = false;
        const wxString codec(in.longCodecName);
        logLines.Add(codec + " Alpha is not available from this encoder: the movie is written as " +
                     codec + ", without alpha.");
    }

    if (alphaWritten && in.container == OVT_PLUGIN_MOV)
        work.metadata +=
            ovtAlphaMetadata(in.alphaType, in.matteColor[0], in.matteColor[1], in.matteColor[2]);

    if ((host->isAE || host->isOtherHost) && host->enableXmp && in.container == OVT_PLUGIN_MOV &&
        projectPath.length() >= 4)
        work.metadata += " -metadata xmp=" + EscapedArgument(ovtXmpPacket(compId, projectPath));

    const bool alpha8 = ovtProResAlpha8(in.alphaDepth8 != 0, host->isPremiereFamily != 0);
    work.metadata +=
        " -metadata:s encoder=" +
        EscapedArgument(ovtEncoderTag(in.shortCodecText, alphaWritten, in.codecFamily,
                                      in.videoCodec, alpha8, EncoderVersionText(locator)));

    // Output names: a temporary video file when a mux follows.
    if (streamCount >= 2) {
        // With extension mov, clip.mov becomes clip.mov.video.mov, which keeps the mux from
        // reading and writing the same file. The escaped name below is taken after this change, so
        // both commands use the temporary name.
        if (!in.audioFirst && in.videoCodec != OVT_CODEC_GIF)
            video->outputPath += wxString::Format(".video.%s", wxString(in.extension));
        muxOutputEscaped = Escaped(EncoderName(mux->outputPath));
    }
    videoOutputEscaped = Escaped(EncoderName(video->outputPath));

    ovtCodecArgsInput args = ovtCodecArgs_FromInfo(in);
    args.isPremiereFamily = host->isPremiereFamily != 0;
    args.vflipInEncoder = vflipInEncoder != 0;
    args.srcFormat = srcFormat;
    ovtCodecArgs_Build(args, work, logLines);

    wxArrayString videoFlags, muxFlags;
    // The mux writes a new container, so the flag is needed there as well as in the encoder's own
    // file.
    if (work.writeColr) {
        videoFlags.Add("write_colr");
        muxFlags.Add("write_colr");
    }
    if (fastStartFlag)
        (needsMux ? muxFlags : videoFlags).Add("faststart");
    // With both flags set the text is -movflags +write_colr+faststart.
    const wxString videoMovflags = ArrayStringJoin(videoFlags, "-movflags +", "+");
    const wxString muxMovflags = ArrayStringJoin(muxFlags, "-movflags +", "+");

    if (!work.colourScaleFilter.empty())
        work.filters.Add(work.colourScaleFilter);
    wxString filterText = ArrayStringJoin(work.filters, "-vf ", ",");
    if (in.isX26x)
        filterText =
            " " + ArrayStringJoin(work.x264Params, " -x264-params ", ":") + " " + filterText;

    // Raw video has no header, so rate, size and pixel format must be stated, and they must stand
    // before -i to apply to the input.
    const wxString inputArgs =
        wxString::Format("%s -f rawvideo -framerate %s -video_size %dx%d -pixel_format %s ",
                         video->commandPrefix, rate, in.width, in.height, inputPixFmt);

    ovtVrInput vr;
    vr.isPremiereFamily = host->isPremiereFamily != 0;
    vr.channels = in.channels;
    vr.allChannels = in.allChannels != 0;
    vr.vrMeta = in.vrMeta;
    vr.skipVrMeta = in.skipVrMeta != 0;
    vr.ambisonicOrder = in.ambisonicOrder;
    const wxString vrText = ovtVrText(vr);

    // The output rate is stated too: left out, the encoder takes a rate it guesses from the first
    // few frames, a standard one near the asked rate (240 for 255), and retimes the movie to it.
    video->commandLine =
        wxString::Format("%s  -i - %s -r %s %s %s %s %s %s", inputArgs, audioSecondInput, rate,
                         work.codecArgs, videoMovflags, filterText, vrText, videoOutputEscaped);
    // Input 0 is the file the video command writes and input 1 the audio file; the maps depend on
    // that order. Both streams are copied, not encoded again.
    mux->commandLine = wxString::Format(
        "%s -r %s -i %s  %s -i %s -map 0:v:0 -map 1:a:0 -c:v copy %s %s -c:a copy %s %s %s",
        mux->commandPrefix, rate, videoOutputEscaped, audioLayoutArgs,
        VideoMuxingAudioGetAudioPathEscaped(), work.metadata, muxMovflags, muxExtraArgs, vrText,
        muxOutputEscaped);

    // A video encoder that cannot start keeps the reason in its own slot; the session must know
    // it too, or the end of the export would pad, mux and report success without a video file.
    if (!HasError() && video->Launch())
        RecordSlotFailure(OVT_SLOT_VIDEO);
    // Also catches a refusal from RefuseUnencodable above, in which case the encoder was never
    // launched.
    if (HasError()) {
        CheckError();
        return true;
    }
    return false;
}

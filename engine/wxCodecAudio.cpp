// Audio encoder command (slot 1) and the audio input of an audio-first video command.
#include "wxCodec.h"

#include "ListenFFmpegThread.h"
#include "ovtAudioLayout.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"
#include "wxCodecInfo.h"

wxString wxCodec::VideoMuxingAudioGetAudioPathEscaped()
{
    // A provided file wins, but only for an audio-first export; otherwise the audio slot's own
    // output path is used. With neither, path stays empty and the empty name goes through the
    // escaping.
    wxString path;
    if (info && info->audioFirst && info->audioFileProvided)
        path = wxString(info->audioFilePath);
    else if (processes[OVT_SLOT_AUDIO])
        path = processes[OVT_SLOT_AUDIO]->outputPath;
    wxString escaped;
    EscapePathString(EncoderName(path), escaped, false);
    return escaped;
}

// Builds the audio encoder's command line and, for an audio-first export, the video encoder's
// second input, then starts the audio encoder if it is needed. The result is not a plain success
// flag: false is also returned when there was nothing to start and no error is pending, while a
// null info or a pending error gives true.
bool wxCodec::LaunchAudioCompression()
{
    if (!info)
        return true;
    ListenFFmpegThread* audio = processes[OVT_SLOT_AUDIO];
    bool formatRefused = false;

    if (info->hasAudio && audio) {
        // Sample format.
        info->encoderBytesPerSample = -1;
        // The pieces form an FFmpeg raw sample format name: signed 2-byte samples give s16le,
        // float gives f32le. One-byte samples get no byte order suffix, as in u8.
        const char* letter = info->sampleType == 1 ? "u" : (info->sampleType == 3 ? "f" : "s");
        if (info->sampleType == 3) {
            info->encoderBytesPerSample = 4;
            if (info->bytesPerSample != 4) {
                errorHandler->WindowsError(L"LaunchCompression Float should be 4 byte per sample",
                                           804);
                // The command is still put together after a refusal; this flag is what keeps it
                // from being launched.
                formatRefused = true;
            }
        } else if (info->bytesPerSample >= 1 && info->bytesPerSample <= 4) {
            info->encoderBytesPerSample = static_cast<int32_t>(info->bytesPerSample);
        } else {
            errorHandler->WindowsError(L"LaunchCompression Wrong number of bytes for audio", 808);
            // encoderBytesPerSample stays at -1 on this path, so the format name built next is
            // unusable and the launch has to be held back.
            formatRefused = true;
        }
        const wxString sampleFormat =
            wxString::Format("%s%d%s", letter, info->encoderBytesPerSample * 8,
                             info->encoderBytesPerSample > 1 ? "le" : "");

        // Channels.
        audioLayoutArgs.clear();
        wxString channelArgs;
        if (const char* layout = ovtTrackChannelLayout(*info))
            channelArgs = wxString::Format(" -channel_layout %s ", layout);
        else {
            // Without a named layout FFmpeg gets the bare channel count and may guess a layout for
            // mono and stereo only. The option is kept in audioLayoutArgs because the video
            // encoder's second input repeats it.
            audioLayoutArgs = " -guess_layout_max 2 ";
            channelArgs = wxString::Format(" -channels %d ", info->channels) + audioLayoutArgs;
        }

        // Input options.
        const wxString inputOptions =
            wxString::Format("-f %s -ar %d %s", sampleFormat, info->sampleRate, channelArgs);

        // Rates.
        info->audioTotalKbps = info->channels * info->audioKbps * 0.5;
        // audioKbps is the rate of a stereo pair, hence the halves. With 6 channels at 256 the
        // total is 768: split mono tracks get 128 each, split stereo tracks 256, and an unsplit
        // stream the whole 768.
        if (info->allChannels && info->monoTracks)
            info->audioStreamKbps = info->audioKbps * 0.5;
        else if (info->allChannels && info->stereoTracks)
            info->audioStreamKbps = info->audioKbps;
        else
            info->audioStreamKbps = info->audioTotalKbps;

        // Tracks.
        audioMapArgs = " -map 1:a:0 ";
        wxString filter, trackMaps, disposition;
        // When both track flags are set, mono wins, here as in the rate choice above.
        const bool splitTracks = info->allChannels && (info->monoTracks || info->stereoTracks);
        if (splitTracks) {
            disposition = " -disposition:a default ";
            filter = " -filter_complex ";
            const unsigned channels = info->channels > 0 ? unsigned(info->channels) : 0;
            const bool stereo = !info->monoTracks;
            // An odd channel count leaves one channel over after pairing, and it gets a mono track
            // of its own. Five channels give 5 / 2 = 2 pairs plus one extra: channels 0-1, 2-3,
            // and 4 alone.
            unsigned tracks = info->monoTracks ? channels : channels / 2;
            const bool oddExtra = stereo && (channels % 2) == 1;
            if (oddExtra)
                ++tracks;
            for (unsigned i = 0; i < tracks; ++i) {
                if (i > 0)
                    filter += ";";
                if (stereo && !(oddExtra && i == tracks - 1))
                    filter += wxString::Format(
                        "[0:a]channelmap=map=%u-FL|%u-FR:channel_layout=stereo[s%u]", 2 * i,
                        2 * i + 1, i);
                else if (stereo)
                    filter += wxString::Format("[0:a]channelmap=map=%u-FC:channel_layout=mono[s%u]",
                                               2 * i, i);
                else
                    filter += wxString::Format("[0:a]channelmap=map=%u-FC:channel_layout=mono[s%u]",
                                               i, i);
                // The map for track 0 is already in audioMapArgs. These maps address the finished
                // audio file as input 1 of the video encoder, whereas trackMaps picks the filter
                // outputs inside the audio command.
                if (i > 0)
                    audioMapArgs += wxString::Format(" -map 1:a:%u ", i);
                trackMaps += wxString::Format(" -map [s%u]", i);
            }
        }

        // Codec. An audio-first file is a PCM intermediate that the video encoder converts; without
        // video the file is the output itself and takes the chosen codec (MP4 cannot hold PCM).
        wxString codec, extension;
        if (info->audioPcm || (info->audioFirst && info->hasVideo)) {
            codec = " pcm_" + sampleFormat;
            extension = "wav";
        } else {
            codec = wxString::Format(" aac -b:a %dk", static_cast<int>(info->audioStreamKbps));
            // An MPEG-4 audio file, not a bare AAC stream: it carries the encoder's priming
            // delay, so the mux lines the first sample up with the first frame.
            extension = "m4a";
        }
        const wxString codecArgs = filter + trackMaps + " -c:a" + codec + disposition;

        // Output file. Without video nothing would ever mux or rename the audio, so it is
        // written straight into the output.
        if (audio && info->hasVideo)
            audio->outputPath += ".audio." + (splitTracks ? wxString("mov") : extension);

        // Command line.
        muxExtraArgs.clear();
        // Must follow the suffix step above, because outputPath is read as it stands now. That
        // step appends, so outputPath has to come in without a suffix; split tracks take mov
        // because a WAV file holds a single stream.
        const wxString audioPath = VideoMuxingAudioGetAudioPathEscaped();
        // Raw samples arrive on standard input without a header, so the format, rate and channel
        // options have to stand before -i.
        audio->commandLine = wxString::Format("%s %s -i - %s %s", audio->commandPrefix,
                                              inputOptions, codecArgs, audioPath);

        // Second input of the video encoder.
        if (info->audioFirst) {
            // The picture is mapped from the first input and the sound from this one. The layout
            // option applies to the input that follows it, so it must precede -i.
            audioSecondInput = wxString::Format(" %s -i %s -map 0:v:0 %s ", audioLayoutArgs,
                                                audioPath, audioMapArgs);
            // PCM tracks are copied unchanged; otherwise the video encoder compresses the audio to
            // AAC at the per-stream rate.
            if (info->audioPcm)
                audioSecondInput += "-c:a copy";
            else
                audioSecondInput +=
                    "-c:a" +
                    wxString::Format(" aac -b:a %dk", static_cast<int>(info->audioStreamKbps));
            audioSecondInput += muxExtraArgs;
        }
    }

    // Summary.
    AddLog(wxString::Format(
        "Exporting desc : \t\t %s\r\nExporting sound : \t\t %d\r\nExporting alpha : \t\t "
        "%d\r\nExpecting frames count : %ld\r\n",
        wxString(info->shortCodecText), int(info->hasAudio), int(info->exportAlpha),
        static_cast<long>(info->frameCount)));

    // Start. A sample format the encoder cannot be told stops here, before any encoder runs.
    if (info->hasAudio && !info->audioFileProvided && audio && !formatRefused && !HasError())
        return audio->Launch();
    // Reached when there is no audio to encode, when a provided file replaces the encoder, or when
    // the launch was held back.
    if (!HasError())
        return false;
    CheckError();
    return true;
}

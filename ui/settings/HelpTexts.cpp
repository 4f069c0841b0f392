/*
 * Finds the help text for a window id of the settings dialog and the introductory text of a tab. A
 * lookup goes first through a switch for the speed and for the tune and profile controls, whose
 * wording is built afresh from the codec, tradeoff and host family passed in. Other ids are
 * searched for in a constant table, and an id in neither place gives false. Nothing is kept
 * between calls, so a text on display goes stale when that state changes until it is asked for
 * again.
 */
#include "HelpTexts.h"

#include "DialogIds.h"
#include "ovtTypes.h"

#include <initializer_list>

namespace {

// One text and the window ids that share it, often a row's label and its controls. An
// initializer_list only refers to an array it does not own; here those arrays last for the whole
// program because kHelpTable has static storage. An entry built as a local and kept beyond its
// block would be left pointing at a dead array.
struct HelpEntry {
    // An id should stand in one entry only, since the search stops at the first match. Where a
    // label carries its control's id, as in the BitRate and FileSize rows, one id serves both
    // windows.
    std::initializer_list<int> ids;
    // Points at a string literal, so nothing has to be freed. The literal is wide because the
    // texts hold characters such as bullets, and neighbouring pieces are joined without a blank,
    // so each piece carries its own where one is needed.
    const wchar_t* text;
};

// Each label is paired with the text of the control on its own row.
const HelpEntry kHelpTable[] = {
    {{ID_TRADEOFF_LABEL, ID_QUALITY_RADIO, ID_BITRATE_RADIO},
     L"Choose the compression method based on how the video will be used : \r\n"
     L" \u25CF Quality : constant quality, for archiving, storage, proxies and uploads to video "
     L"platforms\r\n"
     L" \u25CF BitRate : constant bitrate, for streaming, old devices and particular players\r\n"
     L" \u25CF FileSize : a target file size, reached through bitrate compression\r\n"
     L"\r\n"
     L"The quality mode keeps the quality constant, at the price of bitrate peaks in complex "
     L"scenes. The other modes keep the bitrate bounded, at the price of a lower quality in "
     L"complex scenes.\r\n"
     L"The profile (x264) and the speed change the file size or the quality, depending on the "
     L"tradeoff."},
    {{ID_CODEC_LABEL, ID_CODEC_CHOICE},
     L"Codecs currently available are :\r\n"
     L" \u25CF H.264 through x264, and H.264 RGB, which avoids YUV, for archiving\r\n"
     L" \u25CF H.264 YouTube : a preset tuned for uploads to YouTube\r\n"
     L" \u25CF H.265 / HEVC through x265 : better compression, but slower\r\n"
     L" \u25CF ProRes : the six official variants and two unofficial ones, 422 Ultra and 4444 "
     L"Light\r\n"
     L" \u25CF Hap, Hap Alpha, Hap Q and Hap Q Alpha : the four Hap codecs, for GPU-accelerated "
     L"playback\r\n"
     L" \u25CF Animated GIF : an experimental encoder with colour reduction and downscaling\r\n"
     L"\r\n"
     L"I before the codec name means it supports interlacing and A means that the codec "
     L"supports a Transparency (Alpha) Channel. To export the alpha, choose RGB+Alpha in After "
     L"Effects, or tick the alpha check box of the Video settings in Premiere Pro and Media "
     L"Encoder."},
    {{ID_QUALITY_LABEL, ID_QUALITY_SLIDER},
     L"x264 and x265 video quality translates to a CRF (Constant Rate Factor) given to the "
     L"encoder, which attempts to achieve a certain output quality : \r\n"
     L" \u25CF 100 and 99 : lossless encoding in 4:4:4 and 4:2:2 (not playable in QuickTime "
     L"Player and on old devices)\r\n"
     L" \u25CF above 70 : excellent quality\r\n"
     L" \u25CF 40 to 70 : good quality\r\n"
     L" \u25CF below 40 : low quality"},
    {{ID_BITRATE_SLIDER},
     L"Bitrate compression attempts to compress video chunks to a target size.This method is "
     L"appropriate for video streaming and targetting old devices but can lead to having some "
     L"parts of the video not enough compressed and some others parts too much compressed"},
    {{ID_FILESIZE_SLIDER},
     L"You can let Ovelta try to target a certain filesize. \r\nInternally it is similar to the "
     L"bitrate method, with the bitrate computed according to the video length."},
    {{ID_ALPHA_DEPTH_LABEL, ID_ALPHA8_RADIO, ID_ALPHA16_RADIO},
     L"Defines the bit depth of your Alpha.\r\n"
     L"ProRes 4444 stores the alpha apart from the colours, at 8 or 16 bits. 16 bits is more "
     L"precise, but makes larger files and costs more processor time.\r\n"
     L"\r\n"
     L"Beware : ProRes 4444 with an 8-bit alpha cannot be re-imported into After Effects in 16 "
     L"bits per channel mode."},
    {{ID_STREAMING_LABEL, ID_FAST_START_CHECK},
     L"Fast Start is an option that optimizes video for faster streaming (it enables web users "
     L"to play the video before it has finished loading) : what a player needs first is moved "
     L"to the front of the file. Uploads to a video platform also become available sooner.\r\n"
     L"It costs an extra pass over the file, so it is meant for web videos only. ProRes can be "
     L"uploaded too."},
    {{ID_COLORS_LABEL, ID_BIT_DEPTH_CHOICE, ID_COLOR_RANGE_CHOICE, ID_CHROMA_CHOICE},
     L"[Advanced Users Only]\r\nColors settings :\r\n"
     L" \u25CF 10 bpc : better quality, but slower and less compatible\r\n"
     L" \u25CF Full Range : more accuracy, but breaks broadcast compatibility\r\n"
     L" \u25CF Chroma subsampling : 4:2:0 is the default and plays everywhere\r\n"
     L"\r\n"
     L"Beware : any change from the defaults may break compatibility with broadcast hardware and "
     L"old software. For example 8 bpc in Full Range re-imports into Adobe applications with a "
     L"color shift, while 10 bpc in Full Range does not."},
    {{ID_GOP_LABEL, ID_GOP_SLIDER},
     L"[Advanced Users Only]\r\n Maximum number of P and B frames created for every key I "
     L"frames :\r\n"
     L" \u25CF 0 : the encoder chooses\r\n"
     L" \u25CF 1 : intra-only coding, every frame is a key frame : a very high bitrate but a fast "
     L"access to every frame, like intermediate codecs"},
    {{ID_CHUNKS_LABEL, ID_CHUNKS_SLIDER},
     L"When Snappy compression is used you may choose the numbers of chunks to enable faster "
     L"multi-threading decoding.\r\n"
     L"Chunks should not outnumber the processor cores of the playback system : the Hap authors "
     L"recommend at most 2 for HD and 4 for 4K, and several Hap videos decoded in parallel may "
     L"need no chunks at all.\r\n"
     L"Always test your hardware !"},
    {{ID_COMPRESSION_LABEL, ID_DISABLE_SNAPPY_CHECK},
     L"Disable compression with the lossless Snappy algorithm : it may marginally reduce CPU "
     L"usage in exchange for much larger file sizes that are at fixed bit-rate\r\nBeware : some "
     L"users report choppy playback when disabling Snappy. Please test your software and "
     L"hardware !"},
    {{ID_AUDIO_CODEC_LABEL, ID_AUDIO_AUTO_RADIO, ID_AUDIO_AAC_RADIO, ID_AUDIO_WAVE_RADIO},
     L"[Advanced Users Only]\r\nChoose here your audio codec :\r\n"
     L" \u25CF Auto : PCM for ProRes, Hap and H264 YouTube in MOV, AAC for H264, H265 and H264 "
     L"YouTube in MP4\r\n"
     L" \u25CF AAC : compressed audio for final delivery, not for post-production (decoder "
     L"delays, generation loss)\r\n"
     L" \u25CF WAVE : uncompressed linear PCM, for post-production and for uploads that are "
     L"encoded again; not available in the MP4 container"},
    {{ID_AUDIO_BITRATE_LABEL, ID_AUDIO_BITRATE_SLIDER},
     L"[Advanced Users Only]\r\nChoose here your AAC bitrate, computed for each stereo track (so "
     L"for example if you render 5.1 this bitrate will be multiplied by 3). Don't forget that a "
     L"lower bitrate (< 160 kbps) = faster encoding and higher bitrate (> 250 kbps) = slower "
     L"encoding !"},
    {{ID_VR_LABEL, ID_VR_CHOICE},
     L"3D / VR Metadata to be written in the output file. Monoscopic is 2D and Stereoscopic is "
     L"3D. Top-Bottom is required for YouTube uploading as described in their VR requirements "
     L"page (so Left-Right cannot be uploaded)."},
    {{ID_HAP_ALGORITHM_LABEL, ID_HAP_ALGORITHM_CHOICE},
     L"Different algorithms for the DXT texture encoding can be choosen for Hap / Hap Alpha :\r\n"
     L" \u25CF Vidvox / Squish Accelerated : Brenvik's optimised version of the Hap authors' own "
     L"algorithms, adapted from a public DXT compression library\r\n"
     L" \u25CF Original from FFmpeg : the first DXT algorithm of FFmpeg, of acceptable quality in "
     L"most cases\r\n"
     L" \u25CF JMP Preview : the fastest, but poor and blocky, for quick previews only"},
    {{ID_GIF_DOWNSCALE_LABEL, ID_GIF_DOWNSCALE_SLIDER},
     L"Reduce the output resolution to reduce filesize, for example 50% is dividing by half each "
     L"dimension so should lead to a ~4x reduction in filesize."},
    {{ID_GIF_QUALITY_LABEL, ID_GIF_QUALITY_SLIDER},
     L"Reduce the number of color to reduce filesize and quality, 100% is 256."},
    {{ID_WORKFLOW_SECTION},
     L"Workflow settings such as opening the target render at the end of each render or writing "
     L"Ovelta logging file. (mandatory for every bug repor !)"},
    {{ID_OPEN_DIR_CHECK},
     L"At the end of each render, it will open Windows Explorer / OSX Finder with the folder "
     L"where your render is located.\nIf folder is already opened, it will only bring folder on "
     L"front of others windows, so as to not clutter your desktop when rendering multiple "
     L"files."},
    {{ID_WRITE_LOG_CHECK},
     L"fftorlin log contains precious information about encoding and the version of the fftorlin "
     L"build.\nThis checkbox let you write the logs to a text file in the same directory as the "
     L"video output.\n\n\u26A0 Please send us this log with every bug report ! \u26A0"},
    {{ID_DEBUG_SECTION, ID_AVX512_CHECK},
     L"By default if your CPU supports AVX512 some codecs (x264, HAP) will use them to encode "
     L"faster but it can be a source of issues : it crashes unexpectedly on some workstations. "
     L"Tick the checkbox to disable them ! It will then use AVX2 instructions (a little bit "
     L"slower)"},
    {{ID_FILENAME_SECTION},
     L"All relevant options going to change the render's filename and inside metadata"},
    {{ID_APPEND_OPTIONS_CHECK},
     L"For example if you're rendering 'Render.mov' with 'H264 Q70 S8' the final render will be "
     L"named instead 'Render [H264 Q70 S8].mov'.\n\nBeware : you could be overwriting an existing "
     L"file ! Also, it will prevent PPro / AME from doing post actions such as web uploading."},
    {{ID_TIMECODE_CHECK}, L"Add the timecode track metadata"},
    {{ID_XMP_CHECK},
     L"Add a 'fake' Adobe XMP inside your ProRes / H264 / H265 renders' metadata, with a link to "
     L"the AE project.\nPremiere Pro can then open the After Effects project through its Edit "
     L"Original command (not at the right composition, and with an error message).\nThis is an "
     L"experimental feature : switch it off, and send us a bug report, when it causes trouble."},
    {{ID_MULTI_RENDER_CHECK, ID_UNIQUE_MARKERS_CHECK, ID_UNIQUE_MARKERS_LABEL},
     L"MultiRender lets you batch export parts of your timeline according to its markers :\r\n"
     L"instead of exporting from In to Out, every marker that begins between In and Out, has a "
     L"non-zero duration and whose comment begins with an underscore is exported as its own "
     L"file. The file name is suffixed with the comment's text after the underscore, and equal "
     L"suffixes are numbered _1, _2, _3.\r\n"
     L" \u25CF Only in Premiere Pro and Media Encoder, including After Effects compositions "
     L"queued in Media Encoder (with the composition's markers)\r\n"
     L" \u25CF A Premiere Pro panel can create such markers from the clips of a timeline\r\n"
     L"\r\n"
     L"The second check box drops the renders whose suffix repeats, which works around duplicate "
     L"markers made by the host. Beware : clips of one name are then exported only once, unless "
     L"their markers are given distinct names."},
};

}  // namespace

// Fits the speed help to what the user trades against speed. With a fixed quality a slower preset
// saves file size; with a fixed bitrate it improves the picture. H.264 with tradeoff 2 therefore
// reads "bitrate", "higher quality" for 0-5 and "lower quality" for 6-7, while tradeoff 1 gives
// "quality", "lower filesize" and "higher filesize".
wxString HelpSpeedText(const HelpTextState& state)
{
    const bool youtube = state.videoCodec == OVT_CODEC_H264_YOUTUBE;
    // H.264 YouTube counts as quality whatever the tradeoff says, because its tradeoff row is
    // hidden and selectedTradeoff may still hold the 2 or 3 picked for another codec. File size,
    // value 3, is worded like bitrate.
    const bool quality = state.selectedTradeoff == 1 || youtube;
    // Ends in a blank after "the same" because the word quality or bitrate is appended straight to
    // it.
    wxString text =
        L"Video encoding speed defines how much time the algorithm should spend optimizing "
        L"compression, while keeping the same ";
    // Each conditional needs its parentheses: << binds tighter than ?:, so without them the stream
    // would swallow the condition. The numbers are the slider steps named in videoSpeedX26Print,
    // from 0 for Veryslow to 8 for Ultrafast, so a change to the presets there must be made here
    // as well. The closing remark on the Adobe compressor is added for the Premiere family only.
    text << (quality ? L"quality" : L"bitrate") << L". From 0 to 8, use :\r\n \u25CF 0-5 for "
         << (quality ? L"lower filesize" : L"higher quality") << L" but slow encoding : 0-3 "
         << (youtube ? L"if you have a slow internet connection"
                     : L"for a final render to be used for playback")
         << L" \r\n \u25CF 6-7 for high speed encoding but "
         << (quality ? L"higher filesize" : L"lower quality") << L" : "
         << (youtube ? L"if you have a good internet connection" : L"for a quick preview render")
         << L"\r\n \u25CF 8 should only be used for previews, never for final renders"
         << (state.premiereFamily ? L"\r\n\r\n Above 6 should be faster than Adobe H264 compressor"
                                  : L"");
    return text;
}

// Starts with a fixed part on tuning and ends with a profile part that depends on the tradeoff
// alone. The codec needs no special case as in HelpSpeedText: OnVCodecUpdate hides the row with
// these controls for H.264 YouTube and H.265.
wxString HelpTuneProfileText(const HelpTextState& state)
{
    // Describes the entries of kTunes after No Tuning, in the same order; a tune added to that
    // choice needs its line here.
    wxString text =
        L"[Advanced Users Only]\r\n Tuning : gives the x264 encoder information about the source "
        L"content, changing internal parameters of compression to increase efficiency and "
        L"quality.\r\n \u25CF Animation : more deblocking, for cartoons\r\n \u25CF Film : low "
        L"deblocking, for high action sources\r\n \u25CF Grain : grain preserved, for grainy "
        L"sources\r\n \u25CF Fast Decode : lower complexity, useful for 4K / 8K playback";
    // A simpler profile gives the encoder fewer tools. With quality held (tradeoff 1) the cost
    // shows as a bigger file; with bitrate or file size held (2 or 3) it shows as a worse picture.
    text << L"\r\n\r\n H264 Profile : changes complexity and allow to target devices and video "
            L"players that are old, not powerful enough or not up-to-date, "
         << (state.selectedTradeoff == 1
                 ? L"but for the same quality it will make the file a little bigger."
                 : L"but for the same bitrate it will reduce video quality.");
    return text;
}

// Gives true and fills *text when the id has a help text. On false *text is left as it was, so the
// result must be checked before the text is used. The pointer is written through without a check
// and must not be null.
bool HelpTextFor(int id, const HelpTextState& state, wxString* text)
{
    // These ids come first because their texts depend on state and cannot sit in the constant
    // table; the switch would also win over a table entry for the same id.
    switch (id) {
    case ID_SPEED_LABEL:
    case ID_SPEED_SLIDER:
        *text = HelpSpeedText(state);
        return true;
    case ID_MISC_LABEL:
    case ID_PROFILE_CHOICE:
    case ID_TUNE_CHOICE:
        *text = HelpTuneProfileText(state);
        return true;
    default:
        break;
    }
    // A plain search in table order: for ID_CHROMA_CHOICE it passes the earlier entries, reaches
    // the one for Colors and matches its fourth id. Entries may be reordered freely as long as no
    // id is repeated.
    for (const HelpEntry& entry : kHelpTable) {
        for (int entryId : entry.ids) {
            if (entryId == id) {
                *text = entry.text;
                return true;
            }
        }
    }
    return false;
}

// Tabs are numbered as in the dialog script: 0 is Encoding and 1 is Settings. The User Guide and
// About tabs, 2 and 3, and a number outside the strip get an empty string, so no range check is
// needed.
wxString HelpPageText(int tab)
{
    if (tab == 0)
        return L"Welcome to Ovelta Exporter !";
    if (tab == 1)
        return L"You can modify Ovelta global settings here.";
    return wxString();
}

// Texts of the codec settings dialog that need no window: the spin-sliders' label printers, the
// codec entries, the hover-help table and the dialog script.
#include "DialogIds.h"
#include "DialogScript.h"
#include "HelpTexts.h"
#include "SettingsDialog.h"

#include <gtest/gtest.h>

namespace {

struct RealLabel {
    double value;
    const char* text;
};

// One unit of the value is 1000 MB, so 0.5 reads 500 MB. Below 0.1 the label keeps one decimal;
// from there up it is cut, not rounded, to whole megabytes: 0.7006 is 700.6 MB and shows 700. From
// 10 up only the unit is printed, without a figure.
TEST(DialogLabels, FileSizeLabelCountsWholeMegabytes)
{
    // Binary fractions must not lose a megabyte: 8.03 is stored as 8.0299999...
    const RealLabel cases[] = {
        {0.001, "=1.0 MB"},  {0.05, "=50.0 MB"}, {0.0999, "=99.9 MB"}, {0.1, "=100 MB"},
        {0.5, "=500 MB"},    {0.7, "=700 MB"},   {8.03, "=8030 MB"},   {9.999, "=9999 MB"},
        {0.7006, "=700 MB"}, {4.35, "=4350 MB"}, {10.0, "GB"},         {400.0, "GB"},
    };
    for (const RealLabel& c : cases) {
        wxString text;
        EXPECT_TRUE(MyDialog::videoFilesizePrint(c.value, text));
        EXPECT_EQ(text, c.text) << c.value;
    }
}

// 0.29 and 0.57 are stored slightly below their decimal values, so simply cutting the product with
// 1000 could show a kilobit too few. From 1.0 up the label is just the unit.
TEST(DialogLabels, BitrateLabelCountsWholeKilobits)
{
    const RealLabel cases[] = {
        {0.01, "=10 kbps"},   {0.29, "=290 kbps"}, {0.5, "=500 kbps"}, {0.57, "=570 kbps"},
        {0.999, "=999 kbps"}, {1.0, "mbps"},       {900.0, "mbps"},
    };
    for (const RealLabel& c : cases) {
        wxString text;
        MyDialog::videoBitratePrint(c.value, text);
        EXPECT_EQ(text, c.text) << c.value;
    }
}

// The printers fit a plain function pointer because they are static members, which is why these
// tests need no dialog object.
struct IntLabel {
    bool (*printer)(int, wxString&);
    int value;
    const char* text;
};

TEST(DialogLabels, IntegerLabels)
{
    // The key interval cases sit on both sides of each change of wording: 0 and 1 have their own,
    // 2 to 30 is short, 31 to 149 is plain, and 150 starts long. A GIF step stands for 10 % plus 5
    // % per step, so 7 gives 45 % and 18 gives 100 %. The audio label shows the rounded bitrate,
    // 136 for 130.
    const IntLabel cases[] = {
        {&MyDialog::videoSpeedX26Print, 0, "Veryslow"},
        {&MyDialog::videoSpeedX26Print, 3, "Medium"},
        {&MyDialog::videoSpeedX26Print, 7, "Superfast"},
        {&MyDialog::videoSpeedX26Print, 8, "! Ultrafast !"},
        {&MyDialog::videoKeyintPrint, 0, " (Auto Mode)"},
        {&MyDialog::videoKeyintPrint, 1, " (All-Intra)"},
        {&MyDialog::videoKeyintPrint, 2, " Frames (Short)"},
        {&MyDialog::videoKeyintPrint, 30, " Frames (Short)"},
        {&MyDialog::videoKeyintPrint, 31, " Frames"},
        {&MyDialog::videoKeyintPrint, 149, " Frames"},
        {&MyDialog::videoKeyintPrint, 150, " Frames (Long)"},
        {&MyDialog::abitratePrint, 0, "(Auto Mode)                   "},
        {&MyDialog::abitratePrint, 1, "8 kbps / Stereo Track "},
        {&MyDialog::abitratePrint, 130, "136 kbps / Stereo Track "},
        {&MyDialog::abitratePrint, 512, "512 kbps / Stereo Track "},
        {&MyDialog::gifPrint, 0, "10 %"},
        {&MyDialog::gifPrint, 7, "45 %"},
        {&MyDialog::gifPrint, 18, "100 %"},
    };
    for (const IntLabel& c : cases) {
        wxString text;
        EXPECT_TRUE(c.printer(c.value, text));
        EXPECT_EQ(text, c.text) << c.value;
    }
    // A step outside the preset table leaves the text as it was.
    wxString text = "before";
    // Step 8 is the last one with a name, so 9 is the first beyond it; the preset word shows both
    // an overwritten and a cleared text.
    MyDialog::videoSpeedX26Print(9, text);
    EXPECT_EQ(text, "before");
}

TEST(DialogLabels, AudioBitrateRoundsUpToEightKilobits)
{
    // Multiples of 8 stay as they are, so 0 keeps its meaning of automatic and 512 does not move
    // up; anything between goes to the next multiple, as 9 goes to 16.
    const int cases[][2] = {{0, 0}, {1, 8}, {8, 8}, {9, 16}, {130, 136}, {511, 512}, {512, 512}};
    for (const auto& c : cases)
        EXPECT_EQ(MyDialog::quantizeAudioBitrate(c[0]), c[1]) << c[0];
}

// The spaces are part of the result: the text before the name is seven characters long when it
// holds an A and nine when it does not. OVT_CODEC_NONE has no entry and gives an empty text.
TEST(DialogLabels, CodecEntriesCarryTheirFeatureColumn)
{
    EXPECT_EQ(CodecEntryText(OVT_CODEC_PRORES_4444), " A I   ProRes 4444");
    EXPECT_EQ(CodecEntryText(OVT_CODEC_HAP), " A     Hap / Hap Alpha");
    EXPECT_EQ(CodecEntryText(OVT_CODEC_H264), " I       H.264 (x264)");
    EXPECT_EQ(CodecEntryText(OVT_CODEC_H264_RGB), "         H.264 RGB (x264)");
    EXPECT_EQ(CodecEntryText(OVT_CODEC_GIF), "         Animated GIF");
    EXPECT_EQ(CodecEntryText(OVT_CODEC_NONE), "");
}

// Turns a failed lookup into a visible marker, so that a missing text differs from an empty one in
// the comparisons below.
wxString Help(int id, HelpTextState state = {})
{
    wxString text;
    return HelpTextFor(id, state, &text) ? text : wxString("<none>");
}

TEST(DialogHelp, EachLabelExplainsTheControlOfItsOwnRow)
{
    // The Compression row holds the Snappy check box, the Chunks row the chunk slider.
    EXPECT_TRUE(
        Help(ID_COMPRESSION_LABEL).StartsWith("Disable compression with the lossless Snappy"));
    EXPECT_EQ(Help(ID_COMPRESSION_LABEL), Help(ID_DISABLE_SNAPPY_CHECK));
    EXPECT_TRUE(Help(ID_CHUNKS_LABEL).StartsWith("When Snappy compression is used you may choose"));
    EXPECT_EQ(Help(ID_CHUNKS_LABEL), Help(ID_CHUNKS_SLIDER));

    const int pairs[][2] = {
        {ID_CODEC_LABEL, ID_CODEC_CHOICE},
        {ID_QUALITY_LABEL, ID_QUALITY_SLIDER},
        {ID_TRADEOFF_LABEL, ID_BITRATE_RADIO},
        {ID_ALPHA_DEPTH_LABEL, ID_ALPHA16_RADIO},
        {ID_COLORS_LABEL, ID_CHROMA_CHOICE},
        {ID_AUDIO_CODEC_LABEL, ID_AUDIO_WAVE_RADIO},
        {ID_GIF_QUALITY_LABEL, ID_GIF_QUALITY_SLIDER},
        {ID_DEBUG_SECTION, ID_AVX512_CHECK},
        {ID_MULTI_RENDER_CHECK, ID_UNIQUE_MARKERS_LABEL},
    };
    for (const auto& pair : pairs) {
        // Two ids without any text would both give the marker and compare equal, so the first one
        // must be shown to have a text.
        EXPECT_NE(Help(pair[0]), "<none>") << pair[0];
        EXPECT_EQ(Help(pair[0]), Help(pair[1])) << pair[0];
    }
}

TEST(DialogHelp, WindowsWithoutATextOfTheirOwn)
{
    // The int casts give the list a single element type, which a braced list in a range-based for
    // needs.
    for (int id :
         {int(ID_FILESIZE_RADIO), int(ID_HELP_TEXT), kHelpIdNearNothing, kHelpIdNoPointer, 0, 1099})
        EXPECT_EQ(Help(id), "<none>") << id;
    EXPECT_EQ(HelpPageText(0), "Welcome to Ovelta Exporter !");
    EXPECT_EQ(HelpPageText(1), "You can modify Ovelta global settings here.");
    EXPECT_EQ(HelpPageText(2), "");
}

TEST(DialogHelp, QuotedTextsStandAsTheSystemWritesThem)
{
    // These are compared letter for letter, so spelling, spacing and the \r\n breaks must change
    // in the help table and here together.
    EXPECT_EQ(Help(ID_GIF_QUALITY_SLIDER),
              "Reduce the number of color to reduce filesize and quality, 100% is 256.");
    EXPECT_EQ(Help(ID_WORKFLOW_SECTION),
              "Workflow settings such as opening the target render at the end of each render or "
              "writing Ovelta logging file. (mandatory for every bug repor !)");
    EXPECT_EQ(Help(ID_FILESIZE_SLIDER),
              "You can let Ovelta try to target a certain filesize. \r\nInternally it is similar "
              "to the bitrate method, with the bitrate computed according to the video length.");
    EXPECT_TRUE(Help(ID_STREAMING_LABEL)
                    .Contains("option that optimizes video for faster streaming (it enables web "
                              "users to play the video before it has finished loading)"));
}

TEST(DialogHelp, SpeedTextFollowsTradeoffCodecAndHost)
{
    HelpTextState bitrate;
    bitrate.selectedTradeoff = 2;
    const wxString forBitrate = Help(ID_SPEED_SLIDER, bitrate);
    EXPECT_TRUE(forBitrate.StartsWith(
        "Video encoding speed defines how much time the algorithm should spend optimizing "
        "compression, while keeping the same bitrate. From 0 to 8, use :\r\n \u25CF 0-5 for "
        "higher quality but slow encoding : 0-3 for a final render to be used for playback \r\n"
        " \u25CF 6-7 for high speed encoding but lower quality : for a quick preview render"));
    EXPECT_TRUE(forBitrate.EndsWith("never for final renders"));

    // Copied from the bitrate state, so the tradeoff is still 2. The wording about equal quality
    // therefore shows that the YouTube codec in a Premiere-family host takes precedence over the
    // tradeoff.
    HelpTextState youtube = bitrate;
    youtube.videoCodec = OVT_CODEC_H264_YOUTUBE;
    youtube.premiereFamily = true;
    const wxString forYoutube = Help(ID_SPEED_LABEL, youtube);
    EXPECT_TRUE(forYoutube.Contains("keeping the same quality"));
    EXPECT_TRUE(forYoutube.Contains("lower filesize but slow encoding : 0-3 if you have a slow "
                                    "internet connection \r\n"));
    EXPECT_TRUE(forYoutube.Contains("higher filesize : if you have a good internet connection"));
    EXPECT_TRUE(
        forYoutube.EndsWith("\r\n\r\n Above 6 should be faster than Adobe H264 compressor"));

    // The untouched default state selects the wording for constant quality.
    HelpTextState quality;
    EXPECT_TRUE(Help(ID_MISC_LABEL, quality)
                    .EndsWith("but for the same quality it will make the file a little bigger."));
    EXPECT_TRUE(Help(ID_PROFILE_CHOICE, bitrate)
                    .EndsWith("but for the same bitrate it will reduce video quality."));
}

TEST(DialogHelp, PointerNearnessIsASquaredDistance)
{
    // The distance runs to the nearest point of the box and is left squared: (7, 16) is 3 left of
    // it and 4 above, giving 9 + 16 = 25. Points inside give 0, and so does (40, 60), because the
    // right and bottom edges are taken as position plus size.
    const wxRect box(10, 20, 30, 40);  // right edge x = 40, bottom edge y = 60
    const struct {
        wxPoint point;
        int distance;
    } cases[] = {{{10, 20}, 0}, {{25, 40}, 0}, {{40, 60}, 0}, {{42, 40}, 4},
                 {{43, 40}, 9}, {{7, 16}, 25}, {{25, 0}, 400}};
    for (const auto& c : cases)
        EXPECT_EQ(DistanceRectPoint(box, c.point), c.distance) << c.point.x << "," << c.point.y;
}

TEST(DialogScriptText, StepsAreRead)
{
    DialogScript script;
    int line = 0;
    wxString error;
    ASSERT_TRUE(ParseDialogScript("# a user\n\n  codec 8\nchoice 1045 VR180 - Monoscopic\r\n"
                                  "value 1009 2.5\ncheck 1023 1\nradio 1003\ntab 1\nwait 200\nok\n",
                                  &script, &line, &error))
        << error;
    ASSERT_EQ(script.steps.size(), 8u);
    EXPECT_EQ(script.steps[0].verb, DialogScriptStep::Codec);
    EXPECT_EQ(script.steps[0].id, 8);
    EXPECT_EQ(script.steps[0].line, 3);
    EXPECT_EQ(script.steps[1].verb, DialogScriptStep::Choice);
    EXPECT_EQ(script.steps[1].id, 1045);
    EXPECT_EQ(script.steps[1].text, "VR180 - Monoscopic");
    EXPECT_EQ(script.steps[2].number, 2.5);
    // `id` holds the codec, control or tab number, while `number` holds what follows it, such as a
    // value or the 0 or 1 of a check box. For `wait` the argument itself goes into `number`.
    EXPECT_EQ(script.steps[3].number, 1.0);
    EXPECT_EQ(script.steps[4].verb, DialogScriptStep::Radio);
    EXPECT_EQ(script.steps[5].id, 1);
    EXPECT_EQ(script.steps[6].number, 200.0);
    EXPECT_EQ(script.steps[7].verb, DialogScriptStep::Ok);
}

TEST(DialogScriptText, BadLinesAreRefusedWithTheirNumber)
{
    // Numbers just outside a range are refused, not clamped. Common number parsers accept "nan"
    // and "inf", so those need a refusal of their own. In the last two cases the script goes on
    // after a step that closes the dialog, and the reported line is that of the surplus step, 3,
    // with the comment line counted.
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"jump 3", 1},
        {"codec 16", 1},
        {"codec 0", 1},
        {"codec H264", 1},
        {"value 1009 fast", 1},
        {"value 1009 nan", 1},
        {"value 1009 inf", 1},
        {"check 1023 2", 1},
        {"radio", 1},
        {"tab 4", 1},
        {"wait -1", 1},
        {"wait 60001", 1},
        {"choice 1045", 1},
        {"ok now", 1},
        {"codec 1\nok\ncodec 2", 3},
        {"# fine\ncancel\nok", 3},
    };
    for (const auto& c : cases) {
        DialogScript script;
        int line = 0;
        wxString error;
        EXPECT_FALSE(ParseDialogScript(c.text, &script, &line, &error)) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
        EXPECT_FALSE(error.empty()) << c.text;
    }
}

}  // namespace

// The codec settings dialog's record round trip: the restore of a record into the Encoding
// controls, the write-back of the controls into the working copy, and the controls' defaults. The
// option table gives every default and range; the code here maps the controls that do not show
// their option one-to-one (the codec choice and the radio groups) and the dialog's own rules.
#include "SettingsDialog.h"

#include "DialogIds.h"
#include "kzConditionalGrid.h"
#include "kzSpinSlider.h"
#include "ovtHost.h"
#include "ovtOptionTable.h"
#include "wxCodecInfo.h"

void MyDialog::BindOptionControls()
{
    optionControls.Bind(this, {ID_DISABLE_SNAPPY_CHECK},
                        {ID_CODEC_CHOICE, ID_QUALITY_RADIO, ID_ALPHA8_RADIO, ID_AUDIO_AUTO_RADIO});
}

bool MyDialog::CodecListed(std::uint64_t codec) const
{
    for (std::uint64_t i = 0; i < codecCount; ++i) {
        if (codecList[i] == codec)
            return true;
    }
    return false;
}

int MyDialog::CodecPosition(std::uint64_t codec) const
{
    return codec < 16 && CodecListed(codec) ? static_cast<int>(codecIndex[codec]) : 0;
}

void MyDialog::RestoreEncodingControls()
{
    wxCodecInfo* w = workInfo;
    w->initialised = 1;
    bool valid = optionControls.Restore(*w);

    const ovtOptionRow& codecRow = OptionRow(ID_CODEC_CHOICE);
    std::uint64_t codec = codecRow.member.get(*w);
    if (codec >= 16 || !CodecListed(codec)) {
        codec = codecRow.DefaultRaw();
        valid = false;
    }
    codecChoice->SetSelection(CodecPosition(codec));

    // A tradeoff outside its range leaves the radios as the page left them.
    const ovtOptionRow& tradeoffRow = OptionRow(ID_QUALITY_RADIO);
    const std::uint64_t tradeoff = tradeoffRow.member.get(*w);
    if (tradeoffRow.InRange(tradeoff)) {
        selectedTradeoff = static_cast<int>(tradeoff);
        CompressionMethodUpdate();
    } else {
        valid = false;
    }

    // An unknown audio codec shows the default without counting as a correction: the record
    // changes only when the user confirms.
    const ovtOptionRow& audioRow = OptionRow(ID_AUDIO_AUTO_RADIO);
    std::uint64_t audio = audioRow.member.get(*w);
    if (!audioRow.InRange(audio))
        audio = audioRow.DefaultRaw();
    (void)ShowRadioGroupValue({audioAutoRadio, audioAacRadio, audioWaveRadio}, audioRow, audio);

    // Premiere's hosts offer no alpha depth: those radios are never shown there.
    if (notPremiereFamily) {
        if (w->alphaDepth8)
            alpha8Radio->SetValue(true);
        else
            alpha16Radio->SetValue(true);
    }
    // MultiRender is for Premiere's hosts only.
    if (!host->isPremiereFamily)
        multiRenderCheck->SetValue(false);

    if (!valid)
        w->initialised = 0;
    // A record that needed correction, or one marked reset, is acknowledged at once: the caller
    // keeps the corrected options even when the user then cancels.
    if (w->initialised == 0 || w->wasReset) {
        SaveOptionsBack();
        callerInfo->CopyParamsFrom(workInfo);
    }
}

void MyDialog::SaveOptionsBack()
{
    wxCodecInfo* w = workInfo;
    w->wasReset = 0;
    optionControls.WriteBack(*w);
    // The audio bitrate is stored in whole steps of 8 kbps, rounded up.
    w->aacBitrate =
        static_cast<std::uint64_t>(quantizeAudioBitrate(static_cast<int>(w->aacBitrate)));

    const ovtOptionRow& codecRow = OptionRow(ID_CODEC_CHOICE);
    const unsigned selection = static_cast<unsigned>(codecChoice->GetSelection());
    std::uint64_t codec = selection < 16 ? codecList[selection] : 0;
    if (!codecRow.InRange(codec))
        codec = codecRow.DefaultRaw();
    codecRow.member.set(*w, codec);

    w->tradeoff = static_cast<std::uint32_t>(selectedTradeoff);
    const ovtOptionRow& audioRow = OptionRow(ID_AUDIO_AUTO_RADIO);
    audioRow.member.set(*w,
                        RadioGroupValue({audioAutoRadio, audioAacRadio, audioWaveRadio}, audioRow));
    const ovtOptionRow& alphaRow = OptionRow(ID_ALPHA8_RADIO);
    alphaRow.member.set(*w, notPremiereFamily ? (alpha8Radio->GetValue() ? 1 : 0)
                                              : alphaRow.DefaultRaw());

    w->initialised = 1;
    w->wasReset = 0;
    wxCodecInfo_Default(w, false);
    wxCodecInfo_SetInfo(w);
}

void MyDialog::SetDefault()
{
    codecChoice->SetSelection(CodecPosition(OptionRow(ID_CODEC_CHOICE).DefaultRaw()));
    optionControls.ShowDefaults();
}

void MyDialog::SaveOptions()
{
    SaveOptionsBack();
    callerInfo->CopyParamsFrom(workInfo);
}

void MyDialog::SaveChoice(int* out, wxChoice* choice, int fallback, int low, int high,
                          const std::uint64_t* table)
{
    const int selection = choice->GetSelection();
    const int value =
        table ? static_cast<int>(table[selection < 0 ? 0 : selection]) : selection + 1;
    *out = (low < value && value < high) ? value : fallback;
}

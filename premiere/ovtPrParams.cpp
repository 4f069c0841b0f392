// The exporter's parameters: creation with defaults from the source, names and value lists,
// migration of the stored options, and the reaction to a changed frame rate.
#include <cstring>
#include <vector>

#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "ovtPrParamTable.h"
#include "ovtPrSource.h"

namespace {

ExportSettings* SettingsOf(void* privateData) { return static_cast<ExportSettings*>(privateData); }

// Default values of parameter `index` from the source description.
struct SourceDefaults {
    int32_t width;
    int32_t height;
    int64_t frameTicks;
    int32_t parNum;
    int32_t parDen;
    int32_t fieldType;
    int32_t channelType;
    double sampleRate;
    int64_t ticksPerSecond;
    const ovtOptionsSealed* options;
};

void FillDefaultValues(int index, const SourceDefaults& src, exParamValues& v)
{
    std::memset(&v, 0, sizeof v);
    v.structVersion = 1;
    switch (index) {
    case kParamCodecButton:
        v.arbData = src.options;
        v.arbDataSize = static_cast<csSDK_int32>(sizeof(ovtOptionsSealed));
        break;
    case kParamContainer:
        v.value.intValue = 2;
        break;
    case kParamWidth:
        v.rangeMin.intValue = 16;
        v.rangeMax.intValue = 16384;
        v.value.intValue = src.width;
        break;
    case kParamHeight:
        v.rangeMin.intValue = 16;
        v.rangeMax.intValue = 16384;
        v.value.intValue = src.height;
        break;
    case kParamFrameRate:
        v.rangeMin.timeValue = 1;
        v.rangeMax.timeValue = src.ticksPerSecond;
        v.value.timeValue = src.frameTicks;
        break;
    case kParamCustomRate:
        v.rangeMin.intValue = 1;
        v.rangeMax.intValue = 999;
        v.value.intValue = 48;
        v.disabled = 1;
        break;
    case kParamAspect:
        v.rangeMin.ratioValue = {1, 1};
        v.rangeMax.ratioValue = {2048, 2048};
        v.value.ratioValue = {src.parNum, src.parDen};
        break;
    case kParamFieldType:
        v.value.intValue = src.fieldType;
        break;
    case kParamChannels:
        v.value.intValue = src.channelType;
        break;
    case kParamAudioDepth:
        v.value.intValue = 1;
        break;
    case kParamSampleRate:
        v.value.floatValue = src.sampleRate;
        break;
    default:  // booleans off, buttons without value
        break;
    }
}

}  // namespace

prSuiteError exSDKGenerateDefaultParams(exportStdParms*, exGenerateDefaultParamRec* rec)
{
    ExportSettings* s = rec ? SettingsOf(rec->privateData) : nullptr;
    if (!s || !s->exportParamSuite || !s->exportInfoSuite)
        return exportReturn_ErrNone;
    PrSDKExportParamSuite* params = s->exportParamSuite;
    const uint32_t id = rec->exporterPluginID;

    SourceDefaults src;
    src.width = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_VideoWidth));
    src.height = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_VideoHeight));
    src.frameTicks = ovtPrSourceInt(s, id, kExportInfo_VideoFrameRate);
    src.parNum = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_PixelAspectNumerator));
    src.parDen = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_PixelAspectDenominator));
    src.fieldType = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_VideoFieldType));
    src.channelType = static_cast<int32_t>(ovtPrSourceInt(s, id, kExportInfo_AudioChannelsType));
    src.sampleRate = ovtPrSourceDouble(s, id, kExportInfo_AudioSampleRate);
    if (src.width == 0)
        src.width = 1920;
    if (src.height == 0)
        src.height = 1080;
    s->sourceFieldType = src.fieldType;
    s->sourceFrameTicks = src.frameTicks;
    src.ticksPerSecond = ovtPrTicksPerSecond(s);
    ovtOptionsSealed defaults;
    ovtPrDefaultOptions(s, &defaults);
    src.options = &defaults;

    csSDK_int32 multiGroup = 0;
    params->AddMultiGroup(id, &multiGroup);
    for (const ovtPrGroupDef& g : kOvtGroups) {
        prUTF16Char name[kPrMaxTextUnits];
        copyConvertStringLiteralIntoUTF16(g.name, name);
        params->AddParamGroup(id, multiGroup, g.parent, g.identifier, name, 0, 0,
                              g.lastFlag ? 1 : 0);
    }
    for (int i = 0; i < kOvtParamCount; ++i) {
        exParamValues& values = s->paramValues[i];
        FillDefaultValues(i, src, values);
        exNewParamInfo& info = s->paramInfos[i];
        std::memset(&info, 0, sizeof info);
        info.structVersion = 1;
        safeStrCpy(info.identifier, sizeof info.identifier, kOvtParams[i].identifier);
        info.paramType = kOvtParams[i].type;
        info.flags = exParamFlag_none;
        info.paramValues = values;
        params->AddParam(id, multiGroup, kOvtParams[i].group, &info);
        // The host has copied the attached data; no pointer to this stack frame stays behind.
        values.arbData = nullptr;
        info.paramValues.arbData = nullptr;
    }
    params->ParamsComplete(id);
    params->SetParamsVersion(id, 2);

    UpdateParams(s, id, 0, true, false, true, true);
    return exportReturn_ErrNone;
}

prSuiteError exSDKPostProcessParams(exportStdParms*, exPostProcessParamsRec* rec)
{
    ExportSettings* s = rec ? SettingsOf(rec->privateData) : nullptr;
    if (!s || !s->exportParamSuite)
        return exportReturn_ErrNone;
    PrSDKExportParamSuite* params = s->exportParamSuite;
    const uint32_t id = rec->exporterPluginID;
    const int64_t ticksPerSecond = ovtPrTicksPerSecond(s);
    prUTF16Char text[kPrMaxTextUnits];

    for (int i = 0; i < kOvtParamCount; ++i) {
        copyConvertStringLiteralIntoUTF16(kOvtParams[i].displayName, text);
        params->SetParamName(id, 0, kOvtParams[i].identifier, text);
        if (const wchar_t* description = ovtPrDescription(i)) {
            copyConvertStringLiteralIntoUTF16(description, text);
            params->SetParamDescription(id, 0, kOvtParams[i].identifier, text);
        }
        const std::vector<ovtPrChoice> choices = ovtPrValueList(i, ticksPerSecond);
        if (choices.empty())
            continue;
        params->ClearConstrainedValues(id, 0, kOvtParams[i].identifier);
        for (const ovtPrChoice& c : choices) {
            copyConvertStringLiteralIntoUTF16(c.label, text);
            params->AddConstrainedValuePair(id, 0, kOvtParams[i].identifier, &c.value, text);
        }
    }
    for (const ovtPrGroupDef& g : kOvtGroups) {
        if (!g.namedAgain)
            continue;
        copyConvertStringLiteralIntoUTF16(g.name, text);
        params->SetParamName(id, 0, g.identifier, text);
    }

    // The options stored with the codec button: an older record is migrated and stored again, none
    // at all gets the defaults. A damaged one stays as it is: the defaults stored in its place
    // would pass for the user's choice, while the summary and the export tell the damage.
    csSDK_int32 size = static_cast<csSDK_int32>(sizeof(ovtOptionsSealed));
    params->GetArbData(id, 0, ADBEVideoCodecPrefsButton, &size, nullptr);
    ovtOptionsSealed record;
    ovtPrDefaultOptions(s, &record);
    unsigned long storeSize = sizeof(ovtOptionsSealed);
    if (size > 0) {
        std::vector<unsigned char> stored(static_cast<size_t>(size), 0);
        csSDK_int32 got = size;
        params->GetArbData(id, 0, ADBEVideoCodecPrefsButton, &got, stored.data());
        const unsigned long length = got > 0 && got <= size ? static_cast<unsigned long>(got) : 0;
        if (!ovtOS_DecodeMemory(stored.data(), length, &record, &storeSize))
            return exportReturn_ErrNone;
        ovtOS_ChangePluginExt(&record, OVT_PLUGIN_MOV);
        ovtOS_ChangeHost(&record, GetHostPP(s));
        ovtOS_Seal(&record);
    }
    if (storeSize > sizeof record)
        storeSize = sizeof record;
    params->SetArbData(id, 0, ADBEVideoCodecPrefsButton, static_cast<csSDK_int32>(storeSize),
                       &record);
    return exportReturn_ErrNone;
}

prSuiteError exSDKValidateParamChanged(exportStdParms*, exParamChangedRec* rec)
{
    ExportSettings* s = rec ? SettingsOf(rec->privateData) : nullptr;
    if (!s)
        return exportReturn_ErrNone;
    if (!s->exportParamSuite)
        return exportReturn_ErrMissingSuite;
    if (std::strncmp(rec->changedParamIdentifier, ADBEVideoFPS,
                     sizeof rec->changedParamIdentifier) != 0)
        return exportReturn_ErrNone;
    const uint32_t id = rec->exporterPluginID;
    const exParamValues rate = ovtPrGetParam(s, id, rec->multiGroupIndex, ADBEVideoFPS);
    exParamValues custom = ovtPrGetParam(s, id, rec->multiGroupIndex, ADBEBvCustomFPS);
    const int64_t ticksPerSecond = ovtPrTicksPerSecond(s);
    custom.disabled = ovtPrIsCustomRate(ticksPerSecond, rate.value.timeValue) ? 0 : 1;
    s->exportParamSuite->ChangeParam(id, 0, ADBEBvCustomFPS, &custom);
    return exportReturn_ErrNone;
}

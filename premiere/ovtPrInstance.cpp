// Begin and end of an exporter instance: the instance record and the host suites it holds.
#include <cstddef>
#include <cstring>

#include "bvWXUtils.h"
#include "ovtPrExporter.h"

namespace {

// The suites an instance holds, in the order they are acquired and released (the memory
// manager is acquired first and released last, around them).
struct SuiteSlot {
    const char* name;
    csSDK_int32 version;
    // Lets one loop handle pointer fields of different suite types: ReadSlot and WriteSlot add
    // this many bytes to the start of the record.
    size_t offset;  // of the pointer inside ExportSettings
};

// A new suite needs a pointer field in ExportSettings and one row here; begin and end both walk
// this table. The sequence audio suite has two rows, one per version, each with its own field,
// because a release has to name the same version as the acquire.
const SuiteSlot kSuites[] = {
    {kPrSDKExportParamSuite, kPrSDKExportParamSuiteVersion,
     offsetof(ExportSettings, exportParamSuite)},
    {kPrSDKExportProgressSuite, kPrSDKExportProgressSuiteVersion,
     offsetof(ExportSettings, exportProgressSuite)},
    {kPrSDKExportFileSuite, kPrSDKExportFileSuiteVersion,
     offsetof(ExportSettings, exportFileSuite)},
    {kPrSDKExportInfoSuite, kPrSDKExportInfoSuiteVersion,
     offsetof(ExportSettings, exportInfoSuite)},
    {kPrSDKErrorSuite, kPrSDKErrorSuiteVersion, offsetof(ExportSettings, errorSuite)},
    {kPrSDKClipRenderSuite, kPrSDKClipRenderSuiteVersion,
     offsetof(ExportSettings, clipRenderSuite)},
    {kPrSDKMarkerSuite, kPrSDKMarkerSuiteVersion, offsetof(ExportSettings, markerSuite)},
    {kPrSDKPPixSuite, kPrSDKPPixSuiteVersion, offsetof(ExportSettings, ppixSuite)},
    {kPrSDKSequenceAudioSuite, kPrSDKSequenceAudioSuiteVersion1,
     offsetof(ExportSettings, sequenceAudioSuite1)},
    {kPrSDKSequenceRenderSuite, kPrSDKSequenceRenderSuiteVersion,
     offsetof(ExportSettings, sequenceRenderSuite)},
    {kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, offsetof(ExportSettings, timeSuite)},
    {kPrSDKWindowSuite, kPrSDKWindowSuiteVersion, offsetof(ExportSettings, windowSuite)},
    {kPrSDKApplicationSettingsSuite, kPrSDKApplicationSettingsSuiteVersion,
     offsetof(ExportSettings, applicationSettingsSuite)},
    {kPrSDKAudioSuite, kPrSDKAudioSuiteVersion, offsetof(ExportSettings, audioSuite)},
    {kPrSDKExporterUtilitySuite, kPrSDKExporterUtilitySuiteVersion,
     offsetof(ExportSettings, exporterUtilitySuite)},
    {kPrSDKPPix2Suite, kPrSDKPPix2SuiteVersion, offsetof(ExportSettings, ppix2Suite)},
    {kPrSDKStringSuite, kPrSDKStringSuiteVersion, offsetof(ExportSettings, stringSuite)},
    {kPrSDKAppInfoSuite, kPrSDKAppInfoSuiteVersion, offsetof(ExportSettings, appInfoSuite)},
    {kPrSDKSequenceAudioSuite, kPrSDKSequenceAudioSuiteVersion2,
     offsetof(ExportSettings, sequenceAudioSuite2)},
    {kPrSDKSequenceInfoSuite, kPrSDKSequenceInfoSuiteVersion,
     offsetof(ExportSettings, sequenceInfoSuite)},
};

// Suite pointers are stored and read as raw pointer bytes: every slot is a plain pointer.
const void* ReadSlot(const ExportSettings* s, size_t offset)
{
    const void* p = nullptr;
    std::memcpy(&p, reinterpret_cast<const char*>(s) + offset, sizeof p);
    return p;
}

void WriteSlot(ExportSettings* s, size_t offset, const void* p)
{
    std::memcpy(reinterpret_cast<char*>(s) + offset, &p, sizeof p);
}

}  // namespace

// Builds the ExportSettings record in host memory, fills its suite slots and hands it over through
// privateData, where exSDKEndInstance finds it. Only a missing basic suite is reported as an
// error; when no record can be made the call still returns exportReturn_ErrNone, with privateData
// set to null.
prSuiteError exSDKBeginInstance(exportStdParms* stdParms, exExporterInstanceRec* instance)
{
    SPBasicSuite* basic =
        stdParms && stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
    if (!basic)
        return exportReturn_ErrMissingSuite;

    const void* memory = nullptr;
    // The return code is not read: the pointer starts as null, and null after the call counts as
    // not acquired.
    basic->AcquireSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion, &memory);
    auto* memorySuite = static_cast<PrSDKMemoryManagerSuite*>(const_cast<void*>(memory));
    ExportSettings* settings = nullptr;
    // The memory arrives zeroed and no constructor runs, so fields not set below start as null or
    // 0.
    if (memorySuite && memorySuite->NewPtrClear)
        settings = reinterpret_cast<ExportSettings*>(
            memorySuite->NewPtrClear(static_cast<csSDK_uint32>(sizeof(ExportSettings))));
    if (!settings) {
        // Nothing is kept for this instance, so nothing may stay acquired either.
        if (memorySuite)
            basic->ReleaseSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
        if (instance)
            instance->privateData = nullptr;
        return exportReturn_ErrNone;
    }

    settings->basicSuite = basic;
    settings->memorySuite = memorySuite;
    // A suite that cannot be acquired does not stop the loop. Its slot stays null, which is how
    // later code such as ovtPrGetParam sees that it is absent and how the end loop knows there is
    // nothing to release.
    for (const SuiteSlot& slot : kSuites) {
        const void* suite = nullptr;
        basic->AcquireSuite(slot.name, slot.version, &suite);
        WriteSlot(settings, slot.offset, suite);
    }
    if (instance)
        instance->privateData = settings;
    return exportReturn_ErrNone;
}

// Takes the instance down in order of dependence: first the work that needs the whole record, then
// the suites of the table, then the record's memory, and last the memory manager that frees it.
prSuiteError exSDKEndInstance(exportStdParms* stdParms, exExporterInstanceRec* instance)
{
    ExportSettings* settings =
        instance ? static_cast<ExportSettings*>(instance->privateData) : nullptr;
    SPBasicSuite* basic =
        stdParms && stdParms->getSPBasicSuite ? stdParms->getSPBasicSuite() : nullptr;
    if (!settings)
        return exportReturn_ErrNone;

    // Read while the record and its suites are still there; the value also decides below whether
    // wxEnd is called.
    currentHostVersion = GetHostPP(settings);
    FreeExportInfos(settings);
    if (currentHostVersion != OVT_HOST_AE)
        wxEnd();
    if (!basic)
        return exportReturn_ErrNone;

    prSuiteError result = exportReturn_ErrNone;
    for (const SuiteSlot& slot : kSuites) {
        // Releases only what was acquired, so that each release pairs with one acquire.
        if (!ReadSlot(settings, slot.offset))
            continue;
        result = basic->ReleaseSuite(slot.name, slot.version);
        WriteSlot(settings, slot.offset, nullptr);
    }
    // The suite pointer is copied to a local because the record that holds it is gone after
    // DisposePtr. Clearing privateData first means that a second end call finds null and returns
    // early.
    if (PrSDKMemoryManagerSuite* memorySuite = settings->memorySuite) {
        instance->privateData = nullptr;
        memorySuite->DisposePtr(reinterpret_cast<PrMemoryPtr>(settings));
        return basic->ReleaseSuite(kPrSDKMemoryManagerSuite, kPrSDKMemoryManagerSuiteVersion);
    }
    return result;
}

// Small reads shared by every handler: parameter values, host time, source description, the
// frame-rate rules and the default options record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ovtOptionsSealed.h"
#include "ovtPrExporter.h"
#include "ovtPrSource.h"

// The record is zeroed before the call, so with no parameter suite the caller gets zeros and, if
// it passed result, exportReturn_ErrNoParamSuite. Passing null for result is allowed, but then a
// real 0 cannot be told from a failed read.
exParamValues ovtPrGetParam(ExportSettings* settings, uint32_t exporterID, int32_t group,
                            const char* identifier, prSuiteError* result)
{
    exParamValues values;
    std::memset(&values, 0, sizeof values);
    prSuiteError r = exportReturn_ErrNoParamSuite;
    if (settings && settings->exportParamSuite && settings->exportParamSuite->GetParamValue)
        r = settings->exportParamSuite->GetParamValue(exporterID, group, identifier, &values);
    if (result)
        *result = r;
    return values;
}

// Gives 0 if the time suite is absent, so test the value before dividing by it.
int64_t ovtPrTicksPerSecond(ExportSettings* settings)
{
    PrTime ticks = 0;
    if (settings && settings->timeSuite && settings->timeSuite->GetTicksPerSecond)
        settings->timeSuite->GetTicksPerSecond(&ticks);
    return ticks;
}

// The "Custom" entry of the frame-rate list is stored as one frame per second, which makes the
// quotient 1. With 1000 ticks per second, frame lengths from 501 to 1000 match, while 10 fps (100
// ticks) gives 10 and does not.
bool ovtPrIsCustomRate(int64_t ticksPerSecond, int64_t frameTicks)
{
    return frameTicks > 0 && ticksPerSecond / frameTicks == 1;
}

// Keeps the typed rate within 1 to 999: 0 becomes 1 and 1200 becomes 999.
int64_t ovtPrClampCustomRate(int64_t value)
{
    if (value > 999)
        return 999;
    return value < 1 ? 1 : value;
}

void ovtPrDefaultOptions(ExportSettings* settings, ovtOptionsSealed* record)
{
    std::memset(record, 0, sizeof *record);
    ovtOS_Default(record);
    ovtOS_ChangePluginExt(record, OVT_PLUGIN_MOV);
    ovtOS_ChangeHost(record, GetHostPP(settings));
    // Sealing comes last, after the extension and host have been changed; further changes to the
    // defaults belong above it.
    ovtOS_Seal(record);
}

// Clears the output before anything can fail, so on false with no suite the caller holds an
// all-zero value.
bool ovtPrSourceValue(ExportSettings* settings, uint32_t exporterID,
                      PrExportSourceInfoSelector which, PrParam* out)
{
    std::memset(out, 0, sizeof *out);
    if (!settings || !settings->exportInfoSuite || !settings->exportInfoSuite->GetExportSourceInfo)
        return false;
    return settings->exportInfoSuite->GetExportSourceInfo(exporterID, which, out) ==
           exportReturn_ErrNone;
}

int64_t ovtPrSourceInt(ExportSettings* settings, uint32_t exporterID,
                       PrExportSourceInfoSelector which)
{
    PrParam p;
    if (!ovtPrSourceValue(settings, exporterID, which, &p))
        return 0;
    switch (p.mType) {
    case kPrParamType_Int32:
        return p.mInt32;
    case kPrParamType_Int64:
        return p.mInt64;
    case kPrParamType_Float64:
        return static_cast<int64_t>(p.mFloat64);
    default:
        return 0;
    }
}

// Same rules as ovtPrSourceInt but keeps fractions; 64-bit integers beyond 2^53 may be rounded.
double ovtPrSourceDouble(ExportSettings* settings, uint32_t exporterID,
                         PrExportSourceInfoSelector which)
{
    PrParam p;
    if (!ovtPrSourceValue(settings, exporterID, which, &p))
        return 0.0;
    switch (p.mType) {
    case kPrParamType_Int32:
        return p.mInt32;
    case kPrParamType_Int64:
        return static_cast<double>(p.mInt64);
    case kPrParamType_Float64:
        return p.mFloat64;
    default:
        return 0.0;
    }
}

// The type is checked because mMemoryPtr is meaningful only for that kind of value. The matching
// release is ovtPrDisposeBlock, which accepts null, so the result can be passed on untested.
PrMemoryPtr ovtPrSourceBlock(ExportSettings* settings, uint32_t exporterID,
                             PrExportSourceInfoSelector which)
{
    PrParam p;
    if (!ovtPrSourceValue(settings, exporterID, which, &p) || p.mType != kPrParamType_MemoryPtr)
        return nullptr;
    return p.mMemoryPtr;
}

void ovtPrDisposeBlock(ExportSettings* settings, PrMemoryPtr block)
{
    if (block && settings && settings->memorySuite && settings->memorySuite->DisposePtr)
        settings->memorySuite->DisposePtr(block);
}

// Returns the size the host reported, not the number of bytes copied, so a caller can see that a
// stored record differs in length from ovtOptionsSealed; 0 means nothing was read. The record must
// have room for a whole ovtOptionsSealed, as all of it is cleared first.
csSDK_int32 ovtPrReadStoredOptions(ExportSettings* settings, uint32_t exporterID,
                                   const char* identifier, void* record)
{
    std::memset(record, 0, sizeof(ovtOptionsSealed));
    PrSDKExportParamSuite* params = settings ? settings->exportParamSuite : nullptr;
    if (!params || !params->GetArbData)
        return 0;
    // The host copies all it keeps into the buffer: ask the size first and make room for it.
    csSDK_int32 size = 0;
    if (params->GetArbData(exporterID, 0, identifier, &size, nullptr) != exportReturn_ErrNone ||
        size <= 0)
        return 0;
    std::vector<unsigned char> stored(static_cast<size_t>(size), 0);
    csSDK_int32 got = size;
    if (params->GetArbData(exporterID, 0, identifier, &got, stored.data()) != exportReturn_ErrNone)
        return 0;
    // A shorter stored record leaves the remaining bytes zero, and a longer one is cut at the size
    // of the structure.
    const size_t copied = std::min(stored.size(), sizeof(ovtOptionsSealed));
    std::memcpy(record, stored.data(), copied);
    return size;
}

// "MediaCore Export Param Suite" version 7: the exporter's parameters, kept by the host in its
// presets. Written for this project. Parameter types and flags are the values the exporter's
// design uses; value records follow the shape of the host's published SDK guide (a value union,
// range, disabled and hidden flags, attached data); the function order is fixed here.
#pragma once

#include "PrSDKExport.h"
#include "PrSDKTypes.h"

constexpr const char kPrSDKExportParamSuite[] = "MediaCore Export Param Suite";
constexpr csSDK_int32 kPrSDKExportParamSuiteVersion = 7;

// Parameter types.
enum exParamType : csSDK_int32 {
    exParamType_undefined = 0,
    exParamType_bool = 1,
    exParamType_int = 2,
    exParamType_float = 3,
    exParamType_ticksFrameRate = 4,  // ticks per frame
    exParamType_button = 7,
    exParamType_ratio = 11,  // numerator and denominator
};

using exParamFlags = csSDK_int32;
constexpr exParamFlags exParamFlag_none = 0;

// Identifier of the top group every exporter hangs its groups under.
constexpr const char ADBETopParamGroup[] = "ADBETopParamGroup";

struct exRatioValue {
    csSDK_int32 numerator;
    csSDK_int32 denominator;
};

// One value; the parameter's type says which member holds it.
union exOneParamValueRec {
    csSDK_int32 intValue;  // integers and booleans
    double floatValue;
    exRatioValue ratioValue;
    PrTime timeValue;  // frame rates in ticks per frame
};

struct exParamValues {
    csSDK_int32 structVersion;
    exOneParamValueRec rangeMin;
    exOneParamValueRec rangeMax;
    exOneParamValueRec value;
    prBool disabled;
    prBool hidden;
    // Attached data handed to the host when the parameter is created (a button's options).
    const void* arbData;
    csSDK_int32 arbDataSize;
};

struct exNewParamInfo {
    csSDK_int32 structVersion;
    exParamIdentifier identifier;
    exParamType paramType;
    exParamFlags flags;
    exParamValues paramValues;
};

struct PrSDKExportParamSuite {
    prSuiteError (*SetParamsVersion)(csSDK_uint32 exporterID, csSDK_int32 version);
    // Called once after the last parameter has been added.
    prSuiteError (*ParamsComplete)(csSDK_uint32 exporterID);
    prSuiteError (*GetParamsVersion)(csSDK_uint32 exporterID, csSDK_int32* version);
    prSuiteError (*AddMultiGroup)(csSDK_uint32 exporterID, csSDK_int32* multiGroupIndex);
    prSuiteError (*AddParamGroup)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                  const char* parentGroup, const char* group,
                                  const prUTF16Char* groupName, prBool hidden, prBool optional,
                                  prBool disabled);
    prSuiteError (*AddParam)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                             const char* group, const exNewParamInfo* info);
    prSuiteError (*GetParamValue)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                  const char* identifier, exParamValues* values);
    prSuiteError (*ChangeParam)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                const char* identifier, const exParamValues* values);
    prSuiteError (*SetParamName)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                 const char* identifier, const prUTF16Char* name);
    prSuiteError (*SetParamDescription)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                        const char* identifier, const prUTF16Char* description);
    prSuiteError (*ClearConstrainedValues)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                           const char* identifier);
    prSuiteError (*AddConstrainedValuePair)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                                            const char* identifier, const exOneParamValueRec* value,
                                            const prUTF16Char* label);
    // With data null: *size becomes the size of the attached data. Otherwise copies at most *size
    // bytes into data and sets *size to the count copied.
    prSuiteError (*GetArbData)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                               const char* identifier, csSDK_int32* size, void* data);
    prSuiteError (*SetArbData)(csSDK_uint32 exporterID, csSDK_int32 multiGroupIndex,
                               const char* identifier, csSDK_int32 size, const void* data);
};

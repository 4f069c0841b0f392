// Basic types shared by the Premiere Pro / Media Encoder exporter interface: sized integers, host
// time, UTF-16 text, four-character codes and the result codes the exporter and the host trade.
// Written for this project; the shapes follow the host's published SDK guide where it documents
// them, the numeric result codes are the ones the exporter's design fixes.
#pragma once

#include <cstdint>

using csSDK_int8 = int8_t;
using csSDK_uint8 = uint8_t;
using csSDK_int16 = int16_t;
using csSDK_uint16 = uint16_t;
using csSDK_int32 = int32_t;
using csSDK_uint32 = uint32_t;
using csSDK_int64 = int64_t;
using csSDK_uint64 = uint64_t;

// Host text: UTF-16 code units in host byte order, zero-terminated.
using prUTF16Char = uint16_t;
// Fixed text fields of the host's records hold this many code units, terminator included.
constexpr int kPrMaxTextUnits = 256;

using prBool = csSDK_int32;
using prSuiteError = csSDK_int32;
// Host time in ticks; the Time suite tells how many ticks make a second.
using PrTime = csSDK_int64;
// Identifier of a sequence (timeline) as the export call hands it over.
using PrTimelineID = csSDK_int32;
// Opaque window of the host.
using prWnd = void*;
// Memory block of the host's memory manager.
using PrMemoryPtr = char*;

// A four-character code as a 32-bit value whose bytes, most significant first, are the characters.
constexpr csSDK_uint32 PrFourCC(char a, char b, char c, char d)
{
    return (csSDK_uint32(csSDK_uint8(a)) << 24) | (csSDK_uint32(csSDK_uint8(b)) << 16) |
           (csSDK_uint32(csSDK_uint8(c)) << 8) | csSDK_uint32(csSDK_uint8(d));
}

struct prRect {
    csSDK_int32 left;
    csSDK_int32 top;
    csSDK_int32 right;
    csSDK_int32 bottom;
};

// Results of the exporter's entry point and of the host's suite functions.
enum : prSuiteError {
    exportReturn_ErrNone = 0,
    // The user cancelled the export: the host answers it from the progress update and from the
    // export loop, and the exporter answers it from its export call.
    exportReturn_Abort = 1,
    exportReturn_ParamsChanged = 2,     // a parameter button changed parameters
    exportReturn_ErrExport = 6,         // launch, render or write failure of an export
    exportReturn_ErrMissingSuite = 7,   // the basic suite, or the param suite on a change
    exportReturn_ErrReported = 20,      // errors were posted to the host's error suite
    exportReturn_ButtonCancelled = 29,  // dialog cancelled or already open, or not stored
    exportReturn_ErrNoParamSuite = 99,  // the export-param suite is missing
    exportReturn_Unsupported = -100,    // selector not handled
};
// No memory for the export's working copy of the instance record.
constexpr prSuiteError exportReturn_ErrMemory = prSuiteError(0x80000002u);
// The host suspended the export (a render queue paused); the exporter waits for the resume.
constexpr prSuiteError suiteError_ExporterSuspended = prSuiteError(0x8003000Fu);
// A suite function failed without a more precise code (the stand-in host's answer).
constexpr prSuiteError suiteError_Fail = prSuiteError(0x80000001u);

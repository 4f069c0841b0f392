// Export drivers that run an encoding session without any host application, from a numbered
// image sequence or from generated frames and tones, and the small helpers of the desktop tools.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ovtExportRun.h"

class ovtHost;
class wxCodecInfo;
struct ovtOptionsSealed;

// How a driver talks while it runs.
struct ovtDriverOutput {
    // The developer lines on standard output ("Will add 1 images !", "Ajout de 512 samples
    // sonores !"), once per frame or audio block.
    bool developerLines = true;
    // Called after each frame handed over: frames so far, frames in all.
    std::function<void(long written, long total)> progress;
};

// Exports frames read from image files named by `namePattern` (one integer field, running from
// `firstNumber`). Takes ownership of `info` and deletes it. True only when the frame buffer cannot
// be allocated or the name pattern is refused; every other failure is recorded on the session's
// or the host's error handler. An image that cannot be read, or is not of the frames' size, ends
// the export with an error naming it (and both sizes). A width or height of 0 takes the first
// image's size.
[[nodiscard]] bool OveltaDesktopHost(ovtHost* host, wxCodecInfo* info, const std::wstring& unused1,
                                     const std::wstring& unused2, int width, int height,
                                     int rateNum, int rateDen, long frameCount, int firstNumber,
                                     bool alpha, int unused3, const std::wstring& namePattern,
                                     const std::wstring& unused4, const std::wstring& outputPath,
                                     const std::wstring& projectPath);

// The same export, described in one record.
struct ovtImageExport {
    int width = 0;  // 0: the first image's size
    int height = 0;
    int rateNum = 25;
    int rateDen = 1;
    long frameCount = 0;
    int firstNumber = 1;
    bool alpha = false;
    std::wstring namePattern;
    std::wstring outputPath;
    std::wstring projectPath;
    ovtDriverOutput output;
};
[[nodiscard]] bool ovtImageSequenceExport(ovtHost* host, wxCodecInfo* info,
                                          const ovtImageExport& what);

// Description of an export from generated frames and tones.
struct ovtFakeExport {
    int width = 1920;
    int height = 1080;
    int rateNum = 24;
    int rateDen = 1;
    long frameCount = 10;
    bool deep = true;    // 16-bit frames (A, R, G, B words); 8-bit A, R, G, B bytes otherwise
    bool alpha = false;  // export the alpha channel
    bool audio = true;   // stereo 16-bit tones
    int sampleRate = 48000;
    int fieldOrder = 0;
    long long timecodeNum = 0;  // start time code in seconds, as a fraction
    unsigned long long timecodeDen = 1;
    std::wstring outputPath;
    std::wstring projectPath;
    // The record the output path is built from (its extension, summary and suffix); the
    // export's own record when null.
    wxCodecInfo* pathRecord = nullptr;
    ovtDriverOutput output;
};

// Runs one export of generated frames and tones with the options of `record` and the description
// in `what`. True when a buffer cannot be allocated.
[[nodiscard]] bool fakeHostExport(ovtHost* host, ovtOptionsSealed* record, void* window,
                                  const ovtFakeExport& what);

// The fixed developer export: ten 1920x1080 frames at 24 fps with tones, into the Documents folder;
// 16-bit frames unless the reference codec is of the x26x family.
[[nodiscard]] bool fakeHostTest(ovtHost* host, ovtOptionsSealed* record, wxCodecInfo* reference,
                                void* window);

// Fills `out` with the accepted keys found in `args`: a key starting with "--" is a flag ("1"),
// any other key takes the next argument as its value. Unknown and repeated keys are reported and
// skipped.
void parseArgs(const std::vector<std::wstring>& args, const std::vector<std::wstring>& accepted,
               std::map<std::wstring, std::wstring>& out);

// UTF-8 text to a wide string, up to the first zero character.
std::wstring ConvertCharToWString(const char* text);

// Creates the output folder of `path` (with its parents) when it does not exist; a failure is
// recorded on the host's error handler.
void CheckDirectoryExistsAndPermissionsToWrite(ovtHost* host, const std::wstring& path);

// Whether `pattern` holds exactly one integer conversion (%d, %i or %u with optional flags, width
// and precision of at most 9) and nothing else but literal "%%". Anything else would read arguments
// that are not there, or format for ever. On refusal `why` holds the message.
[[nodiscard]] bool ovtCheckFramePattern(const std::wstring& pattern, std::wstring* why);

// What the last driver run on this thread left behind: the final paths and whether the export
// failed and why (the session is gone by the time a driver returns).
using ovtDesktopResult = ovtExportResult;
const ovtDesktopResult& ovtLastDesktopResult();

// The export program's exit code for a driver's run: 0 when the movie is complete at the output
// path, 128 + the signal when a stop request abandoned the export (a stop that came after the
// movie was published abandoned nothing), 1 for every other failure. `refused`: the driver
// answered that it could not start.
[[nodiscard]] int ovtDesktopExitCode(const ovtDesktopResult& result, bool refused);

// Developer routines: dump a fixed image file as a C byte array.
void genlogo();
void colorspace();
// The same dump for any pair of files; answers false when either cannot be opened.
[[nodiscard]] bool ovtDumpFileAsByteArray(const wxString& input, const wxString& output,
                                          const wxString& arrayName);

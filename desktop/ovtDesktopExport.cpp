/*
 * Runs a movie export without a host application, from numbered image files or from a generated
 * ramp with a two-channel tone, and holds helpers for arguments, folders and byte dumps. Both
 * drivers clear the last result, open a session, fill its codec info and allocate one frame
 * buffer. They then call Begin and StartVideo, and for each frame refill the buffer, hand it over
 * again and call WriteFrame. A true answer means the run was refused before Begin; after a false
 * one the verdict is in ovtLastDesktopResult, which ovtDesktopExitCode turns into an exit code.
 */
#include "ovtDesktopExport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/stopwatch.h>
#include <wx/strconv.h>
#include <wx/txtstrm.h>
#include <wx/wfstream.h>

#include "Fraction64.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"
#include "ovtExportRun.h"
#include "ovtFrameImage.h"
#include "ovtHost.h"
#include "ovtInterrupt.h"
#include "ovtOptionsSealed.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

// Heap block that is freed on every way out.
struct FreeDeleter {
    // The blocks come from malloc, so they must go back through free; unique_ptr's default deleter
    // would use delete.
    void operator()(void* p) const { std::free(p); }
};
using Block = std::unique_ptr<unsigned char, FreeDeleter>;

// Answers an empty block for zero bytes too, since malloc(0) may give a non-null pointer. The
// callers' single null test thus covers a frame without area as well as a lack of memory. The
// SIZE_MAX test matters where size_t is narrower than 64 bits: the cast would otherwise cut the
// size down and yield a block that is too small.
Block Allocate(uint64_t bytes)
{
    if (bytes == 0 || bytes > SIZE_MAX)
        return Block();
    return Block(static_cast<unsigned char*>(std::malloc(static_cast<size_t>(bytes))));
}

void EnsureImageHandlers()
{
    // Looking first makes repeated calls harmless: the handler list is global to the process, and
    // ovtImageSequenceExport comes here on every run. wxImage takes ownership of the handlers
    // added.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_TIFF))
        wxImage::AddHandler(new wxTIFFHandler);
}

// Why an image file did not load, in words for the user.
wxString WhyUnreadable(const wxString& name)
{
    wxLogNull quiet;
    // Asked before the format, because an empty file matches no format either and would get the
    // less helpful answer.
    if (wxFileName::GetSize(name) == 0)
        return "the file is empty";
    // CanRead tries the registered handlers on the start of the file, so EnsureImageHandlers must
    // have run. A file that passes here but did not load has a recognisable header and bad
    // contents, hence the last answer.
    if (!wxImage::CanRead(name))
        return "it is in no image format this program reads";
    return "the image is damaged or cut short";
}

// Loads one frame's image; on failure `why` says what is wrong with it, in words for the user.
bool LoadFrameImage(const wxString& name, wxImage* image, wxString* why)
{
    if (!wxFileName::FileExists(name)) {
        *why = "File doesn't exists !\n" + name;
        return false;
    }
    {
        // Keeps wxWidgets from logging its own message about a bad image; the reason goes back to
        // the caller through `why` instead. Whether the load worked is judged afterwards by IsOk.
        wxLogNull quiet;
        ovtReadFrameImage(name, image);
    }
    if (!image->IsOk()) {
        *why = "Cannot read the image " + name + ": " + WhyUnreadable(name);
        return false;
    }
    return true;
}

ovtDesktopResult& LastResult()
{
    // One result per thread: it has to be asked for on the thread that ran the export, as another
    // thread sees its own, untouched one.
    static thread_local ovtDesktopResult result;
    return result;
}

// Deletes a driver's record and session; the host forgets the session.
void DropSession(ovtHost* host, wxCodec* codec)
{
    // The codec info belongs to the session, so it is freed here together with the codec. The
    // pointer is cleared before the codec itself is deleted, so that nothing reaches the freed
    // record through it.
    delete codec->info;
    codec->info = nullptr;
    // Cleared only when it points at this codec; a different current session stays in place.
    if (host->currentCodec == codec)
        host->currentCodec = nullptr;
    delete codec;
}

// Ends a driver's session and keeps what the caller may ask for afterwards.
void FinishSession(ovtHost* host, wxCodec* codec, ovtExportRun& run)
{
    // Finish has to come first: the run was built on this codec, which DropSession deletes. The
    // result is copied out, so it outlives both.
    LastResult() = run.Finish();
    DropSession(host, codec);
}

// Largest field width or precision a frame-name pattern may ask for: nine digits of frame number
// are plenty, and a huge one would keep the formatting busy for ever.
constexpr unsigned long kMaxPatternDigits = 9;

}  // namespace

// The reference stays valid for the life of the thread, but the next run on that thread overwrites
// what it shows. Copy whatever must survive another export.
const ovtDesktopResult& ovtLastDesktopResult() { return LastResult(); }

// An interrupt outranks a failure: a run stopped by SIGINT (2) gives 130 even if it is also marked
// failed. Without a signal the answer is 1 for a refused or failed run and 0 otherwise.
int ovtDesktopExitCode(const ovtDesktopResult& result, bool refused)
{
    // A refused run has no verdict of its own; the stop request is the program's.
    const int sig = refused ? ovtInterruptSignal() : result.interruptSignal;
    if (sig > 0)
        return 128 + sig;
    return refused || result.failed ? 1 : 0;
}

// The pattern is later used as the format string for a single int, so a second field or one of
// another type would read an argument that was not passed. "shot%%_%04d.png" passes, since %% is
// literal text; "%s", "%ld" and "%*d" are refused, the last because its star would take an
// argument of its own. `why` may be null and is written only on refusal.
bool ovtCheckFramePattern(const std::wstring& pattern, std::wstring* why)
{
    int conversions = 0;
    std::wstring problem;
    for (size_t i = 0; i < pattern.size() && problem.empty(); ++i) {
        if (pattern[i] != L'%')
            continue;
        size_t j = i + 1;
        if (j < pattern.size() && pattern[j] == L'%') {
            i = j;
            continue;
        }
        // wcschr also finds the terminating null of its list, so a null character inside the
        // pattern would count as a flag without the second test. In "%04d" this loop takes the 0,
        // leaving 4 as the width.
        while (j < pattern.size() && std::wcschr(L"-+ #0", pattern[j]) && pattern[j])
            ++j;
        // Width and precision, each at most kMaxPatternDigits (read without overflowing).
        auto number = [&](size_t& k) {
            unsigned long value = 0;
            while (k < pattern.size() && pattern[k] >= L'0' && pattern[k] <= L'9') {
                // Adding stops once the value is above 9, so it cannot exceed 99, while the
                // remaining digits are still skipped. "%123d" reads as 12, which is enough to
                // refuse it.
                if (value <= kMaxPatternDigits)
                    value = value * 10 + static_cast<unsigned long>(pattern[k] - L'0');
                ++k;
            }
            return value;
        };
        bool tooWide = number(j) > kMaxPatternDigits;
        if (j < pattern.size() && pattern[j] == L'.') {
            ++j;
            tooWide |= number(j) > kMaxPatternDigits;
        }
        if (tooWide) {
            problem = L"its field asks for more than 9 digits";
            break;
        }
        if (j < pattern.size() &&
            (pattern[j] == L'd' || pattern[j] == L'i' || pattern[j] == L'u')) {
            ++conversions;
            // Leaves i on the conversion letter, so that the loop's own step goes on with the
            // character after it.
            i = j;
        } else {
            problem = L"it holds a field other than a plain integer one";
        }
    }
    if (problem.empty() && conversions != 1)
        problem = conversions == 0 ? L"it holds no integer field" : L"it holds more than one field";
    if (problem.empty())
        return true;
    if (why)
        *why = L"The image name pattern \"" + pattern + L"\" is refused: " + problem +
               L". Use exactly one integer field such as %04d.";
    return false;
}

// Adapter from a long argument list to ovtImageExport. The unnamed parameters are accepted and
// ignored, and the output settings keep their defaults. Ownership of `info` and the meaning of the
// answer are those of ovtImageSequenceExport.
bool OveltaDesktopHost(ovtHost* host, wxCodecInfo* info, const std::wstring&, const std::wstring&,
                       int width, int height, int rateNum, int rateDen, long frameCount,
                       int firstNumber, bool alpha, int, const std::wstring& namePattern,
                       const std::wstring&, const std::wstring& outputPath,
                       const std::wstring& projectPath)
{
    ovtImageExport what;
    what.width = width;
    what.height = height;
    what.rateNum = rateNum;
    what.rateDen = rateDen;
    what.frameCount = frameCount;
    what.firstNumber = firstNumber;
    what.alpha = alpha;
    what.namePattern = namePattern;
    what.outputPath = outputPath;
    what.projectPath = projectPath;
    return ovtImageSequenceExport(host, info, what);
}

// Takes ownership of `info` on every path, including refusals, so the caller must not touch it
// afterwards. False does not mean success: a missing image or a failed launch also ends in false,
// with the outcome kept in the last result.
bool ovtImageSequenceExport(ovtHost* host, wxCodecInfo* info, const ovtImageExport& what)
{
    // Cleared before anything can refuse the run, so that a caller does not read the verdict of an
    // earlier export.
    LastResult() = ovtDesktopResult();
    const ovtDriverOutput& say = what.output;
    std::wstring refused;
    if (!ovtCheckFramePattern(what.namePattern, &refused)) {
        if (host->errorHandler)
            host->errorHandler->Error(refused);
        std::fprintf(stderr, "%s\n", wxString(refused).utf8_str().data());
        delete info;
        return true;
    }
    EnsureImageHandlers();
    const wxString pattern(what.namePattern);
    int width = what.width, height = what.height;

    wxCodec* codec = ovtExportRun::NewSession(host, nullptr);
    codec->info = info;
    ovtExportRun run(host, codec);

    // Without a size the first image gives it; an image that cannot give it ends the export
    // before anything starts.
    if (width <= 0 || height <= 0) {
        wxImage first;
        wxString why;
        if (LoadFrameImage(wxString::Format(pattern, what.firstNumber), &first, &why)) {
            width = first.GetWidth();
            height = first.GetHeight();
        } else {
            codec->ShowError(why);
            width = height = 1;  // room for the buffer; no frame is written
        }
    }

    *info->frameRate = Fraction64(what.rateNum, what.rateDen);
    const float fps = info->frameRate->ToFloat();
    if (info->hasVideo) {
        info->alphaCapable = what.alpha;
        info->exportAlpha = what.alpha;
        info->width = width;
        info->height = height;
        info->fps = fps;
        // wxImage holds 8 bits per channel, so the deep settings are off and the buffer below uses
        // 4 bytes per pixel.
        info->deepHost = 0;
        info->deepSource = 0;
        info->frameCount = what.frameCount;
        info->fieldOrder = 0;
        info->deepOutput = info->deepSource;
    }
    if (info->hasAudio) {
        info->bytesPerSample = 2;
        info->channels = 2;
        info->sampleType = 2;
    }

    // Widened to 64 bits before multiplying: 32768x32768 at 4 bytes is 4294967296, one more than
    // 32 bits can hold. A negative side becomes 0 and ends in the refusal below instead of turning
    // into a huge unsigned number.
    const uint64_t rowBytes = static_cast<uint64_t>(std::max(width, 0)) * 4;
    const uint64_t frameBytes = rowBytes * static_cast<uint64_t>(std::max(height, 0));
    Block frame = Allocate(frameBytes);
    if (!frame) {
        std::fprintf(stderr, "Malloc error ! %llu\n", static_cast<unsigned long long>(frameBytes));
        DropSession(host, codec);
        return true;
    }
    std::memset(frame.get(), 0, static_cast<size_t>(frameBytes));

    // Describes the frame buffer to the codec. It runs once before Begin and again after each
    // refill, ahead of WriteFrame. It captures by reference, so width, height and the buffer must
    // stay alive and unchanged until the run is over.
    auto update = [&]() {
        codec->UpdatePxConv(width, height, static_cast<int64_t>(rowBytes), 1,
                            reinterpret_cast<char*>(frame.get()), false, false, false,
                            PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE);
    };
    update();

    // The order counts: StartVideo is not tried when Begin fails. A failed launch skips the frame
    // loop but still goes through FinishSession, which records the result.
    const bool launchFailed = !run.Begin(what.outputPath, what.projectPath) || !run.StartVideo();

    for (long i = 0; !launchFailed && i < what.frameCount && !run.Stopped(); ++i) {
        const wxString name = wxString::Format(pattern, static_cast<int>(what.firstNumber + i));
        wxImage image;
        wxString why;
        // An image that cannot be read ends the export: repeating the previous frame (or black)
        // would pass a wrong movie off as the right one.
        if (!LoadFrameImage(name, &image, &why)) {
            if (!wxFileName::FileExists(name) && host->errorHandler)
                host->errorHandler->Error(why);
            codec->ShowError(why);
            break;
        }
        // So does an image of another size: no frame of the movie may be another picture.
        if (image.GetWidth() != width || image.GetHeight() != height) {
            codec->ShowError(wxString::Format("The image %s is %dx%d, but the movie's frames are "
                                              "%dx%d: every image must be of the movie's size.",
                                              name, image.GetWidth(), image.GetHeight(), width,
                                              height));
            break;
        }
        const unsigned char* rgb = image.GetData();
        // wxImage keeps alpha in an array apart from the packed RGB bytes, and GetAlpha may be
        // asked only if there is one. Images without it are written as fully opaque, 255.
        const unsigned char* a = image.HasAlpha() ? image.GetAlpha() : nullptr;
        unsigned char* dst = frame.get();
        const uint64_t pixels = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
        // Turns RGB into BGRA: a pixel 10, 20, 30 without alpha is stored as 30, 20, 10, 255. The
        // bounds rest on the size check above; a smaller image would be read past its end.
        for (uint64_t p = 0; p < pixels; ++p) {
            dst[4 * p + 0] = rgb[3 * p + 2];
            dst[4 * p + 1] = rgb[3 * p + 1];
            dst[4 * p + 2] = rgb[3 * p + 0];
            dst[4 * p + 3] = a ? a[p] : 255;
        }
        if (say.developerLines)
            OutputLog(L"\n Will add %d images !", 1);
        update();
        if (run.WriteFrame() && say.developerLines)
            OutputLog(L"\n Wrote frames !");
        if (say.progress)
            say.progress(i + 1, what.frameCount);
    }

    FinishSession(host, codec, run);
    return false;
}

// The record stays the caller's, while the codec info is made here and freed with the session.
// True is answered only when a buffer cannot be had; later failures are found in the last result.
bool fakeHostExport(ovtHost* host, ovtOptionsSealed* record, void* window,
                    const ovtFakeExport& what)
{
    LastResult() = ovtDesktopResult();
    const ovtDriverOutput& say = what.output;
    wxCodec* codec = ovtExportRun::NewSession(host, window);
    wxCodecInfo* info = new wxCodecInfo();
    codec->info = info;
    ovtExportRun run(host, codec);
    // A record is never used unchecked: out-of-range values go back to their defaults.
    ovtOS_ToCodecInfo(record, info, false);
    wxCodecInfo_Default(info, false);
    wxCodecInfo_SetInfo(info);

    *info->frameRate = Fraction64(what.rateNum, what.rateDen);
    info->fps = info->frameRate->ToFloat();
    info->deepSource = what.deep;
    info->deepHost = what.deep;
    info->hasAudio = what.audio;
    info->hasVideo = 1;
    info->alphaCapable = what.alpha;
    info->exportAlpha = what.alpha;
    info->width = what.width;
    info->height = what.height;
    info->frameCount = what.frameCount;
    info->fieldOrder = what.fieldOrder;
    *info->timecodeStart = Fraction64(what.timecodeNum, what.timecodeDen);
    info->deepOutput = info->deepSource;
    info->bytesPerSample = 2;
    info->channels = 2;
    info->sampleType = 2;
    info->sampleRate = what.sampleRate;

    const uint64_t w = static_cast<uint64_t>(std::max(what.width, 0));
    const uint64_t h = static_cast<uint64_t>(std::max(what.height, 0));
    // Four channels, of 16 bits each when deep and 8 bits otherwise.
    const uint64_t bytesPerPixel = what.deep ? 8 : 4;
    const uint64_t rowBytes = w * bytesPerPixel;
    Block frame = Allocate(rowBytes * h);
    // Room for one sound block: 512 samples of 2 channels at 2 bytes each.
    Block audio = Allocate(2048);
    if (!frame || !audio) {
        DropSession(host, codec);
        return true;
    }
    const PIXEL_FORMAT format = what.deep ? PIXEL_FORMAT_RGBA64 : PIXEL_FORMAT_ARGB;
    auto update = [&]() {
        codec->UpdatePxConv(w, h, static_cast<int64_t>(rowBytes), 1,
                            reinterpret_cast<char*>(frame.get()), false, false, false, format,
                            PIXEL_FORMAT_NONE);
    };
    update();

    ovtOS_ToCodecInfo(record, info, false);
    wxCodecInfo_Default(info, false);
    // The output path follows the reference record when the caller gives one.
    const bool launchFailed =
        !run.Begin(what.outputPath, what.projectPath, what.pathRecord) || !run.StartVideo();

    // The picture is the same ramp in every frame but for its last channel, which counts the
    // frames: the ramp is drawn once, each frame only sets that channel.
    for (uint64_t y = 0; y < h; ++y) {
        for (uint64_t x = 0; x < w; ++x) {
            if (what.deep) {
                uint16_t* p = reinterpret_cast<uint16_t*>(frame.get() + y * rowBytes) + 4 * x;
                // Deep values run from 0 to 32768, not 65535. This diagonal ramp gives 16384 at x
                // + y = 1500, reaches full scale at 3000 and is held there for larger frames.
                p[0] = static_cast<uint16_t>(
                    (x + y) * 32768 / 3000 > 32768 ? 32768 : (x + y) * 32768 / 3000);
                p[1] = static_cast<uint16_t>(x * 32768 / std::max<uint64_t>(w, 1));
                p[2] = static_cast<uint16_t>(y * 32768 / std::max<uint64_t>(h, 1));
            } else {
                unsigned char* p = frame.get() + y * rowBytes + 4 * x;
                // Whole-number division keeps the ramp just below the top: at a width of 1920 the
                // last column gives 1919 * 255 / 1920 = 254.
                p[0] = static_cast<unsigned char>(x * 255 / std::max<uint64_t>(w, 1));
                p[1] = static_cast<unsigned char>(x * 255 / std::max<uint64_t>(w, 1));
                p[2] = static_cast<unsigned char>(y * 255 / std::max<uint64_t>(h, 1));
            }
        }
    }
    // The divisor for the frame counter, at least 10, so that a very short movie changes in small
    // steps. Of 48 frames, number 24 gets 24 * 255 / 48 = 127, or 16384 when deep; the second of 2
    // frames gets 255 / 10 = 25.
    const uint64_t frames = static_cast<uint64_t>(std::max(what.frameCount, 10L));
    const uint64_t pixels = w * h;
    for (long i = 0; !launchFailed && i < what.frameCount && !run.Stopped(); ++i) {
        const uint64_t counted = static_cast<uint64_t>(i);
        if (what.deep) {
            uint16_t* p = reinterpret_cast<uint16_t*>(frame.get());
            const uint16_t value = static_cast<uint16_t>(counted * 32768 / frames);
            for (uint64_t k = 0; k < pixels; ++k)
                p[4 * k + 3] = value;
        } else {
            unsigned char* p = frame.get();
            const unsigned char value = static_cast<unsigned char>(counted * 255 / frames);
            for (uint64_t k = 0; k < pixels; ++k)
                p[4 * k + 3] = value;
        }
        if (say.developerLines)
            OutputLog(L"\n Will add %d images !", 1);
        update();
        if (run.WriteFrame() && say.developerLines)
            OutputLog(L"\n Wrote frames !");
        if (say.progress)
            say.progress(i + 1, what.frameCount);
    }

    if (!launchFailed && what.audio && !run.Stopped()) {
        // Rounded down, but the loop below runs to `blocks` inclusive, so the sound lasts slightly
        // longer than the picture. 50 frames at 25 a second and 48000 samples a second give 187.5,
        // so 188 blocks or 96256 samples are written for 96000.
        const long blocks = static_cast<long>(
            std::floor(static_cast<double>(what.frameCount) / info->fps * what.sampleRate / 512.0));
        int16_t* samples = reinterpret_cast<int16_t*>(audio.get());
        for (long b = 0; b <= blocks && !run.Stopped(); ++b) {
            for (int k = 0; k < 512; ++k) {
                // Time is counted from the start of the movie, not of the block, so the waves join
                // without a jump between blocks.
                const double t = static_cast<double>(512 * b + k) / what.sampleRate;
                auto clamp16 = [](double v) {
                    long s = static_cast<long>(v);
                    return static_cast<int16_t>(std::min(32767L, std::max(-32768L, s)));
                };
                // Both channels rise in pitch, at different speeds: the left at about 220 * t
                // hertz, the right at about 120.5 * t * t. After 2 seconds that is near 440 and
                // 482 hertz, which tells the channels apart.
                samples[2 * k] = clamp16(31000.0 * std::cos(3.14 * t * t * 220.0));
                samples[2 * k + 1] = clamp16(30000.0 * std::cos(3.14 * t * t * t * 482.0 / 6.0));
            }
            if (say.developerLines)
                OutputLog(L"\nAjout de %d samples sonores ! ", 512);
            // A refused block is the session's error: run.Stopped() ends the loop on it.
            (void)codec->WriteSound(
                samples, 512, static_cast<uint64_t>(info->channels) * info->bytesPerSample * 512);
        }
    }

    FinishSession(host, codec, run);
    return false;
}

// Without a reference the frames are deep; codec family 1 gets 8-bit ones, as in the main of
// ovelta_export.cpp. The reference is passed on as the record that the output path follows.
bool fakeHostTest(ovtHost* host, ovtOptionsSealed* record, wxCodecInfo* reference, void* window)
{
    ovtFakeExport what;
    what.deep = !reference || reference->codecFamily != 1;
    wxString documents = wxStandardPaths::Get().GetDocumentsDir();
    what.outputPath =
        (documents + wxFileName::GetPathSeparator() + "ovelta-fake-host.mov").ToStdWstring();
    what.pathRecord = reference;
    return fakeHostExport(host, record, window, what);
}

// Lenient where ParseCommandLine is strict: unaccepted arguments are reported and skipped. A key
// starting with "--" stores "1"; any other takes the next argument as its value, even one that
// starts with a dash, and stores nothing if it comes last. For example, "-out a.mov --alpha" gives
// two entries.
void parseArgs(const std::vector<std::wstring>& args, const std::vector<std::wstring>& accepted,
               std::map<std::wstring, std::wstring>& out)
{
    out.clear();
    std::vector<std::wstring> left = accepted;
    size_t i = 0;
    while (i < args.size()) {
        const std::wstring& key = args[i];
        auto it = std::find(left.begin(), left.end(), key);
        if (it == left.end()) {
            if (key.empty())
                std::fprintf(stderr, "empty argument\n");
            else
                std::printf("%s is not an accepted argument\n", wxString(key).utf8_str().data());
            ++i;
            continue;
        }
        // Each accepted entry is used up by its first match, so a repeated key is reported as not
        // accepted, and its value is then examined as a key in turn.
        left.erase(it);
        if (key.size() >= 2 && key[0] == L'-' && key[1] == L'-') {
            out[key] = L"1";
            ++i;
            continue;
        }
        if (i + 1 < args.size() && out.find(key) == out.end())
            out[key] = args[i + 1];
        i += 2;
    }
    std::fflush(stdout);
}

// Null gives an empty string, and so do bytes that are not valid UTF-8. ParseCommandLine relies on
// the latter to detect bad text: a non-empty input with an empty result.
std::wstring ConvertCharToWString(const char* text)
{
    if (!text)
        return std::wstring();
    return wxString::FromUTF8(text).ToStdWstring();
}

void CheckDirectoryExistsAndPermissionsToWrite(ovtHost* host, const std::wstring& path)
{
    const wxString folder = wxFileName(wxString(path)).GetPath(wxPATH_GET_VOLUME);
    // An empty folder means a bare file name, for which there is nothing to create.
    if (folder.empty() || wxFileName::DirExists(folder))
        return;
    bool made;
    {
        wxLogNull quiet;
        // Creates missing parent folders as well; the mode is still reduced by the process's
        // umask. The caller gets no answer: a failure is reported through the error handler, if
        // there is one.
        made = wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    }
    if (made) {
        std::fprintf(stderr,
                     "The following output folder didn't exists and had to be created : %s\n",
                     folder.utf8_str().data());
    } else if (host && host->errorHandler) {
        host->errorHandler->Error(
            "The following output folder doesn't exists and cannot be created : " + folder);
    }
}

bool ovtDumpFileAsByteArray(const wxString& input, const wxString& output,
                            const wxString& arrayName)
{
    wxLogNull quiet;
    // Opened before the output, so that a missing input neither creates nor empties the output
    // file.
    wxFileInputStream in(input);
    if (!in.IsOk())
        return false;
    wxFileOutputStream outFile(output);
    if (!outFile.IsOk())
        return false;
    wxTextOutputStream text(outFile);
    text << "static const unsigned char " << arrayName << "[] = {\n";
    unsigned long count = 0;
    unsigned char buffer[4096];
    while (!in.Eof()) {
        in.Read(buffer, sizeof buffer);
        // The last block is usually shorter than the buffer, so the count read decides. Zero ends
        // the loop when the file is empty or its length is an exact multiple of 4096.
        const size_t n = in.LastRead();
        if (n == 0)
            break;
        for (size_t k = 0; k < n; ++k) {
            if (count)
                text << ",";
            // Starts a new line after every 20 bytes. The comma is written first, so byte 21
            // follows a comma and a line break, and the last byte has no comma after it.
            if (count && count % 20 == 0)
                text << "\n";
            text << wxString::Format("0x%.2X", buffer[k]);
            ++count;
        }
    }
    text << "};\n";
    return true;
}

// The developer routines answer nothing: a file that cannot be opened leaves no output file, which
// is all the developer needs to see.
void genlogo() { (void)ovtDumpFileAsByteArray("logo.png", "logo_png.h", "logo_png"); }

void colorspace()
{
    (void)ovtDumpFileAsByteArray("colorspace.png", "colorspace_png.h", "colorspace_png");
}

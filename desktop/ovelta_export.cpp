// ovelta-export: runs one export from a shell, without any host application.
//   ovelta-export [-encodingParamsID <Base64 record>] -out movie.mov
//                 [-in 'frames/%04d.png' -first 1] [-frames 48] [-size 1920x1080]
//                 [-rate 24000/1001] [--alpha]
// Without -in the frames and a stereo tone are generated. Exit codes: 0 the movie is written,
// 1 the export failed, 2 usage or settings refused, 128 + signal when interrupted (SIGHUP 129,
// SIGINT 130, SIGQUIT 131, SIGTERM 143): the encoders are stopped and nothing of the export is
// left behind. A stop signal the program was started with ignored stays ignored.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <wx/filename.h>

#include "bvPathUtils.h"
#include "bvStart.h"
#include "bvStopSignals.h"
#include "kzErrorHandler.h"
#include "ovtDesktopExport.h"
#include "ovtHost.h"
#include "ovtInterrupt.h"
#include "ovtOptionsSealed.h"
#include "wxCodecInfo.h"
#include "wxUI/bvWXUtils.h"

namespace {

const char* const kUsage =
    "usage: ovelta-export [-encodingParamsID <Base64 record>] -out <movie>\n"
    "                     [-in <name pattern with one integer field, e.g. frames/%04d.png> -first <n>]\n"
    "                     [-frames <count>] [-size <width>x<height>] [-rate <num>[/<den>]] [--alpha]\n";

constexpr long kMaxSide = 32768;
constexpr long kMaxRateTerm = 1000000;
// The frame rates the hosts and the exporter's own custom rate accept.
constexpr long kMinFramesPerSecond = 1;
constexpr long kMaxFramesPerSecond = 999;

constexpr int kExitUsage = 2;

int Usage(const std::string& why)
{
    std::fprintf(stderr, "ovelta-export: %s\n%s", why.c_str(), kUsage);
    return kExitUsage;
}

std::string Narrow(const std::wstring& w) { return std::string(wxString(w).utf8_str().data()); }

bool ParseLong(const std::wstring& text, long* value)
{
    wchar_t* end = nullptr;
    errno = 0;
    const long v = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || errno || !end || *end)
        return false;
    *value = v;
    return true;
}

// A whole number from `low` to `high`: the drivers take ints, and a number narrowed on the way
// would silently become another one.
bool ParseInRange(const std::wstring& text, long low, long high, long* value)
{
    long v = 0;
    if (!ParseLong(text, &v) || v < low || v > high)
        return false;
    *value = v;
    return true;
}

// Two numbers joined by `separator`, each from `low` to `high`.
bool ParsePair(const std::wstring& text, wchar_t separator, long low, long high, long* a, long* b,
               bool secondOptional)
{
    const size_t at = text.find(separator);
    if (at == std::wstring::npos) {
        if (!secondOptional)
            return false;
        *b = 1;
        return ParseInRange(text, low, high, a);
    }
    return ParseInRange(text.substr(0, at), low, high, a) &&
           ParseInRange(text.substr(at + 1), low, high, b);
}

void UseUtf8Ctype()
{
    const char* set = std::setlocale(LC_CTYPE, "");
    const char* codeset = set ? nl_langinfo(CODESET) : nullptr;
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The command line, strictly: every option known, given once, with its value. A mistyped option
// must not turn into an export with default settings.
bool ParseCommandLine(int argc, char** argv, std::map<std::wstring, std::wstring>& opt,
                      std::string& problem)
{
    static const std::vector<std::string> kValueOptions = {
        "-encodingParamsID", "-out", "-in", "-first", "-frames", "-size", "-rate"};
    static const std::vector<std::string> kFlags = {"--alpha"};
    for (int i = 1; i < argc; ++i) {
        const std::string key = argv[i];
        const bool flag = std::find(kFlags.begin(), kFlags.end(), key) != kFlags.end();
        const bool valued =
            std::find(kValueOptions.begin(), kValueOptions.end(), key) != kValueOptions.end();
        if (!flag && !valued) {
            problem =
                (key.empty() || key[0] != '-' ? "unexpected argument '" : "unknown option '") +
                key + "'";
            return false;
        }
        const std::wstring wideKey = ConvertCharToWString(key.c_str());
        if (opt.count(wideKey)) {
            problem = key + " is given twice";
            return false;
        }
        if (flag) {
            opt[wideKey] = L"1";
            continue;
        }
        if (i + 1 >= argc) {
            problem = key + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        const std::wstring wideValue = ConvertCharToWString(value);
        // Paths and texts travel as Unicode inside the engine: bytes that are not UTF-8 would
        // silently become an empty value.
        if (*value && wideValue.empty()) {
            problem = "the value of " + key + " is not valid UTF-8 text";
            return false;
        }
        opt[wideKey] = wideValue;
    }
    return true;
}

// SIGINT and SIGTERM, and SIGHUP (the terminal or the ssh session went) and SIGQUIT, are taken by
// a thread of their own, so the export's threads never see them: the request stops the encoders
// and the export then ends on its error road, cleaning up. One the program was started with
// ignored (`nohup`) is left ignored and stops nothing. Answers 0, or the error number when that
// thread cannot be started.
int WatchStopSignals()
{
    const std::vector<int> taken = bvStopSignalsToTake();
    if (taken.empty())
        return 0;
    sigset_t set;
    sigemptyset(&set);
    for (int sig : taken)
        sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread watcher;
    const int error = bvStartThread(watcher, [set]() {
        int sig = 0;
        while (sigwait(&set, &sig) == 0)
            ovtRequestInterrupt(sig);
    });
    if (error == 0)
        watcher.detach();
    return error;
}

// Whether a record needed correction: its values as read against the same after clamping.
bool RecordHadBadValues(ovtOptionsSealed* record)
{
    wxCodecInfo raw, clamped;
    ovtOS_ToCodecInfo(record, &raw, false);
    ovtOS_ToCodecInfo(record, &clamped, false);
    wxCodecInfo_Default(&clamped, false);
    ovtOptionsSealed a, b;
    std::memset(&a, 0, sizeof a);
    std::memset(&b, 0, sizeof b);
    ovtOS_FromCodecInfo(&raw, &a);
    ovtOS_FromCodecInfo(&clamped, &b);
    return std::memcmp(&a, &b, sizeof a) != 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before any thread starts, so that every thread inherits the blocked signals. An export that
    // could not be stopped cleanly does not begin.
    if (const int error = WatchStopSignals()) {
        std::fprintf(stderr,
                     "ovelta-export: the thread that watches for stop signals could not be "
                     "started: %s\n",
                     bvStartErrorText(error).c_str());
        return 1;
    }
    UseUtf8Ctype();
    std::map<std::wstring, std::wstring> opt;
    std::string problem;
    if (!ParseCommandLine(argc, argv, opt, problem))
        return Usage(problem);

    if (!opt.count(L"-out") || opt[L"-out"].empty())
        return Usage("-out is required");
    long frames = 48, first = 1, width = 1920, height = 1080, rateNum = 25, rateDen = 1;
    // Images are exported at their own size unless -size says otherwise.
    if (opt.count(L"-in") && !opt.count(L"-size"))
        width = height = 0;
    if (opt.count(L"-frames") && !ParseInRange(opt[L"-frames"], 1, INT_MAX, &frames))
        return Usage("-frames needs a count of 1 or more, at most " + std::to_string(INT_MAX));
    if (opt.count(L"-first") && !ParseInRange(opt[L"-first"], 0, INT_MAX, &first))
        return Usage("-first needs a frame number from 0 to " + std::to_string(INT_MAX));
    // Every frame's number is formatted as an int.
    if (first > INT_MAX - (frames - 1))
        return Usage("-first and -frames give frame numbers beyond " + std::to_string(INT_MAX));
    if (opt.count(L"-size") && !ParsePair(opt[L"-size"], L'x', 1, kMaxSide, &width, &height, false))
        return Usage("-size needs <width>x<height>, each 1 to " + std::to_string(kMaxSide));
    // A rate no host or codec takes would make a movie of absurd length: at 1/1000000 two frames
    // last 23 days, and the sound is written for all of it.
    if (opt.count(L"-rate") &&
        (!ParsePair(opt[L"-rate"], L'/', 1, kMaxRateTerm, &rateNum, &rateDen, true) ||
         rateNum < kMinFramesPerSecond * rateDen || rateNum > kMaxFramesPerSecond * rateDen))
        return Usage("-rate needs <num> or <num>/<den>, each 1 to " + std::to_string(kMaxRateTerm) +
                     ", giving " + std::to_string(kMinFramesPerSecond) + " to " +
                     std::to_string(kMaxFramesPerSecond) + " frames a second");
    const bool alpha = opt.count(L"--alpha") != 0;
    const bool fromImages = opt.count(L"-in") != 0;
    if (!fromImages && opt.count(L"-first"))
        return Usage("-first goes with -in");
    std::wstring refused;
    if (fromImages && !ovtCheckFramePattern(opt[L"-in"], &refused))
        return Usage(Narrow(refused));

    ovtOptionsSealed record;
    if (opt.count(L"-encodingParamsID")) {
        std::wstring text = opt[L"-encodingParamsID"];
        if (!ovtOS_FromEPWSTR(&text, &record))
            return Usage("-encodingParamsID is not a valid encoding record");
        if (RecordHadBadValues(&record))
            std::fprintf(stderr, "ovelta-export: note: the encoding record holds values out of "
                                 "range; their defaults are used instead\n");
    } else {
        std::memset(&record, 0, sizeof record);
        ovtOS_Default(&record);
        ovtOS_SetSlot(&record, OVT_OS_WAS_RESET, 0);
        ovtOS_ChangePluginExt(&record, OVT_PLUGIN_MOV);
        ovtOS_ChangeHost(&record, OVT_HOST_DESKTOP);
        ovtOS_Seal(&record);
    }

    wxStart(false, false, true, false, "Ovelta", "Brenvik");
    ovtHost* host = new ovtHost(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, true, true);
    if (!host->settingsProblem.empty())
        std::fprintf(stderr, "ovelta-export: %s\n", Narrow(host->settingsProblem).c_str());

    wxCodecInfo* info = new wxCodecInfo();
    ovtOS_ToCodecInfo(&record, info, false);
    wxCodecInfo_Default(info, false);
    wxCodecInfo_SetInfo(info);

    wxString out = wxString(opt[L"-out"]);
    {
        wxFileName name(out);
        name.MakeAbsolute();
        out = name.GetFullPath();
    }
    // A path naming a folder is refused by the export itself; nothing is created for it first.
    if (!PathNamesFolder(out))
        CheckDirectoryExistsAndPermissionsToWrite(host, out.ToStdWstring());

    // One progress line, on a terminal only: the drivers' developer lines stay in the developer
    // routine.
    ovtDriverOutput say;
    say.developerLines = false;
    const bool terminal = isatty(STDERR_FILENO) == 1;
    bool progressShown = false;
    if (terminal)
        say.progress = [&progressShown](long written, long total) {
            std::fprintf(stderr, "\rovelta-export: frame %ld of %ld", written, total);
            std::fflush(stderr);
            progressShown = true;
        };

    bool refusedRun;
    if (fromImages) {
        info->hasVideo = 1;
        info->hasAudio = 0;
        ovtImageExport what;
        what.width = static_cast<int>(width);
        what.height = static_cast<int>(height);
        what.rateNum = static_cast<int>(rateNum);
        what.rateDen = static_cast<int>(rateDen);
        what.frameCount = frames;
        what.firstNumber = static_cast<int>(first);
        what.alpha = alpha;
        what.namePattern = opt[L"-in"];
        what.outputPath = out.ToStdWstring();
        what.output = say;
        refusedRun = ovtImageSequenceExport(host, info, what);
        info = nullptr;  // the driver owned it
    } else {
        ovtFakeExport what;
        what.width = static_cast<int>(width);
        what.height = static_cast<int>(height);
        what.rateNum = static_cast<int>(rateNum);
        what.rateDen = static_cast<int>(rateDen);
        what.frameCount = frames;
        what.deep = info->codecFamily != 1;
        what.alpha = alpha;
        what.outputPath = out.ToStdWstring();
        what.output = say;
        refusedRun = fakeHostExport(host, &record, nullptr, what);
        delete info;
    }
    if (progressShown)
        std::fputc('\n', stderr);

    const ovtDesktopResult& result = ovtLastDesktopResult();
    const bool logWritten = result.logWritten;
    const int code = ovtDesktopExitCode(result, refusedRun);
    if (code > 128) {
        const int sig = code - 128;
        const char* name = strsignal(sig);
        std::fprintf(stderr,
                     "ovelta-export: interrupted by signal %d (%s); the export was "
                     "abandoned\n",
                     sig, name ? name : "?");
    } else if (refusedRun) {
        std::fprintf(stderr, "ovelta-export: the export could not start\n");
    } else if (result.failed) {
        std::fprintf(stderr, "ovelta-export: the export failed: %s\n",
                     Narrow(result.error).c_str());
    } else {
        std::printf("\nMovie: %s\n", Narrow(result.outputPath).c_str());
    }
    if (!refusedRun) {
        if (logWritten)
            std::printf("Session log: %s\n", Narrow(result.logPath).c_str());
        else if (!result.logProblem.empty())
            // The movie is complete all the same when the export succeeded.
            std::fprintf(stderr, "ovelta-export: %s%s\n", code == 0 ? "warning: " : "",
                         Narrow(result.logProblem).c_str());
        else if (code == 0)
            std::printf(
                "Session log: %s (not written: it is written on errors, or always with writeLog=1 in "
                "Config.ini)\n",
                Narrow(result.logPath).c_str());
    }
    delete host;
    wxEnd();
    return code;
}

// ovelta-export: runs one export from a shell, without any host application.
//   ovelta-export [-encodingParamsID <Base64 record>] -out movie.mov
//                 [-in 'frames/%04d.png' -first 1] [-frames 48] [-size 1920x1080]
//                 [-rate 24000/1001] [--alpha]
// Without -in the frames and a stereo tone are generated. Exit code 0 on success, 1 when the
// export recorded an error, 2 on a usage error.
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <langinfo.h>
#include <map>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "kzErrorHandler.h"
#include "ovtDesktopExport.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "wxCodecInfo.h"
#include "wxUI/bvWXUtils.h"

namespace {

const char* const kUsage =
    "usage: ovelta-export [-encodingParamsID <Base64 record>] -out <movie>\n"
    "                     [-in <name pattern with one integer field, e.g. frames/%04d.png> -first <n>]\n"
    "                     [-frames <count>] [-size <width>x<height>] [-rate <num>[/<den>]] [--alpha]\n";

int Usage(const std::string& why)
{
    std::fprintf(stderr, "ovelta-export: %s\n%s", why.c_str(), kUsage);
    return 2;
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

bool ParsePair(const std::wstring& text, wchar_t separator, long* a, long* b, bool secondOptional)
{
    const size_t at = text.find(separator);
    if (at == std::wstring::npos) {
        if (!secondOptional)
            return false;
        *b = 1;
        return ParseLong(text, a);
    }
    return ParseLong(text.substr(0, at), a) && ParseLong(text.substr(at + 1), b);
}

void UseUtf8Ctype()
{
    const char* set = std::setlocale(LC_CTYPE, "");
    const char* codeset = set ? nl_langinfo(CODESET) : nullptr;
    if (!codeset || std::strcmp(codeset, "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

int main(int argc, char** argv)
{
    UseUtf8Ctype();
    std::vector<std::wstring> args;
    for (int i = 1; i < argc; ++i)
        args.push_back(ConvertCharToWString(argv[i]));
    std::map<std::wstring, std::wstring> opt;
    parseArgs(args,
              {L"-encodingParamsID", L"-out", L"-in", L"-first", L"-frames", L"-size", L"-rate",
               L"--alpha"},
              opt);

    if (!opt.count(L"-out") || opt[L"-out"].empty())
        return Usage("-out is required");
    long frames = 48, first = 1, width = 1920, height = 1080, rateNum = 25, rateDen = 1;
    if (opt.count(L"-frames") && (!ParseLong(opt[L"-frames"], &frames) || frames < 0))
        return Usage("-frames needs a count of 0 or more");
    if (opt.count(L"-first") && !ParseLong(opt[L"-first"], &first))
        return Usage("-first needs a number");
    if (opt.count(L"-size") && (!ParsePair(opt[L"-size"], L'x', &width, &height, false) ||
                                width <= 0 || height <= 0 || width > 32768 || height > 32768))
        return Usage("-size needs <width>x<height>, each 1 to 32768");
    if (opt.count(L"-rate") &&
        (!ParsePair(opt[L"-rate"], L'/', &rateNum, &rateDen, true) || rateNum <= 0 ||
         rateDen <= 0 || rateNum > 1000000 || rateDen > 1000000))
        return Usage("-rate needs <num> or <num>/<den>, both positive");
    const bool alpha = opt.count(L"--alpha") != 0;
    const bool fromImages = opt.count(L"-in") != 0;
    std::wstring refused;
    if (fromImages && !ovtCheckFramePattern(opt[L"-in"], &refused))
        return Usage(Narrow(refused));

    ovtOptionsSealed record;
    if (opt.count(L"-encodingParamsID")) {
        std::wstring text = opt[L"-encodingParamsID"];
        if (!ovtOS_FromEPWSTR(&text, &record))
            return Usage("-encodingParamsID is not a valid encoding record");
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
    CheckDirectoryExistsAndPermissionsToWrite(host, out.ToStdWstring());

    bool refusedRun;
    if (fromImages) {
        info->hasVideo = 1;
        info->hasAudio = 0;
        refusedRun = OveltaDesktopHost(host, info, L"", L"", static_cast<int>(width),
                                       static_cast<int>(height), static_cast<int>(rateNum),
                                       static_cast<int>(rateDen), frames, static_cast<int>(first),
                                       alpha, 0, opt[L"-in"], L"", out.ToStdWstring(), L"");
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
        refusedRun = fakeHostExport(host, &record, nullptr, what);
        delete info;
    }

    const ovtDesktopResult& result = ovtLastDesktopResult();
    int code = 0;
    if (refusedRun) {
        std::fprintf(stderr, "ovelta-export: the export could not start\n");
        code = 1;
    } else {
        std::printf("\nMovie: %s\n", Narrow(result.outputPath).c_str());
        if (wxFileName::FileExists(wxString(result.logPath)))
            std::printf("Session log: %s\n", Narrow(result.logPath).c_str());
        else
            std::printf(
                "Session log: %s (not written: it is written on errors, or always with writeLog=1 in "
                "Config.ini)\n",
                Narrow(result.logPath).c_str());
        if (result.failed) {
            std::fprintf(stderr, "ovelta-export: the export failed: %s\n",
                         Narrow(result.error).c_str());
            code = 1;
        }
    }
    delete host;
    wxEnd();
    return code;
}

#include "TestFFmpeg.h"

#include <cstdlib>

#include <wx/filefn.h>
#include <wx/strconv.h>

#include "ListenFFmpegThread.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"

TestFFmpeg* TestFFmpeg::instance = nullptr;
std::mutex TestFFmpeg::instanceMutex;

namespace {

const wchar_t kExecutableName[] = L"fftorlin";
const wchar_t kSharedFolder[] = L"/opt/Brenvik/Ovelta/";

bool IsDigit(wxUniChar c) { return c >= L'0' && c <= L'9'; }

// Each version part is kept well below the point where the combined number could overflow.
const std::int64_t kPartLimit = 999999;

// Compares versions part by part as numbers; 4.1-50 is older than 4.1-103.
bool AtLeast(const std::int64_t have[4], const std::int64_t need[4])
{
    for (int i = 0; i < 4; ++i) {
        if (have[i] != need[i])
            return have[i] > need[i];
    }
    return true;
}

}  // namespace

wxString FFmpegVersionFromBanner(const wxString& firstLine, std::int64_t parts[4], int* dotsCounted)
{
    for (int i = 0; i < 4; ++i)
        parts[i] = 0;
    if (dotsCounted)
        *dotsCounted = 0;
    wxString line = firstLine;
    line.Replace(L"-", L".");

    // The version is the first dotted number: digits, a dot, a digit. Words and lone numbers
    // before it (a year, a build counter) are not a version.
    const size_t length = line.length();
    size_t start = wxString::npos;
    for (size_t i = 0; i < length;) {
        if (!IsDigit(line[i])) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < length && IsDigit(line[end]))
            ++end;
        if (end + 1 < length && line[end] == L'.' && IsDigit(line[end + 1])) {
            start = i;
            break;
        }
        i = end;
    }
    if (start == wxString::npos)
        return wxString();

    // At most 20 characters and four dots.
    wxString text;
    int dots = 0;
    for (size_t i = start; i < length && text.length() < 20; ++i) {
        wxUniChar c = line[i];
        if (c == L'.') {
            if (dots == 4)
                break;
            ++dots;
        } else if (!IsDigit(c)) {
            break;
        }
        text += c;
    }
    if (dotsCounted)
        *dotsCounted = dots;
    if (!text.empty() && text.Last() == L'.')
        text.RemoveLast();

    int part = 0;
    for (size_t i = 0; i < text.length() && part < 4; ++i) {
        if (text[i] == L'.') {
            ++part;
            continue;
        }
        if (parts[part] < kPartLimit)
            parts[part] = parts[part] * 10 + (text[i].GetValue() - L'0');
        if (parts[part] > kPartLimit)
            parts[part] = kPartLimit;
    }
    return text;
}

std::int64_t FFmpegVersionNumber(const std::int64_t parts[4], int dots, std::int64_t base)
{
    const std::int64_t major = parts[0] * base * base * base + parts[1] * base * base;
    if (dots == 3)
        return major + parts[2];
    return major + parts[2] * base + parts[3];
}

TestFFmpeg* TestFFmpeg::getInstance(wxString folder, kzErrorHandler* parent)
{
    std::lock_guard<std::mutex> lock(instanceMutex);
    if (!instance)
        instance = new TestFFmpeg(folder, parent);
    return instance;
}

TestFFmpeg::TestFFmpeg(wxString folder, kzErrorHandler* parent)
    : errorHandler(new kzErrorHandler(parent, "Ovelta Error")), localFolder(folder),
      minimumVersionText(L"4.1-103")
{
}

TestFFmpeg::~TestFFmpeg() { delete errorHandler; }

bool TestFFmpeg::findFFmpeg(bool)
{
    std::lock_guard<std::recursive_mutex> lock(searchMutex);
    if (searched)
        return found;
    searched = 1;
    found = 0;
    usable = 0;
    startFailure.clear();

    bool ok = testBothFFmpeg(localFolder, L"Local", false);
    if (!ok && startFailure.empty()) {
        // The system's search path, absolute folders only: an empty or relative entry would make
        // the working directory choose the program.
        const char* path = std::getenv("PATH");
        wxString entries = path ? wxString(path, wxConvLibc) : wxString();
        size_t pos = 0;
        while (!ok && startFailure.empty() && pos <= entries.length()) {
            size_t end = entries.find(L':', pos);
            if (end == wxString::npos)
                end = entries.length();
            wxString folder = entries.substr(pos, end - pos);
            pos = end + 1;
            if (folder.empty() || folder[0] != L'/')
                continue;
            if (folder.Last() != L'/')
                folder += L'/';
            ok = testBothFFmpeg(folder, L"OS", false);
        }
    }
    if (!ok && startFailure.empty()) {
        wxString shared = kSharedFolder;
        // The last place: whether it passed is in `found`, answered below.
        (void)testBothFFmpeg(shared, L"Default MediaCore", false);
    }

    if (!startFailure.empty())
        searched = 0;
    lastProbePath = probePath;
    EscapePathString(foundFolder + kExecutableName, executablePath, false);
    return found;
}

bool TestFFmpeg::testBothFFmpeg(wxString& folder, wxString label, bool)
{
    std::lock_guard<std::recursive_mutex> lock(searchMutex);
    wxString description;
    bool result = retrieveFFmpegVersionDescription(folder, description, false);
    versionDescription = description;
    usable = result ? 1 : 0;
    if (result) {
        found = 1;
        locationDescription = label + L" (" + folder + L")";
    }
    return result;
}

bool TestFFmpeg::retrieveFFmpegVersionDescription(wxString& folder, wxString& description, bool)
{
    std::lock_guard<std::recursive_mutex> lock(searchMutex);
    wxString path = folder + kExecutableName;
    const bool exists = wxFileExists(path);
    // Execute bits only: the encoder never becomes writable by others.
    // A file that stays without them fails the probe below, which is the answer that counts.
    if (exists)
        (void)SetFileInExecutableMode(path);
    description = path + L" wasn't found or doesn't work";
    EscapePathString(path, probePath, false);
    versionOk = 0;

    wxString output;
    if (!exists) {
        output = L"file doesn't exists !";
    } else {
        kzErrorHandler probeErrors(errorHandler, "Ovelta Error");
        probeErrors.warnOnly = 1;
        ListenFFmpegThread probe(&probeErrors, nullptr);
        probe.enabled = 1;
        probe.commandLine = probePath;
        probe.name = L" Test FFmpeg ";
        probe.outputPath = L"C:\\TestFFmpeg.mp4";
        // An encoder that cannot be run or heard prints no banner: the check below refuses it.
        const bool notStarted = probe.Launch();
        (void)probe.Wait_();
        if (notStarted && probe.startRefused) {
            // No pipe, thread or process to spare: whether this encoder works is still unknown.
            startFailure = L"The encoder " + path + L" could not be checked: " + probe.startProblem;
            description = startFailure;
            return false;
        }
        for (size_t i = 0; i < probe.errorChunks.size() && i < 4; ++i)
            output += probe.errorChunks[i];
    }
    if (output.empty())
        return false;

    const bool runs = output.StartsWith(kExecutableName);
    if (runs)
        foundFolder = folder;
    size_t lineEnd = output.find_first_of(L"\r\n");
    description = lineEnd == wxString::npos ? output : output.substr(0, lineEnd);

    if (runs) {
        std::int64_t parts[4], minimum[4];
        int dots = 0;
        versionText = FFmpegVersionFromBanner(description, parts, &dots);
        FFmpegVersionFromBanner(minimumVersionText, minimum);
        versionNumber = FFmpegVersionNumber(parts, dots, versionBase);
        versionOk = !versionText.empty() && AtLeast(parts, minimum) ? 1 : 0;
    }
    return runs && versionOk;
}

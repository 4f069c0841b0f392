#include "ovtHost.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "bvFileSystem.h"
#include "bvPathUtils.h"
#include "bvStrings.h"
#include "bvWholeFile.h"
#include "kzErrorHandler.h"
#include "ovtSettingsTable.h"
#include "wxUI/bvWXUtils.h"

namespace {

// Keys under a "[General]" header, as many tools write settings files, count as keys of the file
// itself; a key given both ways keeps the value without the header.
void TakeGeneralGroup(wxFileConfig& config)
{
    if (!config.HasGroup("General"))
        return;
    std::vector<std::pair<wxString, wxString>> entries;
    config.SetPath("/General");
    wxString name;
    long index = 0;
    for (bool more = config.GetFirstEntry(name, index); more;
         more = config.GetNextEntry(name, index)) {
        wxString value;
        config.Read(name, &value);
        entries.emplace_back(name, value);
    }
    config.SetPath("/");
    for (const auto& entry : entries)
        if (!config.HasEntry(entry.first))
            config.Write(entry.first, entry.second);
}

const char* const kErrorCaption = "Ovelta Error";

// File-system form of a wide path; empty when the text cannot be encoded.
std::string FsPath(const std::wstring& path)
{
    try {
        return bvString::from_wstring_to_utf8String(path);
    } catch (const std::range_error&) {
        return std::string();
    }
}

bool Exists(const std::string& path)
{
    return !path.empty() && bvFileSystem::doesFilepathExist(path);
}

// Why the name cannot be the settings file (it holds a folder, a pipe, a link that leads nowhere,
// ...); empty when it is a regular file (also through a link) or when nothing has the name.
std::string WhyNotASettingsFile(const std::string& path)
{
    struct stat entry {};
    if (::lstat(path.c_str(), &entry) != 0)
        return std::string();
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return S_ISLNK(entry.st_mode) ? "a link that leads nowhere"
                                      : "something that cannot be examined";
    return bvFileSystem::notAFileText(target.st_mode);
}

// A UTF-8 byte-order mark says "UTF-8" and nothing more: the text after it is decoded as any
// other, instead of being given up whole for one byte that is not UTF-8.
const char kUtf8Mark[] = "\xEF\xBB\xBF";

// Lines without a name ("=value") set nothing, and the configuration parser would stop on them
// with an assertion of the toolkit (a window, on a display): they are left out. The parser ends a
// line at "\n", "\r\n" or a lone "\r", and takes the name from the first non-blank character.
wxString WithoutNamelessLines(const wxString& text)
{
    wxString kept;
    kept.reserve(text.length());
    size_t start = 0;
    while (start < text.length()) {
        size_t end = text.find_first_of("\r\n", start);
        end = end == wxString::npos ? text.length() : end + 1;
        size_t first = start;
        while (first < end && text[first] != '\r' && text[first] != '\n' && wxIsspace(text[first]))
            ++first;
        if (first == end || text[first] != '=')
            kept.append(text, start, end - start);
        start = end;
    }
    return kept;
}

// Reads the settings file into the host; false with *why set when it cannot be read.
bool ReadSettings(ovtHost& host, const std::string& path, std::string* why)
{
    wxLogNull quiet;
    std::string bytes;
    // Read without ever waiting: a pipe or a device put in its place is refused before anything
    // is read from it.
    if (bvFileSystem::readRegularFile(path, bytes, *why) != bvFileSystem::WholeFileRead::Read)
        return false;
    if (bytes.compare(0, sizeof kUtf8Mark - 1, kUtf8Mark) == 0)
        bytes.erase(0, sizeof kUtf8Mark - 1);
    // The whole file is decoded at once (UTF-8, or UTF-16/32 by their byte-order mark): the
    // configuration's own stream reader converts in zero-terminated chunks and would stop at the
    // first zero byte of UTF-16 text.
    const wxString text = WithoutNamelessLines(wxString(bytes.data(), wxConvAuto(), bytes.size()));
    const wxScopedCharBuffer utf8 = text.utf8_str();
    wxMemoryInputStream stream(utf8.data(), utf8.length());
    wxFileConfig config(stream, wxConvUTF8);
    // Values are taken literally: a "$" in a folder name is not an environment variable.
    config.SetExpandEnvVars(false);
    TakeGeneralGroup(config);
    ovtSettings_Read(host, config);
    return true;
}

}  // namespace

ovtHost::ovtHost(BV_PLUGIN plugin, OVT_HOST hostKind, bool skipInit, bool loadSettings,
                 bool createWx)
    : bksHost(plugin, hostKind, skipInit)
{
    if (createWx) {
        errorCaption = kErrorCaption;
        WxCreateErrorHandler();
        ownsGuiSide = 1;
    }
    UpdateHostInfo();
    SetupAfterDerivedHostInfo();
    currentCodec = nullptr;
    configCreated = 0;
    ovtSettings_SetDefaults(*this);
    onlineUpdateCheckLastTimeText.clear();
    if (loadSettings)
        LoadSettingsINI();
}

ovtHost::~ovtHost()
{
    if (ownsGuiSide) {
        WxDeleteErrorHandler();
        ownsGuiSide = 0;
    }
}

void ovtHost::UpdateHostInfo()
{
    buildNumber = OVT_BUILD_NUMBER;
    productName = L"Ovelta";
    versionText = bvString::from_string_to_wstring(OVT_PRODUCT_VERSION);
    fullName = productName + L" " + versionText;
    product = BV_PRODUCT_OVELTA;
    extraDialogHeight = 48;
    changelogFileName = "Changelog_Ovelta.zip";
    changelogEntryName = "Ovelta.txt";
    latestKnownBuild = OVT_BUILD_NUMBER;
    const std::string base = bksSiteBase();
    productUrl = std::wstring(base.begin(), base.end()) + L"/ovelta";
    userGuideUrl = base + "/ovelta/guide#user-guide";
    changelogUrl = base + "/downloads/Changelog_Ovelta.zip";
    contactUrl = base + "/contact";
}

std::wstring ovtHost::GetTimecodesURL() { return GetLocalFolder() + L"Timecodes.ini"; }

void ovtHost::LoadSettingsINI()
{
    // Each load decides afresh whether the file has to be created.
    configCreated = 0;

    const bool started = wxStart(false, false, true, skipOnInit != 0, "Ovelta", "Brenvik");
    SetKestrowFolder();

    delete errorHandler;
    errorHandler = new kzErrorHandler(wxString(GetLogURL()), kErrorCaption);
    // The handler made here belongs to this host whoever created the previous one.
    ownsGuiSide = 1;

    const std::string localFs = FsPath(GetLocalFolder());
    if (!localFs.empty())
        CreateFolderIfMissing(localFs);

    {
        wxLogNull quiet;
        const std::string logFs = FsPath(errorHandler->logFilePath.ToStdWstring());
        if (Exists(logFs))
            unlink(logFs.c_str());  // every load starts a fresh log
    }

    // Exports run without a display: the settings are still read, and the problem is recorded
    // instead of being shown.
    if (wxApp::GetInstance() == nullptr)
        errorHandler->Note("Couldn't start the GUI library; settings were read without it.");

    localFolder = GetLocalFolder();
    configPath = GetFileConfigURL();

    const std::string configFs = FsPath(configPath);
    settingsProblem.clear();
    const std::string notAFile = configFs.empty() ? std::string() : WhyNotASettingsFile(configFs);
    if (!notAFile.empty()) {
        // Nothing is read from it and nothing will be saved over it: it is someone's, not ours.
        settingsProblem = L"The settings file " + configPath + L" is " +
                          bvString::from_string_to_wstring(notAFile) +
                          L", not a file: the default settings are used.";
        errorHandler->Note(wxString(settingsProblem));
    } else if (Exists(configFs)) {
        if (access(configFs.c_str(), W_OK) != 0) {
            // The settings are still read; only saving them will not work, which stops nothing.
            errorHandler->Note(wxString(L"No write access to : ") + wxString(configPath));
            configCreated = 0;
        }
    } else {
        configCreated = 1;
    }

    if (configCreated) {
        SaveConfig();
        firstRun = 1;
    } else {
        std::string unreadable;
        if (notAFile.empty() && !ReadSettings(*this, configFs, &unreadable)) {
            settingsProblem = L"The settings file " + configPath + L" cannot be read (" +
                              bvString::from_string_to_wstring(unreadable) +
                              L"): the default settings are used.";
            errorHandler->Note(wxString(settingsProblem));
        }
        firstRun = version != OVT_SETTINGS_VERSION ? 1 : 0;
    }
    version = OVT_SETTINGS_VERSION;

    if (started)
        wxEnd();
}

bool ovtHost::ReadSettingsFile(const std::string& path, std::string* why)
{
    return ReadSettings(*this, path, why);
}

bool ovtHost::SaveConfig()
{
    std::string content;
    {
        wxLogNull quiet;
        wxMemoryInputStream empty("", 0);
        wxFileConfig config(empty, wxConvAuto());
        config.SetExpandEnvVars(false);
        ovtSettings_Write(*this, config);
        wxMemoryOutputStream out;
        config.Save(out, wxConvAuto());
        content.resize(out.GetLength());
        if (!content.empty())
            out.CopyTo(&content[0], content.size());
    }

    // Written beside the file and renamed over it, so a failed write never leaves a cut file. A
    // settings file the user keeps elsewhere and links to is saved where the link leads; the link
    // stays.
    const std::string named = FsPath(configPath);
    std::string target = named;
    struct stat entry {};
    if (!target.empty() && ::lstat(target.c_str(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
        char* real = ::realpath(target.c_str(), nullptr);
        if (real && ::lstat(real, &entry) == 0)
            target = real;
        std::free(real);
    }
    std::string why;
    if (target.empty()) {
        why = std::strerror(ENOENT);
    } else if (::lstat(target.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode)) {
        // Whatever else has its name (a folder, a pipe, a dangling link) stays as it is.
        why = "it is " + WhyNotASettingsFile(target);
    } else if (::lstat(target.c_str(), &entry) == 0 && access(target.c_str(), W_OK) != 0) {
        // A settings file the user cannot write stays as it is, although the folder would let
        // the rename replace it.
        why = std::strerror(errno);
    } else {
        // A new settings file gets the mode it always had; a replaced one keeps its own.
        bvFileSystem::FileReplacement replacement(target, 0666);
        if (!replacement.opened())
            why = std::strerror(replacement.error());
        else if (!bvFileSystem::writeAll(replacement.descriptor(), content.data(), content.size()))
            why = std::strerror(errno);
        else if (!replacement.commit())
            why = std::strerror(replacement.error());
    }

    saveProblem.clear();
    if (why.empty())
        return true;
    std::wstring where = configPath;
    if (target != named)
        where += L" (a link to " + bvString::from_string_to_wstring(target) + L")";
    saveProblem = L"The settings could not be saved to " + where + L": " +
                  bvString::from_string_to_wstring(why) + L".";
    // Settings that could not be saved must not stop an export: a note, not an error.
    if (errorHandler != nullptr)
        errorHandler->Note(wxString(L"Couldn't write the settings file : ") + wxString(configPath));
    return false;
}

#include "ovtHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "bvFileSystem.h"
#include "bvPathUtils.h"
#include "bvStrings.h"
#include "kzErrorHandler.h"
#include "wxUI/bvWXUtils.h"

namespace {

const wchar_t* const kDefaultFfmpegDir = L"fftorlin should be local to the plugin";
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

// Decimal text to a signed 64-bit value; empty or unreadable text gives 0.
int64_t ParseInt64(const wxString& text)
{
    const std::string s = text.ToStdString();
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    return (errno != 0 || end == s.c_str()) ? 0 : v;
}

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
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
    SetSettingsDefaults();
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
    buildNumber = 506;
    productName = L"Ovelta";
    versionText = bvString::from_string_to_wstring(OVT_PRODUCT_VERSION);
    fullName = productName + L" " + versionText;
    product = BV_PRODUCT_OVELTA;
    extraDialogHeight = 48;
    changelogFileName = "Changelog_Ovelta.zip";
    changelogEntryName = "Ovelta.txt";
    latestKnownBuild = 506;
    const std::string base = bksSiteBase();
    productUrl = std::wstring(base.begin(), base.end()) + L"/ovelta";
    userGuideUrl = base + "/ovelta/guide#user-guide";
    changelogUrl = base + "/downloads/Changelog_Ovelta.zip";
    contactUrl = base + "/contact";
}

void ovtHost::SetSettingsDefaults()
{
    ffmpegCustomDir = false;
    ffmpegDir = kDefaultFfmpegDir;
    writeLog = false;
    openDirEnd = false;
    windowWidth = -1;
    windowHeight = -1;
    version = -1;
    enableXmp = false;
    metadataTimecode = true;
    disableAVX512 = false;
    appendEncodingOptions = false;
    onlineUpdateCheckLastTime = 0;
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
    if (Exists(configFs)) {
        if (access(configFs.c_str(), W_OK) != 0) {
            // The settings are still read; only saving them will not work, which stops nothing.
            errorHandler->Note(wxString(L"No write access to : ") + wxString(configPath));
            configCreated = 0;
        }
    } else {
        configCreated = 1;
    }

    if (!configCreated) {
        wxLogNull quiet;
        std::ifstream in(configFs, std::ios::binary);
        if (in) {
            const std::string bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
            // The whole file is decoded at once (UTF-8, or UTF-16/32 by their byte-order mark):
            // the configuration's own stream reader converts in zero-terminated chunks and would
            // stop at the first zero byte of UTF-16 text.
            const wxString text(bytes.data(), wxConvAuto(), bytes.size());
            const wxScopedCharBuffer utf8 = text.utf8_str();
            wxMemoryInputStream stream(utf8.data(), utf8.length());
            wxFileConfig config(stream, wxConvUTF8);
            // Values are taken literally: a "$" in a folder name is not an environment variable.
            config.SetExpandEnvVars(false);

            config.Read("ffmpegCustomDir", &ffmpegCustomDir, ffmpegCustomDir);
            wxString dir;
            if (config.Read("ffmpegDir", &dir, wxString(ffmpegDir)))
                ffmpegDir = dir.ToStdWstring();
            config.Read("writeLog", &writeLog, writeLog);
            config.Read("openDirEnd", &openDirEnd, openDirEnd);
            long value;
            if (config.Read("windowWidth", &value, static_cast<long>(windowWidth)))
                windowWidth = value;
            if (config.Read("windowHeight", &value, static_cast<long>(windowHeight)))
                windowHeight = value;
            if (config.Read("version", &value, static_cast<long>(version)))
                version = value;
            config.Read("enableXmp", &enableXmp, enableXmp);
            config.Read("metadataTimecode", &metadataTimecode, metadataTimecode);
            config.Read("disableAVX512", &disableAVX512, disableAVX512);
            config.Read("appendEncodingOptions", &appendEncodingOptions, appendEncodingOptions);
            wxString timeText;
            config.Read(
                "onlineUpdateCheckLastTime", &timeText,
                wxString::Format("%lld", static_cast<long long>(onlineUpdateCheckLastTime)));
            onlineUpdateCheckLastTimeText = timeText.ToStdWstring();
            onlineUpdateCheckLastTime = ParseInt64(timeText);
        }
        firstRun = version != OVT_SETTINGS_VERSION ? 1 : 0;
    } else {
        SaveConfig();
        firstRun = 1;
    }
    version = OVT_SETTINGS_VERSION;

    if (started)
        wxEnd();
}

void ovtHost::SaveConfig()
{
    onlineUpdateCheckLastTimeText =
        std::to_wstring(static_cast<long long>(onlineUpdateCheckLastTime));

    std::string content;
    {
        wxLogNull quiet;
        wxMemoryInputStream empty("", 0);
        wxFileConfig config(empty, wxConvAuto());
        config.SetExpandEnvVars(false);
        config.Write("ffmpegCustomDir", ffmpegCustomDir);
        config.Write("ffmpegDir", wxString(ffmpegDir));
        config.Write("writeLog", writeLog);
        config.Write("openDirEnd", openDirEnd);
        config.Write("windowWidth", static_cast<long>(windowWidth));
        config.Write("windowHeight", static_cast<long>(windowHeight));
        config.Write("version", static_cast<long>(version));
        config.Write("enableXmp", enableXmp);
        config.Write("metadataTimecode", metadataTimecode);
        config.Write("disableAVX512", disableAVX512);
        config.Write("appendEncodingOptions", appendEncodingOptions);
        config.Write("onlineUpdateCheckLastTime", wxString(onlineUpdateCheckLastTimeText));
        wxMemoryOutputStream out;
        config.Save(out, wxConvAuto());
        content.resize(out.GetLength());
        if (!content.empty())
            out.CopyTo(&content[0], content.size());
    }

    // Written beside the file and renamed over it, so a failed write never leaves a cut file.
    const std::string target = FsPath(configPath);
    bool ok = false;
    // A settings file the user cannot write stays as it is, although the folder would let the
    // rename replace it.
    const bool locked = Exists(target) && access(target.c_str(), W_OK) != 0;
    if (!target.empty() && !locked) {
        const std::string temp = target + ".tmp" + std::to_string(static_cast<long>(getpid()));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const bool written = WriteAll(fd, content.data(), content.size());
            const bool closed = ::close(fd) == 0;
            ok = written && closed && ::rename(temp.c_str(), target.c_str()) == 0;
            if (!ok)
                ::unlink(temp.c_str());
        }
    }
    // Settings that could not be saved must not stop an export: a note, not an error.
    if (!ok && errorHandler != nullptr)
        errorHandler->Note(wxString(L"Couldn't write the settings file : ") + wxString(configPath));
}

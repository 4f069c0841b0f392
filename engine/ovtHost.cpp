#include "ovtHost.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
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
            TakeGeneralGroup(config);

            ovtSettings_Read(*this, config);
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
            const bool written = bvFileSystem::writeAll(fd, content.data(), content.size());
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

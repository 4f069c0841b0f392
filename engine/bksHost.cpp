/*
 * Works out where a plug-in keeps its files and how it presents itself inside its host program.
 * Free functions derive folders from the loaded module, the environment and the password database,
 * and bksHost combines them with product and host names into paths, titles and colours. The
 * constructor leaves the product name and version empty; they must be filled before the titles are
 * built. The settings and log paths also need SetKestrowFolder to have run, since they are
 * composed afresh from its result on each call.
 */
#include "bksHost.h"

#include <dlfcn.h>
#include <link.h>
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <stdexcept>

#include "bvFileSystem.h"
#include "bvStrings.h"
#include "kzErrorHandler.h"

namespace {

const char* const kMakerName = "Brenvik";
const char* const kDefaultSiteBase = "https://www.brenvik.com";

std::wstring Widen(const std::string& s)
{
    // Paths are raw bytes on this platform and need not be valid UTF-8, so a std::range_error here
    // leads to the second converter instead of reaching the caller.
    try {
        return bvString::from_utf8String_to_wstring(s);
    } catch (const std::range_error&) {
        return qorvan::strToWstr(s);
    }
}

std::string HomeFolder()
{
    // A relative HOME is passed over, because the folders built on it would move with the working
    // directory.
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // pw_dir points into the local buffer, so it is copied into the returned string before the
    // buffer goes. A user without an entry yields 0 with a null result, hence both checks.
    struct passwd pw;
    struct passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr)
        return result->pw_dir;
    return "/tmp";
}

// Path of the file (shared object or program) that holds this code.
std::string ModulePath()
{
    Dl_info info{};
    struct link_map* map = nullptr;
    // The address of a function in this module identifies the object that holds it. For the main
    // program the loader's name is empty, which leads to the /proc lookup below.
    if (dladdr1(reinterpret_cast<void*>(&GetDylibParentFolderPath), &info,
                reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0 &&
        map != nullptr && map->l_name != nullptr && map->l_name[0] != '\0') {
        // A shared object: the loader's name may be relative to the working folder of the load.
        char resolved[PATH_MAX];
        if (realpath(map->l_name, resolved) != nullptr)
            return resolved;
        if (map->l_name[0] == '/')
            return map->l_name;
    }
    // Linked into the program itself.
    char exe[PATH_MAX];
    // readlink writes no terminator, so one byte is held back for it.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string();
    exe[n] = '\0';
    return exe;
}

}  // namespace

std::wstring GetDylibParentFolderPath(BV_PLUGIN)
{
    // Deliverables are plain files here, not bundles: the folder that holds the file is the one
    // the encoder is placed in.
    const std::wstring path = Widen(ModulePath());
    // The slash is kept because callers append names directly: "/opt/x/p.so" gives "/opt/x/".
    const size_t slash = path.rfind(L'/');
    if (slash == std::wstring::npos)
        return std::wstring();
    return path.substr(0, slash + 1);
}

std::wstring bksMakerFolderPath()
{
    std::string base;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset or relative and HOME "/home/u", the result is
    // "/home/u/.config/Brenvik/".
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        base = HomeFolder();
        if (base.empty() || base.back() != '/')
            base += '/';
        base += ".config";
    }
    if (base.empty() || base.back() != '/')
        base += '/';
    return Widen(base + kMakerName + "/");
}

std::string bksSiteBase()
{
    const char* env = std::getenv("OVELTA_SITE_BASE");
    std::string base = (env != nullptr && env[0] != '\0') ? env : kDefaultSiteBase;
    // Trailing slashes go, so a caller can append a path that begins with one.
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}

bksHost::bksHost(BV_PLUGIN plugin, OVT_HOST hostKind, bool skipInit)
{
    encoderFolderName = L"ffmpeg";
    configFileName = L"Config.ini";
    logFileName = L"Log.txt";
    pixelScale = 1.0;
    skipOnInit = skipInit ? 1 : 0;
    pluginFolder = GetDylibParentFolderPath(plugin);
    // The qualified name runs this class's own reset, whatever a derived class defines.
    bksHost::UpdateHostInfo();
    host = hostKind;
    credits.push_back({"wxWidgets", "wxwidgets.org", "https://www.wxwidgets.org"});
}

bksHost::~bksHost() = default;

void bksHost::UpdateHostInfo()
{
    buildNumber = -1;
    productName.clear();
    versionText.clear();
    fullName.clear();
    extraDialogHeight = 0;
}

void bksHost::SetupAfterDerivedHostInfo()
{
    // These defaults stand for a host value that no case below matches.
    hostName = L"Unknown Host";
    isAE = isPPro = isAME = isPremiereFamily = isOtherHost = 0;
    switch (host) {
    case OVT_HOST_AE:
        hostName = L"After Effects";
        isAE = 1;
        break;
    case OVT_HOST_PPRO:
        hostName = L"Premiere Pro";
        isPPro = isPremiereFamily = 1;
        break;
    case OVT_HOST_AME:
        hostName = L"Media Encoder";
        isAME = isPremiereFamily = 1;
        break;
    case OVT_HOST_NONE:
        hostName = L"[[None]]";
        isOtherHost = 1;
        break;
    case OVT_HOST_DESKTOP:
        hostName = L"Desktop";
        isOtherHost = 1;
        break;
    }
    struct PaletteEntry {
        int slot;
        unsigned char r, g, b;
    };
    // Slots 9, 10 and 12 are absent, so their colours stay as they were.
    static const PaletteEntry kDark[] = {
        {0, 42, 42, 42},   {1, 155, 155, 155},  {2, 11, 11, 11}, {3, 149, 149, 149},
        {4, 47, 146, 211}, {5, 16, 192, 32},    {6, 41, 41, 41}, {7, 51, 51, 51},
        {8, 26, 26, 26},   {11, 255, 255, 255}, {13, 56, 16, 8},
    };
    for (const PaletteEntry& e : kDark) {
        colors[e.slot][0] = e.r;
        colors[e.slot][1] = e.g;
        colors[e.slot][2] = e.b;
    }
    dark = true;
    layoutFlag = 0;
    // Built once from the current names; a later change to productName needs another call.
    hostTitle = productName + L" for " + hostName;
}

void bksHost::UpdatePopupTitle()
{
    popupTitle = productName + L" " + versionText + L" for " + hostName;
}

void bksHost::AddFolderPath(std::wstring& path, const std::wstring& name)
{
    // Adds no slash in front, so path must already end with one.
    path += name;
    path += L"/";
}

std::wstring bksHost::GetLocalFolder()
{
    // Works on a copy, so makerFolder stays unchanged.
    std::wstring folder = makerFolder;
    AddFolderPath(folder, productName);
    return folder;
}

std::wstring bksHost::GetFFmpegFolder() { return pluginFolder; }

std::wstring bksHost::GetFileConfigURL() { return GetLocalFolder() + configFileName; }

std::wstring bksHost::GetLogURL() { return GetLocalFolder() + logFileName; }

void bksHost::SetKestrowFolder()
{
    makerFolder = bksMakerFolderPath();
    // The config home itself may not exist yet on a fresh account, so missing parents are made
    // too. An existing folder counts as success; one that cannot be made shows when a file is
    // written into it.
    (void)bvFileSystem::createDirectoryRecursively(makerFolder);
}

void bksHost::WxCreateErrorHandler()
{
    errorHandler = new kzErrorHandler(wxString(), errorCaption.c_str());
}

void bksHost::WxDeleteErrorHandler()
{
    delete errorHandler;
    // Cleared so that a repeated call deletes null, which does nothing.
    errorHandler = nullptr;
}

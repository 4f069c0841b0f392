// The user's home and the per-user folder chain: maker folder, product folder and its sub-folders.
#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "bvConfig.h"
#include "bvFileSystem.h"
#include "bvStrings.h"

namespace bvFileSystem {

namespace {

const char kMakerFolderName[] = "Brenvik";

// Null, empty and relative values are all refused, so an environment variable holding one of them
// is treated as if it were not set.
bool isAbsolute(const char* path) { return path != nullptr && path[0] == '/'; }

std::string withoutTrailingSlashes(std::string path)
{
    // The size test keeps the root folder: "/home/a//" becomes "/home/a", while "/" stays "/".
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Runs the narrow form and hands its text over as wide text, empty after a failure.
template <typename NarrowForm>
BvStatus widened(std::wstring& out, NarrowForm narrowForm)
{
    // Stays empty if the narrow form fails, so the wide result is cleared, whereas the narrow
    // forms leave their output untouched on failure. A path that is not valid UTF-8 raises
    // std::range_error in the conversion below.
    std::string narrow;
    const BvStatus status = narrowForm(narrow);
    out = bvString::from_utf8String_to_wstring(narrow);
    return status;
}

BvStatus productSubFolder(std::string& folder, const std::string& name)
{
    std::string product;
    // Creates the parents first; createDirectory below is then asked for a single level.
    BvStatus status = getOrCreateProductAppDataFolder(product);
    if (status.isError)
        return status;
    const std::string path = product + "/" + name;
    status = createDirectory(path);
    if (!status.isError)
        folder = path;
    return status;
}

}  // namespace

BvStatus getUserHomeFolder(std::string& home)
{
    const char* env = std::getenv("HOME");
    // HOME takes precedence over the account database, so a caller can redirect every folder
    // derived from it.
    if (isAbsolute(env)) {
        home = env;
        return BvStatus();
    }
    struct passwd entry;
    struct passwd* found = nullptr;
    // getpwuid_r places the strings of entry in this buffer, so pw_dir must be copied into home
    // before the function returns.
    std::vector<char> buffer(16384);
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr) {
        if (isAbsolute(found->pw_dir)) {
            home = found->pw_dir;
            return BvStatus();
        }
        // The account exists but has no absolute home folder. The message after this block covers
        // a failed lookup or an unknown user id.
        return BvStatusError("Impossible to get AppData folder from getpwuid");
    }
    return BvStatusError("Impossible to get AppData folder from HOME env var");
}

BvStatus getUserHomeFolder(std::wstring& home)
{
    return widened(home, [](std::string& h) { return getUserHomeFolder(h); });
}

BvStatus getUserConfigFolder(std::string& folder)
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // An absolute XDG_CONFIG_HOME replaces the .config folder entirely, and the home folder is
    // then not looked up.
    if (isAbsolute(xdg)) {
        folder = withoutTrailingSlashes(xdg);
        return BvStatus();
    }
    std::string home;
    const BvStatus status = getUserHomeFolder(home);
    // A home of "/" keeps its slash and gets ".config" without another one, giving "/.config";
    // "/home/a/" becomes "/home/a/.config".
    if (!status.isError)
        folder = withoutTrailingSlashes(home) + (home == "/" ? ".config" : "/.config");
    return status;
}

BvStatus getOrCreateBVAppDataFolder(std::string& folder)
{
    std::string base;
    BvStatus status = getUserConfigFolder(base);
    if (status.isError)
        return status;
    const std::string maker = base + "/" + kMakerFolderName;
    // Recursive because the configuration folder itself may not exist yet for a new user. The
    // levels below use plain createDirectory, since their parent was made just before.
    status = createDirectoryRecursively(maker);
    if (!status.isError)
        folder = maker;
    return status;
}

BvStatus getOrCreateBVAppDataFolder(std::wstring& folder)
{
    return widened(folder, [](std::string& f) { return getOrCreateBVAppDataFolder(f); });
}

BvStatus getOrCreateProductAppDataFolder(std::string& folder)
{
    std::string maker;
    BvStatus status = getOrCreateBVAppDataFolder(maker);
    if (status.isError)
        return status;
    // The product name is read from g_config at each call, so it has to be set before the first
    // folder is requested.
    const std::string product = maker + "/" + g_config.productFolderName;
    status = createDirectory(product);
    if (!status.isError)
        folder = product;
    return status;
}

BvStatus getOrCreateProductAppDataFolder(std::wstring& folder)
{
    return widened(folder, [](std::string& f) { return getOrCreateProductAppDataFolder(f); });
}

BvStatus getOrCreateProductLogFolder(std::string& folder, const std::string& subFolderName)
{
    // An empty name selects the default folder "Logs".
    return productSubFolder(folder, subFolderName.empty() ? std::string("Logs") : subFolderName);
}

BvStatus getOrCreateProductLogFolder(std::wstring& folder, const std::wstring& subFolderName)
{
    // Converted before any folder is created; a name that cannot be encoded raises
    // std::range_error here.
    const std::string name = bvString::from_wstring_to_utf8String(subFolderName);
    return widened(folder, [&](std::string& f) { return getOrCreateProductLogFolder(f, name); });
}

BvStatus getOrCreateProductCacheFolder(std::string& folder)
{
    return productSubFolder(folder, "Cache");
}

BvStatus getOrCreateProductCacheFolder(std::wstring& folder)
{
    return widened(folder, [](std::string& f) { return getOrCreateProductCacheFolder(f); });
}

BvStatus getOrCreateProductManualCacheFolder(std::wstring& folder)
{
    std::wstring product;
    BvStatus status = getOrCreateProductAppDataFolder(product);
    // Returns with folder unchanged, unlike the wide forms that go through widened and clear their
    // output.
    if (status.isError)
        return status;
    const std::wstring path = product + L"/ManualCache";
    status = createDirectory(path);
    if (!status.isError)
        folder = path;
    return status;
}

BvStatus getIniFilepath(std::wstring& path)
{
    std::wstring product;
    const BvStatus status = getOrCreateProductAppDataFolder(product);
    // Creates the product folder if needed but not the file itself, so the path may name a file
    // that does not exist yet. On failure path keeps its old value.
    if (!status.isError)
        path = product + L"/" + bvString::from_utf8String_to_wstring(g_config.iniFileName);
    return status;
}

}  // namespace bvFileSystem

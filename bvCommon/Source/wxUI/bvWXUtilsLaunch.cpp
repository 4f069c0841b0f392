// Shows files, folders and web pages through the desktop's helper programs. The helpers are
// started without a shell from an absolute path, so a file name or URL can never become a command.
#include "bvWXUtils.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bvProcess.h"
#include "bvStart.h"

namespace {

std::mutex& launcherMutex()
{
    static std::mutex m;
    return m;
}

bvLauncher& currentLauncher()
{
    static bvLauncher launcher;
    return launcher;
}

// First executable of that name in PATH's absolute folders; never the working directory.
std::string findInPath(const char* name)
{
    const char* pathEnv = std::getenv("PATH");
    if (!pathEnv)
        return std::string();
    const std::string path(pathEnv);
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string folder = path.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder[0] != '/')
            continue;
        const std::string candidate = folder + "/" + name;
        struct stat st;
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// Starts a helper with standard input from /dev/null; answers its process id, or -1. A helper
// that may stay (a browser xdg-open became) is not ended when this program ends.
pid_t spawnHelper(const std::vector<std::string>& args, bool mayOutliveUs = false)
{
    bvSpawnOptions options;
    options.in.kind = bvStdio::Null;
    options.endsWithThisProcess = !mayOutliveUs;
    const bvChild child = bvSpawn(args, options);
    return child.started() ? child.pid : -1;
}

// Starts a helper that may keep running (a file manager or browser started by xdg-open); a child
// still alive after a short wait is reaped by a small background thread.
bool runDetached(const std::vector<std::string>& args)
{
    const pid_t pid = spawnHelper(args, true);
    if (pid < 0)
        return false;
    int status = 0;
    switch (bvWaitChild(pid, &status, 3000)) {
    case bvChildState::Ended:
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    case bvChildState::Gone:
        return true;  // collected elsewhere: it was handed over, its answer is unknown
    case bvChildState::Running:
        break;
    }
    std::thread reaper;
    const int noThread = bvStartThread(reaper, [pid] {
        int s = 0;
        // Nobody waits for this answer: the helper was handed the request already.
        (void)bvWaitChild(pid, &s);
    });
    // With no thread to spare the helper is left to end on its own (its status uncollected until
    // this process ends) rather than holding the caller for as long as a browser stays open.
    if (noThread == 0)
        reaper.detach();
    return true;
}

// Runs a helper that answers quickly and returns whether it succeeded.
bool runAndWait(const std::vector<std::string>& args)
{
    const pid_t pid = spawnHelper(args);
    if (pid < 0)
        return false;
    int status = 0;
    if (bvWaitChild(pid, &status) != bvChildState::Ended)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// file:// URI with every byte outside the unreserved set and "/" percent-encoded, so it can sit
// inside a quoted D-Bus argument as it is.
std::string fileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '~' ||
                           c == '/';
        if (plain) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(hex[c >> 4]);
            uri.push_back(hex[c & 0x0F]);
        }
    }
    return uri;
}

std::string parentFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool isWebAddress(const std::string& url)
{
    std::string lower;
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F)
            return false;  // no blanks or controls
        lower.push_back(static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c));
    }
    auto hasHost = [&](size_t schemeLen) { return lower.size() > schemeLen; };
    if (lower.compare(0, 7, "http://") == 0)
        return hasHost(7);
    if (lower.compare(0, 8, "https://") == 0)
        return hasHost(8);
    return false;
}

bool xdgOpen(const std::string& target)
{
    const std::string helper = findInPath("xdg-open");
    if (helper.empty())
        return false;
    return runDetached({helper, target});
}

}  // namespace

bvLauncher bvSetLauncher(bvLauncher launcher)
{
    std::lock_guard<std::mutex> lock(launcherMutex());
    bvLauncher previous = std::move(currentLauncher());
    currentLauncher() = std::move(launcher);
    return previous;
}

bool bvLaunch(const bvLaunchRequest& request)
{
    bvLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(launcherMutex());
        launcher = currentLauncher();
    }
    return launcher ? launcher(request) : bvSystemLaunch(request);
}

bool bvSystemLaunch(const bvLaunchRequest& request)
{
    switch (request.kind) {
    case bvLaunchRequest::RevealFile: {
        if (request.target.empty() || request.target[0] != '/')
            return false;
        const std::string gdbus = findInPath("gdbus");
        if (!gdbus.empty()) {
            const bool shown = runAndWait({gdbus, "call", "--session", "--timeout", "5", "--dest",
                                           "org.freedesktop.FileManager1", "--object-path",
                                           "/org/freedesktop/FileManager1", "--method",
                                           "org.freedesktop.FileManager1.ShowItems",
                                           "['" + fileUri(request.target) + "']", ""});
            if (shown)
                return true;
        }
        return xdgOpen(fileUri(parentFolder(request.target)));
    }
    case bvLaunchRequest::OpenFolder:
        if (request.target.empty() || request.target[0] != '/')
            return false;
        return xdgOpen(fileUri(request.target));
    case bvLaunchRequest::OpenURL:
        if (!isWebAddress(request.target))
            return false;
        return xdgOpen(request.target);
    }
    return false;
}

bool bvOpenURL(const wxString& url)
{
    bvLaunchRequest request;
    request.kind = bvLaunchRequest::OpenURL;
    request.target = std::string(url.utf8_str());
    if (!isWebAddress(request.target))
        return false;
    return bvLaunch(request);
}

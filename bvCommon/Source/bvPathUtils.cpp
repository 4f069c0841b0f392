#include "bvPathUtils.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "bvStrings.h"
#include "wxUI/bvWXUtils.h"

namespace {

// Paths reach the system as UTF-8; a path that UTF-8 cannot carry comes back empty (and then
// names nothing).
std::string toSys(const std::wstring& path)
{
    try {
        return bvString::from_wstring_to_utf8String(path);
    } catch (const std::exception&) {
        return std::string();
    }
}

std::string toSys(const wxString& path) { return toSys(path.ToStdWstring()); }

bool isRegularFile(const std::string& p)
{
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isFolder(const std::string& p)
{
    struct stat st;
    return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// mkdir -p: creates every missing folder of p with the given mode.
bool makeFolders(const std::string& p, mode_t mode)
{
    if (p.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = p.find('/', pos + 1);
        partial = p.substr(0, pos);
        if (partial.empty() || isFolder(partial))
            continue;
        if (::mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    return isFolder(p);
}

int addExecuteBits(const std::string& p)
{
    struct stat st;
    if (::stat(p.c_str(), &st) != 0)
        return -1;
    return ::chmod(p.c_str(), (st.st_mode & 07777) | 0111);
}

std::string homeFolder()
{
    struct passwd pw;
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) != 0 || !result || !pw.pw_dir)
        return std::string();
    return pw.pw_dir;
}

wxString vformat(const wchar_t* format, va_list args)
{
    char narrowFormat[1024];
    if (!format ||
        bvString::wstr2str(narrowFormat, sizeof narrowFormat, format) == static_cast<size_t>(-1))
        return wxString();
    char text[1024];
    std::vsnprintf(text, sizeof text, narrowFormat, args);
    return wxString(text, wxConvLibc);
}

}  // namespace

wxString FilenameRemoveForbiddenChars(wxString name)
{
    const wxString forbidden = wxFileName::GetForbiddenChars(wxPATH_NATIVE) + L"/:";
    wxString out;
    out.reserve(name.length());
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
        if (forbidden.Find(*it) == wxNOT_FOUND)
            out += *it;
    }
    return out;
}

bool PurifyPathString(const wxString& path, wxString& out, const wxString& marker, bool,
                      wxString* newExtension)
{
    // The marker is looked for in the file name only: a dot in a folder name must not cut the
    // path inside that folder name.
    const size_t slash = path.rfind(L'/');
    const size_t nameStart = slash == wxString::npos ? 0 : slash + 1;
    size_t found = wxString::npos;
    if (!marker.empty() && path.length() >= marker.length()) {
        found = path.rfind(marker);
        if (found != wxString::npos && found < nameStart)
            found = wxString::npos;
    }
    wxString result;
    if (found == wxString::npos)
        result = path;
    else if (newExtension)
        result = path.substr(0, found) + L"." + *newExtension;
    else
        result = path.substr(0, found + marker.length());

    // Nothing is removed from the name: a name the user gave must not turn into another file's.
    out = result;
    return found != wxString::npos;
}

bool PathNamesFolder(const wxString& path)
{
    const wxString name = path.AfterLast(L'/');
    if (name.empty() || name == L"." || name == L"..")
        return true;
    wxString expanded = path;
    ExpandHomeDirectory(expanded);
    return isFolder(toSys(expanded));
}

void PathFileReplaceExtension(const wxString& path, wxString& out, const wxString& extension)
{
    if (path.length() < 4)
        out = path + extension;
    else
        out = path.substr(0, path.length() - 4) + extension;
}

void ExpandHomeDirectory(wxString& path)
{
    // "~user/..." would name another account: only the current user's "~" is expanded.
    if (path.empty() || path[0] != L'~')
        return;
    if (path.length() > 1 && path[1] != L'/')
        return;
    const std::string home = homeFolder();
    if (home.empty())
        return;
    path = wxString::FromUTF8(home.c_str()) + path.substr(1);
}

void EscapeCLArgumentString(const wxString& in, wxString& out)
{
    wxString result;
    result.reserve(in.length());
    for (wxString::const_iterator it = in.begin(); it != in.end(); ++it) {
        if (*it == L' ')
            result += L"\\ ";
        else
            result += *it;
    }
    out = result;
}

void EscapePathString(const wxString& in, wxString& out, bool) { EscapeCLArgumentString(in, out); }

void OpenFileOrFolder(std::wstring path, bool createIfMissing, bool reveal, bool,
                      bool useOpenCommand)
{
    std::string sys = toSys(path);
    if (sys.empty())
        return;
    if (createIfMissing && !isFolder(sys))
        makeFolders(sys, 0777);
    const size_t slash = sys.rfind('/');
    const std::string containing =
        (slash == std::string::npos ? std::string(".") : sys.substr(0, slash)) + "/";
    if (reveal && !createIfMissing && !isRegularFile(sys)) {
        sys = containing;
        reveal = false;
    }
    // The helpers run elsewhere: hand them an absolute path.
    if (sys[0] != '/') {
        char cwd[PATH_MAX];
        if (!::getcwd(cwd, sizeof cwd))
            return;
        sys = std::string(cwd) + "/" + sys;
    }
    // The open command reveals whatever is left to reveal, a folder just created included; the
    // file-manager road reveals only an existing file.
    const bool revealIt = reveal && (useOpenCommand || !createIfMissing);
    bvLaunchRequest request;
    request.kind = revealIt ? bvLaunchRequest::RevealFile : bvLaunchRequest::OpenFolder;
    request.target = sys;
    // Showing the folder is a convenience for the user: nothing waits on it.
    (void)bvLaunch(request);
}

int SetFileInExecutableMode(wxString path)
{
    const std::string p = toSys(path);
    if (!isRegularFile(p))
        return 0;
    return addExecuteBits(p);
}

void CreateFolderIfMissing(std::string path)
{
    if (isFolder(path))
        return;
    makeFolders(path, 0777);
}

bool CopyFileIfExists(wxString fromFolder, wxString name, wxString toFolder, bool makeExecutable)
{
    const wxString source = fromFolder + name;
    const wxString target = toFolder + name;
    const std::string toSysFolder = toSys(toFolder);
    if (!toSysFolder.empty() && !isFolder(toSysFolder))
        makeFolders(toSysFolder, 0777);
    const std::string src = toSys(source);
    const std::string dst = toSys(target);
    const bool existed = isRegularFile(src);
    if (existed && !dst.empty() && ::access(dst.c_str(), F_OK) != 0) {
        wxLogNull quiet;
        if (wxCopyFile(source, target, true)) {
            if (makeExecutable)
                addExecuteBits(dst);
            wxRemoveFile(source);
        }
    }
    return existed;
}

static bool deleteDirectoryUtf8(const std::string& folder, bool keepFolder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    std::vector<std::string> names;
    while (struct dirent* e = ::readdir(dir)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        names.push_back(e->d_name);
    }
    ::closedir(dir);
    bool emptied = true;
    for (const std::string& n : names) {
        const std::string full = folder + "/" + n;
        struct stat st;
        if (::lstat(full.c_str(), &st) != 0) {
            emptied = false;
            continue;
        }
        // Links are removed, never followed: deleting a folder must not reach outside it.
        if (S_ISDIR(st.st_mode)) {
            if (!deleteDirectoryUtf8(full, false))
                emptied = false;
        } else if (::unlink(full.c_str()) != 0) {
            emptied = false;
        }
    }
    if (emptied && !keepFolder)
        return ::rmdir(folder.c_str()) == 0;
    return emptied;
}

bool DeleteDirectory(const std::wstring& folder, bool keepFolder)
{
    const std::string f = toSys(folder);
    if (f.empty())
        return false;
    return deleteDirectoryUtf8(f, keepFolder);
}

void CharNull(char* buffer, size_t size)
{
    if (buffer && size > 0)
        std::memset(buffer, 0, size);
}

void CharCopyChar(const char* src, size_t srcLen, char* dst, size_t dstSize)
{
    if (!dst || dstSize == 0)
        return;
    const size_t n = srcLen < dstSize - 1 ? srcLen : dstSize - 1;
    if (n > 0)
        std::memcpy(dst, src, n);
    std::memset(dst + n, 0, dstSize - n);
}

void wxStringCopyChar(const wxString& s, char* dst, size_t dstSize)
{
    if (!dst || dstSize == 0)
        return;
    const wxCharBuffer converted = s.mb_str(wxConvLibc);
    const char* text = converted.data() ? converted.data() : "";
    const size_t len = std::strlen(text);
    CharCopyChar(text, len, dst, dstSize);
}

size_t CopyStrCharToCharArray(const char* src, char* dst, size_t dstSize)
{
    if (!dst || dstSize == 0)
        return 0;
    const size_t len = std::strlen(src);
    const size_t n = len < dstSize - 1 ? len : dstSize - 1;
    std::memcpy(dst, src, n);
    dst[n] = '\0';
    return n;
}

void CopyWXStringToCharArray(wxString s, char* dst, size_t dstSize)
{
    if (!dst || dstSize == 0)
        return;
    size_t n = 0;
    for (wxString::const_iterator it = s.begin(); it != s.end() && n < dstSize - 1; ++it) {
        const wchar_t wc = static_cast<wchar_t>((*it).GetValue());
        if (wc >= 0 && wc < 128) {
            dst[n++] = static_cast<char>(wc);
            continue;
        }
        char tmp[MB_LEN_MAX];
        std::mbstate_t state{};
        if (std::wcrtomb(tmp, wc, &state) != 1)
            break;
        dst[n++] = tmp[0];
    }
    dst[n] = '\0';
}

wxString UTF16UShorttoWXString(const std::uint16_t* src)
{
    std::wstring w;
    bvString::prUTF162wstr(&w, src, -1);
    return wxString(w);
}

wxString VariadicToWxString(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    wxString text = vformat(format, args);
    va_end(args);
    return text;
}

wxString OutputLog(const wchar_t* format, ...)
{
    va_list args;
    va_start(args, format);
    wxString text = vformat(format, args);
    va_end(args);
    const wxCharBuffer narrow = text.mb_str(wxConvLibc);
    std::printf("%s\n", narrow.data() ? narrow.data() : "");
    return text;
}

wxString OutputLogIfDevMode(const wchar_t*, ...) { return wxString(); }

void* GetConsoleHwnd() { return nullptr; }

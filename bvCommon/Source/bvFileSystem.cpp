// Folder creation, tests on paths and path texts.
#include "bvFileSystem.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "bvStrings.h"

namespace bvFileSystem {

namespace {

const char kCreateFailed[] = "Impossible to create Directory at : ";
const size_t kMaxRecursivePathBytes = 1024;

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

// Narrow paths are already the system's bytes; wide ones are converted, and a path that cannot be
// converted is one the system cannot have.
bool toSystem(const std::wstring& path, std::string& out)
{
    try {
        out = bvString::from_wstring_to_utf8String(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

template <typename Text>
BvStatus createChain(Text work)
{
    using Char = typename Text::value_type;
    if (!work.empty() && (work.back() == Char('/') || work.back() == Char('\\')))
        work.pop_back();
    for (size_t i = 1; i < work.size(); ++i) {
        if (work[i] != Char('/') && work[i] != Char('\\'))
            continue;
        if (work[i - 1] != Char(':')) {  // "C:" is a drive, not a folder to create
            const BvStatus status = createDirectory(work.substr(0, i));
            if (status.isError)
                return status;
        }
        work[i] = Char('/');
    }
    return createDirectory(work);
}

}  // namespace

BvStatus createDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return BvStatus();
    return BvStatusError(std::string(kCreateFailed) + path);
}

BvStatus createDirectory(const std::wstring& path)
{
    std::string narrow;
    // Callers may be host callbacks: a path UTF-8 cannot carry is an ordinary failure.
    if (toSystem(path, narrow) && (::mkdir(narrow.c_str(), 0755) == 0 || errno == EEXIST))
        return BvStatus();
    return BvStatusError(std::wstring(L"Impossible to create Directory at : ") + path);
}

BvStatus createDirectoryRecursively(const std::string& path)
{
    if (path.size() > kMaxRecursivePathBytes)
        return BvStatusError("createDirectoryRecursively - path seems to be too long !");
    return createChain(path);
}

BvStatus createDirectoryRecursively(const std::wstring& path)
{
    if (bvString::from_wstring_to_utf8String(path).size() > kMaxRecursivePathBytes)
        return BvStatusError("createDirectoryRecursively - path seems to be too long !");
    return createChain(path);
}

bool doesFilepathExist(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool doesFilepathExist(const std::wstring& path)
{
    std::string narrow;
    return toSystem(path, narrow) && doesFilepathExist(narrow);
}

bool isFileReadable(const std::wstring& path)
{
    std::string narrow;
    return toSystem(path, narrow) && ::access(narrow.c_str(), R_OK) == 0;
}

bool isFolderPath(const std::wstring& path)
{
    std::string narrow;
    struct stat st;
    return toSystem(path, narrow) && ::stat(narrow.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::int64_t getFileSize(const std::wstring& path)
{
    std::string narrow;
    struct stat st;
    if (!toSystem(path, narrow) || ::stat(narrow.c_str(), &st) != 0)
        return -1;
    return static_cast<std::int64_t>(st.st_size);
}

std::FILE* openFile(const std::wstring& path, const char* mode)
{
    std::string narrow;
    if (mode == nullptr || !toSystem(path, narrow))
        return nullptr;
    return std::fopen(narrow.c_str(), mode);
}

std::wstring getSep() { return L"/"; }

std::string getSepStr() { return "/"; }

std::wstring getParentFolder(const std::wstring& path)
{
    std::wstring text = path;
    if (!text.empty() && isSeparator(text.back()))
        text.pop_back();
    if (text.size() <= 1)
        return std::wstring();
    for (size_t i = text.size() - 1; i-- > 0;) {
        if (isSeparator(text[i]))
            return text.substr(0, i);
    }
    return std::wstring();
}

std::wstring getFilenameFromPath(const std::wstring& path, bool keepExtension)
{
    if (path.empty() || isSeparator(path.back()))
        return std::wstring();
    if (path.size() == 1)
        return path;
    size_t separator = std::wstring::npos;
    size_t dot = std::wstring::npos;
    for (size_t i = 0; i + 1 < path.size(); ++i) {
        if (isSeparator(path[i]))
            separator = i;
        else if (path[i] == L'.')
            dot = i;
    }
    std::wstring text = path;
    if (!keepExtension && dot != std::wstring::npos &&
        (separator == std::wstring::npos || dot > separator))
        text.erase(dot);
    return separator == std::wstring::npos ? text : text.substr(separator + 1);
}

template <typename Text>
static Text extensionOf(const Text& path)
{
    const size_t dot = path.rfind(typename Text::value_type('.'));
    if (dot == Text::npos || dot + 1 == path.size())
        return Text();
    return path.substr(dot + 1);
}

std::string getFilepathExtension(const std::string& path) { return extensionOf(path); }

std::wstring getFilepathExtension(const std::wstring& path) { return extensionOf(path); }

bool extensionIsBraw(std::wstring& path)
{
    return path.size() >= 5 && path.compare(path.size() - 5, 5, L".braw") == 0;
}

std::string sanitizeFileOrFolderNameForWindows(const std::string& name)
{
    std::string text = name;
    for (char c : {'<', '>', ':', '"', '/', '\\', '|', '?', '*'})
        bvString::removeCharFromString(text, c);
    for (int c = 0; c < 32; ++c)
        bvString::removeCharFromString(text, static_cast<char>(c));

    static const char* const kReserved[] = {
        "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
        "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    for (const char* reserved : kReserved) {
        if (text == reserved) {
            text = "_" + text;
            break;
        }
    }
    if (text.empty())
        text = "noName";
    for (int step = 0; step < 50 && (text.back() == ' ' || text.back() == '.'); ++step) {
        if (text.size() == 1)
            text = "noName";
        else
            text.pop_back();
    }
    return text;
}

}  // namespace bvFileSystem

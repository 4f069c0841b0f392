#include "bvFileSystem.h"

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

#include "bvStrings.h"

namespace bvFileSystem {

namespace {
const char kCreateFailed[] = "Impossible to create Directory at : ";
}

BvStatus createDirectory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return BvStatus();
    return BvStatusError(std::string(kCreateFailed) + path);
}

BvStatus createDirectory(const std::wstring& path)
{
    std::string narrow;
    try {
        narrow = bvString::from_wstring_to_utf8String(path);
    } catch (const std::exception&) {
        // Callers may be host callbacks: a path UTF-8 cannot carry is an ordinary failure.
        return BvStatusError(std::wstring(L"Impossible to create Directory at : ") + path);
    }
    if (::mkdir(narrow.c_str(), 0755) == 0 || errno == EEXIST)
        return BvStatus();
    return BvStatusError(std::wstring(L"Impossible to create Directory at : ") + path);
}

bool doesFilepathExist(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

bool doesFilepathExist(const std::wstring& path)
{
    try {
        return doesFilepathExist(bvString::from_wstring_to_utf8String(path));
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace bvFileSystem

// The logger's folders: where its log goes, where logs are gathered for sending, and where the
// system and the host keep logs of their own.
#include "bvConfig.h"
#include "bvFileSystem.h"
#include "bvLogging.h"
#include "bvStrings.h"

namespace {

// The logger's own lines name the logger as their source.
const char kSource[] = "bvLogging.cpp";

// Crash reports of the system (systemd-coredump's store).
const wchar_t kCrashReportFolder[] = L"/var/lib/systemd/coredump";

void logError(const std::wstring& text, const char* function)
{
    if (g_logger.isLoggingActivated(BV_LOG_ERR))
        g_logger.log(text, BV_LOG_ERR, kSource, function);
}

void logInfo(const std::wstring& text, const char* function)
{
    if (g_logger.isLoggingActivated(BV_LOG_INFO))
        g_logger.log(text, BV_LOG_INFO, kSource, function);
}

}  // namespace

BvStatus BvLogging::getLogFolder(std::wstring& folder)
{
    if (!logFolder.empty()) {
        folder = logFolder;
        return BvStatus();
    }
    logInfo(L"Log folder not set yet", "getLogFolder");
    std::string narrow;
    const BvStatus status =
        bvFileSystem::getOrCreateProductLogFolder(narrow, g_config.logFolderName);
    if (status.isError) {
        logError(status.message, "getLogFolder");
        folder.clear();
        return status;
    }
    logInfo(L"Log folder exists now", "getLogFolder");
    logFolder = bvString::from_utf8String_to_wstring(narrow);
    folder = logFolder;
    return status;
}

BvStatus BvLogging::getFinalLogFolder(std::wstring& folder)
{
    std::wstring product;
    BvStatus status = bvFileSystem::getOrCreateProductAppDataFolder(product);
    if (status.isError) {
        folder.clear();
        logError(std::wstring(L"Impossible to get or Create QV Cache Folder : ") + status.message,
                 "getFinalLogFolder");
        return status;
    }
    folder = product + L"/Final_Zip_To_Send";
    if (bvFileSystem::doesFilepathExist(folder))
        return BvStatus();
    status = bvFileSystem::createDirectory(folder);
    if (status.isError)
        logError(std::wstring(L"Impossible to create Final Log Zip Folder : ") + status.message,
                 "getFinalLogFolder");
    return status;
}

BvStatus BvLogging::getAppLogFolder(std::vector<std::wstring>& folders)
{
    std::string config;
    const BvStatus status = bvFileSystem::getUserConfigFolder(config);
    if (status.isError)
        logError(std::wstring(L"Impossible to get user Home folder path : ") + status.message,
                 "getAppLogFolder");
    folders.push_back(kCrashReportFolder);
    folders.push_back(bvString::from_utf8String_to_wstring(config) + L"/Adobe/" +
                      AppEnumToWStr(BV_APP_PREMIERE_PRO));
    return BvStatus();
}

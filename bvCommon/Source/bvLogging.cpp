#include "bvLogging.h"

#include <codecvt>
#include <cstdio>
#include <locale>

#include <fcntl.h>
#include <unistd.h>

#include "bvFileSystem.h"
#include "bvStrings.h"
#include "bvSystemInfo.h"
#include "bvUtils.h"

// After g_config, which the header reads.
BvLogging g_logger __attribute__((init_priority(102)));

const char* const BvLogging::loggingLevelStr[6] = {"TRACE", "DEBUG", "INFO",
                                                   "WARN",  "ERR",   "DESACTIVATED"};
const wchar_t* const BvLogging::loggingLevelWStrAligned[5] = {L"TRACE", L"DEBUG", L"INFO ",
                                                              L"WARN ", L"ERR  "};

namespace {

const char* const kAppNames[] = {
    "Unknown",     "Premiere Pro", "Premiere Elements", "After Effects", "Adobe Media Encoder",
    "Cotton Wood", "Prelude",      "Speed Grade",       "Audition",      "Character Animator",
    "Desktop"};

std::wstring byteWiden(const std::string& text)
{
    std::wstring out;
    for (unsigned char c : text)
        out.push_back(static_cast<wchar_t>(c));
    return out;
}

// Log files are UTF-8 whatever locale the process runs under.
void useUtf8(std::wofstream& stream)
{
    stream.imbue(std::locale(stream.getloc(), new std::codecvt_utf8<wchar_t>));
}

// A name that stays inside the log folder.
bool isPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

// Opens the log file without following a link at its name: a link planted there (dangling or
// not) would lead the log to be created or appended anywhere it points. The stream then opens the
// very file found, through that descriptor's entry in /proc.
void openLogFile(std::wofstream& stream, const std::wstring& path, std::ios::openmode mode)
{
    const std::string bytes = bvString::from_wstring_to_utf8String(path);
    const int flags =
        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | ((mode & std::ios::app) ? O_APPEND : O_TRUNC);
    const int fd = ::open(bytes.c_str(), flags, 0666);
    if (fd < 0)
        return;
    bvUtils::getStream(stream, L"/proc/self/fd/" + std::to_wstring(fd), mode);
    ::close(fd);
}

class IoGuard {
public:
    explicit IoGuard(BvLogging& logger) : logger_(logger) { logger_.ioLock(); }
    ~IoGuard() { logger_.ioUnlock(); }
    IoGuard(const IoGuard&) = delete;
    IoGuard& operator=(const IoGuard&) = delete;

private:
    BvLogging& logger_;
};

}  // namespace

std::string AppEnumToStr(BV_APP_ENUM app)
{
    const unsigned value = app;
    if (value < sizeof kAppNames / sizeof kAppNames[0])
        return kAppNames[value];
    return std::to_string(value);
}

std::wstring AppEnumToWStr(BV_APP_ENUM app) { return byteWiden(AppEnumToStr(app)); }

std::wstring GetCurrentThreadIdStr()
{
    std::wstring id = std::to_wstring(static_cast<long long>(::gettid()));
    if (id.size() < 5)
        id.append(5 - id.size(), L' ');
    return id;
}

std::wstring GetPathFilename(std::string path)
{
    const size_t slash = path.rfind('/');
    std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = stem.rfind('.');
    if (dot != std::string::npos)
        stem.erase(dot);
    std::wstring wide;
    try {
        wide = bvString::from_utf8String_to_wstring(stem);
    } catch (const std::exception&) {
        wide = byteWiden(stem);
    }
    wide.resize(15, L' ');
    return wide;
}

std::wstring GetCurrentLCPUIdStr() { return L"~"; }

void LogCurrentProcessAffinity() {}

BvLogging::~BvLogging()
{
    if (headerStream.is_open())
        headerStream.close();
}

void BvLogging::activateFileLogging(const BV_LOG_LVL& newLevel, const std::string& logFileName,
                                    const BV_APP_ENUM& app, const char* versionText,
                                    std::function<std::vector<std::wstring>()> provider)
{
    std::wstring folder;
    const BvStatus folderStatus = getLogFolder(folder);
    std::wstring path;
    if (!folderStatus.isError && !folder.empty() && isPlainFileName(logFileName)) {
        try {
            path = folder + L"/" + bvString::from_utf8String_to_wstring(logFileName);
        } catch (const std::exception&) {
            path.clear();
        }
    }
    {
        IoGuard guard(*this);
        logFilePath = path;
    }
    hostApp = app;
    extraFoldersProvider = std::move(provider);
    // Without a folder nothing is written anywhere: never a file at the root of the disk.
    fileLoggingActive = !path.empty();
    level = newLevel;
    const std::wstring hostAndVersion =
        AppEnumToWStr(hostApp) + L" " + byteWiden(versionText != nullptr ? versionText : "");
    writeLogHeader(hostAndVersion);
    startTime = std::chrono::steady_clock::now();
}

void BvLogging::activateFileLogging(const BV_LOG_LVL& newLevel, const std::string& logFileName,
                                    const BV_APP_ENUM& app, const BvVersion& version,
                                    std::function<std::vector<std::wstring>()> provider)
{
    activateFileLogging(newLevel, logFileName, app, VersionToStr(version).c_str(),
                        std::move(provider));
}

void BvLogging::desactivateFileLogging()
{
    fileLoggingActive = false;
    level = BV_LOG_DESACTIVATED;
}

bool BvLogging::isLoggingActivated(BV_LOG_LVL messageLevel) const
{
    return messageLevel >= level.load() && messageLevel >= BV_LOG_TRACE &&
           messageLevel < BV_LOG_DESACTIVATED;
}

void BvLogging::log(const std::wstring& message, BV_LOG_LVL messageLevel,
                    const std::string& sourceFile, const std::string& function)
{
    if (!isLoggingActivated(messageLevel))
        return;
    const std::wstring line =
        getPrefix(messageLevel, sourceFile) + byteWiden(function) + L"|" + message + L"\n";
    if (fileLoggingActive && !fileOutputHeld)
        logToFile(line);
    if (consoleOutput)
        logToVisualConsole(line);
}

std::wstring BvLogging::getPrefix(BV_LOG_LVL messageLevel, const std::string& sourceFile)
{
    const int index = messageLevel >= BV_LOG_TRACE && messageLevel <= BV_LOG_ERR ? messageLevel : 0;
    return getElapsedTimeStr() + L"|" + loggingLevelWStrAligned[index] + L"|" +
           GetCurrentThreadIdStr() + L"|" + GetPathFilename(sourceFile) + L"| ";
}

std::wstring BvLogging::getElapsedTimeStr()
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now() - startTime);
    return std::to_wstring(elapsed.count() / 1000);
}

void BvLogging::logToFile(const std::wstring& line)
{
    IoGuard guard(*this);
    if (logFilePath.empty())
        return;
    try {
        std::wofstream stream;
        openLogFile(stream, logFilePath, std::ios::out | std::ios::app);
        if (!stream.is_open())
            return;
        useUtf8(stream);
        stream << line;
        stream.close();
    } catch (const std::exception&) {
        // The logger never reports its own failures.
    }
}

void BvLogging::logToVisualConsole(const std::wstring& line)
{
    std::string bytes;
    bytes.reserve(line.size());
    for (wchar_t c : line)
        bytes.push_back(static_cast<char>(static_cast<unsigned>(c) & 0xFF));
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

void BvLogging::ioLock()
{
    if (!ioLockDisabled)
        ioMutex.lock();
}

void BvLogging::ioUnlock()
{
    if (!ioLockDisabled)
        ioMutex.unlock();
}

void BvLogging::writeLogHeader(const std::wstring& hostAndVersion)
{
    if (fileOutputHeld)
        return;
    IoGuard guard(*this);
    if (logFilePath.empty())
        return;
    try {
        if (bvFileSystem::doesFilepathExist(logFilePath)) {
            const std::wstring previous = getOldSessionFilepathFromCurrentOne(logFilePath);
            // Keeping the previous session's log is a courtesy: the new log opens either way.
            (void)bvFileSystem::removeFileIfExists(previous);
            (void)bvFileSystem::moveFile(logFilePath, previous);
        }
        openLogFile(headerStream, logFilePath, std::ios::out);
    } catch (const std::exception&) {
        return;
    }
    if (!headerStream.is_open())
        return;
    useUtf8(headerStream);
    const std::wstring rule(68, L'-');
    headerStream << rule << L"\n";
    try {
        headerStream << L"Log creation DateTime : " << bvUtils::getCurrentDateTimeStr(0) << L"\n";
        headerStream << L"Host and version : " << hostAndVersion << L"\n";
        headerStream << L"Fennory version " << VersionToWStr(g_config.productVersion)
                     << L" - BUILD " << std::to_wstring(g_config.buildNumber) << L"\n";
        getAllSystemInfo(headerStream);
    } catch (...) {
        headerStream << L"!! Stopped : Error happened !!\n";
    }
    headerStream << rule << L"\n";
    headerStream.close();
}

std::wstring BvLogging::getOldSessionFilepathFromCurrentOne(const std::wstring& path)
{
    const std::wstring kept = path.size() >= 4 ? path.substr(0, path.size() - 4) : path;
    return kept + L"_lastSession.log";
}

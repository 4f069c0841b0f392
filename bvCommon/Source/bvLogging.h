// Levelled file logger of the foundation library. One process-wide instance, g_logger, which
// stays deactivated (every message dropped, no file) until activateFileLogging is called.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "BvStatus.h"
#include "bvConfig.h"

enum BV_LOG_LVL : std::int32_t {
    BV_LOG_TRACE = 0,
    BV_LOG_DEBUG = 1,
    BV_LOG_INFO = 2,
    BV_LOG_WARN = 3,
    BV_LOG_ERR = 4,
    BV_LOG_DESACTIVATED = 5  // lets no message through
};

enum BV_APP_ENUM : std::uint8_t {
    BV_APP_UNKNOWN = 0,
    BV_APP_PREMIERE_PRO = 1,
    BV_APP_PREMIERE_ELEMENTS = 2,
    BV_APP_AFTER_EFFECTS = 3,
    BV_APP_MEDIA_ENCODER = 4,
    BV_APP_COTTON_WOOD = 5,
    BV_APP_PRELUDE = 6,
    BV_APP_SPEED_GRADE = 7,
    BV_APP_AUDITION = 8,
    BV_APP_CHARACTER_ANIMATOR = 9,
    BV_APP_DESKTOP = 10
};

// The application's name ("Premiere Pro", ...), or the value in decimal for an unknown value.
std::string AppEnumToStr(BV_APP_ENUM app);
std::wstring AppEnumToWStr(BV_APP_ENUM app);

class BvLogging {
public:
    static const char* const loggingLevelStr[6];
    // Five characters each, for line prefixes.
    static const wchar_t* const loggingLevelWStrAligned[5];

    BvLogging() = default;
    ~BvLogging();
    BvLogging(const BvLogging&) = delete;
    BvLogging& operator=(const BvLogging&) = delete;

    // Starts the file log logFileName (a plain file name) in the product's log folder: the previous
    // file is kept as "<name>_lastSession.log" and a header with the system report is written.
    // Without a log folder, or with a name that is not a plain file name, nothing goes to a file.
    void activateFileLogging(const BV_LOG_LVL& level, const std::string& logFileName,
                             const BV_APP_ENUM& hostApp, const char* versionText,
                             std::function<std::vector<std::wstring>()> extraFoldersProvider = {});
    void activateFileLogging(const BV_LOG_LVL& level, const std::string& logFileName,
                             const BV_APP_ENUM& hostApp, const BvVersion& version,
                             std::function<std::vector<std::wstring>()> extraFoldersProvider = {});
    void desactivateFileLogging();
    // Whether a message of that level would be written.
    bool isLoggingActivated(BV_LOG_LVL messageLevel) const;

    // One line: prefix, function, "|", message.
    void log(const std::wstring& message, BV_LOG_LVL messageLevel, const std::string& sourceFile,
             const std::string& function);
    // "<microseconds>|<level>|<thread id>|<source stem, 15 characters>| "
    std::wstring getPrefix(BV_LOG_LVL messageLevel, const std::string& sourceFile);
    std::wstring getElapsedTimeStr();
    void logToFile(const std::wstring& line);
    void logToVisualConsole(const std::wstring& line);
    void ioLock();
    void ioUnlock();
    void writeLogHeader(const std::wstring& hostAndVersion);
    // The path without its last four characters, then "_lastSession.log".
    std::wstring getOldSessionFilepathFromCurrentOne(const std::wstring& path);

    // The product's log folder, created when needed (g_config.logFolderName, "Logs" when empty).
    BvStatus getLogFolder(std::wstring& folder);
    // product folder + "/Final_Zip_To_Send", created when needed.
    BvStatus getFinalLogFolder(std::wstring& folder);
    // Appends the system's crash-report folder and the host's per-user support folder.
    BvStatus getAppLogFolder(std::vector<std::wstring>& folders);

    BV_APP_ENUM hostApp = BV_APP_UNKNOWN;
    std::wstring logFolder;
    std::wstring logFilePath;  // empty: no file logging
    bool ioLockDisabled = false;
    std::mutex ioMutex;
    std::wofstream headerStream;
    std::atomic<BV_LOG_LVL> level{BV_LOG_DESACTIVATED};
    std::atomic<bool> fileLoggingActive{false};
    bool fileOutputHeld = false;
    bool consoleOutput = false;
    std::chrono::steady_clock::time_point startTime{};
    std::function<std::vector<std::wstring>()> extraFoldersProvider;
};

extern BvLogging g_logger;

// The calling thread's system id in decimal, blanks appended up to five characters.
std::wstring GetCurrentThreadIdStr();
// The file stem of a source path, cut or filled with blanks to exactly 15 characters.
std::wstring GetPathFilename(std::string path);
std::wstring GetCurrentLCPUIdStr();
void LogCurrentProcessAffinity();

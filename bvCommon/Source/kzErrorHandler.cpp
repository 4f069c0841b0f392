#include "kzErrorHandler.h"

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>

#include "bvStrings.h"

namespace {

std::string pathToNarrow(const wxString& path)
{
    try {
        return bvString::from_wstring_to_utf8String(path.ToStdWstring());
    } catch (const std::exception&) {
        return std::string();
    }
}

// errno and its description, read before anything else can change errno.
wxString composeSystemReport(int err, const wchar_t* where, int line)
{
    char buf[256];
    buf[0] = '\0';
    // GNU strerror_r returns the text (maybe a static one), not necessarily in buf.
    const char* description = strerror_r(err, buf, sizeof buf);
    return wxString::Format(
        L"ERROR UNX    = %ls.\n   error code = %d.\n   message    = %s.\n   line = %d",
        where ? where : L"", err, wxString::FromUTF8(description ? description : ""), line);
}

}  // namespace

kzErrorHandler::kzErrorHandler(kzErrorHandler* parent, const char* name_)
    : name(wxString::FromUTF8(name_ ? name_ : ""))
{
    if (parent && parent != this) {
        logFilePath = parent->logFilePath;
        title = parent->title;
        warnOnly = parent->warnOnly;
        showMessages = parent->showMessages;
    }
    logEnabled = logFilePath.IsEmpty() ? 0 : 1;
}

kzErrorHandler::kzErrorHandler(wxString logFilePath_, const char* name_)
    : logFilePath(logFilePath_), name(wxString::FromUTF8(name_ ? name_ : ""))
{
    logEnabled = logFilePath.IsEmpty() ? 0 : 1;
}

kzErrorHandler::~kzErrorHandler() = default;

void kzErrorHandler::Reset()
{
    errorOccurred = 0;
    warnOnly = 0;
    loggedCount = 0;
    logEnabled = logFilePath.IsEmpty() ? 0 : 1;
}

wxString kzErrorHandler::Error(wxString text)
{
    // The text goes first: a thread that sees the flag must find the error it stands for.
    lastError = text;
    errorOccurred = 1;
    wxString message = title + L"\n" + text;
    if (showMessages && wxLog::IsLevelEnabled(wxLOG_Message, wxLOG_COMPONENT)) {
        // Passed as an argument, never as the format: a "%" in the text stays as it is.
        wxLogMessage(L"%s", message);
    }
    return message;
}

// Recording a report formats, converts and may log, any of which can change errno: the caller's
// next report of the same failure must still find the error number there.
wxString kzErrorHandler::WindowsError(const wchar_t* where, int line)
{
    const int err = errno;
    const wxString message = Error(composeSystemReport(err, where, line));
    errno = err;
    return message;
}

wxString RetrieveWindowsError(const wchar_t* where, int line)
{
    const int err = errno;
    const wxString report = composeSystemReport(err, where, line);
    errno = err;
    return report;
}

void kzErrorHandler::Note(wxString text) { lastNote = text; }

void kzErrorHandler::AddLog(wxString text)
{
    if (!logEnabled)
        return;
    const std::string path = pathToNarrow(logFilePath);
    if (path.empty())
        return;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno != EEXIST || ::access(path.c_str(), W_OK) != 0)
            return;
        fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
    }
    std::string line;
    try {
        line = bvString::from_wstring_to_utf8String(text.ToStdWstring());
    } catch (const std::exception&) {
        line = std::string(text.utf8_str());
    }
    line.push_back('\n');
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    ::close(fd);
}

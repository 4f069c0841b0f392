// Session log: the account of one export, with each encoder's command, report and error text.
#include "wxCodec.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "ListenFFmpegThread.h"
#include "bvWholeFile.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtPrivateFolder.h"

namespace {

void WriteUtf8(wxFile& file, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length())
        file.Write(utf8.data(), utf8.length());
}

void Put(FILE* file, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length())
        fwrite(utf8.data(), 1, utf8.length(), file);
}

std::string FsPath(const wxString& path)
{
    const wxCharBuffer narrow = path.fn_str();
    return narrow.data() ? std::string(narrow.data()) : std::string();
}

// The reader thread owns a slot's chunks until it has ended; only then may they be read.
bool ChunksReadable(const ListenFFmpegThread* p)
{
    return p && (!p->launched || p->finished || p->readerDone);
}

// Appends everything readable from `from` to `to`, and closes `from`; a missing report (-1) is
// skipped.
void AppendFile(int from, FILE* to)
{
    if (from < 0)
        return;
    char buffer[65536];
    ssize_t n;
    while ((n = read(from, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0 && fwrite(buffer, 1, static_cast<size_t>(n), to) != static_cast<size_t>(n))
            break;
    close(from);
}

}  // namespace

void wxCodec::AddLog(const wxString& text) { logLines.Add(text + "\n"); }

void wxCodec::WriteFileArrayString(wxFile* file, wxArrayString* lines, bool lineBreakFirst)
{
    if (!file || !lines)
        return;
    for (const wxString& line : *lines) {
        if (lineBreakFirst)
            WriteUtf8(*file, "\n");
        WriteUtf8(*file, line);
    }
}

void wxCodec::WriteLog(bool)
{
    // The cause of a failure stays the cause, even if the log cannot be written.
    KeepCause();
    const std::string target = FsPath(logPath);
    // Written under a fresh private name beside the log, then renamed over it: an old log is
    // replaced whole (keeping its permissions), and a link planted at the log's name is replaced,
    // never followed.
    std::unique_ptr<bvFileSystem::FileReplacement> replacement;
    FILE* file = nullptr;
    if (target.empty()) {
        errno = ENOENT;
    } else {
        replacement = std::make_unique<bvFileSystem::FileReplacement>(target, 0666);
        file = replacement->stream();
    }
    if (!file) {
        const int err = errno;
        replacement.reset();
        LogNotWritten(err);
        return;
    }

    Put(file, "\n---------------------------------");
    Put(file, wxString::Format("\n-- Encoding Loop In %s (%s) ",
                               host ? wxString(host->hostName) : wxString(),
                               host ? wxString(host->hostVersionText) : wxString()));
    Put(file, "\n---------------------------------\n");
    Put(file, wxString("\nOvelta ") + OVT_PRODUCT_VERSION + "\n");
    for (const wxString& line : logLines)
        Put(file, "\n" + line);

    bool anyErrors = false;
    for (const ListenFFmpegThread* p : processes)
        if (ChunksReadable(p) && !p->errorChunks.empty())
            anyErrors = true;
    if (anyErrors) {
        Put(file, "\n---------------------------------");
        Put(file, "\n-- Errors in fftorlin ");
        Put(file, "\n---------------------------------\n\n");
        for (const ListenFFmpegThread* p : processes) {
            if (!ChunksReadable(p) || p->errorChunks.empty())
                continue;
            Put(file, p->name + "\n");
            for (const wxString& chunk : p->errorChunks)
                Put(file, chunk);
            Put(file, "\n\n");
        }
    }

    // The names on the command lines below are relative to the folder the encoders start in,
    // named here once as it was made.
    bool anySection = false;
    for (const ListenFFmpegThread* p : processes)
        anySection |= p && p->enabled;
    if (anySection && !workFolder.empty())
        Put(file, "\n\nWorking folder of the encoders: " + workFolder);
    // Every enabled slot gets its section: an audio-only export runs slot 1 alone.
    for (const ListenFFmpegThread* p : processes) {
        if (!p || !p->enabled)
            continue;
        Put(file, "\n\n---------------------------------");
        Put(file, wxString::Format("\n-- %s ", p->name));
        Put(file, "\n---------------------------------\n\n");
        Put(file, p->commandLine);
        Put(file, "\n\n");
        const std::string report = NameInFolder(p->reportPath);
        if (appendReports && !report.empty())
            AppendFile(folder_->OpenForReading(report), file);
        if (ChunksReadable(p))
            for (const wxString& chunk : p->errorChunks)
                Put(file, chunk);
    }
    struct stat made {};
    const bool known = fstat(fileno(file), &made) == 0;
    if (!replacement->commit()) {
        const int err = errno;
        LogNotWritten(err);
        return;
    }
    logWritten = 1;
    logFailure.clear();
    logDevice = known ? static_cast<uint64_t>(made.st_dev) : 0;
    logInode = known ? static_cast<uint64_t>(made.st_ino) : 0;
}

void wxCodec::LogNotWritten(int err)
{
    logFailure = wxString::FromUTF8(strerror(err));
    // Once the movie is at its path the export has succeeded: a log that cannot follow it is told
    // to the user as a warning (LogProblem), and fails nothing.
    if (published)
        return;
    errorHandler->Error(
        wxString::Format("Impossible to open and write file err #%d :\n%s", err, logPath));
}

void wxCodec::ForgetLog()
{
    const std::string target = FsPath(logPath);
    struct stat now {};
    if (logInode != 0 && !target.empty() && lstat(target.c_str(), &now) == 0 &&
        static_cast<uint64_t>(now.st_dev) == logDevice &&
        static_cast<uint64_t>(now.st_ino) == logInode && unlink(target.c_str()) == 0)
        logWritten = 0;
}

wxString wxCodec::LogProblem() const
{
    if (logWritten || !LogWanted())
        return wxString();
    wxString text = "The session log could not be written at " + logPath;
    text += logFailure.empty() ? wxString(".") : ": " + logFailure + ".";
    if (folder_ && !workFolder.empty())
        text += " The encoder reports are kept in " + workFolder + ".";
    return text;
}

void wxCodec::DeleteTempLogsFile()
{
    if (HasError() && !logWritten)
        return;
    // No pause first: every encoder has been collected by now, so none holds a report open.
    // Every slot's report, not only the first streamCount ones: slot 1 alone runs in an
    // audio-only export.
    for (const ListenFFmpegThread* p : processes)
        if (p)
            RemoveInFolder(p->reportPath);
}

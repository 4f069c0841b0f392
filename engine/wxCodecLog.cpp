// Session log: the account of one export, with each encoder's command, report and error text.
#include "wxCodec.h"

#include <chrono>
#include <thread>

#include <wx/ffile.h>
#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>

#include "ListenFFmpegThread.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"

namespace {

void WriteUtf8(wxFile& file, const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (utf8.length())
        file.Write(utf8.data(), utf8.length());
}

// The reader thread owns a slot's chunks until it has ended; only then may they be read.
bool ChunksReadable(const ListenFFmpegThread* p)
{
    return p && (!p->launched || p->finished || p->readerDone);
}

// Appends the whole content of `from` to the end of `to`; a missing or unreadable report is
// skipped.
void AppendFile(const wxString& from, const wxString& to)
{
    wxLogNull noLog;
    if (!wxFileExists(from))
        return;
    wxFFile in(from, "rb");
    if (!in.IsOpened())
        return;
    wxFFile out(to, "ab");
    if (!out.IsOpened())
        return;
    char buffer[65536];
    for (;;) {
        const size_t n = in.Read(buffer, sizeof buffer);
        if (n == 0)
            break;
        if (out.Write(buffer, n) != n)
            break;
    }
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
    wxFile file;
    bool opened;
    {
        wxLogNull noLog;
        opened = file.Open(logPath, wxFile::write);
    }
    if (!opened) {
        errorHandler->Error(wxString::Format("Impossible to open and write file err #%d :\n%s",
                                             file.GetLastError(), logPath));
        return;
    }

    WriteUtf8(file, "\n---------------------------------");
    WriteUtf8(file, wxString::Format("\n-- Encoding Loop In %s (%s) ",
                                     host ? wxString(host->hostName) : wxString(),
                                     host ? wxString(host->hostVersionText) : wxString()));
    WriteUtf8(file, "\n---------------------------------\n");
    WriteUtf8(file, wxString("\nOvelta ") + OVT_PRODUCT_VERSION + "\n");
    WriteFileArrayString(&file, &logLines, true);

    bool anyErrors = false;
    for (const ListenFFmpegThread* p : processes)
        if (ChunksReadable(p) && !p->errorChunks.empty())
            anyErrors = true;
    if (anyErrors) {
        WriteUtf8(file, "\n---------------------------------");
        WriteUtf8(file, "\n-- Errors in fftorlin ");
        WriteUtf8(file, "\n---------------------------------\n\n");
        for (const ListenFFmpegThread* p : processes) {
            if (!ChunksReadable(p) || p->errorChunks.empty())
                continue;
            WriteUtf8(file, p->name + "\n");
            for (const wxString& chunk : p->errorChunks)
                WriteUtf8(file, chunk);
            WriteUtf8(file, "\n\n");
        }
    }

    // Every enabled slot gets its section: an audio-only export runs slot 1 alone.
    for (const ListenFFmpegThread* p : processes) {
        if (!p || !p->enabled)
            continue;
        WriteUtf8(file, "\n\n---------------------------------");
        WriteUtf8(file, wxString::Format("\n-- %s ", p->name));
        WriteUtf8(file, "\n---------------------------------\n\n");
        WriteUtf8(file, p->commandLine);
        WriteUtf8(file, "\n\n");
        if (appendReports && !p->reportPath.empty()) {
            file.Close();
            AppendFile(p->reportPath, logPath);
            wxLogNull noLog;
            if (!file.Open(logPath, wxFile::write_append)) {
                errorHandler->Error(
                    wxString::Format("Impossible to open and write file err #%d :\n%s",
                                     file.GetLastError(), logPath));
                return;
            }
        }
        if (ChunksReadable(p))
            for (const wxString& chunk : p->errorChunks)
                WriteUtf8(file, chunk);
    }
    file.Close();
    logWritten = 1;
}

void wxCodec::DeleteTempLogsFile()
{
    if (HasError() && !logWritten)
        return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    wxLogNull noLog;
    // Every slot's report, not only the first streamCount ones: slot 1 alone runs in an
    // audio-only export.
    for (const ListenFFmpegThread* p : processes)
        if (p && !p->reportPath.empty() && wxFileExists(p->reportPath))
            wxRemoveFile(p->reportPath);
}

// Worker of the online update check: downloads the maker's change-log archive, reads the latest
// build number from the entry named after the product and reports it back to the dialog frame
// with one queued event. The question that follows lives with the settings dialog.
#pragma once

#include <wx/event.h>
#include <wx/string.h>
#include <wx/thread.h>

#include <cstddef>
#include <functional>

// Completion event of the worker: integer = latest build (0 when unknown), string = failure text.
wxDECLARE_EVENT(ID_DOWNLOADTHREAD_END, wxCommandEvent);
// Progress event type; bound by the frame, never sent.
wxDECLARE_EVENT(ID_DOWNLOADTHREAD_UPDATE, wxCommandEvent);

// Limits that keep the check from holding up the dialog or filling the disk.
constexpr long kUpdateConnectTimeoutSeconds = 10;
constexpr long kUpdateTotalTimeoutSeconds = 30;
constexpr std::size_t kUpdateMaxDownloadBytes = 1024 * 1024;
constexpr std::size_t kUpdateMaxEntryBytes = 64;

class MyThread : public wxThread {
public:
    MyThread(wxEvtHandler* handler, wxString entryName, wxString url, wxString folder,
             wxString fileName);

    ExitCode Entry() override;

    // Downloads `url` into `path`. The buffer arguments are unused; `finished` is set, `inMemory`
    // cleared, `error` receives a failure description, `localPath` the path, `ok` the result.
    [[nodiscard]] bool DownloadFile(const wxString& url, const wxString& path, void* buffer,
                                    size_t bufferSize, size_t& byteCount, bool& finished,
                                    wxString& error, bool& inMemory, wxString& localPath, bool& ok);

    bool IsAlive();
    void UpdateGauge(int);

    // Reads the build number at the start of `entryName` inside the zip at `zipPath`. Answers 0
    // when the entry is missing or does not start with digits; sets `error` when it is unreadable.
    [[nodiscard]] static unsigned long
    ReadBuildFromArchive(const wxString& zipPath, const wxString& entryName, wxString& error,
                         const std::function<bool()>& stop = nullptr);

    wxEvtHandler* handler;
    wxString url;
    wxString entryName;
    wxString folder;
    wxString fileName;

private:
    bool StopRequested();
};

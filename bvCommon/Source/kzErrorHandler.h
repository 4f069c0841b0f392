// Error state of one component: failures are recorded here, not thrown; the owner tests
// errorOccurred after each step.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include <wx/string.h>

// Text that one thread may write while another reads it (an encoder's reader thread records
// errors while the export thread reads them). Every access copies under a lock.
class kzSharedText {
public:
    kzSharedText() = default;
    kzSharedText(const kzSharedText& other) : text_(other.Get()) {}
    kzSharedText& operator=(const kzSharedText& other)
    {
        if (this != &other)
            Set(other.Get());
        return *this;
    }

    kzSharedText& operator=(const wxString& text)
    {
        Set(text);
        return *this;
    }
    operator wxString() const { return Get(); }
    wxString Get() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void Set(const wxString& text)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
    }
    bool IsEmpty() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_.IsEmpty();
    }
    bool empty() const { return IsEmpty(); }
    std::wstring ToStdWstring() const { return Get().ToStdWstring(); }

private:
    mutable std::mutex mutex_;
    wxString text_;
};

class kzErrorHandler {
public:
    // Child: copies the parent's logFilePath, title, warnOnly and showMessages (not its name).
    kzErrorHandler(kzErrorHandler* parent, const char* name);
    // Root: own log path; empty path means no log file.
    kzErrorHandler(wxString logFilePath, const char* name);
    ~kzErrorHandler();
    kzErrorHandler(const kzErrorHandler&) = delete;
    kzErrorHandler& operator=(const kzErrorHandler&) = delete;

    // Clears errorOccurred, warnOnly and loggedCount; keeps lastError, title, name, showMessages.
    void Reset();
    // Records text and returns "<title>\n<text>".
    wxString Error(wxString text);
    // Records the calling thread's errno as a four-line report; line identifies the failing step.
    wxString WindowsError(const wchar_t* where, int line);
    // Appends text and a line break to the log file (UTF-8); failures are silent.
    void AddLog(wxString text);
    // Records something worth knowing that is not a failure: kept in lastNote, without raising
    // errorOccurred (an export session copies it into its log).
    void Note(wxString text);

    wxString logFilePath;
    wxString title;
    std::uint8_t logEnabled = 0;
    std::uint8_t warnOnly = 0;
    std::uint8_t showMessages = 0;
    std::uint64_t loggedCount = 0;
    kzSharedText lastError;  // without the title
    kzSharedText lastNote;
    wxString name;
    // Atomic: set by a reader thread while the owning thread tests it.
    std::atomic<std::uint8_t> errorOccurred{0};
};

// The report WindowsError records, built from the calling thread's errno, recorded nowhere.
wxString RetrieveWindowsError(const wchar_t* where, int line);

// The process-wide locator of the external encoder "fftorlin": finds it, runs it once without
// arguments and checks the version its banner carries. The search runs once per process.
#pragma once

#include <cstdint>
#include <mutex>

#include <wx/event.h>
#include <wx/string.h>

class kzErrorHandler;

// Reads the version out of an encoder banner line (dashes count as dots): "4.1-103-gabc" gives
// "4.1.103". parts receives up to four numbers (missing ones 0) and dots, when given, the number of
// dots the scan counted (a dot closing the text counts, though the text drops it); returns the
// version text, empty when the line carries none.
wxString FFmpegVersionFromBanner(const wxString& firstLine, std::int64_t parts[4],
                                 int* dots = nullptr);

// The version as one number: three parts (p1 p2 p3) when the scan counted exactly three dots, as a
// "4.1-103-g<hash>" banner does, else four (p1 p2 p3 p4), each part worth `base` times the next.
std::int64_t FFmpegVersionNumber(const std::int64_t parts[4], int dots, std::int64_t base);

class TestFFmpeg : public wxEvtHandler {
public:
    // The first call creates the instance with these arguments; later arguments are ignored.
    static TestFFmpeg* getInstance(wxString folder, kzErrorHandler* parent);

    TestFFmpeg(wxString folder, kzErrorHandler* parent);
    ~TestFFmpeg() override;
    TestFFmpeg(const TestFFmpeg&) = delete;
    TestFFmpeg& operator=(const TestFFmpeg&) = delete;

    // Runs the search once (Local, then each absolute folder of PATH, then the shared folder);
    // later calls answer the cached result. A search the system stopped (startFailure) is run
    // again by the next call.
    [[nodiscard]] bool findFFmpeg(bool);
    // Probes one folder and records the result under the given label.
    [[nodiscard]] bool testBothFFmpeg(wxString& folder, wxString label, bool);
    // Runs folder + "fftorlin" without arguments; true when it answers and is recent enough.
    [[nodiscard]] bool retrieveFFmpegVersionDescription(wxString& folder, wxString& description,
                                                        bool);

    static TestFFmpeg* instance;
    static std::mutex instanceMutex;

    std::recursive_mutex searchMutex;
    kzErrorHandler* errorHandler = nullptr;
    wxString localFolder;
    std::uint8_t searched = 0;
    std::uint8_t found = 0;
    std::uint8_t usable = 0;
    std::uint8_t versionOk = 1;
    wxString versionText;
    std::int64_t versionNumber = 0;
    wxString probePath;
    wxString minimumVersionText;
    std::int64_t versionBase = 1000;
    std::int64_t minimumVersionNumber = 4001000103LL;
    wxString versionDescription;
    wxString foundFolder;
    wxString locationDescription;
    wxString lastProbePath;
    wxString executablePath;
    // Why the last search could not finish: an encoder that could not be started for want of a
    // pipe, thread or process, which says nothing about the encoder itself. Empty otherwise. Such
    // a search is no answer to keep: the next one runs again.
    wxString startFailure;
};

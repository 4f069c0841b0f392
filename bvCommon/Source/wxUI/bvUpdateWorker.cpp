/*
 * Runs the update check on a joinable thread. Entry reserves a temporary file, DownloadFile fills
 * it through curl, ReadBuildFromArchive picks the number out of the zip, and the file is removed
 * before the result is queued to the handler as one event. The error string ties the steps
 * together: empty means success, and a number of 0 with no error means that none was found. A stop
 * request is polled during the transfer, between zip entries and between steps, and a stopped run
 * queues nothing.
 */
#include "bvUpdateWorker.h"

#include <curl/curl.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <unistd.h>

wxDEFINE_EVENT(ID_DOWNLOADTHREAD_END, wxCommandEvent);
wxDEFINE_EVENT(ID_DOWNLOADTHREAD_UPDATE, wxCommandEvent);

namespace {

constexpr long kMaxRedirects = 5;

// Passed to both curl callbacks as their user pointer. It lives on the stack of DownloadFile,
// which is enough because curl calls back only while the transfer runs there.
struct DownloadState {
    FILE* file = nullptr;
    std::size_t written = 0;
    bool tooLarge = false;
    bool writeFailed = false;
    std::function<bool()> stop;
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    DownloadState* state = static_cast<DownloadState*>(user);
    const size_t bytes = size * count;
    // Tested before writing, so the file never grows past the limit. With 1,048,000 bytes written,
    // a block of 1,000 would make 1,049,000, above 1,048,576, and the whole block is refused.
    if (state->written + bytes > kUpdateMaxDownloadBytes) {
        state->tooLarge = true;
        return 0;  // makes curl abort the transfer
    }
    if (std::fwrite(data, 1, bytes, state->file) != bytes) {
        // Any count other than the one offered tells curl that the write failed, which ends the
        // transfer.
        state->writeFailed = true;
        return 0;
    }
    state->written += bytes;
    return bytes;
}

// Called by curl about once a second even while no data flows, so a stop request ends a stalled
// transfer promptly.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    DownloadState* state = static_cast<DownloadState*>(user);
    // A non-zero answer makes curl abort the transfer.
    return (state->stop && state->stop()) ? 1 : 0;
}

void InitCurlOnce()
{
    // Global set-up must not run twice at once. The flag is shared by every MyThread in the
    // process, and the constructor gets here before Entry can use curl.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void RemoveQuietly(const wxString& path)
{
    if (path.empty())
        return;
    // wxRemoveFile logs a failure; a leftover file is not worth a message to the user.
    wxLogNull quiet;
    if (wxFileName::FileExists(path))
        wxRemoveFile(path);
}

}  // namespace

// Joinable means the object does not delete itself when Entry returns: the owner waits for the
// thread and then deletes it.
MyThread::MyThread(wxEvtHandler* handler_, wxString entryName_, wxString url_, wxString folder_,
                   wxString fileName_)
    : wxThread(wxTHREAD_JOINABLE), handler(handler_), url(url_), entryName(entryName_),
      folder(folder_), fileName(fileName_)
{
    InitCurlOnce();
}

// TestDestroy turns true once the owner calls Delete on the thread. A null handler counts as a
// stop too, since nobody could receive the result.
bool MyThread::StopRequested() { return TestDestroy() || handler == nullptr; }

// Hides wxThread::IsAlive and answers the reverse of StopRequested, not whether the thread is
// running.
bool MyThread::IsAlive() { return !TestDestroy() && handler != nullptr; }

void MyThread::UpdateGauge(int) {}

bool MyThread::DownloadFile(const wxString& address, const wxString& path, void*, size_t, size_t&,
                            bool& finished, wxString& error, bool& inMemory, wxString& localPath,
                            bool& ok)
{
    // The outputs are set before anything can fail, so each early return leaves them defined. The
    // byte count is left untouched.
    finished = true;
    inMemory = false;
    error.clear();
    localPath = path;
    ok = false;

    DownloadState state;
    state.stop = [this] { return StopRequested(); };
    state.file = std::fopen(path.utf8_str().data(), "wb");
    if (!state.file) {
        error = wxString::Format("Unable to download %s :\n%s", address, "cannot write " + path);
        return false;
    }

    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(state.file);
        error = wxString::Format("Unable to download %s :\n%s", address, "no transfer handle");
        return false;
    }
    const std::string target = address.utf8_string();
    // Zeroed so that the first byte shows afterwards whether curl left a message.
    char curlError[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same schemes as the first address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kUpdateConnectTimeoutSeconds);
    // Covers the whole transfer, the connection phase included.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kUpdateTotalTimeoutSeconds);
    // Keeps curl from using signals for its timeouts, which would disturb the other threads of the
    // host.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // An HTTP status of 400 or above becomes an error instead of an error page saved as the
    // archive.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Refuses an announced size before the body arrives; WriteBody counts the bytes for servers
    // that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(kUpdateMaxDownloadBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    // Curl calls Progress only while this option is off.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);

    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Closing flushes buffered data, so a full disk may show up only here; success therefore
    // depends on it.
    const bool closed = std::fclose(state.file) == 0;

    if (code == CURLE_OK && closed && !state.writeFailed) {
        ok = true;
        return true;
    }
    wxString why;
    // Asked first because curl itself would only report a failed write.
    if (state.tooLarge) {
        why = "the file is larger than the allowed size";
    } else if (curlError[0]) {
        why = wxString::FromUTF8(curlError);
    } else {
        why = wxString::FromUTF8(curl_easy_strerror(code));
    }
    error = wxString::Format("Unable to download %s :\n%s", address, why);
    return false;
}

unsigned long MyThread::ReadBuildFromArchive(const wxString& zipPath, const wxString& entryName,
                                             wxString& error, const std::function<bool()>& stop)
{
    error.clear();
    wxLogNull quiet;
    wxFFileInputStream file(zipPath);
    if (!file.IsOk())
        return 0;
    wxZipInputStream zip(file, wxConvLocal);
    unsigned long build = 0;
    std::unique_ptr<wxZipEntry> entry;
    // Each reset frees the previous entry; a null entry ends the archive.
    for (entry.reset(zip.GetNextEntry()); entry; entry.reset(zip.GetNextEntry())) {
        if (stop && stop())
            break;
        if (entry->IsDir())
            continue;
        const wxString name = entry->GetName();
        // The whole stored name must match, case and any folder part included. The first match
        // ends the search.
        if (name.length() != entryName.length() || name != entryName)
            continue;

        if (!zip.OpenEntry(*entry)) {
            error = "Can not read zip entry '" + name + "'.";
            break;
        }
        // The number sits at the very start; a few dozen bytes are all that is ever read.
        char buffer[kUpdateMaxEntryBytes + 1] = {0};
        zip.Read(buffer, kUpdateMaxEntryBytes);
        const size_t got = zip.LastRead();
        // No bytes at the end of the stream is just an empty entry, which gives 0 without an
        // error.
        if (got == 0 && zip.GetLastError() != wxSTREAM_EOF &&
            zip.GetLastError() != wxSTREAM_NO_ERROR) {
            error = "Can not read zip entry '" + name + "'.";
            break;
        }
        // The buffer has one byte more than the read limit, so the terminator fits even after a
        // full read of 64.
        buffer[got] = '\0';
        const char* p = buffer;
        while (*p && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        while (*p >= '0' && *p <= '9') {
            const unsigned long digit = static_cast<unsigned long>(*p - '0');
            // Checked before multiplying, so a long run of digits stays at ULONG_MAX instead of
            // wrapping. "412" goes 4, 41, 412.
            build = (build > (ULONG_MAX - digit) / 10) ? ULONG_MAX : build * 10 + digit;
            ++p;
        }
        break;
    }
    return build;
}

wxThread::ExitCode MyThread::Entry()
{
    // The check is silent: nothing it meets may pop up a log window in the host.
    wxLogNull quiet;

    // A name of our own in the maker folder, so two dialogs never share or clobber a download.
    wxString localPath;
    {
        // Folder and name are joined as they are, so the folder must end with a slash. mkstemp
        // replaces the six X characters in place, hence the writable, terminated copy.
        std::string pattern = (folder + fileName + ".XXXXXX").utf8_string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const int fd = mkstemp(buffer.data());
        if (fd >= 0) {
            // Only the name is needed: the file stays on disk to reserve it, and DownloadFile
            // opens it again by path.
            close(fd);
            localPath = wxString::FromUTF8(buffer.data());
        }
    }

    unsigned long build = 0;
    wxString error;
    bool ok = false;
    if (localPath.empty()) {
        error = wxString::Format("Unable to download %s :\n%s", url,
                                 "cannot create a file in " + folder);
    } else if (!StopRequested()) {
        size_t count = 0;
        bool finished = false;
        bool inMemory = false;
        wxString where;
        (void)DownloadFile(url, localPath, nullptr, 0, count, finished, error, inMemory, where,
                           ok);  // the answer is `ok` too
        if (ok && !StopRequested() && wxFileName::FileExists(localPath)) {
            build = ReadBuildFromArchive(localPath, entryName, error,
                                         [this] { return StopRequested(); });
        }
    }
    // Reached after success, failure and stop alike.
    RemoveQuietly(localPath);

    if (!StopRequested()) {
        wxCommandEvent* done = new wxCommandEvent(ID_DOWNLOADTHREAD_END, 0);
        const bool failed = !error.empty();
        done->SetInt(failed ? 0 : static_cast<int>(static_cast<unsigned int>(build)));
        done->SetString(failed ? error : wxString());
        // The queue takes ownership of the event and may be used from this thread; the handler
        // must still exist at this point.
        wxQueueEvent(handler, done);
    }
    return static_cast<ExitCode>(nullptr);
}

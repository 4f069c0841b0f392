// Encoding session: launch, writes, audio padding, end of export, clean-up.
#include "wxCodec.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "Fraction64.h"
#include "ListenFFmpegThread.h"
#include "TestFFmpeg.h"
#include "bvPathUtils.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "ovtInterrupt.h"
#include "ovtPrivateFolder.h"
#include "wxCodecInfo.h"

const char* const ovtCancelledText = "The export was cancelled.";

void (*ovtPublishWatch)(bool published) = nullptr;

namespace {

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Escaping for a path inside the encoder's report option, where "\", ":", "%" and "'" have a
// meaning of their own.
wxString EscapeReportPath(const wxString& path)
{
    wxString s = path;
    s.Replace("\\", "\\\\");
    s.Replace(":", "\\:");
    s.Replace("%", "%%");
    s.Replace("'", "\\'");
    return s;
}

std::string FsPath(const wxString& path)
{
    const wxCharBuffer narrow = path.fn_str();
    return narrow.data() ? std::string(narrow.data()) : std::string();
}

wxString FromFs(const std::string& path) { return wxString(path.c_str(), *wxConvFileName); }

wxString SystemErrorText(int err) { return wxString::FromUTF8(std::strerror(err)); }

// Whether a file name ends in an extension of its own: a dot (not the first character) followed
// by one to five letters and digits, at least one a letter ("clip.mov", "take.MP4"; not
// "take.2", ".profile" or "clip.").
bool SplitExtension(const wxString& name, wxString* base)
{
    const size_t dot = name.rfind('.');
    if (dot == wxString::npos || dot == 0)
        return false;
    const size_t length = name.length() - dot - 1;
    if (length < 1 || length > 5)
        return false;
    bool letter = false;
    for (size_t i = dot + 1; i < name.length(); ++i) {
        const wxUniChar c = name[i];
        if (!c.IsAscii() || !std::isalnum(static_cast<unsigned char>(c.GetValue())))
            return false;
        letter |= std::isalpha(static_cast<unsigned char>(c.GetValue())) != 0;
    }
    if (!letter)
        return false;
    *base = name.substr(0, dot);
    return true;
}

}  // namespace

wxCodec::wxCodec(void* data) : hostData(data)
{
    errorHandler = new kzErrorHandler(wxString(), "Ovelta Error");
}

wxCodec::~wxCodec()
{
    if (HasError()) {
        StopAllSlots();
        SleepMs(100);
    }
    // An export abandoned between Launch and EndCompression must not leave encoders or
    // temporary files behind.
    if (writing && !ended) {
        WaitThreads();
        RemoveTempsFilesQuietly();
        RemoveWorkFolder();
    }
    DeleteSlots();
    delete errorHandler;
    errorHandler = nullptr;
}

void wxCodec::SetHost(ovtHost* h)
{
    host = h;
    if (!host)
        return;
    logPath = wxString(host->GetLocalFolder()) + "LastLog.txt";
    if (host->errorHandler) {
        errorHandler->warnOnly = host->errorHandler->warnOnly;
        errorHandler->showMessages = host->errorHandler->showMessages;
    }
}

int wxCodec::ValidateFilePath(wxCodecInfo* inf, wxString& outPath, wxString& projPath)
{
    wxString cleaned;
    // A project path without a "." is kept whole.
    (void)PurifyPathString(projPath, cleaned, ".", false, nullptr);
    projectPath = cleaned + "aep";
    ConstructFilePaths(inf, outPath);
    pathsValid = 1;
    return 0;
}

void wxCodec::ConstructFilePaths(wxCodecInfo* inf, wxString& path)
{
    pathProblem.clear();
    if (!inf)
        return;
    const wxString extension(inf->extension);
    // The name's own extension, when it has one, gives way to the codec's; a name without one
    // keeps every character and gets the codec's appended.
    const size_t slash = path.rfind('/');
    const wxString folder = slash == wxString::npos ? wxString() : path.substr(0, slash + 1);
    const wxString name = slash == wxString::npos ? path : path.substr(slash + 1);
    if (PathNamesFolder(path))
        pathProblem = "The output path names a folder, not a movie file: " + path;
    // Every character of the name stays: the file system takes them all, and a name with one
    // removed would be another file, perhaps one the user keeps.
    wxString base = name;
    SplitExtension(name, &base);
    outputPath = folder + base;

    if (host && host->appendEncodingOptions) {
        wxString summary(inf->shortCodecText);
        summary.Trim(true);
        summary.Replace(":", "");
        outputPath += " [" + summary + "]";
    }
    outputPath += wxString::FromUTF8(inf->nameSuffix.c_str());
    outputPath += "." + extension;

    wxFileName fileName(outputPath);
    outputFolder = fileName.GetPath(wxPATH_GET_VOLUME);
    basePath = outputFolder + wxFileName::GetPathSeparator() + fileName.GetName();

    ExpandHomeDirectory(outputPath);
    ExpandHomeDirectory(outputFolder);
    ExpandHomeDirectory(basePath);
}

bool wxCodec::HasError() const { return errorHandler && errorHandler->errorOccurred; }

void wxCodec::KeepCause()
{
    if (HasError() && causeText.empty())
        causeText = errorHandler->lastError.Get();
}

wxString wxCodec::FailureText() const
{
    if (!HasError())
        return wxString();
    return causeText.empty() ? errorHandler->lastError.Get() : causeText;
}

bool wxCodec::CheckInterrupt()
{
    const int sig = ovtInterruptSignal();
    if (sig == 0)
        return CheckCancel();
    const char* name = strsignal(sig);
    ShowErrorIfEmpty(wxString::Format("The export was interrupted by signal %d (%s).", sig,
                                      wxString::FromUTF8(name ? name : "?")));
    return true;
}

void wxCodec::SetCancelCheck(std::function<bool()> hostCancelled)
{
    hostCancelled_ = std::move(hostCancelled);
}

bool wxCodec::CheckCancel()
{
    if (!cancelled && hostCancelled_ && hostCancelled_()) {
        cancelled = 1;
        KillSlots();
    }
    if (!cancelled)
        return false;
    // The user's own act: recorded as the export's end, never shown to them as an error.
    const uint8_t shown = errorHandler->showMessages;
    errorHandler->showMessages = 0;
    ShowErrorIfEmpty(ovtCancelledText);
    errorHandler->showMessages = shown;
    return true;
}

bool wxCodec::Abandoned() const { return cancelled || ovtInterruptSignal() != 0; }

bool wxCodec::LogWanted() const
{
    // A stop the user asked for leaves nothing of the export behind, its log included (also one
    // a failure before the stop wrote: the export ends as the user's stop), unless they keep the
    // log of every export.
    return writeLogAlways || (HasError() && !Abandoned());
}

void wxCodec::KillSlots()
{
    for (ListenFFmpegThread* p : processes)
        if (p)
            (void)p->Terminate(SIGKILL);
}

void wxCodec::CheckError()
{
    KeepCause();
    if (!HasError() || errorHandler->loggedCount > 3)
        return;
    ++errorHandler->loggedCount;
    AddLog(errorHandler->lastError.Get());
    if (LogWanted())
        WriteLog(false);
}

void wxCodec::ShowError(const wxString& text)
{
    if (text.empty())
        return;
    AddLog(text);
    errorHandler->Error(text);
    KeepCause();
}

void wxCodec::ShowErrorIfEmpty(const wxString& text)
{
    if (!HasError())
        ShowError(text);
}

void wxCodec::RecordSlotFailure(int slot)
{
    ListenFFmpegThread* p = (slot >= 0 && slot < OVT_SLOT_COUNT) ? processes[slot] : nullptr;
    wxString text;
    if (p && p->errorHandler)
        text = p->errorHandler->lastError.Get();
    if (p && !p->startProblem.empty() && !HasError()) {
        // The slot's own report (with its error number) goes to the log; the user reads what
        // could not be started and why.
        AddLog(text);
        text = p->name + " could not be started: " + p->startProblem;
    }
    if (text.empty())
        text = wxString::Format("Encoder process %d failed", slot);
    ShowErrorIfEmpty(text);
}

wxString wxCodec::SlotFailureText(int slot, const wxString& how) const
{
    const ListenFFmpegThread* p = processes[slot];
    wxString text = wxString::Format("%s failed: the encoder %s.", p ? p->name : wxString(), how);
    const wxString words = p ? p->LastErrorLines(3) : wxString();
    text += words.empty() ? wxString("\n(The encoder printed nothing; see its report in the "
                                     "session log.)")
                          : "\n" + words;
    return text;
}

void wxCodec::SettleSlot(int slot)
{
    ListenFFmpegThread* p = processes[slot];
    if (!p || p->finished)
        return;
    // The first wait after a failure closes the input and stops; the second joins the reader
    // (the failure is recorded by then, the second answer adds nothing).
    if (!p->Wait_() && p->inputClosed && !p->finished)
        (void)p->Wait_();
}

void wxCodec::RecordWriteFailure(int slot)
{
    ListenFFmpegThread* p = processes[slot];
    if (!p)
        return;
    if (CheckInterrupt())
        return;
    const wxString writeError = p->errorHandler ? p->errorHandler->lastError.Get() : wxString();
    if (HasError()) {
        AddLog(writeError);
        return;
    }
    // A write fails when the encoder stopped reading, almost always because it gave up or died:
    // its exit and last words say why, the broken pipe does not.
    AddLog(writeError);
    SettleSlot(slot);
    const wxString how = p->ExitDescription();
    ShowError(SlotFailureText(slot, how.empty() ? wxString("stopped reading its input") : how));
}

bool wxCodec::VerifySlot(int slot, const wxString& afterwards)
{
    ListenFFmpegThread* p = processes[slot];
    if (!p || !p->enabled)
        return true;
    if (CheckInterrupt())
        return false;
    wxString how;
    long long size = -1;
    if (!p->launched)
        how = "was never started";
    else if (!p->finished)
        how = "did not end properly";
    else if (p->ExitFailed())
        how = p->ExitDescription();
    else if ((size = SizeInFolder(p->outputPath)) < 0)
        how = "left no file at " + p->outputPath;
    else if (size == 0)
        how = "left an empty file at " + p->outputPath;
    if (how.empty())
        return true;
    ShowErrorIfEmpty(SlotFailureText(slot, how) + afterwards);
    return false;
}

void wxCodec::DeleteSlots()
{
    for (ListenFFmpegThread*& p : processes) {
        // Out of the array first: a stop the slot asks for while it ends must not reach it again.
        ListenFFmpegThread* slot = p;
        p = nullptr;
        delete slot;
    }
}

void wxCodec::ClearStructs()
{
    DeleteSlots();
    for (ListenFFmpegThread*& p : processes) {
        p = new ListenFFmpegThread(errorHandler, hostData);
        // Writes and waits that block on an encoder wake up for a stop request or a cancel.
        p->stopAsked = [this] { return ovtInterruptSignal() != 0 || CheckCancel(); };
    }
}

void wxCodec::StopAllSlots()
{
    for (ListenFFmpegThread* p : processes)
        if (p)
            p->stopRequested = 1;
}

bool wxCodec::SlotFinished(int slot) const
{
    const ListenFFmpegThread* p = processes[slot];
    return !p || p->finished;
}

bool wxCodec::WaitSlot(int slot)
{
    ListenFFmpegThread* p = processes[slot];
    if (!p || p->finished)
        return true;
    const bool ok = p->Wait_();
    if (!ok) {
        // A failed slot returns before joining its reader; its input is closed now, so the
        // encoder ends and a second wait joins the reader, which reaps it and hands over the
        // encoder's last words. Those, and how it ended, tell the user what happened; the
        // slot's own report of the broken pipe goes to the log.
        const wxString detail = p->errorHandler ? p->errorHandler->lastError.Get() : wxString();
        if (p->inputClosed && !p->finished)
            (void)p->Wait_();  // its answer is the first one's
        if (!CheckInterrupt() && !HasError()) {
            AddLog(detail);
            const wxString how = p->ExitDescription();
            ShowError(
                SlotFailureText(slot, how.empty() ? wxString("stopped reading its input") : how));
        }
    }
    return ok;
}

bool wxCodec::Launch()
{
    if (!info || !host) {
        ShowError("Encoding session started without settings or host");
        return true;
    }
    // A fresh state; the handler keeps its two mode flags.
    logLines.Clear();
    const uint8_t warnOnly = errorHandler->warnOnly;
    const uint8_t showMessages = errorHandler->showMessages;
    errorHandler->Reset();
    errorHandler->warnOnly = warnOnly;
    errorHandler->showMessages = showMessages;
    causeText.clear();
    logFailure.clear();
    logWritten = 0;
    audioEnded = 0;
    ended = 0;
    samplesWritten = 0;
    convKind = 0;
    pixBuffer = nullptr;
    pixBufferCapacity = 0;
    pixBufferSize = 0;
    flip = 0;
    vflipInEncoder = 0;
    framesWritten = 0;
    wxCodecInfo_SetInfo(info);
    renameVideo = 0;

    streamCount = (info->hasAudio ? 1 : 0) + (info->hasVideo ? 1 : 0);
    needsMux = (info->hasAudio && info->hasVideo && !info->audioFirst) ? 1 : 0;

    // From here on every message points the user to the session log next to the output.
    logPath = outputPath + ".log";
    errorHandler->title = wxString::Format(
        "Error occured while encoding, log file avalaible at : \n%s\r\n === Please always send this "
        ".log file when filing a bug report === ",
        logPath);

    ClearStructs();

    writeLogAlways = host->writeLog ? 1 : 0;
    ffmpegDirText = wxString(host->ffmpegDir);

    // A picture the encoder cannot take is refused before anything starts: no encoder runs (not
    // even the encoder search), no folder is made and the host renders no sound for it.
    if (info->hasVideo && RefuseUnencodable()) {
        CheckError();
        return true;
    }

    // An encoder too old counts as missing.
    locator = TestFFmpeg::getInstance(wxString(host->GetFFmpegFolder()), errorHandler);
    const bool found = locator->findFFmpeg(false);
    if (!found && !locator->startFailure.empty()) {
        // Not a missing encoder: the system had no process or thread to spare for the check.
        ShowError(locator->startFailure);
    } else if (!found) {
        const wxString text = wxString::Format(
            "Ovelta didn't find some of ffmpeg binaries please download them in Ovelta Settings ! Try "
            "to continue the render anyway ?\r\n%d\r\n%s\r\n%s\r\n%s",
            host->ffmpegCustomDir ? 1 : 0, wxString(host->ffmpegDir),
            wxString(locator->versionDescription), wxString(locator->locationDescription));
        if (!errorHandler->warnOnly)
            errorHandler->Error(text);
        AddLog("Warning : ffmpeg wasn't found !");
        errorHandler->Error("Warning : ffmpeg wasn't found !");
    }

    CheckInterrupt();
    if (!HasError())
        PrepareOutput();

    // Every process writes its own report file, copied into the session log later. An encoder
    // that fails writes nothing but error text and exits non-zero ("-xerror"), so its exit
    // status tells the whole story.
    writing = 1;
    const wxString prefix = wxString(locator->executablePath) + "  -loglevel " + "error " +
                            " -benchmark -y -nostdin -xerror ";
    for (unsigned i = 0; i < OVT_SLOT_COUNT; ++i) {
        ListenFFmpegThread* p = processes[i];
        p->commandPrefix = prefix;
        p->reportPath.clear();
        p->workingFolder = -1;
        if (workFolder.empty())
            continue;
        // Every encoder starts in the held folder and is given names relative to it.
        p->workingFolder = folder_->Descriptor();
        p->reportPath = wxString::Format("%s/movie_%u.log", workFolder, i);
        wxString reportArg = "file=" + EscapeReportPath(EncoderName(p->reportPath)) + ":level=48";
        wxString escaped;
        EscapePathString(reportArg, escaped, false);
        p->commandPrefix += " -ffreport " + escaped + " ";
    }

    if (!HasError()) {
        // Every encoder writes under the temporary name; only a finished export reaches
        // outputPath.
        ListenFFmpegThread* video = processes[OVT_SLOT_VIDEO];
        video->enabled = info->hasVideo ? 1 : 0;
        video->name = "Video Encoding";
        video->outputPath = movieTempPath;
        ListenFFmpegThread* audio = processes[OVT_SLOT_AUDIO];
        audio->enabled = (info->hasAudio && !info->audioFileProvided) ? 1 : 0;
        audio->name = "Audio encoding";
        audio->outputPath = movieTempPath;
        ListenFFmpegThread* mux = processes[OVT_SLOT_MUX];
        mux->enabled = 0;
        mux->name = "AV Muxing";
        mux->outputPath = movieTempPath;
    } else {
        CheckError();
    }

    if (HasError())
        return true;
    if (LaunchAudioCompression()) {
        // A slot that failed to start keeps the reason in its own handler; the session must
        // know it too so that the end of the export takes the error road. A refusal the audio
        // command recorded itself is already in the log.
        if (!HasError()) {
            RecordSlotFailure(OVT_SLOT_AUDIO);
            CheckError();
        }
        return true;
    }
    return false;
}

bool wxCodec::PrepareOutput()
{
    workFolder.clear();
    movieTempPath.clear();
    published = 0;
    keepWorkFolder = 0;
    if (!pathProblem.empty()) {
        ShowError(pathProblem);
        return false;
    }
    const std::string out = FsPath(outputPath);
    if (out.empty()) {
        ShowError("The output path cannot be written as a file name: " + outputPath);
        return false;
    }
    struct stat st;
    if (stat(out.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        ShowError("The output path names a folder, not a movie file: " + outputPath);
        return false;
    }
    const wxString folder = outputFolder.empty() ? wxString(".") : outputFolder;
    const std::string folderFs = FsPath(folder);
    if (folderFs.empty() || stat(folderFs.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        ShowError("The output folder does not exist: " + folder);
        return false;
    }
    // The session log beside the movie takes the longest name.
    const size_t slash = out.rfind('/');
    const size_t nameBytes = out.size() - (slash == std::string::npos ? 0 : slash + 1);
    long maxName = pathconf(folderFs.c_str(), _PC_NAME_MAX);
    if (maxName <= 0)
        maxName = NAME_MAX;
    if (nameBytes + 4 > static_cast<size_t>(maxName)) {
        ShowError(wxString::Format("The output file name is too long for its file system: %zu "
                                   "bytes, at most %ld allowed (%ld with the session log's "
                                   "\".log\"): %s",
                                   nameBytes, maxName, maxName - 4, outputPath));
        return false;
    }
    folder_.reset(new ovtPrivateFolder);
    if (!folder_->Make(folderFs, ".ovelta-")) {
        const int err = errno;
        folder_.reset();
        ShowError("Cannot create a working folder in " + folder + ": " + SystemErrorText(err));
        return false;
    }
    workFolder = FromFs(folder_->Path());
    // The output's own extension, so the encoder writes the container the name promises.
    movieTempPath = workFolder + "/movie." + wxFileName(outputPath).GetExt();
    return true;
}

bool wxCodec::WriteFrame(const void* data, uint64_t bytes)
{
    return WriteCompression(data, bytes, OVT_SLOT_VIDEO);
}

bool wxCodec::WriteSound(const void* data, unsigned long samples, uint64_t bytes)
{
    if (!info || !info->hasAudio)
        return true;
    // Audio never runs past the end of the video: what a host hands over beyond the export's
    // length is cut, down to the sample.
    if (writing && info->hasVideo && info->frameCount > 0 && samples > 0 && bytes % samples == 0) {
        const uint64_t limit = ExpectedSamples(true);
        const uint64_t room = limit > samplesWritten ? limit - samplesWritten : 0;
        if (samples > room) {
            samplesDropped += samples - room;
            bytes = bytes / samples * room;
            samples = static_cast<unsigned long>(room);
            if (samples == 0)
                return true;
        }
    }
    samplesWritten += samples;
    return WriteCompression(data, bytes, OVT_SLOT_AUDIO);
}

bool wxCodec::WriteCompression(const void* data, uint64_t bytes, int slot)
{
    if (!writing)
        return true;
    if (CheckInterrupt()) {
        CheckError();
        return false;
    }
    // Audio-only exports use slot 1 with a single stream, so a slot counts as valid when it is
    // within the stream count or enabled for this export.
    const bool validSlot = slot >= 0 && slot < OVT_SLOT_COUNT && processes[slot] &&
                           (slot < streamCount || processes[slot]->enabled);
    if (!validSlot) {
        errorHandler->WindowsError(L"WriteCompression Wrong Thread ID", 2964);
        return false;
    }
    ListenFFmpegThread* p = processes[slot];
    const uint8_t* bytesPtr = static_cast<const uint8_t*>(data);
    bool ok = true;
    // The process layer takes 32-bit sizes; very large frames go in pieces.
    constexpr uint64_t piece = 1u << 30;
    uint64_t done = 0;
    do {
        const unsigned size = static_cast<unsigned>(bytes - done < piece ? bytes - done : piece);
        unsigned written = 0;
        ok = p->WriteCompression_OS(bytesPtr + done, size, &written);
        if (!ok) {
            RecordWriteFailure(slot);
            break;
        }
        if (written < size) {
            errorHandler->Error(wxString::Format("Error line %d : trying to write %d, wrote %d\n",
                                                 2984, static_cast<int>(size),
                                                 static_cast<int>(written)));
            break;
        }
        done += size;
    } while (done < bytes);
    CheckError();
    return ok;
}

uint64_t wxCodec::ExpectedSamples(bool fromFrameCount) const
{
    if (!info || !info->frameRate || info->frameRate->numerator <= 0)
        return 0;
    const int64_t frames = fromFrameCount ? info->frameCount : framesWritten;
    if (frames <= 0 || info->sampleRate <= 0)
        return 0;
    // frames x rate / fps, to the nearest sample: a host's frame rate from whole ticks is a hair
    // above the rate written, and the sound must not lose a sample to that. 128 bits hold the
    // product of the widest terms.
    using Wide = unsigned __int128;
    const Wide fpsNum =
        static_cast<Wide>(static_cast<unsigned long long>(info->frameRate->numerator));
    const Wide product = static_cast<Wide>(static_cast<unsigned long long>(frames)) *
                         static_cast<Wide>(static_cast<unsigned long long>(info->sampleRate)) *
                         static_cast<Wide>(info->frameRate->denominator);
    const Wide rounded = (2 * product + fpsNum) / (2 * fpsNum);
    return rounded > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(rounded);
}

void wxCodec::EndAudioCompression(bool fromFrameCount)
{
    ListenFFmpegThread* audio = processes[OVT_SLOT_AUDIO];
    if (audioEnded || !audio || !audio->launched)
        return;
    const uint64_t expected = ExpectedSamples(fromFrameCount);
    const long long missing =
        expected > samplesWritten ? static_cast<long long>(expected - samplesWritten) : 0;
    AddLog(wxString::Format("Host exported audio samples : \t %llu\r\nExpected audio samples : \t "
                            "%llu\r\nAdding silenced samples : \t %lld\r\n",
                            static_cast<unsigned long long>(samplesWritten),
                            static_cast<unsigned long long>(expected), missing));
    if (samplesDropped > 0)
        AddLog(wxString::Format("Audio samples past the end of the video, left out : \t %llu",
                                static_cast<unsigned long long>(samplesDropped)));

    const bool accepting = audio->launched && !audio->inputClosed && !audio->finished &&
                           !(audio->errorHandler && audio->errorHandler->errorOccurred);
    if (samplesWritten < expected && !renameVideo && info->hasAudio && !HasError() && accepting) {
        const uint64_t frameBytes =
            uint64_t(info->bytesPerSample) * uint64_t(info->channels > 0 ? info->channels : 0);
        if (frameBytes > 0) {
            std::vector<uint8_t> silence(frameBytes * OVT_SILENCE_CHUNK_SAMPLES, 0);
            // Unsigned 8-bit audio is silent at its mid value.
            if (info->sampleType == 1 && info->bytesPerSample == 1)
                std::fill(silence.begin(), silence.end(), uint8_t(0x80));
            while (samplesWritten < expected && !HasError()) {
                const uint64_t n =
                    std::min<uint64_t>(expected - samplesWritten, OVT_SILENCE_CHUNK_SAMPLES);
                samplesWritten += n;
                if (!WriteCompression(silence.data(), n * frameBytes, OVT_SLOT_AUDIO))
                    break;
            }
        }
    }

    audioEnded = 1;
    if (info->audioFirst && !info->audioFileProvided && !audio->inputClosed) {
        // The video encoder will read this file: it must be whole before the first frame.
        if (WaitSlot(OVT_SLOT_AUDIO) && !HasError())
            VerifySlot(OVT_SLOT_AUDIO);
        CheckError();
    }
}

void wxCodec::EndCompression()
{
    AddLog(wxString::Format("\r\nExported frames count : \t %d\r\nExpected : \t \t %d",
                            framesWritten, info ? static_cast<int>(info->frameCount) : 0));
    if (!HasError())
        CheckInterrupt();
    // A movie without a single frame is no movie, whatever the encoder made of it.
    if (!HasError() && info && info->hasVideo && framesWritten == 0)
        ShowError("No frame was exported: the movie would be empty.");
    if (!info || HasError()) {
        StopAllSlots();
        // The export has failed already: a slot that fails to end cleanly only adds to that.
        if (!SlotFinished(OVT_SLOT_VIDEO))
            (void)WaitSlot(OVT_SLOT_VIDEO);
        if (!SlotFinished(OVT_SLOT_AUDIO))
            (void)WaitSlot(OVT_SLOT_AUDIO);
        (void)WaitSlot(OVT_SLOT_MUX);
        SleepMs(200);
        RemoveTempsFiles();
    } else {
        if (samplesWritten == 0 && needsMux && info->hasAudio) {
            renameVideo = 1;
            needsMux = 0;
        } else if (info->audioFirst || info->videoCodec == OVT_CODEC_GIF) {
            needsMux = 0;
        }
        EndAudioCompression(false);
        if (HasError())
            StopAllSlots();
        // Each encoder is judged as soon as it has ended: its exit status and its file.
        if (!SlotFinished(OVT_SLOT_VIDEO) && WaitSlot(OVT_SLOT_VIDEO) && !HasError())
            VerifySlot(OVT_SLOT_VIDEO);
        if (WaitSlot(OVT_SLOT_AUDIO) && !HasError() && !renameVideo)
            VerifySlot(OVT_SLOT_AUDIO);
        // A failure becomes the session's error inside WaitSlot, which the next line reads.
        (void)WaitSlot(OVT_SLOT_MUX);

        if (!HasError()) {
            ListenFFmpegThread* video = processes[OVT_SLOT_VIDEO];
            ListenFFmpegThread* audio = processes[OVT_SLOT_AUDIO];
            ListenFFmpegThread* mux = processes[OVT_SLOT_MUX];
            wxString finished = movieTempPath;
            if (needsMux) {
                AddLog("Rendering done. Muxing...");
                mux->enabled = 1;
                if (!CheckInterrupt()) {
                    const wxString kept = "\nThe encoded streams are kept: " + video->outputPath +
                                          " and " + audio->outputPath;
                    if (mux->Launch()) {
                        const wxString report =
                            mux->errorHandler ? mux->errorHandler->lastError.Get() : wxString();
                        if (!mux->startProblem.empty() && !HasError())
                            AddLog(report);
                        ShowErrorIfEmpty("AV Muxing could not be started: " +
                                         (mux->startProblem.empty() ? report : mux->startProblem) +
                                         kept);
                    } else if (WaitSlot(OVT_SLOT_MUX) && !HasError()) {
                        VerifySlot(OVT_SLOT_MUX, kept);
                    }
                    // Minutes of encoding are not thrown away because the last step failed.
                    keepWorkFolder = HasError() && !Abandoned();
                }
                if (keepWorkFolder) {
                    RemoveInFolder(movieTempPath);
                    AddLog("Keeping the encoded streams:\n" + video->outputPath + "\n" +
                           audio->outputPath);
                } else {
                    RemoveTempsFiles();
                }
                streamCount = 3;
            } else if (renameVideo) {
                AddLog(
                    "Rendering done without audio content.\nCancelling muxing, renaming video file to "
                    "final output name.");
                finished = video->outputPath;
                RemoveInFolder(audio->outputPath);
            } else if (info->audioFirst && info->hasVideo) {
                AddLog("Audio content generated before video : muxing done with video compression, "
                       "deleting audio file.");
                RemoveInFolder(audio->outputPath);
            }
            if (!HasError())
                Publish(finished);
            // Whatever branch ran, no temporary file outlives the export.
            if (!keepWorkFolder)
                RemoveTempsFilesQuietly();
        } else {
            RemoveTempsFiles();
        }
    }
    // A movie that will not be published goes before the log is written: on a full disk it holds
    // the room the log needs. (A finished movie that could not be moved stays where the error
    // says.)
    if (HasError() && !keepWorkFolder)
        RemoveInFolder(movieTempPath);
    if (LogWanted())
        WriteLog(false);
    else if (logWritten && Abandoned())
        ForgetLog();

    ended = 1;
    if (host && host->openDirEnd)
        OpenFileOrFolder(outputPath.ToStdWstring(), false, true, false, false);
    DeleteTempLogsFile();
    RemoveWorkFolder();
}

bool wxCodec::Publish(const wxString& finished)
{
    const long long size = SizeInFolder(finished);
    if (size <= 0) {
        ShowError("The finished movie is missing or empty: " + finished);
        return false;
    }
    // A stop asked for up to here keeps the old file; once the rename is done the movie is the
    // export's result, whatever arrives afterwards.
    if (ovtPublishWatch)
        ovtPublishWatch(false);
    if (CheckInterrupt())
        return false;
    // One rename on one file system: the output path holds either what it held before or the
    // whole new movie, never a part of it; a link planted there is replaced, not followed. The
    // movie is taken from the folder held open, wherever its name leads by now.
    if (!folder_->MoveOut(NameInFolder(finished), FsPath(outputPath))) {
        const int err = errno;
        keepWorkFolder = 1;
        ShowError("The finished movie could not be moved to " + outputPath + ": " +
                  SystemErrorText(err) + ". It is kept at " + finished);
        return false;
    }
    published = 1;
    if (ovtPublishWatch)
        ovtPublishWatch(true);
    return true;
}

void wxCodec::RemoveWorkFolder()
{
    if (!folder_)
        return;
    if (!published)
        RemoveInFolder(movieTempPath);
    // What a user may still need stays: the streams of a failed mux, or the encoder reports when
    // the session log that should hold them could not be written.
    if (keepWorkFolder)
        return;
    if (ended && HasError() && !logWritten && !Abandoned()) {
        for (const ListenFFmpegThread* p : processes)
            if (p && HasInFolder(p->reportPath))
                return;
    }
    // A folder that cannot be removed stays for the user to see; the verdict is made already.
    (void)folder_->Remove();
    folder_.reset();
    workFolder.clear();
}

wxString wxCodec::EncoderName(const wxString& path) const
{
    // Inside the folder: its name there. The encoder starts in the held folder, so it never goes
    // through the folder's own name, which someone else may have swapped for a link meanwhile.
    const std::string name = NameInFolder(path);
    return name.empty() ? path : FromFs(name);
}

std::string wxCodec::NameInFolder(const wxString& path) const
{
    return folder_ && !path.empty() ? folder_->NameOf(FsPath(path)) : std::string();
}

bool wxCodec::HasInFolder(const wxString& path) const
{
    const std::string name = NameInFolder(path);
    return !name.empty() && folder_->Has(name);
}

long long wxCodec::SizeInFolder(const wxString& path) const
{
    const std::string name = NameInFolder(path);
    return name.empty() ? -1 : folder_->RegularFileSize(name);
}

void wxCodec::RemoveInFolder(const wxString& path)
{
    const std::string name = NameInFolder(path);
    if (!name.empty())
        (void)folder_->RemoveFile(name);
}

void wxCodec::WaitThreads()
{
    if (HasError())
        StopAllSlots();
    // Each failure becomes the session's error inside WaitSlot; here every slot must end.
    for (int i = 0; i < OVT_SLOT_COUNT; ++i)
        if (!SlotFinished(i))
            (void)WaitSlot(i);
}

void wxCodec::RemoveTempsFiles()
{
    const wxString videoPath =
        processes[OVT_SLOT_VIDEO] ? processes[OVT_SLOT_VIDEO]->outputPath : wxString();
    const wxString audioPath =
        processes[OVT_SLOT_AUDIO] ? processes[OVT_SLOT_AUDIO]->outputPath : wxString();
    const bool videoExists = HasInFolder(videoPath);
    const bool audioExists = HasInFolder(audioPath);
    // Names in the working folder, as on the command lines: the log names the folder once.
    AddLog(wxString("Deleting ") + "Temporary Files :" + "\n" + EncoderName(videoPath) + " -> " +
           (videoExists ? "1" : "0") + "\n" + EncoderName(audioPath) + " -> " +
           (audioExists ? "1" : "0"));
    RemoveTempsFilesQuietly();
}

void wxCodec::RemoveTempsFilesQuietly()
{
    // Only what this export wrote inside its own folder: a host-provided audio file is not ours,
    // and nothing outside the folder is ever deleted. The movie itself is left to the end of the
    // export (moved, or removed with the folder).
    for (int i = OVT_SLOT_VIDEO; i <= OVT_SLOT_AUDIO; ++i) {
        const ListenFFmpegThread* p = processes[i];
        if (p && p->outputPath != movieTempPath)
            RemoveInFolder(p->outputPath);
    }
}

wxString ArrayStringJoin(wxArrayString items, wxString prefix, wxString separator)
{
    if (items.empty())
        return wxString();
    wxString out = prefix;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += separator;
        out += items[i];
    }
    return out;
}

wxString CheckFileExistsAccessibility(wxString path)
{
    wxString out = " ";
    out += wxFileExists(path) || wxDirExists(path) ? "Exists" : "None";
    out += wxFileName::IsFileReadable(path) ? ", Read OK" : ", Read KO";
    out += wxFileName::IsFileWritable(path) ? ", Write OK" : ", Write KO";
    return out;
}

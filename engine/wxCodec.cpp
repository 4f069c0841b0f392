// Encoding session: launch, writes, audio padding, end of export, clean-up.
#include "wxCodec.h"

#include <algorithm>
#include <chrono>
#include <thread>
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
#include "wxCodecInfo.h"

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

void DeleteFileQuietly(const wxString& path)
{
    if (path.empty() || !wxFileExists(path))
        return;
    wxLogNull noLog;
    wxRemoveFile(path);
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
    PurifyPathString(projPath, cleaned, ".", false, nullptr);
    projectPath = cleaned + "aep";
    ConstructFilePaths(inf, outPath);
    pathsValid = 1;
    return 0;
}

void wxCodec::ConstructFilePaths(wxCodecInfo* inf, wxString& path)
{
    if (!inf)
        return;
    wxString extension(inf->extension);
    wxString marker = "." + wxString(inf->containerExtension);
    PurifyPathString(path, outputPath, marker, false, &extension);
    const size_t cut = extension.length() + 1;
    outputPath = outputPath.Left(outputPath.length() > cut ? outputPath.length() - cut : 0);

    if (host && host->appendEncodingOptions) {
        wxString summary(inf->shortCodecText);
        summary.Trim(true);
        summary.Replace(":", "");
        outputPath += " [" + summary + "]";
    }
    outputPath += wxString::FromUTF8(inf->nameSuffix.c_str());
    outputPath += "." + extension;

    wxFileName name(outputPath);
    outputFolder = name.GetPath(wxPATH_GET_VOLUME);
    basePath = outputFolder + wxFileName::GetPathSeparator() + name.GetName();

    ExpandHomeDirectory(outputPath);
    ExpandHomeDirectory(outputFolder);
    ExpandHomeDirectory(basePath);
}

bool wxCodec::HasError() const { return errorHandler && errorHandler->errorOccurred; }

void wxCodec::CheckError()
{
    if (!HasError() || errorHandler->loggedCount > 3)
        return;
    ++errorHandler->loggedCount;
    AddLog(errorHandler->lastError.Get());
    WriteLog(false);
}

void wxCodec::ShowError(const wxString& text)
{
    if (text.empty())
        return;
    AddLog(text);
    errorHandler->Error(text);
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
    if (text.empty())
        text = wxString::Format("Encoder process %d failed", slot);
    ShowErrorIfEmpty(text);
}

void wxCodec::DeleteSlots()
{
    for (ListenFFmpegThread*& p : processes) {
        delete p;
        p = nullptr;
    }
}

void wxCodec::ClearStructs()
{
    DeleteSlots();
    for (ListenFFmpegThread*& p : processes)
        p = new ListenFFmpegThread(errorHandler, hostData);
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
        RecordSlotFailure(slot);
        // A failed slot returns before joining its reader; its input is closed now, so the
        // encoder ends and a second wait joins the reader, which reaps it and hands over the
        // encoder's last words for the log.
        if (p->inputClosed && !p->finished)
            p->Wait_();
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

    // An encoder too old counts as missing.
    locator = TestFFmpeg::getInstance(wxString(host->GetFFmpegFolder()), errorHandler);
    if (!locator->findFFmpeg(false)) {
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

    // Every process writes its own report file, copied into the session log later.
    writing = 1;
    const wxString prefix =
        wxString(locator->executablePath) + "  -loglevel " + "error " + " -benchmark -y -nostdin ";
    for (unsigned i = 0; i < OVT_SLOT_COUNT; ++i) {
        ListenFFmpegThread* p = processes[i];
        p->commandPrefix = prefix;
        p->reportPath = wxString::Format("%s_%u.log", basePath, i);
        wxString reportArg = "file=" + EscapeReportPath(p->reportPath) + ":level=48";
        wxString escaped;
        EscapePathString(reportArg, escaped, false);
        p->commandPrefix += " -ffreport " + escaped + " ";
    }

    if (!HasError()) {
        ListenFFmpegThread* video = processes[OVT_SLOT_VIDEO];
        video->enabled = info->hasVideo ? 1 : 0;
        video->name = "Video Encoding";
        video->outputPath = outputPath;
        ListenFFmpegThread* audio = processes[OVT_SLOT_AUDIO];
        audio->enabled = (info->hasAudio && !info->audioFileProvided) ? 1 : 0;
        audio->name = "Audio encoding";
        audio->outputPath = outputPath;
        ListenFFmpegThread* mux = processes[OVT_SLOT_MUX];
        mux->enabled = 0;
        mux->name = "AV Muxing";
        mux->outputPath = outputPath;
    } else {
        CheckError();
    }

    if (HasError())
        return true;
    if (LaunchAudioCompression()) {
        // A slot that failed to start keeps the reason in its own handler; the session must
        // know it too so that the end of the export takes the error road.
        if (!HasError())
            RecordSlotFailure(OVT_SLOT_AUDIO);
        CheckError();
        return true;
    }
    return false;
}

bool wxCodec::WriteFrame(const void* data, uint64_t bytes)
{
    return WriteCompression(data, bytes, OVT_SLOT_VIDEO);
}

bool wxCodec::WriteSound(const void* data, unsigned long samples, uint64_t bytes)
{
    if (!info || !info->hasAudio)
        return true;
    samplesWritten += samples;
    return WriteCompression(data, bytes, OVT_SLOT_AUDIO);
}

bool wxCodec::WriteCompression(const void* data, uint64_t bytes, int slot)
{
    if (!writing)
        return true;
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
            RecordSlotFailure(slot);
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
    Fraction64 expected(static_cast<long long>(frames), 1ULL);
    expected /= *info->frameRate;
    expected.Simplify();
    expected *= static_cast<unsigned long long>(info->sampleRate);
    expected.Simplify();
    return expected.ToU64();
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
    if (info->audioFirst && !info->audioFileProvided && !audio->inputClosed)
        WaitSlot(OVT_SLOT_AUDIO);
}

void wxCodec::EndCompression()
{
    AddLog(wxString::Format("\r\nExported frames count : \t %d\r\nExpected : \t \t %d",
                            framesWritten, info ? static_cast<int>(info->frameCount) : 0));
    if (HasError()) {
        StopAllSlots();
        if (!SlotFinished(OVT_SLOT_VIDEO))
            WaitSlot(OVT_SLOT_VIDEO);
        if (!SlotFinished(OVT_SLOT_AUDIO))
            WaitSlot(OVT_SLOT_AUDIO);
        WaitSlot(OVT_SLOT_MUX);
        SleepMs(200);
        RemoveTempsFiles();
        WriteLog(false);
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
        if (!SlotFinished(OVT_SLOT_VIDEO))
            WaitSlot(OVT_SLOT_VIDEO);
        WaitSlot(OVT_SLOT_AUDIO);
        WaitSlot(OVT_SLOT_MUX);

        if (!HasError()) {
            ListenFFmpegThread* video = processes[OVT_SLOT_VIDEO];
            ListenFFmpegThread* audio = processes[OVT_SLOT_AUDIO];
            ListenFFmpegThread* mux = processes[OVT_SLOT_MUX];
            if (needsMux) {
                AddLog("Rendering done. Muxing...");
                mux->enabled = 1;
                if (mux->Launch())
                    RecordSlotFailure(OVT_SLOT_MUX);
                WaitSlot(OVT_SLOT_MUX);
                RemoveTempsFiles();
                streamCount = 3;
            } else if (renameVideo) {
                AddLog(
                    "Rendering done without audio content.\nCancelling muxing, renaming video file to "
                    "final output name.");
                SleepMs(200);
                if (wxFileExists(video->outputPath)) {
                    wxLogNull noLog;
                    wxRenameFile(video->outputPath, mux->outputPath, true);
                }
                DeleteFileQuietly(audio->outputPath);
            } else if (info->audioFirst && info->hasVideo) {
                AddLog("Audio content generated before video : muxing done with video compression, "
                       "deleting audio file.");
                SleepMs(200);
                DeleteFileQuietly(audio->outputPath);
            }
            // Whatever branch ran, no temporary file outlives the export.
            RemoveTempsFilesQuietly();
        } else {
            RemoveTempsFiles();
        }
        if (writeLogAlways || HasError())
            WriteLog(false);
    }

    ended = 1;
    if (host && host->openDirEnd)
        OpenFileOrFolder(outputPath.ToStdWstring(), false, true, false, false);
    DeleteTempLogsFile();
}

void wxCodec::WaitThreads()
{
    if (HasError())
        StopAllSlots();
    for (int i = 0; i < OVT_SLOT_COUNT; ++i)
        if (!SlotFinished(i))
            WaitSlot(i);
}

void wxCodec::RemoveTempsFiles()
{
    const wxString videoPath =
        processes[OVT_SLOT_VIDEO] ? processes[OVT_SLOT_VIDEO]->outputPath : wxString();
    const wxString audioPath =
        processes[OVT_SLOT_AUDIO] ? processes[OVT_SLOT_AUDIO]->outputPath : wxString();
    const bool videoExists = !videoPath.empty() && wxFileExists(videoPath);
    const bool audioExists = !audioPath.empty() && wxFileExists(audioPath);
    AddLog(wxString("Deleting ") + "Temporary Files :" + "\n" + videoPath + " -> " +
           (videoExists ? "1" : "0") + "\n" + audioPath + " -> " + (audioExists ? "1" : "0"));
    DeleteFileQuietly(videoPath);
    DeleteFileQuietly(audioPath);
}

void wxCodec::RemoveTempsFilesQuietly()
{
    for (int i = OVT_SLOT_VIDEO; i <= OVT_SLOT_AUDIO; ++i) {
        const ListenFFmpegThread* p = processes[i];
        if (!p)
            continue;
        const wxString& path = p->outputPath;
        if (path.empty() || path == outputPath)
            continue;
        // Only the session's own temporary names: a host-provided audio file is not ours.
        if (path.Find(".video.") == wxNOT_FOUND && path.Find(".audio.") == wxNOT_FOUND)
            continue;
        DeleteFileQuietly(path);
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

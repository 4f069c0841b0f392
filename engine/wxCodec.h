// One export session: drives up to three encoder processes (video, audio, mux), converts frames,
// feeds samples, pads audio, muxes, cleans up and keeps the session log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/arrstr.h>
#include <wx/string.h>

#include "ovtTypes.h"

class ovtHost;
class wxCodecInfo;
class kzErrorHandler;
class ListenFFmpegThread;
class TestFFmpeg;
class wxFile;
class ovtPrivateFolder;

// Process slots of a session.
enum : int {
    OVT_SLOT_VIDEO = 0,
    OVT_SLOT_AUDIO = 1,
    OVT_SLOT_MUX = 2,
    OVT_SLOT_COUNT = 3,
};

// What a session the host cancelled answers.
extern const char* const ovtCancelledText;

// Called as a finished movie is published: with false just before the last look for a stop
// request, with true right after the movie took the output path. Null in the programs; tests set
// it to stop an export at exactly those moments.
extern void (*ovtPublishWatch)(bool published);

// Samples per chunk of silence written when the host delivered less audio than the frames imply.
constexpr uint64_t OVT_SILENCE_CHUNK_SAMPLES = 4096;

class wxCodec {
public:
    explicit wxCodec(void* hostData);
    ~wxCodec();
    wxCodec(const wxCodec&) = delete;
    wxCodec& operator=(const wxCodec&) = delete;

    // --- binding and paths ---
    void SetHost(ovtHost* host);
    [[nodiscard]] int ValidateFilePath(wxCodecInfo* info, wxString& outputPath,
                                       wxString& projectPath);
    // The output path: the name's own extension (when it has one) gives way to the codec's, a
    // name without one gets the codec's appended; every character of the name stays. A path naming
    // a folder is kept as a problem that the export's beginning reports.
    void ConstructFilePaths(wxCodecInfo* info, wxString& path);
    // Why the output path cannot be a movie file (it names a folder, ...); empty when it can.
    const wxString& PathProblem() const { return pathProblem; }

    // --- running ---
    // Starting operations answer true on failure. Launch also checks the output path and makes
    // the private folder the export writes into.
    [[nodiscard]] bool Launch();
    [[nodiscard]] bool LaunchAudioCompression();
    [[nodiscard]] bool LaunchCompression();

    void AddFrame() { ++framesWritten; }
    void AddAudioSamples(int n) { samplesWritten += n; }
    [[nodiscard]] bool WriteFrame(const void* data, uint64_t bytes);
    [[nodiscard]] bool WriteSound(const void* data, unsigned long samples, uint64_t bytes);
    // Answers true on success (and while writes are not accepted).
    [[nodiscard]] bool WriteCompression(const void* data, uint64_t bytes, int slot);

    // Samples the audio must hold at the end: frames / frame rate * sample rate to the nearest
    // sample, from the export's frame count or from the frames written.
    uint64_t ExpectedSamples(bool fromFrameCount) const;
    void EndAudioCompression(bool fromFrameCount);
    // Ends the export: every encoder is judged by its exit status and the file it left; only when
    // all are sound is the movie moved onto outputPath. On failure nothing of the export stays
    // but the session log (and the encoded streams when only the mux failed).
    void EndCompression();
    void WaitThreads();
    void RemoveTempsFiles();

    // --- errors ---
    void CheckError();
    void ShowError(const wxString& text);
    void ShowErrorIfEmpty(const wxString& text);
    [[nodiscard]] bool HasError() const;
    // What went wrong, for the user: the first error of the export (later ones, such as a log
    // that could not be written, do not hide the cause); empty when nothing failed.
    wxString FailureText() const;

    // --- the host's cancel ---
    // The host's question, asked between steps and while a write into an encoder or a wait for
    // one blocks. Null: the host never cancels.
    void SetCancelCheck(std::function<bool()> hostCancelled);
    // The host cancelled (now or before): every encoder is killed and the cancel is the
    // session's error. Answers whether it did.
    bool CheckCancel();
    [[nodiscard]] bool Cancelled() const { return cancelled != 0; }

    // --- session log and encoder reports ---
    void AddLog(const wxString& text);
    void WriteLog(bool unused = false);
    void WriteFileArrayString(wxFile* file, wxArrayString* lines, bool lineBreakFirst);
    void DeleteTempLogsFile();
    // Why the session log this export was to leave is not there, and where the encoder reports
    // it should have held are kept; empty when it was written or was not to be written.
    [[nodiscard]] wxString LogProblem() const;
    // Removes the session log this export wrote, when the file at its path is still that log.
    void ForgetLog();

    // --- audio command ---
    wxString VideoMuxingAudioGetAudioPathEscaped();

    // --- pixel conversion ---
    void UpdatePxConv(uint64_t width, uint64_t height, int64_t rowBytes, uint64_t repeat,
                      char* pixels, bool flip, bool letEncoderFlip, bool unused,
                      PIXEL_FORMAT source, PIXEL_FORMAT destination);
    int EvaluateDepthTransfer(bool premiereFamily) const;
    [[nodiscard]] bool NeedsPixBuffer() const;
    // Supplies the conversion buffer for the current frame (UpdatePxConv clears it). `capacity` is
    // what the caller allocated; a frame whose converted size exceeds it is refused, never
    // written past the end.
    void SetPixBuffer(void* buffer, uint64_t capacity);
    [[nodiscard]] bool WriteFrames();

    // ===== Fields, in declared order =====
    ovtHost* host = nullptr;      // not owned
    void* hostData = nullptr;     // handed to each process slot
    wxCodecInfo* info = nullptr;  // not owned

    // Pixel conversion state.
    int convKind = 0;
    uint64_t frameWidth = 0;
    uint64_t frameHeight = 0;
    uint8_t* pixBuffer = nullptr;  // supplied by the caller through SetPixBuffer
    int64_t srcRowBytes = 0;
    uint64_t repeatCount = 0;
    uint8_t* pixels = nullptr;  // host frame (first plane when planar)
    uint64_t srcBytesPerPixel = 4;
    uint64_t dstBytesPerPixel = 4;
    uint64_t srcBytesPerChannel = 1;
    uint64_t dstBytesPerChannel = 1;
    uint64_t pixBufferSize = 0;  // bytes the buffer must hold for this frame
    uint8_t flip = 0;
    uint8_t vflipInEncoder = 0;
    PIXEL_FORMAT srcFormat = PIXEL_FORMAT_NONE;
    PIXEL_FORMAT dstFormat = PIXEL_FORMAT_NONE;
    uint64_t dstRowBytes = 0;
    double dstRowBytesExact = 0.0;
    uint8_t rowsMatch = 0;
    uint8_t* plane2 = nullptr;
    int64_t plane2RowBytes = 0;
    uint8_t* plane3 = nullptr;
    int64_t plane3RowBytes = 0;
    uint64_t pixBufferCapacity = 0;  // bytes available at pixBuffer

    kzErrorHandler* errorHandler = nullptr;  // owned, "Ovelta Error"
    uint8_t writing = 0;
    uint8_t pathsValid = 0;
    wxArrayString logLines;
    wxString logPath;
    uint8_t writeLogAlways = 0;
    uint8_t needsMux = 0;
    int framesWritten = 0;
    wxString basePath;  // output folder + separator + name without extension
    wxString outputPath;
    wxString outputFolder;
    wxString projectPath;
    uint64_t samplesWritten = 0;
    uint8_t renameVideo = 0;
    TestFFmpeg* locator = nullptr;
    uint8_t logWritten = 0;
    uint8_t audioEnded = 0;
    int streamCount = 0;
    ListenFFmpegThread* processes[OVT_SLOT_COUNT] = {nullptr, nullptr, nullptr};  // owned

    // Audio command texts, read by the video and mux command lines.
    wxString audioSecondInput;
    wxString audioMapArgs;
    wxString audioLayoutArgs;
    wxString muxExtraArgs;
    // Escaped output paths of the video and mux commands, as the encoders are told them.
    wxString videoOutputEscaped;
    wxString muxOutputEscaped;
    uint8_t appendReports = 1;
    long compId = -1;        // After Effects composition id (project link)
    wxString ffmpegDirText;  // host's configured encoder folder, kept for messages

    // Every file an export writes before it succeeds lives in a private folder made beside the
    // output (same file system, so the finished movie is moved onto the output path in one
    // rename): the movie under a temporary name keeping its extension, the video and audio
    // temporaries named after it, the encoder reports. Nothing is written next to the output
    // but the movie itself and the session log, and nothing is opened through a name that
    // someone else could have planted: the encoders start in the folder held open and are told
    // names relative to it.
    wxString workFolder;          // empty until Launch made it
    wxString movieTempPath;       // the movie under its temporary name, inside workFolder
    uint8_t published = 0;        // the movie was moved onto outputPath
    uint8_t keepWorkFolder = 0;   // a failed mux left its encoded streams there for the user
    uint64_t samplesDropped = 0;  // audio handed over past the end of the video

private:
    void ClearStructs();
    void DeleteSlots();
    void StopAllSlots();
    [[nodiscard]] bool SlotFinished(int slot) const;
    // Wait_ on a slot; a failure the slot recorded becomes the session's error too.
    [[nodiscard]] bool WaitSlot(int slot);
    // Copies a slot's own failure into the session's handler, so every failure takes the
    // session's error road.
    void RecordSlotFailure(int slot);
    // Deletes the session's temporary video and audio files without logging.
    void RemoveTempsFilesQuietly();
    // Records why the encoder or the container cannot take this picture (an unknown codec, a
    // codec the container cannot hold, interlacing, a frame size the codec cannot encode);
    // answers whether the session holds an error.
    bool RefuseUnencodable();
    // Output checks and the private folder; false with an error recorded.
    bool PrepareOutput();
    // A slot that has ended must have exited cleanly and left a non-empty file where it was told
    // to write; anything else becomes the session's error with the encoder's own words.
    bool VerifySlot(int slot, const wxString& afterwards = wxString());
    wxString SlotFailureText(int slot, const wxString& how) const;
    // A write into a slot failed: the encoder stopped reading. Waits for it to end and records
    // why, in its own words.
    void RecordWriteFailure(int slot);
    // Closes a slot's input and waits for its reader, whatever failed before.
    void SettleSlot(int slot);
    // Records the program's interruption or the host's cancel as the error; answers whether
    // there is one.
    bool CheckInterrupt();
    // The program was asked to stop or the host cancelled: nothing of the export is kept.
    [[nodiscard]] bool Abandoned() const;
    // Whether this export's session log is to be written.
    [[nodiscard]] bool LogWanted() const;
    // Kills every running encoder of the session; their output is not wanted any more.
    void KillSlots();
    // Moves a finished file onto the output path.
    bool Publish(const wxString& finished);
    void RemoveWorkFolder();
    // What the export does to the files inside its private folder goes through the folder it
    // holds open, never through their paths (see ovtPrivateFolder). A path outside the folder is
    // never touched: these answer empty, false or -1 for it.
    [[nodiscard]] std::string NameInFolder(const wxString& path) const;
    // How an encoder is told a path: relative to the private folder it starts in when the path
    // lies there, as it is otherwise (a host's own audio file, given as an absolute path).
    [[nodiscard]] wxString EncoderName(const wxString& path) const;
    [[nodiscard]] bool HasInFolder(const wxString& path) const;
    [[nodiscard]] long long SizeInFolder(const wxString& path) const;
    void RemoveInFolder(const wxString& path);
    void KeepCause();
    // The session log could not be written (errno `err`): the export's error, unless the movie is
    // published already.
    void LogNotWritten(int err);
    [[nodiscard]] bool CheckFrameFits();
    [[nodiscard]] bool WritePlaneRows(const uint8_t* base, int64_t rowBytes, uint64_t rowLength,
                                      uint64_t rows);
    [[nodiscard]] bool WriteFramePass(bool convert);

    uint8_t ended = 0;         // EndCompression ran
    uint8_t cancelled = 0;     // the host cancelled; stays
    std::function<bool()> hostCancelled_;
    wxString pathProblem;  // found by ConstructFilePaths, recorded by Launch
    wxString causeText;    // the first error of the export
    wxString logFailure;   // why the last write of the session log failed
    // The file the last write of the session log made (device and inode), so that only it is
    // ever removed again.
    uint64_t logDevice = 0, logInode = 0;
    // workFolder, held open while it exists.
    std::unique_ptr<ovtPrivateFolder> folder_;
};

// Free helpers of the session.
wxString ArrayStringJoin(wxArrayString items, wxString prefix, wxString separator);
wxString CheckFileExistsAccessibility(wxString path);

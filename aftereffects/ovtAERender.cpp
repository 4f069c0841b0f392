/*
 * Carries a render from one host callback to the next. A map owns one render per session;
 * beginning a render wraps the codec the session's host holds at that moment, and later callbacks
 * find it by session or by output spec. The conversion buffer lives in a host memory handle, so
 * its allocator works only while a callback has bound its suites to it. Dropping a render binds it
 * one last time, because its destructor still has to give that buffer back. The remaining
 * functions turn the run's result into report text and open the options handle a callback works
 * on.
 */
#include "ovtAERender.h"

#include <unordered_map>

#include <wx/string.h>

#include "bvHostSession.h"
#include "ovtAESessions.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

namespace {

// Session -> its render. Every callback runs on the host's one thread.
std::unordered_map<const bvHostSession*, std::unique_ptr<ovtAERender>>& Renders()
{
    // The map holds pointers, so a render keeps its address when the table grows, and the raw
    // pointers handed out stay valid until that entry is replaced or erased.
    static std::unordered_map<const bvHostSession*, std::unique_ptr<ovtAERender>> renders;
    return renders;
}

}  // namespace

void deleteCodec(wxCodec** codec)
{
    if (!codec || !*codec)
        return;
    delete *codec;
    *codec = nullptr;
}

// Makes the session's buffer only if it has none, then locks it. A handle already there is reused
// whatever `size` asks for, so a block of another size needs the old one freed first. The
// session's host must hold a codec, since failures are reported through it.
A_Err acquirePixBuffer(ovtAEData* data, const AEGP_SuiteHandler& suites, const A_u_longlong& size,
                       const unsigned long&, unsigned short*& address, int memId)
{
    bvHostSession* session = data->session;
    wxCodec* codec = session->host->currentCodec;
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    A_Err err = A_Err_NONE;
    address = nullptr;
    if (!session->pixBuffer) {
        AEGP_MemHandle made = nullptr;
        err = memory->AEGP_NewMemHandle(memId, "Ovelta : pixBuff", size, AEGP_MemFlag_NONE, &made);
        if (err == A_Err_NONE)
            session->pixBuffer = made;
    }
    if (session->pixBuffer && err == A_Err_NONE) {
        void* locked = nullptr;
        err = memory->AEGP_LockMemHandle(static_cast<AEGP_MemHandle>(session->pixBuffer), &locked);
        if (err == A_Err_NONE)
            address = static_cast<unsigned short*>(locked);
    }
    // The state left behind tells the failures apart: no handle means the allocation failed, a
    // handle without an address means the lock did. In the second case the handle stays in the
    // session for the caller to free.
    if (!session->pixBuffer) {
        codec->ShowError(
            wxString::Format("Can't initiate memory %llu", static_cast<unsigned long long>(size)));
        return A_Err_GENERIC;
    }
    if (!address) {
        codec->ShowError(
            wxString::Format("Can't lock memory %llu", static_cast<unsigned long long>(size)));
        return A_Err_GENERIC;
    }
    return err;
}

// ---- Buffer in host memory ----

void ovtAEBufferAllocator::Bind(const AEGP_SuiteHandler* suites, ovtAEData* rec,
                                AEGP_PluginID memId)
{
    // Only the pointer is kept, so the suites object has to outlive the binding.
    suites_ = suites;
    // Taken now, outside the engine's calls. Without the Memory suite no buffer is made, and one
    // made earlier cannot be given back: it stays the session's, and the run ends without it.
    memory_ = nullptr;
    try {
        memory_ = suites ? suites->MemorySuite1() : nullptr;
    } catch (const AEGP_SuiteError&) {
    }
    rec_ = rec;
    memId_ = memId;
}

void* ovtAEBufferAllocator::Allocate(uint64_t bytes)
{
    // Only a frame callback, which holds the session's own options handle, makes a buffer.
    if (!suites_ || !rec_ || rec_->session != session_)
        return nullptr;
    unsigned short* address = nullptr;
    const A_u_longlong size = bytes;
    try {
        if (acquirePixBuffer(rec_, *suites_, size, 0, address, static_cast<int>(memId_)) ==
            A_Err_NONE) {
            locked_ = true;
            address_ = address;
            return address;
        }
    } catch (const AEGP_SuiteError&) {
    }
    // A handle made but not locked goes back at once.
    Free(nullptr);
    return nullptr;
}

// The block argument is ignored because there is at most one buffer, the session's. Clearing
// pixBuffer before the release makes a second call return at the guard.
void ovtAEBufferAllocator::Free(void*)
{
    // Without a callback's suites the handle cannot be given back; it stays the session's.
    if (!memory_ || !session_->pixBuffer)
        return;
    const AEGP_MemHandle handle = static_cast<AEGP_MemHandle>(session_->pixBuffer);
    session_->pixBuffer = nullptr;
    if (locked_)
        ovtAE_Unlock(memory_, handle);
    locked_ = false;
    address_ = nullptr;
    // A handle whose lock the host still holds is left to the host, never freed under it.
    ovtAE_FreeHandle(memory_, handle);
}

bool ovtAEBufferAllocator::Relock()
{
    // With no buffer yet there is nothing to relock: Allocate locks the one it makes.
    if (locked_ || !session_->pixBuffer)
        return true;
    if (!memory_)
        return false;
    const AEGP_MemHandle handle = static_cast<AEGP_MemHandle>(session_->pixBuffer);
    // A release the host refused after the last callback is asked for again first.
    ovtAE_ReleaseRefusedLocks(memory_, handle);
    void* address = nullptr;
    if (memory_->AEGP_LockMemHandle(handle, &address) != A_Err_NONE)
        return false;
    // Set before the address is compared, so that a block that moved is still unlocked when the
    // callback ends.
    locked_ = true;
    return address == address_;
}

void ovtAEBufferAllocator::UnlockBetweenCallbacks()
{
    if (!locked_ || !memory_ || !session_->pixBuffer)
        return;
    ovtAE_Unlock(memory_, static_cast<AEGP_MemHandle>(session_->pixBuffer));
    // address_ is kept, since Relock compares the next lock's address with it.
    locked_ = false;
}

// ---- One render ----

ovtAERender::ovtAERender(bvHostSession* session, AEIO_OutSpecH spec)
    : session_(session), spec_(spec), codec_(session->host->currentCodec), allocator_(session),
      run_(new ovtExportRun(session->host, codec_, &allocator_))
{
    // The user's cancel reaches an output module only through the abort check of a frame.
    run_->SetCancelCheck([this] {
        return interrupt_ && interrupt_->abort0 && interrupt_->abort0(interrupt_->refcon) != 0;
    });
}

ovtAERender::~ovtAERender()
{
    if (!finished_ && codec_)
        codec_->ShowErrorIfEmpty("The render was abandoned before its end.");
    // The run goes while the codec and the allocator it was given still exist.
    run_.reset();
    // Whatever the run did not give back (a handle it never got locked) goes too.
    allocator_.Free(nullptr);
    ovtHost* host = session_->host;
    // The codec is deleted only while the host still holds this same one; if the host has moved on
    // to another, neither is touched.
    if (host && host->currentCodec == codec_) {
        delete codec_->info;
        codec_->info = nullptr;
        deleteCodec(&host->currentCodec);
    }
}

const ovtExportResult& ovtAERender::Finish()
{
    if (!finished_) {
        result_ = run_->Finish();
        // Set only after the run returns: if it throws, the render still counts as unfinished and
        // its destructor treats it as abandoned.
        finished_ = true;
    }
    return result_;
}

ovtAERenderBinding::ovtAERenderBinding(ovtAERender* render, const AEGP_SuiteHandler& suites,
                                       ovtAEData* rec, AEGP_PluginID memId)
    : render_(render)
{
    if (render_)
        render_->allocator().Bind(&suites, rec, memId);
}

ovtAERenderBinding::~ovtAERenderBinding()
{
    if (render_) {
        // Unlocking comes first, because unbinding clears the memory suite the unlock needs.
        render_->allocator().UnlockBetweenCallbacks();
        render_->allocator().Unbind();
    }
}

ovtAERender* ovtAE_RenderOf(const bvHostSession* session)
{
    // A lookup with [] would insert an empty entry, which the search by spec would then
    // dereference.
    auto it = Renders().find(session);
    return it != Renders().end() ? it->second.get() : nullptr;
}

ovtAERender* ovtAE_RenderOfSpec(AEIO_OutSpecH spec)
{
    // Finished renders stay in the map until dropped, so they are skipped here; a late failure
    // cannot reach a verdict already given.
    for (const auto& entry : Renders())
        if (entry.second->spec() == spec && !entry.second->finished())
            return entry.second.get();
    return nullptr;
}

ovtAERender* ovtAE_BeginRender(bvHostSession* session, AEIO_OutSpecH spec)
{
    std::unique_ptr<ovtAERender>& slot = Renders()[session];
    // An earlier render of the session is destroyed here with whatever binding its allocator has;
    // ovtAE_DropRender is what ends one with its buffer returned.
    slot.reset(new ovtAERender(session, spec));
    return slot.get();
}

void ovtAE_RenderCallbackFailed(AEIO_OutSpecH spec, A_Err err, const char* during)
{
    ovtAERender* render = ovtAE_RenderOfSpec(spec);
    // A cancelled render fails as cancelled, not as a fault of the host's.
    if (!render || !render->codec() || render->run().Cancelled())
        return;
    render->codec()->ShowErrorIfEmpty(
        wxString::Format("After Effects failed a call %s (error %d); the render stops.", during,
                         static_cast<int>(err)));
}

void ovtAE_DropRender(bvHostSession* session, const AEGP_SuiteHandler& suites)
{
    auto it = Renders().find(session);
    if (it == Renders().end())
        return;
    // The null record makes Allocate refuse, so teardown can free the buffer but not make a new
    // one.
    it->second->allocator().Bind(&suites, nullptr, 0);
    Renders().erase(it);
}

namespace {

std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

}  // namespace

std::string ovtAE_FailureReport(const ovtExportResult& result, const std::wstring& hostPath)
{
    const std::wstring& output = hostPath.empty() ? result.outputPath : hostPath;
    wxString text = output.empty() ? wxString("Ovelta could not render the output.")
                                   : "Ovelta could not render " + wxString(output) + ".";
    text += "\n" + wxString(result.error);
    if (result.logWritten)
        text += "\nSession log: " + wxString(result.logPath);
    else if (!result.logProblem.empty())
        text += "\n" + wxString(result.logProblem);
    if (!result.settingsProblem.empty())
        text += "\n" + wxString(result.settingsProblem);
    return Utf8(text);
}

std::string ovtAE_WarningReport(const ovtExportResult& result)
{
    if (result.settingsProblem.empty() && result.logProblem.empty())
        return std::string();
    wxString text = "Ovelta rendered " + wxString(result.outputPath) + ".";
    // Settings come before the log: with both problems set the report has three lines, with one it
    // has two.
    for (const std::wstring* warning : {&result.settingsProblem, &result.logProblem})
        if (!warning->empty())
            text += "\nWarning: " + wxString(*warning);
    return Utf8(text);
}

// Success does not mean a render was found: a spec without options returns A_Err_NONE with every
// pointer null, so callers must test the members they use. The record stays readable only while
// this object holds its lock.
A_Err ovtAERenderState::Open(const AEGP_SuiteHandler& suites, AEIO_OutSpecH out)
{
    void* options = nullptr;
    A_Err err = suites.IOOutSuite7()->AEGP_GetOutSpecOptionsHandle(out, &options);
    if (err != A_Err_NONE || !options)
        return err;
    handle = static_cast<AEGP_MemHandle>(options);
    AEGP_MemSize size = 0;
    if ((err = suites.MemorySuite1()->AEGP_GetMemHandleSize(handle, &size)) != A_Err_NONE ||
        (err = lock.Lock(handle)) != A_Err_NONE)
        return err;
    rec = static_cast<ovtAEData*>(lock.data());
    // A handle of another size is not searched for a session, so it yields no render either.
    session = size == OVTAE_DATA_SIZE ? ovtAE_OwnSession(handle, rec) : nullptr;
    render = session ? ovtAE_RenderOf(session) : nullptr;
    return A_Err_NONE;
}

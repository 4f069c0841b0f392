// Host memory handles as the output module uses them: locked views and handles it made, each
// given back on every way out of a callback, and options handles of any stored size.
#pragma once

#include <wx/string.h>

#include "ovtAE.h"

// A lock the host refuses to release is still a lock: the host counts it, so the module counts it
// too, asks again for its release before the handle is locked or freed again, and never frees a
// handle while the host holds it locked. Every callback runs on the host's one thread.

// Releases one lock; when the host refuses, the lock stays counted against the handle.
A_Err ovtAE_Unlock(const AEGP_MemorySuite1* memory, AEGP_MemHandle handle);
// Asks the host again to release the locks it refused for the handle; its error while one stays.
A_Err ovtAE_ReleaseRefusedLocks(const AEGP_MemorySuite1* memory, AEGP_MemHandle handle);
// Frees a handle once no lock on it is left; while the host still holds one, the handle is not
// freed and the answer is the host's refusal.
A_Err ovtAE_FreeHandle(const AEGP_MemorySuite1* memory, AEGP_MemHandle handle);

// A handle locked by this callback; unlocked when it goes out of scope unless Unlock ran first.
// A release the host refused is asked for once more when it goes out of scope.
class ovtAELock {
public:
    explicit ovtAELock(const AEGP_MemorySuite1* memory) : memory_(memory) {}
    ~ovtAELock();
    ovtAELock(const ovtAELock&) = delete;
    ovtAELock& operator=(const ovtAELock&) = delete;

    A_Err Lock(AEGP_MemHandle handle);
    // Unlocks now and answers the host's result; nothing happens when not locked. A refused
    // release stays counted against the handle (see ovtAE_Unlock).
    A_Err Unlock();
    void* data() const { return data_; }
    bool locked() const { return locked_; }

private:
    const AEGP_MemorySuite1* memory_;
    AEGP_MemHandle handle_ = nullptr;
    void* data_ = nullptr;
    bool locked_ = false;
};

// A handle this callback made or was handed to free; freed when it goes out of scope unless it
// was handed on (Release) or freed before. A handle the host still holds locked is not freed.
class ovtAEOwnedHandle {
public:
    explicit ovtAEOwnedHandle(const AEGP_MemorySuite1* memory) : memory_(memory) {}
    ~ovtAEOwnedHandle();
    ovtAEOwnedHandle(const ovtAEOwnedHandle&) = delete;
    ovtAEOwnedHandle& operator=(const ovtAEOwnedHandle&) = delete;

    AEGP_MemHandle* receive() { return &handle_; }
    AEGP_MemHandle get() const { return handle_; }
    AEGP_MemHandle Release();
    A_Err Free();

private:
    const AEGP_MemorySuite1* memory_;
    AEGP_MemHandle handle_ = nullptr;
};

// The options stored in a locked options handle of `size` bytes, verified and migrated: the
// record is the handle less its trailing 8 bytes, and nothing past the handle's end is read. A
// record that does not verify gives the defaults; the answer says whether it verified.
bool ovtAE_DecodeOptions(const void* data, AEGP_MemSize size, ovtOptionsSealed* out);

// Options of a locked options handle of `size` bytes: a 272-byte handle is taken as it stands,
// one of any other size (an older project) is decoded by its real size and never read past its
// end. The session pointer is not copied. False when the stored record fails its check (a
// damaged project): what `out` then holds still fails it, so it is never taken for the user's
// choice.
bool ovtAE_LoadOptions(const void* data, AEGP_MemSize size, ovtOptionsSealed* out);

// What an output module with damaged options shows and what its render answers.
extern const char* const kOvtAEDamagedOptionsText;

// Brings an options handle of another size to the 272-byte form in place: resized, its stored
// options decoded by their real size, no session. A 272-byte handle is left alone.
A_Err ovtAE_NormalizeOptionsHandle(const AEGP_SuiteHandler& suites, AEGP_MemHandle handle);

// Host UTF-16 text of `bytes` bytes, up to its zero unit or its end, whichever comes first.
wxString ovtAE_WidenUTF16(const void* data, AEGP_MemSize bytes);

/*
 * Wraps the host's lock, unlock and free calls so that refused unlocks are remembered, and reads
 * stored options out of handles of differing sizes. ovtAE_Unlock adds each refusal to a
 * process-wide table, and ovtAE_ReleaseRefusedLocks works that table down before a handle is
 * locked again or freed. The two owner classes build on these functions, and
 * ovtAE_NormalizeOptionsHandle uses the lock class around a resize.
 */
#include "ovtAEHandles.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "bvPathUtils.h"

namespace {

// Handle -> locks the host refused to release.
std::unordered_map<AEGP_MemHandle, int>& RefusedLocks()
{
    static std::unordered_map<AEGP_MemHandle, int> refused;
    return refused;
}

}  // namespace

A_Err ovtAE_Unlock(const AEGP_MemorySuite1* memory, AEGP_MemHandle handle)
{
    const A_Err err = memory->AEGP_UnlockMemHandle(handle);
    if (err != A_Err_NONE)
        ++RefusedLocks()[handle];
    return err;
}

A_Err ovtAE_ReleaseRefusedLocks(const AEGP_MemorySuite1* memory, AEGP_MemHandle handle)
{
    auto it = RefusedLocks().find(handle);
    // Each pass releases one lock: a count of 2 takes two successful calls, then the entry is
    // erased and the lookup ends the loop. A refusal leaves the remaining count for the next
    // attempt. The lookup is repeated because erasing makes the iterator invalid.
    while (it != RefusedLocks().end()) {
        const A_Err err = memory->AEGP_UnlockMemHandle(handle);
        if (err != A_Err_NONE)
            return err;
        if (--it->second == 0)
            RefusedLocks().erase(it);
        it = RefusedLocks().find(handle);
    }
    return A_Err_NONE;
}

A_Err ovtAE_FreeHandle(const AEGP_MemorySuite1* memory, AEGP_MemHandle handle)
{
    const A_Err err = ovtAE_ReleaseRefusedLocks(memory, handle);
    if (err != A_Err_NONE)
        return err;
    return memory->AEGP_FreeMemHandle(handle);
}

// handle_ outlives Unlock, so a refusal from an earlier explicit Unlock gets its second request
// here too.
ovtAELock::~ovtAELock()
{
    Unlock();
    if (handle_)
        ovtAE_ReleaseRefusedLocks(memory_, handle_);
}

A_Err ovtAELock::Lock(AEGP_MemHandle handle)
{
    // One object holds one lock at a time, so a lock still held from before is given up first.
    Unlock();
    // A lock refused its release earlier is released first, so the host's count stays one.
    ovtAE_ReleaseRefusedLocks(memory_, handle);
    void* data = nullptr;
    const A_Err err = memory_->AEGP_LockMemHandle(handle, &data);
    if (err == A_Err_NONE) {
        handle_ = handle;
        data_ = data;
        locked_ = true;
    }
    return err;
}

A_Err ovtAELock::Unlock()
{
    if (!locked_)
        return A_Err_NONE;
    // Cleared before the host is asked. If it refuses, the lock lives on only in the refusal
    // table, and a second Unlock cannot count it twice.
    locked_ = false;
    data_ = nullptr;
    return ovtAE_Unlock(memory_, handle_);
}

ovtAEOwnedHandle::~ovtAEOwnedHandle() { Free(); }

// The caller becomes the owner and has to free the handle.
AEGP_MemHandle ovtAEOwnedHandle::Release()
{
    AEGP_MemHandle h = handle_;
    handle_ = nullptr;
    return h;
}

A_Err ovtAEOwnedHandle::Free()
{
    if (!handle_)
        return A_Err_NONE;
    // Release empties the member first, so a later Free or the destructor does not free the same
    // handle twice.
    return ovtAE_FreeHandle(memory_, Release());
}

const char* const kOvtAEDamagedOptionsText =
    "The Ovelta settings of this output module are damaged and cannot be used: open the format "
    "options and choose the codec again.";

bool ovtAE_DecodeOptions(const void* data, AEGP_MemSize size, ovtOptionsSealed* out)
{
    // The record is the handle less its trailing session pointer.
    const AEGP_MemSize length = size > 8 ? size - 8 : 0;
    std::memset(out, 0, sizeof *out);
    // A 200-byte handle is decoded as 192 bytes. One of 8 bytes or fewer gives length 0, because
    // the subtraction would otherwise wrap around.
    return ovtOS_DecodeMemory(
        static_cast<const unsigned char*>(data),
        static_cast<unsigned long>(length < OVTAE_DATA_SIZE ? length : OVTAE_DATA_SIZE), out,
        nullptr);
}

bool ovtAE_LoadOptions(const void* data, AEGP_MemSize size, ovtOptionsSealed* out)
{
    if (size == OVTAE_DATA_SIZE) {
        std::memcpy(out, data, sizeof(ovtOptionsSealed));
        return ovtOS_ComputeHash(out) == out->checkValue;
    }
    if (ovtAE_DecodeOptions(data, size, out))
        return true;
    // The defaults stand in, marked as failing their check like the record they replace.
    out->checkValue = ~ovtOS_ComputeHash(out);
    return false;
}

A_Err ovtAE_NormalizeOptionsHandle(const AEGP_SuiteHandler& suites, AEGP_MemHandle handle)
{
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    AEGP_MemSize size = 0;
    A_Err err = memory->AEGP_GetMemHandleSize(handle, &size);
    if (err != A_Err_NONE || size == OVTAE_DATA_SIZE)
        return err;

    // The options are copied out first, since the old contents are overwritten after the resize.
    ovtOptionsSealed options;
    {
        ovtAELock lock(memory);
        if ((err = lock.Lock(handle)) != A_Err_NONE)
            return err;
        // The answer is not needed: a damaged record comes back with a check value that fails, and
        // it is written back that way.
        ovtAE_LoadOptions(lock.data(), size, &options);
        // The resize must not run while the handle is locked, so a refused unlock ends the
        // function with the size unchanged.
        if ((err = lock.Unlock()) != A_Err_NONE)
            return err;
    }
    if ((err = memory->AEGP_ResizeMemHandle("Old Handle Resize", OVTAE_DATA_SIZE, handle)) !=
        A_Err_NONE)
        return err;
    // Locked afresh because the resize may have moved the memory, which makes the earlier address
    // useless.
    ovtAELock lock(memory);
    if ((err = lock.Lock(handle)) != A_Err_NONE)
        return err;
    ovtAEData* rec = static_cast<ovtAEData*>(lock.data());
    rec->options = options;
    rec->session = nullptr;
    return lock.Unlock();
}

wxString ovtAE_WidenUTF16(const void* data, AEGP_MemSize bytes)
{
    if (!data)
        return wxString();
    const size_t units = static_cast<size_t>(bytes / 2);
    // The extra zero unit ends the text even if the host's has no terminator. An odd last byte is
    // dropped: 7 bytes give 3 units in a buffer of 4.
    std::vector<std::uint16_t> text(units + 1, 0);
    std::memcpy(text.data(), data, units * 2);
    return UTF16UShorttoWXString(text.data());
}

// The options handle kept with each output module: created from the old one or from defaults,
// flattened for the project, disposed of, and described to the host.
#include <cstring>

#include "bvHostSession.h"
#include "bvPathUtils.h"
#include "ovtAE.h"
#include "ovtAEHandles.h"
#include "ovtAESessions.h"
#include "wxCodecInfo.h"

namespace {

// Frees a handle the host handed back, with the session it held when that was its own.
void FreeReplacedHandle(const AEGP_SuiteHandler& suites, AEGP_MemHandle handle)
{
    const AEGP_MemorySuite1* memory = suites.MemorySuite1();
    AEGP_MemSize size = 0;
    if (memory->AEGP_GetMemHandleSize(handle, &size) == A_Err_NONE && size == OVTAE_DATA_SIZE) {
        ovtAELock lock(memory);
        if (lock.Lock(handle) == A_Err_NONE)
            ovtAE_DeleteSession(handle, static_cast<ovtAEData*>(lock.data()), suites);
    }
    ovtAE_FreeHandle(memory, handle);
}

void CopyText(const char* text, char* field, size_t fieldSize)
{
    CopyStrCharToCharArray(text, field, fieldSize);
}

}  // namespace

A_Err My_InitOutputSpec(AEIO_InData* in, AEIO_OutSpecH out, A_Boolean* userInteracted,
                        OVT_PLUGIN_TYPE type, AEGP_PluginID memId)
{
    AEGPEnterFunction(OVTAE_InitOutputSpec);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        const AEGP_IOOutSuite7* io = suites.IOOutSuite7();

        void* oldOptions = nullptr;
        A_Err err = io->AEGP_GetOutSpecOptionsHandle(out, &oldOptions);
        if (err != A_Err_NONE)
            return err;
        AEGP_MemHandle old = static_cast<AEGP_MemHandle>(oldOptions);

        ovtAEOwnedHandle fresh(memory);
        if ((err = memory->AEGP_NewMemHandle(memId, "InitOutputSpec options", OVTAE_DATA_SIZE,
                                             AEGP_MemFlag_CLEAR, fresh.receive())) != A_Err_NONE)
            return err;
        if (!fresh.get())
            return A_Err_NONE;
        ovtAELock freshLock(memory);
        if ((err = freshLock.Lock(fresh.get())) != A_Err_NONE)
            return err;
        ovtAEData* rec = static_cast<ovtAEData*>(freshLock.data());

        if (old) {
            AEGP_MemSize oldSize = 0, newSize = 0;
            if ((err = memory->AEGP_GetMemHandleSize(old, &oldSize)) != A_Err_NONE ||
                (err = memory->AEGP_GetMemHandleSize(fresh.get(), &newSize)) != A_Err_NONE)
                return err;
            // An older project's handle is brought to the current size; it is read by the size
            // it had, so a failed resize costs nothing.
            if (oldSize != newSize)
                memory->AEGP_ResizeMemHandle("Old Handle Resize", newSize, old);
            ovtAELock oldLock(memory);
            if ((err = oldLock.Lock(old)) != A_Err_NONE)
                return err;
            ovtAE_DecodeOptions(oldLock.data(), oldSize, &rec->options);
            if ((err = oldLock.Unlock()) != A_Err_NONE)
                return err;
        } else {
            ovtOS_Default(&rec->options);
        }
        if (userInteracted)
            *userInteracted = 1;

        ovtOS_ChangePluginExt(&rec->options, type);
        ovtOS_ChangeHost(&rec->options, OVT_HOST_AE);
        ovtOS_SetSlot(&rec->options, OVT_OS_INITIALISED, 1);
        ovtOS_Seal(&rec->options);
        bvHostSession* session = ovtAE_NewSession(fresh.get(), rec);

        void* replaced = nullptr;
        if ((err = freshLock.Unlock()) != A_Err_NONE ||
            (err = io->AEGP_SetOutSpecOptionsHandle(out, fresh.get(), &replaced)) != A_Err_NONE) {
            ovtAE_ForgetSession(session, suites);
            return err;
        }
        AEGP_MemHandle installed = fresh.Release();
        if (replaced && replaced != installed)
            FreeReplacedHandle(suites, static_cast<AEGP_MemHandle>(replaced));
        return A_Err_NONE;
    });
}

A_Err My_GetFlatOutputOptions(AEIO_InData* in, AEIO_OutSpecH out, AEIO_Handle* flat,
                              AEGP_PluginID memId)
{
    AEGPEnterFunction(OVTAE_GetFlatOutputOptions);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        void* options = nullptr;
        A_Err err = suites.IOOutSuite7()->AEGP_GetOutSpecOptionsHandle(out, &options);
        if (err != A_Err_NONE || !options || !flat)
            return err;
        AEGP_MemHandle live = static_cast<AEGP_MemHandle>(options);

        ovtAEOwnedHandle made(memory);
        if ((err = memory->AEGP_NewMemHandle(memId, "flat optionsH", OVTAE_DATA_SIZE,
                                             AEGP_MemFlag_CLEAR, made.receive())) != A_Err_NONE)
            return err;
        if (!made.get())
            return A_Err_NONE;

        AEGP_MemSize liveSize = 0;
        if ((err = memory->AEGP_GetMemHandleSize(live, &liveSize)) != A_Err_NONE)
            return err;
        ovtAELock flatLock(memory), liveLock(memory);
        if ((err = flatLock.Lock(made.get())) != A_Err_NONE ||
            (err = liveLock.Lock(live)) != A_Err_NONE)
            return err;
        ovtAEData* copy = static_cast<ovtAEData*>(flatLock.data());
        // Options this run of the module holds (a handle with its own session) are sealed for
        // the project. Options as a project held them, which fail their check, stay damaged:
        // sealed, they would pass for the user's choice.
        ovtAEData* liveRec = static_cast<ovtAEData*>(liveLock.data());
        const bool ours = liveSize == OVTAE_DATA_SIZE && ovtAE_OwnSession(live, liveRec);
        if (ovtAE_LoadOptions(liveRec, liveSize, &copy->options) || ours)
            ovtOS_Seal(&copy->options);
        copy->session = nullptr;
        if ((err = flatLock.Unlock()) != A_Err_NONE || (err = liveLock.Unlock()) != A_Err_NONE)
            return err;
        *flat = made.Release();
        return A_Err_NONE;
    });
}

A_Err My_DisposeOutputOptions(AEIO_InData* in, void* options)
{
    AEGPEnterFunction(OVTAE_DisposeOutputOptions);
    if (!options)
        return A_Err_NONE;
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        AEGP_MemHandle handle = static_cast<AEGP_MemHandle>(options);
        AEGP_MemSize size = 0;
        A_Err err = memory->AEGP_GetMemHandleSize(handle, &size);
        if (err == A_Err_NONE) {
            ovtAELock lock(memory);
            if ((err = lock.Lock(handle)) == A_Err_NONE && size == OVTAE_DATA_SIZE)
                ovtAE_DeleteSession(handle, static_cast<ovtAEData*>(lock.data()), suites);
            if (lock.locked()) {
                const A_Err unlocked = lock.Unlock();
                if (err == A_Err_NONE)
                    err = unlocked;
            }
        }
        // The host lets go of the handle whatever failed on the way: the handle and the session
        // it held go, or nothing would ever give them back; only a lock the host still holds
        // keeps the handle from being freed under it.
        ovtAE_DeleteSessionOfHandle(handle, suites);
        const A_Err freed = ovtAE_FreeHandle(memory, handle);
        return err != A_Err_NONE ? err : freed;
    });
}

A_Err My_GetOutputInfo(AEIO_InData* in, AEIO_OutSpecH out, AEIO_Verbiage* verbiage)
{
    AEGPEnterFunction(OVTAE_GetOutputInfo);
    return ovtAE_Guard([&]() -> A_Err {
        AEGP_SuiteHandler suites(in ? in->pica_basicP : nullptr);
        const AEGP_MemorySuite1* memory = suites.MemorySuite1();
        void* options = nullptr;
        A_Err err = suites.IOOutSuite7()->AEGP_GetOutSpecOptionsHandle(out, &options);
        if (err != A_Err_NONE || !options || !verbiage)
            return err;
        AEGP_MemHandle handle = static_cast<AEGP_MemHandle>(options);
        AEGP_MemSize size = 0;
        if ((err = memory->AEGP_GetMemHandleSize(handle, &size)) != A_Err_NONE)
            return err;
        ovtAELock lock(memory);
        if ((err = lock.Lock(handle)) != A_Err_NONE)
            return err;
        ovtAEData* rec = static_cast<ovtAEData*>(lock.data());

        suites.ANSICallbacksSuite1()->strcpy(verbiage->name, "Ovelta");
        // Described from what a render would use: options that fail their check are not shown
        // as a codec, since no render takes them.
        ovtOptionsSealed stored;
        if (!ovtAE_LoadOptions(rec, size, &stored)) {
            CopyText("Damaged settings", verbiage->type, sizeof verbiage->type);
            CopyText(kOvtAEDamagedOptionsText, verbiage->sub_type, sizeof verbiage->sub_type);
            return lock.Unlock();
        }
        bvHostSession* session = size == OVTAE_DATA_SIZE ? ovtAE_OwnSession(handle, rec) : nullptr;
        // A handle without a session of its own (a reopened project, a copy the host made) is
        // described from its stored options.
        wxCodecInfo own;
        wxCodecInfo* info = session && session->info ? session->info : &own;
        ovtOS_ToCodecInfo(&stored, info, false);
        wxCodecInfo_SetInfo(info);
        CopyText(info->productTag, verbiage->type, sizeof verbiage->type);
        CopyText(info->longDescription, verbiage->sub_type, sizeof verbiage->sub_type);
        return lock.Unlock();
    });
}

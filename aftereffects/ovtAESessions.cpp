/*
 * Creates, looks up and deletes the run-time session behind an options handle, with one
 * process-wide map from session to holding handle as the authority. A pointer in a record counts
 * only if the map pairs it with the handle that asks, so a byte copy of a handle gets a session of
 * its own from ovtAE_SessionFor. Each deletion here goes through ovtAE_ForgetSession, which ends
 * the render, removes the map entry and frees the object.
 */
#include "ovtAESessions.h"

#include <unordered_map>

#include "bvHostSession.h"
#include "ovtHost.h"
#include "ovtAERender.h"
#include "wxCodecInfo.h"

namespace {

// Session -> the handle that holds it. Every callback runs on the host's one thread.
std::unordered_map<const bvHostSession*, AEGP_MemHandle>& Owners()
{
    static std::unordered_map<const bvHostSession*, AEGP_MemHandle> owners;
    return owners;
}

}  // namespace

bvHostSession* ovtAE_OwnSession(AEGP_MemHandle handle, const ovtAEData* rec)
{
    if (!rec || !rec->session)
        return nullptr;
    // The pointer serves only as a key to look up, so a stale one is not dereferenced.
    auto it = Owners().find(rec->session);
    return it != Owners().end() && it->second == handle ? rec->session : nullptr;
}

bvHostSession* ovtAE_NewSession(AEGP_MemHandle handle, ovtAEData* rec)
{
    bvHostSession* session = new bvHostSession();
    session->info = new wxCodecInfo();
    ovtOS_ToCodecInfo(&rec->options, session->info, false);
    Owners()[session] = handle;
    rec->session = session;
    return session;
}

bvHostSession* ovtAE_SessionFor(AEGP_MemHandle handle, ovtAEData* rec)
{
    if (bvHostSession* own = ovtAE_OwnSession(handle, rec))
        return own;
    return ovtAE_NewSession(handle, rec);
}

void ovtAE_MoveSession(bvHostSession* session, AEGP_MemHandle to)
{
    auto it = Owners().find(session);
    if (it != Owners().end())
        it->second = to;
}

void ovtAE_DeleteSession(AEGP_MemHandle handle, ovtAEData* rec, const AEGP_SuiteHandler& suites)
{
    if (bvHostSession* own = ovtAE_OwnSession(handle, rec))
        ovtAE_ForgetSession(own, suites);
    rec->session = nullptr;
}

void ovtAE_ForgetSession(bvHostSession* session, const AEGP_SuiteHandler& suites)
{
    if (Owners().count(session) == 0)
        return;
    // The render is dropped while the session still exists and is still registered.
    ovtAE_DropRender(session, suites);
    Owners().erase(session);
    delete session;
}

void ovtAE_DeleteSessionOfHandle(AEGP_MemHandle handle, const AEGP_SuiteHandler& suites)
{
    for (const auto& entry : Owners()) {
        if (entry.second == handle) {
            ovtAE_ForgetSession(const_cast<bvHostSession*>(entry.first), suites);
            // Leave at once: the call above erased this entry, so the loop's iterator is no longer
            // valid.
            return;
        }
    }
}

void ovtAE_AbandonSession(bvHostSession* session)
{
    const AEGP_SuiteHandler none(nullptr);
    ovtAE_ForgetSession(session, none);
}

ovtHost* ovtAE_NewHost(bvHostSession* session, const AEGP_SuiteHandler& suites)
{
    ovtAE_DropRender(session, suites);
    if (session->host) {
        // The codec pointer is a member of the host, so it is dealt with before the host goes.
        deleteCodec(&session->host->currentCodec);
        delete session->host;
    }
    session->host = new ovtHost(BV_PLUGIN_AE, OVT_HOST_AE, true, true, true);
    return session->host;
}

// The run-time sessions of options handles. After Effects copies handles byte for byte and keeps
// them in projects, so the pointer a handle carries may belong to another live handle, to a
// session already deleted, or to an earlier run of the program. The module keeps track of the
// sessions it made and of the handle that holds each one, and follows a pointer only when it is
// that handle's own.
#pragma once

#include "ovtAE.h"

// The handle's own session, or null (no pointer, or one that is not this handle's).
bvHostSession* ovtAE_OwnSession(AEGP_MemHandle handle, const ovtAEData* rec);
// The handle's own session, or a fresh one made now: its codec settings record mirrors the
// handle's options, and rec->session points to it.
bvHostSession* ovtAE_SessionFor(AEGP_MemHandle handle, ovtAEData* rec);
// A fresh session for the handle, whatever rec->session held.
bvHostSession* ovtAE_NewSession(AEGP_MemHandle handle, ovtAEData* rec);
// The session now lives in another handle (a copy that replaces the one that held it).
void ovtAE_MoveSession(bvHostSession* session, AEGP_MemHandle to);
// Deletes a session this callback made for a handle it then could not install.
void ovtAE_ForgetSession(bvHostSession* session, const AEGP_SuiteHandler& suites);
// Deletes the session the handle holds, found by the handle alone (its contents may not be
// readable); nothing when it holds none.
void ovtAE_DeleteSessionOfHandle(AEGP_MemHandle handle, const AEGP_SuiteHandler& suites);
// Deletes a session when no host suite can be had: its render is abandoned (encoders stopped,
// nothing left on disk); a buffer handle it still holds cannot go back to the host.
void ovtAE_AbandonSession(bvHostSession* session);
// Deletes the handle's own session, if any, with the render it ran; rec->session is cleared
// either way.
void ovtAE_DeleteSession(AEGP_MemHandle handle, ovtAEData* rec, const AEGP_SuiteHandler& suites);
// Gives the session a new host object (which loads the global settings), in place of the one an
// options dialog or an earlier render left, ending that render first.
ovtHost* ovtAE_NewHost(bvHostSession* session, const AEGP_SuiteHandler& suites);

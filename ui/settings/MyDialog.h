// The codec settings dialog and its only entry point.
#pragma once

class ovtHost;
class wxCodecInfo;

// Results of UpdateOptions: the frame's modal-loop codes.
enum : int {
    OVT_DIALOG_OK = 5100,
    OVT_DIALOG_CANCEL = 5101,
};

// Opens the codec settings dialog modally for `host` and `info`; `window` is not used (the dialog
// has no parent). On OK the dialog's choices are written into `info` and the global settings are
// saved. Answers OVT_DIALOG_OK or OVT_DIALOG_CANCEL.
int UpdateOptions(ovtHost* host, void* window, wxCodecInfo* info, bool openOnSettings);

// Tests and stand-in hosts can drive the real dialog through a script named by the environment
// variable OVELTA_DIALOG_SCRIPT; its format is described in DialogScript.h.

// Placeholder until the dialog is built: answers Cancel without showing anything.
#include "MyDialog.h"

int UpdateOptions(ovtHost*, void*, wxCodecInfo*, bool)
{
    return OVT_DIALOG_CANCEL;
}

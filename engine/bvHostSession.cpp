#include "bvHostSession.h"

#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

bvHostSession::~bvHostSession()
{
    if (host) {
        if (host->currentCodec) {
            delete host->currentCodec;
            host->currentCodec = nullptr;
        }
        delete host;
        host = nullptr;
    }
    delete info;
    info = nullptr;
}

void bvHostSession::reset()
{
    host = nullptr;
    info = nullptr;
    pixBuffer = nullptr;
    optionsDialogOpened = 0;
}

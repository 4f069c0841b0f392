// Sealed option records as each host keeps them, built from the defaults and a few edits. Only for
// test programs that link the engine.
#pragma once

#include <cstring>
#include <functional>

#include "ovtOptionsSealed.h"
#include "wxCodecInfo.h"

namespace ovttest {

// The defaults for `host` and `container`, marked as chosen by the user, with `edit` applied, then
// sealed.
inline ovtOptionsSealed SealedRecord(OVT_HOST host, OVT_PLUGIN_TYPE container,
                                     const std::function<void(wxCodecInfo&)>& edit = nullptr)
{
    wxCodecInfo info;
    info.host = host;
    info.container = container;
    info.wasReset = 0;
    if (edit)
        edit(info);
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_FromCodecInfo(&info, &record);
    ovtOS_Seal(&record);
    return record;
}

}  // namespace ovttest

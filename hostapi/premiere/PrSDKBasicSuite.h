// The host's basic suite: hands out every other suite by name and version.
// Written for this project; the function order follows the host's published SDK guide (only the
// two functions the exporter uses are declared).
#pragma once

#include "PrSDKTypes.h"

struct SPBasicSuite {
    // Fills *suite with the suite's function table; a suite the host does not serve leaves it
    // null and answers a non-zero error.
    prSuiteError (*AcquireSuite)(const char* name, csSDK_int32 version, const void** suite);
    prSuiteError (*ReleaseSuite)(const char* name, csSDK_int32 version);
};

// Everything a dialog needs for its looks: the host's colour table and stylers (bksHost), the
// separator line and the text-drawing helpers.
#pragma once

#include "bksHost.h"
#include "bvWXDrawing.h"

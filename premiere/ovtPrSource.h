// What the host tells about the exported source (the sequence), through the Export Info suite.
#pragma once

#include <cstdint>

#include "ExportSettings.h"

// The value of one selector; false when the suite or the value cannot be had.
bool ovtPrSourceValue(ExportSettings* settings, uint32_t exporterID,
                      PrExportSourceInfoSelector which, PrParam* out);
// The value as an integer or a double, whatever type the host answered with; 0 when missing.
int64_t ovtPrSourceInt(ExportSettings* settings, uint32_t exporterID,
                       PrExportSourceInfoSelector which);
double ovtPrSourceDouble(ExportSettings* settings, uint32_t exporterID,
                         PrExportSourceInfoSelector which);
// A block the host allocated for the answer (to be disposed of with ovtPrDisposeBlock), or null.
PrMemoryPtr ovtPrSourceBlock(ExportSettings* settings, uint32_t exporterID,
                             PrExportSourceInfoSelector which);
void ovtPrDisposeBlock(ExportSettings* settings, PrMemoryPtr block);

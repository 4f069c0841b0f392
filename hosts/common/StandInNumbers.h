// Numbers from a stand-in host's command line and fault files, read whole and range-checked, so
// that no value the host cannot serve gets as far as the plug-in.
#pragma once

#include <string>

namespace standin {

// A whole decimal number from `lowest` to `highest` with nothing before or after it; false for
// anything else (an empty text, a tail, a value past the range or past what a long long holds).
bool ReadWhole(const std::string& text, long long lowest, long long highest, long long* out);
// A whole decimal number of 0 or more that an unsigned long long holds, with nothing before or
// after it.
bool ReadUnsigned(const std::string& text, unsigned long long* out);
// A finite decimal number from `lowest` to `highest` with nothing before or after it.
bool ReadDecimal(const std::string& text, double lowest, double highest, double* out);

}  // namespace standin

// UTF-8 and UTF-16 for the stand-in hosts. Written apart from the plug-ins' own conversions, so that
// a fault in those shows instead of being mirrored by the host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace standin {

// Whether `text` is well-formed UTF-8 throughout.
bool IsUtf8(const std::string& text);

// The UTF-16 units of `utf8`, without a terminator; a byte that starts no well-formed sequence
// becomes U+FFFD and the bytes after it are read on their own.
std::vector<uint16_t> Utf16Units(const std::string& utf8);

// The UTF-8 form of the units up to the first zero unit or `maxUnits`; surrogate pairs are
// combined, a lone surrogate is written as its own value.
std::string Utf8FromUnits(const uint16_t* text, size_t maxUnits);

}  // namespace standin

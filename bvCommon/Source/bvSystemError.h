// The system's description of an error number, safe to call from any thread.
#pragma once

#include <cstring>
#include <string>

inline std::string bvSystemErrorText(int error)
{
    char buffer[256] = {};
    // GNU strerror_r answers a pointer that may or may not be the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text != nullptr ? std::string(text) : std::string();
}

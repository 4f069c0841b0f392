// Result record of the foundation library's file, folder, log-folder and thread operations. A
// status that nobody looks at hides a failure, so the compiler asks for every one to be read.
#pragma once

#include <cstdint>
#include <string>

struct [[nodiscard]] BvStatus {
    std::uint8_t isError = 0;
    std::uint8_t hasNote = 0;
    wchar_t message[256] = {};  // zero-terminated; all zero when there is nothing to say
};

// A failure record: isError 1, the message cut to 255 characters and zero-terminated. A narrow
// message is widened by the current C locale (it ends at the first sequence it cannot convert).
BvStatus BvStatusError(const std::string& message);
BvStatus BvStatusError(const std::wstring& message);

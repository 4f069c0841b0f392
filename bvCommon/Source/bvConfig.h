// Process-wide configuration of the foundation library and the version record.
#pragma once

#include <cstdint>
#include <string>

struct BvVersion {
    std::uint8_t major;
    std::uint8_t minor;
    std::uint8_t patch;
    std::uint8_t beta;
};

// "major.minor.patch" (or "Unknown Version. Infos : minor.patch" when major is 255), then
// ".beta<n>" when beta is not 0.
std::string VersionToStr(const BvVersion& v);
std::wstring VersionToWStr(const BvVersion& v);

struct BvConfig {
    BvVersion productVersion{0, 0, 0, 0};
    std::int64_t buildNumber = -1;
    std::string name1;  // names 1 to 4 and 7 are not read by the library
    std::string name2;
    std::string name3;
    std::string name4;
    std::string productFolderName;
    std::string iniFileName;
    std::string name7;
    std::string logFolderName;  // empty means "Logs"
};

// Constructed before every other load-time object of the library.
extern BvConfig g_config;

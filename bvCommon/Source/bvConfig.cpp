#include "bvConfig.h"

// The logger and the file-system layer read it while the library's other globals are built.
BvConfig g_config __attribute__((init_priority(101)));

std::string VersionToStr(const BvVersion& v)
{
    std::string out;
    if (v.major == 255)
        out = "Unknown Version. Infos : " + std::to_string(v.minor) + "." + std::to_string(v.patch);
    else
        out =
            std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
    if (v.beta != 0)
        out += ".beta" + std::to_string(v.beta);
    return out;
}

std::wstring VersionToWStr(const BvVersion& v)
{
    const std::string s = VersionToStr(v);
    return std::wstring(s.begin(), s.end());
}

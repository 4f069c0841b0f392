// Parameters the stand-in host keeps for the plug-in, and presets saved to and read from files.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "PrStandInHost.h"

namespace prhost {

namespace {

constexpr char kPresetHeader[] = "ovelta-standin-preset 1";

std::string Hex(const std::vector<unsigned char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out.empty() ? "-" : out;
}

bool Unhex(const std::string& text, std::vector<unsigned char>* out)
{
    out->clear();
    if (text == "-")
        return true;
    if (text.size() % 2)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char pair[3] = {text[i], text[i + 1], 0};
        char* end = nullptr;
        const long v = std::strtol(pair, &end, 16);
        if (*end)
            return false;
        out->push_back(static_cast<unsigned char>(v));
    }
    return true;
}

// Reads the text of a value of the given type; false when it is not a number of that kind.
bool ParseValue(exParamType type, const std::string& text, exOneParamValueRec* value)
{
    std::memset(value, 0, sizeof *value);
    char* end = nullptr;
    switch (type) {
    case exParamType_float:
        value->floatValue = std::strtod(text.c_str(), &end);
        return end != text.c_str() && !*end;
    case exParamType_ticksFrameRate:
        value->timeValue = std::strtoll(text.c_str(), &end, 10);
        return end != text.c_str() && !*end;
    case exParamType_ratio: {
        long long n = 0, d = 0;
        if (std::sscanf(text.c_str(), "%lld/%lld", &n, &d) != 2)
            return false;
        value->ratioValue.numerator = static_cast<csSDK_int32>(n);
        value->ratioValue.denominator = static_cast<csSDK_int32>(d);
        return true;
    }
    default:
        value->intValue = static_cast<csSDK_int32>(std::strtol(text.c_str(), &end, 10));
        return end != text.c_str() && !*end;
    }
}

}  // namespace

Param* Host::Find(const std::string& identifier)
{
    for (Param& p : params_)
        if (p.identifier == identifier)
            return &p;
    return nullptr;
}

Param* Host::FindOrNull(const char* identifier, size_t maxLength)
{
    if (!identifier)
        return nullptr;
    return Find(std::string(identifier, strnlen(identifier, maxLength)));
}

bool Host::SetValue(const std::string& identifier, const exOneParamValueRec& value)
{
    Param* p = Find(identifier);
    if (!p)
        return false;
    p->values.value = value;
    return true;
}

bool Host::SetInt(const std::string& identifier, csSDK_int32 value)
{
    exOneParamValueRec v;
    std::memset(&v, 0, sizeof v);
    v.intValue = value;
    return SetValue(identifier, v);
}

bool Host::SetData(const std::string& identifier, const std::vector<unsigned char>& data)
{
    Param* p = Find(identifier);
    if (!p)
        return false;
    p->data = data;
    return true;
}

std::string Host::ValueText(const Param& p) const
{
    char text[64];
    const exOneParamValueRec& v = p.values.value;
    switch (p.type) {
    case exParamType_float:
        std::snprintf(text, sizeof text, "%.17g", v.floatValue);
        break;
    case exParamType_ticksFrameRate:
        std::snprintf(text, sizeof text, "%" PRId64, static_cast<int64_t>(v.timeValue));
        break;
    case exParamType_ratio:
        std::snprintf(text, sizeof text, "%d/%d", v.ratioValue.numerator, v.ratioValue.denominator);
        break;
    case exParamType_button:
        return "-";
    default:
        std::snprintf(text, sizeof text, "%d", v.intValue);
        break;
    }
    return text;
}

bool Host::SetFromText(const std::string& assignment, std::string* error)
{
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos) {
        if (error)
            *error = "expected IDENTIFIER=VALUE: " + assignment;
        return false;
    }
    const std::string id = assignment.substr(0, eq);
    Param* p = Find(id);
    if (!p) {
        if (error)
            *error = "no parameter " + id;
        return false;
    }
    exOneParamValueRec v;
    if (!ParseValue(p->type, assignment.substr(eq + 1), &v)) {
        if (error)
            *error = "unreadable value for " + id + ": " + assignment.substr(eq + 1);
        return false;
    }
    p->values.value = v;
    return true;
}

bool Host::SavePreset(const std::string& path, std::string* error) const
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    out << kPresetHeader << "\n";
    for (const Param& p : params_) {
        if (p.type != exParamType_button)
            out << "value " << p.identifier << " " << int(p.type) << " " << ValueText(p) << "\n";
        if (!p.data.empty())
            out << "data " << p.identifier << " " << Hex(p.data) << "\n";
    }
    out.flush();
    if (!out) {
        if (error)
            *error = "cannot write " + path;
        return false;
    }
    return true;
}

bool Host::LoadPreset(const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line) || line != kPresetHeader) {
        if (error)
            *error = path + " is not a stand-in preset";
        return false;
    }
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, id;
        fields >> kind >> id;
        Param* p = Find(id);
        if (kind == "value") {
            int type = 0;
            std::string text;
            fields >> type >> text;
            exOneParamValueRec v;
            if (p && ParseValue(static_cast<exParamType>(type), text, &v))
                p->values.value = v;
        } else if (kind == "data") {
            std::string hex;
            fields >> hex;
            std::vector<unsigned char> bytes;
            if (!Unhex(hex, &bytes)) {
                if (error)
                    *error = "damaged data for " + id;
                return false;
            }
            if (p)
                p->data = bytes;
        }
    }
    return true;
}

}  // namespace prhost

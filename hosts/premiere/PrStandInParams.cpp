// Parameters the stand-in host keeps for the plug-in, and presets saved to and read from files.
#include <cfloat>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "PrStandInHost.h"
#include "StandInNumbers.h"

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

// Reads the text of a value of the given type, whole; false when it is not a number of that kind
// or does not fit the value's field: nothing is wrapped into another value.
bool ParseValue(exParamType type, const std::string& text, exOneParamValueRec* value)
{
    std::memset(value, 0, sizeof *value);
    long long n = 0, d = 0;
    switch (type) {
    case exParamType_float:
        return standin::ReadDecimal(text, -DBL_MAX, DBL_MAX, &value->floatValue);
    case exParamType_ticksFrameRate:
        if (!standin::ReadWhole(text, LLONG_MIN, LLONG_MAX, &n))
            return false;
        value->timeValue = n;
        return true;
    case exParamType_ratio: {
        const size_t slash = text.find('/');
        if (slash == std::string::npos ||
            !standin::ReadWhole(text.substr(0, slash), INT32_MIN, INT32_MAX, &n) ||
            !standin::ReadWhole(text.substr(slash + 1), INT32_MIN, INT32_MAX, &d))
            return false;
        value->ratioValue.numerator = static_cast<csSDK_int32>(n);
        value->ratioValue.denominator = static_cast<csSDK_int32>(d);
        return true;
    }
    default:
        if (!standin::ReadWhole(text, INT32_MIN, INT32_MAX, &n))
            return false;
        value->intValue = static_cast<csSDK_int32>(n);
        return true;
    }
}

bool SameValue(exParamType type, const exOneParamValueRec& a, const exOneParamValueRec& b)
{
    switch (type) {
    case exParamType_float:
        return a.floatValue == b.floatValue;
    case exParamType_ticksFrameRate:
        return a.timeValue == b.timeValue;
    case exParamType_ratio:
        return a.ratioValue.numerator == b.ratioValue.numerator &&
               a.ratioValue.denominator == b.ratioValue.denominator;
    default:
        return a.intValue == b.intValue;
    }
}

// Whether `v` lies in the range the plug-in gave the parameter; a range of one value (all zero
// when none was given) holds no limit.
bool InRange(const Param& p, const exOneParamValueRec& v)
{
    const exOneParamValueRec& lo = p.values.rangeMin;
    const exOneParamValueRec& hi = p.values.rangeMax;
    if (SameValue(p.type, lo, hi))
        return true;
    switch (p.type) {
    case exParamType_float:
        return v.floatValue >= lo.floatValue && v.floatValue <= hi.floatValue;
    case exParamType_ticksFrameRate:
        return v.timeValue >= lo.timeValue && v.timeValue <= hi.timeValue;
    case exParamType_ratio:
        return v.ratioValue.numerator >= lo.ratioValue.numerator &&
               v.ratioValue.numerator <= hi.ratioValue.numerator &&
               v.ratioValue.denominator >= lo.ratioValue.denominator &&
               v.ratioValue.denominator <= hi.ratioValue.denominator;
    default:
        return v.intValue >= lo.intValue && v.intValue <= hi.intValue;
    }
}

}  // namespace

bool Host::Offers(const Param& p, const exOneParamValueRec& v) const
{
    if (p.type == exParamType_button)
        return false;
    if (p.type == exParamType_bool)
        return v.intValue == 0 || v.intValue == 1;
    // A parameter with a list of values takes one of them, as the host's menu offers them.
    if (!p.choices.empty()) {
        for (const auto& choice : p.choices)
            if (SameValue(p.type, choice.first, v))
                return true;
        return false;
    }
    return InRange(p, v);
}

std::string Host::ValuesTaken(const Param& p) const
{
    const auto text = [&](const exOneParamValueRec& v) {
        Param copy = p;
        copy.values.value = v;
        return ValueText(copy);
    };
    switch (p.type) {
    case exParamType_button:
        return "no value (it is a button)";
    case exParamType_bool:
        return "0 or 1";
    default:
        break;
    }
    if (!p.choices.empty()) {
        std::string list;
        for (const auto& choice : p.choices)
            list += (list.empty() ? "" : ", ") + text(choice.first) + " (" + choice.second + ")";
        return "one of " + list;
    }
    if (!SameValue(p.type, p.values.rangeMin, p.values.rangeMax))
        return text(p.values.rangeMin) + " to " + text(p.values.rangeMax);
    switch (p.type) {
    case exParamType_float:
        return "a number";
    case exParamType_ratio:
        return "N/D, each term a whole number";
    default:
        return "a whole number";
    }
}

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
            *error = "the exporter has no parameter " + id;
        return false;
    }
    // Only a value the parameter offers: the plug-in never sees one its own range excludes.
    exOneParamValueRec v;
    if (!ParseValue(p->type, assignment.substr(eq + 1), &v) || !Offers(*p, v)) {
        if (error)
            *error = id + " takes " + ValuesTaken(*p);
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

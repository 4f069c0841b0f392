#include "fftorlinPlanarInput.h"

#include <cstddef>

namespace {

// The value of the last `name` option in [from, to), or an empty text.
std::string OptionValue(const std::vector<std::string>& args, size_t from, size_t to,
                        const char* name)
{
    std::string value;
    for (size_t i = from; i + 1 < to; ++i)
        if (args[i] == name)
            value = args[i + 1];
    return value;
}

bool StartsWith(const std::string& text, const char* head)
{
    return text.compare(0, std::char_traits<char>::length(head), head) == 0;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// A scaler that only changes colour: named options about range and matrix, nothing that resizes,
// interlaces or picks its own filter.
bool ScalesColourOnly(const std::string& filter)
{
    if (filter == "scale")
        return true;
    if (!StartsWith(filter, "scale="))
        return false;
    for (const std::string& option : Split(filter.substr(6), ':')) {
        const std::string key = option.substr(0, option.find('='));
        if (option.find('=') == std::string::npos ||
            (key != "in_range" && key != "out_range" && key != "in_color_matrix" &&
             key != "out_color_matrix"))
            return false;
    }
    return true;
}

// The chain with the planes repacked before its one colour-only scaler, or an empty text when the
// chain is not that simple (quoted or escaped text, labels, several chains, several scalers).
std::string Rewritten(const std::string& chain, const char* planes)
{
    if (chain.find_first_of("'\\[];") != std::string::npos)
        return std::string();
    std::vector<std::string> filters = Split(chain, ',');
    size_t scaler = filters.size();
    for (size_t i = 0; i < filters.size(); ++i) {
        if (!StartsWith(filters[i], "scale"))
            continue;
        if (scaler != filters.size() || !ScalesColourOnly(filters[i]))
            return std::string();
        scaler = i;
    }
    if (scaler == filters.size())
        return std::string();
    std::string& scale = filters[scaler];
    scale += scale == "scale" ? "=flags=area" : ":flags=area";
    std::string out;
    for (size_t i = 0; i < filters.size(); ++i) {
        if (i == scaler)
            out += std::string("format=") + planes + ",";
        out += filters[i] + (i + 1 < filters.size() ? "," : "");
    }
    return out;
}

}  // namespace

void fftorlinPlanarInput(std::vector<std::string>& args)
{
    size_t input = args.size();
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-i") {
            input = i;
            break;
        }
    }
    if (input == args.size())
        return;
    std::string in = OptionValue(args, 0, input, "-pixel_format");
    if (in.empty())
        in = OptionValue(args, 0, input, "-pix_fmt");
    if (in != "rgba64le")
        return;
    // The output file is the last argument, never an option's value.
    const size_t end = args.size() - 1;
    const std::string out = OptionValue(args, input, end, "-pix_fmt");
    if (!StartsWith(out, "yuv"))
        return;
    const bool alpha = StartsWith(out, "yuva");
    const std::string sampling = out.substr(alpha ? 4 : 3, 3);
    if (sampling != "422" && sampling != "444")
        return;
    for (size_t i = input; i + 1 < end; ++i) {
        if (args[i] != "-vf" && args[i] != "-filter:v")
            continue;
        const std::string chain = Rewritten(args[i + 1], alpha ? "gbrap16le" : "gbrp16le");
        if (!chain.empty())
            args[i + 1] = chain;
        return;  // one video chain
    }
}

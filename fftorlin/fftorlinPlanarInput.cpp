#include "fftorlinPlanarInput.h"

#include <cstddef>

#include "fftorlinOptions.h"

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

// The filters of a simple chain, or nothing when it is not that simple (quoted or escaped text,
// labels, several chains).
std::vector<std::string> SimpleChain(const std::string& chain)
{
    if (chain.empty() || chain.find_first_of("'\\[];") != std::string::npos)
        return {};
    return Split(chain, ',');
}

// The width of the input's "-video_size WxH" (or "-s"), or 0 when it is missing or not plain
// digits in that form.
unsigned long FrameWidth(const std::vector<std::string>& args, size_t input)
{
    std::string size = OptionValue(args, 0, input, "-video_size");
    if (size.empty())
        size = OptionValue(args, 0, input, "-s");
    const size_t x = size.find('x');
    if (x == 0 || x == std::string::npos || x > 9)
        return 0;
    unsigned long width = 0;
    for (size_t i = 0; i < x; ++i) {
        if (size[i] < '0' || size[i] > '9')
            return 0;
        width = width * 10 + static_cast<unsigned long>(size[i] - '0');
    }
    return width;
}

std::string Joined(const std::vector<std::string>& filters)
{
    std::string out;
    for (const std::string& f : filters)
        out += (out.empty() ? "" : ",") + f;
    return out;
}

// Y'CbCr output: the planes are repacked before the chain's one scaler, which must change colour
// only and then averages its chroma. An empty text when the chain does not qualify.
std::string RepackedBeforeTheScaler(const std::string& chain, const char* planes)
{
    std::vector<std::string> filters = SimpleChain(chain);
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
    filters[scaler] += filters[scaler] == "scale" ? "=flags=area" : ":flags=area";
    filters.insert(filters.begin() + static_cast<long>(scaler), std::string("format=") + planes);
    return Joined(filters);
}

// RGBA output: the stock conversion at the end of the chain reads planes instead, which gives the
// same bytes. Not after a scaler, which would then convert to planes itself.
std::string RepackedAtTheEnd(const std::string& chain)
{
    std::vector<std::string> filters = SimpleChain(chain);
    for (const std::string& f : filters)
        if (StartsWith(f, "scale"))
            return std::string();
    if (filters.empty())
        return std::string();
    filters.push_back("format=gbrap16le");
    return Joined(filters);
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
    std::string codec;
    for (size_t i = input; i + 1 < end; ++i)
        if (fftorlinIsVideoCodecOption(args[i]))
            codec = args[i + 1];
    // The stock Hap encoder takes RGBA only.
    const bool rgba = out == "rgba" || (out.empty() && codec == "hap");
    const bool alpha = StartsWith(out, "yuva");
    const std::string sampling = StartsWith(out, "yuv") ? out.substr(alpha ? 4 : 3, 3) : "";
    if (!rgba && sampling != "422" && sampling != "444")
        return;
    // The averaging scaler halves the width exactly only when it is even: at an odd width its
    // chroma footprint drifts across the row, so those frames keep the stock conversion.
    if (sampling == "422") {
        const unsigned long width = FrameWidth(args, input);
        if (width == 0 || width % 2 != 0)
            return;
    }
    for (size_t i = input; i + 1 < end; ++i) {
        if (args[i] != "-vf" && args[i] != "-filter:v")
            continue;
        const std::string chain =
            rgba ? RepackedAtTheEnd(args[i + 1])
                 : RepackedBeforeTheScaler(args[i + 1], alpha ? "gbrap16le" : "gbrp16le");
        if (!chain.empty())
            args[i + 1] = chain;
        return;  // one video chain
    }
}

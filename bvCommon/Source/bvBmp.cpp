// A 24-bit BMP dump of a frame, for looking at pixels while debugging a conversion.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bvUtils.h"

namespace bvUtils {

namespace {

void put16(std::vector<unsigned char>& out, std::uint16_t v)
{
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void put32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>((v >> shift) & 0xFF));
}

}  // namespace

int outputImageToBMP(unsigned width, unsigned height, void* pixels, const char* path)
{
    std::FILE* file = path != nullptr ? std::fopen(path, "wb") : nullptr;
    if (file == nullptr) {
        std::fputs("\nCannot open file - did you forget to create the folder ? \n", stdout);
        std::fflush(stdout);
        return -1;
    }

    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t(3);
    const std::uint64_t fileSize = 54 + rowBytes * height;

    std::vector<unsigned char> header;
    header.reserve(54);
    header.push_back('B');
    header.push_back('M');
    put32(header, static_cast<std::uint32_t>(fileSize));
    put32(header, 0);
    put32(header, 54);
    put32(header, 40);
    put32(header, width);
    put32(header, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height)));  // top row first
    put16(header, 1);
    put16(header, 24);
    put32(header, 0);  // no compression
    put32(header, 0);
    put32(header, 5000);
    put32(header, 5000);
    put32(header, 0);
    put32(header, 0);
    bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();

    const unsigned char* source = static_cast<const unsigned char*>(pixels);
    std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
    for (unsigned y = 0; written && y < height; ++y) {
        const unsigned char* pixel = source + static_cast<size_t>(y) * width * 4;
        for (unsigned x = 0; x < width; ++x, pixel += 4) {
            row[x * 3 + 0] = pixel[2];
            row[x * 3 + 1] = pixel[1];
            row[x * 3 + 2] = pixel[0];
        }
        written = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    }

    const int closed = std::fclose(file);
    return written ? closed : -1;
}

}  // namespace bvUtils

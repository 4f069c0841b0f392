// Planar 4:2:0 BT.709 frames that answer a request for packed BT.601 frames. The host may send its
// planar form for any 8-bit Y'CbCr request, but a movie that asked for BT.601 is read as BT.601:
// its samples are brought to BT.601 here, in the packed 4:2:2 layout asked for, so the movie holds
// the same colours whichever form the host sent.
#include <cmath>

#include "ovtPrExporter.h"

namespace {

// Y', Pb, Pr (Y' 0 to 1, Pb and Pr -0.5 to 0.5) of one matrix to those of another, through R'G'B'.
struct Matrix3 {
    double m[3][3];
};

Matrix3 Bt709ToBt601()
{
    const double kr709 = 0.2126, kb709 = 0.0722, kr601 = 0.299, kb601 = 0.114;
    const auto convert = [&](const double in[3], double out[3]) {
        const double r = in[0] + 2.0 * (1.0 - kr709) * in[2];
        const double b = in[0] + 2.0 * (1.0 - kb709) * in[1];
        const double g = (in[0] - kr709 * r - kb709 * b) / (1.0 - kr709 - kb709);
        out[0] = kr601 * r + (1.0 - kr601 - kb601) * g + kb601 * b;
        out[1] = (b - out[0]) / (2.0 * (1.0 - kb601));
        out[2] = (r - out[0]) / (2.0 * (1.0 - kr601));
    };
    Matrix3 result;
    for (int column = 0; column < 3; ++column) {
        double in[3] = {0.0, 0.0, 0.0}, out[3];
        in[column] = 1.0;
        convert(in, out);
        for (int row = 0; row < 3; ++row)
            result.m[row][column] = out[row];
    }
    return result;
}

uint8_t Byte(double v)
{
    return static_cast<uint8_t>(v < 0.0 ? 0 : v > 255.0 ? 255 : std::lround(v));
}

}  // namespace

bool ovtPrConvertsToBt601(PrPixelFormat requested, PrPixelFormat delivered)
{
    return requested == PrPixelFormat_YUYV_8u_601 &&
           delivered == PrPixelFormat_YUV420_Planar_8u_709;
}

int64_t ovtPrPlanar709ToYuyv601(const ovtPrPlanarFrame& in, std::vector<uint8_t>* out)
{
    static const Matrix3 k = Bt709ToBt601();
    // Video levels: Y' 16 to 235 over 219 steps, Cb and Cr 16 to 240 around 128 over 224 steps.
    const double luma = 219.0, chroma = 224.0;
    const uint64_t width = in.width > 0 ? uint64_t(in.width) : 0;
    const uint64_t height = in.height > 0 ? uint64_t(in.height) : 0;
    const uint64_t pairs = (width + 1) / 2;
    const int64_t rowBytes = int64_t(4 * pairs);
    // Every byte is written below: only a larger frame grows the buffer.
    out->resize(static_cast<size_t>(4 * pairs * height));
    for (uint64_t row = 0; row < height; ++row) {
        const uint8_t* y = in.y + int64_t(row) * in.yRowBytes;
        const uint8_t* u = in.u + int64_t(row / 2) * in.uRowBytes;
        const uint8_t* v = in.v + int64_t(row / 2) * in.vRowBytes;
        uint8_t* q = out->data() + row * uint64_t(rowBytes);
        for (uint64_t pair = 0; pair < pairs; ++pair, q += 4) {
            const double pb = (double(u[pair]) - 128.0) / chroma;
            const double pr = (double(v[pair]) - 128.0) / chroma;
            // Grey stays grey: Y' of one matrix is Y' of the other plus what the colour adds.
            const double lift = k.m[0][1] * pb + k.m[0][2] * pr;
            const uint64_t x0 = 2 * pair;
            const uint64_t x1 = x0 + 1 < width ? x0 + 1 : x0;  // an odd width repeats its last
            q[0] = Byte(double(y[x0]) + luma * lift);
            q[1] = Byte(128.0 + chroma * (k.m[1][1] * pb + k.m[1][2] * pr));
            q[2] = Byte(double(y[x1]) + luma * lift);
            q[3] = Byte(128.0 + chroma * (k.m[2][1] * pb + k.m[2][2] * pr));
        }
    }
    return rowBytes;
}

// Every conversion kind through a real encoder, at even and odd frame sizes: the session builds
// the video command for the frame layout, writes the frames, and the movie read back holds every
// one of them. A frame of another size than the encoder's input declares shifts all that follow,
// so the last frame comes out cut short and the encoder reports a corrupt packet.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Fraction64.h"
#include "SessionTestSupport.h"
#include "kzErrorHandler.h"
#include "ovtHost.h"
#include "wxCodec.h"
#include "wxCodecInfo.h"

using namespace sessiontest;

namespace {

std::string S(const wxString& s) { return s.ToStdString(wxConvUTF8); }

struct KindCase {
    int kind;
    OVTCODECS codec;
    bool premiereHost;
    bool deepSource, deepOutput;
    PIXEL_FORMAT src, dst;
};

// One road into each kind that converts or writes frames. Kinds 0 and 3 are those of the codecs
// outside ProRes: H.264 RGB takes any size.
const KindCase kKinds[] = {
    {0, OVT_CODEC_H264_RGB, false, true, true, PIXEL_FORMAT_RGBA64, PIXEL_FORMAT_NONE},
    {1, OVT_CODEC_PRORES_HQ, false, true, true, PIXEL_FORMAT_RGBA64, PIXEL_FORMAT_NONE},
    {2, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_NONE},
    {3, OVT_CODEC_H264_RGB, false, false, true, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_RGBA64},
    {4, OVT_CODEC_PRORES_HQ, false, false, true, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_RGBA64},
    {7, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_BGRA, PIXEL_FORMAT_NONE},
    {8, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_NONE},
    {9, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_YUV420P, PIXEL_FORMAT_NONE},
    {10, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_BGRA_CAP, PIXEL_FORMAT_NONE},
    {11, OVT_CODEC_PRORES_4444, true, false, true, PIXEL_FORMAT_RGBA64, PIXEL_FORMAT_NONE},
    {12, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_YUYV422, PIXEL_FORMAT_YUV422P10},
    {13, OVT_CODEC_PRORES_HQ, false, false, false, PIXEL_FORMAT_ARGB, PIXEL_FORMAT_YUV422P10},
};

struct Size {
    uint64_t w, h;
};
const Size kSizes[] = {{8, 4}, {7, 4}, {7, 5}};

const int kFrames = 3;

// A host frame with generous rows: each row holds 8 bytes a pixel, more than any layout reads, so
// the session decides how much of it reaches the encoder. 4:2:0 chroma planes are half the luma
// rows, rounded up.
struct HostFrame {
    explicit HostFrame(const Size& s)
        : rowBytes(int64_t(s.w * 8 + 8)), chromaRowBytes(int64_t(s.w + 8)),
          pixels(size_t(rowBytes) * s.h), cb(size_t(chromaRowBytes) * (s.h + 1) / 2), cr(cb.size())
    {
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(16 + (i * 7) % 200);
        for (size_t i = 0; i < cb.size(); ++i) {
            cb[i] = uint8_t(100 + i % 50);
            cr[i] = uint8_t(150 - i % 50);
        }
    }
    int64_t rowBytes, chromaRowBytes;
    std::vector<uint8_t> pixels, cb, cr;
};

class PixConvMovie : public ovttest::TempHomeTest {
protected:
    // Exports kFrames frames of `size` through the kind's road into dir/name and answers the
    // session's verdict; the movie is left for reading back.
    void Export(const KindCase& k, const Size& size, const std::string& name)
    {
        host = std::make_unique<ovtHost>(BV_PLUGIN_DESKTOP,
                                         k.premiereHost ? OVT_HOST_PPRO : OVT_HOST_DESKTOP, false,
                                         false, true);
        ASSERT_EQ(bool(host->isPremiereFamily), k.premiereHost);
        info = std::make_unique<wxCodecInfo>();
        info->videoCodec = k.codec;
        info->container = OVT_PLUGIN_MOV;  // H.264 RGB too, so every movie is name.mov
        info->width = int(size.w);
        info->height = int(size.h);
        wxCodecInfo_SetInfo(info.get());
        info->hasVideo = 1;
        info->hasAudio = 0;
        info->frameCount = kFrames;
        info->fps = 25.0f;
        *info->frameRate = Fraction64(25, 1);
        info->fieldOrder = 0;
        info->deepSource = k.deepSource;
        info->deepOutput = k.deepOutput;
        info->exportAlpha = k.deepOutput && k.codec == OVT_CODEC_PRORES_4444;
        info->alphaCapable = info->exportAlpha;

        codec = std::make_unique<wxCodec>(nullptr);
        codec->SetHost(host.get());
        codec->info = info.get();
        wxString out = wxString::FromUTF8((work.path() + "/" + name).c_str()), project;
        ASSERT_EQ(codec->ValidateFilePath(info.get(), out, project), 0);
        ASSERT_FALSE(codec->Launch()) << S(codec->errorHandler->lastError.Get());

        HostFrame frame(size);
        std::vector<uint8_t> buffer;
        for (int f = 0; f < kFrames; ++f) {
            codec->UpdatePxConv(size.w, size.h, frame.rowBytes, 1,
                                reinterpret_cast<char*>(frame.pixels.data()), false, false, false,
                                k.src, k.dst);
            codec->plane2 = frame.cb.data();
            codec->plane2RowBytes = frame.chromaRowBytes;
            codec->plane3 = frame.cr.data();
            codec->plane3RowBytes = frame.chromaRowBytes;
            ASSERT_EQ(codec->convKind, k.kind);
            if (f == 0) {
                ASSERT_FALSE(codec->LaunchCompression()) << S(codec->errorHandler->lastError.Get());
            }
            if (codec->NeedsPixBuffer()) {
                buffer.assign(codec->pixBufferSize, 0x40);
                codec->SetPixBuffer(buffer.data(), buffer.size());
            }
            ASSERT_TRUE(codec->WriteFrames()) << S(codec->errorHandler->lastError.Get());
        }
        codec->EndCompression();
        EXPECT_FALSE(codec->HasError()) << S(codec->FailureText());
        codec.reset();
    }

    ovttest::TempDir work{"ovt-pixmovie"};
    std::unique_ptr<ovtHost> host;
    std::unique_ptr<wxCodecInfo> info;
    std::unique_ptr<wxCodec> codec;
};

}  // namespace

TEST_F(PixConvMovie, EveryKindWritesTheFramesItsEncoderInputDeclares)
{
    for (const KindCase& k : kKinds) {
        for (const Size& size : kSizes) {
            const std::string what = "kind " + std::to_string(k.kind) + " at " +
                                     std::to_string(size.w) + "x" + std::to_string(size.h);
            SCOPED_TRACE(what);
            const std::string name = "kind" + std::to_string(k.kind) + "_" +
                                     std::to_string(size.w) + "x" + std::to_string(size.h) + ".mov";
            Export(k, size, name);
            if (HasFatalFailure())
                return;
            const auto probe = Probe(work.path() + "/" + name);
            EXPECT_EQ(StreamField(probe, "video", "width"), std::to_string(size.w));
            EXPECT_EQ(StreamField(probe, "video", "height"), std::to_string(size.h));
            EXPECT_EQ(StreamField(probe, "video", "nb_read_frames"), std::to_string(kFrames));
        }
    }
}

// The stand-in host's own accounts, which the tests and the chaos mode judge a plug-in by: every
// audio renderer made must be released once, and a fault switch counts as fired only once the
// plug-in met it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PrStandInHost.h"

namespace {

using prhost::Host;

PrSDKSequenceAudioSuite1* AudioSuite()
{
    const void* suite = nullptr;
    prhost::BasicSuite()->AcquireSuite(kPrSDKSequenceAudioSuite, kPrSDKSequenceAudioSuiteVersion1,
                                       &suite);
    return static_cast<PrSDKSequenceAudioSuite1*>(const_cast<void*>(suite));
}

csSDK_uint32 StereoRenderer(PrSDKSequenceAudioSuite1* audio)
{
    csSDK_uint32 id = 0;
    EXPECT_EQ(audio->MakeAudioRenderer(1, 0, kPrAudioChannelType_Stereo,
                                       kPrAudioSampleType_32BitFloat, 48000.f, &id),
              0);
    return id;
}

TEST(StandInBalance, EveryAudioRendererMadeIsReleasedOnce)
{
    Host host;
    PrSDKSequenceAudioSuite1* audio = AudioSuite();
    ASSERT_NE(audio, nullptr);
    const csSDK_uint32 first = StereoRenderer(audio), second = StereoRenderer(audio);
    EXPECT_EQ(host.LiveRenderers(), 2);
    EXPECT_EQ(audio->ReleaseAudioRenderer(1, first), 0);
    EXPECT_EQ(host.LiveRenderers(), 1);
    EXPECT_EQ(host.badRendererReleases, 0);

    EXPECT_NE(audio->ReleaseAudioRenderer(1, first), 0);
    EXPECT_NE(audio->ReleaseAudioRenderer(1, second + 100), 0);
    EXPECT_EQ(host.badRendererReleases, 2);
    EXPECT_EQ(audio->ReleaseAudioRenderer(1, second), 0);
    EXPECT_EQ(host.LiveRenderers(), 0);
}

// A renderer of another host (an earlier instance) is not this one's to release.
TEST(StandInBalance, ARendererOfAnotherHostIsNotReleasedHere)
{
    csSDK_uint32 earlier = 0;
    {
        Host before;
        earlier = StereoRenderer(AudioSuite());
    }
    Host host;
    EXPECT_NE(AudioSuite()->ReleaseAudioRenderer(1, earlier), 0);
    EXPECT_EQ(host.badRendererReleases, 1);
}

// One export loop of a frame in `asked`, its frame taken and dropped.
void LoopOneFrame(Host& host, PrPixelFormat asked)
{
    const void* suite = nullptr;
    prhost::BasicSuite()->AcquireSuite(kPrSDKExporterUtilitySuite,
                                       kPrSDKExporterUtilitySuiteVersion, &suite);
    ASSERT_NE(suite, nullptr);
    host.renderWidth = 8;
    host.renderHeight = 8;
    ExportLoopRenderParams params = {};
    params.inFinalPixelFormat = asked;
    params.inEndTime = host.sequence.frameTicks;
    const auto taken = [](csSDK_uint32, csSDK_uint32, csSDK_uint32, PPixHand, void*) {
        return prSuiteError(0);
    };
    static_cast<const PrSDKExporterUtilitySuite*>(suite)->DoMultiPassExportLoop(1, &params, 1,
                                                                                taken, nullptr);
}

struct FiredCase {
    const char* fault;
    std::function<void(Host&)> arm;
    std::function<void(Host&)> before;   // what the plug-in does short of the fault
    std::function<void(Host&)> reaches;  // what meets it
};

TEST(StandInBalance, AFaultFiresOnlyWhenThePlugInMeetsIt)
{
    float left[64], right[64];
    float* buffers[] = {left, right};
    csSDK_uint32 renderer = 0;
    const auto chunk = [&](Host&) { AudioSuite()->GetAudio(renderer, 64, buffers, 0); };
    const std::vector<FiredCase> cases = {
        {"fail-get-audio", [](Host& h) { h.faults.failGetAudioAtChunk = 1; },
         [&](Host& h) {
             renderer = StereoRenderer(AudioSuite());
             chunk(h);
         },
         chunk},
        {"missing-suite", [](Host& h) { h.faults.missingSuites.insert(kPrSDKTimeSuite); },
         [](Host&) { AudioSuite(); },
         [](Host&) {
             const void* suite = nullptr;
             prhost::BasicSuite()->AcquireSuite(kPrSDKTimeSuite, kPrSDKTimeSuiteVersion, &suite);
         }},
        {"fail-audio-renderer", [](Host& h) { h.faults.failAudioRendererAt = 1; },
         [](Host&) { StereoRenderer(AudioSuite()); },
         [](Host&) {
             csSDK_uint32 id = 0;
             AudioSuite()->MakeAudioRenderer(1, 0, kPrAudioChannelType_Stereo,
                                             kPrAudioSampleType_32BitFloat, 48000.f, &id);
         }},
        // Frames in the format asked for are no fault, whatever the switch says.
        {"deliver-format", [](Host& h) { h.faults.deliverFormat = PrPixelFormat_BGRA_8u; },
         [](Host& h) { LoopOneFrame(h, PrPixelFormat_BGRA_8u); },
         [](Host& h) { LoopOneFrame(h, PrPixelFormat_BGRX_8u); }},
    };
    for (const FiredCase& c : cases) {
        Host host;
        c.arm(host);
        c.before(host);
        EXPECT_EQ(host.faultsFired.count(c.fault), 0u) << c.fault;
        c.reaches(host);
        EXPECT_EQ(host.faultsFired.count(c.fault), 1u) << c.fault;
    }
}

}  // namespace

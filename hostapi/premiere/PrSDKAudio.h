// Sequence audio rendering and sample conversion. Written for this project; the function orders
// are fixed here, after the descriptions of the host's published SDK guide. Channel label values
// are the ones the exporter's design passes.
#pragma once

#include "PrSDKTypes.h"

// Sample types.
enum : csSDK_int32 {
    kPrAudioSampleType_32BitFloat = 6,
};

// Channel layouts (the exporter's "Channels Layout" values).
enum : csSDK_int32 {
    kPrAudioChannelType_Mono = 1,
    kPrAudioChannelType_Stereo = 2,
    kPrAudioChannelType_51 = 3,
    kPrAudioChannelType_Ambisonic_WYXZ = 4,
    kPrAudioChannelType_71 = 5,
    kPrAudioChannelType_AllMultiChannel = 14,
    kPrAudioChannelType_AllStereoTracks = 15,
    kPrAudioChannelType_AllMonoTracks = 16,
    kPrAudioChannelType_Ambisonic_WYZX = 17,
    kPrAudioChannelType_51_Film = 18,
};

// The most channels a host renders: a layout asking for every channel ("MaxChannel", here the
// all-channels layouts) gets this many buffers filled, whatever the source holds.
constexpr int kPrMaxAudioChannels = 32;

// Channel labels.
using PrAudioChannelLabel = csSDK_int32;
enum : PrAudioChannelLabel {
    kPrAudioChannelLabel_Discrete = 0,
    kPrAudioChannelLabel_FrontLeft = 100,
    kPrAudioChannelLabel_FrontRight = 101,
    kPrAudioChannelLabel_FrontCenter = 102,
    kPrAudioChannelLabel_LowFrequency = 103,
    kPrAudioChannelLabel_BackLeft = 104,
    kPrAudioChannelLabel_BackRight = 105,
    kPrAudioChannelLabel_SideLeft = 129,
    kPrAudioChannelLabel_SideRight = 130,
    kPrAudioChannelLabel_Ambisonic_W = 134,
    kPrAudioChannelLabel_Ambisonic_X = 135,
    kPrAudioChannelLabel_Ambisonic_Y = 136,
    kPrAudioChannelLabel_Ambisonic_Z = 137,
};

// ---- "MediaCore Sequence Audio Suite" versions 1 and 2 ----
constexpr const char kPrSDKSequenceAudioSuite[] = "MediaCore Sequence Audio Suite";
constexpr csSDK_int32 kPrSDKSequenceAudioSuiteVersion1 = 1;
constexpr csSDK_int32 kPrSDKSequenceAudioSuiteVersion2 = 2;

// Renderer results below 0 are failures.
struct PrSDKSequenceAudioSuite1 {
    prSuiteError (*MakeAudioRenderer)(csSDK_uint32 exporterID, PrTime startTime,
                                      csSDK_int32 channelType, csSDK_int32 sampleType,
                                      float sampleRate, csSDK_uint32* rendererID);
    prSuiteError (*ReleaseAudioRenderer)(csSDK_uint32 exporterID, csSDK_uint32 rendererID);
    // Fills one float buffer per channel with the next `frames` samples.
    prSuiteError (*GetAudio)(csSDK_uint32 rendererID, csSDK_uint32 frames, float** buffers,
                             char compress);
    prSuiteError (*ResetAudioToBeginning)(csSDK_uint32 rendererID);
    // The largest number of samples one GetAudio call delivers, for a frame of the given length.
    prSuiteError (*GetMaxBlip)(csSDK_uint32 rendererID, PrTime ticksPerFrame,
                               csSDK_int32* maxBlipSize);
};

struct PrSDKSequenceAudioSuite2 {
    prSuiteError (*MakeAudioRenderer)(csSDK_uint32 exporterID, PrTime startTime,
                                      csSDK_int32 channelCount, const PrAudioChannelLabel* labels,
                                      csSDK_int32 sampleType, float sampleRate,
                                      csSDK_uint32* rendererID);
    prSuiteError (*ReleaseAudioRenderer)(csSDK_uint32 exporterID, csSDK_uint32 rendererID);
    prSuiteError (*GetAudio)(csSDK_uint32 rendererID, csSDK_uint32 frames, float** buffers,
                             char compress);
    prSuiteError (*ResetAudioToBeginning)(csSDK_uint32 rendererID);
    prSuiteError (*GetMaxBlip)(csSDK_uint32 rendererID, PrTime ticksPerFrame,
                               csSDK_int32* maxBlipSize);
};

// ---- "Premiere Audio Suite" version 1: float channels to interleaved integers ----
constexpr const char kPrSDKAudioSuite[] = "Premiere Audio Suite";
constexpr csSDK_int32 kPrSDKAudioSuiteVersion = 1;

struct PrSDKAudioSuite {
    prSuiteError (*ConvertAndInterleaveTo16BitInteger)(float** in, csSDK_int16* out,
                                                       csSDK_uint32 channels, csSDK_uint32 frames);
    // Three little-endian bytes per sample.
    prSuiteError (*ConvertAndInterleaveTo24BitInteger)(float** in, char* out, csSDK_uint32 channels,
                                                       csSDK_uint32 frames);
};

// Support for the exporter tests: the stand-in host with the built plug-in loaded, under a private
// home folder, and sealed option records built from edits of the codec settings.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "PrStandInHost.h"
#include "ovtOptionsSealed.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"
#include "ovtTestRecords.h"
#include "wxCodecInfo.h"

namespace prtest {

using ovttest::BinDir;

inline std::string PluginPath() { return BinDir() + "/ovelta-exporter.so"; }

constexpr char kCodecButton[] = "ADBEVideoCodecPrefsButton";

// A sealed options record as the exporter stores it: the defaults with `edit` applied.
inline std::vector<unsigned char> Options(const std::function<void(wxCodecInfo&)>& edit)
{
    const ovtOptionsSealed record = ovttest::SealedRecord(OVT_HOST_PPRO, OVT_PLUGIN_MOV, edit);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    return std::vector<unsigned char>(bytes, bytes + sizeof record);
}

// The options stored with the codec button, read back into a codec settings record.
inline bool StoredOptions(prhost::Host& host, wxCodecInfo* info)
{
    const prhost::Param* button = host.Find(kCodecButton);
    if (!button || button->data.size() != sizeof(ovtOptionsSealed))
        return false;
    ovtOptionsSealed record;
    std::memcpy(&record, button->data.data(), sizeof record);
    const uint64_t check = record.checkValue;
    ovtOS_Unseal(&record);
    ovtOS_ToCodecInfo(&record, info);
    return ovtOS_ComputeHash(&record) == check;
}

// Every name in a folder, hidden ones included: an export's private folder left behind shows.
inline std::set<std::string> Files(const std::string& folder)
{
    const std::vector<std::string> names = ovttest::Listing(folder);
    return std::set<std::string>(names.begin(), names.end());
}

inline exOneParamValueRec IntValue(csSDK_int32 v)
{
    exOneParamValueRec r;
    std::memset(&r, 0, sizeof r);
    r.intValue = v;
    return r;
}

inline exOneParamValueRec TimeValue(PrTime v)
{
    exOneParamValueRec r;
    std::memset(&r, 0, sizeof r);
    r.timeValue = v;
    return r;
}

// The stand-in host with the plug-in loaded, inside a private home folder.
class PremiereTest : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(host.Load(PluginPath(), &error)) << error;
        outDir = tempHome.path() + "/out";
        ASSERT_EQ(::mkdir(outDir.c_str(), 0777), 0);
    }

    // A 64 x 48 sequence with the markers `markers` makes from one frame's length, and the exporter
    // opened on ProRes Proxy with MultiRender on. Answers the frame's length in ticks.
    PrTime OpenForParts(const std::function<std::vector<prhost::Marker>(PrTime frame)>& markers)
    {
        host.sequence.width = 64;
        host.sequence.height = 48;
        const PrTime frame = host.sequence.frameTicks;
        host.sequence.markers = markers(frame);
        const std::vector<unsigned char> options = Options([](wxCodecInfo& i) {
            i.videoCodec = OVT_CODEC_PRORES_PROXY;
            i.multiRender = 1;
        });
        Open(&options);
        return frame;
    }

    // Registration, a new instance, its default parameters (with `options` stored in place of
    // the defaults when given, as a preset would) and their post-processing.
    void Open(const std::vector<unsigned char>* options = nullptr)
    {
        exExporterInfoRec info;
        std::memset(&info, 0, sizeof info);
        host.Startup(&info);
        ASSERT_EQ(host.BeginInstance(), 0);
        ASSERT_NE(host.privateData, nullptr);
        host.GenerateDefaultParams();
        if (options) {
            ASSERT_TRUE(host.SetData(kCodecButton, *options));
        }
        host.PostProcessParams();
    }

    // A 64x48 sequence exported as ProRes Proxy, with PCM sound when asked: the smallest export
    // that runs every step.
    void OpenSmallProRes(bool withSound)
    {
        host.sequence.width = 64;
        host.sequence.height = 48;
        const std::vector<unsigned char> options = Options([withSound](wxCodecInfo& i) {
            i.videoCodec = OVT_CODEC_PRORES_PROXY;
            if (withSound)
                i.audioCodec = 3;
        });
        Open(&options);
    }

    void Close()
    {
        host.EndInstance();
        host.Shutdown();
    }

    // Ends the instance and checks that everything the plug-in took was given back.
    void ExpectBalancedClose()
    {
        Close();
        EXPECT_EQ(host.SuiteBalanceTotal(), 0);
        for (const auto& entry : host.suiteBalance)
            EXPECT_EQ(entry.second, 0) << entry.first;
        EXPECT_EQ(host.liveBlocks, 0);
        EXPECT_EQ(host.badDisposals, 0);
        EXPECT_EQ(host.LiveRenderers(), 0);
        EXPECT_EQ(host.badRendererReleases, 0);
    }

    std::string Out(const std::string& name) const { return outDir + "/" + name; }

    // Every encoder the misbehaving stock program noted in `pidsFile` has ended.
    static void ExpectNoEncoderRunning(const std::string& pidsFile)
    {
        for (pid_t pid : ovttest::PidsIn(pidsFile))
            EXPECT_FALSE(ovttest::Alive(pid)) << "encoder " << pid << " is still running";
    }

    // Texts of the error events, joined.
    std::string EventText() const
    {
        std::string text;
        for (const prhost::Event& e : host.events)
            text += e.title + ": " + e.text + "\n";
        return text;
    }

    prhost::Host host;
    std::string outDir;
};

}  // namespace prtest

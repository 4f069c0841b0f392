// Support for the output-module tests: the stand-in host with the built plug-in loaded under a
// private home folder, sealed records as After Effects projects hold them, and what a test checks
// after every scenario (handles, locks and suites given back).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "ovtOptionsSealed.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProcess.h"
#include "ovtTestRecords.h"
#include "saeHost.h"
#include "saeSuites.h"
#include "wxCodecInfo.h"

namespace outmod {

// The built programs' folder, with its trailing "/".
inline std::string BinDir() { return ovttest::BinDir() + "/"; }

inline std::string PluginPath() { return BinDir() + "ovelta-outmod.so"; }

// A sealed record of After Effects options for `container`, with `edit` applied.
inline ovtOptionsSealed Record(OVT_PLUGIN_TYPE container,
                               const std::function<void(wxCodecInfo&)>& edit = nullptr)
{
    return ovttest::SealedRecord(OVT_HOST_AE, container, edit);
}

// The record as a project keeps it: followed by an empty session pointer.
inline std::vector<unsigned char> Stored(const ovtOptionsSealed& record)
{
    std::vector<unsigned char> bytes(272, 0);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// An options handle of an earlier version: a version-13 record (184 body bytes under a check
// value of its own) and the pointer, 200 bytes.
inline std::vector<unsigned char> Version13Handle()
{
    ovtOptionsSealed record = Record(OVT_PLUGIN_MOV, [](wxCodecInfo& i) {
        i.videoCodec = OVT_CODEC_PRORES_4444;
        i.quality = 83;
    });
    ovtOS_SetSlot(&record, OVT_OS_VERSION, 13);
    std::vector<unsigned char> bytes(200, 0);
    std::memcpy(bytes.data(), &record, 192);
    const uint64_t check = ComputeHash(bytes.data() + 8, 184);
    std::memcpy(bytes.data(), &check, 8);
    return bytes;
}

inline ovtOptionsSealed RecordOf(const std::vector<unsigned char>& bytes)
{
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    std::memcpy(&record, bytes.data(), std::min(bytes.size(), sizeof record));
    return record;
}

inline uint64_t SessionPointer(const std::vector<unsigned char>& bytes)
{
    uint64_t p = 0;
    if (bytes.size() >= 272)
        std::memcpy(&p, bytes.data() + 264, 8);
    return p;
}

inline bool CheckValueVerifies(const ovtOptionsSealed& record)
{
    ovtOptionsSealed copy = record;
    return ovtOS_ComputeHash(&copy) == record.checkValue;
}

// Files, the child check and the movie readers come from the shared test support.
using ovttest::HasChildren;
using ovttest::Listing;
using ovttest::ReadFile;

// Replaces the file's content; a test that cannot write its own fixture stops there.
inline void WriteFile(const std::string& path, const std::string& text)
{
    ASSERT_TRUE(ovttest::WriteFile(path, text)) << path;
}

// The stand-in host with the plug-in loaded and registered as After Effects 24.0 (API 124).
class OutmodTest : public ovttest::TempHomeTest {
public:
    void SetUp() override
    {
        // A settings dialog must never reach outside the machine.
        setenv("OVELTA_SITE_BASE", "http://127.0.0.1:9", 1);
        outDir = tempHome.path() + "/out";
        ::mkdir(outDir.c_str(), 0777);
        NewHost(registerAtStart);
    }
    void TearDown() override { host.reset(); }

    // A fresh host (the plug-in stays loaded, as it would in one After Effects session).
    void NewHost(bool registerNow)
    {
        host.reset();
        host = std::make_unique<sae::Host>();
        std::string why;
        ASSERT_TRUE(host->Load(PluginPath(), &why)) << why;
        if (registerNow) {
            ASSERT_EQ(host->Register(124, 0), A_Err_NONE);
            mov = host->FindModule("Ovelta .mov");
            mp4 = host->FindModule("Ovelta .mp4");
            ASSERT_GE(mov, 0);
            ASSERT_GE(mp4, 0);
        }
    }

    // An item of `comp` with one output module of `ioIndex`.
    sae::OutputModule* AddModule(int ioIndex, const sae::Composition& comp = sae::Composition(),
                                 const sae::OutputSettings& settings = sae::OutputSettings())
    {
        return host->AddOutputModule(host->AddItem(comp), ioIndex, settings);
    }

    // What an output-module callback receives first.
    AEIO_BasicData Data(int ioIndex) const
    {
        return AEIO_BasicData{sae::BasicSuite(), host->ioModules()[static_cast<size_t>(ioIndex)].id,
                              nullptr};
    }

    // Settings file of the product under the private home, with `lines` in it.
    void WriteSettings(const std::string& lines)
    {
        const std::string maker = tempHome.configHome() + "/Brenvik";
        ::mkdir(tempHome.configHome().c_str(), 0777);
        ::mkdir(maker.c_str(), 0777);
        ::mkdir((maker + "/Ovelta").c_str(), 0777);
        WriteFile(maker + "/Ovelta/Config.ini", "version=11102\n" + lines);
    }
    std::string LastLogPath() const
    {
        return tempHome.configHome() + "/Brenvik/Ovelta/LastLog.txt";
    }

    // Closes the project and checks that the plug-in gave back everything it took.
    void ExpectAllGivenBack()
    {
        host->CloseProject();
        EXPECT_TRUE(host->Balanced()) << host->BalanceText();
    }

    std::unique_ptr<sae::Host> host;
    bool registerAtStart = true;
    int mov = -1;
    int mp4 = -1;
    std::string outDir;
};

}  // namespace outmod

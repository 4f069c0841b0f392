// Support for the export tests: a host under a private home folder and sealed records built from
// option edits. Running programs and reading movies back come from the shared test support.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include <sys/stat.h>

#include "kzErrorHandler.h"
#include "ovtDesktopExport.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "ovtTestRecords.h"
#include "wxCodecInfo.h"

namespace ovtexport {

// The movie readers and the runner, under the names this area has always used.
using ovttest::FrameRgb;
using ovttest::Probe;
using ovttest::Psnr;
using ovttest::RunCapture;
using ovttest::StreamField;
using ovttest::Timecode;

// The command-line export program built beside the tests.
inline std::string ExportProgramPath() { return ovttest::BinDir() + "/ovelta-export"; }

// A sealed record: the defaults of a desktop export with `edit` applied to the options.
inline ovtOptionsSealed MakeRecord(const std::function<void(wxCodecInfo&)>& edit)
{
    return ovttest::SealedRecord(OVT_HOST_DESKTOP, OVT_PLUGIN_MOV, edit);
}

// A desktop host object under a private home folder; the encoder stand-in sits beside the test
// program, so the encoder search finds it as the local one.
class ExportTest : public ovttest::TempHomeTest {
protected:
    void SetUp() override
    {
        host = new ovtHost(BV_PLUGIN_DESKTOP, OVT_HOST_DESKTOP, false, loadSettings, loadSettings);
        outDir = tempHome.path() + "/out";
        ::mkdir(outDir.c_str(), 0777);
    }
    void TearDown() override { delete host; }

    std::wstring OutPath(const std::string& name) const
    {
        return wxString::FromUTF8((outDir + "/" + name).c_str()).ToStdWstring();
    }

    ovtHost* host = nullptr;
    std::string outDir;
    // Loading the settings file starts the GUI library, as in a real export; tests that only
    // build command lines skip it.
    bool loadSettings = true;
};

inline std::string Utf8(const std::wstring& w)
{
    return std::string(wxString(w).utf8_str().data());
}

}  // namespace ovtexport

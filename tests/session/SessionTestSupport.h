// Helpers of the session tests: a capture of what the session writes into its video slot. The
// private home, temporary folders and file helpers come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <wx/string.h>

#include "ListenFFmpegThread.h"
#include "bvPathUtils.h"
#include "ovtTestEnv.h"
#include "ovtTestFiles.h"
#include "ovtTestProbe.h"
#include "ovtTestProcess.h"
#include "wxCodec.h"

namespace sessiontest {

using namespace ovttest;

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Puts a running `tee <file>` into the video slot, so every byte the session writes there can be
// read back after Finish().
class VideoCapture {
public:
    VideoCapture(wxCodec& codec, const std::string& file) : codec_(codec), file_(file)
    {
        auto* slot = new ListenFFmpegThread(codec.errorHandler, nullptr);
        wxString escaped;
        EscapePathString(wxString::FromUTF8(file.c_str()), escaped, false);
        slot->commandLine = "/usr/bin/tee " + escaped;
        slot->enabled = 1;
        delete codec.processes[OVT_SLOT_VIDEO];
        codec.processes[OVT_SLOT_VIDEO] = slot;
        launchFailed_ = slot->Launch();
        codec.writing = 1;
        codec.streamCount = 1;
    }
    bool launchFailed() const { return launchFailed_; }
    std::vector<uint8_t> Finish()
    {
        EXPECT_TRUE(codec_.processes[OVT_SLOT_VIDEO]->Wait_());
        return ReadBytes(file_);
    }

private:
    wxCodec& codec_;
    std::string file_;
    bool launchFailed_ = true;
};

}  // namespace sessiontest

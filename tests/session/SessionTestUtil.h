// Shared helpers of the session tests: a private home folder, a capture of what the session writes
// into its video slot, small file helpers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <wx/string.h>

#include "ListenFFmpegThread.h"
#include "bvPathUtils.h"
#include "wxCodec.h"

namespace sessiontest {

// A fresh folder under the system temporary folder; HOME and XDG_CONFIG_HOME point into it so no
// test touches the real home folder.
inline std::string MakeTempDir(const char* tag)
{
    std::string pattern = std::string("/tmp/ovt-session-") + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    const char* dir = mkdtemp(buf.data());
    return dir ? std::string(dir) : std::string();
}

// Removes a test folder and everything in it when the test ends.
class TempDirCleanup {
public:
    explicit TempDirCleanup(std::string dir) : dir_(std::move(dir)) {}
    ~TempDirCleanup()
    {
        if (!dir_.empty())
            DeleteDirectory(wxString::FromUTF8(dir_.c_str()).ToStdWstring(), false);
    }
    TempDirCleanup(const TempDirCleanup&) = delete;
    TempDirCleanup& operator=(const TempDirCleanup&) = delete;

private:
    std::string dir_;
};

inline std::string PrivateHome()
{
    static const std::string home = [] {
        std::string dir = MakeTempDir("home");
        setenv("HOME", dir.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
        return dir;
    }();
    static TempDirCleanup cleanup(home);
    return home;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

inline std::string ReadText(const std::string& path)
{
    std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

inline bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

inline void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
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
        codec_.processes[OVT_SLOT_VIDEO]->Wait_();
        return ReadBytes(file_);
    }

private:
    wxCodec& codec_;
    std::string file_;
    bool launchFailed_ = true;
};

}  // namespace sessiontest

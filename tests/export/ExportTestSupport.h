// Support for the export tests: a host under a private home folder, sealed records built from
// option edits, and reading results back with the stock ffprobe/ffmpeg tools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>

#include "kzErrorHandler.h"
#include "ovtDesktopExport.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtProbe.h"
#include "ovtTestEnv.h"
#include "wxCodecInfo.h"

namespace ovtexport {

using ovtprobe::FrameRgb;
using ovtprobe::Probe;
using ovtprobe::Psnr;
using ovtprobe::RunCapture;
using ovtprobe::StreamField;
using ovtprobe::Timecode;

// What a program run left: its exit (as waitpid reports it) and both output streams.
struct RunResult {
    int status = -1;
    std::string out, err;
    bool exited() const { return status >= 0 && WIFEXITED(status); }
    int code() const { return exited() ? WEXITSTATUS(status) : -1; }
};

// Runs a program (absolute path, no shell) with `extraEnv` ("NAME=value") added to this
// process's environment; both streams go through files, so neither can fill up and block it.
inline RunResult RunProgram(const std::vector<std::string>& argv,
                            const std::vector<std::string>& extraEnv = {})
{
    RunResult r;
    char outName[] = "/tmp/ovt-run-out-XXXXXX";
    char errName[] = "/tmp/ovt-run-err-XXXXXX";
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (const std::string& extra : extraEnv) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(),
                                 [&](const std::string& e) { return e.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(extra);
    }
    std::vector<char*> envp, args;
    for (std::string& e : env)
        envp.push_back(&e[0]);
    envp.push_back(nullptr);
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    if (outFd >= 0 && errFd >= 0 &&
        posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int st = 0;
        while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        r.status = st;
    }
    posix_spawn_file_actions_destroy(&actions);
    auto slurp = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    r.out = slurp(outName);
    r.err = slurp(errName);
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
    unlink(outName);
    unlink(errName);
    return r;
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// Names in a folder (hidden ones included), sorted.
inline std::vector<std::string> Listing(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (const dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The command-line export program built beside the tests.
inline std::string ExportProgramPath()
{
    const char* bin = std::getenv("OVT_TEST_BIN_DIR");
    return std::string(bin ? bin : ".") + "/ovelta-export";
}


// A sealed record: the defaults of a desktop export with `edit` applied to the options.
inline ovtOptionsSealed MakeRecord(const std::function<void(wxCodecInfo&)>& edit)
{
    wxCodecInfo info;
    info.host = OVT_HOST_DESKTOP;
    info.container = OVT_PLUGIN_MOV;
    info.wasReset = 0;
    if (edit)
        edit(info);
    ovtOptionsSealed record;
    std::memset(&record, 0, sizeof record);
    ovtOS_FromCodecInfo(&info, &record);
    ovtOS_Seal(&record);
    return record;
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

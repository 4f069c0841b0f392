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
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kzErrorHandler.h"
#include "ovtDesktopExport.h"
#include "ovtHost.h"
#include "ovtOptionsSealed.h"
#include "ovtTestEnv.h"
#include "wxCodecInfo.h"

extern char** environ;

namespace ovtexport {

// Runs a program (absolute path, no shell) and returns its standard output.
inline std::string RunCapture(const std::vector<std::string>& argv, int* status = nullptr)
{
    int out[2];
    if (pipe(out) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    if (rc == 0) {
        char buffer[4096];
        ssize_t n;
        while ((n = read(out[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        int st = 0;
        waitpid(pid, &st, 0);
        if (status)
            *status = st;
    } else if (status) {
        *status = -1;
    }
    close(out[0]);
    return text;
}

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

// ffprobe's flat output as key -> value, quotes removed ("streams.stream.0.codec_name" ...).
inline std::map<std::string, std::string> Probe(const std::string& path)
{
    std::map<std::string, std::string> values;
    const std::string text = RunCapture({"/usr/bin/ffprobe", "-v", "error", "-count_frames",
                                         "-show_streams", "-show_format", "-of", "flat", path});
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        std::string value = line.substr(eq + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        values[line.substr(0, eq)] = value;
    }
    return values;
}

// Start time code: a format tag in some containers, a stream tag in others.
inline std::string Timecode(const std::map<std::string, std::string>& probe);

// The value of a stream field for the first stream of a kind ("video"/"audio"), or "".
inline std::string StreamField(const std::map<std::string, std::string>& probe,
                               const std::string& kind, const std::string& field)
{
    for (int i = 0; i < 8; ++i) {
        const std::string prefix = "streams.stream." + std::to_string(i) + ".";
        auto type = probe.find(prefix + "codec_type");
        if (type == probe.end())
            break;
        if (type->second != kind)
            continue;
        auto it = probe.find(prefix + field);
        return it == probe.end() ? std::string() : it->second;
    }
    return std::string();
}

inline std::string Timecode(const std::map<std::string, std::string>& probe)
{
    auto it = probe.find("format.tags.timecode");
    if (it != probe.end() && !it->second.empty())
        return it->second;
    return StreamField(probe, "video", "tags.timecode");
}

// Video frame `index` as packed RGB bytes, read back with the given YUV matrix (the exports use
// BT.709 except H264 at 576 lines or fewer, which uses BT.601).
inline std::vector<unsigned char> FrameRgb(const std::string& path, int index = 0,
                                           const std::string& matrix = "bt709")
{
    const std::string filter =
        "select=eq(n\\," + std::to_string(index) + "),scale=in_color_matrix=" + matrix;
    const std::string raw =
        RunCapture({"/usr/bin/ffmpeg", "-v", "error", "-i", path, "-vf", filter, "-frames:v", "1",
                    "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    return std::vector<unsigned char>(raw.begin(), raw.end());
}

inline double Psnr(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    if (a.size() != b.size() || a.empty())
        return 0.0;
    double se = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
    }
    const double mse = se / static_cast<double>(a.size());
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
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

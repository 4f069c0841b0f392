// Test fixture support: temporary folders, a private one that stands in for the user's home (so
// that no test touches the real home or configuration folders), and where the built programs are.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovttest {

// Removes a folder tree; used only on folders the tests created.
inline void RemoveTree(const std::string& path)
{
    if (path.empty())
        return;
    nftw(
        path.c_str(),
        [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

// Makes a fresh folder named <stem>-XXXXXX under $TMPDIR (when absolute) or /tmp; "" on failure.
inline std::string MakeTempFolder(const std::string& stem)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base && *base == '/' ? base : "/tmp") + "/" + stem + "-XXXXXX";
    return mkdtemp(&pattern[0]) ? pattern : std::string();
}

// A fresh temporary folder, removed with its contents at the end.
class TempDir {
public:
    explicit TempDir(const std::string& stem = "ovt-test") : path_(MakeTempFolder(stem)) {}
    ~TempDir() { RemoveTree(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    // The folder, without a trailing "/".
    const std::string& path() const { return path_; }
    // The folder with a trailing "/".
    std::string folder() const { return path_ + "/"; }
    // A sub-folder (made when missing) with a trailing "/".
    std::string sub(const std::string& name) const
    {
        const std::string p = path_ + "/" + name;
        mkdir(p.c_str(), 0755);
        return p + "/";
    }

private:
    std::string path_;
};

// Creates a fresh temporary folder, points HOME and XDG_CONFIG_HOME at it (the latter at
// <dir>/.config) and restores both variables and removes the folder when destroyed.
class ScopedTempHome {
public:
    ScopedTempHome()
    {
        dir_ = MakeTempFolder("ovt-test");
        if (dir_.empty())
            throw std::runtime_error("mkdtemp failed");
        Save("HOME", oldHome_, hadHome_);
        Save("XDG_CONFIG_HOME", oldXdg_, hadXdg_);
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/.config").c_str(), 1);
    }
    ~ScopedTempHome()
    {
        Restore("HOME", oldHome_, hadHome_);
        Restore("XDG_CONFIG_HOME", oldXdg_, hadXdg_);
        RemoveTree(dir_);
    }
    ScopedTempHome(const ScopedTempHome&) = delete;
    ScopedTempHome& operator=(const ScopedTempHome&) = delete;

    // The temporary folder, without a trailing "/".
    const std::string& path() const { return dir_; }
    std::string configHome() const { return dir_ + "/.config"; }

private:
    static void Save(const char* name, std::string& value, bool& had)
    {
        const char* v = std::getenv(name);
        had = v != nullptr;
        if (had)
            value = v;
    }
    static void Restore(const char* name, const std::string& value, bool had)
    {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string dir_;
    std::string oldHome_, oldXdg_;
    bool hadHome_ = false, hadXdg_ = false;
};

// GoogleTest fixture built on ScopedTempHome: tempHome.path() is the test's private folder.
class TempHomeTest : public ::testing::Test {
protected:
    ScopedTempHome tempHome;
};

// The folder of the built programs (the encoder stand-in and the test programs among them), without
// a trailing "/": OVT_TEST_BIN_DIR as the test command sets it, else this program's own folder.
inline std::string BinDir()
{
    const char* set = std::getenv("OVT_TEST_BIN_DIR");
    if (set && *set == '/')
        return set;
    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return std::string();
    const std::string self(exe, static_cast<size_t>(n));
    return self.substr(0, self.rfind('/'));
}

// Points the GUI library of this process at `display`, or at no display at all when null (for
// child processes that play a machine without one).
inline void UseDisplay(const char* display)
{
    if (display)
        setenv("DISPLAY", display, 1);
    else
        unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
}

// The source tree: OVT_SOURCE_DIR as the test command sets it, else the tree this header is in.
inline std::string SourceDir()
{
    const char* set = std::getenv("OVT_SOURCE_DIR");
    if (set && *set == '/')
        return set;
    const std::string here = __FILE__;
    const size_t cut = here.rfind("/tests/support/");
    return cut == std::string::npos ? std::string() : here.substr(0, cut);
}

}  // namespace ovttest

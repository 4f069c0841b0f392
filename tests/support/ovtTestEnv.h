// Test fixture support: a private temporary folder that stands in for the user's home, so that no
// test touches the real home or configuration folders.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include <ftw.h>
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

// Creates a fresh temporary folder, points HOME and XDG_CONFIG_HOME at it (the latter at
// <dir>/.config) and restores both variables and removes the folder when destroyed.
class ScopedTempHome {
public:
    ScopedTempHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string tmpl = std::string(base && *base == '/' ? base : "/tmp") + "/ovt-test-XXXXXX";
        if (!mkdtemp(&tmpl[0]))
            throw std::runtime_error("mkdtemp failed");
        dir_ = tmpl;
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

}  // namespace ovttest

// Small helpers to build file trees in a test's private folder, beside the shared file helpers.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "ovtTestFiles.h"
#include "ovtTestProtect.h"

namespace ovttest {

inline void makeFolder(const std::string& path) { ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path; }

inline void makeLink(const std::string& target, const std::string& link)
{
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
}

// Makes one file impossible to delete for the duration of a scope: its folder refuses changes.
class Undeletable {
public:
    explicit Undeletable(const std::string& file) : folder_(file.substr(0, file.rfind('/'))) {}

    // False when this file system offers no way to protect the file here.
    bool active() const { return folder_.active(); }

private:
    WriteProtected folder_;
};

}  // namespace ovttest

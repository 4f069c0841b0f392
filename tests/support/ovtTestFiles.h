// Small file helpers of the tests: whole files read and written as bytes, what a folder holds,
// whether an entry exists, and executable shell scripts standing in for programs.
#pragma once

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace ovttest {

// The whole file as bytes; "" when it cannot be read. A read that fails half-way (a /proc file of
// a process that ends meanwhile) throws inside the stream library: that too is "cannot be read".
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    try {
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } catch (const std::exception&) {
        return std::string();
    }
}

// Replaces the file's content with `bytes`; false when it cannot be written.
inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return !out.fail();
}

// Whether anything (a file, a folder, a link even a dangling one) sits at `path`.
inline bool Exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Whether `path` leads to a regular file (links followed).
inline bool IsRegularFile(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names in a folder, hidden ones included, sorted; empty when it cannot be read.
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

// Makes the folder and every missing parent; false when it does not exist afterwards.
inline bool MakeFolders(const std::string& path)
{
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    mkdir(path.c_str(), 0755);
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes a /bin/sh script with the given body and mode; false when it cannot.
inline bool WriteScript(const std::string& path, const std::string& body, mode_t mode = 0755)
{
    return WriteFile(path, "#!/bin/sh\n" + body) && chmod(path.c_str(), mode) == 0;
}

}  // namespace ovttest

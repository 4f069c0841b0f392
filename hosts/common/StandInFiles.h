// Small file helpers both stand-in hosts use to check what a run left on disk.
#pragma once

#include <string>
#include <vector>

namespace standin {

// The whole file, or an empty text when it cannot be read.
std::string ReadAll(const std::string& path);
// Everything a descriptor gives until its end; the descriptor is closed.
std::string ReadToEnd(int fd);
// The names in a folder, without "." and "..", or none when it cannot be read.
std::vector<std::string> Listing(const std::string& folder);
// Removes a file or a whole tree; links are removed, never followed.
void RemoveTree(const std::string& path);

}  // namespace standin

// Folder operations of the foundation library. Wide paths reach the system as UTF-8.
#pragma once

#include <string>

#include "BvStatus.h"

namespace bvFileSystem {

// Creates one folder (0755 before the umask). An existing entry of that name counts as success;
// parents are not created. Any other failure, a path that cannot be converted included, gives
// "Impossible to create Directory at : <path>". Never throws.
BvStatus createDirectory(const std::string& path);
BvStatus createDirectory(const std::wstring& path);

// Whether an entry of that name exists (file, folder or anything else). Never throws.
bool doesFilepathExist(const std::wstring& path);
bool doesFilepathExist(const std::string& path);

}  // namespace bvFileSystem

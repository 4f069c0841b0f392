// File and folder operations of the foundation library. Wide paths reach the system as UTF-8
// (std::range_error from the conversion where a path cannot be written so, unless said otherwise);
// texts read from the system come back from UTF-8. Failures are BvStatus records, never
// exceptions of their own.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "BvStatus.h"

namespace bvFileSystem {

// Per-user folders --------------------------------------------------------------------------

// The user's home: $HOME when it is an absolute path, else the password-database entry of the
// real user id. home is left unchanged on failure.
BvStatus getUserHomeFolder(std::string& home);
BvStatus getUserHomeFolder(std::wstring& home);
// The user's configuration folder: $XDG_CONFIG_HOME when it is absolute, else <home>/.config.
// Nothing is created.
BvStatus getUserConfigFolder(std::string& folder);
// The maker folder "Brenvik" under $XDG_CONFIG_HOME (when absolute) or <home>/.config, created
// with every missing parent. The narrow output is set only on success, the wide one is emptied
// on failure.
BvStatus getOrCreateBVAppDataFolder(std::string& folder);
BvStatus getOrCreateBVAppDataFolder(std::wstring& folder);
// maker folder + "/" + g_config.productFolderName (one level created).
BvStatus getOrCreateProductAppDataFolder(std::string& folder);
BvStatus getOrCreateProductAppDataFolder(std::wstring& folder);
// product folder + "/" + subFolderName ("Logs" when empty).
BvStatus getOrCreateProductLogFolder(std::string& folder, const std::string& subFolderName);
BvStatus getOrCreateProductLogFolder(std::wstring& folder, const std::wstring& subFolderName);
// product folder + "/Cache".
BvStatus getOrCreateProductCacheFolder(std::string& folder);
BvStatus getOrCreateProductCacheFolder(std::wstring& folder);
// product folder + "/ManualCache".
BvStatus getOrCreateProductManualCacheFolder(std::wstring& folder);
// product folder + "/" + g_config.iniFileName; only the path, nothing is created.
BvStatus getIniFilepath(std::wstring& path);

// Creation and tests ---------------------------------------------------------------------------

// Creates one folder (0755 before the umask). An existing entry of that name counts as success;
// parents are not created. Any other failure, a path that cannot be converted included, gives
// "Impossible to create Directory at : <path>". Never throws.
BvStatus createDirectory(const std::string& path);
BvStatus createDirectory(const std::wstring& path);
// Creates every missing folder of the path, parents first ("/" and "\" both separate; a component
// after a drive prefix such as "C:" is the first one created). Paths above 1024 bytes are refused.
BvStatus createDirectoryRecursively(const std::string& path);
BvStatus createDirectoryRecursively(const std::wstring& path);

// Whether an entry of that name exists (file, folder or anything else). Never throws.
[[nodiscard]] bool doesFilepathExist(const std::wstring& path);
[[nodiscard]] bool doesFilepathExist(const std::string& path);
[[nodiscard]] bool isFileReadable(const std::wstring& path);
// Whether the path leads to a folder (links followed).
[[nodiscard]] bool isFolderPath(const std::wstring& path);
// The size stat reports; -1 when the path cannot be examined.
[[nodiscard]] std::int64_t getFileSize(const std::wstring& path);
// fopen of the path; null on failure. The caller closes the stream.
[[nodiscard]] std::FILE* openFile(const std::wstring& path, const char* mode);
// Writes every byte to the descriptor, resuming after interruptions and short writes; false on
// the first failure (errno tells which).
[[nodiscard]] bool writeAll(int fd, const char* data, size_t size);

// Path texts -----------------------------------------------------------------------------------

std::wstring getSep();
std::string getSepStr();
// "/a/b/" and "/a/b" give "/a"; "/a" and "a" give an empty text; "a/b" gives "a".
std::wstring getParentFolder(const std::wstring& path);
// The last component, with or without its extension ("/x/.hidden" without it is empty).
std::wstring getFilenameFromPath(const std::wstring& path, bool keepExtension);
// The text after the last "." of the whole path; empty without one or when it ends the path.
std::string getFilepathExtension(const std::string& path);
std::wstring getFilepathExtension(const std::wstring& path);
bool extensionIsBraw(std::wstring& path);
// A name Windows accepts: forbidden and control characters removed, reserved device names
// prefixed with "_", trailing blanks and dots trimmed, "noName" for what is left empty.
std::string sanitizeFileOrFolderNameForWindows(const std::string& name);

// Listing, search and space --------------------------------------------------------------------

// Appends folder + "/" + name for every entry except "." and "..", in the system's order; a
// folder that cannot be opened adds nothing. A name that is not UTF-8 raises std::range_error.
void readDirectory(const std::wstring& folder, std::vector<std::wstring>& entries);
// Appends to found[i] the path of every entry named names[i] in the tree below folder (symbolic
// links are not followed; at most 20 levels). Entries whose path is not UTF-8 are passed over.
// found must hold at least names.size() lists.
void searchPathFromFinalenameInDirectoryRecursively(const std::wstring& folder,
                                                    const std::vector<std::wstring>& names,
                                                    std::vector<std::vector<std::wstring>>& found,
                                                    int depth);
// The sizes of the entries directly inside the cache and manual cache folders.
std::uint64_t getCacheSpaceTaken();

// Moving, copying and removing -----------------------------------------------------------------

BvStatus moveFile(const std::wstring& from, const std::wstring& to);
// Refuses an existing destination and a missing source; then moveFile.
BvStatus moveFolder(const std::wstring& from, const std::wstring& to);
// A byte-exact copy. A destination that is the source itself (also through a link or "..") is
// refused and left intact; a failed copy leaves no partial destination behind.
BvStatus copyFile(const std::wstring& from, const std::wstring& to);
// Removes a file, a link or an empty folder; nothing to do when no entry has that name.
BvStatus removeFileIfExists(const std::wstring& path);
BvStatus removeFileIfExists(const std::string& path);
// Removes the folder and its contents. A symbolic link, even to a folder, is removed alone.
BvStatus removeFolderIfExists(const std::wstring& path);
// Empties the folder and keeps it. Refused for anything but a real folder (a link included).
BvStatus cleanFolder(const std::wstring& path);
// Empties a folder the caller holds open (a descriptor of it, not its name), and keeps it: even
// when the folder's name was meanwhile given to a link or to another folder, only what is inside
// the folder that was opened goes. `shownPath` names it in messages.
BvStatus cleanOpenFolder(int folder, const std::wstring& shownPath);

// The running host application -------------------------------------------------------------------

// The folder of the running executable (/proc/self/exe).
BvStatus getHostExeFolderPath(std::wstring& folder);
// The host application's installation folder: the first folder named "bin" at or above the
// executable's folder gives its parent.
BvStatus getHostFolderPath(std::wstring& folder);
// The mount point (ending in "/") of the file system that holds the executable.
BvStatus getCurrentExeDiskPath(std::wstring& disk);
// The host vendor's shared plug-in folder (fixed location, then the same location on the
// executable's file system). Appends notes to report.
BvStatus getMediacoreFolderPath(std::wstring& folder, std::wstring& report);
// The plug-in folders of the host applications installed in the applications folder. Appends
// notes to report; always succeeds.
BvStatus getHostPlugInsFolderPath(std::vector<std::wstring>& folders, std::wstring& report);
// The path of the loaded shared object whose file name is libraryName or a versioned form of it
// ("libfoo.so" finds "libfoo.so.1").
BvStatus getDynamicLibPath(std::wstring& path, const std::string& libraryName);

// The same searches over given places, so they can be run on any tree.
BvStatus hostFolderFromExeFolder(const std::wstring& exeFolder, std::wstring& folder);
BvStatus mountPointHolding(const std::string& path, const std::string& mountTable,
                           std::wstring& disk);
// diskOf gives the mount point (ending in "/") on which relativeFolder is looked for.
BvStatus mediacoreFolderIn(const std::wstring& fixedFolder, const std::wstring& relativeFolder,
                           BvStatus (*diskOf)(std::wstring&), std::wstring& folder,
                           std::wstring& report);
BvStatus hostPlugInsFoldersIn(const std::wstring& applicationsFolder,
                              std::vector<std::wstring>& folders, std::wstring& report);

// Fixed places of this platform.
extern const char* const kVendorSharedPlugInsFolder;  // absolute
extern const char* const kApplicationsFolder;
extern const char* const kHostPlugInsSubFolder;

}  // namespace bvFileSystem

// rmdir of the folder; the message quotes the system's error text.
BvStatus removeEmptyFolder(const std::wstring& path);
// Deletes the folder's contents (and the folder with removeSelf) without following symbolic links;
// fails past 50 nested levels. The first failure stops it and is returned.
BvStatus removeFolderRecursif(const std::wstring& path, int depth, bool removeSelf);

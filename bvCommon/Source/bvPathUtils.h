// Path, escaping, file and text helpers shared by the engine and the entry subsystems.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <wx/string.h>

#include "bvBase64.h"

// Path and file-name text -------------------------------------------------------------------

// name without any character the file system or the encoder command lines cannot take in a file
// name ("/", ":", and the GUI library's forbidden characters); nothing replaces them.
wxString FilenameRemoveForbiddenChars(wxString name);
// Cuts path at the last marker (then appends "." + *newExtension when given) and writes the result
// to out; every character of the name stays, as this file system takes them all (a "/" cannot be
// part of a name). Returns whether marker was found. The bool argument has no effect.
[[nodiscard]] bool PurifyPathString(const wxString& path, wxString& out, const wxString& marker,
                                    bool, wxString* newExtension);
// Whether path names a folder rather than a file: its last part is empty (it ends in "/"), "." or
// "..", or a folder exists there ("~" expanded). Such a path can never become a movie's name.
[[nodiscard]] bool PathNamesFolder(const wxString& path);
// out = path without its last 4 characters, then extension (a path shorter than 4 stays whole).
void PathFileReplaceExtension(const wxString& path, wxString& out, const wxString& extension);
// Expands a leading "~" or "~/" to the current user's home folder; "~other/..." is left alone.
void ExpandHomeDirectory(wxString& path);
// Every blank becomes "\ " (the command-line splitting rule of the encoder process); nothing else.
void EscapeCLArgumentString(const wxString& in, wxString& out);
void EscapePathString(const wxString& in, wxString& out, bool);

// Files and folders (failures are silent unless a result is stated) -------------------------

// Opens a folder or reveals a file in the file manager through the launcher of bvWXUtils.h.
// reveal on a path where no file exists opens its containing folder instead; with createIfMissing
// the created folder is opened, or revealed when useOpenCommand is set too. The fourth argument has
// no effect.
void OpenFileOrFolder(std::wstring path, bool createIfMissing, bool reveal, bool,
                      bool useOpenCommand);
// Adds the execute bits (mode | 0111) to an existing file; returns chmod's result, 0 when no file.
[[nodiscard]] int SetFileInExecutableMode(wxString path);
// Creates the folder and its missing parents (0777 before the umask) when missing.
void CreateFolderIfMissing(std::string path);
// Moves fromFolder + name to toFolder + name (folders given with their trailing "/") when the
// target does not exist; makeExecutable adds the execute bits to the copy. Returns whether the
// source existed.
[[nodiscard]] bool CopyFileIfExists(wxString fromFolder, wxString name, wxString toFolder,
                                    bool makeExecutable);
// Deletes the folder's contents recursively, then the folder unless keepFolder. True when the
// folder was removed, or with keepFolder when it is empty afterwards.
[[nodiscard]] bool DeleteDirectory(const std::wstring& folder, bool keepFolder);

// Fixed buffers and host text (every copy leaves a terminating zero inside the buffer) ----------

void CharNull(char* buffer, size_t size);
void CharCopyChar(const char* src, size_t srcLen, char* dst, size_t dstSize);
void wxStringCopyChar(const wxString& s, char* dst, size_t dstSize);
size_t CopyStrCharToCharArray(const char* src, char* dst, size_t dstSize);
void CopyWXStringToCharArray(wxString s, char* dst, size_t dstSize);
// Host UTF-16 text up to its zero unit; surrogate pairs are combined into one character.
wxString UTF16UShorttoWXString(const std::uint16_t* src);

// Console text -------------------------------------------------------------------------------

// printf-style with narrow rules (a "%s" argument is a narrow string); at most 1023 bytes.
wxString VariadicToWxString(const wchar_t* format, ...);
// The same text, also printed on standard output with a line break.
wxString OutputLog(const wchar_t* format, ...);
// Developer trace, switched off: returns an empty text and prints nothing.
wxString OutputLogIfDevMode(const wchar_t* format, ...);
// No console window on this platform.
void* GetConsoleHwnd();

// Minimum and maximum --------------------------------------------------------------------------

inline int int_min(int a, int b) { return a < b ? a : b; }
inline int int_max(int a, int b) { return a > b ? a : b; }
inline size_t st_min(size_t a, size_t b) { return a < b ? a : b; }
inline size_t st_max(size_t a, size_t b) { return a > b ? a : b; }
inline std::int64_t s64_min(std::int64_t a, std::int64_t b) { return a < b ? a : b; }
inline std::int64_t s64_max(std::int64_t a, std::int64_t b) { return a > b ? a : b; }
inline std::uint64_t u64_min(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }
inline std::uint64_t u64_max(std::uint64_t a, std::uint64_t b) { return a > b ? a : b; }

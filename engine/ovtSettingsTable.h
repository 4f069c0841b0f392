// The twelve keys of the global settings file "Config.ini", one row each in the order they are
// written: the host member that holds the setting, how it is stored and its default. Setting the
// defaults, reading and writing the file walk the rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ovtHost;
class wxConfigBase;

enum class ovtSettingKind {
    Flag,     // bool, stored as 1 or 0
    Integer,  // signed 64-bit, stored in decimal
    Text,     // wide text
    Time,     // signed 64-bit stored as decimal text, kept as that text too; empty text reads as 0
};

struct ovtSettingRow {
    const char* key;
    ovtSettingKind kind;
    bool ovtHost::*flag;          // Flag
    int64_t ovtHost::*number;     // Integer, Time
    std::wstring ovtHost::*text;  // Text; for Time the stored text
    int64_t defaultNumber;        // Flag (0 or 1), Integer, Time
    const wchar_t* defaultText;   // Text
    int controlId;                // dialog check box that edits the setting (DialogIds.h); or 0
    int helpId;                   // its hover-help key; 0 when no control edits the setting
};

// The rows in the order the keys are written.
struct ovtSettingRows {
    const ovtSettingRow* first;
    std::size_t count;
    const ovtSettingRow* begin() const { return first; }
    const ovtSettingRow* end() const { return first + count; }
};
ovtSettingRows ovtSettings();

// Row look-up; null when no row matches.
const ovtSettingRow* ovtSetting_ByKey(const char* key);

// Every setting at its default.
void ovtSettings_SetDefaults(ovtHost& host);
// Reads every key present in `config`; a missing or unreadable key leaves its setting as it is.
void ovtSettings_Read(ovtHost& host, wxConfigBase& config);
// Writes every key in order (the Time setting's text is brought up to date first).
void ovtSettings_Write(ovtHost& host, wxConfigBase& config);

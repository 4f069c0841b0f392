// Host object of this product: identity, links and the global settings file "Config.ini".
#pragma once

#include <cstdint>
#include <string>

#include "bksHost.h"

class wxCodec;

// Numeric version stored in the settings file; a different stored value means a first run.
constexpr int64_t OVT_SETTINGS_VERSION = 11102;

class ovtHost : public bksHost {
public:
    ovtHost(BV_PLUGIN plugin, OVT_HOST host, bool skipOnInit, bool loadSettings, bool createWx);
    ~ovtHost() override;
    ovtHost(const ovtHost&) = delete;
    ovtHost& operator=(const ovtHost&) = delete;

    void UpdateHostInfo() override;
    // Reads "Config.ini" (created with the defaults when missing); replaces the host error
    // handler and starts a fresh "Log.txt". A name that holds no readable file (a folder, a
    // pipe, a link that leads nowhere) is never waited on nor replaced: the defaults are used and
    // settingsProblem says why (noted on the error handler too).
    void LoadSettingsINI();
    // Reads the settings file at `path` into the settings as LoadSettingsINI does, and nothing
    // else (no log, no file made, no GUI library started): others that must agree with the
    // plug-ins on what a settings file says read it here. False, with why, when it cannot be read;
    // the settings are then as they were.
    bool ReadSettingsFile(const std::string& path, std::string* why);
    // Writes the twelve settings; false when they could not be kept, with saveProblem naming the
    // file and the cause. The failure is noted on the host error handler (lastNote), not raised as
    // an error: unsaved settings stop nothing, and the caller tells the user.
    bool SaveConfig();
    std::wstring GetTimecodesURL();

    wxCodec* currentCodec = nullptr;
    unsigned char ownsGuiSide = 0;
    unsigned char configCreated = 0;
    // The twelve settings of "Config.ini" (and firstRun); the constructor sets them from the
    // settings table, which holds their defaults.
    bool ffmpegCustomDir;
    std::wstring ffmpegDir;
    bool writeLog;
    bool openDirEnd;
    int64_t windowWidth;
    int64_t windowHeight;
    unsigned char firstRun = 0;
    int64_t version;
    bool enableXmp;
    bool metadataTimecode;
    bool disableAVX512;
    bool appendEncodingOptions;
    int64_t onlineUpdateCheckLastTime;
    std::wstring onlineUpdateCheckLastTimeText;
    std::wstring localFolder;
    std::wstring configPath;
    std::wstring settingsProblem;  // why the last load used the defaults instead of the file
    std::wstring
        saveProblem;  // why the last save did not keep the settings; empty after one that did
};

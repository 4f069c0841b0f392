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
    // handler and starts a fresh "Log.txt".
    void LoadSettingsINI();
    // Writes the twelve settings; a failure is noted on the host error handler (lastNote), not
    // raised as an error: unsaved settings stop nothing.
    void SaveConfig();
    std::wstring GetTimecodesURL();

    wxCodec* currentCodec = nullptr;
    unsigned char ownsGuiSide = 0;
    unsigned char configCreated = 0;
    bool ffmpegCustomDir = false;
    std::wstring ffmpegDir;
    bool writeLog = false;
    bool openDirEnd = false;
    int64_t windowWidth = -1;
    int64_t windowHeight = -1;
    unsigned char firstRun = 0;
    int64_t version = -1;
    bool enableXmp = false;
    bool metadataTimecode = true;
    bool disableAVX512 = false;
    bool appendEncodingOptions = false;
    int64_t onlineUpdateCheckLastTime = 0;
    std::wstring onlineUpdateCheckLastTimeText;
    std::wstring localFolder;
    std::wstring configPath;

private:
    void SetSettingsDefaults();
};

#include "ovtSettingsTable.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <wx/confbase.h>

#include "DialogIds.h"
#include "ovtHost.h"

namespace {

constexpr ovtSettingRow Base(const char* key, ovtSettingKind kind, int controlId, int helpId)
{
    ovtSettingRow row{};
    row.key = key;
    row.kind = kind;
    row.controlId = controlId;
    row.helpId = helpId;
    return row;
}

// One maker per kind. Only flags are edited in the dialog: each by one check box, whose own help
// text explains it.
constexpr ovtSettingRow Flag(const char* key, bool ovtHost::*member, bool defaultValue,
                             int checkId = 0)
{
    ovtSettingRow row = Base(key, ovtSettingKind::Flag, checkId, checkId);
    row.flag = member;
    row.defaultNumber = defaultValue ? 1 : 0;
    return row;
}

constexpr ovtSettingRow Integer(const char* key, int64_t ovtHost::*member, int64_t defaultValue)
{
    ovtSettingRow row = Base(key, ovtSettingKind::Integer, 0, 0);
    row.number = member;
    row.defaultNumber = defaultValue;
    return row;
}

constexpr ovtSettingRow Text(const char* key, std::wstring ovtHost::*member,
                             const wchar_t* defaultValue)
{
    ovtSettingRow row = Base(key, ovtSettingKind::Text, 0, 0);
    row.text = member;
    row.defaultText = defaultValue;
    return row;
}

// A number kept as its stored text too.
constexpr ovtSettingRow Time(const char* key, int64_t ovtHost::*member,
                             std::wstring ovtHost::*asText, int64_t defaultValue)
{
    ovtSettingRow row = Base(key, ovtSettingKind::Time, 0, 0);
    row.number = member;
    row.text = asText;
    row.defaultNumber = defaultValue;
    return row;
}

// clang-format off
constexpr ovtSettingRow kRows[] = {
    Flag   ("ffmpegCustomDir",           &ovtHost::ffmpegCustomDir,       false),
    Text   ("ffmpegDir",                 &ovtHost::ffmpegDir,             L"fftorlin should be local to the plugin"),
    Flag   ("writeLog",                  &ovtHost::writeLog,              false, ID_WRITE_LOG_CHECK),
    Flag   ("openDirEnd",                &ovtHost::openDirEnd,            false, ID_OPEN_DIR_CHECK),
    Integer("windowWidth",               &ovtHost::windowWidth,           -1),
    Integer("windowHeight",              &ovtHost::windowHeight,          -1),
    Integer("version",                   &ovtHost::version,               -1),
    Flag   ("enableXmp",                 &ovtHost::enableXmp,             false, ID_XMP_CHECK),
    Flag   ("metadataTimecode",          &ovtHost::metadataTimecode,      true,  ID_TIMECODE_CHECK),
    Flag   ("disableAVX512",             &ovtHost::disableAVX512,         false, ID_AVX512_CHECK),
    Flag   ("appendEncodingOptions",     &ovtHost::appendEncodingOptions, false, ID_APPEND_OPTIONS_CHECK),
    Time   ("onlineUpdateCheckLastTime", &ovtHost::onlineUpdateCheckLastTime,
                                         &ovtHost::onlineUpdateCheckLastTimeText, 0),
};
// clang-format on

constexpr std::size_t kRowCount = sizeof kRows / sizeof kRows[0];

// Decimal text to a signed 64-bit value; empty or unreadable text gives 0.
int64_t ParseInt64(const wxString& text)
{
    const std::string s = text.ToStdString();
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(s.c_str(), &end, 10);
    return (errno != 0 || end == s.c_str()) ? 0 : v;
}

}  // namespace

ovtSettingRows ovtSettings() { return {kRows, kRowCount}; }

const ovtSettingRow* ovtSetting_ByKey(const char* key)
{
    if (key == nullptr)
        return nullptr;
    for (const ovtSettingRow& row : kRows) {
        if (std::strcmp(row.key, key) == 0)
            return &row;
    }
    return nullptr;
}

void ovtSettings_SetDefaults(ovtHost& host)
{
    for (const ovtSettingRow& row : kRows) {
        switch (row.kind) {
        case ovtSettingKind::Flag:
            host.*row.flag = row.defaultNumber != 0;
            break;
        case ovtSettingKind::Integer:
        case ovtSettingKind::Time:
            host.*row.number = row.defaultNumber;
            break;
        case ovtSettingKind::Text:
            host.*row.text = row.defaultText;
            break;
        }
    }
}

void ovtSettings_Read(ovtHost& host, wxConfigBase& config)
{
    for (const ovtSettingRow& row : kRows) {
        switch (row.kind) {
        case ovtSettingKind::Flag:
            config.Read(row.key, &(host.*row.flag), host.*row.flag);
            break;
        case ovtSettingKind::Integer: {
            long value;
            if (config.Read(row.key, &value, static_cast<long>(host.*row.number)))
                host.*row.number = value;
            break;
        }
        case ovtSettingKind::Text: {
            wxString value;
            if (config.Read(row.key, &value, wxString(host.*row.text)))
                host.*row.text = value.ToStdWstring();
            break;
        }
        case ovtSettingKind::Time: {
            wxString value;
            config.Read(row.key, &value,
                        wxString::Format("%lld", static_cast<long long>(host.*row.number)));
            host.*row.text = value.ToStdWstring();
            host.*row.number = ParseInt64(value);
            break;
        }
        }
    }
}

void ovtSettings_Write(ovtHost& host, wxConfigBase& config)
{
    for (const ovtSettingRow& row : kRows) {
        switch (row.kind) {
        case ovtSettingKind::Flag:
            config.Write(row.key, host.*row.flag);
            break;
        case ovtSettingKind::Integer:
            config.Write(row.key, static_cast<long>(host.*row.number));
            break;
        case ovtSettingKind::Text:
            config.Write(row.key, wxString(host.*row.text));
            break;
        case ovtSettingKind::Time:
            host.*row.text = std::to_wstring(static_cast<long long>(host.*row.number));
            config.Write(row.key, wxString(host.*row.text));
            break;
        }
    }
}

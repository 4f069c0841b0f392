// MultiRender: one file per sequence marker whose name begins with "_" and that has a duration.
#include <climits>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <wx/string.h>

#include "bvHostSession.h"
#include "bvPathUtils.h"
#include "bvStrings.h"
#include "ovtPrExporter.h"

namespace {

// Tallies of one marker walk. Each marker counted in inRange ends in exactly one of four ways:
// startMerges, doubles, notUnique or a new part.
struct Counters {
    uint64_t markers = 0;
    uint64_t underscore = 0;
    uint64_t inRange = 0;
    uint64_t startMerges = 0;
    uint64_t doubles = 0;
    uint64_t corrected = 0;
    uint64_t notUnique = 0;
};

// A report label: line feed, the word, " :" and blanks up to 38 characters.
std::string Label(const char* word)
{
    // The 38 includes the line feed. "Start" gives 1 + 5 + 2 = 8 characters and gets 30 blanks; a
    // longer label is left uncut.
    std::string label = std::string("\n") + word + " :";
    if (label.size() < 38)
        label.append(38 - label.size(), ' ');
    return label;
}

std::string Report(const Counters& c, int64_t start, int64_t end, size_t parts)
{
    std::string r;
    // Both numbers agree as long as the counters are kept right: markers in range, less those
    // merged or dropped, must equal the parts made. With 5 in range, 1 double and 1 not unique,
    // the line reads "3 - 3".
    r += Label("MultiRender Count") +
         std::to_string(c.inRange - c.notUnique - c.doubles - c.startMerges) + " - " +
         std::to_string(parts);
    r += Label("Start") + std::to_string(start);
    r += Label("End") + std::to_string(end);
    r += Label("Makers_Count") + std::to_string(c.markers);
    r += Label("MakersWithUnderscore_Count") + std::to_string(c.underscore);
    r += Label("MakersWithUnderscoreWorkArea_Count") + std::to_string(c.inRange);
    r += Label("Makers_DoubleAdobeBug_Count") + std::to_string(c.startMerges);
    r += Label("Markers_ThatAreDoublesOfTheSame") + std::to_string(c.doubles);
    r += Label("Markers_AdobeEnd999Corrected") + std::to_string(c.corrected);
    r += Label("Markers_ThatAreNotUnique") + std::to_string(c.notUnique);
    r += "\n";
    return r;
}

// Marker names come as narrow text: read through the current locale, else as UTF-8 (what hosts
// hand over), else byte by byte, so that a name the locale cannot convert keeps its characters
// instead of turning into an empty name.
std::wstring WidenMarkerName(const std::string& text)
{
    // One element per byte plus the terminator is enough, since a multibyte character takes at
    // least one byte.
    std::vector<wchar_t> buffer(text.size() + 1, L'\0');
    if (bvString::str2wstr(buffer.data(), static_cast<int>(buffer.size()), text.c_str()) !=
        static_cast<size_t>(-1))
        return std::wstring(buffer.data());
    const wxString utf8 = wxString::FromUTF8(text.c_str());
    // wxString::FromUTF8 returns an empty string for invalid UTF-8, so an empty result counts as a
    // failure unless the input was empty too.
    if (!utf8.empty() || text.empty())
        return utf8.ToStdWstring();
    std::wstring bytes;
    for (unsigned char c : text)
        bytes += static_cast<wchar_t>(c);
    return bytes;
}

}  // namespace

std::string ovtPrCleanPartName(const std::string& name)
{
    wxString cleaned = FilenameRemoveForbiddenChars(wxString(WidenMarkerName(name)));
    // The pair goes first so that a Windows line end becomes one blank instead of two.
    cleaned.Replace("\r\n", " ");
    cleaned.Replace("\r", " ");
    cleaned.Replace("\n", " ");
    // The session reads the suffix as UTF-8, whatever the locale.
    return std::string(cleaned.utf8_str());
}

// Compares the cleaned names, because two different raw names can become equal once forbidden
// characters are gone. The first part to use a name keeps it and later ones are renamed: "a_2",
// "a", "a" becomes "a_2", "a", "a_3", as "a_2" is already taken. Only part->name changes, and it
// stays uncleaned; markerName is left alone.
void ovtPrMakePartNamesDistinct(MultiRenderParts& parts)
{
    std::set<std::string> taken;
    for (MultiRenderPart* part : parts) {
        if (!part)
            continue;
        std::string cleaned = ovtPrCleanPartName(part->name);
        if (taken.count(cleaned)) {
            // Cleaning keeps the appended "_N", so the candidates clean to distinct names and
            // one of the first parts.size() of them is free.
            const std::string base = part->name;
            for (size_t n = 2; n <= parts.size() + 1; ++n) {
                const std::string candidate = base + "_" + std::to_string(n);
                cleaned = ovtPrCleanPartName(candidate);
                part->name = candidate;
                if (!taken.count(cleaned))
                    break;
            }
        }
        taken.insert(cleaned);
    }
}

// Walks the timeline's markers in host order and rebuilds s->parts and the session's report text
// from scratch. A marker is first tested as a candidate, then compared with the last part for
// merging, then with all parts if unique is set, and only then becomes a part. The marker suite
// and the session are used without a null test, so both must be present on entry.
void ParseMarkersForRenderingPartsOfVideo(exDoExportRec* exportRecord, ExportSettings* s,
                                          bool unique)
{
    PrSDKMarkerSuite* markers = s->markerSuite;
    const PrTimelineID timeline = exportRecord->timelineData;
    const int64_t exportStart = exportRecord->startTime;
    const int64_t exportEnd = exportRecord->endTime;
    const csSDK_int32 count = markers->GetMarkerCount(timeline);
    PrMarkerID marker = markers->GetFirstMarker(timeline);

    // Stays 0 while the list is being replaced and is set again only at the end, once the parts
    // are complete.
    s->partsReady = 0;
    delete s->parts;
    s->parts = new MultiRenderParts();
    MultiRenderParts& parts = *s->parts;
    s->session->reportText.clear();

    Counters c;
    std::string lines;
    if (count != 0 && marker != kPrNoMarker) {
        for (; marker != kPrNoMarker; marker = markers->GetNextMarker(timeline, marker)) {
            ++c.markers;
            int64_t start = -1, duration = -1, type = 0;
            const char* name = nullptr;
            const bool startRead =
                markers->GetMarkerData(timeline, marker, kMarkerData_Start, &start) >= 0;
            const bool durationRead =
                markers->GetMarkerData(timeline, marker, kMarkerData_Duration, &duration) >= 0;
            const bool typeRead =
                markers->GetMarkerData(timeline, marker, kMarkerData_Type, &type) >= 0;
            const bool nameRead =
                markers->GetMarkerData(timeline, marker, kMarkerData_Name, &name) >= 0;
            const std::string whole = name ? name : "";

            bool candidate = false;
            // An empty name fails here as well, because whole[0] is then the terminating null
            // character.
            if (startRead && durationRead && typeRead && nameRead && name && whole[0] == '_') {
                ++c.underscore;
                // The start may lie one tick before the export range, and a start exactly on its
                // end still counts. The marker's own end is not tested, so a part can reach past
                // the export end.
                if (duration > 0 && start >= exportStart - 1 && start <= exportEnd) {
                    ++c.inRange;
                    candidate = true;
                }
            }

            bool merged = false, duplicate = false, corrected = false;
            if (candidate) {
                MultiRenderPart* last = parts.empty() ? nullptr : parts.back();
                if (last && whole == last->markerName) {
                    // Two same-named markers one tick apart are taken as one if the later start is
                    // a multiple of 10: after 2539, a marker at 2540 moves the part to 2540 and
                    // gives it the later marker's end. No second part is added.
                    if (last->start + 1 == start && start % 10 == 0) {
                        last->start = start;
                        last->end = start + duration;
                        ++c.startMerges;
                        merged = true;
                    } else if (last->start == start && last->end == start + duration) {
                        ++c.doubles;
                        merged = true;
                    }
                }
                if (!merged && unique) {
                    // Compares the full marker name, not the part name, which may carry a suffix.
                    for (const MultiRenderPart* p : parts)
                        if (p->markerName == whole)
                            duplicate = true;
                    if (duplicate)
                        ++c.notUnique;
                }
                if (!merged && !duplicate) {
                    std::string partName = whole.substr(1);
                    // The first part with the plain name keeps the count for it, so three "_intro"
                    // markers give "intro", "intro_1" and "intro_2". The loop stops there, as
                    // partName no longer holds the name being searched for.
                    for (MultiRenderPart* p : parts) {
                        if (p->name == partName) {
                            ++p->suffixCount;
                            partName += "_" + std::to_string(p->suffixCount);
                            break;
                        }
                    }
                    // A duration one tick short of whole frames reaches the frame boundary.
                    const int64_t ft = s->frameTicks;
                    // True only if duration + 1 is a multiple of the frame length. With 100 ticks
                    // per frame, 299 gives 300 / 100 = 3 = 2 + 1 and becomes 300, while 298 and
                    // 300 stay as they are. The test on ft also prevents a division by zero.
                    if (ft > 0 && (duration + 1) / ft == duration / ft + 1) {
                        ++duration;
                        ++c.corrected;
                        corrected = true;
                    }
                    parts.push_back(
                        new MultiRenderPart{start, start + duration, partName, whole, 0});
                }
            }

            lines += "\n";
            if (corrected)
                lines += "[Corrected9]";
            if (merged)
                lines += "[Merged with Previous]";
            else if (duplicate)
                lines += "[Duplicated]";
            else if (!candidate)
                lines += "[Rejected]";
            // Every marker gets a line, rejected ones too. The duration shown already includes the
            // correction; a start or duration the host did not fill in shows as -1.
            lines += whole + " : " + std::to_string(start) + " , " + std::to_string(duration);
        }
    }

    s->session->reportText = Report(c, exportStart, exportEnd, parts.size()) + lines;
    s->partsReady = parts.empty() ? 0 : 1;
}

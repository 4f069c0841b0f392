#include "StandInChecks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "StandInFiles.h"

namespace standin {

namespace {

constexpr char kRecordEnd[] = "checks done";

const char* AnswerText(Answer a)
{
    return a == Answer::Success ? "success" : a == Answer::Cancel ? "cancel" : "failure";
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4f s", s);
    return text;
}

void CheckMovie(const ExportOutcome& o, Findings* f)
{
    const MovieReading& m = o.movie;
    if (o.hadOld && o.oldKept) {
        f->Wrong("success, but the old file is still at the path");
        return;
    }
    if (!m.readable) {
        f->Wrong("success, but no readable movie is at the path");
        return;
    }
    if (m.videoFrames != o.frames)
        f->Wrong("success, but the movie reads " + std::to_string(m.videoFrames) + " frames of " +
                 std::to_string(o.frames));
    if (!o.soundAsked) {
        if (m.hasSound)
            f->Wrong("success, but the movie has sound that was not asked for");
        return;
    }
    if (!m.hasSound || m.soundRate <= 0) {
        f->Wrong("success, but the movie has no sound");
        return;
    }
    const double expected = o.seconds * m.soundRate;
    const double got = static_cast<double>(m.soundSamples);
    if (got < std::floor(expected) - 1 || got > std::ceil(expected) + kSoundPacket)
        f->Wrong("success, but the sound lasts " + Seconds(got / m.soundRate) + " of " +
                 Seconds(o.seconds) + " (" + std::to_string(m.soundSamples) + " samples at " +
                 std::to_string(m.soundRate) + ")");
}

}  // namespace

std::string KnownLimit(const Request& r)
{
    if (r.mp4 && (r.codec == Codec::ProRes || r.codec == Codec::Hap || r.codec == Codec::Gif))
        return "codec without MP4";
    if (r.codec == Codec::Hap && (r.width % 4 != 0 || r.height % 4 != 0))
        return "Hap size not in blocks of 4";
    // 4:2:0 pictures have one chroma sample for two by two pixels.
    if ((r.codec == Codec::H264 || r.codec == Codec::H265) && (r.width % 2 || r.height % 2))
        return "odd 4:2:0 size";
    // Each field of an interlaced one needs that too.
    if (r.codec == Codec::H264 && r.interlaced && r.height % 4)
        return "interlaced 4:2:0 height not in 4s";
    if (r.codec == Codec::H265 && (r.width < 16 || r.height < 16))
        return "H.265 below 16 x 16";
    // Debian's x265 corrupts its heap on some tiny pictures (36 or 48 wide and under 32 high,
    // 48 x 52, ...); the export then fails with the encoder's crash, truthfully.
    if (r.codec == Codec::H265 && (r.width < 64 || r.height < 64))
        return "H.265 below 64 x 64, where this machine's x265 may crash";
    if (r.channels > 32)
        return "more than 32 channels";
    if (r.aac && r.channelsInATrack > 8)
        return "AAC track of more than 8 channels";
    // Seven channels have no layout of their own that an AAC track can be read back with.
    if (r.aac && r.channelsInATrack == 7)
        return "AAC track of 7 channels";
    // A GIF's frames last whole hundredths of a second (players slow those below two); a movie's
    // time-code track counts its frames in one byte.
    if (r.codec == Codec::Gif && r.framesPerSecond > 50.0 + 1e-9)
        return "GIF above 50 frames a second";
    if (r.codec != Codec::Gif && r.framesPerSecond > 255.0 + 1e-9)
        return "movie above 255 frames a second";
    return std::string();
}

void Findings::Wrong(const std::string& why)
{
    wrong = true;
    reasons.push_back(why);
}

void Findings::Imbalance(const std::string& why)
{
    imbalance = true;
    reasons.push_back(why);
}

void Findings::Leftover(const std::string& why)
{
    leftover = true;
    reasons.push_back(why);
}

void ReadDisk(ExportOutcome* o)
{
    const std::string path = o->folder + "/" + o->movieName;
    o->pathTaken = ::access(path.c_str(), F_OK) == 0;
    o->oldKept = o->hadOld && o->pathTaken && ReadAll(path) == o->oldContent;
    o->movie = o->pathTaken && !o->oldKept ? ReadMovie(path) : MovieReading();
    o->names = Listing(o->folder);
}

void CheckVerdict(const ExportOutcome& o, Findings* f)
{
    if (o.userCancelled && o.answer != Answer::Cancel)
        f->Wrong(std::string("the host's cancel was answered with ") + AnswerText(o.answer));
    if (!o.userCancelled && o.answer == Answer::Cancel)
        f->Wrong("a cancel answered where the host asked for none");
    if (o.answer != Answer::Failure)
        for (const std::string& e : o.errors)
            f->Wrong(std::string("a ") + AnswerText(o.answer) + " posted the error '" + e + "'");
    if (o.answer == Answer::Success) {
        CheckMovie(o, f);
        return;
    }
    if (o.answer == Answer::Failure && !o.injected && o.limit.empty()) {
        std::string posted;
        for (const std::string& e : o.errors)
            posted += " '" + e + "'";
        f->Wrong("failure with nothing injected;" + (posted.empty() ? " no error posted" : posted));
    }
    const std::string answered = AnswerText(o.answer);
    if (o.hadOld && !o.oldKept)
        f->Wrong(answered + ", but the old file at the path changed");
    else if (!o.hadOld && o.pathTaken)
        f->Wrong(answered + ", but a file is at the path");
}

void CheckLeftovers(const ExportOutcome& o, Findings* f)
{
    const std::string log = o.movieName + ".log";
    for (const std::string& name : o.names) {
        if (name == o.movieName)
            continue;
        if (name == log) {
            if (o.answer != Answer::Failure && !o.logsAsked)
                f->Leftover("session log " + name + " left by a " + AnswerText(o.answer) +
                            ", without logs asked for");
        } else if (name.rfind(".ovelta", 0) == 0) {
            // A failed last step keeps the encoded streams for the user, in the folder its error
            // names.
            bool named = false;
            if (o.answer == Answer::Failure)
                for (const std::string& e : o.errors)
                    named |= e.find(o.folder + "/" + name) != std::string::npos;
            if (!named)
                f->Leftover("private folder " + name + " left");
        } else {
            f->Leftover("stray file " + name);
        }
    }
}

bool SessionLogsAsked(const std::string& configHome)
{
    std::istringstream settings(ReadAll(configHome + "/Brenvik/Ovelta/Config.ini"));
    bool asked = false;
    for (std::string line; std::getline(settings, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("writeLog=", 0) == 0)
            asked = line == "writeLog=1";
    }
    return asked;
}

std::string FindingsRecord(const Findings& f)
{
    std::string record;
    for (bool bit : {f.faulted, f.wrong, f.imbalance, f.leftover})
        record += bit ? '1' : '0';
    record += '\n';
    for (std::string why : f.reasons) {
        for (char& c : why)
            if (c == '\n' || c == '\r')
                c = ' ';
        record += why + '\n';
    }
    return record + kRecordEnd + '\n';
}

bool ReadFindingsRecord(int waitStatus, const std::string& record, Findings* f, std::string* why)
{
    if (WIFSIGNALED(waitStatus)) {
        *why = "crashed (signal " + std::to_string(WTERMSIG(waitStatus)) + ")";
        return false;
    }
    if (!WIFEXITED(waitStatus) || WEXITSTATUS(waitStatus) != 0) {
        *why = "ended with exit code " + std::to_string(WEXITSTATUS(waitStatus)) +
               " before its checks were done";
        return false;
    }
    const std::string end = std::string("\n") + kRecordEnd + "\n";
    const size_t first = record.find('\n');
    if (record.size() < end.size() ||
        record.compare(record.size() - end.size(), end.size(), end) != 0 || first != 4 ||
        record.find_first_not_of("01") < 4) {
        *why = "ended before its checks were done";
        return false;
    }
    *f = Findings();
    f->faulted = record[0] == '1';
    f->wrong = record[1] == '1';
    f->imbalance = record[2] == '1';
    f->leftover = record[3] == '1';
    std::istringstream lines(record.substr(first + 1, record.size() - end.size() - first));
    for (std::string line; std::getline(lines, line);)
        f->reasons.push_back(line);
    return true;
}

}  // namespace standin

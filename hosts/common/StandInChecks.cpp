#include "StandInChecks.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "StandInFiles.h"

// Present in a program built with LeakSanitizer.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace standin {

namespace {

constexpr char kRecordEnd[] = "checks done";
// The least share of a channel's sound in the tone asked of it: lossy coding blurs a tone a
// little (it keeps 90% or more of it), another tone or a mix of two keeps half or less.
constexpr double kToneShare = 0.8;
// The first line of a record: one 0 or 1 for each of the findings' flags.
constexpr size_t kBits = 6;
// How the engine words a session log it could not write, before the log's path.
constexpr char kLogNotWritten[] = "could not be written at ";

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

std::string Number(double v, const char* format = "%.4g")
{
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// The video stream against the range, the rate and the size asked.
void CheckPictures(const ExportOutcome& o, Findings* f)
{
    const MovieReading& m = o.movie;
    if (!o.container.empty() && m.container != o.container)
        f->Wrong("success, but the movie's container is " + m.container + " where " + o.container +
                 " was asked");
    if (!o.videoCodec.empty() && m.videoCodec != o.videoCodec)
        f->Wrong("success, but the pictures are " + m.videoCodec + " where " + o.videoCodec +
                 " was asked");
    if (o.width > 0 && (m.width != o.width || m.height != o.height))
        f->Wrong("success, but the pictures are " + std::to_string(m.width) + "x" +
                 std::to_string(m.height) + " where " + std::to_string(o.width) + "x" +
                 std::to_string(o.height) + " was asked");
    if (m.videoFrames != o.frames)
        f->Wrong("success, but the movie reads " + std::to_string(m.videoFrames) + " frames of " +
                 std::to_string(o.frames));
    if (o.framesPerSecond <= 0)
        return;
    // A GIF's frames last whole hundredths of a second, so its rate is only near the one asked.
    const bool gif = o.container == "gif";
    if (!gif && std::fabs(m.frameRate - o.framesPerSecond) > o.framesPerSecond * 1e-3)
        f->Wrong("success, but the movie runs at " + Number(m.frameRate) + " frames a second of " +
                 Number(o.framesPerSecond));
    // A GIF of one frame is a still picture, which the stock muxer shows for a tenth of a second.
    if (gif && o.frames == 1)
        return;
    const double asked = static_cast<double>(o.frames) / o.framesPerSecond;
    const double slack = gif ? 0.01 * static_cast<double>(o.frames) : 0.5 / o.framesPerSecond;
    if (std::fabs(m.videoSeconds - asked) > slack)
        f->Wrong("success, but the pictures last " + Seconds(m.videoSeconds) + " of " +
                 Seconds(asked));
}

// One channel's tone, and that it sounds from the start of the range to its end: `expected`
// sample frames at `rate`. Coding blurs the edges of a tone by up to a period and a few
// milliseconds; a gap or a missing end longer than that is silence where the host gave sound.
void CheckChannel(const std::string& which, const ChannelReading& c, double tone, int rate,
                  double expected, Findings* f)
{
    if (c.firstLoud < 0) {
        f->Wrong("success, but " + which + " is silent where the host gave a tone");
        return;
    }
    if (c.toneShare < kToneShare) {
        f->Wrong("success, but " + which + " carries " + Number(c.frequency, "%.1f") + " Hz, " +
                 Number(100.0 * c.toneShare, "%.0f") + "% of it the " + Number(tone, "%.1f") +
                 " Hz asked");
        return;
    }
    const double edge = rate / tone + rate / 200.0;
    const auto seconds = [&](double samples) { return Seconds(samples / rate); };
    if (double(c.firstLoud) > edge)
        f->Wrong("success, but " + which + " is silent for its first " + seconds(c.firstLoud));
    if (double(c.longestQuiet) > edge)
        f->Wrong("success, but " + which + " falls silent for " + seconds(c.longestQuiet));
    if (double(c.lastLoud) < expected - 1.0 - edge)
        f->Wrong("success, but " + which + " is silent for its last " +
                 seconds(expected - 1.0 - double(c.lastLoud)));
}

// Every sound track against what was asked of it.
void CheckSound(const ExportOutcome& o, Findings* f)
{
    const MovieReading& m = o.movie;
    if (!o.soundAsked) {
        if (!m.tracks.empty())
            f->Wrong("success, but the movie has sound that was not asked for");
        return;
    }
    if (m.tracks.empty()) {
        f->Wrong("success, but the movie has no sound");
        return;
    }
    if (!o.tracks.empty() && m.tracks.size() != o.tracks.size())
        f->Wrong("success, but the movie has " + std::to_string(m.tracks.size()) +
                 " sound tracks of " + std::to_string(o.tracks.size()));
    for (size_t k = 0; k < m.tracks.size(); ++k) {
        const TrackReading& t = m.tracks[k];
        const std::string track = "sound track " + std::to_string(k + 1);
        const int rate = o.soundRate > 0 ? o.soundRate : t.rate;
        if (rate <= 0 || t.rate != rate) {
            f->Wrong("success, but " + track + " has " + std::to_string(t.rate) +
                     " samples a second of " + std::to_string(rate));
            continue;
        }
        const bool aac = t.codec == "aac";
        if (aac != o.aac || (!aac && t.codec.rfind("pcm_", 0) != 0))
            f->Wrong("success, but " + track + " is " + t.codec + " where " +
                     (o.aac ? "AAC" : "PCM") + " was asked");
        // PCM holds exactly the range's samples; AAC ends on a whole packet.
        const double expected = o.seconds * rate;
        const double lowest = std::floor(expected + 1e-6);
        const double highest = std::ceil(expected - 1e-6) + (aac ? kSoundPacket : 0);
        const double got = static_cast<double>(t.samples);
        if (got < lowest || got > highest)
            f->Wrong("success, but " + track + " lasts " + Seconds(got / rate) + " of " +
                     Seconds(o.seconds) + " (" + std::to_string(t.samples) + " samples at " +
                     std::to_string(rate) + ")");
        if (k >= o.tracks.size())
            continue;
        const TrackAsked& asked = o.tracks[k];
        if (t.channels != asked.channels) {
            f->Wrong("success, but " + track + " has " + std::to_string(t.channels) +
                     " channels of " + std::to_string(asked.channels));
            continue;
        }
        if (!asked.layout.empty() && t.layout != asked.layout)
            f->Wrong("success, but " + track + " is labelled " + t.layout + " where " +
                     asked.layout + " was asked");
        for (size_t c = 0; c < t.channel.size() && c < asked.tones.size(); ++c)
            if (asked.tones[c] > 0)
                CheckChannel(track + " channel " + std::to_string(c + 1), t.channel[c],
                             asked.tones[c], rate, expected, f);
    }
}

void CheckMovie(const ExportOutcome& o, Findings* f)
{
    if (o.hadOld && o.oldKept) {
        f->Wrong("success, but the old file is still at the path");
        return;
    }
    if (!o.movie.readable) {
        f->Wrong("success, but no readable movie is at the path");
        return;
    }
    CheckPictures(o, f);
    CheckSound(o, f);
}

// The session log the export owes, or the message that it could not be written at its path.
void CheckSessionLog(const ExportOutcome& o, Findings* f)
{
    const std::string log = o.movieName + ".log";
    bool logThere = false;
    for (const std::string& name : o.names)
        logThere |= name == log;
    bool toldNotWritten = false;
    const std::string notWritten = kLogNotWritten + o.folder + "/" + log;
    for (const std::vector<std::string>* told : {&o.errors, &o.warnings})
        for (const std::string& m : *told)
            toldNotWritten |= m.find(notWritten) != std::string::npos;
    if (logThere || toldNotWritten)
        return;
    if (o.answer == Answer::Success && o.logsAsked)
        f->Wrong("success with logs asked, but no session log " + log);
    if (o.answer == Answer::Failure && !o.answerTells && !o.lastLogWritten)
        f->Wrong("failure, but no session log " + log + " and none in LastLog.txt");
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
    // The AAC layouts of six and eight channels make the fourth an LFE channel, which the encoder
    // low-passes: discrete channels are refused, with PCM or tracks of their own to choose.
    if (r.aac && (r.channelsInATrack == 6 || r.channelsInATrack == 8))
        return "AAC track of 6 or 8 discrete channels";
    // A GIF's frames last whole hundredths of a second (players slow those below two); a movie's
    // time-code track counts its frames in one byte.
    if (r.codec == Codec::Gif && r.framesPerSecond > 50.0 + 1e-9)
        return "GIF above 50 frames a second";
    if (r.codec != Codec::Gif && r.framesPerSecond > 255.0 + 1e-9)
        return "movie above 255 frames a second";
    return std::string();
}

std::string VideoCodecName(Codec c)
{
    switch (c) {
    case Codec::H264:
    case Codec::H264Rgb:
        return "h264";
    case Codec::H265:
        return "hevc";
    case Codec::ProRes:
        return "prores";
    case Codec::Hap:
        return "hap";
    case Codec::Gif:
        return "gif";
    }
    return std::string();
}

std::string ContainerName(Codec c, bool mp4)
{
    return c == Codec::Gif ? "gif" : mp4 ? "mp4" : "mov";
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
    std::vector<std::vector<double>> tones;
    for (const TrackAsked& t : o->tracks)
        tones.push_back(t.tones);
    o->movie = o->pathTaken && !o->oldKept ? ReadMovie(path, tones, o->seconds) : MovieReading();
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
    CheckSessionLog(o, f);
    if (o.answer == Answer::Success) {
        CheckMovie(o, f);
        return;
    }
    if (o.answer == Answer::Failure && !o.injected && o.limit.empty()) {
        std::string posted;
        for (const std::string& e : o.errors)
            posted += " '" + e + "'";
        f->Wrong("failure with nothing injected;" + (posted.empty() ? " no error posted" : posted));
    } else if (o.answer == Answer::Failure && o.errors.empty() && !o.answerTells && !o.cannotTell) {
        // A fault or a limit explains a failure only to a user who hears of it.
        f->Wrong(std::string("failure (") + (o.injected ? "a fault fired" : "limit: " + o.limit) +
                 ") that posted no error");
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
            // names; nothing else does.
            bool named = false;
            if (o.answer == Answer::Failure && o.lastStepFailed)
                for (const std::string& e : o.errors)
                    named |= e.find(o.folder + "/" + name) != std::string::npos;
            if (!named)
                f->Leftover("private folder " + name + " left");
        } else {
            f->Leftover("stray file " + name);
        }
    }
}

void CheckLeaks(Findings* f)
{
    if (__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0)
        f->Imbalance("memory leaked (see the report above)");
}

void ChaosTally::Add(const Findings& f)
{
    ++runs;
    faults += f.faulted;
    unfired += f.unfired;
    cancels += f.cancelled;
    wrong += f.wrong;
    imbalances += f.imbalance;
    leftovers += f.leftover;
}

void ChaosTally::AddCrash()
{
    ++runs;
    ++crashes;
}

std::string ChaosTally::Line() const
{
    const std::pair<const char*, long> counts[] = {
        {"runs", runs},           {"faults", faults},  {"unfired", unfired},
        {"cancels", cancels},     {"wrong", wrong},    {"imbalances", imbalances},
        {"leftovers", leftovers}, {"crashes", crashes}};
    std::string line;
    for (const auto& c : counts)
        line += (line.empty() ? "" : " ") + std::string(c.first) + "=" + std::to_string(c.second);
    return line;
}

std::string FindingsRecord(const Findings& f)
{
    std::string record;
    for (bool bit : {f.faulted, f.unfired, f.cancelled, f.wrong, f.imbalance, f.leftover})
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
        record.compare(record.size() - end.size(), end.size(), end) != 0 || first != kBits ||
        record.find_first_not_of("01") < kBits) {
        *why = "ended before its checks were done";
        return false;
    }
    *f = Findings();
    f->faulted = record[0] == '1';
    f->unfired = record[1] == '1';
    f->cancelled = record[2] == '1';
    f->wrong = record[3] == '1';
    f->imbalance = record[4] == '1';
    f->leftover = record[5] == '1';
    std::istringstream lines(record.substr(first + 1, record.size() - end.size() - first));
    for (std::string line; std::getline(lines, line);)
        f->reasons.push_back(line);
    return true;
}

}  // namespace standin

// fftorlin: the encoder program the exporters drive. It accepts the encoder's full command line,
// turns the options of its own into their stock equivalents and then replaces itself with the
// stock ffmpeg (execv, no shell), so that pipes, exit status and standard error stay the
// encoder's own. Run without arguments it prints its version banner on standard error.
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fftorlinHapFormats.h"
#include "fftorlinOptions.h"
#include "fftorlinPlanarInput.h"

extern char** environ;

namespace {

const char kVersionLine[] = "fftorlin version 4.1-110";
const char kDefaultStock[] = "/usr/bin/ffmpeg";

void Say(const std::string& line)
{
    std::string text = line + "\n";
    // One write per line so that a reader never sees a line cut by another writer.
    if (write(STDERR_FILENO, text.data(), text.size()) < 0) {
        // Nothing sensible is left to do when standard error itself is gone.
    }
}

// The stock program: FFTORLIN_FFMPEG when set, else the system one. Only absolute paths are
// accepted, so the working directory or a search path never decides what runs.
bool StockPath(std::string& path, std::string& error)
{
    const char* env = std::getenv("FFTORLIN_FFMPEG");
    path = (env && *env) ? env : kDefaultStock;
    if (path[0] != '/') {
        error = "FFTORLIN_FFMPEG must name an absolute path: " + path;
        return false;
    }
    return true;
}

// First line the stock program prints for -version, or an empty text when it cannot run.
std::string StockVersion(const std::string& stock)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    char arg0[] = "ffmpeg";
    char arg1[] = "-version";
    char* args[] = {arg0, arg1, nullptr};
    pid_t pid = -1;
    int rc = posix_spawn(&pid, stock.c_str(), &actions, nullptr, args, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        for (;;) {
            ssize_t n = read(fds[0], buf, sizeof buf);
            if (n > 0) {
                out.append(buf, static_cast<size_t>(n));
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    close(fds[0]);
    size_t end = out.find_first_of("\r\n");
    return end == std::string::npos ? out : out.substr(0, end);
}

int Banner()
{
    Say(kVersionLine);
    std::string stock, error;
    if (!StockPath(stock, error)) {
        Say("fftorlin: " + error);
        return 0;
    }
    std::string version = StockVersion(stock);
    if (version.empty())
        Say("fftorlin: stock encoder " + stock + " cannot be run");
    else
        Say("fftorlin: driving " + stock + ": " + version);
    return 0;
}

// Options of this encoder that take a value and never reach the stock program.
bool IsDroppedOption(const std::string& opt)
{
    return opt == "-squish_stats" || opt == "-dxt_encoder" || opt == "-adobe_compat";
}

bool IsVrOption(const std::string& opt) { return opt == "-vr_video" || opt == "-vr_audio"; }

bool EndsWithNoCase(const std::string& text, const std::string& tail)
{
    if (text.size() < tail.size())
        return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[text.size() - tail.size() + i])) !=
            tail[i])
            return false;
    return true;
}

// File-level keys the stock MOV writer stores in its own atoms. It drops every other key unless
// told to write all of them into its key list instead ("use_metadata_tags"), which moves these
// too, XMP out of the atom where readers look for it.
bool IsStockMovKey(const std::string& key)
{
    static const char* const kKeys[] = {"artist",  "title",    "author",   "album",     "date",
                                        "encoder", "comment",  "genre",    "copyright", "make",
                                        "model",   "location", "keywords", "xmp",       "timecode"};
    for (const char* k : kKeys)
        if (key == k)
            return true;
    return false;
}

// Makes the stock MOV writer keep the file-level metadata it would drop (adobe_alpha, say), with
// the other tags left in the form they have without it.
void KeepFileMetadata(std::vector<std::string>& args)
{
    if (args.empty() || !EndsWithNoCase(args.back(), ".mov"))
        return;
    std::string custom;
    bool xmp = false;
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "-metadata" && args[i] != "-metadata:g")
            continue;
        const std::string& pair = args[++i];
        const std::string key = pair.substr(0, pair.find('='));
        if (key == "xmp")
            xmp = true;
        else if (!IsStockMovKey(key))
            custom += (custom.empty() ? "" : ", ") + key;
    }
    if (custom.empty())
        return;
    if (xmp) {
        Say("fftorlin: warning: metadata " + custom +
            " not written: this encoder keeps it only in movies without an XMP packet");
        return;
    }
    // The key list would take the start time code as well, which belongs to the time-code track
    // alone; set on the video stream it makes the same track and no file-level copy.
    for (size_t i = 0; i + 1 < args.size() - 1; ++i) {
        if (args[i] == "-timecode") {
            args[i] = "-metadata:s:v";
            args[i + 1] = "timecode=" + args[i + 1];
        }
    }
    // The last -movflags before the output is the one the writer uses.
    for (size_t i = args.size() - 1; i-- > 0;) {
        if (args[i] == "-movflags" && i + 1 < args.size() - 1) {
            args[i + 1] += "+use_metadata_tags";
            return;
        }
    }
    args.insert(args.end() - 1, {"-movflags", "+use_metadata_tags"});
}

// The stock program reads its inputs on threads of their own only when it has more than one: with
// a single pipe its main thread copies every frame out of the pipe before converting and encoding
// it. An input with no streams (an empty metadata file) gives the pipe its own reader and adds
// nothing to the movie: no stream, no tag, no chapter.
void ReadThePipeOnItsOwnThread(std::vector<std::string>& args)
{
    size_t input = args.size();
    for (size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] != "-i")
            continue;
        if (input != args.size())
            return;  // several inputs are read on threads already
        input = i;
    }
    if (input == args.size() || args[input + 1] != "-")
        return;
    args.insert(args.begin() + static_cast<long>(input) + 2,
                {"-f", "ffmetadata", "-i", "/dev/null"});
}

struct Rewritten {
    std::vector<std::string> args;  // without argument 0
    bool hasReport = false;
    std::string report;  // FFREPORT value
};

bool Rewrite(int argc, char** argv, Rewritten& out, std::string& error)
{
    // The Hap options only mean Hap when the Hap encoder is chosen somewhere on the line.
    bool hap = false;
    for (int i = 1; i + 1 < argc; ++i)
        if (fftorlinIsVideoCodecOption(argv[i]) && std::strcmp(argv[i + 1], "hap_qz") == 0)
            hap = true;

    // The stock ProRes encoder takes its colour tags from the frames, not from the options, so
    // the tags the command asks for are stamped into the bitstream by a filter instead.
    std::string proresColour;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string opt = argv[i];
        if (opt == "-color_primaries" || opt == "-color_trc" || opt == "-colorspace")
            proresColour += (proresColour.empty() ? "" : ":") + opt.substr(1) + "=" + argv[i + 1];
    }

    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        bool own = opt == "-ffreport" || IsDroppedOption(opt) || IsVrOption(opt) ||
                   (hap && opt == "-format");
        if (!own && !(fftorlinIsVideoCodecOption(opt) && i + 1 < argc)) {
            out.args.push_back(opt);
            continue;
        }
        if (i + 1 >= argc) {
            error = "missing argument for option '" + opt.substr(1) + "'";
            return false;
        }
        std::string value = argv[++i];
        if (opt == "-ffreport") {
            out.hasReport = true;
            out.report = value;
        } else if (IsDroppedOption(opt)) {
            // Tuning switches of the original Hap and ProRes encoders; the stock ones need none.
        } else if (IsVrOption(opt)) {
            Say("fftorlin: " + opt + " " + value +
                ": spherical metadata is not written by this encoder");
        } else if (opt == "-format") {
            const std::string written = fftorlinWrittenHapFormat(value);
            if (written != value) {
                Say("fftorlin: warning: " + value + " is not available here, writing " + written +
                    " without alpha");
                value = written;
            }
            out.args.push_back(opt);
            out.args.push_back(value);
        } else {  // video codec option
            out.args.push_back(opt);
            out.args.push_back(value == "hap_qz" ? "hap" : value);
            if (value.compare(0, 6, "prores") == 0 && !proresColour.empty()) {
                out.args.push_back("-bsf:v");
                out.args.push_back("prores_metadata=" + proresColour);
            }
        }
    }
    KeepFileMetadata(out.args);
    ReadThePipeOnItsOwnThread(out.args);
    fftorlinPlanarInput(out.args);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc <= 1)
        return Banner();

    std::string stock, error;
    if (!StockPath(stock, error)) {
        Say("fftorlin: " + error);
        return 1;
    }
    Rewritten rw;
    if (!Rewrite(argc, argv, rw, error)) {
        Say("fftorlin: " + error);
        return 1;
    }
    if (rw.hasReport && setenv("FFREPORT", rw.report.c_str(), 1) != 0) {
        Say(std::string("fftorlin: cannot set FFREPORT: ") + std::strerror(errno));
        return 1;
    }

    std::vector<char*> args;
    args.push_back(const_cast<char*>(stock.c_str()));
    for (std::string& a : rw.args)
        args.push_back(&a[0]);
    args.push_back(nullptr);
    execv(stock.c_str(), args.data());
    Say("fftorlin: cannot run " + stock + ": " + std::strerror(errno));
    return 127;
}

// Projects of the stand-in host: the render queue in a text file, each output module's options as
// the plug-in flattened them.
#include <fstream>
#include <sstream>

#include "saeHost.h"

namespace sae {

namespace {

// First line of a project file; OpenProject compares it exactly, so changing it makes earlier
// saved files unreadable.
constexpr char kMagic[] = "standin-aftereffects-project 1";

// Fields in the file are separated by blanks, so texts that may hold blanks or line breaks are
// written as hex. Empty data becomes "-", because an empty field would vanish and shift the ones
// after it. The two bytes of "AV" become "4156".
std::string Hex(const void* data, size_t size)
{
    if (size == 0)
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

std::string Hex(const std::string& text) { return Hex(text.data(), text.size()); }

// Reverse of Hex: "41" gives 4 * 16 + 1 = 65, the letter A. An odd length or a character outside
// 0-9 and a-f fails, so capital hex digits do too; on such a character, out keeps what was decoded
// before it.
bool Unhex(const std::string& text, std::string* out)
{
    out->clear();
    if (text == "-")
        return true;
    if (text.size() % 2)
        return false;
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    for (size_t i = 0; i < text.size(); i += 2) {
        const int hi = value(text[i]), lo = value(text[i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        *out += static_cast<char>(hi * 16 + lo);
    }
    return true;
}

}  // namespace

// The whole text is built in memory before the file is opened, so options that cannot be flattened
// leave an existing file untouched. The project path changes only on success.
bool Host::SaveProject(const std::string& path, std::string* why)
{
    std::ostringstream text;
    text << kMagic << "\n";
    for (const auto& item : queue_) {
        const Composition& c = item->comp;
        text << "item " << c.width << ' ' << c.height << ' ' << c.rateNum << ' ' << c.rateDen << ' '
             << c.frames << ' ' << c.displayStart.value << ' ' << c.displayStart.scale << ' '
             << c.workAreaStart.value << ' ' << c.workAreaStart.scale << ' ' << c.dropFrame << ' '
             << c.itemId << ' ' << Hex(item->comment) << "\n";
        for (const auto& module : item->modules) {
            // Stays empty for a module without options and is then written as "-", which
            // OpenProject reads back as no options.
            std::vector<unsigned char> flat;
            if (module->options) {
                const A_Err err = FlatOptions(module.get(), &flat);
                if (err != A_Err_NONE) {
                    if (why)
                        *why = "the plug-in could not flatten its options (error " +
                               std::to_string(err) + ")";
                    return false;
                }
            }
            const OutputSettings& s = module->settings;
            // The order of these fields must match the reads in OpenProject. The matte bytes are
            // cast to int because a stream would write an unsigned char as a character, not as a
            // number.
            text << "module " << Hex(module->formatText) << ' ' << Hex(module->infoText) << ' '
                 << s.depth << ' ' << s.premultiplied << ' ' << s.alphaInverted << ' '
                 << int(s.matte[0]) << ' ' << int(s.matte[1]) << ' ' << int(s.matte[2]) << ' '
                 << s.pixelAspect.num << ' ' << s.pixelAspect.den << ' ' << s.fieldType << ' '
                 << s.fieldOrder << ' ' << s.soundRate << ' ' << s.channels << ' ' << s.sampleSize
                 << ' ' << s.encoding << ' ' << s.rowPadding << ' ' << s.audioChunkFrames << ' '
                 << Hex(module->path) << ' ' << Hex(flat.data(), flat.size()) << "\n";
        }
    }
    // Binary mode keeps line ends as a single newline on each platform, so the first line read
    // back equals kMagic.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text.str();
    if (!file.good()) {
        if (why)
            *why = "cannot write " + path;
        return false;
    }
    projectPath_ = path;
    return true;
}

// The first line is checked before the current project is closed, so a file of another kind leaves
// that project open. A bad line further on ends with no project open.
bool Host::OpenProject(const std::string& path, std::string* why)
{
    std::ifstream file(path, std::ios::binary);
    std::string line;
    if (!file || !std::getline(file, line) || line != kMagic) {
        if (why)
            *why = path + " is not a project of the stand-in host";
        return false;
    }
    CloseProject();
    // The item read last; module lines belong to it until the next item line.
    RenderQueueItem* item = nullptr;
    int lineNumber = 1;
    while (std::getline(file, line)) {
        ++lineNumber;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        bool ok = true;
        if (kind == "item") {
            Composition c;
            std::string comment;
            int drop = 0;
            in >> c.width >> c.height >> c.rateNum >> c.rateDen >> c.frames >>
                c.displayStart.value >> c.displayStart.scale >> c.workAreaStart.value >>
                c.workAreaStart.scale >> drop >> c.itemId >> comment;
            c.dropFrame = drop != 0;
            ok = !in.fail();
            if (ok) {
                // The item is queued before its comment is decoded; if that fails, the
                // CloseProject below clears it away.
                item = AddItem(c);
                ok = Unhex(comment, &item->comment);
            }
        } else if (kind == "module" && item) {
            std::string format, info, modulePath, flat;
            OutputSettings s;
            // Read as int, since extracting into an unsigned char would take only the first digit
            // of 255 as a character.
            int premultiplied = 0, inverted = 0, m0 = 0, m1 = 0, m2 = 0;
            in >> format >> info >> s.depth >> premultiplied >> inverted >> m0 >> m1 >> m2 >>
                s.pixelAspect.num >> s.pixelAspect.den >> s.fieldType >> s.fieldOrder >>
                s.soundRate >> s.channels >> s.sampleSize >> s.encoding >> s.rowPadding >>
                s.audioChunkFrames >> modulePath >> flat;
            s.premultiplied = premultiplied != 0;
            s.alphaInverted = inverted != 0;
            s.matte[0] = static_cast<unsigned char>(m0);
            s.matte[1] = static_cast<unsigned char>(m1);
            s.matte[2] = static_cast<unsigned char>(m2);
            std::string formatText, infoText, pathText, bytes;
            // Too few fields or a non-number sets fail; reaching the end of the line right after
            // the last field does not.
            ok = !in.fail() && Unhex(format, &formatText) && Unhex(info, &infoText) &&
                 Unhex(modulePath, &pathText) && Unhex(flat, &bytes);
            if (ok) {
                item->modules.push_back(std::make_unique<OutputModule>());
                OutputModule* module = item->modules.back().get();
                // The module is found again by its format text, as the file stores no index. With
                // a negative index the info text stays as read from the file.
                module->ioIndex = FindModule(formatText);
                module->settings = s;
                module->formatText = formatText;
                module->infoText = infoText;
                module->path = pathText;
                // The flat form is what the output module has until the plug-in makes another.
                if (!bytes.empty()) {
                    // Without a matching module the options are still kept, owned by plug-in id 0.
                    const IOModule* io = IOOf(module);
                    module->options = memory_.NewWithBytes(io ? io->id : 0, "project options",
                                                           bytes.data(), bytes.size());
                }
                if (module->ioIndex >= 0)
                    RefreshInfo(module);
            }
        } else if (!kind.empty()) {
            // Reached for an unknown first word and for a module line before any item; blank lines
            // are skipped.
            ok = false;
        }
        if (!ok) {
            if (why)
                *why = path + ": line " + std::to_string(lineNumber) + " cannot be read";
            // Drops the items already read, so a half-read queue is never left behind.
            CloseProject();
            return false;
        }
    }
    projectPath_ = path;
    return true;
}

}  // namespace sae

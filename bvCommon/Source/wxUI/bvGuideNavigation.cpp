/*
 * Decides whether the guide view may follow an address itself, by splitting it into parts and
 * comparing these with the guide's address and a fixed list. After a few prefix tests, ParseUrl
 * cuts the address into scheme, host, port and path, and NormalisePath resolves the dot segments
 * of the path. UnderAddress parses the base address the same way, so both sides are compared in
 * one normal form. An address that passes no prefix test and cannot be parsed is refused. No state
 * is kept between calls.
 */
#include "bvGuideNavigation.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace {
// Outside services the guide page embeds; they load inside the view.
const char* const kGuideOutsideAddresses[] = {
    "https://www.googletagmanager.com/gtag/js",
    "https://www.youtube.com/embed",
    "https://www.facebook.com/tr",
};

// Works byte by byte. The cast to unsigned char is needed because std::tolower is undefined for
// negative values, which UTF-8 bytes give where char is signed.
std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Lowers s but not prefix, so callers must pass the prefix in lower case.
bool StartsWithNoCase(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && Lower(s.substr(0, prefix.size())) == prefix;
}

// Scheme and host are kept in lower case and the path with its dot segments resolved. The port
// stays -1 when none is given and the scheme is neither http nor https.
struct ParsedUrl {
    std::string scheme;
    std::string host;
    int port = -1;
    std::string path;
};

// Removes "." and ".." segments (also percent-encoded dots), so "/guide/../evil" is not taken for
// a page below "/guide".
std::string NormalisePath(const std::string& raw)
{
    std::string decoded;
    for (size_t i = 0; i < raw.size(); ++i) {
        // Escaped dots are decoded, other escapes stay as written: "/guide/%2E%2e/x" becomes
        // "/guide/../x" here and "/x" below.
        if (raw[i] == '%' && i + 2 < raw.size() && raw[i + 1] == '2' &&
            (raw[i + 2] == 'e' || raw[i + 2] == 'E')) {
            decoded += '.';
            i += 2;
        } else {
            decoded += raw[i];
        }
    }
    std::vector<std::string> segments;
    // Starts behind the leading slash, which ParseUrl guarantees. Empty segments are kept:
    // "/guide/" yields "guide" and "", and joining them puts the closing slash back.
    size_t start = 1;
    while (start <= decoded.size()) {
        size_t end = decoded.find('/', start);
        if (end == std::string::npos)
            end = decoded.size();
        const std::string segment = decoded.substr(start, end - start);
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        start = end + 1;
    }
    std::string path;
    for (const std::string& segment : segments)
        path += "/" + segment;
    // A path ending in "/", "/." or "/.." names a folder; keep its closing "/".
    auto endsWith = [&decoded](const char* tail) {
        const size_t n = std::strlen(tail);
        return decoded.size() >= n && decoded.compare(decoded.size() - n, n, tail) == 0;
    };
    const bool dirLike = decoded.size() > 1 && (endsWith("/") || endsWith("/.") || endsWith("/.."));
    if (path.empty())
        return "/";
    if (dirLike && path.back() != '/')
        path += '/';
    return path;
}

// Returns false at the first malformed part. By then out may be partly filled, so use it only
// after true.
bool ParseUrl(const std::string& text, ParsedUrl& out)
{
    const size_t sep = text.find("://");
    if (sep == std::string::npos || sep == 0)
        return false;
    out.scheme = Lower(text.substr(0, sep));
    for (char c : out.scheme) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    const std::string rest = text.substr(sep + 3);
    const size_t authEnd = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, authEnd);
    // Browsers read a backslash in a web address as a slash and would end the host there, so the
    // host found here could differ from the one loaded.
    if (authority.find('\\') != std::string::npos)
        return false;
    const size_t at = authority.rfind('@');
    if (at != std::string::npos)
        authority = authority.substr(at + 1);

    std::string portText;
    // A bracketed IPv6 host contains colons itself, so the port is looked for behind the bracket:
    // "[::1]:8080" gives host "[::1]" and port 8080.
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        out.host = authority.substr(0, close + 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':')
                return false;
            portText = after.substr(1);
        }
    } else {
        const size_t colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            portText = authority.substr(colon + 1);
    }
    out.host = Lower(out.host);
    if (out.host.empty())
        return false;

    // Filling in the default port makes an https address without a port equal to the same one with
    // ":443".
    if (portText.empty()) {
        out.port = out.scheme == "http" ? 80 : out.scheme == "https" ? 443 : -1;
    } else {
        // Five digits give at most 99999, so the sum below cannot overflow an int before the range
        // test.
        if (portText.size() > 5)
            return false;
        int port = 0;
        for (char c : portText) {
            if (c < '0' || c > '9')
                return false;
            port = port * 10 + (c - '0');
        }
        if (port > 65535)
            return false;
        out.port = port;
    }

    std::string path = authEnd == std::string::npos ? std::string() : rest.substr(authEnd);
    path = path.substr(0, path.find_first_of("?#"));
    if (path.empty())
        path = "/";
    out.path = NormalisePath(path);
    return true;
}

// Same site and the path equal to the base path or below it on a segment boundary.
bool UnderAddress(const ParsedUrl& url, const std::string& base)
{
    ParsedUrl b;
    if (!ParseUrl(base, b))
        return false;
    if (url.scheme != b.scheme || url.host != b.host || url.port != b.port)
        return false;
    if (url.path == b.path)
        return true;
    // A base path with a closing slash already ends on a segment boundary, so a plain prefix test
    // is enough. Without one, the next character must be a slash: "/guide" covers "/guide/a" but
    // not "/guidebook".
    if (!b.path.empty() && b.path.back() == '/')
        return url.path.compare(0, b.path.size(), b.path) == 0;
    return url.path.size() > b.path.size() && url.path.compare(0, b.path.size(), b.path) == 0 &&
           url.path[b.path.size()] == '/';
}

}  // namespace

bool bvGuideNavigationAllowed(const wxString& urlText, const wxString& guideText)
{
    const std::string url = urlText.utf8_string();
    if (StartsWithNoCase(url, "res://") || StartsWithNoCase(url, "javascript:"))
        return true;
    if (StartsWithNoCase(url, "about:blank")) {
        // 11 is the length of "about:blank". A longer word such as "about:blankpage" falls through
        // and is refused by ParseUrl, having no "://".
        const std::string tail = url.substr(11);
        if (tail.empty() || tail[0] == '#' || tail[0] == '?')
            return true;
    }

    ParsedUrl parsed;
    if (!ParseUrl(url, parsed))
        return false;

    std::string guide = guideText.utf8_string();
    // The fragment is cut so that links to other places in the guide still match. If the guide is
    // "about:blank", UnderAddress cannot parse it and the outside list decides.
    guide = guide.substr(0, guide.find('#'));
    if (!guide.empty() && UnderAddress(parsed, guide))
        return true;
    for (const char* outside : kGuideOutsideAddresses) {
        if (UnderAddress(parsed, outside))
            return true;
    }
    return false;
}

bool bvIsWebAddress(const wxString& url)
{
    const std::string text = url.utf8_string();
    return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

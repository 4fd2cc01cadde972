/*
 * Looks up parameters and headers of a received request and cuts its path into decoded segments.
 * The lookups return copies, and an empty text for an absent name, so only the has_ tests tell
 * absent from empty. path_segments splits the raw path first and hands each piece to
 * percent_decode, which refuses nothing.
 */
#include "incoming_request.h"

#include <strings.h>

namespace devserver {

std::string IncomingRequest::param(const std::string& name) const {
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

std::string IncomingRequest::header(const std::string& name) const {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
    }
    return {};
}

bool IncomingRequest::has_header(const std::string& name) const {
    for (const auto& entry : headers) {
        if (strcasecmp(entry.first.c_str(), name.c_str()) == 0) return true;
    }
    return false;
}

namespace {
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string percent_decode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Both digits must lie inside the text, so a final "%4" is copied as it stands; "%2F"
        // gives 2 * 16 + 15 = 47, a "/".
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::vector<std::string> path_segments(const std::string& raw_path) {
    std::vector<std::string> segments;
    std::size_t start = raw_path.empty() || raw_path[0] != '/' ? 0 : 1;
    while (start <= raw_path.size()) {
        const auto slash = raw_path.find('/', start);
        const auto end = slash == std::string::npos ? raw_path.size() : slash;
        // Decoding after the split keeps an encoded slash inside its segment: "/o/a%2Fb" gives "o"
        // and "a/b". A trailing slash or an empty path yields an empty last segment.
        segments.push_back(percent_decode(raw_path.substr(start, end - start)));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return segments;
}

}  // namespace devserver

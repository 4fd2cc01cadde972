/*
 * Takes a request address apart with libcurl's URL parser and decides from its scheme and host
 * whether a request may go there. parse_url_target fills the UrlTarget, reading each part through
 * url_part, and scheme_problem judges that result, asking is_loopback_host when the scheme is
 * http. percent_encode is independent of both and prepares text for use inside an address. The
 * functions share no state.
 */
#include "cloud/url_target.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace cloud {
namespace {

struct UrlDeleter {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
struct CurlTextDeleter {
    void operator()(char* p) const { curl_free(p); }
};

// libcurl allocates the returned text and the caller must release it with curl_free, so the
// pointer is owned before the copy is made. With flags 0 a port missing from the address is
// reported as an error instead of the scheme's default, and so arrives here as no value.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(url, part, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
    std::unique_ptr<char, CurlTextDeleter> owned(raw);
    return std::string(raw);
}

std::string lower_ascii(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool is_loopback_ipv4(std::string_view host) {
    int parts = 0;
    std::size_t i = 0;
    int first = -1;
    // The loop also runs once at the end of the text, so that a trailing dot as in "127.0.0.1."
    // finds an empty part and is refused.
    while (i <= host.size()) {
        std::size_t start = i;
        int value = 0;
        while (i < host.size() && std::isdigit(static_cast<unsigned char>(host[i]))) {
            value = value * 10 + (host[i] - '0');
            // A value above 255 or a fourth digit ends the parse at once, which also keeps `value`
            // from overflowing on a long run of digits.
            if (value > 255 || i - start >= 3) return false;
            ++i;
        }
        if (i == start) return false;
        if (parts == 0) first = value;
        ++parts;
        if (i == host.size()) break;
        if (host[i] != '.') return false;
        ++i;
    }
    return parts == 4 && first == 127;
}

}  // namespace

std::string percent_encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        // Where char is signed, bytes from 0x80 on are negative and would index outside kHex.
        // Example: "ä" is C3 A4 in UTF-8 and becomes "%C3%A4".
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string UrlTarget::label() const { return port.empty() ? host : host + ":" + port; }

std::optional<UrlTarget> parse_url_target(const std::string& url) {
    std::unique_ptr<CURLU, UrlDeleter> handle(curl_url());
    // No flag lets libcurl assume a scheme, so an address without one is refused here.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto scheme = url_part(handle.get(), CURLUPART_SCHEME);
    auto host = url_part(handle.get(), CURLUPART_HOST);
    if (!scheme || !host || host->empty()) return std::nullopt;
    UrlTarget target;
    target.scheme = lower_ascii(*scheme);
    target.host = *host;
    target.port = url_part(handle.get(), CURLUPART_PORT).value_or("");
    target.has_query_or_fragment = url_part(handle.get(), CURLUPART_QUERY).has_value() ||
                                   url_part(handle.get(), CURLUPART_FRAGMENT).has_value();
    return target;
}

bool is_loopback_host(std::string_view host) {
    const std::string h = lower_ascii(std::string(host));
    return h == "localhost" || h == "[::1]" || h == "::1" || is_loopback_ipv4(h);
}

std::optional<std::string> scheme_problem(const UrlTarget& target) {
    // The comparison is exact and relies on parse_url_target having put the scheme in lower case.
    if (target.scheme == "https") return std::nullopt;
    if (target.scheme == "http") {
        if (is_loopback_host(target.host)) return std::nullopt;
        return "Unverschlüsseltes http:// ist nur zum eigenen Rechner erlaubt "
               "(127.0.0.1, localhost, ::1), nicht zu " +
               target.host + ". Bitte https:// verwenden.";
    }
    return "Nicht unterstütztes Protokoll „" + target.scheme + "“: nur https:// ist erlaubt.";
}

}  // namespace cloud

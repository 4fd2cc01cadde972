#pragma once
// What a request address names, whether the program may send to it, and how text goes
// into one.

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// RFC 3986 unreserved characters stay, every other UTF-8 byte becomes %XX.
std::string percent_encode(const std::string& text);

struct UrlTarget {
    std::string scheme;  // lower case
    std::string host;    // an IPv6 address in brackets
    std::string port;    // empty unless given
    bool has_query_or_fragment = false;

    // "host" or "host:port", for messages: never the path or query, which may hold the key.
    std::string label() const;
};

// No value when the address cannot be read.
std::optional<UrlTarget> parse_url_target(const std::string& url);

// 127.0.0.0/8, localhost and ::1.
bool is_loopback_host(std::string_view host);

// A German message when the target may not be requested: only https, or http to a
// loopback host, so that a password never crosses a network in the clear.
std::optional<std::string> scheme_problem(const UrlTarget& target);

}  // namespace cloud

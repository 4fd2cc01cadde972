/*
 * Keeps received requests in the order they were recorded and renders them as JSON, with bodies in
 * base64 so that any byte survives. Recording, clearing and rendering share one mutex, so they may
 * be called from several threads.
 */
#include "request_log.h"

namespace devserver {

std::string base64_encode(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        // Three bytes form 24 bits, read off in groups of six: "Man" is 0x4D616E, groups 19, 22, 5
        // and 46, "TWFu". Without the casts a byte from 0x80 up could sign-extend over its
        // neighbours.
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left; "=" fills the group to four characters: "M" gives "TQ==", "Ma"
    // gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void RequestLog::record(const IncomingRequest& request) {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
}

void RequestLog::clear() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

nlohmann::ordered_json RequestLog::to_json() const {
    // Held for the whole rendering, as a concurrent record could reallocate the vector under the
    // loop.
    std::lock_guard lock(mutex_);
    auto out = nlohmann::ordered_json::array();
    for (const auto& r : requests_) {
        auto headers = nlohmann::ordered_json::array();
        for (const auto& [name, value] : r.headers) headers.push_back({name, value});
        // Header values and paths may hold any byte; the log must stay valid JSON.
        out.push_back({{"method", r.method},
                       {"path", r.raw_path},
                       {"query", r.raw_query},
                       {"headers", std::move(headers)},
                       {"body_base64", base64_encode(r.body)}});
    }
    return out;
}

}  // namespace devserver

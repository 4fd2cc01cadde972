/*
 * Computes the MD5 of content as base64 text and picks the same kind of text out of a hash header,
 * so that the two can be compared as strings.
 */
#include "cloud/content_md5.h"

#include <openssl/evp.h>

#include <array>

#include "cloud/cloud_error.h"

namespace cloud {
namespace {

std::string base64(const unsigned char* data, std::size_t size) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four digits for each started group of three bytes: a 16-byte digest gives (16 + 2) / 3 * 4 =
    // 24 characters.
    out.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        // Bytes past the end count as zero. With 16 bytes the last group holds one byte, so it
        // yields two digits and "==".
        const unsigned value = (unsigned(data[i]) << 16) | (i + 1 < size ? unsigned(data[i + 1]) << 8 : 0u) |
                               (i + 2 < size ? unsigned(data[i + 2]) : 0u);
        out += kDigits[(value >> 18) & 63];
        out += kDigits[(value >> 12) & 63];
        out += i + 1 < size ? kDigits[(value >> 6) & 63] : '=';
        out += i + 2 < size ? kDigits[value & 63] : '=';
    }
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::string md5_base64(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_md5(), nullptr) != 1) {
        throw ServiceError("Die Prüfsumme eines Fotos ließ sich nicht berechnen.");
    }
    return base64(digest.data(), length);
}

std::string md5_of_goog_hash(std::string_view header_value) {
    while (!header_value.empty()) {
        // Base64 has no comma, so splitting here cannot cut a value. Without a comma, substr takes
        // the whole rest and the loop ends after this part.
        const auto comma = header_value.find(',');
        const std::string_view part = trimmed(header_value.substr(0, comma));
        if (part.starts_with("md5=")) return std::string(part.substr(4));
        if (comma == std::string_view::npos) break;
        header_value.remove_prefix(comma + 1);
    }
    return {};
}

}  // namespace cloud

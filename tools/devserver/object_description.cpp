#include "object_description.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

namespace devserver {
namespace {

constexpr const char* kMetageneration = "1";
constexpr const char* kStorageClass = "STANDARD";

// toSerializedDate of the emulator's metadata.js: 2024-05-06T07:08:09.123Z.
std::string serialized_date(std::int64_t microseconds) {
    const std::time_t seconds = static_cast<std::time_t>(microseconds / 1'000'000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>((microseconds / 1000) % 1000));
    return text;
}

// generateETag of metadata.js: the SHA-1 of "generation/metageneration" in base64, less its
// last character.
std::string etag_of(std::int64_t generation) {
    std::string etag = sha1_base64(std::to_string(generation) + "/" + kMetageneration);
    if (!etag.empty()) etag.pop_back();
    return etag;
}

// The emulator gives each object a random UUID as its download token; here it is derived
// from the object's name, so that it stays the same for the life of the file.
std::string download_token_of(const ObjectDescription& object) {
    static constexpr char kHex[] = "0123456789abcdef";
    const std::string digest = sha1_base64(object.bucket + "/" + object.name);
    std::string token;
    for (std::size_t i = 0; !digest.empty() && token.size() < 36; ++i) {
        if (token.size() == 8 || token.size() == 13 || token.size() == 18 || token.size() == 23) token += '-';
        token += kHex[(static_cast<unsigned char>(digest[i % digest.size()]) + i / digest.size()) % 16];
    }
    return token;
}

}  // namespace

std::int64_t GenerationBook::generation_of(const std::filesystem::path& file, std::int64_t modified_us,
                                           const std::string& md5_base64) {
    std::lock_guard lock(mutex_);
    auto& [generation, md5] = given_[file];
    if (modified_us > generation) {
        generation = modified_us;
    } else if (md5 != md5_base64) {
        ++generation;
    }
    md5 = md5_base64;
    return generation;
}

std::optional<ObjectDescription> describe_object(const std::filesystem::path& file, const std::string& name,
                                                 const std::string& bucket, GenerationBook& generations) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    auto hashes = hashes_of_file(file);
    if (!hashes) return std::nullopt;
    const std::int64_t modified_us = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000 +
                                     info.st_mtim.tv_nsec / 1000;
    ObjectDescription object;
    object.name = name;
    object.bucket = bucket;
    object.size = static_cast<std::uint64_t>(info.st_size);
    object.generation = generations.generation_of(file, modified_us, hashes->md5_base64);
    object.updated = serialized_date(modified_us);
    object.content_type = content_type_of(name);
    object.hashes = std::move(*hashes);
    return object;
}

nlohmann::ordered_json object_metadata(const ObjectDescription& object) {
    // In the order OutgoingFirebaseMetadata sets them; the numbers are texts, as there.
    // contentLanguage and cacheControl are left out as the emulator leaves them out when
    // unset. An object uploaded through Firebase carries its download token in its custom
    // metadata, which the emulator moves to "downloadTokens", leaving "metadata" empty.
    // "crc32c" is in the service's form (base64, big-endian), not the emulator's decimal.
    return {{"name", object.name},
            {"bucket", object.bucket},
            {"generation", std::to_string(object.generation)},
            {"metageneration", kMetageneration},
            {"contentType", object.content_type},
            {"timeCreated", object.updated},
            {"updated", object.updated},
            {"storageClass", kStorageClass},
            {"size", std::to_string(object.size)},
            {"md5Hash", object.hashes.md5_base64},
            {"crc32c", object.hashes.crc32c_base64},
            {"etag", etag_of(object.generation)},
            {"downloadTokens", download_token_of(object)},
            {"contentEncoding", "identity"},
            {"contentDisposition", "inline"},
            {"metadata", nlohmann::ordered_json::object()}};
}

std::vector<std::pair<std::string, std::string>> media_headers(const ObjectDescription& object) {
    const std::string file_name = object.name.substr(object.name.rfind('/') + 1);
    // sendFileBytes also sets Content-Encoding and Cache-Control, both empty for an object
    // stored without them; empty headers are left out here.
    return {{"Accept-Ranges", "bytes"},
            {"Content-Disposition", "inline; filename*=" + rfc5987_encode(file_name)},
            {"ETag", etag_of(object.generation)},
            {"x-goog-generation", std::to_string(object.generation)},
            {"x-goog-metadatageneration", kMetageneration},
            {"x-goog-storage-class", kStorageClass},
            {"x-goog-hash", "crc32c=" + object.hashes.crc32c_base64 + ",md5=" + object.hashes.md5_base64}};
}

std::string content_type_of(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "webp") return "image/webp";
    if (ext == "json") return "application/json";
    return "application/octet-stream";
}

std::string rfc5987_encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          std::string_view("-_.!~|`^").find(ch) != std::string_view::npos;
        if (kept) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace devserver

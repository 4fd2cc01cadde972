#pragma once
// What the storage service tells of one stored object: its metadata reply and the headers
// of its download, as the storage emulator of firebase-tools 15 forms them
// (lib/emulator/storage/metadata.js OutgoingFirebaseMetadata, apis/shared.js sendFileBytes).
// Everything is read from the file anew on each request: tests change files while the
// server runs.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content_hash.h"

namespace devserver {

struct ObjectDescription {
    std::string name;
    std::string bucket;
    std::uint64_t size = 0;
    std::int64_t generation = 0;  // microseconds since 1970, as the service counts them
    std::string updated;          // RFC 3339 UTC with milliseconds
    std::string content_type;
    ContentHashes hashes;
};

// Hands out generations: an object's file modification time in microseconds, raised past
// the last one given for the same file whenever its bytes changed within one tick of the
// file system's clock, so that a changed object never keeps its generation.
class GenerationBook {
public:
    std::int64_t generation_of(const std::filesystem::path& file, std::int64_t modified_us,
                               const std::string& md5_base64);

private:
    std::mutex mutex_;
    std::map<std::filesystem::path, std::pair<std::int64_t, std::string>> given_;
};

// None when the file cannot be read.
std::optional<ObjectDescription> describe_object(const std::filesystem::path& file, const std::string& name,
                                                 const std::string& bucket, GenerationBook& generations);

// The reply to GET /v0/b/{bucket}/o/{name} without alt=media.
nlohmann::ordered_json object_metadata(const ObjectDescription& object);

// The headers of a media download, the whole object's hashes in "x-goog-hash" also when
// only a range of it is sent.
std::vector<std::pair<std::string, std::string>> media_headers(const ObjectDescription& object);

// The content type the devserver gives a file, by its extension.
std::string content_type_of(const std::string& name);

// encodeURIComponent as the emulator's rfc.js adjusts it for RFC 5987 (filename*=).
std::string rfc5987_encode(const std::string& text);

}  // namespace devserver

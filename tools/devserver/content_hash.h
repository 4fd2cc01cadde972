#pragma once
// The checksums the storage service gives each object: "md5Hash", the base64 text of the
// binary MD5 of its content, and "crc32c", the base64 text of its CRC32C (Castagnoli) in
// big-endian byte order. Both go out in an object's metadata and, together, in the
// "x-goog-hash" header of its download.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

struct ContentHashes {
    std::string md5_base64;
    std::string crc32c_base64;
};

// Both read in one pass over the file; none when it cannot be read.
std::optional<ContentHashes> hashes_of_file(const std::filesystem::path& file);

// The CRC32C of `bytes`, continuing from `crc` (0 for a fresh start).
std::uint32_t crc32c(std::string_view bytes, std::uint32_t crc = 0);

// The base64 text of the binary SHA-1 of `text`.
std::string sha1_base64(std::string_view text);

}  // namespace devserver

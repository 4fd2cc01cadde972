#pragma once
// The checksum the storage service gives each object: "md5Hash", the base64 text of the
// binary MD5 of its content.

#include <filesystem>
#include <optional>
#include <string>

namespace devserver {

// None when the file cannot be read.
std::optional<std::string> md5_base64_of_file(const std::filesystem::path& file);

}  // namespace devserver

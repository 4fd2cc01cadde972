#pragma once
// The MD5 of content as the storage service states it: the base64 text of the 16-byte
// digest ("md5Hash" of an object's metadata, "md5=" of a download's x-goog-hash).

#include <string>
#include <string_view>

namespace cloud {

// Base64 (RFC 4648, with padding) of the MD5 digest of `bytes`.
std::string md5_base64(std::string_view bytes);

// The "md5=" value of one x-goog-hash header's value ("crc32c=…,md5=…", or "md5=…"
// alone), empty when it names none.
std::string md5_of_goog_hash(std::string_view header_value);

}  // namespace cloud

#pragma once
// The storage service's requests: its own authorisation scheme, no "Content-Type".

#include <string>

#include "cloud/cloud_settings.h"
#include "cloud/http_transfer.h"

namespace cloud {

// An object's metadata is a small JSON object; a reply far beyond that is no metadata.
inline constexpr std::size_t kMaxMetadataBytes = std::size_t{1} << 20;

// `max_body_bytes`: kMaxJsonReplyBytes for a listing, kMaxPhotoBytes for an object's
// content, kMaxMetadataBytes for its metadata.
HttpRequest storage_request(const std::string& url, const std::string& token, int timeout_seconds,
                            std::size_t max_body_bytes);

// The address of one object's content, and of its metadata.
std::string object_media_url(const CloudSettings& settings, const std::string& object_name);
std::string object_metadata_url(const CloudSettings& settings, const std::string& object_name);

// The reply itself, or for a status outside 200-299 the storage refusal of
// cloud/service_refusal.h (HttpError when it names no code).
HttpResponse checked_storage_reply(HttpResponse response);

// The content of a checked reply. When the reply states the content's MD5 (x-goog-hash)
// and the bytes do not have it, they arrived damaged: CorruptDownload.
std::string checked_content(HttpResponse response, const std::string& object_name);

}  // namespace cloud

#pragma once
// The storage service's requests: its own authorisation scheme, no "Content-Type".

#include <string>

#include "cloud/cloud_settings.h"
#include "cloud/http_transfer.h"

namespace cloud {

// `max_body_bytes`: kMaxJsonReplyBytes for a listing, kMaxPhotoBytes for an object.
HttpRequest storage_request(const std::string& url, const std::string& token, int timeout_seconds,
                            std::size_t max_body_bytes);

// The address of one object's content.
std::string object_media_url(const CloudSettings& settings, const std::string& object_name);

// The reply itself, or for a status outside 200-299 the storage refusal of
// cloud/service_refusal.h (HttpError when it names no code).
HttpResponse checked_storage_reply(HttpResponse response);

}  // namespace cloud

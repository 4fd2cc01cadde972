#include "cloud/photo_storage.h"

#include <charconv>

#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/reply_json.h"
#include "cloud/service_refusal.h"
#include "cloud/storage_request.h"
#include "cloud/url_target.h"

namespace cloud {
namespace {

std::string objects_url(const CloudSettings& settings) {
    return settings.storage_endpoint + "/v0/b/" + settings.BUCKET + "/o";
}

HttpResponse storage_get(const std::string& url, const std::string& token, int timeout_seconds,
                         std::size_t max_body_bytes) {
    return checked_storage_reply(perform(storage_request(url, token, timeout_seconds, max_body_bytes)));
}

// The service writes the size as a decimal text.
std::optional<std::uint64_t> listed_size(const json& item) {
    const auto it = item.find("size");
    if (it == item.end() || !it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The object name of one listing item, or why it has none.
ListedPhoto listed_photo(const json& item) {
    const auto it = item.is_object() ? item.find("name") : item.end();
    if (it == item.end()) return {{}, "Eintrag der Fotoliste ohne \"name\".", {}, {}};
    if (!it->is_string()) return {{}, "Eintrag der Fotoliste mit ungültigem \"name\".", {}, {}};
    ListedPhoto photo{it->get<std::string>(), {}, listed_size(item), {}};
    if (const auto hash = item.find("md5Hash"); hash != item.end() && hash->is_string()) {
        photo.md5_base64 = hash->get<std::string>();
    }
    return photo;
}

// The photo strip needs the names only; the download asks for the sizes as well, and a
// mirror for the checksums too.
const char* field_mask(PhotoListingUse use) {
    switch (use) {
        case PhotoListingUse::strip: return "items(name)";
        case PhotoListingUse::download: return "items(name,size)";
        case PhotoListingUse::mirror: return "items(name,size,md5Hash)";
    }
    return "items(name)";
}

// Every page of one project's photo listing, each fetched by `get(url)`.
template <class Get>
PhotoListing list_pages(const CloudSettings& settings, const std::string& uid, const std::string& proj_name,
                        PhotoListingUse use, Get&& get) {
    const std::string address = objects_url(settings) + "?prefix=" + percent_encode(photo_prefix(uid, proj_name)) +
                                "&fields=" + field_mask(use) + ",nextPageToken";
    PhotoListing listing;
    read_every_page("Der Fotospeicher", address, "&pageToken=", [&](const std::string& url) -> std::string {
        const json reply = parse_reply_json(get(url).body);
        require_object(reply);
        if (const auto it = reply.find("items"); it != reply.end()) {
            if (!it->is_array()) throw ServiceError("Antwort mit ungültigem \"items\".");
            for (const json& item : *it) listing.items.push_back(listed_photo(item));
        }
        const auto next = reply.find("nextPageToken");
        if (next == reply.end() || !next->is_string()) return {};
        return next->get<std::string>();
    });
    return listing;
}

}  // namespace

// Storage authorises with its own scheme and gets no "Content-Type".
HttpRequest storage_request(const std::string& url, const std::string& token, int timeout_seconds,
                            std::size_t max_body_bytes) {
    HttpRequest request;
    request.url = url;
    request.timeout_seconds = timeout_seconds;
    request.max_body_bytes = max_body_bytes;
    request.headers.push_back("Authorization: Firebase " + token);
    return request;
}

std::string object_media_url(const CloudSettings& settings, const std::string& object_name) {
    return objects_url(settings) + "/" + percent_encode(object_name) + "?alt=media";
}

HttpResponse checked_storage_reply(HttpResponse response) {
    if (response.status < 200 || response.status > 299) {
        throw_refusal(RefusingService::storage, response.status, std::move(response.body),
                      std::move(response.retry_after));
    }
    return response;
}

std::string photo_prefix(const std::string& uid, const std::string& proj_name) {
    std::string project_path = proj_name;
    for (char& c : project_path) {
        if (c == ' ') c = '_';
    }
    return "users/" + uid + "/" + project_path + "/scan_photos/";
}

std::vector<std::string> PhotoListing::names_before_unnamed() const {
    std::vector<std::string> names;
    for (const ListedPhoto& item : items) {
        if (!item.problem.empty()) break;
        names.push_back(item.name);
    }
    return names;
}

void PhotoListing::throw_if_unnamed() const {
    for (const ListedPhoto& item : items) {
        if (!item.problem.empty()) throw ServiceError(item.problem);
    }
}

PhotoListing list_scan_photos(const CloudSettings& settings, const std::string& uid, const std::string& token,
                              const std::string& proj_name, PhotoListingUse use, int timeout_seconds) {
    return list_pages(settings, uid, proj_name, use, [&](const std::string& url) {
        return storage_get(url, token, timeout_seconds, kMaxJsonReplyBytes);
    });
}

PhotoListing list_scan_photos(Session& session, const std::string& proj_name, PhotoListingUse use,
                              int timeout_seconds) {
    return list_pages(session.settings(), session.uid(), proj_name, use, [&](const std::string& url) {
        return with_renewal(session, [&](const std::string& token) {
            return storage_get(url, token, timeout_seconds, kMaxJsonReplyBytes);
        });
    });
}

std::string download_scan_photo(const CloudSettings& settings, const std::string& object_name, const std::string& token,
                                int timeout_seconds) {
    return storage_get(object_media_url(settings, object_name), token, timeout_seconds, kMaxPhotoBytes).body;
}

std::string download_scan_photo(Session& session, const std::string& object_name, int timeout_seconds) {
    const std::string url = object_media_url(session.settings(), object_name);
    return with_renewal(session, [&](const std::string& token) {
        return storage_get(url, token, timeout_seconds, kMaxPhotoBytes).body;
    });
}

}  // namespace cloud

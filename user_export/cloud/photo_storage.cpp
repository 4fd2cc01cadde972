#include "cloud/photo_storage.h"

#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/photo_listing_reader.h"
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

// Every page of one project's photo listing, each fetched by `get(url, max_body_bytes)`.
template <class Get>
PhotoListing list_pages(const CloudSettings& settings, const std::string& uid, const std::string& proj_name,
                        PhotoListingUse use, Get&& get) {
    const std::string address = objects_url(settings) + "?prefix=" + percent_encode(photo_prefix(uid, proj_name)) +
                                "&fields=" + field_mask(use) + ",nextPageToken";
    PhotoListing listing;
    read_every_page(
        "Der Fotospeicher", address, "&pageToken=",
        [&](const std::string& url, std::size_t max_body_bytes) {
            const std::string body = get(url, max_body_bytes).body;
            return ListingPage{read_photo_listing_page(body, listing), body.size()};
        },
        kMaxJsonReplyBytes);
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
    // A photo may take longer than a listing page.
    if (max_body_bytes == kMaxPhotoBytes) request.deadline_seconds = kPhotoDeadlineSeconds;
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

std::size_t PhotoListing::unnamed() const {
    std::size_t count = 0;
    for (const ListedPhoto& item : items) count += item.problem != NameProblem::none ? 1 : 0;
    return count;
}

std::vector<std::string> PhotoListing::names_before_unnamed() const {
    std::vector<std::string> names;
    for (const ListedPhoto& item : items) {
        if (item.problem != NameProblem::none) break;
        names.push_back(item.name);
    }
    return names;
}

std::string PhotoListing::unnamed_text() const {
    const std::size_t count = unnamed();
    if (count == 0) return {};
    return "Die Fotoliste enthält " + std::to_string(count) + (count == 1 ? " Eintrag" : " Einträge") +
           " ohne gültigen \"name\".";
}

void PhotoListing::throw_if_unnamed() const {
    if (const std::string text = unnamed_text(); !text.empty()) throw ServiceError(text);
}

PhotoListing list_scan_photos(Session& session, const std::string& proj_name, PhotoListingUse use,
                              int timeout_seconds) {
    session.begin_operation();
    return list_pages(session.settings(), session.uid(), proj_name, use,
                      [&](const std::string& url, std::size_t max_body_bytes) {
                          return with_renewal(session, [&](const std::string& token) {
                              return storage_get(url, token, timeout_seconds, max_body_bytes);
                          });
                      });
}

std::string download_scan_photo(Session& session, const std::string& object_name, int timeout_seconds) {
    session.begin_operation();
    const std::string url = object_media_url(session.settings(), object_name);
    return with_renewal(session, [&](const std::string& token) {
        return storage_get(url, token, timeout_seconds, kMaxPhotoBytes).body;
    });
}

}  // namespace cloud

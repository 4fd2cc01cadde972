/*
 * Builds the storage service's URLs and requests, and lists, downloads and describes a project's
 * photos with them. Each call that goes to the network opens one operation of the session, then
 * sends its requests inside with_renewal, which hands it the token to use. A reply's status is
 * checked before its body is read. Listing pages are gathered in one PhotoListing, which can tell
 * how many of its entries lack a valid name and leaves it to the caller whether that is an error.
 */
#include "cloud/photo_storage.h"

#include <charconv>

#include "cloud/content_md5.h"
#include "cloud/http_transfer.h"
#include "cloud/quoted_text.h"
#include "cloud/listing_pages.h"
#include "cloud/photo_listing_reader.h"
#include "cloud/reply_json.h"
#include "cloud/service_refusal.h"
#include "cloud/storage_request.h"
#include "cloud/url_target.h"

namespace cloud {
namespace {

// A file name from outside inside a message, at most this long.
constexpr std::size_t kShownNameLength = 200;

// Ends without a slash, because a listing goes on with "?" and a single object with "/" and its
// name.
std::string objects_url(const CloudSettings& settings) {
    return settings.storage_endpoint + "/v0/b/" + settings.BUCKET + "/o";
}

HttpResponse storage_get(const std::string& url, const std::string& token, int timeout_seconds,
                         std::size_t max_body_bytes) {
    return checked_storage_reply(perform(storage_request(url, token, timeout_seconds, max_body_bytes)));
}

// The photo strip needs the names only; the download asks for the sizes as well.
const char* field_mask(PhotoListingUse use) {
    // A member left out of the mask reads like one the service does not know: without "size" in
    // it, an item's size stays empty.
    return use == PhotoListingUse::download ? "items(name,size)" : "items(name)";
}

// Every page of one project's photo listing, each fetched by `get(url, max_body_bytes)`.
template <class Get>
PhotoListing list_pages(const CloudSettings& settings, const std::string& uid, const std::string& proj_name,
                        PhotoListingUse use, Get&& get) {
    // "nextPageToken" must be in the mask; without it a reply would carry no token and the listing
    // would seem to end after its first page.
    const std::string address = objects_url(settings) + "?prefix=" + percent_encode(photo_prefix(uid, proj_name)) +
                                "&fields=" + field_mask(use) + ",nextPageToken";
    PhotoListing listing;
    // The address already has a query, so the token is joined with "&". Every page is appended to
    // the same `listing`, which keeps the service's order across pages.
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
    // The limit also tells what kind of request this is: exactly kMaxPhotoBytes selects the photo
    // deadline below, and any other value keeps the request's default one.
    request.max_body_bytes = max_body_bytes;
    // A photo may take longer than a listing page.
    if (max_body_bytes == kMaxPhotoBytes) request.deadline_seconds = kPhotoDeadlineSeconds;
    request.headers.push_back("Authorization: Firebase " + token);
    return request;
}

std::string object_media_url(const CloudSettings& settings, const std::string& object_name) {
    // Without "alt=media" the same address answers with the object's metadata instead of its
    // content.
    return object_metadata_url(settings, object_name) + "?alt=media";
}

std::string object_metadata_url(const CloudSettings& settings, const std::string& object_name) {
    // An object name contains slashes but must stand in the path as one segment, so the whole name
    // is encoded.
    return objects_url(settings) + "/" + percent_encode(object_name);
}

// Shows only the part after the last slash. When there is none, rfind gives npos, and npos + 1
// wraps to 0, so the whole name is taken.
CorruptDownload::CorruptDownload(const std::string& object_name)
    : ServiceError("Foto " + plain_text(object_name.substr(object_name.rfind('/') + 1), kShownNameLength) +
                   " kam beschädigt an (MD5 stimmt nicht).") {}

// The status check comes first, so a refusal is told as such and not as damage. A 206 reply to a
// Range request holds only part of the object, whose MD5 could not match, and is therefore not
// compared.
std::string checked_content(HttpResponse response, const std::string& object_name) {
    response = checked_storage_reply(std::move(response));
    // Only a whole object's reply states the MD5 of what it carries.
    if (response.status == 200 && !response.md5_base64.empty() && md5_base64(response.body) != response.md5_base64) {
        throw CorruptDownload(object_name);
    }
    // A member of a local is not moved by itself on return; without std::move the photo's bytes
    // would be copied.
    return std::move(response.body);
}

HttpResponse checked_storage_reply(HttpResponse response) {
    // All of 2xx passes, including the 206 of a partial download. The body and the waiting time
    // can be moved out, as the response is not used after a refusal.
    if (response.status < 200 || response.status > 299) {
        throw_refusal(RefusingService::storage, response.status, std::move(response.body),
                      std::move(response.retry_after));
    }
    return response;
}

// For "u1" and "My Scan" this gives "users/u1/My_Scan/scan_photos/". The closing slash keeps out
// objects whose folder name merely begins with "scan_photos".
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

// Stops at the first entry without a valid name, even when named ones follow: for a, unnamed, c it
// returns only a.
std::vector<std::string> PhotoListing::names_before_unnamed() const {
    std::vector<std::string> names;
    for (const ListedPhoto& item : items) {
        if (item.problem != NameProblem::none) break;
        names.push_back(item.name);
    }
    return names;
}

// An empty text means that every entry has a valid name; throw_if_unnamed relies on that.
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
    // One operation covers all pages, while each page has its own with_renewal, so a token refused
    // midway concerns only the page being fetched.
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
    // The reply is checked inside the callback, so that a refused token shows while with_renewal
    // can still act on it.
    const auto fetch = [&] {
        return with_renewal(session, [&](const std::string& token) {
            return checked_content(perform(storage_request(url, token, timeout_seconds, kMaxPhotoBytes)), object_name);
        });
    };
    // Only a damaged download is fetched again; other failures leave at once, and so does a second
    // damaged one. Both attempts belong to the same operation.
    try {
        return fetch();
    } catch (const CorruptDownload&) {
        return fetch();  // once more: a damaged transfer is rarely damaged twice
    }
}

ObjectMetadata fetch_object_metadata(Session& session, const std::string& object_name, int timeout_seconds) {
    session.begin_operation();
    const std::string url = object_metadata_url(session.settings(), object_name);
    return read_object_metadata(with_renewal(session, [&](const std::string& token) {
        return storage_get(url, token, timeout_seconds, kMaxMetadataBytes).body;
    }));
}

ObjectMetadata read_object_metadata(std::string_view reply) {
    const json parsed = parse_reply_json(std::string(reply));
    require_object(parsed);
    ObjectMetadata metadata;
    // The storage service writes the size and generation as decimal texts.
    const auto text = [&](const char* name) -> std::string {
        // A missing member, null, a negative number or any other type gives an empty text; a plain
        // number such as 5 gives "5", as if it had been sent as text.
        const auto it = parsed.find(name);
        if (it == parsed.end()) return {};
        if (it->is_string()) return it->get<std::string>();
        if (it->is_number_unsigned()) return std::to_string(it->get<std::uint64_t>());
        return {};
    };
    if (const std::string size = text("size"); !size.empty()) {
        std::uint64_t value = 0;
        const auto [end, ec] = std::from_chars(size.data(), size.data() + size.size(), value);
        // The size is set only when the whole text is a number: "1024" gives 1024, while "12x"
        // leaves the default.
        if (ec == std::errc() && end == size.data() + size.size()) metadata.size = value;
    }
    if (const auto md5 = parsed.find("md5Hash"); md5 != parsed.end() && md5->is_string()) {
        metadata.md5_base64 = md5->get<std::string>();
    }
    // The generation stays a text, so a long one is kept digit for digit.
    metadata.generation = text("generation");
    metadata.updated = text("updated");
    return metadata;
}

}  // namespace cloud

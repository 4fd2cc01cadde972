#include "cloud/firebase_api.h"
#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/reply_json.h"
#include "cloud/storage_request.h"

namespace cloud {
namespace {

std::string objects_url(const CloudSettings& settings) {
    return settings.storage_endpoint + "/v0/b/" + settings.BUCKET + "/o";
}

HttpResponse storage_get(const std::string& url, const std::string& token, int timeout_seconds,
                         std::size_t max_body_bytes) {
    return checked_storage_reply(perform(storage_request(url, token, timeout_seconds, max_body_bytes)));
}

// Every page of one project's photo listing, each fetched by `get(url)`.
template <class Get>
std::vector<json> list_pages(const CloudSettings& settings, const std::string& uid, const std::string& proj_name,
                             const std::string& field_mask, Get&& get) {
    const std::string base = objects_url(settings) + "?prefix=" + percent_encode(photo_prefix(uid, proj_name)) +
                             "&fields=" + field_mask + ",nextPageToken";
    std::vector<json> items;
    ListingPages pages("Der Fotospeicher");
    std::string page_token;
    for (;;) {
        const std::string url = page_token.empty() ? base : base + "&pageToken=" + percent_encode(page_token);
        const json reply = parse_reply_json(get(url).body);
        require_object(reply);
        if (const auto it = reply.find("items"); it != reply.end()) {
            if (!it->is_array()) throw ServiceError("Antwort mit ungültigem \"items\".");
            items.insert(items.end(), it->begin(), it->end());
        }
        const auto next = reply.find("nextPageToken");
        if (next == reply.end() || !next->is_string() || next->get_ref<const std::string&>().empty()) break;
        page_token = next->get<std::string>();
        pages.next(page_token);
    }
    return items;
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
        throw HttpError(response.status, std::move(response.body));
    }
    return response;
}

std::string percent_encode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

std::string photo_prefix(const std::string& uid, const std::string& proj_name) {
    std::string project_path = proj_name;
    for (char& c : project_path) {
        if (c == ' ') c = '_';
    }
    return "users/" + uid + "/" + project_path + "/scan_photos/";
}

std::vector<json> list_scan_photos(const CloudSettings& settings, const std::string& uid,
                                   const std::string& token, const std::string& proj_name,
                                   const std::string& field_mask, int timeout_seconds) {
    return list_pages(settings, uid, proj_name, field_mask, [&](const std::string& url) {
        return storage_get(url, token, timeout_seconds, kMaxJsonReplyBytes);
    });
}

std::vector<json> list_scan_photos(Session& session, const std::string& proj_name, const std::string& field_mask,
                                   int timeout_seconds) {
    return list_pages(session.settings(), session.uid(), proj_name, field_mask, [&](const std::string& url) {
        return with_renewal(session, [&](const std::string& token) {
            return storage_get(url, token, timeout_seconds, kMaxJsonReplyBytes);
        });
    });
}

std::string photo_object_name(const json& item) {
    const auto it = item.is_object() ? item.find("name") : item.end();
    if (it == item.end()) throw ServiceError("Eintrag der Fotoliste ohne \"name\".");
    if (!it->is_string()) throw ServiceError("Eintrag der Fotoliste mit ungültigem \"name\".");
    return it->get<std::string>();
}

std::string download_scan_photo(const CloudSettings& settings, const std::string& object_name,
                                const std::string& token, int timeout_seconds) {
    return storage_get(object_media_url(settings, object_name), token, timeout_seconds, kMaxPhotoBytes).body;
}

std::string download_scan_photo(Session& session, const std::string& object_name, int timeout_seconds) {
    const std::string url = object_media_url(session.settings(), object_name);
    return with_renewal(session, [&](const std::string& token) {
        return storage_get(url, token, timeout_seconds, kMaxPhotoBytes).body;
    });
}

}  // namespace cloud

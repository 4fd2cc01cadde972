#pragma once
// Sign-in, project documents and photo storage over the services' REST interfaces.
// Every call blocks until its reply is read and raises ServiceError or HttpError.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cloud/cloud_error.h"
#include "cloud/cloud_settings.h"
#include "cloud/session.h"
#include "shared/field_value.h"
#include "shared/records.h"

namespace cloud {

using json = nlohmann::ordered_json;

// Waits of sign-in and project listing, which the services do not bound themselves.
inline constexpr int kRequestTimeoutSeconds = 30;
// The photo strip bounds each photo request by this.
inline constexpr int kPhotoTimeoutSeconds = 10;

// One JSON request: POST with `data` as body when it is a non-empty object, GET otherwise;
// "Content-Type: application/json" always, "Authorization: Bearer" with a non-empty token.
json firebase_request(const std::string& url, const std::optional<json>& data = std::nullopt,
                      const std::optional<std::string>& token = std::nullopt,
                      int timeout_seconds = kRequestTimeoutSeconds);

// The same request as a GET, its reply's text returned unread.
std::string firebase_request_text(const std::string& url, const std::string& token,
                                  int timeout_seconds = kRequestTimeoutSeconds);

// The account e-mail of a typed user name: trimmed, lower-cased, blanks to "_", "@domain".
std::string account_email(const std::string& username, const std::string& account_domain);

// The user ID, the ID token, and the refresh token and lifetime for a Session.
SignIn login_firebase(const CloudSettings& settings, const std::string& username,
                      const std::string& password);

// One typed document-store value as a plain value.
shared::FieldValue get_firestore_field(const json& fv);
// The same from the value's JSON text. Throws ServiceError when it is no JSON.
shared::FieldValue read_firestore_field(std::string_view typed_value);

// The user's projects in reply order, following every further page. 404: empty map.
shared::ProjectMap load_projects(const CloudSettings& settings, const std::string& uid,
                                 const std::string& token);
// The same with the session's token, renewed when it runs out or is refused.
shared::ProjectMap load_projects(Session& session);

// The decoding that load_projects applies to each reply page, appending to `into`.
void decode_project_listing(const json& reply, shared::ProjectMap& into);
// The same on the page's text, read once into the records without a document tree; the
// page's continuation token is returned (empty on the last page). Checks what
// parse_reply_json checks and fails with its messages; a page that fails adds nothing.
std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into);

// RFC 3986 unreserved characters stay, every other UTF-8 byte becomes %XX.
std::string percent_encode(const std::string& text);

// "users/{uid}/{project with blanks as _}/scan_photos/"
std::string photo_prefix(const std::string& uid, const std::string& proj_name);

// Which listing a caller wants: the strip asks the service for the names only, the
// download for their sizes as well.
enum class PhotoListingUse { strip, download };

// One item of a photo listing: the object's full name, or, for an item without a name
// or with one that is not a text, the German message that says so.
struct ListedPhoto {
    std::string name;
    std::string problem;  // empty for an item with a name
};

// One project's photo listing, in reply order, every item counted.
struct PhotoListing {
    std::vector<ListedPhoto> items;

    // The names of the items before the first one without a name.
    std::vector<std::string> names_before_unnamed() const;
    // ServiceError with the problem of the first item without a name, if there is one.
    void throw_if_unnamed() const;
};

// The listing of one project's photos, following every page.
PhotoListing list_scan_photos(const CloudSettings& settings, const std::string& uid, const std::string& token,
                              const std::string& proj_name, PhotoListingUse use, int timeout_seconds);
PhotoListing list_scan_photos(Session& session, const std::string& proj_name, PhotoListingUse use,
                              int timeout_seconds);

// The message code of a refused sign-in's body {"error": {"message": CODE}} (a number or
// other plain value as its JSON text), or none when the body has not that shape.
std::optional<std::string> sign_in_refusal_code(const std::string& body);

// The bytes of one object.
std::string download_scan_photo(const CloudSettings& settings, const std::string& object_name,
                                const std::string& token, int timeout_seconds);
std::string download_scan_photo(Session& session, const std::string& object_name, int timeout_seconds);

}  // namespace cloud

#pragma once
// One project's photos in the storage service: their listing and each one's bytes. Every
// call blocks until its replies are read and raises ServiceError or HttpError.

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

#include "cloud/cloud_error.h"
#include "cloud/cloud_settings.h"
#include "cloud/session.h"

namespace cloud {

// An object's content did not arrive as stored: its MD5 is not the one the reply states.
class CorruptDownload : public ServiceError {
public:
    // "Foto {file name} kam beschädigt an (MD5 stimmt nicht)."
    explicit CorruptDownload(const std::string& object_name);
};

// The photo strip bounds each photo request by this.
inline constexpr int kPhotoTimeoutSeconds = 10;

// "users/{uid}/{project with blanks as _}/scan_photos/"
std::string photo_prefix(const std::string& uid, const std::string& proj_name);

// Which listing a caller wants: the strip asks the service for the names only, the
// download for their sizes as well. The service lists names only either way: a mirror
// learns sizes and checksums from each object's metadata.
enum class PhotoListingUse { strip, download };

// Why a listing item has no object name to fetch.
enum class NameProblem { none, missing, not_text };

// One item of a photo listing: the object's full name, or, for an item without a name
// or with one that is not a text, why not.
struct ListedPhoto {
    std::string name;
    NameProblem problem = NameProblem::none;
    // As far as the service sent them in a readable form: the content's length in bytes
    // and the base64 text of its binary MD5.
    std::optional<std::uint64_t> size = std::nullopt;
    std::string md5_base64 = {};
};

// One project's photo listing, in reply order, every item counted.
struct PhotoListing {
    std::vector<ListedPhoto> items;

    // How many items have no usable name.
    std::size_t unnamed() const;
    // The names of the items before the first one without a name.
    std::vector<std::string> names_before_unnamed() const;
    // One message for all items without a usable name, with their number; empty when
    // there are none.
    std::string unnamed_text() const;
    // ServiceError with unnamed_text(), if there is an item without a name.
    void throw_if_unnamed() const;
};

// The listing of one project's photos, following every page. Like every call with the
// session, a request refused with 401 is repeated once with a renewed token.
PhotoListing list_scan_photos(Session& session, const std::string& proj_name, PhotoListingUse use, int timeout_seconds);

// The bytes of one object, checked against the MD5 its reply states; damaged bytes are
// asked for once more, then fail with CorruptDownload.
std::string download_scan_photo(Session& session, const std::string& object_name, int timeout_seconds);

// What the storage service states about one object, as far as it sent it readably.
struct ObjectMetadata {
    std::optional<std::uint64_t> size;
    std::string md5_base64;  // the base64 text of the content's binary MD5
    std::string generation;  // changes whenever the content is written anew
    std::string updated;     // RFC 3339 time of the last change
};

// An object's metadata reply; ServiceError when it is no JSON object.
ObjectMetadata read_object_metadata(std::string_view reply);

// The metadata of one object.
ObjectMetadata fetch_object_metadata(Session& session, const std::string& object_name, int timeout_seconds);

}  // namespace cloud

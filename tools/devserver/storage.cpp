// GET /v0/b/{bucket}/o?prefix=... (listing) and /v0/b/{bucket}/o/{name}?alt=media (bytes),
// over the files below storage/{bucket}/.
#include <algorithm>
#include <fstream>
#include <sstream>

#include "backend.h"
#include "content_hash.h"
#include "field_mask.h"
#include "page_token.h"

namespace devserver {
namespace {

namespace fs = std::filesystem;
constexpr const char* kPageTokenPrefix = "objects-after-";

bool is_safe_segment(const std::string& s) {
    return !s.empty() && s != "." && s != ".." && s.find('\0') == std::string::npos;
}

// An object name names a file inside the bucket folder only when no segment climbs out.
bool is_safe_object_name(const std::string& name) {
    std::size_t start = 0;
    for (;;) {
        const auto slash = name.find('/', start);
        if (!is_safe_segment(name.substr(start, slash == std::string::npos ? std::string::npos : slash - start))) {
            return false;
        }
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

struct StoredObject {
    std::string name;
    std::uintmax_t size;
};

std::vector<StoredObject> objects_below(const fs::path& bucket_folder, const std::string& prefix) {
    std::vector<StoredObject> objects;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(bucket_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string name = it->path().lexically_relative(bucket_folder).generic_string();
        if (name.compare(0, prefix.size(), prefix) == 0) objects.push_back({std::move(name), it->file_size()});
    }
    std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return objects;
}

std::string content_type_of(const std::string& name) {
    const auto dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == "jpg" || ext == "jpeg") return "image/jpeg";
    if (ext == "png") return "image/png";
    if (ext == "webp") return "image/webp";
    if (ext == "json") return "application/json";
    return "application/octet-stream";
}

Reply storage_error(int status, const std::string& message) {
    return json_reply({{"error", {{"code", status}, {"message", message}}}}, status);
}

}  // namespace

Reply Backend::list_objects(const IncomingRequest& request, const std::string& bucket) {
    const fs::path bucket_folder = options_.data / "storage" / bucket;
    if (!is_safe_segment(bucket) || !fs::is_directory(bucket_folder)) {
        return storage_error(404, "Not Found.  Could not list objects in bucket '" + bucket + "'");
    }
    if (!request.has_header("Authorization")) return storage_error(403, "Permission denied. No READ permission.");
    const auto user = token_user(request, "Firebase");
    if (!user) return storage_error(401, "Invalid HTTP method/URL pair.");
    const std::string prefix = request.param("prefix");
    // Each user may read below users/{uid}/ only.
    const std::string own = "users/" + *user + "/";
    if (prefix.compare(0, own.size(), own) != 0) return storage_error(403, "Permission denied. No READ permission.");

    std::optional<FieldMask> mask = FieldMask::all();
    if (request.has_param("fields")) mask = FieldMask::parse(request.param("fields"));
    if (!mask) return storage_error(400, "Invalid field selection " + request.param("fields"));
    std::size_t requested = 0;
    if (request.has_param("maxResults")) {
        const auto n = whole_number(request.param("maxResults"));
        if (!n || *n == 0) return storage_error(400, "Invalid maxResults");
        requested = *n;
    }
    const std::optional<std::size_t> start = page_start(request.param("pageToken"), kPageTokenPrefix);
    if (!start) return storage_error(400, "Invalid page token.");
    const std::size_t offset = *start;

    const auto objects = objects_below(bucket_folder, prefix);
    const std::size_t limit = page_limit(requested == 0 ? 1000 : requested);
    const std::size_t end = std::min(objects.size(), offset + limit);
    json reply = json::object();
    if (mask->wants("prefixes")) reply["prefixes"] = json::array();
    json items = json::array();
    for (std::size_t i = offset; i < end; ++i) {
        json item = json::object();
        if (mask->wants("items", "name")) item["name"] = objects[i].name;
        if (mask->wants("items", "bucket")) item["bucket"] = bucket;
        // Only on request, as the service does: an unmasked listing names name and bucket.
        if (request.has_param("fields") && mask->wants("items", "size")) item["size"] = std::to_string(objects[i].size);
        if (request.has_param("fields") && mask->wants("items", "md5Hash")) {
            // Read anew on each request: a test may change a file while the server runs.
            const fs::path file = bucket_folder / fs::path(objects[i].name, fs::path::generic_format);
            if (const auto hash = md5_base64_of_file(file)) item["md5Hash"] = *hash;
        }
        items.push_back(std::move(item));
    }
    // A masked reply leaves out what is empty.
    if (mask->wants("items") && (!items.empty() || !request.has_param("fields"))) reply["items"] = std::move(items);
    if (end < objects.size() && mask->wants("nextPageToken")) {
        reply["nextPageToken"] = page_token(kPageTokenPrefix, end);
    }
    return json_reply(reply);
}

Reply Backend::get_object(const IncomingRequest& request, const std::string& bucket, const std::string& name) {
    const fs::path bucket_folder = options_.data / "storage" / bucket;
    if (!is_safe_segment(bucket) || !fs::is_directory(bucket_folder)) return storage_error(404, "Not Found.");
    if (!request.has_header("Authorization")) return storage_error(403, "Permission denied. No READ permission.");
    const auto user = token_user(request, "Firebase");
    if (!user) return storage_error(401, "Invalid HTTP method/URL pair.");
    const std::string own = "users/" + *user + "/";
    if (name.compare(0, own.size(), own) != 0) return storage_error(403, "Permission denied. No READ permission.");
    if (!is_safe_object_name(name)) return storage_error(404, "Not Found.");
    const fs::path file = bucket_folder / fs::path(name, fs::path::generic_format);
    if (!fs::is_regular_file(file)) return storage_error(404, "Not Found.");
    if (request.param("alt") != "media") {
        return json_reply({{"name", name},
                           {"bucket", bucket},
                           {"contentType", content_type_of(name)},
                           {"size", std::to_string(fs::file_size(file))}});
    }
    Reply reply;
    reply.content_type = content_type_of(name);
    reply.file = file;
    return reply;
}

}  // namespace devserver

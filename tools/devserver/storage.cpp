// GET /v0/b/{bucket}/o?prefix=... (listing), /v0/b/{bucket}/o/{name} (metadata) and
// /v0/b/{bucket}/o/{name}?alt=media (bytes), over the files below storage/{bucket}/, as the
// storage emulator of firebase-tools 15 answers them (lib/emulator/storage/apis/firebase.js,
// files.js, apis/shared.js) under the rules that let a user read users/{his uid}/.
#include <algorithm>
#include <set>

#include "backend.h"
#include "byte_range.h"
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

std::vector<std::string> names_below(const fs::path& bucket_folder, const std::string& prefix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(bucket_folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string name = it->path().lexically_relative(bucket_folder).generic_string();
        if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

Reply storage_error(int status, const std::string& message) {
    return json_reply({{"error", {{"code", status}, {"message", message}}}}, status);
}

// res.sendStatus(404) of the emulator: a text, not JSON.
Reply not_found() {
    Reply reply;
    reply.status = 404;
    reply.content_type = "text/plain; charset=utf-8";
    reply.body = "Not Found";
    return reply;
}

}  // namespace

// The refusal of a request for `path` (an object name, or a listing's prefix without its
// last "/") by the project's rules, which let a signed-in user read below users/{uid}/ and
// nothing else; none when they allow it. `what` names the right in the refusal's text.
std::optional<Reply> Backend::storage_refusal(const IncomingRequest& request, const std::string& path,
                                              const char* what) const {
    const Bearer bearer = bearer_of(request, "Firebase");
    // A token the service cannot take ends the request before the rules are asked; the
    // Firebase SDKs read this 401 as "unauthenticated", a 403 as "unauthorized".
    if (bearer.kind == Bearer::Kind::refused) return storage_error(401, "Invalid or expired ID token.");
    const std::string own = "users/" + bearer.uid + "/";
    if (bearer.kind == Bearer::Kind::none || (path + "/").compare(0, own.size(), own) != 0) {
        return storage_error(403, std::string("Permission denied. No ") + what + " permission.");
    }
    return std::nullopt;
}

Reply Backend::list_objects(const IncomingRequest& request, const std::string& bucket) {
    const fs::path bucket_folder = options_.data / "storage" / bucket;
    if (!is_safe_segment(bucket) || !fs::is_directory(bucket_folder)) return not_found();
    const std::string prefix = request.param("prefix");
    if (!prefix.empty() && prefix.back() != '/') {
        return storage_error(400, "The prefix parameter is required to be empty or ends with a single / character.");
    }
    if (auto refusal = storage_refusal(request, prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1),
                                       "LIST")) {
        return *refusal;
    }
    std::size_t allowed = kLargestObjectPage;
    if (request.has_param("maxResults")) {
        const auto n = whole_number(request.param("maxResults"));
        if (!n || *n == 0 || *n > kLargestObjectPage) {
            return storage_error(400, "maxResults must be a whole number from 1 to 1000.");
        }
        allowed = *n;
    }
    const std::optional<std::size_t> start = page_start(request.param("pageToken"), kPageTokenPrefix);
    if (!start) return storage_error(400, "Invalid page token.");

    // With a delimiter, what lies below a further delimiter is named once as a prefix
    // instead of as items, as files.js listObjects does.
    const std::string delimiter = request.param("delimiter");
    std::vector<std::string> items;
    std::set<std::string> prefixes;
    for (std::string& name : names_below(bucket_folder, prefix)) {
        const auto below = delimiter.empty() ? std::string::npos : name.find(delimiter, prefix.size());
        if (below == std::string::npos) {
            items.push_back(std::move(name));
        } else {
            prefixes.insert(name.substr(0, below + delimiter.size()));
        }
    }
    const std::size_t offset = std::min(*start, items.size());
    const std::size_t end = std::min(items.size(), offset + page_limit(allowed));
    // Whatever "fields" asks for: the emulator ignores the mask, and the right to list
    // grants no reading of metadata.
    json reply = json::object();
    if (end < items.size()) reply["nextPageToken"] = page_token(kPageTokenPrefix, end);
    reply["prefixes"] = json(prefixes);
    json page = json::array();
    for (std::size_t i = offset; i < end; ++i) page.push_back({{"name", items[i]}, {"bucket", bucket}});
    reply["items"] = std::move(page);
    return json_reply(reply);
}

Reply Backend::get_object(const IncomingRequest& request, const std::string& bucket, const std::string& name) {
    const fs::path bucket_folder = options_.data / "storage" / bucket;
    if (!is_safe_segment(bucket) || !fs::is_directory(bucket_folder)) return not_found();
    // The rules are asked before the object is looked up: another user's missing object is
    // refused, not reported missing.
    if (auto refusal = storage_refusal(request, name, "READ")) return *refusal;
    if (!is_safe_object_name(name)) return not_found();
    const fs::path file = bucket_folder / fs::path(name, fs::path::generic_format);
    const std::optional<ObjectDescription> object = describe_object(file, name, bucket, generations_);
    if (!object) return not_found();
    if (request.param("alt") != "media") return json_reply(object_metadata(*object));

    Reply reply;
    reply.content_type = object->content_type;
    reply.headers = media_headers(*object);
    reply.file = file;
    reply.file_length = object->size;
    if (const auto range = requested_range(request.header("Range"), object->size)) {
        reply.status = 206;
        reply.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" +
                                                        std::to_string(range->last) + "/" +
                                                        std::to_string(object->size));
        reply.file_offset = range->first;
        reply.file_length = range->last - range->first + 1;
    }
    return reply;
}

}  // namespace devserver

// GET /v1/projects/{pid}/databases/(default)/documents/users/{uid}/projects
#include <fstream>

#include "backend.h"

namespace devserver {
namespace {

constexpr const char* kPageTokenPrefix = "documents-after-";

std::optional<std::size_t> whole_number(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(std::stoul(text));
}

}  // namespace

Reply Backend::list_documents(const IncomingRequest& request, const std::string& project_id,
                              const std::string& uid) {
    const auto project_folder = options_.data / "firestore" / project_id;
    if (project_id.empty() || project_id.find("..") != std::string::npos || !std::filesystem::is_directory(project_folder)) {
        return error_reply(404,
                           "The project " + project_id +
                               " does not exist or it does not contain an active Cloud Datastore or Cloud "
                               "Firestore database.",
                           "NOT_FOUND");
    }
    if (!request.has_header("Authorization")) {
        return error_reply(403, "Missing or insufficient permissions.", "PERMISSION_DENIED");
    }
    const auto user = token_user(request, "Bearer");
    if (!user) {
        return error_reply(401,
                           "Request had invalid authentication credentials. Expected OAuth 2 access token, "
                           "login cookie or other valid authentication credential.",
                           "UNAUTHENTICATED");
    }
    if (*user != uid) return error_reply(403, "Missing or insufficient permissions.", "PERMISSION_DENIED");

    std::size_t requested = 0;
    if (request.has_param("pageSize")) {
        const auto size = whole_number(request.param("pageSize"));
        if (!size) return error_reply(400, "Invalid value at 'page_size'", "INVALID_ARGUMENT");
        requested = *size;
    }
    std::size_t offset = 0;
    if (const std::string token = request.param("pageToken"); !token.empty()) {
        const auto at = token.rfind(kPageTokenPrefix, 0) == 0 ? whole_number(token.substr(std::string(kPageTokenPrefix).size()))
                                                              : std::nullopt;
        if (!at) return error_reply(400, "Invalid page token.", "INVALID_ARGUMENT");
        offset = *at;
    }

    json documents = json::array();
    if (std::ifstream in(project_folder / "users" / uid / "projects.json", std::ios::binary); in) {
        const json listing = json::parse(in, nullptr, false);
        if (listing.is_object() && listing.contains("documents") && listing["documents"].is_array()) {
            documents = listing["documents"];
        }
    }
    const std::string collection =
        "projects/" + project_id + "/databases/(default)/documents/users/" + uid + "/projects/";
    const std::size_t limit = page_limit(requested);
    const std::size_t end = limit == 0 ? documents.size() : std::min(documents.size(), offset + limit);

    json page = json::array();
    for (std::size_t i = offset; i < end; ++i) {
        json document = documents[i];
        // A bare project name in the file stands for the full document name.
        if (document.is_object() && document.contains("name") && document["name"].is_string() &&
            document["name"].get<std::string>().find('/') == std::string::npos) {
            document["name"] = collection + document["name"].get<std::string>();
        }
        page.push_back(std::move(document));
    }
    json reply = json::object();
    if (!page.empty()) reply["documents"] = std::move(page);
    if (end < documents.size()) reply["nextPageToken"] = kPageTokenPrefix + std::to_string(end);
    return json_reply(reply);
}

}  // namespace devserver

#pragma once
// The three services over one data folder: password sign-in, the project-document
// listing and the photo storage. See README.md for the folder's layout.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "body_source.h"
#include "incoming_request.h"
#include "object_description.h"

namespace devserver {

using json = nlohmann::ordered_json;

struct Reply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // A stored object sent straight from its file, in place of `body`: `file_length` bytes
    // from `file_offset` (a requested range), or the whole file when no length is given.
    std::filesystem::path file;
    std::uint64_t file_offset = 0;
    std::optional<std::uint64_t> file_length;
    // A body put together as it is sent, in place of `body` (a listing page of a large file).
    std::shared_ptr<BodySource> source;
};

// {"error": {"code": status, "message": message, ...}} as the services send it.
Reply error_reply(int status, const std::string& message, const std::string& status_name = "");
Reply json_reply(const json& value, int status = 200);

// The document store's page when the client names no pageSize, and the largest it gives
// whatever the client names.
inline constexpr std::size_t kDefaultDocumentPage = 20;
inline constexpr std::size_t kLargestDocumentPage = 300;
// The storage listing's default and largest maxResults.
inline constexpr std::size_t kLargestObjectPage = 1000;

struct BackendOptions {
    std::filesystem::path data;
    std::optional<std::string> api_key;                    // overrides config.json
    std::size_t page_size = 0;                             // largest page of any listing; 0: no bound
    std::size_t default_page_size = kDefaultDocumentPage;  // of a document listing without pageSize
    std::chrono::seconds token_lifetime{3600};             // of each ID token issued
};

class Backend {
public:
    explicit Backend(BackendOptions options);
    Reply handle(const IncomingRequest& request);

    // Where the documents lie in a listing file, found as the pages need them (documents.cpp).
    struct ListingIndex;

private:
    Reply sign_in(const IncomingRequest& request);
    Reply renew_token(const IncomingRequest& request);
    // The refusal of a request without the right API key, or none.
    std::optional<Reply> key_refusal(const IncomingRequest& request) const;
    Reply list_documents(const IncomingRequest& request, const std::string& project_id, const std::string& uid);
    Reply list_objects(const IncomingRequest& request, const std::string& bucket);
    Reply get_object(const IncomingRequest& request, const std::string& bucket, const std::string& name);
    std::optional<Reply> storage_refusal(const IncomingRequest& request, const std::string& path,
                                         const char* what) const;

    std::optional<std::string> api_key() const;
    std::string issue_token(const std::string& uid);
    std::string issue_refresh_token(const std::string& uid);
    // What the Authorization header holds: no token at all, a token the server did not
    // issue or that has expired, or the ID token of a user.
    struct Bearer {
        enum class Kind { none, refused, user } kind = Kind::none;
        std::string uid;
    };
    // The token after `scheme` and one blank; a header without one counts as none, a token
    // under another scheme as refused.
    Bearer bearer_of(const IncomingRequest& request, const std::string& scheme) const;
    // How many entries a page may hold when the listing's own rule allows `allowed`.
    std::size_t page_limit(std::size_t allowed) const;
    std::shared_ptr<ListingIndex> listing_index(const std::filesystem::path& file, bool first_page,
                                                const std::string& collection);

    BackendOptions options_;
    struct IssuedToken {
        std::string uid;
        std::chrono::steady_clock::time_point expires_at;
    };
    mutable std::mutex mutex_;
    std::map<std::string, IssuedToken> tokens_;          // ID token -> its user and end
    std::map<std::string, std::string> refresh_tokens_;  // refresh token -> localId
    // The index of each listing file, kept for the later pages of its listing.
    std::mutex listing_mutex_;
    std::map<std::filesystem::path, std::shared_ptr<ListingIndex>> listing_indexes_;
    GenerationBook generations_;
};

}  // namespace devserver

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

#include "incoming_request.h"

namespace devserver {

using json = nlohmann::ordered_json;

struct Reply {
    int status = 200;
    std::string content_type = "application/json";
    std::string body;
    // A stored object sent straight from its file, in place of `body`.
    std::filesystem::path file;
};

// {"error": {"code": status, "message": message, ...}} as the services send it.
Reply error_reply(int status, const std::string& message, const std::string& status_name = "");
Reply json_reply(const json& value, int status = 200);

struct BackendOptions {
    std::filesystem::path data;
    std::optional<std::string> api_key;         // overrides config.json
    std::size_t page_size = 0;                  // largest page of any listing; 0: no bound
    std::chrono::seconds token_lifetime{3600};  // of each ID token issued
};

class Backend {
public:
    explicit Backend(BackendOptions options);
    Reply handle(const IncomingRequest& request);

private:
    Reply sign_in(const IncomingRequest& request);
    Reply renew_token(const IncomingRequest& request);
    // The refusal of a request without the right API key, or none.
    std::optional<Reply> key_refusal(const IncomingRequest& request) const;
    Reply list_documents(const IncomingRequest& request, const std::string& project_id, const std::string& uid);
    Reply list_objects(const IncomingRequest& request, const std::string& bucket);
    Reply get_object(const IncomingRequest& request, const std::string& bucket, const std::string& name);

    std::optional<std::string> api_key() const;
    std::string issue_token(const std::string& uid);
    std::string issue_refresh_token(const std::string& uid);
    // The user whose token follows `scheme` in the Authorization header, or the reply refusing it.
    std::optional<std::string> token_user(const IncomingRequest& request, const std::string& scheme) const;
    // How many entries a page may hold when the client asks for `requested` (0: unasked).
    std::size_t page_limit(std::size_t requested) const;
    // Where the documents lie in a listing file (documents.cpp).
    struct ListingIndex;
    std::shared_ptr<const ListingIndex> listing_index(const std::filesystem::path& file, bool first_page);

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
    std::map<std::filesystem::path, std::shared_ptr<const ListingIndex>> listing_indexes_;
};

}  // namespace devserver

#pragma once
// The cloud project's settings, filled by the window from its settings file.

#include <optional>
#include <string>

namespace cloud {

inline constexpr const char* kDefaultTokenEndpoint = "https://securetoken.googleapis.com";

struct CloudSettings {
    std::string API_KEY;
    std::string PROJECT_ID;
    std::string BUCKET;
    std::string ACCOUNT_DOMAIN;
    // Endpoint bases: scheme, host, optional port and path prefix, no trailing "/".
    std::string auth_endpoint;                           // https://identitytoolkit.googleapis.com
    std::string firestore_endpoint;                      // https://firestore.googleapis.com
    std::string storage_endpoint;                        // https://firebasestorage.googleapis.com
    std::string token_endpoint = kDefaultTokenEndpoint;  // renews ID tokens

    // {auth_endpoint}/v1/accounts:signInWithPassword?key={API_KEY}
    std::string AUTH_URL() const;
    // {firestore_endpoint}/v1/projects/{PROJECT_ID}/databases/(default)/documents
    std::string FS_BASE() const;
    // {token_endpoint}/v1/token?key={API_KEY}
    std::string TOKEN_URL() const;
};

// A German message naming what is wrong with an endpoint base, or none when it is
// usable: https to any host, http only to a loopback host.
std::optional<std::string> endpoint_problem(const std::string& endpoint);

}  // namespace cloud

/*
 * Builds the request addresses by joining the endpoint bases, fixed paths and settings as they
 * stand, and words what makes a base unusable.
 */
#include "cloud/cloud_settings.h"

#include "cloud/url_target.h"

namespace cloud {

std::string CloudSettings::AUTH_URL() const { return auth_endpoint + "/v1/accounts:signInWithPassword?key=" + API_KEY; }

std::string CloudSettings::FS_BASE() const {
    return firestore_endpoint + "/v1/projects/" + PROJECT_ID + "/databases/(default)/documents";
}

std::string CloudSettings::TOKEN_URL() const { return token_endpoint + "/v1/token?key=" + API_KEY; }

std::optional<std::string> endpoint_problem(const std::string& endpoint) {
    if (endpoint.empty()) return "Keine Adresse eingetragen.";
    const auto target = parse_url_target(endpoint);
    if (!target) return "Ungültige Adresse: " + endpoint;
    if (auto problem = scheme_problem(*target)) return problem;
    // The builders append "/v1/…" directly: a base ending in "/" would give "//v1", and after a
    // "?" the path would land in the query. back() needs the check for empty text above.
    if (target->has_query_or_fragment || endpoint.back() == '/') {
        return "Die Adresse " + endpoint + " darf kein „?“ oder „#“ enthalten und nicht mit „/“ enden.";
    }
    return std::nullopt;
}

}  // namespace cloud

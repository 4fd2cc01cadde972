// POST .../v1/accounts:signInWithPassword?key=K against accounts.json.
#include <fstream>

#include "backend.h"

namespace devserver {
namespace {

json read_accounts(const std::filesystem::path& data) {
    std::ifstream in(data / "accounts.json", std::ios::binary);
    if (!in) return json::array();
    json accounts = json::parse(in, nullptr, false);
    return accounts.is_array() ? accounts : json::array();
}

std::string text_of(const json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Reply Backend::sign_in(const IncomingRequest& request) {
    if (const auto expected = api_key()) {
        if (!request.has_param("key")) {
            return error_reply(403,
                               "Method doesn't allow unregistered callers (callers without established "
                               "identity). Please use API Key or other form of API consumer identity to call "
                               "this API.",
                               "PERMISSION_DENIED");
        }
        if (request.param("key") != *expected) {
            return error_reply(400, "API key not valid. Please pass a valid API key.", "INVALID_ARGUMENT");
        }
    }
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return error_reply(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
    const auto email = body.find("email");
    const auto password = body.find("password");
    if (email == body.end() || !email->is_string()) return error_reply(400, "INVALID_EMAIL");
    if (password == body.end() || !password->is_string() || password->get<std::string>().empty()) {
        return error_reply(400, "MISSING_PASSWORD");
    }
    // Names are compared exactly: folding the user name is the client's work.
    for (const auto& account : read_accounts(options_.data)) {
        if (!account.is_object() || text_of(account, "email") != email->get<std::string>()) continue;
        if (text_of(account, "password") != password->get<std::string>()) break;
        if (account.value("disabled", false)) return error_reply(400, "USER_DISABLED");
        const std::string uid = text_of(account, "localId");
        json reply = {{"kind", "identitytoolkit#VerifyPasswordResponse"},
                      {"localId", uid},
                      {"email", email->get<std::string>()},
                      {"displayName", text_of(account, "displayName")},
                      {"idToken", issue_token(uid)},
                      {"registered", true},
                      {"refreshToken", "devserver-refresh." + uid},
                      {"expiresIn", "3600"}};
        return json_reply(reply);
    }
    return error_reply(400, "INVALID_LOGIN_CREDENTIALS");
}

}  // namespace devserver

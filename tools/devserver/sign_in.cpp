// POST .../v1/accounts:signInWithPassword?key=K against accounts.json, and the renewal of
// ID tokens, POST .../v1/token?key=K.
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

std::optional<Reply> Backend::key_refusal(const IncomingRequest& request) const {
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
    return std::nullopt;
}

Reply Backend::sign_in(const IncomingRequest& request) {
    if (auto refusal = key_refusal(request)) return *refusal;
    const json body = json::parse(request.body, nullptr, false);
    if (!body.is_object()) return error_reply(400, "Invalid JSON payload received.", "INVALID_ARGUMENT");
    const auto email = body.find("email");
    const auto password = body.find("password");
    if (email == body.end() || !email->is_string()) return error_reply(400, "INVALID_EMAIL");
    if (password == body.end() || !password->is_string() || password->get<std::string>().empty()) {
        return error_reply(400, "MISSING_PASSWORD");
    }
    // Names are compared exactly: folding the user name is the client's work. As the
    // authentication emulator does with e-mail enumeration protection on, a disabled
    // account is named as such before its password is compared.
    for (const auto& account : read_accounts(options_.data)) {
        if (!account.is_object() || text_of(account, "email") != email->get<std::string>()) continue;
        if (account.value("disabled", false)) return error_reply(400, "USER_DISABLED");
        if (text_of(account, "password") != password->get<std::string>()) break;
        const std::string uid = text_of(account, "localId");
        // The members of the emulator's signInWithPassword (lib/emulator/auth/operations.js),
        // which are those the REST reference documents, and "kind".
        json reply = {{"kind", "identitytoolkit#VerifyPasswordResponse"},
                      {"registered", true},
                      {"localId", uid},
                      {"email", email->get<std::string>()},
                      {"idToken", issue_token(uid)},
                      {"refreshToken", issue_refresh_token(uid)},
                      {"expiresIn", std::to_string(options_.token_lifetime.count())}};
        return json_reply(reply);
    }
    return error_reply(400, "INVALID_LOGIN_CREDENTIALS");
}

// POST .../v1/token?key=K with the form body grant_type=refresh_token&refresh_token=R, as
// the secure-token service takes it. The refresh token stays the same; the account is
// looked up again, so that disabling or removing it ends the session. Refusals carry no
// "status", as the emulator's grantToken sends them.
Reply Backend::renew_token(const IncomingRequest& request) {
    if (auto refusal = key_refusal(request)) return *refusal;
    std::map<std::string, std::string> form;
    std::size_t start = 0;
    while (start <= request.body.size()) {
        const auto amp = request.body.find('&', start);
        const std::string pair = request.body.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        const auto eq = pair.find('=');
        if (eq != std::string::npos)
            form.emplace(percent_decode(pair.substr(0, eq)), percent_decode(pair.substr(eq + 1)));
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    if (form["grant_type"] != "refresh_token") return error_reply(400, "INVALID_GRANT_TYPE");
    const std::string refresh_token = form["refresh_token"];
    if (refresh_token.empty()) return error_reply(400, "MISSING_REFRESH_TOKEN");
    std::string uid;
    {
        std::lock_guard lock(mutex_);
        const auto it = refresh_tokens_.find(refresh_token);
        if (it == refresh_tokens_.end()) return error_reply(400, "INVALID_REFRESH_TOKEN");
        uid = it->second;
    }
    const json* found = nullptr;
    const json accounts = read_accounts(options_.data);
    for (const auto& account : accounts) {
        if (account.is_object() && text_of(account, "localId") == uid) found = &account;
    }
    if (found == nullptr) return error_reply(400, "USER_NOT_FOUND");
    if (found->value("disabled", false)) return error_reply(400, "USER_DISABLED");
    const std::string id_token = issue_token(uid);
    const std::string lifetime = std::to_string(options_.token_lifetime.count());
    return json_reply({{"id_token", id_token},
                       {"access_token", id_token},
                       {"expires_in", lifetime},
                       {"refresh_token", refresh_token},
                       {"token_type", "Bearer"},
                       {"user_id", uid},
                       {"project_id", "devserver"}});
}

}  // namespace devserver

/*
 * Matches the segments of a request's path to sign-in, token renewal, the document listing or
 * object storage, and answers 404 where nothing matches. Issued tokens live in two in-memory maps,
 * so they end with the Backend object; bearer_of later finds the user of an ID token in one of
 * them. The issuing methods and bearer_of hold mutex_ while they touch the maps, because requests
 * arrive on several threads.
 */
#include "backend.h"

#include <strings.h>

#include <cstdlib>  // defines __GLIBC__ where it applies
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <fstream>
#include <random>
#include <sstream>

namespace devserver {

Reply json_reply(const json& value, int status) {
    Reply reply;
    reply.status = status;
    // The replace handler puts U+FFFD in place of invalid UTF-8; with the default handler dump
    // would throw and no reply would be built.
    reply.body = value.dump(2, ' ', false, json::error_handler_t::replace);
    return reply;
}

Reply error_reply(int status, const std::string& message, const std::string& status_name) {
    json error = {{"code", status}, {"message", message}};
    error["errors"] = json::array({{{"message", message}, {"domain", "global"}, {"reason", "invalid"}}});
    if (!status_name.empty()) error["status"] = status_name;
    return json_reply({{"error", error}}, status);
}

// mallopt acts on the whole process. Naming a threshold also stops glibc from adjusting it, which
// would otherwise raise it once a large mapped buffer is freed.
Backend::Backend(BackendOptions options) : options_(std::move(options)) {
#if defined(__GLIBC__)
    // Listing replies of tens of megabytes are built on whichever thread takes the request.
    // A fixed threshold gives such buffers their own mapping, handed back to the system
    // when the reply is sent, instead of leaving them in each thread's heap.
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

Reply Backend::handle(const IncomingRequest& request) {
    const auto seg = path_segments(request.raw_path);
    const auto n = seg.size();
    // Token renewal, also below the secure-token service's host name.
    if ((n == 2 && seg[0] == "v1" && seg[1] == "token") ||
        (n == 3 && seg[0] == "securetoken.googleapis.com" && seg[1] == "v1" && seg[2] == "token")) {
        if (request.method != "POST") return error_reply(404, "Not Found", "NOT_FOUND");
        return renew_token(request);
    }
    // Sign-in, also below the host-named prefix that the authentication emulator uses.
    const bool sign_in_path = (n == 2 && seg[0] == "v1" && seg[1] == "accounts:signInWithPassword") ||
                              (n == 3 && seg[0] == "identitytoolkit.googleapis.com" && seg[1] == "v1" &&
                               seg[2] == "accounts:signInWithPassword");
    if (sign_in_path) {
        if (request.method != "POST") return error_reply(404, "Not Found", "NOT_FOUND");
        return sign_in(request);
    }
    // /v1/projects/{pid}/databases/(default)/documents/users/{uid}/projects
    if (n == 9 && seg[0] == "v1" && seg[1] == "projects" && seg[3] == "databases" && seg[4] == "(default)" &&
        seg[5] == "documents" && seg[6] == "users" && seg[8] == "projects") {
        if (request.method != "GET") return error_reply(405, "Method Not Allowed", "INVALID_ARGUMENT");
        return list_documents(request, seg[2], seg[7]);
    }
    // /v0/b/{bucket}/o and /v0/b/{bucket}/o/{object name, "/" as %2F}
    if (n >= 4 && seg[0] == "v0" && seg[1] == "b" && seg[3] == "o" && request.method == "GET") {
        if (n == 4) return list_objects(request, seg[2]);
        if (n == 5) return get_object(request, seg[2], seg[4]);
    }
    // A storage path also ends here when its method is not GET or it has more than five segments.
    return error_reply(404, "Not Found.");
}

// The option wins over config.json, which is read again on each call, so an edit takes effect
// without a restart. Malformed JSON does not throw here: parse gives a discarded value, which is
// no object, and the result is none.
std::optional<std::string> Backend::api_key() const {
    if (options_.api_key) return options_.api_key;
    std::ifstream in(options_.data / "config.json", std::ios::binary);
    if (!in) return std::nullopt;
    const json config = json::parse(in, nullptr, false);
    if (config.is_object() && config.contains("apiKey") && config["apiKey"].is_string()) {
        return config["apiKey"].get<std::string>();
    }
    return std::nullopt;
}

namespace {

std::string random_token(const char* prefix) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::random_device entropy;
    std::string token = prefix;
    for (int i = 0; i < 40; ++i) token += kHex[entropy() % 16];
    return token;
}

}  // namespace

std::string Backend::issue_token(const std::string& uid) {
    std::string token = random_token("devserver-token.");
    std::lock_guard lock(mutex_);
    // The steady clock keeps a token's lifetime unaffected by changes to the system time.
    tokens_[token] = IssuedToken{uid, std::chrono::steady_clock::now() + options_.token_lifetime};
    return token;
}

// Refresh tokens carry no end time and have their own map. As bearer_of searches tokens_ alone, it
// refuses a refresh token sent in place of an ID token.
std::string Backend::issue_refresh_token(const std::string& uid) {
    std::string token = random_token("devserver-refresh.");
    std::lock_guard lock(mutex_);
    refresh_tokens_[token] = uid;
    return token;
}

Backend::Bearer Backend::bearer_of(const IncomingRequest& request, const std::string& scheme) const {
    const std::string auth = request.header("Authorization");
    const auto blank = auth.find(' ');
    // For "Bearer abc" the blank is at 6, so the scheme is the first six characters and the token
    // starts at 7. "Bearer" alone, or with nothing after the blank, counts as no token.
    if (blank == std::string::npos || blank + 1 == auth.size()) return {};
    // The comparison is case-sensitive and covers the whole word before the blank.
    if (auth.compare(0, blank, scheme) != 0) return {Bearer::Kind::refused, ""};
    std::lock_guard lock(mutex_);
    const auto it = tokens_.find(auth.substr(blank + 1));
    // An expired token is refused like an unknown one.
    if (it == tokens_.end() || std::chrono::steady_clock::now() >= it->second.expires_at) {
        return {Bearer::Kind::refused, ""};
    }
    // The uid is copied while the lock is still held.
    return {Bearer::Kind::user, it->second.uid};
}

std::size_t Backend::page_limit(std::size_t allowed) const {
    // With a page_size of 50, an allowed 300 becomes 50 and an allowed 20 stays 20.
    return options_.page_size == 0 ? allowed : std::min(allowed, options_.page_size);
}

}  // namespace devserver

/*
 * Turns a typed user name and password into the SignIn from which a Session is built.
 * login_firebase derives the e-mail with account_email, sends it with the password as JSON and
 * reads user ID, tokens and lifetime from the reply. An error status leaves as throw_refusal's
 * exception, in the sign-in wording.
 */
#include "cloud/sign_in.h"

#include "cloud/firebase_request.h"
#include "cloud/reply_json.h"
#include "cloud/service_refusal.h"
#include "cloud/unicode_text.h"

namespace cloud {

std::string account_email(const std::string& username, const std::string& account_domain) {
    std::string local = to_lower_unicode(trim_unicode_space(username));
    // Only U+0020 becomes "_"; a tab or other white space inside the name stays.
    for (char& c : local) {
        if (c == ' ') c = '_';
    }
    return local + "@" + account_domain;
}

SignIn login_firebase(const CloudSettings& settings, const std::string& username, const std::string& password) {
    json data = json::object();
    data["email"] = account_email(username, settings.ACCOUNT_DOMAIN);
    data["password"] = password;
    data["returnSecureToken"] = true;
    json reply;
    try {
        reply = firebase_request(settings.AUTH_URL(), data, std::nullopt, kRequestTimeoutSeconds);
    } catch (const HttpError& e) {
        throw_refusal(RefusingService::sign_in, e.status(), e.body());
    }
    require_object(reply);
    // No HttpError was raised here, so only the reply's members show that the sign-in is
    // incomplete.
    if (reply.contains("mfaPendingCredential") && !reply.contains("idToken")) throw SecondFactorRequired();
    SignIn result;
    result.uid = text_member(reply, "localId");
    result.token = text_member(reply, "idToken");
    // Without one the session simply cannot renew its token.
    if (const auto it = reply.find("refreshToken"); it != reply.end() && it->is_string()) {
        result.refresh_token = it->get<std::string>();
    }
    result.lifetime = token_lifetime(reply, "expiresIn");
    return result;
}

}  // namespace cloud

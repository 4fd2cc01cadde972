#pragma once
// Signing in with user name and password, and reading a refused sign-in.

#include <optional>
#include <string>

#include "cloud/cloud_error.h"
#include "cloud/cloud_settings.h"
#include "cloud/session.h"

namespace cloud {

// The account e-mail of a typed user name: trimmed, lower-cased, blanks to "_", "@domain".
std::string account_email(const std::string& username, const std::string& account_domain);

inline constexpr const char* kSecondFactorText =
    "Für dieses Konto ist eine Anmeldung mit zweitem Faktor eingerichtet, die das Programm nicht unterstützt – "
    "ein Administrator kann den zweiten Faktor für dieses Konto abschalten.";

// The service accepted the password but asks for a second factor (a reply with
// "mfaPendingCredential" and no ID token). A refusal in the program's own words, shown as
// it is; it carries no body, which would hold the pending credential.
class SecondFactorRequired : public ServiceRefusal {
public:
    SecondFactorRequired() : ServiceRefusal(200, std::string(), kSecondFactorText) {}
};

// The user ID, the ID token, and the refresh token and lifetime for a Session. A refusal
// that names a code is a ServiceRefusal in the words of cloud/service_refusal.h.
SignIn login_firebase(const CloudSettings& settings, const std::string& username, const std::string& password);

}  // namespace cloud

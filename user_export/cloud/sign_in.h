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

// The user ID, the ID token, and the refresh token and lifetime for a Session. A refusal
// that names a code is a ServiceRefusal in the words of cloud/service_refusal.h.
SignIn login_firebase(const CloudSettings& settings, const std::string& username, const std::string& password);

}  // namespace cloud

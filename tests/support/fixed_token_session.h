#pragma once
// A session on one ID token that is never renewed: what a test or benchmark needs to
// send the cloud calls with a token it took itself. Without a refresh token a refusal
// with 401 stands, and no request goes to the secure-token service.

#include <chrono>
#include <string>

#include "cloud/cloud_settings.h"
#include "cloud/session.h"

namespace testing_support {

inline cloud::Session fixed_token_session(const cloud::CloudSettings& settings, const std::string& uid,
                                          const std::string& token) {
    return cloud::Session(settings, cloud::SignIn{uid, token, {}, std::chrono::hours(1)});
}

}  // namespace testing_support

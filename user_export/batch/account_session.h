#pragma once
// The signed-in account of a batch run. Every request takes the ID token from here when
// it is about to be sent and keeps no copy, so that a session which renews its token
// can take this one's place without changing the callers.

#include <string>
#include <utility>

#include "cloud/cloud_settings.h"

namespace user_export::batch {

class AccountSession {
public:
    // Signs in; throws cloud::HttpError for a refusal, cloud::ServiceError otherwise.
    static AccountSession sign_in(const cloud::CloudSettings& settings, const std::string& user,
                                  const std::string& password);

    const std::string& uid() const { return uid_; }
    // The token for the next request or group of requests.
    const std::string& id_token() const { return id_token_; }

private:
    AccountSession(std::string uid, std::string id_token) : uid_(std::move(uid)), id_token_(std::move(id_token)) {}

    std::string uid_;
    std::string id_token_;
};

}  // namespace user_export::batch

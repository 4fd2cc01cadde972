// A session outlives its ID token: the token is renewed before it runs out and once
// after a refusal with 401, and a refused renewal ends the session with one message.
// The devserver's tokens live a few seconds here; renewals are counted in its log.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/reply_json.h"
#include "cloud/sign_in.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace session_test {

using cloud::json;
using testing_support::DevServerProcess;

constexpr int kLifetimeSeconds = 4;
constexpr const char* kUid = "uid-sitzung";
constexpr const char* kEmail = "sitzung@vermessung.example";
const std::string kFolder = std::string("users/") + kUid + "/Halle_3/scan_photos/";

class Sessions : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>(std::vector<std::string>{"--token-lifetime",
                                                                             std::to_string(kLifetimeSeconds)});
        server->add_account(kEmail, "pw", kUid);
        server->set_projects(kUid, json::array({{{"name", "Halle 3"}}}));
        for (int i = 0; i < 6; ++i)
            server->put_object(kFolder + std::to_string(i) + ".jpg", "photo " + std::to_string(i));
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        server->set_disabled(kEmail, false);
        server->clear_faults();
        session = std::make_unique<cloud::Session>(server->settings(),
                                                   cloud::login_firebase(server->settings(), "Sitzung", "pw"));
        server->clear_requests();
    }

    static void wait_past_expiry() {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLifetimeSeconds * 1000 + 200));
    }

    // The logged requests whose path begins with `prefix`.
    static std::vector<json> requests(const std::string& prefix) {
        std::vector<json> out;
        for (const auto& r : server->requests()) {
            if (r["path"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(r);
        }
        return out;
    }
    static std::size_t renewals() { return requests("/v1/token").size(); }

    // Fetches the six photos, each of which must fail with the renewal's failure; its texts.
    std::vector<std::string> renewal_failures_of_every_photo() {
        std::vector<std::string> names;
        for (int i = 0; i < 6; ++i) names.push_back(kFolder + std::to_string(i) + ".jpg");
        std::vector<std::string> errors;
        cloud::download_scan_photos(*session, names, 10, [&](std::size_t, cloud::FetchedPhoto& p) {
            try {
                if (p.error) std::rethrow_exception(p.error);
                ADD_FAILURE() << "a photo came without a token";
            } catch (const cloud::RenewalFailed& e) {
                errors.push_back(e.what());
            } catch (const std::exception& e) {
                ADD_FAILURE() << "not the sign-in service: " << e.what();
            }
            return true;
        });
        return errors;
    }

    static std::unique_ptr<DevServerProcess> server;
    std::unique_ptr<cloud::Session> session;
};
std::unique_ptr<DevServerProcess> Sessions::server;

TEST_F(Sessions, SignInGivesWhatRenewalNeeds) {
    const auto signed_in = cloud::login_firebase(server->settings(), "Sitzung", "pw");
    EXPECT_EQ(signed_in.refresh_token.rfind("devserver-refresh.", 0), 0u);
    EXPECT_EQ(signed_in.lifetime, std::chrono::seconds(kLifetimeSeconds));
}

TEST_F(Sessions, ExpiredTokenIsRenewedOnceBeforeUse) {
    const std::string first = session->current_id_token();
    wait_past_expiry();
    // Unrenewed, the services refuse it as the real ones do.
    auto unrenewed = testing_support::fixed_token_session(server->settings(), kUid, first);
    EXPECT_THROW(cloud::load_projects(unrenewed), cloud::HttpError);
    server->clear_requests();

    EXPECT_EQ(cloud::load_projects(*session).size(), 1u);
    EXPECT_EQ(cloud::list_scan_photos(*session, "Halle 3", cloud::PhotoListingUse::strip, 10).items.size(), 6u);
    EXPECT_EQ(cloud::download_scan_photo(*session, kFolder + "0.jpg", 10), "photo 0");

    const auto token_requests = requests("/v1/token");
    ASSERT_EQ(token_requests.size(), 1u);
    const json& renewal = token_requests[0];
    EXPECT_EQ(renewal["method"], "POST");
    EXPECT_EQ(renewal["query"], std::string("key=") + DevServerProcess::kApiKey);
    EXPECT_EQ(testing_support::header_value(renewal, "Content-Type"), "application/x-www-form-urlencoded");
    const std::string body = testing_support::base64_decode(renewal["body_base64"]);
    EXPECT_EQ(body.rfind("grant_type=refresh_token&refresh_token=devserver-refresh.", 0), 0u) << body;
    // Renewed ahead, so no request went out with the old token.
    for (const auto& r : server->requests()) {
        EXPECT_EQ(testing_support::header_value(r, "Authorization").find(first), std::string::npos) << r.dump();
    }
    EXPECT_NE(session->current_id_token(), first);
}

TEST_F(Sessions, RefusalWith401IsRenewedAndRepeatedOnce) {
    server->add_fault({{"path", "/v1/projects/"}, {"times", 1}, {"status", 401}, {"body", "{}"}});
    EXPECT_EQ(cloud::load_projects(*session).size(), 1u);
    EXPECT_EQ(renewals(), 1u);
    EXPECT_EQ(requests("/v1/projects/").size(), 2u);

    // Refused again after the renewal: the refusal stands, and nothing loops.
    server->clear_requests();
    server->add_fault({{"path", "/v0/b/"}, {"status", 401}, {"body", "{}"}});
    try {
        cloud::list_scan_photos(*session, "Halle 3", cloud::PhotoListingUse::strip, 10);
        FAIL() << "listed although every request was refused";
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.status(), 401);
    }
    EXPECT_EQ(renewals(), 1u);
    EXPECT_EQ(requests("/v0/b/").size(), 2u);
}

TEST_F(Sessions, PhotosRefusedTogetherShareOneRenewal) {
    // All six go out with the same token and are refused; the repeats come later.
    server->add_fault(
        {{"path", "\\.jpg$"}, {"regex", true}, {"times", 6}, {"delay_ms", 300}, {"status", 401}, {"body", "{}"}});
    std::vector<std::string> names, got;
    for (int i = 0; i < 6; ++i) names.push_back(kFolder + std::to_string(i) + ".jpg");
    cloud::download_scan_photos(*session, names, 10, [&](std::size_t, cloud::FetchedPhoto& p) {
        EXPECT_FALSE(p.error);
        got.push_back(p.bytes);
        return true;
    });
    EXPECT_EQ(got, (std::vector<std::string>{"photo 0", "photo 1", "photo 2", "photo 3", "photo 4", "photo 5"}));
    EXPECT_EQ(renewals(), 1u);
    EXPECT_EQ(requests("/v0/b/").size(), 12u);
}

TEST_F(Sessions, ExpiredTokenOnTheFetchingThreadIsRenewedOnce) {
    wait_past_expiry();
    std::vector<std::string> names;
    for (int i = 0; i < 6; ++i) names.push_back(kFolder + std::to_string(i) + ".jpg");
    std::size_t fetched = 0;
    cloud::download_scan_photos(*session, names, 10, [&](std::size_t, cloud::FetchedPhoto& p) {
        EXPECT_FALSE(p.error);
        fetched += p.error ? 0 : 1;
        return true;
    });
    EXPECT_EQ(fetched, 6u);
    EXPECT_EQ(renewals(), 1u);
}

// Every refusal of the secure-token service ends the session with the same message.
class RefusedRenewal : public Sessions, public testing::WithParamInterface<const char*> {};

TEST_P(RefusedRenewal, EndsTheSession) {
    server->add_fault({{"path", "/v1/token"},
                       {"status", 400},
                       {"body", json({{"error", {{"code", 400}, {"message", GetParam()}}}}).dump()}});
    wait_past_expiry();
    try {
        cloud::load_projects(*session);
        FAIL() << "loaded with a refused renewal";
    } catch (const cloud::SessionExpired& e) {
        EXPECT_STREQ(e.what(), "Sitzung abgelaufen \u2013 bitte neu anmelden.");
    }
    // Later calls fail at once, without asking again.
    EXPECT_THROW(cloud::list_scan_photos(*session, "Halle 3", cloud::PhotoListingUse::strip, 10),
                 cloud::SessionExpired);
    EXPECT_EQ(renewals(), 1u);
    EXPECT_TRUE(requests("/v0/").empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, RefusedRenewal,
                         testing::Values("TOKEN_EXPIRED", "USER_DISABLED", "USER_NOT_FOUND", "INVALID_REFRESH_TOKEN"));

TEST_F(Sessions, DisabledAccountEndsTheSessionAtTheNextRenewal) {
    server->set_disabled(kEmail, true);
    server->add_fault({{"path", "/v1/projects/"}, {"times", 1}, {"status", 401}, {"body", "{}"}});
    EXPECT_THROW(cloud::load_projects(*session), cloud::SessionExpired);
    EXPECT_EQ(renewals(), 1u);
}

TEST_F(Sessions, UnavailableTokenServiceIsAnOrdinaryFailure) {
    server->add_fault({{"path", "/v1/token"}, {"times", 1}, {"status", 503}, {"body", "{}"}});
    wait_past_expiry();
    try {
        cloud::load_projects(*session);
        FAIL() << "loaded without a token";
    } catch (const cloud::SessionExpired&) {
        FAIL() << "a passing outage ended the session";
    } catch (const cloud::RenewalFailed& e) {
        EXPECT_STREQ(e.what(),
                     "Der Anmeldedienst hat die Sitzung nicht verlängert: HTTP-Fehler 503: Dienst nicht verfügbar");
    }
    // Once the service is back, the same session renews.
    EXPECT_EQ(cloud::load_projects(*session).size(), 1u);
    EXPECT_EQ(renewals(), 2u);
}

// A renewal that fails without a refusal ends the operation that needed it, naming the
// sign-in service, and is not tried again for each photo; the next operation tries again.
struct FailedRenewalCase {
    const char* label;
    json token_fault;
    bool photos_refused;  // the photos are refused with 401 instead of the token running out
};
void PrintTo(const FailedRenewalCase& c, std::ostream* os) { *os << c.label; }

class FailedRenewal : public Sessions, public testing::WithParamInterface<FailedRenewalCase> {};

TEST_P(FailedRenewal, EndsTheOperationOnceAndTheNextOneTriesAgain) {
    const auto& c = GetParam();
    json token_fault = c.token_fault;
    token_fault["path"] = "/v1/token";
    server->add_fault(token_fault);
    if (c.photos_refused) {
        server->add_fault({{"path", "\\.jpg$"}, {"regex", true}, {"status", 401}, {"body", "{}"}});
    } else {
        wait_past_expiry();
    }
    const std::vector<std::string> errors = renewal_failures_of_every_photo();
    ASSERT_EQ(errors.size(), 6u);
    for (const auto& e : errors) {
        EXPECT_EQ(e.rfind("Der Anmeldedienst hat die Sitzung nicht verlängert: ", 0), 0u) << e;
        EXPECT_EQ(e, errors.front());
    }
    EXPECT_EQ(renewals(), 1u);

    // The next operation asks again, and with the service back it works.
    server->clear_faults();
    if (c.photos_refused) server->add_fault({{"path", "\\.jpg$"}, {"regex", true}, {"times", 1}, {"status", 401}});
    EXPECT_EQ(cloud::download_scan_photo(*session, kFolder + "0.jpg", 10), "photo 0");
    EXPECT_EQ(renewals(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Causes, FailedRenewal,
                         testing::Values(FailedRenewalCase{"connection_dropped", {{"drop_after_bytes", 0}}, false},
                                         FailedRenewalCase{"error_status", {{"status", 500}, {"body", "{}"}}, false},
                                         FailedRenewalCase{"dropped_after_refusals", {{"drop_after_bytes", 0}}, true}),
                         [](const auto& info) { return std::string(info.param.label); });

// A photo that fails in its own way after the renewal has failed is told as the renewal's
// failure too: while a renewal hangs, the other transfers wait, and their time-outs
// must not blame the photo service.
TEST_F(Sessions, WhatFailsAfterAFailedRenewalIsToldAsIt) {
    server->add_fault({{"path", "/v1/token"}, {"status", 500}, {"body", "{}"}});
    server->add_fault({{"path", "5\\.jpg$"}, {"regex", true}, {"delay_ms", 3000}, {"status", 503}});
    server->add_fault({{"path", "\\.jpg$"}, {"regex", true}, {"status", 401}, {"body", "{}"}});
    const std::vector<std::string> errors = renewal_failures_of_every_photo();
    EXPECT_EQ(errors.size(), 6u);
    EXPECT_EQ(renewals(), 1u);
}

TEST(SessionWithoutRefreshToken, KeepsItsTokenAndTheRefusal) {
    DevServerProcess server;
    server.add_account(kEmail, "pw", kUid);
    cloud::Session fixed(server.settings(), cloud::SignIn{kUid, "erfunden", {}, std::chrono::seconds(1)});
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(fixed.id_token(), "erfunden");
    EXPECT_THROW(cloud::load_projects(fixed), cloud::HttpError);
    int token_requests = 0;
    for (const auto& r : server.requests()) token_requests += r["path"] == "/v1/token" ? 1 : 0;
    EXPECT_EQ(token_requests, 0);
}

}  // namespace session_test

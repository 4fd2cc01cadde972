// login_firebase against the official Firebase Authentication emulator (npm firebase-tools),
// started by tools/auth-emulator.sh, which exports FIREBASE_AUTH_EMULATOR=http://127.0.0.1:PORT,
// or FIREBASE_AUTH_EMULATOR_FAILED when firebase-tools is installed but the emulator would not start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "cloud/http_transfer.h"
#include "cloud/reply_json.h"
#include "cloud/session.h"
#include "cloud/sign_in.h"

namespace {

using cloud::json;

constexpr const char* kProject = "demo-userexport";
constexpr const char* kDomain = "vermessung.example";

// CI=true, as CI services set it; "false", "0" and an empty value mean a local run.
bool in_ci() {
    const char* ci = std::getenv("CI");
    if (ci == nullptr) return false;
    const std::string value = ci;
    return !value.empty() && value != "false" && value != "0";
}

class AuthEmulatorContract : public testing::Test {
protected:
    void SetUp() override {
        const char* base = std::getenv("FIREBASE_AUTH_EMULATOR");
        if (base == nullptr || *base == '\0') {
            // Set by tools/auth-emulator.sh when firebase-tools is installed but would not start.
            if (const char* failed = std::getenv("FIREBASE_AUTH_EMULATOR_FAILED")) {
                FAIL() << "The Firebase Authentication emulator did not start: " << failed;
            }
            const std::string why =
                "no Firebase Authentication emulator (FIREBASE_AUTH_EMULATOR is not set: npm could not install "
                "firebase-tools, or the emulator was not started with eval \"$(bash tools/auth-emulator.sh start)\")";
            // A CI run that skips the contract would pass without it: there, a skip fails.
            if (in_ci()) FAIL() << "The contract test must run in CI (CI=" << std::getenv("CI") << "): " << why;
            GTEST_SKIP() << "\n*** CONTRACT TEST SKIPPED: " << why << ". ***\n";
        }
        base_ = base;
    }

    json call(const std::string& method, const std::string& path, const json& body,
              const std::string& authorization = "") const {
        cloud::HttpRequest r;
        r.method = method;
        r.url = base_ + path;
        r.headers = {"Content-Type: application/json"};
        if (!authorization.empty()) r.headers.push_back("Authorization: " + authorization);
        r.body = body.dump();
        const auto response = cloud::perform(r);
        EXPECT_EQ(response.status, 200) << method << " " << path << ": " << response.body;
        return json::parse(response.body);
    }

    // Production projects answer a wrong password with INVALID_LOGIN_CREDENTIALS only
    // while email enumeration protection is on; the emulator starts with it off.
    void set_email_privacy(bool on) const {
        call("PATCH", std::string("/emulator/v1/projects/") + kProject + "/config",
             {{"emailPrivacyConfig", {{"enableImprovedEmailPrivacy", on}}}});
    }

    std::string sign_up(const std::string& email, const std::string& password) const {
        return call("POST", "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=any-key",
                    {{"email", email}, {"password", password}, {"returnSecureToken", true}})
            .at("localId")
            .get<std::string>();
    }

    cloud::CloudSettings settings() const {
        cloud::CloudSettings s;
        s.API_KEY = "AIzaEmulatorAcceptsAnyKey000000000000000";
        s.PROJECT_ID = kProject;
        s.ACCOUNT_DOMAIN = kDomain;
        s.auth_endpoint = base_ + "/identitytoolkit.googleapis.com";
        s.token_endpoint = base_ + "/securetoken.googleapis.com";
        return s;
    }

    static std::string fresh_suffix() {
        std::random_device entropy;
        return std::to_string(entropy() % 1000000000u);
    }

    std::string refusal_of(const std::string& user, const std::string& password) const {
        try {
            cloud::login_firebase(settings(), user, password);
        } catch (const cloud::HttpError& e) {
            EXPECT_EQ(e.status(), 400);
            return json::parse(e.body()).at("error").at("message").get<std::string>();
        }
        ADD_FAILURE() << "signed in as " << user;
        return {};
    }

    std::string base_;
};

TEST_F(AuthEmulatorContract, SignInFoldsUserNameAndEscapesPassword) {
    const std::string suffix = fresh_suffix();
    const std::string password = " Pässwort mit € ";
    const std::string uid = sign_up("vermessung_nord_" + suffix + "@" + kDomain, password);

    const auto result = cloud::login_firebase(settings(), "  VERMESSUNG NORD_" + suffix + "\t ", password);
    EXPECT_EQ(result.uid, uid);
    EXPECT_FALSE(result.token.empty());
    EXPECT_EQ(cloud::login_firebase(settings(), "Vermessung Nord_" + suffix, password).uid, uid);
}

TEST_F(AuthEmulatorContract, WrongPasswordAndUnknownUserAreRefused) {
    const std::string suffix = fresh_suffix();
    sign_up("team_sued_" + suffix + "@" + kDomain, "richtig");

    set_email_privacy(true);
    EXPECT_EQ(refusal_of("Team Sued_" + suffix, "falsch"), "INVALID_LOGIN_CREDENTIALS");
    EXPECT_EQ(refusal_of("Niemand " + suffix, "richtig"), "INVALID_LOGIN_CREDENTIALS");
    // Older projects without the protection name the cause.
    set_email_privacy(false);
    EXPECT_EQ(refusal_of("Team Sued_" + suffix, "falsch"), "INVALID_PASSWORD");
    EXPECT_EQ(refusal_of("Niemand " + suffix, "richtig"), "EMAIL_NOT_FOUND");
    set_email_privacy(true);
}

TEST_F(AuthEmulatorContract, DisabledAccountIsRefused) {
    const std::string suffix = fresh_suffix();
    const std::string uid = sign_up("gesperrt_" + suffix + "@" + kDomain, "richtig");
    call("POST", std::string("/identitytoolkit.googleapis.com/v1/projects/") + kProject + "/accounts:update",
         {{"localId", uid}, {"disableUser", true}}, "Bearer owner");
    EXPECT_EQ(refusal_of("Gesperrt_" + suffix, "richtig"), "USER_DISABLED");
}

// The emulator's own secure-token service renews the sign-in's token for the same user,
// and refuses the refresh token of a disabled account or one it never issued.
TEST_F(AuthEmulatorContract, TokenIsRenewedThroughTheSecureTokenService) {
    const std::string suffix = fresh_suffix();
    const std::string uid = sign_up("erneuern_" + suffix + "@" + kDomain, "richtig");
    const cloud::SignIn signed_in = cloud::login_firebase(settings(), "Erneuern_" + suffix, "richtig");
    ASSERT_FALSE(signed_in.refresh_token.empty());
    EXPECT_EQ(signed_in.lifetime, std::chrono::seconds(3600));

    const cloud::SignIn renewed = cloud::renew_id_token(settings(), signed_in.refresh_token);
    EXPECT_EQ(renewed.uid, uid);
    EXPECT_FALSE(renewed.token.empty());
    EXPECT_FALSE(renewed.refresh_token.empty());
    EXPECT_EQ(renewed.lifetime, std::chrono::seconds(3600));

    // A session refused with its token renews it through the same service.
    cloud::Session session(settings(), signed_in);
    const auto again = session.renewed_after_refusal(signed_in.token);
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->empty());

    EXPECT_THROW(cloud::renew_id_token(settings(), "kein-refresh-token"), cloud::SessionExpired);
    call("POST", std::string("/identitytoolkit.googleapis.com/v1/projects/") + kProject + "/accounts:update",
         {{"localId", uid}, {"disableUser", true}}, "Bearer owner");
    EXPECT_THROW(cloud::renew_id_token(settings(), signed_in.refresh_token), cloud::SessionExpired);
}

}  // namespace

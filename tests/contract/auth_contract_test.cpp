// The devserver's sign-in and token renewal against the official Firebase Authentication
// emulator (npm firebase-tools), started by tools/auth-emulator.sh: the same requests go to
// both, and status, media type and the shape of each reply must agree.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "devserver_process.h"
#include "emulator_endpoint.h"
#include "raw_exchange.h"
#include "reply_shape.h"

namespace {

using contract::json;
using testing_support::DevServerProcess;
using testing_support::RawReply;

// The service's host name is the first segment of the path, because both sides are reached through
// one local base address. The leading slash means base() must not end in one.
const std::string kSignIn = std::string("/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=") +
                            DevServerProcess::kApiKey;
const std::string kRenewal = std::string("/securetoken.googleapis.com/v1/token?key=") + DevServerProcess::kApiKey;

// One side of the comparison: where it listens and how its accounts are made.
class Side {
public:
    virtual ~Side() = default;
    virtual std::string base() const = 0;
    // Returns void because EmulatorSide uses ASSERT_EQ in its override, which only compiles in a
    // function that returns nothing.
    virtual void add_account(const std::string& email, const std::string& password) = 0;
    virtual void disable(const std::string& email) = 0;

    // The reply comes back unchecked, whatever its status, since a refusal is as much a result to
    // compare as a success.
    RawReply sign_in(const std::string& email, const std::string& password) const {
        return testing_support::exchange(
            "POST", base() + kSignIn, {"Content-Type: application/json"},
            json({{"email", email}, {"password", password}, {"returnSecureToken", true}}).dump());
    }
    // Unlike sign_in, this request carries a form body, not JSON, so its content type differs as
    // well.
    RawReply renew(const std::string& refresh_token) const {
        return testing_support::exchange("POST", base() + kRenewal, {"Content-Type: application/x-www-form-urlencoded"},
                                         "grant_type=refresh_token&refresh_token=" + refresh_token);
    }
};

class DevServerSide : public Side {
public:
    std::string base() const override { return server_.base_url(); }
    void add_account(const std::string& email, const std::string& password) override {
        // The caller must supply the uid here, so a counter makes one per account: the first is
        // "uid-1", the second "uid-2".
        server_.add_account(email, password, "uid-" + std::to_string(++accounts_));
    }
    void disable(const std::string& email) override { server_.set_disabled(email, true); }

private:
    DevServerProcess server_;
    int accounts_ = 0;
};

class EmulatorSide : public Side {
public:
    explicit EmulatorSide(std::string base) : base_(std::move(base)) {}
    std::string base() const override { return base_; }
    void add_account(const std::string& email, const std::string& password) override {
        const RawReply reply = testing_support::exchange(
            "POST", base_ + "/identitytoolkit.googleapis.com/v1/accounts:signUp?key=any-key",
            {"Content-Type: application/json"}, json({{"email", email}, {"password", password}}).dump());
        // A failed assertion leaves only this function, not the test: the caller goes on, and no
        // uid is recorded for the address.
        ASSERT_EQ(reply.status, 200) << reply.body;
        uids_[email] = json::parse(reply.body).at("localId").get<std::string>();
    }
    void disable(const std::string& email) override {
        // The update names the account by uid, not by address. An address that add_account did not
        // record makes at() throw std::out_of_range before anything is sent.
        const RawReply reply = testing_support::exchange(
            "POST", base_ + "/identitytoolkit.googleapis.com/v1/projects/demo-userexport/accounts:update",
            {"Content-Type: application/json", "Authorization: Bearer owner"},
            json({{"localId", uids_.at(email)}, {"disableUser", true}}).dump());
        ASSERT_EQ(reply.status, 200) << reply.body;
    }

private:
    std::string base_;
    // Address to the localId the emulator chose at sign-up; filled by add_account and read by
    // disable.
    std::map<std::string, std::string> uids_;
};

// What is asked of both sides, on accounts made alike on each.
enum class Exchange {
    sign_in,
    wrong_password,
    unknown_account,
    disabled_account,
    renewal,
    unknown_refresh_token,
    renewal_of_disabled_account
};

struct AuthCase {
    // Also the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* label;
    Exchange exchange;
};
// GoogleTest finds this by argument-dependent lookup and prints the label instead of the struct's
// raw bytes.
void PrintTo(const AuthCase& c, std::ostream* os) { *os << c.label; }

class AuthContract : public testing::TestWithParam<AuthCase> {
protected:
    void SetUp() override {
        const auto endpoint = contract::emulator_endpoint("FIREBASE_AUTH_EMULATOR", "tools/auth-emulator.sh");
        CONTRACT_REQUIRE_EMULATOR(endpoint);
        emulator_ = std::make_unique<EmulatorSide>(endpoint.base);
    }

    // The exchange on one side, with accounts of their own: the emulator's outlive the test.
    static RawReply run(Side& side, Exchange exchange) {
        // A fixed address would already be taken on the emulator at the second run. Each call
        // draws its own number, so the two sides of one comparison normally see different
        // addresses.
        std::random_device entropy;
        const std::string email = "vertrag_" + std::to_string(entropy() % 1000000000u) + "@vermessung.example";
        side.add_account(email, "richtig");
        // Cases that need one request return from the switch; the two renewals break out, as they
        // must sign in first to get a refresh token.
        switch (exchange) {
            case Exchange::sign_in: return side.sign_in(email, "richtig");
            case Exchange::wrong_password: return side.sign_in(email, "falsch");
            // The prefix gives an address that was not registered, though the account made above
            // exists.
            case Exchange::unknown_account: return side.sign_in("niemand_" + email, "richtig");
            case Exchange::disabled_account: side.disable(email); return side.sign_in(email, "richtig");
            case Exchange::unknown_refresh_token: return side.renew("kein-refresh-token");
            case Exchange::renewal:
            case Exchange::renewal_of_disabled_account: break;
        }
        const RawReply signed_in = side.sign_in(email, "richtig");
        // A reply without the field gives an empty token, which is then sent as it is; a body that
        // is not JSON throws.
        const std::string refresh_token = json::parse(signed_in.body).value("refreshToken", "");
        // Disabled only after the sign-in, so that the token was issued while the account was
        // still active and the renewal alone meets the disabled account.
        if (exchange == Exchange::renewal_of_disabled_account) side.disable(email);
        return side.renew(refresh_token);
    }

    // Made in SetUp, because its address is known only once the endpoint has been looked up.
    std::unique_ptr<EmulatorSide> emulator_;
};

// The emulator's reply is the standard and the devserver's is measured against it. Each case gets
// a new devserver, and both bodies go into the failure message because the differences alone may
// not explain themselves.
TEST_P(AuthContract, RepliesAlike) {
    DevServerSide devserver;
    const RawReply expected = run(*emulator_, GetParam().exchange);
    const RawReply actual = run(devserver, GetParam().exchange);
    const auto differences = contract::reply_differences(expected, actual, false);
    std::string listed;
    for (const auto& d : differences) listed += "\n  " + d;
    EXPECT_TRUE(differences.empty()) << "the devserver answers otherwise than the emulator:" << listed
                                     << "\nemulator: " << expected.body << "\ndevserver: " << actual.body;
}

// The last argument names each test by its label, as in
// Table/AuthContract.RepliesAlike/wrong_password. A new Exchange value needs a row here to be run,
// and its own branch in run() unless it is a form of renewal.
INSTANTIATE_TEST_SUITE_P(
    Table, AuthContract,
    testing::Values(AuthCase{"sign_in", Exchange::sign_in}, AuthCase{"wrong_password", Exchange::wrong_password},
                    AuthCase{"unknown_account", Exchange::unknown_account},
                    AuthCase{"disabled_account", Exchange::disabled_account}, AuthCase{"renewal", Exchange::renewal},
                    AuthCase{"unknown_refresh_token", Exchange::unknown_refresh_token},
                    AuthCase{"renewal_of_disabled_account", Exchange::renewal_of_disabled_account}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace

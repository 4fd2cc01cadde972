/*
 * Checks that a session, its user ID and the typed name appear, are replaced and vanish as one.
 * The sessions are built directly from a user ID and a token, so no test here goes through a
 * sign-in at a server. One test follows the state through two sign-ins and a sign-out, one makes
 * sure that a refused sign-in leaves the earlier one intact, and one separates holding a session
 * from being signed in.
 */
#include "core/signed_in_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "qstring_printer.h"

namespace signed_in_state_test {

using namespace user_export;

std::unique_ptr<cloud::Session> session_for(const std::string& uid, const std::string& token) {
    return std::make_unique<cloud::Session>(cloud::CloudSettings{}, cloud::SignIn{uid, token, {}});
}

void expect_signed_out(const SignedInState& state) {
    EXPECT_FALSE(state.signed_in());
    EXPECT_EQ(state.session(), nullptr);
    EXPECT_EQ(state.uid(), QString());
    EXPECT_EQ(state.username(), QString());
}

TEST(SignedInState, SessionUserIdAndNameComeAndGoTogether) {
    SignedInState state;
    // One signal per step and not per value: two sign-ins and a sign-out make 3, though each of
    // them alters three values.
    int changes = 0;
    QObject::connect(&state, &SignedInState::changed, [&] { ++changes; });
    expect_signed_out(state);

    // The name exactly as typed; the user ID is the session's.
    state.sign_in(session_for("uid-1", "token-1"), QStringLiteral("  MessTrupp2 "));
    EXPECT_TRUE(state.signed_in());
    EXPECT_EQ(state.uid(), QStringLiteral("uid-1"));
    EXPECT_EQ(state.username(), QStringLiteral("  MessTrupp2 "));
    EXPECT_EQ(state.session()->current_id_token(), "token-1");
    EXPECT_EQ(changes, 1);

    // Another sign-in replaces all three.
    state.sign_in(session_for("uid-2", "token-2"), QStringLiteral("zweiter"));
    EXPECT_EQ(state.uid(), QStringLiteral("uid-2"));
    EXPECT_EQ(state.username(), QStringLiteral("zweiter"));
    EXPECT_EQ(state.session()->current_id_token(), "token-2");

    state.sign_out();
    expect_signed_out(state);
    EXPECT_EQ(changes, 3);
}

TEST(SignedInState, NoSessionNoSignIn) {
    SignedInState state;
    state.sign_in(session_for("uid-1", "token-1"), QStringLiteral("anna"));
    // The null session has to be refused before anything is overwritten, or berta would stand
    // beside the session of anna.
    EXPECT_THROW(state.sign_in(nullptr, QStringLiteral("berta")), std::invalid_argument);
    // The one before stays, whole.
    EXPECT_EQ(state.username(), QStringLiteral("anna"));
    EXPECT_EQ(state.uid(), QStringLiteral("uid-1"));
}

TEST(SignedInState, RequestsNeedAUserIdAndAToken) {
    struct Case {
        const char* uid;
        const char* token;
        bool signed_in;
    };
    for (const Case& c : {Case{"uid", "token", true}, Case{"", "token", false}, Case{"uid", "", false}}) {
        SCOPED_TRACE(std::string(c.uid) + " / " + c.token);
        SignedInState state;
        state.sign_in(session_for(c.uid, c.token), QStringLiteral("anna"));
        EXPECT_EQ(state.signed_in(), c.signed_in);
        // An incomplete session is still stored and handed out; only signed_in() tells whether it
        // has both parts.
        EXPECT_NE(state.session(), nullptr);
    }
}

}  // namespace signed_in_state_test

// Addresses: the composed settings, which endpoints may be used, percent-encoding
// and the photo prefix.
#include <gtest/gtest.h>

#include "cloud/photo_storage.h"
#include "cloud/url_target.h"

namespace {

// Tests string rules of the cloud client: how settings are joined into request addresses, which
// endpoints are refused and with what text, how bytes are percent-encoded, and how a project name
// becomes a photo path. The longer rules are tables, in which a case struct feeds a parameterized
// fixture and the test body runs once per row. The tests share no state, so they can run in any
// order.
TEST(Settings, ComposeSignInAndDocumentStoreAddresses) {
    cloud::CloudSettings s;
    s.API_KEY = "AIza-key_with.signs";
    s.PROJECT_ID = "mein-projekt";
    // The endpoint has a path of its own, so the expected address also shows that
    // "/v1/accounts:..." goes behind that path and does not replace it.
    s.auth_endpoint = "http://127.0.0.1:9099/identitytoolkit.googleapis.com";
    s.firestore_endpoint = "https://firestore.googleapis.com";
    EXPECT_EQ(
        s.AUTH_URL(),
        "http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword?key=AIza-key_with.signs");
    // The parentheses of "(default)" stay as they are, whereas percent_encode turns them into
    // "%28default%29" (see its table below).
    EXPECT_EQ(s.FS_BASE(), "https://firestore.googleapis.com/v1/projects/mein-projekt/databases/(default)/documents");
}

struct EndpointCase {
    const char* endpoint;
    // True when endpoint_problem must return no value.
    bool usable;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const EndpointCase& c, std::ostream* os) { *os << c.endpoint; }

class Endpoint : public testing::TestWithParam<EndpointCase> {};

TEST_P(Endpoint, HttpOnlyToLoopback) {
    const auto problem = cloud::endpoint_problem(GetParam().endpoint);
    EXPECT_EQ(!problem.has_value(), GetParam().usable) << GetParam().endpoint << ": " << problem.value_or("-");
    // A refusal without a text would leave nothing to tell the user.
    if (problem) {
        EXPECT_FALSE(problem->empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Endpoint,
    testing::Values(EndpointCase{"https://identitytoolkit.googleapis.com", true},
                    EndpointCase{"https://firebasestorage.googleapis.com", true},
                    EndpointCase{"HTTPS://Example.COM:8443/prefix", true},
                    EndpointCase{"http://127.0.0.1:9099/identitytoolkit.googleapis.com", true},
                    EndpointCase{"http://127.8.9.10", true}, EndpointCase{"http://localhost:8080", true},
                    EndpointCase{"http://LOCALHOST", true}, EndpointCase{"http://[::1]:9199", true},
                    EndpointCase{"http://firestore.googleapis.com", false},
                    EndpointCase{"http://192.168.1.10:9099", false}, EndpointCase{"http://128.0.0.1", false},
                    EndpointCase{"http://127.0.0.1.example.com", false},
                    EndpointCase{"http://localhost.example.com", false}, EndpointCase{"http://[::2]", false},
                    EndpointCase{"ftp://127.0.0.1", false}, EndpointCase{"127.0.0.1:9099", false},
                    EndpointCase{"", false}, EndpointCase{"https://example.com/", false},
                    EndpointCase{"https://example.com?x=1", false}));

// TEST uses the plain testing::Test here, not the fixture class of the same name; the table's runs
// are listed under "Table/Endpoint", so the two do not clash.
TEST(Endpoint, RefusalNamesHostAndIsGerman) {
    const auto problem = cloud::endpoint_problem("http://auth.example.com:9099");
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("auth.example.com"), std::string::npos) << *problem;
    EXPECT_NE(problem->find("Unverschlüsselt"), std::string::npos) << *problem;
}

struct EncodeCase {
    std::string text;
    std::string encoded;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.encoded; }

class PercentEncode : public testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncode, LeavesOnlyUnreservedCharacters) {
    EXPECT_EQ(cloud::percent_encode(GetParam().text), GetParam().encoded);
}

// Encoding goes byte by byte over UTF-8, with upper-case hex digits: "ü" is the two bytes C3 BC
// and becomes "%C3%BC". A blank becomes "%20", not "+". The row with the zero byte passes its
// length, because a string built from the bare literal would end at that byte.
INSTANTIATE_TEST_SUITE_P(Table, PercentEncode,
                         testing::Values(EncodeCase{"AZaz09-._~", "AZaz09-._~"}, EncodeCase{"ü", "%C3%BC"},
                                         EncodeCase{"a/b", "a%2Fb"}, EncodeCase{" +&=?#%", "%20%2B%26%3D%3F%23%25"},
                                         EncodeCase{"📷", "%F0%9F%93%B7"}, EncodeCase{"(default)", "%28default%29"},
                                         EncodeCase{std::string("\0\xff", 2), "%00%FF"}, EncodeCase{"", ""}));

struct PrefixCase {
    std::string project;
    std::string prefix;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.prefix; }

class PhotoPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(PhotoPrefix, BlanksBecomeUnderscoresAndAllElseStays) {
    EXPECT_EQ(cloud::photo_prefix("uid42", GetParam().project), GetParam().prefix);
}

// Each blank is replaced on its own, neither trimmed nor merged: " Zwei  Blanks " gives
// "_Zwei__Blanks_". A tab is not a blank here, and "ü" stays raw because the prefix is not yet
// percent-encoded.
INSTANTIATE_TEST_SUITE_P(Table, PhotoPrefix,
                         testing::Values(PrefixCase{"Halle 3", "users/uid42/Halle_3/scan_photos/"},
                                         PrefixCase{" Zwei  Blanks ", "users/uid42/_Zwei__Blanks_/scan_photos/"},
                                         PrefixCase{"Süd\tOst", "users/uid42/Süd\tOst/scan_photos/"},
                                         PrefixCase{"a_b", "users/uid42/a_b/scan_photos/"}));

}  // namespace

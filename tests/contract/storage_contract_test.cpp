// The devserver's storage routes against the storage emulator of npm firebase-tools, its
// request handlers run by tools/storage-emulator.js under the project's rules (a user reads
// below users/{his uid}/). Both hold the objects of storage_seed/; each request goes to
// both, and status, media type and the shape of the reply must agree.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "devserver_process.h"
#include "emulator_endpoint.h"
#include "raw_exchange.h"
#include "reply_shape.h"

namespace {

namespace fs = std::filesystem;
using contract::json;
using testing_support::DevServerProcess;
using testing_support::RawReply;

// The same user id appears in the seed paths below, as the account's id at the devserver and as a
// claim in the emulator's token; all three must agree for the owner to be let in.
constexpr const char* kOwner = "contract-user";
constexpr const char* kOther = "other-user";
// The project the emulator's rules take ID tokens of (tools/storage-emulator.js).
constexpr const char* kEmulatorProject = "demo-userexport";

// The slashes inside an object's name are written %2F, so the whole name stays one segment of the
// URL path. kPhotos is built from kObjects and must stay below it, because the globals of one
// source are initialised in the order of their definitions.
const std::string kObjects = std::string("/v0/b/") + DevServerProcess::kBucket + "/o";
const std::string kPhotos = kObjects + "?prefix=users%2Fcontract-user%2FHalle_3%2Fscan_photos%2F";
std::string photo(const std::string& file) {
    return kObjects + "/users%2Fcontract-user%2FHalle_3%2Fscan_photos%2F" + file;
}

std::string base64url(const std::string& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    // `count` is the number of bits in `bits` not yet written, and it is below 6 after each byte.
    // Older bits may stay above them, since the mask of 63 cuts them off. For "M" (77) the loop
    // writes 77 >> 2 = 19, 'T', and keeps two bits.
    unsigned bits = 0;
    int count = 0;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended over the bits still
        // waiting.
        bits = (bits << 8) | static_cast<unsigned char>(c);
        count += 8;
        while (count >= 6) out += kAlphabet[(bits >> (count -= 6)) & 63];
    }
    // The remaining bits are filled up with zeros on the right: for "M", (77 << 4) & 63 = 16, 'Q',
    // so the result is "TQ". No '=' follows, because a JWT carries base64url without padding.
    if (count > 0) out += kAlphabet[(bits << (6 - count)) & 63];
    return out;
}

// An ID token as the authentication emulator issues it: an unsigned JWT with its claims.
std::string emulator_id_token(const std::string& uid, std::chrono::seconds valid_for) {
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // Issue and sign-in lie two hours back so that they precede the expiry even in an expired
    // token: with `valid_for` at -60 s the token was issued 7200 s ago and ran out 60 s ago.
    const json claims = {{"iss", std::string("https://securetoken.google.com/") + kEmulatorProject},
                         {"aud", kEmulatorProject},
                         {"auth_time", now - 7200},
                         {"user_id", uid},
                         {"sub", uid},
                         {"iat", now - 7200},
                         {"exp", now + valid_for.count()},
                         {"firebase", {{"identities", json::object()}, {"sign_in_provider", "password"}}}};
    // The final dot stays although nothing follows it: a JWT has three parts, and with
    // "alg":"none" the signature is the empty one.
    return base64url(R"({"alg":"none","typ":"JWT"})") + "." + base64url(claims.dump()) + ".";
}

// A devserver holding the seed objects, with the two users signed in.
struct SeededDevServer {
    explicit SeededDevServer(std::vector<std::string> args = {}) : server(std::move(args)) {
        const fs::path bucket = fs::path(CONTRACT_SEED) / DevServerProcess::kBucket;
        // fs::copy creates the bucket directory but not its parents, so "storage" must already
        // exist in the server's data directory. Without overwrite_existing, a file already there
        // would make the copy throw.
        fs::copy(bucket, server.data() / "storage" / DevServerProcess::kBucket,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        server.add_account("contract@vermessung.example", "richtig", kOwner);
        server.add_account("other@vermessung.example", "richtig", kOther);
        // Signing in needs the accounts added just above. A token's lifetime runs from here, which
        // ExpiredTokenIsRefusedAlike relies on.
        owner_token = server.sign_in("contract@vermessung.example", "richtig");
        other_token = server.sign_in("other@vermessung.example", "richtig");
    }
    DevServerProcess server;
    std::string owner_token, other_token;
};

// The values serve as indices into the `tokens` arrays of ask_devserver and ask_emulator, so a
// change of order here must be made in both.
enum class Token { none, owner, other_user, not_a_token };

struct StorageCase {
    // The defaults describe the usual request, the owner asking without a range and without a
    // header comparison, so a row in the table names only what departs from it.
    StorageCase(const char* label, std::string path, Token token = Token::owner, std::string range = "",
                bool headers = false)
        : label(label), path(std::move(path)), token(token), range(std::move(range)), headers(headers) {}
    const char* label;
    std::string path;
    Token token;
    std::string range;  // a Range header's value, or none
    bool headers;       // the download's headers are compared too
};
void PrintTo(const StorageCase& c, std::ostream* os) { *os << c.label; }

class StorageContract : public testing::TestWithParam<StorageCase> {
protected:
    // gtest runs this once per suite, and the TEST_P table and the TEST_F tests count as two
    // suites, so each of them gets its own devserver. It runs before SetUp, so the devserver
    // starts even when the tests are then skipped.
    static void SetUpTestSuite() { devserver = std::make_unique<SeededDevServer>(); }
    static void TearDownTestSuite() { devserver.reset(); }
    void SetUp() override {
        emulator_ = contract::emulator_endpoint("FIREBASE_STORAGE_EMULATOR", "tools/storage-emulator.sh");
        // The macro returns from the function it stands in, so it has to be written in SetUp
        // itself. After a fatal failure or a skip there, gtest does not run the test body, which
        // may therefore take `emulator_.base` as set.
        CONTRACT_REQUIRE_EMULATOR(emulator_);
    }

    static std::vector<std::string> request_headers(const std::string& token, const std::string& range) {
        std::vector<std::string> headers;
        // An empty token leaves the header out altogether; that is how Token::none asks without
        // signing in.
        if (!token.empty()) headers.push_back("Authorization: Firebase " + token);
        if (!range.empty()) headers.push_back("Range: " + range);
        return headers;
    }
    static RawReply ask_devserver(const std::string& path, Token token, const std::string& range = "") {
        const std::string tokens[] = {"", devserver->owner_token, devserver->other_token, "not-a-token"};
        return testing_support::exchange("GET", devserver->server.base_url() + path,
                                         request_headers(tokens[static_cast<int>(token)], range));
    }
    RawReply ask_emulator(const std::string& path, Token token, const std::string& range = "") const {
        // The emulator's tokens are built here for each request, while the devserver's come from
        // its own sign-in. Both arrays follow the order of Token.
        const std::string tokens[] = {"", emulator_id_token(kOwner, std::chrono::hours(1)),
                                      emulator_id_token(kOther, std::chrono::hours(1)), "not-a-token"};
        return testing_support::exchange("GET", emulator_.base + path,
                                         request_headers(tokens[static_cast<int>(token)], range));
    }
    // The emulator is the expected side, so in the listed lines "expected" is what it sent. The
    // parameter `devserver` hides the static member of the same name.
    static void expect_alike(const RawReply& emulator, const RawReply& devserver, bool headers) {
        const auto differences = contract::reply_differences(emulator, devserver, headers);
        std::string listed;
        for (const auto& d : differences) listed += "\n  " + d;
        // The difference lines speak of names, kinds and sizes; the two bodies are printed as well
        // so that a failure also shows the values.
        EXPECT_TRUE(differences.empty()) << "the devserver answers otherwise than the emulator:" << listed
                                         << "\nemulator: " << emulator.body << "\ndevserver: " << devserver.body;
    }

    static std::unique_ptr<SeededDevServer> devserver;
    contract::EmulatorEndpoint emulator_;
};
// A static member that is not inline needs this one definition outside the class, or the program
// does not link.
std::unique_ptr<SeededDevServer> StorageContract::devserver;

TEST_P(StorageContract, RepliesAlike) {
    const StorageCase& c = GetParam();
    // C++ does not fix which of the two requests goes out first; both only read, and neither uses
    // the other's result.
    expect_alike(ask_emulator(c.path, c.token, c.range), ask_devserver(c.path, c.token, c.range), c.headers);
}

// Byte ranges include both ends: "bytes=2-5" asks for four bytes, "bytes=-7" for the last seven
// and "bytes=100000-" for all from that offset on. When the emulator answers with a media type
// such as image/jpeg, the body lengths are compared, so a range cut one byte differently shows.
// Refusals in JSON are compared by the shape of their error body. Labels must be unique, since
// they name the tests.
INSTANTIATE_TEST_SUITE_P(
    Table, StorageContract,
    testing::Values(
        StorageCase{"listing", kPhotos},
        // The mask is not obeyed: the items stay {name, bucket}.
        StorageCase{"listing_with_fields", kPhotos + "&fields=items(name,size,md5Hash),nextPageToken"},
        StorageCase{"listing_first_page", kPhotos + "&maxResults=2"},
        StorageCase{"listing_without_photos", kObjects + "?prefix=users%2Fcontract-user%2FLeer%2Fscan_photos%2F"},
        StorageCase{"listing_prefix_without_slash", kObjects + "?prefix=users%2Fcontract-user%2FHalle_3"},
        StorageCase{"listing_of_another_user", kObjects + "?prefix=users%2Fother-user%2FHalle_3%2Fscan_photos%2F"},
        StorageCase{"listing_without_token", kPhotos, Token::none},
        StorageCase{"listing_with_wrong_token", kPhotos, Token::not_a_token},
        StorageCase{"listing_with_another_users_token", kPhotos, Token::other_user},
        StorageCase{"metadata", photo("IMG_0001.jpg")},
        StorageCase{"metadata_of_missing_object", photo("IMG_0009.jpg")},
        StorageCase{"media", photo("IMG_0001.jpg") + "?alt=media", Token::owner, "", true},
        StorageCase{"media_range", photo("IMG_0001.jpg") + "?alt=media", Token::owner, "bytes=2-5", true},
        StorageCase{"media_range_over_the_end", photo("IMG_0001.jpg") + "?alt=media", Token::owner, "bytes=10-100000",
                    true},
        StorageCase{"media_range_past_the_end", photo("IMG_0001.jpg") + "?alt=media", Token::owner, "bytes=100000-",
                    true},
        StorageCase{"media_last_bytes", photo("IMG_0001.jpg") + "?alt=media", Token::owner, "bytes=-7", true},
        StorageCase{"media_of_missing_object", photo("IMG_0009.jpg") + "?alt=media"},
        StorageCase{"media_of_another_user",
                    kObjects + "/users%2Fother-user%2FHalle_3%2Fscan_photos%2FIMG_0001.jpg?alt=media"},
        StorageCase{"media_without_token", photo("IMG_0001.jpg") + "?alt=media", Token::none},
        StorageCase{"media_with_wrong_token", photo("IMG_0001.jpg") + "?alt=media", Token::not_a_token},
        StorageCase{"metadata_with_another_users_token", photo("IMG_0001.jpg"), Token::other_user}),
    [](const auto& info) { return std::string(info.param.label); });

// Each side's own page token leads to the same second page.
TEST_F(StorageContract, SecondPageFollowsTheToken) {
    // GetParam() is not available here, as a TEST_F test has no parameter although the fixture can
    // carry one. The seed must hold more than two photos under this prefix, or there is no second
    // page to ask for.
    const std::string first = kPhotos + "&maxResults=2";
    const RawReply emulator_first = ask_emulator(first, Token::owner);
    const RawReply devserver_first = ask_devserver(first, Token::owner);
    const json emulator_page = json::parse(emulator_first.body);
    const json devserver_page = json::parse(devserver_first.body);
    // ASSERT stops the test here; going on without the member would make `page.at` throw below.
    ASSERT_TRUE(emulator_page.contains("nextPageToken")) << emulator_first.body;
    ASSERT_TRUE(devserver_page.contains("nextPageToken")) << devserver_first.body;
    const auto second = [&](const json& page) {
        // The prefix and the page size are repeated, and only the token is added.
        return first + "&pageToken=" + page.at("nextPageToken").get<std::string>();
    };
    // Alike means the same members and the same number of items. The objects' names are values, so
    // this does not compare which photos the page lists.
    expect_alike(ask_emulator(second(emulator_page), Token::owner), ask_devserver(second(devserver_page), Token::owner),
                 false);
}

// An expired ID token is refused alike, for the listing and the download.
TEST_F(StorageContract, ExpiredTokenIsRefusedAlike) {
    // A server of its own gets the short lifetime, so the tokens of the shared devserver stay
    // valid for the other tests. Its owner token was issued in the constructor, and the wait of
    // 1.1 s outlasts the one second.
    SeededDevServer short_lived({"--token-lifetime", "1"});
    usleep(1'100'000);
    // The emulator's side needs no waiting, since the token can simply state an expiry in the
    // past.
    const std::string expired_emulator_token = emulator_id_token(kOwner, std::chrono::seconds(-60));
    for (const std::string& path : {kPhotos, photo("IMG_0001.jpg") + "?alt=media"}) {
        // ask_devserver and ask_emulator would send their unexpired tokens, so the requests are
        // put together here.
        const RawReply devserver_reply = testing_support::exchange("GET", short_lived.server.base_url() + path,
                                                                   request_headers(short_lived.owner_token, ""));
        const RawReply emulator_reply = testing_support::exchange("GET", emulator_.base + path,
                                                                  request_headers(expired_emulator_token, ""));
        // The status is pinned as well, because two servers that both accepted the token would
        // also be alike.
        EXPECT_EQ(emulator_reply.status, 401) << path;
        expect_alike(emulator_reply, devserver_reply, false);
    }
}

}  // namespace

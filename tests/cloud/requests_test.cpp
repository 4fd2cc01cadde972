// Every request form, asserted from the server's side through the devserver's log.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "cloud/content_md5.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/sign_in.h"
#include "cloud/storage_request.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace {

using cloud::json;
using testing_support::base64_decode;
using testing_support::DevServerProcess;
using testing_support::header_names;
using testing_support::header_value;
using testing_support::only_request;
using Names = std::vector<std::string>;

constexpr const char* kUid = "uid-nord";
constexpr const char* kEmail = "team_nord@vermessung.example";
// The blanks at both ends belong to the password: it must reach the service untrimmed, and
// "geheim" without them is a wrong password.
constexpr const char* kPassword = " geheim ";

// Gives each test a running devserver, an ID token and an empty log. GoogleTest runs
// SetUpTestSuite once for each suite, so each class derived from this one starts a server of its
// own. Within a suite, accounts, objects and project documents stay from test to test; only the
// log and the faults are cleared.
class Requests : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account(kEmail, kPassword, kUid);
        // Non-ASCII letters in both the address and the password, for the test of the escaped
        // sign-in body.
        server->add_account("jürgen_groß@vermessung.example", " pässwort ", "uid-juergen");
        // One sign-in serves the whole suite; the tests reuse its token.
        token = server->sign_in(kEmail, kPassword);
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override {
        // The tests look for the one request they caused, so entries of earlier tests and of the
        // suite's own preparation must be gone.
        server->clear_requests();
        server->clear_faults();
    }

    static cloud::CloudSettings settings() { return server->settings(); }
    // Fetched from the server at each call, so a test has to ask for it after the request it wants
    // to see.
    static json log() { return server->requests(); }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
    // Initialised anew for each test, since GoogleTest builds a fixture object per test. This
    // happens after SetUpTestSuite, when server and token are set.
    cloud::Session session = testing_support::fixed_token_session(settings(), kUid, token);
};
std::unique_ptr<DevServerProcess> Requests::server;
std::string Requests::token;

// --- firebase_request -------------------------------------------------------------

struct JsonRequestCase {
    const char* label;
    // No data and an empty object are separate cases that must both lead to a GET.
    std::optional<json> data;
    // An absent token and an empty one must both leave out the Authorization header.
    std::optional<std::string> token;
    const char* method;
    Names headers;
    std::string body;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const JsonRequestCase& c, std::ostream* os) { *os << c.label; }

// Requests is already a testing::Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class JsonRequestForm : public Requests, public testing::WithParamInterface<JsonRequestCase> {};

TEST_P(JsonRequestForm, MethodHeadersAndBody) {
    const auto& c = GetParam();
    // The devserver has nothing at /probe, so the call has to fail. The request is logged all the
    // same, and its form is what this test is about.
    EXPECT_THROW(cloud::firebase_request(server->base_url() + "/probe", c.data, c.token), cloud::HttpError);
    const json r = only_request(log(), "/probe");
    EXPECT_EQ(r["method"], c.method);
    // The complete list is compared, in alphabetical order, so an additional header fails the test
    // just as a missing one does.
    EXPECT_EQ(header_names(r), c.headers);
    EXPECT_EQ(header_value(r, "Content-Type"), "application/json");
    // For the other rows the header list above already shows that no Authorization was sent.
    if (c.token && !c.token->empty()) {
        EXPECT_EQ(header_value(r, "Authorization"), "Bearer " + *c.token);
    }
    // The log carries bodies in base64, so the comparison is made on the exact bytes.
    EXPECT_EQ(base64_decode(r["body_base64"]), c.body);
}

// Builds the object by assignment: in nlohmann's brace lists a pair of strings such as {"name",
// "ü"} can be taken for an array of two.
json object_with(const char* key, const json& value) {
    json o = json::object();
    o[key] = value;
    return o;
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonRequestForm,
    testing::Values(
        JsonRequestCase{"no_data_no_token", std::nullopt, std::nullopt, "GET", {"Accept", "Content-Type", "Host"}, ""},
        JsonRequestCase{
            "empty_map_empty_token", json::object(), std::string(), "GET", {"Accept", "Content-Type", "Host"}, ""},
        JsonRequestCase{"token_gives_bearer",
                        std::nullopt,
                        std::string("tok.en-1"),
                        "GET",
                        {"Accept", "Authorization", "Content-Type", "Host"},
                        ""},
        JsonRequestCase{"data_gives_post",
                        object_with("name", "ü"),
                        std::string("t"),
                        "POST",
                        {"Accept", "Authorization", "Content-Length", "Content-Type", "Host"},
                        R"({"name": "\u00fc"})"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(Requests, RedirectIsNotFollowed) {
    // The redirect leads back to the same devserver, so a client that followed it would leave a
    // second path, /umgeleitet, in the log.
    server->add_fault(
        {{"path", "/probe"}, {"status", 302}, {"headers", {{"Location", server->base_url() + "/umgeleitet"}}}});
    try {
        cloud::firebase_request(server->base_url() + "/probe");
        FAIL() << "no failure";
    } catch (const cloud::HttpError& e) {
        // The redirect comes back to the caller as an HTTP failure with its own status.
        EXPECT_EQ(e.status(), 302);
    }
    for (const auto& r : log()) EXPECT_EQ(r["path"], "/probe");
}

// --- sign-in ------------------------------------------------------------------------

TEST_F(Requests, SignInSendsExactAsciiBody) {
    // The name is trimmed, put in lower case and its blank made an underscore, giving
    // "jürgen_groß"; the password keeps its outer blanks.
    const auto result = cloud::login_firebase(settings(), "  Jürgen Groß ", " pässwort ");
    EXPECT_EQ(result.uid, "uid-juergen");
    EXPECT_FALSE(result.token.empty());

    const json r = only_request(log(), "/v1/accounts:signInWithPassword");
    EXPECT_EQ(r["method"], "POST");
    // The key travels in the query and nothing else does, which is why a message that quoted the
    // URL would reveal it.
    EXPECT_EQ(r["query"], std::string("key=") + DevServerProcess::kApiKey);
    EXPECT_EQ(header_names(r), (Names{"Accept", "Content-Length", "Content-Type", "Host"}));
    EXPECT_EQ(header_value(r, "Content-Type"), "application/json");
    // Compared byte for byte, so the order of the members, the blanks after colons and commas and
    // the lower-case hex digits of the escapes are all fixed here.
    EXPECT_EQ(
        base64_decode(r["body_base64"]),
        R"({"email": "j\u00fcrgen_gro\u00df@vermessung.example", "password": " p\u00e4sswort ", "returnSecureToken": true})");
}

TEST_F(Requests, SignInBelowEmulatorStylePrefix) {
    auto s = settings();
    // The endpoint may carry a path of its own; the request path has to be appended to it and not
    // put in its place.
    s.auth_endpoint += "/identitytoolkit.googleapis.com";
    EXPECT_EQ(cloud::login_firebase(s, "Team Nord", kPassword).uid, kUid);
    only_request(log(), "/identitytoolkit.googleapis.com/v1/accounts:signInWithPassword");
}

class SameAccount : public Requests, public testing::WithParamInterface<const char*> {};

TEST_P(SameAccount, NamesDifferingInCaseOrOuterWhiteSpaceSignInAlike) {
    EXPECT_EQ(cloud::login_firebase(settings(), GetParam(), kPassword).uid, kUid);
}

// Case, tabs, line ends and the Unicode blanks U+00A0 and U+3000 at the ends make no difference.
// The last row gives the name with its underscore already in place.
INSTANTIATE_TEST_SUITE_P(Names, SameAccount,
                         testing::Values("Team Nord", "TEAM NORD", " team nord ", "\tTeam Nord\n",
                                         "\u00a0Team Nord\u3000", "team_nord"));

// Takes the message from the body as the service sent it, apart from the German text that what()
// gives.
std::string refusal_code(const cloud::HttpError& e) {
    return json::parse(e.body()).at("error").at("message").get<std::string>();
}

TEST_F(Requests, SignInRefusalsComeBackAsHttpFailures) {
    // Added for this test alone; the account's password is right in the case below, so the refusal
    // can only come from its being disabled.
    server->add_account("gesperrt@vermessung.example", "pw", "uid-gesperrt", /*disabled=*/true);
    struct Case {
        std::string user, password, code;
    };
    // Two blanks inside the name are not reduced to one, so "Team  Nord" is another account.
    // "geheim" lacks the password's outer blanks, and a name of blanks alone leaves nothing before
    // the "@".
    for (const Case& c :
         {Case{"Team  Nord", kPassword, "INVALID_LOGIN_CREDENTIALS"},
          Case{"Team Nord", "geheim", "INVALID_LOGIN_CREDENTIALS"}, Case{"   ", kPassword, "INVALID_LOGIN_CREDENTIALS"},
          Case{"Gesperrt", "pw", "USER_DISABLED"}}) {
        try {
            cloud::login_firebase(settings(), c.user, c.password);
            // Does not leave the test, unlike FAIL, so the remaining cases still run.
            ADD_FAILURE() << "signed in as " << c.user;
        } catch (const cloud::HttpError& e) {
            // A refusal is also an HttpError, so callers that only know HTTP failures still get
            // the status and the body.
            EXPECT_EQ(e.status(), 400);
            EXPECT_EQ(refusal_code(e), c.code) << c.user;
            EXPECT_EQ(e.what(), std::string(c.code == "USER_DISABLED" ? "Account deaktiviert."
                                                                      : "Benutzername oder Passwort falsch."));
        }
    }
    // The white-space-only name is sent as formed: an e-mail that begins with "@".
    bool seen = false;
    // The log holds the requests of all four cases by now, so the one wanted is searched for among
    // them.
    for (const auto& r : log()) {
        seen |= base64_decode(r["body_base64"]).rfind(R"({"email": "@vermessung.example")", 0) == 0;
    }
    EXPECT_TRUE(seen);
}

TEST_F(Requests, SignInWithWrongApiKeyIsRefused) {
    auto s = settings();
    s.API_KEY = "AIzaFalsch";
    try {
        cloud::login_firebase(s, "Team Nord", kPassword);
        FAIL() << "signed in with a wrong key";
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.status(), 400);
        // The service's own English sentence stays available in the body even though what() speaks
        // German.
        EXPECT_EQ(refusal_code(e), "API key not valid. Please pass a valid API key.");
    }
}

TEST_F(Requests, SignInBodyIsExactlyWhatTheServiceSent) {
    const std::string body = R"({"error": {"code": 400, "message": "TOO_MANY_ATTEMPTS_TRY_LATER"}})";
    // The fault answers in the devserver's place, so the body is known to the byte; "times" 1
    // limits it to a single request.
    server->add_fault({{"path", "/v1/accounts"}, {"times", 1}, {"status", 400}, {"body", body}});
    try {
        cloud::login_firebase(settings(), "Team Nord", kPassword);
        FAIL();
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.body(), body);
        EXPECT_EQ(e.status(), 400);
    }
}

TEST_F(Requests, SignInReplyWithoutNeededMemberNamesIt) {
    struct Case {
        const char* reply;
        const char* member;
    };
    // The empty object lacks both members and must name localId, which fixes the order in which
    // they are asked for.
    for (const Case& c :
         {Case{R"({"idToken": "t"})", "localId"}, Case{R"({"localId": "u"})", "idToken"}, Case{R"({})", "localId"}}) {
        // Given without a status, the fault passes for a successful reply with the wrong content.
        server->add_fault({{"path", "/v1/accounts"}, {"times", 1}, {"body", c.reply}});
        try {
            cloud::login_firebase(settings(), "Team Nord", kPassword);
            ADD_FAILURE() << c.reply;
        } catch (const cloud::HttpError&) {
            // Listed ahead of ServiceError so that an HTTP failure is told apart from the plain
            // service error expected here.
            ADD_FAILURE() << "an HTTP failure for a success reply";
        } catch (const cloud::ServiceError& e) {
            // The member has to appear in its quotation marks, so a word that merely contains the
            // name does not pass.
            EXPECT_NE(std::string(e.what()).find(std::string("\"") + c.member + "\""), std::string::npos) << e.what();
        }
    }
}

TEST_F(Requests, NoMessageRevealsPasswordKeyOrToken) {
    auto s = settings();
    s.API_KEY = "AIzaGeheimerSchluessel";
    std::vector<std::string> messages;
    // Keeps the text of whatever the call throws. A call that succeeds adds nothing, which the
    // count below brings to light.
    auto collect = [&](auto&& call) {
        try {
            call();
        } catch (const std::exception& e) {
            messages.push_back(e.what());
        }
    };
    collect([&] { cloud::login_firebase(s, "Team Nord", "Passwort-Geheim"); });
    // Breaks the reply off after three bytes, so this message comes from a failed transfer and not
    // from a refusal. The key is in the URL of that request, too.
    server->add_fault({{"path", "/v1/accounts"}, {"times", 1}, {"drop_after_bytes", 3}});
    collect([&] { cloud::login_firebase(s, "Team Nord", "Passwort-Geheim"); });
    // The token is not one the devserver issued, so both calls with it are refused, and it must
    // not show up in either message.
    auto secret_token = testing_support::fixed_token_session(settings(), kUid, "Token-Geheim");
    collect([&] { cloud::load_projects(secret_token); });
    collect([&] { cloud::list_scan_photos(secret_token, "P", cloud::PhotoListingUse::strip, 5); });
    // Each of the four calls must have failed; without this the search below could pass on an
    // empty list.
    ASSERT_EQ(messages.size(), 4u);
    for (const auto& m : messages) {
        for (const char* secret : {"AIzaGeheimerSchluessel", "Passwort-Geheim", "Token-Geheim"}) {
            EXPECT_EQ(m.find(secret), std::string::npos) << m;
        }
    }
}

// --- project documents ------------------------------------------------------------

TEST_F(Requests, LoadProjectsListsTheUsersCollection) {
    // Deliberately not in alphabetical order, so the check of the names also shows that the order
    // of the reply is kept.
    server->set_projects(
        kUid, json::array({
                  {{"name", "Zeche Süd"}, {"fields", {{"unit", {{"stringValue", "mm"}}}}}},
                  {{"name", "Halle 3"}, {"fields", {{"updated", {{"stringValue", "2025-03-01T10:00:00Z"}}}}}},
              }));
    const auto projects = cloud::load_projects(session);
    std::vector<std::string> names;
    for (const auto& [name, record] : projects) names.push_back(name);
    // A map sorted by key would give "Halle 3" first.
    EXPECT_EQ(names, (Names{"Zeche Süd", "Halle 3"}));
    EXPECT_EQ(projects.find("Zeche Süd")->unit, "mm");
    EXPECT_EQ(projects.find("Halle 3")->updated, "2025-03-01T10:00:00Z");

    // The sign-in that fetched the token also lies below /v1/, but SetUp has cleared the log
    // since.
    const json r = only_request(log(), "/v1/");
    EXPECT_EQ(r["method"], "GET");
    // The parentheses of "(default)" are sent as they are, not percent-encoded.
    EXPECT_EQ(r["path"],
              std::string("/v1/projects/demo-project/databases/(default)/documents/users/") + kUid + "/projects");
    // Large pages: the service's own are of 20 documents, a round trip each.
    EXPECT_EQ(r["query"], "pageSize=300");
    EXPECT_EQ(header_names(r), (Names{"Accept", "Authorization", "Content-Type", "Host"}));
    EXPECT_EQ(header_value(r, "Authorization"), "Bearer " + token);
    EXPECT_EQ(header_value(r, "Content-Type"), "application/json");
    // Logged as empty: the Content-Type header is sent although the GET has no body.
    EXPECT_EQ(r["body_base64"], "");
}

// A 404 means no such cloud project: an error naming the setting, not an empty account.
// A user without projects gets a reply without documents, and an empty map.
TEST_F(Requests, LoadProjectsNamesAnUnknownProjectAndIsEmptyWithoutDocuments) {
    auto unknown = settings();
    // The token remains valid, so the project ID is the only thing the server can object to.
    unknown.PROJECT_ID = "kein-projekt";
    try {
        auto in_unknown = testing_support::fixed_token_session(unknown, kUid, token);
        cloud::load_projects(in_unknown);
        FAIL() << "an unknown project taken for an empty account";
    } catch (const cloud::ServiceRefusal& e) {
        EXPECT_EQ(e.status(), 404);
        EXPECT_EQ(e.setting(), "project_id");
        EXPECT_STREQ(e.what(),
                     "Dokumentenspeicher: Projekt-ID „kein-projekt“ nicht gefunden – Einstellung project_id prüfen.");
    }

    // Takes the user's documents out of the devserver's data directory. remove reports a file that
    // is not there without throwing, so the test does not depend on another one having set
    // projects first.
    std::filesystem::remove(server->data() / "firestore/demo-project/users" / kUid / "projects.json");
    EXPECT_TRUE(cloud::load_projects(session).empty());
}

TEST_F(Requests, LoadProjectsPassesOnOtherHttpFailures) {
    try {
        // The session accepts any token text; it is the server that turns it down, with a 401.
        auto invalid = testing_support::fixed_token_session(settings(), kUid, "kein-gueltiges-token");
        cloud::load_projects(invalid);
        FAIL();
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.status(), 401);
        EXPECT_NE(e.body().find("UNAUTHENTICATED"), std::string::npos) << e.body();
    }
    // The body is not JSON, so no code can be read from it; it must still reach the caller
    // unchanged with the status.
    server->add_fault({{"path", "/v1/projects/"}, {"times", 1}, {"status", 500}, {"body", "kaputt"}});
    try {
        cloud::load_projects(session);
        FAIL();
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_EQ(e.body(), "kaputt");
    }
}

// --- photo storage -----------------------------------------------------------------

struct ListingCase {
    cloud::PhotoListingUse use;
    // The mask as it appears in the query, with parentheses and commas not encoded. It doubles as
    // the row's label.
    const char* fields_query;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.fields_query; }

class PhotoListingForm : public Requests, public testing::WithParamInterface<ListingCase> {};

TEST_P(PhotoListingForm, PrefixEncodedMaskAndFirebaseToken) {
    // The blanks of "Halle Süd 3" become underscores in the folder's name, while the ü stays.
    const std::string folder = std::string("users/") + kUid + "/Halle_Süd_3/scan_photos/";
    server->put_object(folder + "IMG_1.jpg", "eins");
    server->put_object(folder + "IMG_2.jpg", "zwei!");
    // Belongs to the same project but lies outside scan_photos, so the prefix has to keep it out
    // of the listing.
    server->put_object(std::string("users/") + kUid + "/Halle_Süd_3/anderes/x.jpg", "nicht gelistet");

    const auto listing = cloud::list_scan_photos(session, "Halle Süd 3", GetParam().use, 10);
    EXPECT_EQ(listing.names_before_unnamed(), (Names{folder + "IMG_1.jpg", folder + "IMG_2.jpg"}));
    // Counts all the items: names_before_unnamed would not show one without a name that came after
    // the two.
    EXPECT_EQ(listing.items.size(), 2u);

    const json r = only_request(log(), "/v0/");
    EXPECT_EQ(r["method"], "GET");
    EXPECT_EQ(r["path"], "/v0/b/demo-bucket.appspot.com/o");
    // Slashes in the prefix are encoded as well, and ü becomes its two UTF-8 bytes, %C3%BC. The
    // closing %2F ends the folder's name, so a folder whose name merely begins with scan_photos
    // does not match.
    EXPECT_EQ(r["query"], std::string("prefix=users%2F") + kUid +
                              "%2FHalle_S%C3%BCd_3%2Fscan_photos%2F&fields=" + GetParam().fields_query);
    EXPECT_EQ(header_names(r), (Names{"Accept", "Authorization", "Host"}));
    // Storage takes the scheme "Firebase" where the documents service takes "Bearer", and its
    // requests carry no Content-Type.
    EXPECT_EQ(header_value(r, "Authorization"), "Firebase " + token);
}

// Only the download mask asks for the size; both ask for nextPageToken, without which a further
// page would go unnoticed.
INSTANTIATE_TEST_SUITE_P(Masks, PhotoListingForm,
                         testing::Values(ListingCase{cloud::PhotoListingUse::strip, "items(name),nextPageToken"},
                                         ListingCase{cloud::PhotoListingUse::download,
                                                     "items(name,size),nextPageToken"}));

// An object's metadata, asked for without "alt=media", gives its size, MD5 and
// generation as the service writes them; what cannot be read counts as absent.
TEST_F(Requests, ObjectMetadataGivesSizeChecksumAndGeneration) {
    const std::string name = std::string("users/") + kUid + "/Spiegel/scan_photos/1.jpg";
    server->put_object(name, "eins");
    cloud::ObjectMetadata metadata = cloud::fetch_object_metadata(session, name, 10);
    // "eins" is four bytes long, and the MD5 below is the base64 form of the digest of these four
    // bytes.
    EXPECT_EQ(metadata.size, std::optional<std::uint64_t>(4));
    EXPECT_EQ(metadata.md5_base64, "TA1dFalkvHAhILAx57sMSA==");
    EXPECT_FALSE(metadata.generation.empty());
    const json r = only_request(log(), "/v0/");
    // The object's whole name forms a single path segment, so its slashes have to be encoded.
    EXPECT_EQ(r["path"],
              std::string("/v0/b/demo-bucket.appspot.com/o/users%2F") + kUid + "%2FSpiegel%2Fscan_photos%2F1.jpg");
    EXPECT_EQ(r["query"], "");
    EXPECT_EQ(header_value(r, "Authorization"), "Firebase " + token);

    // Unusable values in each form: digits followed by a letter, a wrong JSON type, a negative
    // size, an empty text. "4x" must not be read as 4.
    for (const char* body :
         {R"({"size": "4x", "md5Hash": 7, "generation": []})", R"({"size": -1})", R"({"size": ""})"}) {
        server->add_fault({{"path", "/v0/"}, {"times", 1}, {"body", body}});
        metadata = cloud::fetch_object_metadata(session, name, 10);
        EXPECT_FALSE(metadata.size) << body;
        EXPECT_EQ(metadata.md5_base64, "") << body;
        EXPECT_EQ(metadata.generation, "") << body;
    }
    // A reply that is no object at all is an error, unlike an object whose members cannot be read.
    server->add_fault({{"path", "/v0/"}, {"times", 1}, {"body", "[]"}});
    EXPECT_THROW(cloud::fetch_object_metadata(session, name, 10), cloud::ServiceError);
}

// Content whose MD5 is not the one its reply states (x-goog-hash) arrived damaged: it is
// asked for once more, alone or among others, and refused when it comes damaged again.
class DamagedContent : public Requests, public testing::WithParamInterface<int> {};

// The parameter says how many replies arrive damaged. With 1 the second reply is sound and must be
// delivered; with 2 the repeat is damaged too and the photo is refused.
TEST_P(DamagedContent, IsAskedForOnceMoreThenRefused) {
    const int damaged_times = GetParam();
    const std::string name = std::string("users/") + kUid + "/Halle_3/scan_photos/IMG_1.jpg";
    server->put_object(name, "eins");
    // The same rule is checked for a single download and for the one that takes a list of names.
    for (const bool together : {false, true}) {
        server->clear_requests();
        // Restricted to content requests by the query. The reply still counts as successful, so
        // nothing but the checksum can reveal the changed byte.
        server->add_fault({{"path", "/v0/"}, {"query", "alt=media"}, {"times", damaged_times}, {"corrupt_byte", 3}});
        std::string got;
        std::string refusal;
        try {
            if (together) {
                cloud::download_scan_photos(session, {name}, 10, [&](std::size_t, cloud::FetchedPhoto& photo) {
                    // Here a failure arrives inside the photo and not as an exception; rethrown,
                    // it ends in the same handler as that of the single download.
                    if (photo.error) std::rethrow_exception(photo.error);
                    got = photo.bytes;
                    return true;
                });
            } else {
                got = cloud::download_scan_photo(session, name, 10);
            }
        } catch (const cloud::CorruptDownload& e) {
            refusal = e.what();
        }
        // Whatever the fault has left of its count must not spill over into the next round.
        server->clear_faults();
        if (damaged_times > 1) {
            EXPECT_EQ(refusal, "Foto IMG_1.jpg kam beschädigt an (MD5 stimmt nicht).") << together;
        } else {
            EXPECT_EQ(refusal, "") << together;
            EXPECT_EQ(got, "eins") << together;
        }
        std::size_t asked = 0;
        for (const auto& r : log()) asked += r["query"] == "alt=media";
        // Two requests in both cases: one repeat after the first damaged reply, and no third
        // attempt when that one is damaged as well.
        EXPECT_EQ(asked, 2u) << together;
    }
}

INSTANTIATE_TEST_SUITE_P(Times, DamagedContent, testing::Values(1, 2));

// The MD5 a reply states, in the forms the service sends it; a reply that states none, or
// a part of the object, is taken as it is.
TEST(CheckedContent, ComparesWithTheMd5TheReplyStates) {
    struct Case {
        long status;
        const char* md5;
        const char* body;
        bool damaged;
    };
    // The same checksum throughout: "einz" differs from "eins" in one letter and fails, but passes
    // when no MD5 is stated. With status 206 the checksum belongs to the whole object, so the part
    // "ei" is not compared with it.
    for (const Case& c :
         {Case{200, "TA1dFalkvHAhILAx57sMSA==", "eins", false}, Case{200, "TA1dFalkvHAhILAx57sMSA==", "einz", true},
          Case{200, "", "einz", false}, Case{206, "TA1dFalkvHAhILAx57sMSA==", "ei", false}}) {
        cloud::HttpResponse response;
        response.status = c.status;
        response.md5_base64 = c.md5;
        response.body = c.body;
        if (c.damaged) {
            EXPECT_THROW(cloud::checked_content(response, "a/b.jpg"), cloud::CorruptDownload) << c.body;
        } else {
            EXPECT_EQ(cloud::checked_content(response, "a/b.jpg"), c.body);
        }
    }
    // The header can list its checksums in either order and with a blank after the comma. The ==
    // at the end belongs to the value, so the split must be at the first equals sign.
    EXPECT_EQ(cloud::md5_of_goog_hash("crc32c=n03x6A==,md5=TA1dFalkvHAhILAx57sMSA=="), "TA1dFalkvHAhILAx57sMSA==");
    EXPECT_EQ(cloud::md5_of_goog_hash("md5=TA1dFalkvHAhILAx57sMSA==, crc32c=n03x6A=="), "TA1dFalkvHAhILAx57sMSA==");
    EXPECT_EQ(cloud::md5_of_goog_hash("crc32c=n03x6A=="), "");
    EXPECT_EQ(cloud::md5_base64(""), "1B2M2Y8AsgTpgAmY7PhCfg==");
}

TEST_F(Requests, PhotoListingWithoutItemsIsEmpty) {
    // Nothing has been stored for this project; the second request covers a reply that has no
    // "items" member whatever.
    EXPECT_TRUE(cloud::list_scan_photos(session, "Ohne Fotos", cloud::PhotoListingUse::strip, 10).items.empty());
    server->add_fault({{"path", "/v0/"}, {"times", 1}, {"body", "{}"}});
    EXPECT_TRUE(cloud::list_scan_photos(session, "Ohne Fotos", cloud::PhotoListingUse::download, 10).items.empty());
}

// Items without a usable name stay in the listing, in their places, with the reason;
// the names before the first of them are the ones a caller may fetch. They are told
// once for the listing, with their number.
TEST_F(Requests, PhotoListingKeepsItemsWithoutName) {
    using cloud::NameProblem;
    // Five items, of which the first and the last are usable: one lacks its name, one has a number
    // for it, and one is a bare string where an object is expected.
    server->add_fault({{"path", "/v0/"},
                       {"times", 1},
                       {"body",
                        R"({"items": [{"name": "a.jpg"}, {"size": "3"}, {"name": 5}, "b.jpg", {"name": "c.jpg"}]})"}});
    const auto listing = cloud::list_scan_photos(session, "P", cloud::PhotoListingUse::download, 10);
    // Ends the test on a wrong count, since the loop below indexes by the expected list.
    ASSERT_EQ(listing.items.size(), 5u);
    const std::vector<std::pair<std::string, NameProblem>> expected = {{"a.jpg", NameProblem::none},
                                                                       {"", NameProblem::missing},
                                                                       {"", NameProblem::not_text},
                                                                       {"", NameProblem::missing},
                                                                       {"c.jpg", NameProblem::none}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(listing.items[i].name, expected[i].first) << i;
        EXPECT_EQ(listing.items[i].problem, expected[i].second) << i;
    }
    // Stops before the first item without a name, so c.jpg is left out although its own name is
    // good.
    EXPECT_EQ(listing.names_before_unnamed(), (Names{"a.jpg"}));
    try {
        listing.throw_if_unnamed();
        FAIL() << "no failure for an item without a name";
    } catch (const cloud::HttpError&) {
        FAIL() << "an HTTP failure for an item without a name";
    } catch (const cloud::ServiceError& e) {
        // Three items: the one with only a size, the one with the number 5 and the bare string.
        EXPECT_STREQ(e.what(), "Die Fotoliste enthält 3 Einträge ohne gültigen \"name\".");
    }
    // Built by hand to check the singular wording, "1 Eintrag" in place of "3 Einträge".
    const cloud::PhotoListing one_unnamed{{{"x.jpg"}, {"", NameProblem::missing}}};
    EXPECT_EQ(one_unnamed.unnamed_text(), "Die Fotoliste enthält 1 Eintrag ohne gültigen \"name\".");
    const cloud::PhotoListing named{{{"x.jpg"}}};
    EXPECT_NO_THROW(named.throw_if_unnamed());
    EXPECT_EQ(named.unnamed_text(), "");
}

TEST_F(Requests, DownloadEncodesWholeNameAndReturnsRawBytes) {
    // Blank, plus, percent and hash all have a meaning in URLs; they have to arrive as %20, %2B,
    // %25 and %23.
    const std::string name = std::string("users/") + kUid + "/Halle_Süd_3/scan_photos/IMG 1+2%#.jpg";
    // The length is given because the bytes contain zeros: without it the string would end after
    // the first two. Four leading bytes, "jpeg", CR, LF and the last zero make 11.
    const std::string bytes("\xff\xd8\x00\x01jpeg\r\n\x00", 11);
    server->put_object(name, bytes);

    EXPECT_EQ(cloud::download_scan_photo(session, name, 10), bytes);

    const json r = only_request(log(), "/v0/");
    EXPECT_EQ(r["method"], "GET");
    EXPECT_EQ(r["path"], std::string("/v0/b/demo-bucket.appspot.com/o/users%2F") + kUid +
                             "%2FHalle_S%C3%BCd_3%2Fscan_photos%2FIMG%201%2B2%25%23.jpg");
    // This parameter asks for the content; the same path without it gives the object's metadata.
    EXPECT_EQ(r["query"], "alt=media");
    EXPECT_EQ(header_names(r), (Names{"Accept", "Authorization", "Host"}));
    EXPECT_EQ(header_value(r, "Authorization"), "Firebase " + token);
}

TEST_F(Requests, DownloadOfMissingObjectIsHttpFailure) {
    try {
        // The folder is the user's own and the token valid, so the missing object is the only
        // cause, and its 404 reaches the caller.
        cloud::download_scan_photo(session, std::string("users/") + kUid + "/P/scan_photos/fehlt.jpg", 10);
        FAIL();
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.status(), 404);
    }
}

}  // namespace

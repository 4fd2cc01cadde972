// The devserver's own rules, beyond what the cloud tests already lean on: where it
// listens, its control endpoints, the field mask, and whom it lets read what.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <sstream>

#include "cloud/cloud_error.h"
#include "cloud/http_transfer.h"
#include "devserver_process.h"
#include "raw_exchange.h"

namespace {

using json = nlohmann::ordered_json;
using testing_support::base64_decode;
using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-a";

// One server process serves a whole test suite, because starting one for each test would be slow.
// The suites derived from this fixture inherit the static setup and run it again, so each of them
// gets a server and tokens of its own. Stored objects and project documents outlive a test; a test
// that adds some has to take them away again.
class DevServer : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // One item a page, so that two photos or two documents are enough to make a listing
        // continue on a next page.
        server = std::make_unique<DevServerProcess>(std::vector<std::string>{"--page-size", "1"});
        server->add_account("a@x.example", "pw", kUid);
        server->add_account("b@x.example", "pw", "uid-b");
        token_a = server->sign_in("a@x.example", "pw");
        token_b = server->sign_in("b@x.example", "pw");
        server->put_object("users/uid-a/P/scan_photos/1.jpg", "eins");
        server->put_object("users/uid-a/P/scan_photos/2.jpg", "zwei");
        server->put_object("users/uid-b/P/scan_photos/1.jpg", "fremd");
    }
    static void TearDownTestSuite() { server.reset(); }
    // Faults and logged requests are all that is reset between tests. A fault without a count,
    // left by one test, would otherwise answer the requests of the next.
    void SetUp() override {
        server->clear_faults();
        server->clear_requests();
    }

    // Sends one request and hands back the reply whatever its status, so a test can compare
    // refusals such as 403 like any other answer. The ten seconds keep a server that stopped
    // answering from holding up the run.
    static cloud::HttpResponse request(const std::string& method, const std::string& path,
                                       std::vector<std::string> headers = {}, const std::string& body = "") {
        cloud::HttpRequest r;
        r.method = method;
        r.url = server->base_url() + path;
        r.headers = std::move(headers);
        r.body = body;
        r.timeout_seconds = 10;
        return cloud::perform(r);
    }
    // An empty authorization sends no header at all, which the server treats differently from a
    // header with an unknown token: 403 against 401.
    static cloud::HttpResponse get(const std::string& path, const std::string& authorization = "") {
        return request("GET", path,
                       authorization.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{"Authorization: " + authorization});
    }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token_a, token_b;
};
std::unique_ptr<DevServerProcess> DevServer::server;
std::string DevServer::token_a, DevServer::token_b;

// Ends before the user ID, so that a test appends "uid-a/projects" and then a query of its own.
const std::string kDocs = "/v1/projects/demo-project/databases/(default)/documents/users/";
// Already holds a query, so further parameters are appended with "&". The slashes of the prefix
// are encoded as %2F, and the prefix ends in one, as the listing demands.
const std::string kList = "/v0/b/demo-bucket.appspot.com/o?prefix=users%2Fuid-a%2FP%2Fscan_photos%2F";

TEST_F(DevServer, ListensOnLoopbackOnly) {
    // Linux lists the IPv4 sockets here, one a line, with address and port in hexadecimal. This
    // shows the address the server is really bound to, which a successful connection to the
    // loopback address could not tell from a server that listens on all addresses.
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char wanted[16];
    // Port 8080 becomes ":1F90", the form that follows the eight digits of the address in the
    // local column.
    std::snprintf(wanted, sizeof wanted, ":%04X", server->port());
    bool found = false;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is LISTEN. Connections of earlier requests may still be listed with the same
        // local port in other states, and they say nothing about where the server listens.
        if (state == "0A" && local.size() > 8 && local.substr(8) == wanted) {
            EXPECT_EQ(local.substr(0, 8), "0100007F") << line;
            found = true;
        }
    }
    EXPECT_TRUE(found) << "no listening socket for port " << server->port();
}

TEST(DevServerPort, TakesTheGivenPort) {
    const int port = testing_support::unused_loopback_port();
    DevServerProcess fixed({"--port", std::to_string(port)});
    EXPECT_EQ(fixed.port(), port);
}

// One request and the status it must get. The authorization carries the marks <A> and <B> instead
// of tokens, because the table is built before SetUpTestSuite has signed anybody in; the test puts
// the real token in.
struct AccessCase {
    const char* label;
    std::string path;
    std::string authorization;  // "A", "B": the users' tokens with the scheme prefixed
    int status;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const AccessCase& c, std::ostream* os) { *os << c.label; }

class DevServerAccess : public DevServer, public testing::WithParamInterface<AccessCase> {};

TEST_P(DevServerAccess, AnswersWithStatus) {
    std::string auth = GetParam().authorization;
    // The pairs hold pointers to the tokens, not copies. A mark is three characters long, so
    // "Bearer <A>" keeps "Bearer " and gets the token after it; an authorization without a mark
    // stays as it is.
    for (auto [mark, token] : {std::pair{"<A>", &token_a}, std::pair{"<B>", &token_b}}) {
        if (auto at = auth.find(mark); at != std::string::npos) auth.replace(at, 3, *token);
    }
    const auto response = get(GetParam().path, auth);
    EXPECT_EQ(response.status, GetParam().status) << response.body;
    // The storage emulator answers a missing object or bucket with a text; every other
    // refusal is JSON.
    if (response.status == 404 && GetParam().path.rfind("/v0/b/", 0) == 0 && json::accept(response.body) == false) {
        EXPECT_EQ(response.body, "Not Found");
    } else if (response.status >= 400) {
        // parse throws on a body that is no JSON, so a refusal in plain text fails here too,
        // except for the 404 of the storage paths handled above.
        EXPECT_TRUE(json::parse(response.body).contains("error")) << response.body;
    }
}

// Read together, the rows fix the order of the checks. The document store takes the Bearer scheme
// and the storage the Firebase scheme, and a token under the wrong scheme counts as unknown (401).
// The right to a path is checked before the object is looked up: a missing photo of another user
// gives 403, and only a missing photo of one's own gives 404. Labels become test names, so they
// must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, DevServerAccess,
    testing::Values(
        AccessCase{"documents_own", kDocs + "uid-a/projects", "Bearer <A>", 200},
        AccessCase{"documents_without_token", kDocs + "uid-a/projects", "", 403},
        AccessCase{"documents_unknown_token", kDocs + "uid-a/projects", "Bearer erfunden", 401},
        AccessCase{"documents_storage_scheme", kDocs + "uid-a/projects", "Firebase <A>", 401},
        AccessCase{"documents_of_another_user", kDocs + "uid-a/projects", "Bearer <B>", 403},
        AccessCase{"documents_unknown_project", "/v1/projects/fremd/databases/(default)/documents/users/uid-a/projects",
                   "Bearer <A>", 404},
        AccessCase{"objects_own", kList, "Firebase <A>", 200}, AccessCase{"objects_without_token", kList, "", 403},
        AccessCase{"objects_bearer_scheme", kList, "Bearer <A>", 401},
        AccessCase{"objects_of_another_user", kList, "Firebase <B>", 403},
        AccessCase{"objects_unknown_bucket", "/v0/b/fremd/o?prefix=users%2Fuid-a%2F", "Firebase <A>", 404},
        AccessCase{"media_own", "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F1.jpg?alt=media",
                   "Firebase <A>", 200},
        AccessCase{"media_of_another_user",
                   "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-b%2FP%2Fscan_photos%2F1.jpg?alt=media", "Firebase <A>",
                   403},
        AccessCase{"media_climbing_out",
                   "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2F..%2F..%2F..%2Fconfig.json?alt=media",
                   "Firebase <A>", 404},
        AccessCase{"media_with_unencoded_slash",
                   "/v0/b/demo-bucket.appspot.com/o/users/uid-a/P/scan_photos/1.jpg?alt=media", "Firebase <A>", 404},
        // Each listing takes only its own page tokens.
        AccessCase{"documents_next_page", kDocs + "uid-a/projects?pageToken=documents-after-1", "Bearer <A>", 200},
        AccessCase{"documents_token_of_objects", kDocs + "uid-a/projects?pageToken=objects-after-1", "Bearer <A>", 400},
        AccessCase{"documents_token_without_number", kDocs + "uid-a/projects?pageToken=documents-after-", "Bearer <A>",
                   400},
        AccessCase{"objects_next_page", kList + "&pageToken=objects-after-1", "Firebase <A>", 200},
        AccessCase{"objects_token_of_documents", kList + "&pageToken=documents-after-1", "Firebase <A>", 400},
        AccessCase{"objects_token_not_a_number", kList + "&pageToken=objects-after-x1", "Firebase <A>", 400},
        // The listing's own bounds: a prefix ends in "/", at most 1000 items a page.
        AccessCase{"objects_prefix_without_slash", "/v0/b/demo-bucket.appspot.com/o?prefix=users%2Fuid-a%2FP",
                   "Firebase <A>", 400},
        AccessCase{"objects_whole_bucket", "/v0/b/demo-bucket.appspot.com/o", "Firebase <A>", 403},
        AccessCase{"objects_max_results_1000", kList + "&maxResults=1000", "Firebase <A>", 200},
        AccessCase{"objects_max_results_above_1000", kList + "&maxResults=1001", "Firebase <A>", 400},
        AccessCase{"objects_max_results_0", kList + "&maxResults=0", "Firebase <A>", 400},
        // A header without a token is no token; a token the server never issued is refused.
        AccessCase{"objects_scheme_without_token", kList, "Firebase", 403},
        AccessCase{"media_unknown_token", "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F1.jpg",
                   "Firebase erfunden", 401},
        AccessCase{"media_missing_of_another_user",
                   "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-b%2FP%2Fscan_photos%2F9.jpg?alt=media", "Firebase <A>",
                   403},
        AccessCase{"media_missing", "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F9.jpg?alt=media",
                   "Firebase <A>", 404},
        AccessCase{"unknown_path", "/v2/irgendwas", "", 404}),
    [](const auto& info) { return std::string(info.param.label); });

// Items name their object and bucket only, whatever the mask asks for: the right to list
// grants no reading of metadata. Pages of one item each (--page-size 1).
TEST_F(DevServer, ListingItemsNameOnlyTheObjectWhateverTheMask) {
    // ordered_json keeps the members in the order they were sent, so the comparison with this text
    // checks their order as well. The first page carries a token and the second, being the last,
    // none.
    const std::string first =
        R"({"nextPageToken":"objects-after-1","prefixes":[],"items":[{"name":"users/uid-a/P/scan_photos/1.jpg","bucket":"demo-bucket.appspot.com"}]})";
    const std::string second =
        R"({"prefixes":[],"items":[{"name":"users/uid-a/P/scan_photos/2.jpg","bucket":"demo-bucket.appspot.com"}]})";
    // No mask, a narrow one, one that asks for metadata, and one that is malformed: the reply must
    // be the same for all four.
    for (const std::string mask :
         {"", "&fields=items(name)", "&fields=items(name,size,md5Hash),nextPageToken", "&fields=kaputt((("}) {
        // Parsing and dumping again removes the white space of the reply, so only its content and
        // order are compared.
        EXPECT_EQ(json::parse(get(kList + mask, "Firebase " + token_a).body).dump(), first) << mask;
        EXPECT_EQ(json::parse(get(kList + mask + "&pageToken=objects-after-1", "Firebase " + token_a).body).dump(),
                  second)
            << mask;
    }
    // Nothing below the prefix: empty lists, not missing ones.
    EXPECT_EQ(
        json::parse(get("/v0/b/demo-bucket.appspot.com/o?prefix=users%2Fuid-a%2FLeer%2F", "Firebase " + token_a).body)
            .dump(),
        R"({"prefixes":[],"items":[]})");
    // With a delimiter, a folder below the prefix is named once among the prefixes.
    EXPECT_EQ(
        json::parse(
            get("/v0/b/demo-bucket.appspot.com/o?prefix=users%2Fuid-a%2F&delimiter=%2F", "Firebase " + token_a).body)
            .dump(),
        R"({"prefixes":["users/uid-a/P/"],"items":[]})");
}

// Pages of one document each (--page-size 1): each page is its document of the file as the
// file is at that request, with the full document name, whichever page comes first.
TEST_F(DevServer, DocumentPagesFollowTheListingFile) {
    // Fetches the page that follows the given number of documents: "" is the first page, "1" the
    // page after one document, which at one document a page holds the second.
    const auto page = [](const std::string& token) {
        const auto response = get(kDocs + "uid-a/projects" +
                                      (token.empty() ? "" : "?pageToken=documents-after-" + token),
                                  "Bearer " + token_a);
        EXPECT_EQ(response.status, 200) << response.body;
        return json::parse(response.body);
    };
    // Makes stored documents with a short name and one field that repeats it, such as {"name":
    // "Beta", "fields": {"n": {"stringValue": "Beta"}}}. The server is expected to put the
    // collection's path before the name; the field must come through unchanged.
    const auto documents = [](std::initializer_list<const char*> names) {
        json list = json::array();
        for (const char* name : names) list.push_back({{"name", name}, {"fields", {{"n", {{"stringValue", name}}}}}});
        return list;
    };
    const std::string collection = "projects/demo-project/databases/(default)/documents/users/uid-a/projects/";

    server->set_projects(kUid, documents({"Alpha", "Beta", "Gamma"}));
    // A later page first, before any first page of this file.
    EXPECT_EQ(page("1").dump(),
              json({{"documents",
                     json::array({{{"name", collection + "Beta"}, {"fields", {{"n", {{"stringValue", "Beta"}}}}}}})},
                    {"nextPageToken", "documents-after-2"}})
                  .dump());
    const json first = page("");
    EXPECT_EQ(first["documents"][0]["name"], collection + "Alpha");
    EXPECT_EQ(first["nextPageToken"], "documents-after-1");
    EXPECT_EQ(page("1")["documents"][0]["fields"]["n"]["stringValue"], "Beta");

    // Written anew in the middle of a listing: the next page comes from the new file.
    server->set_projects(kUid, documents({"Dora", "Emil", "Frieda Langname", "Gustav"}));
    const json third = page("2");
    EXPECT_EQ(third["documents"][0]["name"], collection + "Frieda Langname");
    EXPECT_EQ(third["documents"][0]["fields"]["n"]["stringValue"], "Frieda Langname");
    EXPECT_EQ(third["nextPageToken"], "documents-after-3");
    // The third of four pages named a next one; the fourth is the last and must not. Asking beyond
    // it gives an empty object, not an error.
    EXPECT_FALSE(page("3").contains("nextPageToken"));
    EXPECT_EQ(page("4").dump(), "{}");

    // A file read only as far as the pages reach: one that breaks off ends where it breaks,
    // one that is no listing holds nothing; each reply is whole JSON all the same.
    const std::string file = std::string("firestore/") + DevServerProcess::kProjectId + "/users/" + kUid +
                             "/projects.json";
    // Two whole documents, then a third that breaks off within its first key. Page "1" must
    // therefore hold Bert and name no next page.
    server->write_file(file, R"({"documents": [{"name": "Anna", "fields": {}}, {"name": "Bert", "fields": {}}, {"na)");
    EXPECT_EQ(page("")["nextPageToken"], "documents-after-1");
    const json broken = page("1");
    ASSERT_EQ(broken["documents"].size(), 1u);
    EXPECT_EQ(broken["documents"][0]["name"], collection + "Bert");
    EXPECT_FALSE(broken.contains("nextPageToken"));
    // An array, a listing whose documents are a number, and an empty file each give the reply of
    // an empty collection.
    for (const char* not_a_listing : {"[1, 2]", R"({"documents": 5})", ""}) {
        server->write_file(file, not_a_listing);
        EXPECT_EQ(page("").dump(), "{}") << not_a_listing;
    }
    // SetUp does not reset the documents, so the broken file is replaced by an empty listing for
    // the tests that run later on this server.
    server->set_projects(kUid, json::array());
}

// The account and password are right in all three requests, so the key alone decides: none gives
// 403, a wrong one 400, the project's own 200.
TEST_F(DevServer, SignInNeedsTheKeyOfTheProject) {
    const std::string body = R"({"email": "a@x.example", "password": "pw", "returnSecureToken": true})";
    EXPECT_EQ(request("POST", "/v1/accounts:signInWithPassword", {}, body).status, 403);
    EXPECT_EQ(request("POST", "/v1/accounts:signInWithPassword?key=falsch", {}, body).status, 400);
    const auto ok = request("POST", std::string("/v1/accounts:signInWithPassword?key=") + DevServerProcess::kApiKey, {},
                            body);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(json::parse(ok.body)["localId"], kUid);
}

TEST_F(DevServer, LogHoldsExactBodiesAndNoControlRequests) {
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. Zero, FF, eight characters of JSON, CR and LF make 12 bytes; a log that treated
    // bodies as text would lose or change some of them.
    const std::string bytes("\x00\xff{\"a\": 1}\r\n", 12);
    // The status does not matter here: a request to a path that nothing serves must be logged as
    // well. The query has to appear as sent, with %2F still encoded.
    request("POST", "/irgendwo?x=%2F&y", {"X-Probe: 1"}, bytes);
    // This goes to the server as a request too, but to a control endpoint. The log read next must
    // hold the POST alone.
    server->add_fault({{"path", "/nie"}});
    const json log = server->requests();
    ASSERT_EQ(log.size(), 1u) << log.dump(1);
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["path"], "/irgendwo");
    EXPECT_EQ(log[0]["query"], "x=%2F&y");
    EXPECT_EQ(testing_support::header_value(log[0], "X-Probe"), "1");
    EXPECT_EQ(base64_decode(log[0]["body_base64"]), bytes);
    server->clear_requests();
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(DevServer, FaultsApplyAsOftenAsToldAndToMatchingPathsOnly) {
    // The pattern ends in "$" and still matches a request with "?alt=media", so it is compared
    // with the path without the query. It fits 2.jpg and not 1.jpg.
    server->add_fault(
        {{"path", "/v0/b/[^/]+/o/.*2\\.jpg$"}, {"regex", true}, {"times", 2}, {"status", 503}, {"body", "weg"}});
    const std::string one = "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F1.jpg?alt=media";
    const std::string two = "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F2.jpg?alt=media";
    EXPECT_EQ(get(one, "Firebase " + token_a).body, "eins");
    const auto faulted = get(two, "Firebase " + token_a);
    EXPECT_EQ(faulted.status, 503);
    EXPECT_EQ(faulted.body, "weg");
    // The second and last use of the fault. The request for 1.jpg did not use one up, and the
    // fourth request below gets the stored photo again.
    EXPECT_EQ(get(two, "Firebase " + token_a).status, 503);
    EXPECT_EQ(get(two, "Firebase " + token_a).body, "zwei");
}

// Each text breaks one rule: no JSON, no path, a regular expression that does not compile,
// negative numbers, a count that is neither a number nor a known word, an item that is no JSON,
// and an item count together with a body, which would be two replies at once.
TEST_F(DevServer, BadFaultIsRefused) {
    for (const char* bad :
         {"nicht json", R"({"times": 1})", R"({"path": "(", "regex": true})", R"({"path": "/", "delay_ms": -1})",
          R"({"path": "/", "rate_bytes_per_s": -5})", R"({"path": "/", "item_count": -1})",
          R"({"path": "/", "item_count": "viele"})", R"({"path": "/", "item_count": 2, "item": "kein json"})",
          R"({"path": "/", "item_count": 2, "body": "{}"})"}) {
        EXPECT_EQ(request("POST", "/__faults", {}, bad).status, 400) << bad;
    }
    // SetUp left the list empty, so an entry here would be a refused fault that was stored all the
    // same.
    EXPECT_TRUE(json::parse(request("GET", "/__faults").body).empty());
}

// A listing reply made as it is sent: items of a given number, or without end, never held
// in the server's memory whole.
struct ItemArrayCase {
    const char* label;
    json fault;  // the members besides "path"
    std::string body;
};
void PrintTo(const ItemArrayCase& c, std::ostream* os) { *os << c.label; }

class DevServerItemArrays : public DevServer, public testing::WithParamInterface<ItemArrayCase> {};

TEST_P(DevServerItemArrays, ReplaceTheListing) {
    // A copy, since the parameter is constant. The path is added here because it is the same for
    // all rows.
    json fault = GetParam().fault;
    fault["path"] = "/v0/b/";
    server->add_fault(fault);
    const auto response = get(kList, "Firebase " + token_a);
    EXPECT_EQ(response.status, 200);
    // Compared byte for byte, without parsing first, because the server writes this text piece by
    // piece and the separators are what can go wrong: no comma before the first item and none
    // after the last. Sending it chunked and slowly must not change it.
    EXPECT_EQ(response.body, GetParam().body);
    EXPECT_TRUE(json::accept(response.body)) << response.body;
}

INSTANTIATE_TEST_SUITE_P(
    Table, DevServerItemArrays,
    testing::Values(ItemArrayCase{"none", {{"item_count", 0}}, R"({"items": []})"},
                    ItemArrayCase{"one", {{"item_count", 1}}, R"({"items": [0]})"},
                    ItemArrayCase{"three", {{"item_count", 3}}, R"({"items": [0,0,0]})"},
                    ItemArrayCase{"chunked_and_slow",
                                  {{"item_count", 3}, {"chunked", true}, {"trickle_bytes", 2}},
                                  R"({"items": [0,0,0]})"},
                    ItemArrayCase{"items_of_their_own_with_a_next_page",
                                  {{"item_count", 2}, {"item", R"({"size": "1"})"}, {"next_page_token", "weiter"}},
                                  R"({"items": [{"size": "1"},{"size": "1"}], "nextPageToken": "weiter"})"}),
    [](const auto& info) { return std::string(info.param.label); });

// The server's peak resident memory in kB.
long peak_resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        // The number follows the six characters of the label. stol skips the blanks before it and
        // stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    // No such line, for example because the process is gone. The caller's check for a value above
    // 0 then fails instead of comparing nonsense.
    return -1;
}

TEST_F(DevServer, LargeAndEndlessItemArraysAreStreamed) {
    const long before = peak_resident_kb(server->pid());
    ASSERT_GT(before, 0);
    // 32 MiB: sixteen million items "0".
    constexpr std::size_t kItems = std::size_t{1} << 24;
    // Used up by one request, so that the endless fault added below is the one that answers the
    // next.
    server->add_fault({{"path", "/v0/b/"}, {"times", 1}, {"item_count", kItems}});
    cloud::HttpRequest large;
    large.url = server->base_url() + kList;
    large.headers = {"Authorization: Firebase " + token_a};
    const auto reply = cloud::perform(large);
    // The n items take n digits and n - 1 commas, so 2n - 1 bytes, beside the 13 of the empty
    // listing: 2 * 16,777,216 - 1 + 13 = 33,554,444.
    ASSERT_EQ(reply.body.size(), std::string(R"({"items": []})").size() + 2 * kItems - 1);
    EXPECT_EQ(reply.body.compare(reply.body.size() - 6, 6, ",0,0]}"), 0);

    // Without end: sent until the client has had enough.
    server->add_fault({{"path", "/v0/b/"}, {"times", 1}, {"item_count", "endless"}});
    cloud::HttpRequest endless = large;
    // 64 MiB, twice the size of the reply before. The transfer has no end of its own, so this
    // limit is what stops it, and the exception must be the one for a reply that is too large.
    endless.max_body_bytes = std::size_t{64} << 20;
    EXPECT_THROW(cloud::perform(endless), cloud::ReplyTooLarge);

    // Sent piece by piece, not built: the server grew by far less than it sent. Not under
    // AddressSanitizer, whose allocator keeps up to 256 MiB of freed pieces aside.
#ifndef __SANITIZE_ADDRESS__
    EXPECT_LT(peak_resident_kb(server->pid()) - before, 16 * 1024);
#endif
    // Both faults are used up, and the server has survived a client that hung up in the middle of
    // a reply: it lists the stored photos again.
    EXPECT_EQ(json::parse(get(kList, "Firebase " + token_a).body)["items"][0]["name"],
              "users/uid-a/P/scan_photos/1.jpg");
}

// A reply at a given rate: never faster, whatever it is (a listing, a stored photo).
TEST_F(DevServer, RateHoldsBackAnyReply) {
    struct Case {
        std::string path;
        std::size_t rate;
        std::string body;
        // Set below the computed time to leave room for a first piece that is sent at once. The 4
        // bytes of "zwei" at 8 bytes a second take 500 ms and must need 350; the listing has at
        // least 137 bytes, which at 400 a second take about 340 ms and must need 200.
        int at_least_ms;  // before the last byte can have come
    };
    const Case cases[] = {
        {"/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F2.jpg?alt=media", 8, "zwei", 350},
        {kList, 400,
         R"({"nextPageToken":"objects-after-1","prefixes":[],"items":[{"name":"users/uid-a/P/scan_photos/1.jpg","bucket":"demo-bucket.appspot.com"}]})",
         200},
    };
    for (const Case& c : cases) {
        // The fault of the case before has no count and fits the same path, so it would still
        // apply.
        server->clear_faults();
        server->add_fault({{"path", "/v0/b/"}, {"rate_bytes_per_s", c.rate}});
        const auto started = std::chrono::steady_clock::now();
        const auto response = get(c.path, "Firebase " + token_a);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                                started);
        // The listing is parsed and dumped to drop its white space. The photo's content is no JSON
        // and is compared as it is; parsing it would throw.
        EXPECT_EQ(json::accept(response.body) ? json::parse(response.body).dump() : response.body, c.body);
        EXPECT_GE(took.count(), c.at_least_ms) << c.path;
    }
}

// A hanging token service: the renewal, at either of its paths, gets no answer while the
// other services answer.
TEST_F(DevServer, TokenEndpointCanHang) {
    // A billion milliseconds are more than eleven days, so no client sees the end of the wait. The
    // pattern is tied to the end of the path alone and therefore fits both paths of the loop.
    server->add_fault({{"path", "/v1/token$"}, {"regex", true}, {"delay_ms", 1'000'000'000}});
    for (const std::string path : {"/v1/token", "/securetoken.googleapis.com/v1/token"}) {
        cloud::HttpRequest r;
        r.method = "POST";
        r.url = server->base_url() + path + "?key=" + DevServerProcess::kApiKey;
        r.body = "grant_type=refresh_token&refresh_token=devserver-refresh.erfunden";
        // Keeps the test short: each of the two paths costs about one second.
        r.timeout_seconds = 1;
        try {
            cloud::perform(r);
            ADD_FAILURE() << path << " answered";
        } catch (const cloud::ServiceError& e) {
            // The message has to name the second without data. A refused connection or another
            // failure would also throw a ServiceError, but it would not show that the server was
            // hanging.
            EXPECT_NE(std::string(e.what()).find("1 s lang keine Daten"), std::string::npos) << e.what();
        }
    }
    // The listing is answered while the delays of the two requests above are still running, so a
    // waiting reply does not block the others.
    EXPECT_EQ(get(kList, "Firebase " + token_a).status, 200);
}

TEST(DevServerFaultsFile, FaultsGivenAtStartApply) {
    // The process ID keeps test programs that run at the same time from writing the same file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("devserver-faults-" + std::to_string(getpid()) + ".json");
    // The stream is a temporary and is closed at the end of this statement, so the file is
    // complete before the server starts and reads it.
    std::ofstream(file) << R"([{"path": "/v1/", "status": 418, "body": "{}"}])";
    DevServerProcess faulty({"--faults", file.string()});
    // The request comes after the file is gone: the faults must have been taken over when the
    // server started.
    std::filesystem::remove(file);
    cloud::HttpRequest r;
    r.url = faulty.base_url() + "/v1/projects/x";
    EXPECT_EQ(cloud::perform(r).status, 418);
}

// The renewal endpoint, at both of its paths: a fresh ID token for the refresh token's
// user, and the refusals the secure-token service sends.
TEST_F(DevServer, RenewsIdTokensAndRefusesAsTheSecureTokenService) {
    // Signs in by a request of its own, because the test needs the whole reply with its refresh
    // token and the fixture keeps only ID tokens.
    cloud::HttpRequest r;
    r.method = "POST";
    r.url = server->base_url() + "/v1/accounts:signInWithPassword?key=" + DevServerProcess::kApiKey;
    r.headers = {"Content-Type: application/json"};
    r.body = json({{"email", "a@x.example"}, {"password", "pw"}, {"returnSecureToken", true}}).dump();
    const json signed_in = json::parse(cloud::perform(r).body);
    const std::string refresh = signed_in.at("refreshToken");
    EXPECT_EQ(refresh.rfind("devserver-refresh.", 0), 0u);
    EXPECT_EQ(signed_in.at("expiresIn"), "3600");

    const auto renew = [&](const std::string& path, const std::string& body) {
        return request("POST", path + "?key=" + DevServerProcess::kApiKey,
                       {"Content-Type: application/x-www-form-urlencoded"}, body);
    };
    for (const std::string path : {"/v1/token", "/securetoken.googleapis.com/v1/token"}) {
        const auto reply = renew(path, "grant_type=refresh_token&refresh_token=" + refresh);
        ASSERT_EQ(reply.status, 200) << reply.body;
        const json renewed = json::parse(reply.body);
        EXPECT_EQ(renewed.at("user_id"), kUid);
        // The refresh token comes back unchanged and stays valid, which lets the loop use it at
        // both paths and the refusals below use it once more.
        EXPECT_EQ(renewed.at("refresh_token"), refresh);
        EXPECT_EQ(renewed.at("expires_in"), "3600");
        const std::string id_token = renewed.at("id_token");
        // A new token and not the old one sent again; the listing that follows shows that the
        // storage accepts it.
        EXPECT_NE(id_token, signed_in.at("idToken"));
        EXPECT_EQ(get(kList, "Firebase " + id_token).status, 200);
    }
    // Sends a renewal that must fail with 400 and returns the reason in the error's message, the
    // part by which the cases differ.
    const auto refusal = [&](const std::string& body) {
        const auto reply = renew("/v1/token", body);
        EXPECT_EQ(reply.status, 400) << body;
        return json::parse(reply.body).at("error").at("message").get<std::string>();
    };
    EXPECT_EQ(refusal("grant_type=refresh_token&refresh_token=devserver-refresh.erfunden"), "INVALID_REFRESH_TOKEN");
    EXPECT_EQ(refusal("grant_type=refresh_token"), "MISSING_REFRESH_TOKEN");
    // The refresh token is a valid one here, so the grant type is the only thing that can be
    // refused.
    EXPECT_EQ(refusal("grant_type=password&refresh_token=" + refresh), "INVALID_GRANT_TYPE");
    EXPECT_EQ(request("POST", "/v1/token", {}, "grant_type=refresh_token&refresh_token=" + refresh).status, 403);
}

// Expired ID tokens are refused with 401, as unknown ones are.
TEST(DevServerTokenLifetime, ExpiredTokensAreRefused) {
    // A server of its own, since the lifetime is set at the start and the shared server's tokens
    // must last through all tests of the suite.
    DevServerProcess short_lived({"--token-lifetime", "2"});
    short_lived.add_account("a@x.example", "pw", kUid);
    const std::string token = short_lived.sign_in("a@x.example", "pw");
    const auto list = [&] {
        cloud::HttpRequest r;
        r.url = short_lived.base_url() + kList;
        r.headers = {"Authorization: Firebase " + token};
        return cloud::perform(r).status;
    };
    EXPECT_EQ(list(), 200);
    // 2.1 seconds, counted from after the first listing. The token was issued before that, so it
    // is older than its two seconds by the time of the second listing.
    usleep(2'100'000);
    EXPECT_EQ(list(), 401);
}

// Ends in an encoded slash; a test appends the file's name. With "?alt=media" the address gives
// the content, without it the metadata.
const std::string kObject = "/v0/b/demo-bucket.appspot.com/o/users%2Fuid-a%2FP%2Fscan_photos%2F";

// An object's metadata is read from its file on each request: a changed file has a new
// generation, even when it was written within one tick of the file system's clock.
TEST_F(DevServer, ObjectMetadataFollowsTheFile) {
    const auto metadata = [&] {
        const auto reply = get(kObject + "meta.jpg", "Firebase " + token_a);
        EXPECT_EQ(reply.status, 200) << reply.body;
        return json::parse(reply.body);
    };
    server->put_object("users/uid-a/P/scan_photos/meta.jpg", "123456789");
    const json first = metadata();
    // The numbers are texts, as the service sends them; CRC32C of "123456789" is E3069283.
    EXPECT_EQ(first.at("size"), "9");
    // The 16 bytes of the MD5 sum in Base64, not in hexadecimal. The checksum on the next line is
    // encoded in the same way with its highest byte first: E3 06 92 83 gives "4waSgw==".
    EXPECT_EQ(first.at("md5Hash"), "JfnnlDI7RTiF9RgfG2JNCw==");
    EXPECT_EQ(first.at("crc32c"), "4waSgw==");
    EXPECT_EQ(first.at("contentType"), "image/jpeg");
    EXPECT_EQ(first.at("name"), "users/uid-a/P/scan_photos/meta.jpg");
    const std::string generation = first.at("generation");
    EXPECT_EQ(generation.find_first_not_of("0123456789"), std::string::npos) << generation;
    EXPECT_EQ(metadata().at("generation"), generation) << "unchanged file, same generation";

    const auto file = server->data() / "storage" / DevServerProcess::kBucket / "users/uid-a/P/scan_photos/meta.jpg";
    const auto written = std::filesystem::last_write_time(file);
    server->put_object("users/uid-a/P/scan_photos/meta.jpg", "zwei");
    // Sets the time of the first content back on the second, which is what two writes within one
    // clock tick look like. A generation made from the time alone would not change here.
    std::filesystem::last_write_time(file, written);
    const json second = metadata();
    EXPECT_NE(second.at("generation"), generation);
    EXPECT_EQ(second.at("md5Hash"), "FdVdCF5u2pWGKTrK18Ck9A==");
    EXPECT_EQ(second.at("size"), "4");
    EXPECT_NE(second.at("etag"), first.at("etag"));
    // A third photo in this folder would give the second page of the listing a next page, and the
    // tests that expect two photos would fail.
    std::filesystem::remove(file);
}

// One Range header and the answer to it. An empty range means that no such header is sent; an
// empty content_range means that the reply must not have one.
struct RangeCase {
    const char* label;
    std::string range;  // the Range header, or none
    long status;
    std::string body;
    std::string content_range;  // none on a 200
};
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.label; }

class DevServerRanges : public DevServer, public testing::WithParamInterface<RangeCase> {};

// A download of "zwei" (4 bytes), as the emulator's sendFileBytes answers a Range: the
// whole object's hashes in one x-goog-hash header, also on a 206.
TEST_P(DevServerRanges, AnswerAsTheService) {
    std::vector<std::string> headers = {"Authorization: Firebase " + token_a};
    if (!GetParam().range.empty()) headers.push_back("Range: " + GetParam().range);
    // Uses the exchange that gives access to the reply's headers, since the range and the hash are
    // in them and not in the body.
    const auto reply = testing_support::exchange("GET", server->base_url() + kObject + "2.jpg?alt=media", headers);
    EXPECT_EQ(reply.status, GetParam().status);
    EXPECT_EQ(reply.body, GetParam().body);
    const std::string* content_range = reply.header("content-range");
    // An absent header is compared as an empty text, so the rows with 200 also check that none is
    // sent.
    EXPECT_EQ(content_range ? *content_range : "", GetParam().content_range);
    // Ends the test when the header is missing, before the next line reads through the pointer.
    ASSERT_NE(reply.header("x-goog-hash"), nullptr);
    EXPECT_EQ(*reply.header("x-goog-hash"), "crc32c=chAH3A==,md5=FdVdCF5u2pWGKTrK18Ck9A==");
    EXPECT_EQ(reply.media_type(), "image/jpeg");
}

// Both ends of a range count: "bytes=1-2" of "zwei" is "we", reported as 1-2 of 4. An end beyond
// the content is cut to the last byte, so 1-100 becomes 1-3, and a negative number counts from the
// end. Ranges that overlap are joined, so 0-1 and 1-2 become 0-2, while 3-3 and 0-0 stay apart and
// the first is sent.
INSTANTIATE_TEST_SUITE_P(Table, DevServerRanges,
                         testing::Values(RangeCase{"whole", "", 200, "zwei", ""},
                                         RangeCase{"middle", "bytes=1-2", 206, "we", "bytes 1-2/4"},
                                         RangeCase{"to_the_end", "bytes=2-", 206, "ei", "bytes 2-3/4"},
                                         RangeCase{"last_byte", "bytes=-1", 206, "i", "bytes 3-3/4"},
                                         RangeCase{"over_the_end", "bytes=1-100", 206, "wei", "bytes 1-3/4"},
                                         // No byte satisfies it: the emulator sends the whole object.
                                         RangeCase{"past_the_end", "bytes=4-", 200, "zwei", ""},
                                         // Of several ranges the first, as the emulator sends it.
                                         RangeCase{"several", "bytes=3-3,0-0", 206, "i", "bytes 3-3/4"},
                                         RangeCase{"overlapping", "bytes=0-1,1-2", 206, "zwe", "bytes 0-2/4"}),
                         [](const auto& info) { return std::string(info.param.label); });

// A server that knows no ranges, as some proxies are: the whole object with 200, once.
TEST_F(DevServer, IgnoreRangeSendsTheWholeObject) {
    server->clear_faults();
    server->add_fault({{"path", "/v0/b/"}, {"ignore_range", true}, {"times", 1}});
    // Header names do not depend on case. The odd spelling checks that the fault finds the header
    // in this form, and the second request that the normal answer does so too.
    const std::vector<std::string> headers = {"Authorization: Firebase " + token_a, "rAnGe: bytes=1-2"};
    const auto ignored = testing_support::exchange("GET", server->base_url() + kObject + "2.jpg?alt=media", headers);
    // The same request again. The fault was for one use, so the range is served now, which shows
    // that the first 200 came from the fault and not from a header the server failed to recognise.
    const auto served = testing_support::exchange("GET", server->base_url() + kObject + "2.jpg?alt=media", headers);
    server->clear_faults();
    EXPECT_EQ(ignored.status, 200);
    EXPECT_EQ(ignored.body, "zwei");
    EXPECT_EQ(ignored.header("content-range"), nullptr);
    EXPECT_EQ(served.status, 206);
    EXPECT_EQ(served.body, "we");
}

// A flipped byte, so that a client's MD5 check can be seen to work: the header still names
// the true content.
TEST_F(DevServer, CorruptByteFlipsOneByteOfTheBody) {
    struct Case {
        std::size_t offset;
        std::string body;
    };
    // All eight bits are inverted: 'w' is 0x77 and becomes 0x88. The cast is needed because ~
    // yields an int.
    const std::string flipped_w = std::string("z") + static_cast<char>(~'w') + "ei";
    // Offset 1 is the second byte. Offset 4 lies just past the last of the four bytes, so nothing
    // is changed and the reply stays whole.
    for (const Case& c : {Case{1, flipped_w}, Case{4, "zwei"}}) {
        server->clear_faults();
        server->add_fault({{"path", "/v0/b/"}, {"corrupt_byte", c.offset}});
        const auto reply = testing_support::exchange("GET", server->base_url() + kObject + "2.jpg?alt=media",
                                                     {"Authorization: Firebase " + token_a});
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, c.body) << c.offset;
        ASSERT_NE(reply.header("x-goog-hash"), nullptr);
        EXPECT_NE(reply.header("x-goog-hash")->find("md5=FdVdCF5u2pWGKTrK18Ck9A=="), std::string::npos);
    }
}

// A fault with a query applies only to requests whose query holds it: an object's content
// can be faulted and its metadata not.
TEST_F(DevServer, FaultWithAQueryOnlyForThatQuery) {
    server->clear_faults();
    server->add_fault({{"path", "/v0/b/"}, {"query", "alt=media"}, {"status", 503}});
    // The request without "alt=media" comes first and matches the fault's path but not its query,
    // so it is answered as usual.
    const auto metadata = testing_support::exchange("GET", server->base_url() + kObject + "2.jpg",
                                                    {"Authorization: Firebase " + token_a});
    const auto content = testing_support::exchange("GET", server->base_url() + kObject + "2.jpg?alt=media",
                                                   {"Authorization: Firebase " + token_a});
    server->clear_faults();
    EXPECT_EQ(metadata.status, 200);
    EXPECT_EQ(content.status, 503);
    // A query that is not a text is refused, and add_fault reports the refusal by throwing.
    EXPECT_THROW(server->add_fault({{"path", "/v0/b/"}, {"query", 5}}), std::exception);
}

// One listing request to a server started with the given arguments. The page sizes are set when
// the server starts, so each case runs a server of its own instead of the fixture's.
struct PageCase {
    const char* label;
    std::vector<std::string> args;
    std::size_t documents;
    std::string query;
    std::size_t first_page;  // documents on the first page; a next page token when fewer than all
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.label; }

class DevServerDocumentPages : public testing::TestWithParam<PageCase> {};

// The document store's pages: 20 without pageSize, as many as asked up to 300.
TEST_P(DevServerDocumentPages, CutAsTheService) {
    DevServerProcess pages(GetParam().args);
    pages.add_account("a@x.example", "pw", kUid);
    json documents = json::array();
    for (std::size_t i = 0; i < GetParam().documents; ++i) {
        // Names the documents P0, P1, P2 and so on, with no fields, since only their number
        // matters.
        documents.push_back({{"name", std::to_string(i).insert(0, "P")}, {"fields", json::object()}});
    }
    pages.set_projects(kUid, documents);
    cloud::HttpRequest r;
    r.url = pages.base_url() + kDocs + "uid-a/projects" + GetParam().query;
    r.headers = {"Authorization: Bearer " + pages.sign_in("a@x.example", "pw")};
    const auto reply = cloud::perform(r);
    ASSERT_EQ(reply.status, 200) << reply.body;
    const json page = json::parse(reply.body);
    EXPECT_EQ(page.value("documents", json::array()).size(), GetParam().first_page);
    // A next page is named exactly when documents are left: 20 of 21 gives a token, 20 of 20 none.
    EXPECT_EQ(page.contains("nextPageToken"), GetParam().first_page < GetParam().documents);
}

// The rows lie on both sides of each limit: 20 and 21 documents for the default, 300 asked for and
// 1000 asked for with 301 stored. A pageSize of 0 means the default. The option
// --default-page-size changes what a request without a size gets, while --page-size also caps a
// size that was asked for.
INSTANTIATE_TEST_SUITE_P(Table, DevServerDocumentPages,
                         testing::Values(PageCase{"default_20", {}, 21, "", 20},
                                         PageCase{"all_on_the_default_page", {}, 20, "", 20},
                                         PageCase{"zero_is_the_default", {}, 21, "?pageSize=0", 20},
                                         PageCase{"as_asked", {}, 21, "?pageSize=21", 21},
                                         PageCase{"up_to_300", {}, 301, "?pageSize=300", 300},
                                         PageCase{"no_more_than_300", {}, 301, "?pageSize=1000", 300},
                                         PageCase{"other_default", {"--default-page-size", "7"}, 8, "", 7},
                                         PageCase{"cap_below_the_asked", {"--page-size", "5"}, 21, "?pageSize=300", 5}),
                         [](const auto& info) { return std::string(info.param.label); });

// Measured on the steady clock, so a change of the system time during a test does not alter the
// result.
long elapsed_ms(std::chrono::steady_clock::time_point since) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// Every reply waits --latency-ms before it is answered; the control endpoints do not.
TEST(DevServerLine, LatencyDelaysEveryReplyButTheControlEndpoints) {
    DevServerProcess slow({"--latency-ms", "1500"});
    // Taken after the constructor has returned, so the start of the server process does not count
    // towards the delay.
    auto started = std::chrono::steady_clock::now();
    cloud::HttpRequest r;
    // A path that nothing serves, to show that the delay applies to refusals as well and not just
    // to replies with content.
    r.url = slow.base_url() + "/v2/irgendwas";
    EXPECT_EQ(cloud::perform(r).status, 404);
    EXPECT_GE(elapsed_ms(started), 1500);
    started = std::chrono::steady_clock::now();
    // Reaches a control endpoint of the same server. If it waited like other requests, it would
    // need the full 1500 ms.
    slow.clear_requests();
    EXPECT_LT(elapsed_ms(started), 1500);
}

// --bandwidth is one line for all replies: two downloads at once share it.
TEST(DevServerLine, BandwidthIsSharedByAllReplies) {
    DevServerProcess line({"--bandwidth", "20000"});
    line.add_account("a@x.example", "pw", kUid);
    line.put_object("users/uid-a/P/scan_photos/big.jpg", std::string(10000, 'x'));
    // Signed in before the clock starts, so that the time measured is that of the two downloads.
    const std::string token = line.sign_in("a@x.example", "pw");
    const auto download = [&] {
        return testing_support::exchange("GET", line.base_url() + kObject + "big.jpg?alt=media",
                                         {"Authorization: Firebase " + token})
            .body.size();
    };
    const auto started = std::chrono::steady_clock::now();
    // The launch policy asks for a thread at once. Without it the library may put the work off
    // until get(), and the downloads would run one after the other.
    auto one = std::async(std::launch::async, download);
    auto other = std::async(std::launch::async, download);
    // get() waits for both downloads, so the clock is read after the last byte. The two bodies of
    // 10,000 bytes must also have arrived complete.
    EXPECT_EQ(one.get() + other.get(), 20000u);
    // 20 000 bytes at 20 000 bytes a second, less the first piece of each.
    EXPECT_GE(elapsed_ms(started), 850);
}

}  // namespace

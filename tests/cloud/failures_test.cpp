// Each way a request can go wrong, mapped to its failure kind: an HTTP failure for an
// error status, a ServiceError with a German cause for everything else.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "cloud/firebase_request.h"
#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/sign_in.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace failures_test {

using cloud::json;
using testing_support::DevServerProcess;

// The uid appears again inside kPhoto, and the session is opened for kUid, so the two have to
// change together.
constexpr const char* kUid = "uid-sued";
constexpr const char* kPhoto = "users/uid-sued/Halle_3/scan_photos/IMG_0001.jpg";
// 21 bytes long. In download_slow_but_steady they arrive 2 at a time every 300 ms: 11 pieces,
// about 3 s in all, against a timeout of 2 s. The row succeeds only if the timeout limits the
// silence between pieces and not the whole transfer, so a much shorter text would weaken it.
constexpr const char* kPhotoBytes = "JPEG-bytes-0123456789";

enum class Kind { Success, Http, Service };

struct FailureCase {
    const char* label;
    const char* operation;  // "json", "list" or "download"
    // The _ok rows pass nullptr, which becomes a JSON null; the test then adds no fault at all.
    json fault;             // applied to every request of the operation
    int timeout_seconds;
    Kind kind;
    const char* message_part;  // found in the message of a ServiceError
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

// One server process and one token serve every row, since they are static and made once per suite.
// Only the faults change between rows, so a row must not alter the stored account, projects or
// photo.
class Failures : public testing::TestWithParam<FailureCase> {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account("sued@vermessung.example", "pw", kUid);
        server->set_projects(kUid, json::array({{{"name", "Halle 3"}}}));
        server->put_object(kPhoto, kPhotoBytes);
        token = server->sign_in("sued@vermessung.example", "pw");
    }
    static void TearDownTestSuite() { server.reset(); }
    // The server outlives each row, so a fault left behind by one would also strike the next.
    void SetUp() override { server->clear_faults(); }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
};
std::unique_ptr<DevServerProcess> Failures::server;
std::string Failures::token;

TEST_P(Failures, MapToTheirKind) {
    const auto& c = GetParam();
    if (!c.fault.is_null()) server->add_fault(c.fault);
    const auto s = server->settings();
    auto session = testing_support::fixed_token_session(s, kUid, token);
    // The operation is only wrapped here and runs inside the try below, so all three operations
    // share one set of handlers. The lambdas capture by reference, which holds because call is
    // used before c, s and session go out of scope.
    std::function<void()> call;
    if (std::string(c.operation) == "json") {
        call = [&] {
            cloud::firebase_request(s.FS_BASE() + "/users/" + kUid + "/projects", std::nullopt, token,
                                    c.timeout_seconds);
        };
    } else if (std::string(c.operation) == "list") {
        call = [&] { cloud::list_scan_photos(session, "Halle 3", cloud::PhotoListingUse::strip, c.timeout_seconds); };
    } else {
        // Compares the bytes as well, so download rows of kind Success prove that the content
        // arrived whole; the json and list rows only prove that nothing was thrown.
        call = [&] { EXPECT_EQ(cloud::download_scan_photo(session, kPhoto, c.timeout_seconds), kPhotoBytes); };
    }
    try {
        call();
        EXPECT_EQ(c.kind, Kind::Success) << "no failure";
    } catch (const cloud::HttpError& e) {
        // Handlers are tried in order and this one stands first, so an error status is counted as
        // Http before the ServiceError handler is considered.
        EXPECT_EQ(c.kind, Kind::Http) << e.what();
    } catch (const cloud::ServiceError& e) {
        EXPECT_EQ(c.kind, Kind::Service) << e.what();
        EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
}

// Adds the path to its own copy of the shape. Rows for json use kDocs, rows for list and download
// kObjects; a fault on a path the operation never requests would leave it untouched, and a row
// expecting a failure would report "no failure".
json fault(const char* path, json shape) {
    shape["path"] = path;
    return shape;
}

constexpr const char* kDocs = "/v1/projects/";
constexpr const char* kObjects = "/v0/b/";

// The stalls and delays last 6000 ms against a timeout of 1 s, so the rest of the answer cannot
// arrive in time. The dropped rows keep 5 s, so that the broken connection is noticed first and
// gives its own message instead of the one for a timeout.
INSTANTIATE_TEST_SUITE_P(
    Table, Failures,
    testing::Values(
        FailureCase{"json_ok", "json", nullptr, 5, Kind::Success, ""},
        FailureCase{"list_ok", "list", nullptr, 5, Kind::Success, ""},
        FailureCase{"download_ok", "download", nullptr, 5, Kind::Success, ""},
        FailureCase{"json_error_status", "json", fault(kDocs, {{"status", 503}, {"body", "{}"}}), 5, Kind::Http, ""},
        FailureCase{"list_error_status", "list", fault(kObjects, {{"status", 403}}), 5, Kind::Http, ""},
        FailureCase{"json_not_json", "json", fault(kDocs, {{"not_json", true}}), 5, Kind::Service,
                    "kein gültiges JSON"},
        FailureCase{"list_not_json", "list", fault(kObjects, {{"not_json", true}}), 5, Kind::Service,
                    "kein gültiges JSON"},
        FailureCase{"list_not_an_object", "list", fault(kObjects, {{"body", "[1, 2]"}}), 5, Kind::Service,
                    "JSON-Objekt"},
        FailureCase{"list_items_not_a_list", "list", fault(kObjects, {{"body", R"({"items": 3})"}}), 5, Kind::Service,
                    "\"items\""},
        FailureCase{"json_stall_in_body", "json", fault(kDocs, {{"stall_after_bytes", 3}, {"stall_ms", 6000}}), 1,
                    Kind::Service, "Zeitüberschreitung"},
        FailureCase{"json_no_answer", "json", fault(kDocs, {{"delay_ms", 6000}}), 1, Kind::Service,
                    "Zeitüberschreitung"},
        FailureCase{"list_stall_in_body", "list", fault(kObjects, {{"stall_after_bytes", 0}, {"stall_ms", 6000}}), 1,
                    Kind::Service, "Zeitüberschreitung"},
        FailureCase{"download_stall_in_body", "download",
                    fault(kObjects, {{"stall_after_bytes", 4}, {"stall_ms", 6000}}), 1, Kind::Service,
                    "Zeitüberschreitung"},
        FailureCase{"download_slow_but_steady", "download",
                    fault(kObjects, {{"trickle_bytes", 2}, {"trickle_interval_ms", 300}}), 2, Kind::Success, ""},
        FailureCase{"json_slow_but_steady", "json", fault(kDocs, {{"trickle_bytes", 8}, {"trickle_interval_ms", 300}}),
                    2, Kind::Success, ""},
        FailureCase{"json_dropped", "json", fault(kDocs, {{"drop_after_bytes", 5}}), 5, Kind::Service, "unterbrochen"},
        FailureCase{"list_dropped", "list", fault(kObjects, {{"drop_after_bytes", 0}}), 5, Kind::Service,
                    "unterbrochen"},
        FailureCase{"download_dropped", "download", fault(kObjects, {{"drop_after_bytes", 7}}), 5, Kind::Service,
                    "unterbrochen"}),
    [](const auto& info) { return std::string(info.param.label); });

cloud::CloudSettings settings_at(const std::string& endpoint) {
    cloud::CloudSettings s;
    s.API_KEY = "k";
    s.PROJECT_ID = "p";
    s.BUCKET = "b";
    s.ACCOUNT_DOMAIN = "d.example";
    s.auth_endpoint = s.firestore_endpoint = s.storage_endpoint = endpoint;
    return s;
}

void expect_service_error(const std::function<void()>& call, const std::string& part) {
    try {
        call();
        ADD_FAILURE() << "no failure";
    } catch (const cloud::HttpError& e) {
        ADD_FAILURE() << "HTTP failure: " << e.what();
    } catch (const cloud::ServiceError& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

TEST(Unreachable, RefusedConnectionIsServiceErrorNamingTheHost) {
    const std::string host = "127.0.0.1:" + std::to_string(testing_support::refusing_loopback_port());
    const auto s = settings_at("http://" + host);
    auto session = testing_support::fixed_token_session(s, "u", "t");
    for (const auto& call : std::vector<std::function<void()>>{
             [&] { cloud::login_firebase(s, "a", "b"); }, [&] { cloud::load_projects(session); },
             [&] { cloud::list_scan_photos(session, "P", cloud::PhotoListingUse::strip, 2); },
             [&] { cloud::download_scan_photo(session, "users/u/x", 2); }}) {
        // host holds the port as well, so the message has to name both, for whichever of the four
        // calls failed.
        expect_service_error(call, "Keine Verbindung zu " + host);
    }
}

TEST(Unreachable, PlainHttpToAnotherHostIsRefusedBeforeSending) {
    const auto s = settings_at("http://auth.vermessung.example");
    auto session = testing_support::fixed_token_session(s, "u", "t");
    expect_service_error([&] { cloud::login_firebase(s, "a", "geheim"); }, "Unverschlüsselt");
    expect_service_error([&] { cloud::download_scan_photo(session, "users/u/x", 2); }, "Unverschlüsselt");
    // The host is loopback here, so only the scheme can be the reason for the refusal.
    expect_service_error([&] { cloud::firebase_request("ftp://127.0.0.1/x"); }, "ftp");
}

}  // namespace failures_test

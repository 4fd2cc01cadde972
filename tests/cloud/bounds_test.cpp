// Broken or hostile replies end the request with a German message instead of taking
// memory or time without bound: a body above its cap, a transfer below the minimum
// rate, a listing whose pages never end.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "cloud/http_transfer.h"
#include "cloud/listing_pages.h"
#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/reply_json.h"
#include "cloud/url_target.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace bounds_test {

using cloud::json;
using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-grenzen";
const std::string kFolder = std::string("users/") + kUid + "/Halle_3/scan_photos/";

class Bounds : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account("grenzen@vermessung.example", "pw", kUid);
        token = server->sign_in("grenzen@vermessung.example", "pw");
        server->put_object(kFolder + "foto.jpg", std::string(20000, 'x'));
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { server->clear_faults(); }

    static cloud::HttpRequest photo_request() {
        cloud::HttpRequest r;
        r.url = server->base_url() + "/v0/b/" + DevServerProcess::kBucket + "/o/" +
                cloud::percent_encode(kFolder + "foto.jpg") + "?alt=media";
        r.headers = {"Authorization: Firebase " + token};
        r.timeout_seconds = 5;
        return r;
    }

    static std::string failure_of(const cloud::HttpRequest& request) {
        try {
            const auto response = cloud::perform(request);
            ADD_FAILURE() << "no failure, status " << response.status << ", " << response.body.size() << " bytes";
        } catch (const cloud::ServiceError& e) {
            return e.what();
        }
        return {};
    }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
    cloud::Session session = testing_support::fixed_token_session(server->settings(), kUid, token);
};
std::unique_ptr<DevServerProcess> Bounds::server;
std::string Bounds::token;

struct CapCase {
    const char* label;
    json fault;  // how the 20 000 bytes are sent
    std::size_t cap;
    bool fits;
};
void PrintTo(const CapCase& c, std::ostream* os) { *os << c.label; }

class Caps : public Bounds, public testing::WithParamInterface<CapCase> {};

TEST_P(Caps, BodyAboveItsCapEndsTheRequest) {
    const auto& c = GetParam();
    if (!c.fault.is_null()) server->add_fault(c.fault);
    auto request = photo_request();
    request.max_body_bytes = c.cap;
    if (c.fits) {
        EXPECT_EQ(cloud::perform(request).body.size(), 20000u);
    } else {
        const std::string host = "127.0.0.1:" + std::to_string(server->port());
        EXPECT_EQ(failure_of(request), "Die Antwort von " + host + " ist größer als 16 KiB und wurde abgebrochen.");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, Caps,
    testing::Values(
        // Announced too large: refused before the body comes.
        CapCase{"announced", nullptr, 16384, false},
        // No length announced: cut off as it arrives, in pieces of 64 KiB and in tiny ones.
        CapCase{"chunked", {{"path", "/v0/b/"}, {"chunked", true}}, 16384, false},
        CapCase{
            "chunked_in_small_pieces", {{"path", "/v0/b/"}, {"chunked", true}, {"trickle_bytes", 1000}}, 16384, false},
        CapCase{"exactly_the_cap", nullptr, 20000, true},
        CapCase{"chunked_exactly_the_cap", {{"path", "/v0/b/"}, {"chunked", true}}, 20000, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The operations apply the photo cap: a sparse object just above it costs no disk and,
// refused by its announced length, no transfer.
TEST_F(Bounds, PhotoAboveThePhotoCapIsRefused) {
    const std::string name = kFolder + "riesig.jpg";
    server->put_object(name, "");
    std::filesystem::resize_file(server->data() / "storage" / DevServerProcess::kBucket / name,
                                 cloud::kMaxPhotoBytes + 1);
    try {
        cloud::download_scan_photo(session, name, 10);
        FAIL() << "downloaded";
    } catch (const cloud::ServiceError& e) {
        EXPECT_NE(std::string(e.what()).find("größer als 128 MiB"), std::string::npos) << e.what();
    }
    std::filesystem::remove(server->data() / "storage" / DevServerProcess::kBucket / name);
}

TEST_F(Bounds, TransferBelowTheMinimumRateTimesOut) {
    // 20 bytes every 200 ms: data keeps coming, far too slowly for 1000 bytes a second.
    // 400 bytes in all, so that a transfer that is not stopped ends after 4 s.
    server->add_fault({{"path", "/v0/b/"},
                       {"body", std::string(400, 'x')},
                       {"content_type", "image/jpeg"},
                       {"trickle_bytes", 20},
                       {"trickle_interval_ms", 200}});
    auto request = photo_request();
    request.min_bytes_per_second = 1000;
    request.slow_span_seconds = 1;
    const std::string host = "127.0.0.1:" + std::to_string(server->port());
    EXPECT_EQ(failure_of(request),
              "Zeitüberschreitung: " + host + " sendet zu langsam (weniger als 1000 Bytes/s über 1 s).");
}

TEST_F(Bounds, StallIsToldApartFromATrickle) {
    // Nothing at all after the head: no data, not a slow service, also when the rate's
    // span ends together with the wait for data.
    server->add_fault({{"path", "/v0/b/"}, {"stall_after_bytes", 0}, {"stall_ms", 4000}});
    auto request = photo_request();
    request.timeout_seconds = 1;
    request.min_bytes_per_second = 1000;
    request.slow_span_seconds = 1;
    const std::string host = "127.0.0.1:" + std::to_string(server->port());
    EXPECT_EQ(failure_of(request), "Zeitüberschreitung: " + host + " hat 1 s lang keine Daten gesendet.");

    // Without a bound on the wait for data, the rate's span tells the stall.
    request.timeout_seconds = 0;
    EXPECT_EQ(failure_of(request), "Zeitüberschreitung: " + host + " hat 1 s lang keine Daten gesendet.");

    // A request with a body (a renewal) sent as the span began: still no data from the service.
    request.method = "POST";
    request.body = std::string(200, 'x');
    EXPECT_EQ(failure_of(request), "Zeitüberschreitung: " + host + " hat 1 s lang keine Daten gesendet.");
}

// A reply that keeps coming above the minimum rate, without end, ends at the request's
// deadline, as a failure that is not worth another try.
TEST_F(Bounds, SteadyTrickleEndsAtTheDeadline) {
    server->add_fault({{"path", "/v0/b/"}, {"rate_bytes_per_s", 4000}, {"item_count", "endless"}});
    const std::string host = "127.0.0.1:" + std::to_string(server->port());
    auto request = photo_request();
    request.min_bytes_per_second = 1000;
    request.slow_span_seconds = 1;
    request.deadline_seconds = 2;
    EXPECT_EQ(failure_of(request),
              "Zeitüberschreitung: " + host + " hat die Antwort nicht innerhalb von 2 s gesendet.");
    // Never tried again: a retry would take as long once more.
    try {
        cloud::perform(request);
    } catch (const cloud::ConnectionError&) {
        ADD_FAILURE() << "a request past its deadline counts as one that may pass";
    } catch (const cloud::ServiceError&) {
    }
}

TEST_F(Bounds, SlowButSufficientTransferRunsOn) {
    // 5000 bytes every 200 ms: 25 000 a second, for almost a second.
    server->add_fault({{"path", "/v0/b/"}, {"trickle_bytes", 5000}, {"trickle_interval_ms", 200}});
    auto request = photo_request();
    request.min_bytes_per_second = 1000;
    request.slow_span_seconds = 1;
    EXPECT_EQ(cloud::perform(request).body.size(), 20000u);
}

TEST_F(Bounds, MinimumRateDefaultsToOneKibPerSecondOverThirtySeconds) {
    const cloud::HttpRequest request;
    EXPECT_EQ(request.min_bytes_per_second, 1024);
    EXPECT_EQ(request.slow_span_seconds, 30);
    EXPECT_EQ(request.max_body_bytes, cloud::kMaxJsonReplyBytes);
}

// A page token that comes back ("a", "b", "a") ends either listing with an error.
TEST_F(Bounds, RepeatedPageTokenEndsTheListing) {
    for (const char* token_text : {"a", "b", "a"}) {
        // Status 200 too: the devserver itself refuses page tokens it did not give out.
        server->add_fault({{"path", "/v1/projects/"},
                           {"times", 1},
                           {"status", 200},
                           {"body", json({{"documents", json::array()}, {"nextPageToken", token_text}}).dump()}});
        server->add_fault({{"path", "/v0/b/"},
                           {"times", 1},
                           {"status", 200},
                           {"body", json({{"items", json::array()}, {"nextPageToken", token_text}}).dump()}});
    }
    try {
        cloud::load_projects(session);
        FAIL() << "listed";
    } catch (const cloud::ServiceError& e) {
        EXPECT_STREQ(
            e.what(),
            "Der Dokumentenspeicher liefert eine schon gelieferte Seite noch einmal; die Liste wurde abgebrochen.");
    }
    try {
        cloud::list_scan_photos(session, "Halle 3", cloud::PhotoListingUse::strip, 5);
        FAIL() << "listed";
    } catch (const cloud::ServiceError& e) {
        EXPECT_STREQ(e.what(),
                     "Der Fotospeicher liefert eine schon gelieferte Seite noch einmal; die Liste wurde abgebrochen.");
    }
}

TEST(ListingPages, StopsPastThePageLimit) {
    cloud::ListingPages pages("Der Fotospeicher", 3);
    pages.next("seite-2");
    pages.next("seite-3");
    try {
        pages.next("seite-4");
        FAIL() << "a fourth page of three";
    } catch (const cloud::ServiceError& e) {
        EXPECT_STREQ(e.what(), "Der Fotospeicher liefert mehr als 3 Seiten; die Liste wurde abgebrochen.");
    }
}

}  // namespace bounds_test

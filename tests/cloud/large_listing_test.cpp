// The project listing's bounds at both ends: a listing without end still ends (one page
// that never closes, pages that keep coming, a listing that takes too long), and the
// largest account the store can hold, a million points in documents of under 1 MiB
// each, is read whole.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "cloud/project_documents.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace large_listing_test {

using cloud::json;
using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-gross";
constexpr const char* kDocumentsPath = "/v1/projects/";

// One legal project document of a few points, as the store sends it.
std::string small_document(const std::string& name) {
    return "{\"name\": \"projects/demo-project/databases/(default)/documents/users/uid-gross/projects/" + name +
           "\", \"fields\": {\"rows\": {\"arrayValue\": {\"values\": [{\"mapValue\": {\"fields\": {\"id\": "
           "{\"integerValue\": \"7\"}, \"x\": {\"doubleValue\": 1.5}, \"y\": {\"doubleValue\": 2.5}, \"z\": "
           "{\"doubleValue\": 3.5}}}}]}}}}";
}

class LargeListing : public testing::Test {
protected:
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account("gross@vermessung.example", "pw", kUid);
        token = server->sign_in("gross@vermessung.example", "pw");
    }
    static void TearDownTestSuite() { server.reset(); }
    void SetUp() override { server->clear_faults(); }

    // The failure of a listing under `bounds`, and how many projects it handed on first.
    std::pair<std::string, std::size_t> failure_of(const cloud::DocumentListingBounds& bounds) {
        std::size_t handed_on = 0;
        try {
            cloud::stream_projects(
                session, [&](std::string, shared::ProjectRecord) { ++handed_on; }, bounds);
            ADD_FAILURE() << "the listing ended by itself after " << handed_on << " projects";
        } catch (const cloud::ServiceError& e) {
            return {e.what(), handed_on};
        }
        return {{}, handed_on};
    }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
    cloud::Session session = testing_support::fixed_token_session(server->settings(), kUid, token);
};

std::unique_ptr<DevServerProcess> LargeListing::server;
std::string LargeListing::token;

struct EndlessCase {
    const char* what;
    std::vector<json> faults;
    cloud::DocumentListingBounds bounds;
    const char* failure;  // a part of the message
};

TEST_F(LargeListing, ListingWithoutEndStillEnds) {
    const json endless_page = {{"path", kDocumentsPath},
                               {"item_member", "documents"},
                               {"item_count", "endless"},
                               {"item", small_document("A")}};
    // Pages of 4000 documents (about 1 MiB), each asking for one more with a new token.
    std::vector<json> pages_without_end;
    for (int i = 1; i <= 8; ++i) {
        pages_without_end.push_back({{"path", kDocumentsPath},
                                     {"times", 1},
                                     {"status", 200},
                                     {"item_member", "documents"},
                                     {"item_count", 4000},
                                     {"item", small_document("P" + std::to_string(i))},
                                     {"next_page_token", "seite-" + std::to_string(i)}});
    }
    json slow_page = endless_page;
    slow_page["rate_bytes_per_s"] = 20000;
    const std::vector<EndlessCase> cases = {
        {"one page that never closes", {endless_page}, {1 << 20, std::size_t{64} << 20, 60}, "größer als 1 MiB"},
        {"pages that keep coming",
         pages_without_end,
         {std::size_t{2} << 20, std::size_t{3} << 20, 60},
         "Der Dokumentenspeicher liefert mehr als 3 MiB in einer Liste; die Liste wurde abgebrochen."},
        {"a listing that takes too long",
         {slow_page},
         {std::size_t{64} << 20, std::size_t{64} << 20, 2},
         "hat die Antwort nicht innerhalb von 2 s gesendet."},
    };
    for (const EndlessCase& c : cases) {
        SCOPED_TRACE(c.what);
        server->clear_faults();
        for (const json& fault : c.faults) server->add_fault(fault);
        const auto [failure, handed_on] = failure_of(c.bounds);
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
        // What arrived before the bound was handed on as it came.
        EXPECT_GT(handed_on, 0u);
    }
}

// 330 documents of 3000 points: some 286 MB of listing, each document under the store's
// 1 MiB, as the service pages them. Nothing is kept here but counts, as the batch keeps
// only what it has not yet written.
TEST_F(LargeListing, AccountOfAMillionPointsIsReadWhole) {
    constexpr int kProjects = 330;
    constexpr int kPoints = 3000;
    std::string listing = "{\"documents\": [";
    std::size_t largest_document = 0;
    char buf[512];
    for (int p = 0; p < kProjects; ++p) {
        const std::size_t begin = listing.size();
        if (p > 0) listing += ", ";
        std::snprintf(buf, sizeof buf,
                      "{\"name\": \"Baustelle %03d\", \"fields\": {\"rows\": {\"arrayValue\": {\"values\": [", p);
        listing += buf;
        for (int i = 0; i < kPoints; ++i) {
            std::snprintf(buf, sizeof buf,
                          "%s{\"mapValue\": {\"fields\": {\"id\": {\"integerValue\": \"%d\"}, \"x\": {\"doubleValue\": "
                          "%d.1234}, \"y\": {\"doubleValue\": -%d.5678}, \"z\": {\"doubleValue\": 101.25}, \"lat\": "
                          "{\"doubleValue\": 51.12345678}, \"lon\": {\"doubleValue\": 7.12345678}, \"alt\": "
                          "{\"doubleValue\": 150.125}, \"family\": {\"stringValue\": \"tag36h11\"}}}}",
                          i > 0 ? ", " : "", 1000 + i, i % 900, i % 700);
            listing += buf;
        }
        listing += "]}}, \"unit\": {\"stringValue\": \"m\"}}}";
        largest_document = std::max(largest_document, listing.size() - begin);
    }
    listing += "]}";
    ASSERT_LT(largest_document, std::size_t{1} << 20);
    server->write_file(std::string("firestore/") + DevServerProcess::kProjectId + "/users/" + kUid + "/projects.json",
                       listing);
    listing.clear();
    listing.shrink_to_fit();

    std::size_t projects = 0;
    std::size_t points = 0;
    cloud::stream_projects(session, [&](std::string, shared::ProjectRecord record) {
        ++projects;
        points += record.rows.size();
    });
    EXPECT_EQ(projects, std::size_t(kProjects));
    EXPECT_EQ(points, std::size_t(kProjects) * kPoints);
}

}  // namespace large_listing_test

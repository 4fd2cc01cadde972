// Listings that the service splits into pages are followed to their end.
#include <gtest/gtest.h>

#include <memory>

#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/reply_json.h"
#include "devserver_process.h"
#include "fixed_token_session.h"

namespace paging_test {

using cloud::json;
using testing_support::DevServerProcess;

constexpr const char* kUid = "uid-paging";

class Paging : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // The server puts one entry on a page whatever size the client asks for, so three entries
        // take three requests.
        server = std::make_unique<DevServerProcess>(std::vector<std::string>{"--page-size", "1"});
        server->add_account("paging@vermessung.example", "pw", kUid);
        token = server->sign_in("paging@vermessung.example", "pw");
    }
    static void TearDownTestSuite() { server.reset(); }
    // The server is shared by the whole suite. Without this, requests of an earlier test would
    // show up in queries(), and a fault set without a count would go on answering in the next
    // test.
    void SetUp() override {
        server->clear_requests();
        server->clear_faults();
    }

    // The queries of the logged requests whose path begins with `prefix`, in order.
    static std::vector<std::string> queries(const std::string& prefix) {
        std::vector<std::string> out;
        for (const auto& r : server->requests()) {
            // rfind with position 0 matches only at the start of the path, so a prefix further
            // inside it does not count.
            if (r["path"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(r["query"]);
        }
        return out;
    }

    static std::unique_ptr<DevServerProcess> server;
    static std::string token;
    // Made anew for each test, after SetUpTestSuite has set the server and the token it needs.
    cloud::Session session = testing_support::fixed_token_session(server->settings(), kUid, token);
};
std::unique_ptr<DevServerProcess> Paging::server;
std::string Paging::token;

TEST_F(Paging, ProjectsFromEveryPageInOrder) {
    // The names are not in alphabetical order, so a result sorted by name would be noticed.
    server->set_projects(kUid, json::array({{{"name", "C"}}, {{"name", "A"}}, {{"name", "B"}}}));
    const auto projects = cloud::load_projects(session);
    std::vector<std::string> names;
    for (const auto& [name, record] : projects) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"C", "A", "B"}));
    // The first request carries no token; each later one repeats the page size and adds the token
    // of the reply before it.
    EXPECT_EQ(queries("/v1/"), (std::vector<std::string>{"pageSize=300", "pageSize=300&pageToken=documents-after-1",
                                                         "pageSize=300&pageToken=documents-after-2"}));
}

TEST_F(Paging, PhotosFromEveryPageInOrder) {
    const std::string folder = std::string("users/") + kUid + "/Halle_3/scan_photos/";
    for (const char* f : {"a.jpg", "b.jpg", "c.jpg"}) server->put_object(folder + f, f);
    // The project "Halle 3" is looked up in the folder "Halle_3", the name the photos were stored
    // under above.
    const auto listing = cloud::list_scan_photos(session, "Halle 3", cloud::PhotoListingUse::download, 10);
    EXPECT_EQ(listing.names_before_unnamed(),
              (std::vector<std::string>{folder + "a.jpg", folder + "b.jpg", folder + "c.jpg"}));
    const std::string first =
        "prefix=users%2Fuid-paging%2FHalle_3%2Fscan_photos%2F&fields=items(name,size),nextPageToken";
    EXPECT_EQ(queries("/v0/"), (std::vector<std::string>{first, first + "&pageToken=objects-after-1",
                                                         first + "&pageToken=objects-after-2"}));
}

// Put into the query as it is, the token's "+" could be read as a space. Each fault answers once:
// the first reply names a further page, the second has no token and so ends the listing.
TEST_F(Paging, ContinuationTokenIsSentBackEncoded) {
    server->add_fault(
        {{"path", "/v1/"}, {"times", 1}, {"body", R"({"documents": [{"name": "x/Z"}], "nextPageToken": "a/b+c=="})"}});
    server->add_fault(
        {{"path", "/v1/"}, {"times", 1}, {"status", 200}, {"body", R"({"documents": [{"name": "x/A"}]})"}});
    const auto projects = cloud::load_projects(session);
    EXPECT_EQ(projects.size(), 2u);
    EXPECT_EQ(queries("/v1/"), (std::vector<std::string>{"pageSize=300", "pageSize=300&pageToken=a%2Fb%2Bc%3D%3D"}));
}

TEST_F(Paging, EndlessRepetitionOfAPageFails) {
    // Set without "times", so both faults answer every request alike. A reader that simply
    // followed the token "immer" would never come to an end.
    server->add_fault({{"path", "/v1/"}, {"body", R"({"nextPageToken": "immer"})"}});
    server->add_fault({{"path", "/v0/"}, {"body", R"({"items": [], "nextPageToken": "immer"})"}});
    EXPECT_THROW(cloud::load_projects(session), cloud::ServiceError);
    EXPECT_THROW(cloud::list_scan_photos(session, "P", cloud::PhotoListingUse::strip, 5), cloud::ServiceError);
}

// The first page decodes and names a second, which is then refused. A caller given project A alone
// would take it for the complete list, so the call has to throw, with the status of the refused
// page.
TEST_F(Paging, FailureOnALaterPageFailsTheWholeCall) {
    server->set_projects(kUid, json::array({{{"name", "A"}}, {{"name", "B"}}}));
    server->add_fault({{"path", "/v1/"},
                       {"regex", false},
                       {"times", 1},
                       {"body", R"({"documents": [{"name": "x/A"}], "nextPageToken": "documents-after-1"})"}});
    server->add_fault({{"path", "/v1/"}, {"times", 1}, {"status", 404}, {"body", "{}"}});
    try {
        cloud::load_projects(session);
        FAIL() << "a 404 on the second page gave a result";
    } catch (const cloud::HttpError& e) {
        EXPECT_EQ(e.status(), 404);
    }
}

}  // namespace paging_test

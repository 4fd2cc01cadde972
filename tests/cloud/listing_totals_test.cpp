// What one listing may hold in total, over all its pages: the bytes of its replies, the
// items of a photo listing and the records decoded from a project listing. Each bound
// ends the listing with a message naming the service, and nothing of it is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cloud/cloud_error.h"
#include "cloud/listing_pages.h"
#include "cloud/listing_reader.h"
#include "cloud/photo_listing_reader.h"

namespace {

// Only a ServiceError becomes text, so an exception of any other type ends the test as a failure
// instead of passing for a refusal. The fixed text for success keeps a call that went through
// apart from one that failed with an empty message.
std::string failure_of(const std::function<void()>& call) {
    try {
        call();
    } catch (const cloud::ServiceError& e) {
        return e.what();
    }
    return "(no failure)";
}

// Pages of the given sizes, each one cut off like a transfer above the cap it is given.
std::string read_pages(const std::vector<std::size_t>& sizes, std::size_t max_total) {
    // Index of the next reply, kept outside the lambda so that it advances from one request to the
    // next.
    std::size_t page = 0;
    return failure_of([&] {
        cloud::read_every_page(
            "Der Fotospeicher", "http://127.0.0.1:1/o", "?pageToken=",
            [&](const std::string&, std::size_t max_body_bytes) {
                // After the increment `page` is the number of pages handed out. Should the reader
                // ask for more pages than there are sizes, at() throws std::out_of_range, which
                // failure_of lets through.
                const std::size_t size = sizes.at(page++);
                // A cap of 0 refuses even an empty page, which the comparison alone would let
                // pass, as 0 > 0 is false.
                if (max_body_bytes == 0 || size > max_body_bytes) throw cloud::ReplyTooLarge("zu groß");
                // With two sizes the first reply carries "seite-1" and the second an empty token,
                // which ends the listing.
                return cloud::ListingPage{page < sizes.size() ? "seite-" + std::to_string(page) : "", size};
            },
            max_total);
    });
}

// The cap is inclusive and holds for the sum: two halves of 524288 bytes make exactly 1 MiB and
// fit, while one byte more fails, be it on a page of its own or on the second page.
TEST(ListingTotals, RepliesOfAllPagesTogetherStayBelowTheCap) {
    const std::string too_much = "Der Fotospeicher liefert mehr als 1 MiB in einer Liste; die Liste wurde abgebrochen.";
    constexpr std::size_t kMiB = 1 << 20;
    EXPECT_EQ(read_pages({kMiB / 2, kMiB / 2}, kMiB), "(no failure)");
    EXPECT_EQ(read_pages({kMiB / 2, kMiB / 2, 1}, kMiB), too_much);
    EXPECT_EQ(read_pages({kMiB / 2, kMiB / 2 + 1}, kMiB), too_much);
    // The four quarters use up the cap while a fifth page is still announced. That the fifth is
    // empty does not help: the listing fails once nothing is left for a further page.
    EXPECT_EQ(read_pages({kMiB / 4, kMiB / 4, kMiB / 4, kMiB / 4, 0}, kMiB), too_much);
    // One page above the cap is the transfer's own failure.
    EXPECT_EQ(read_pages({kMiB + 1}, kMiB), "zu groß");
}

// A page of `count` items "0" (no name), with a continuation token when `more`.
std::string unnamed_items(std::size_t count, bool more) {
    std::string page = "{\"items\": [";
    // An item takes two bytes, digit and comma, and the text around the list fits into 64, so a
    // million items are appended without the string growing on the way.
    page.reserve(count * 2 + 64);
    for (std::size_t i = 0; i < count; ++i) page += i == 0 ? "0" : ",0";
    page += "]";
    if (more) page += ", \"nextPageToken\": \"weiter\"";
    return page + "}";
}

// The bound is on the sum over the pages: 600000 + 400000 items just fit, and one more on the
// second page fails although neither page is too long by itself. Items without a name count as
// well.
TEST(ListingTotals, PhotoItemsOfAllPagesAreBounded) {
    const std::string too_many =
        "Der Fotospeicher liefert mehr als 1000000 Fotos für ein Projekt; die Liste wurde abgebrochen.";
    struct Case {
        std::vector<std::size_t> pages;
        bool fits;
    };
    for (const Case& c : {Case{{cloud::kMaxListedPhotos}, true}, Case{{cloud::kMaxListedPhotos + 1}, false},
                          Case{{600'000, 400'000}, true}, Case{{600'000, 400'001}, false}}) {
        // One listing takes all pages of a case, so the items of earlier pages count against the
        // bound.
        cloud::PhotoListing listing;
        std::string failure;
        for (std::size_t i = 0; i < c.pages.size() && failure.empty(); ++i) {
            const std::string page = unnamed_items(c.pages[i], i + 1 < c.pages.size());
            // Taken anew before each page, because a failed page has to leave the items of the
            // pages before it: in the last case 600000 remain.
            std::size_t before = listing.items.size();
            failure = failure_of([&] { cloud::read_photo_listing_page(page, listing); });
            if (failure == "(no failure)") {
                // Emptied so that the loop goes on to the next page; any other text ends it and is
                // compared below.
                failure.clear();
            } else {
                EXPECT_EQ(listing.items.size(), before) << "a failed page added items";
            }
        }
        if (c.fits) {
            EXPECT_EQ(failure, "") << c.pages.size();
            // Told once for the listing, with their number.
            EXPECT_EQ(listing.unnamed_text(), "Die Fotoliste enthält 1000000 Einträge ohne gültigen \"name\".");
        } else {
            EXPECT_EQ(failure, too_many) << c.pages.size();
        }
    }
}

TEST(ListingTotals, PhotoListingPageKeepsNamesAndTheLastOfARepeatedKey) {
    struct Case {
        const char* reply;
        std::vector<std::string> names;  // "?" for an item without a name
        const char* next;
        const char* failure;
    };
    // A "name" inside a nested object is not the item's own, so "tief" does not appear. Of two
    // "items" lists the later one replaces the first, and of two names in one item the last
    // counts, here "d" after 1. A token whose last value is the number 3 is as good as none.
    const Case cases[] = {
        {R"({"items": [{"name": "a", "size": "1", "x": {"name": "tief"}}, {"name": "b"}], "nextPageToken": "n"})",
         {"a", "b"},
         "n",
         ""},
        {R"({"items": [{"name": "a"}], "items": [{"name": "b"}, [], {"name": ["c"]}]})", {"b", "?", "?"}, "", ""},
        {R"({"nextPageToken": "n", "nextPageToken": 3, "items": [{"name": 1, "name": "d"}]})", {"d"}, "", ""},
        {R"({"items": 3})", {}, "", "Antwort mit ungültigem \"items\"."},
        {R"([{"items": []}])", {}, "", "Antwort ist kein JSON-Objekt."},
        {R"({"items": [{"name": "a"}]} x)", {}, "", "Antwort ist kein gültiges JSON."},
        {"{\"items\": [{\"name\": \"\xff\"}]}", {}, "", "Antwort ist kein gültiges JSON."},
    };
    for (const Case& c : cases) {
        cloud::PhotoListing listing;
        std::string next;
        // Assigned inside the call, so `next` stays empty when the page is refused.
        const std::string failure = failure_of([&] { next = cloud::read_photo_listing_page(c.reply, listing); });
        // An empty expected failure marks a page that must decode. For the others it is enough
        // that the message fits and that no item was kept, even where the fault follows a complete
        // list.
        if (*c.failure != '\0') {
            EXPECT_EQ(failure, c.failure) << c.reply;
            EXPECT_TRUE(listing.items.empty()) << c.reply;
            continue;
        }
        EXPECT_EQ(failure, "(no failure)") << c.reply;
        std::vector<std::string> names;
        for (const auto& item : listing.items)
            names.push_back(item.problem == cloud::NameProblem::none ? item.name : "?");
        EXPECT_EQ(names, c.names) << c.reply;
        EXPECT_EQ(next, c.next) << c.reply;
    }
}

// A document with `points` minimal points, one of them holding a list of `listed` values.
std::string project(const std::string& name, int points, int listed = 0) {
    std::string rows;
    for (int i = 0; i < points; ++i) {
        if (i > 0) rows += ", ";
        rows += R"({"mapValue": {"fields": {"id": {"integerValue": ")" + std::to_string(i) + R"("})";
        // The list goes into the first point, so `listed` has an effect only with at least one
        // point.
        if (i == 0 && listed > 0) {
            rows += R"(, "family": {"arrayValue": {"values": [)";
            for (int v = 0; v < listed; ++v) rows += v == 0 ? R"({"nullValue": null})" : R"(, {"nullValue": null})";
            rows += "]}}";
        }
        rows += "}}}";
    }
    return R"({"name": ")" + name + R"(", "fields": {"rows": {"arrayValue": {"values": [)" + rows + "]}}}}";
}

std::string page(const std::vector<std::string>& documents) {
    std::string text = R"({"documents": [)";
    for (std::size_t i = 0; i < documents.size(); ++i) text += (i > 0 ? ", " : "") + documents[i];
    return text + "]}";
}

// Points and the values listed inside them draw on the same allowance: 2 points with 8 listed
// values make 10 and fit, with 9 they make 11 and fail. Projects are counted apart from them, also
// those without points.
TEST(ListingTotals, DecodedRecordsOfAllPagesAreBounded) {
    // Named with the budget's whole bound: here ten.
    const std::string too_many_values =
        "Der Dokumentenspeicher liefert mehr als 10 Kontrollpunkte und Werte; die Liste wurde abgebrochen.";
    // Unlike the message about values, this one names the general limit, not the 3 that the budget
    // below allows.
    const std::string too_many_projects = "Der Dokumentenspeicher liefert mehr als " +
                                          std::to_string(cloud::kMaxListedProjects) +
                                          " Projekte; die Liste wurde abgebrochen.";
    struct Case {
        const char* label;
        std::vector<std::string> pages;
        std::string failure;  // empty: every page decodes
    };
    // A budget of 3 projects and 10 values.
    const Case cases[] = {
        {"ten points", {page({project("A", 6), project("B", 4)})}, ""},
        {"eleven points", {page({project("A", 6), project("B", 5)})}, too_many_values},
        {"over two pages", {page({project("A", 6)}), page({project("B", 5)})}, too_many_values},
        {"values in a point count", {page({project("A", 2, 8)})}, ""},
        {"one value too many in a point", {page({project("A", 2, 9)})}, too_many_values},
        {"three projects", {page({project("A", 0), project("B", 0)}), page({project("C", 0)})}, ""},
        {"four projects",
         {page({project("A", 0), project("B", 0)}), page({project("C", 0), project("D", 0)})},
         too_many_projects},
    };
    for (const Case& c : cases) {
        shared::ProjectMap projects;
        // Projects first, then values. The same budget goes to all pages of a case, which is why 6
        // points on one page and 5 on the next fail together.
        cloud::DecodeBudget budget{3, 10};
        std::string failure;
        for (const std::string& text : c.pages) {
            // The page with C and D shows why this is compared: C alone would still fit as the
            // third project, but as D fails the page, C must not be added either and the count
            // stays at 2.
            const std::size_t before = projects.size();
            failure = failure_of([&] { cloud::decode_listing_page(text, projects, budget); });
            if (failure != "(no failure)") {
                EXPECT_EQ(projects.size(), before) << c.label << ": a failed page added projects";
                break;
            }
            failure.clear();
        }
        EXPECT_EQ(failure, c.failure) << c.label;
    }
}

}  // namespace

// A listing page read as it arrives, in pieces of any size: the projects it hands on are
// the ones the page reader decodes from the whole text, in order, and a page the page
// reader refuses is refused too (at its end at the latest).
#include "cloud/document_splitter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "cloud/cloud_error.h"
#include "cloud/listing_reader.h"
#include "record_difference.h"

namespace document_splitter_test {

struct Outcome {
    std::vector<std::string> names;
    std::string token;
    std::string failure;  // empty: read whole
};

Outcome whole(const std::string& page) {
    Outcome out;
    shared::ProjectMap projects;
    try {
        out.token = cloud::decode_listing_page(page, projects);
    } catch (const cloud::ServiceError& e) {
        out.failure = e.what();
        return out;
    }
    for (const auto& [name, record] : projects) out.names.push_back(name);
    return out;
}

// The page fed in pieces of `piece` bytes; its projects compared with the whole page's.
Outcome in_pieces(const std::string& page, std::size_t piece, const shared::ProjectMap* expected = nullptr) {
    Outcome out;
    cloud::DecodeBudget budget;
    try {
        cloud::DocumentSplitter splitter([&](std::string_view text) {
            auto [name, record] = cloud::decode_listing_document(text, budget);
            if (expected != nullptr) {
                const shared::ProjectRecord* want = expected->find(name);
                ASSERT_NE(want, nullptr) << name;
                shared::ProjectMap one;
                one.insert_or_assign(name, record);
                shared::ProjectMap wanted;
                wanted.insert_or_assign(name, *want);
                EXPECT_EQ(listing_reference::first_difference(one, wanted), std::nullopt) << name;
            }
            out.names.push_back(std::move(name));
        });
        for (std::size_t at = 0; at < page.size(); at += piece) splitter.feed(std::string_view(page).substr(at, piece));
        out.token = splitter.finish();
    } catch (const cloud::ServiceError& e) {
        out.failure = e.what();
    }
    return out;
}

const std::string kPages[] = {
    R"({"documents": [{"name": "x/A", "fields": {"unit": {"stringValue": "mm"}}}, {"name": "x/B"}]})",
    R"({"documents": [], "nextPageToken": "weiter"})",
    R"({"nextPageToken": "vorn", "documents": [{"name": "x/\"A]}\\"}]})",
    R"(  { "documents" : [ { "name" : "x/A" } , { "name" : "x/B", "fields": {"rows": {"arrayValue": {"values": [{"mapValue": {"fields": {"id": {"integerValue": "1"}, "x": {"doubleValue": 1.5}}}}]}}}} ] }  )",
    R"({"docu\u006dents": [{"name": "x/E"}]})",
    R"({"readTime": "2026-12-18T00:00:00Z", "other": {"documents": [1]}, "documents": [{"name": "x/C"}]})",
    R"({})",
    "\xEF\xBB\xBF{\"documents\": [{\"name\": \"x/BOM\"}]}",
    // Refused, whole and in pieces.
    R"({"documents": [{"name": "x/A"}, 5]})",
    R"({"documents": [{"name": "x/A"}, "text"]})",
    R"({"documents": {"name": "x/A"}})",
    R"([{"name": "x/A"}])",
    R"({"documents": [{"name": "x/A"}]} trailing)",
    std::string("{}\0\0 \"documents\": []}", 21),
    R"({"documents": [{"name": "x/A"} {"name": "x/B"}]})",
    R"({"documents": [{"name": "x/A"}])",
    R"({"documents": [{"fields": {}}]})",
    R"({"documents": [{"name": "x/A", "fields": {"rows": {"stringValue": "kaputt"}}}]})",
    "",
};

TEST(DocumentSplitter, InPiecesAsWhole) {
    for (const std::string& page : kPages) {
        const Outcome want = whole(page);
        shared::ProjectMap projects;
        if (want.failure.empty()) cloud::decode_listing_page(page, projects);
        for (std::size_t piece = 1; piece <= page.size() + 1; ++piece) {
            const Outcome got = in_pieces(page, piece, want.failure.empty() ? &projects : nullptr);
            if (want.failure.empty()) {
                EXPECT_EQ(got.failure, "") << page << " in pieces of " << piece;
                EXPECT_EQ(got.names, want.names) << page << " in pieces of " << piece;
                EXPECT_EQ(got.token, want.token) << page;
            } else {
                // Refused as well; what came before the fault may have been handed on.
                EXPECT_NE(got.failure, "") << page << " in pieces of " << piece;
            }
        }
    }
}

// A second "documents" would replace what was handed on already: refused, although the
// page reader takes the last one.
TEST(DocumentSplitter, RefusesASecondListOfDocuments) {
    const Outcome got = in_pieces(R"({"documents": [{"name": "x/A"}], "documents": [{"name": "x/B"}]})", 7);
    EXPECT_EQ(got.failure, "Antwort mit doppeltem \"documents\".");
    EXPECT_EQ(got.names, std::vector<std::string>{"A"});
}

// A document, or what lies around the documents, beyond its bound ends the page as soon
// as it is too large, not when the page has ended.
TEST(DocumentSplitter, BoundsWhatItHolds) {
    std::size_t fed = 0;
    cloud::DocumentSplitter documents([](std::string_view) {});
    const std::string start = R"({"documents": [{"name": "x/A", "fields": {"t": {"stringValue": ")";
    std::string failure;
    try {
        documents.feed(start);
        const std::string chunk(1 << 20, 'a');
        for (; fed < 100; ++fed) documents.feed(chunk);
    } catch (const cloud::ServiceError& e) {
        failure = e.what();
    }
    EXPECT_EQ(failure,
              "Der Dokumentenspeicher liefert ein Projektdokument von mehr als 64 MiB; die Liste wurde abgebrochen.");
    // The document's start and 63 pieces of a MiB reach the bound.
    EXPECT_EQ(fed, 63u);

    cloud::DocumentSplitter frame([](std::string_view) {});
    failure.clear();
    try {
        frame.feed(R"({"documents": [], "x": ")" + std::string(2 << 20, 'a'));
    } catch (const cloud::ServiceError& e) {
        failure = e.what();
    }
    EXPECT_NE(failure.find("neben den Projekten mehr als 1 MiB"), std::string::npos) << failure;
}

// The first project is handed on while the page is still arriving.
TEST(DocumentSplitter, HandsOnEachDocumentAsItsLastByteArrives) {
    std::vector<std::string> seen;
    cloud::DocumentSplitter splitter([&](std::string_view text) { seen.emplace_back(text); });
    splitter.feed(R"({"documents": [{"name": "x/A"})");
    EXPECT_EQ(seen, std::vector<std::string>{R"({"name": "x/A"})"});
    splitter.feed(R"(, {"name": "x/B"}, {"name")");
    EXPECT_EQ(seen.size(), 2u);
    splitter.feed(R"(: "x/C"}]})");
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(splitter.finish(), "");
}

// Random pieces of a large page, as a network delivers them.
TEST(DocumentSplitter, RandomPiecesOfALargePage) {
    std::string page = R"({"documents": [)";
    for (int i = 0; i < 500; ++i) {
        if (i > 0) page += ", ";
        page +=
            R"({"name": "x/P)" + std::to_string(i) +
            R"(", "fields": {"rows": {"arrayValue": {"values": [{"mapValue": {"fields": {"id": {"stringValue": "a\"]}"}}}}]}}}})";
    }
    page += R"(], "nextPageToken": "t"})";
    const Outcome want = whole(page);
    ASSERT_EQ(want.failure, "");
    std::mt19937 random(7);
    Outcome got;
    cloud::DecodeBudget budget;
    cloud::DocumentSplitter splitter([&](std::string_view text) {
        got.names.push_back(cloud::decode_listing_document(text, budget).first);
    });
    for (std::size_t at = 0; at < page.size();) {
        const std::size_t piece = 1 + random() % 997;
        splitter.feed(std::string_view(page).substr(at, piece));
        at += piece;
    }
    EXPECT_EQ(splitter.finish(), "t");
    EXPECT_EQ(got.names, want.names);
}

}  // namespace document_splitter_test

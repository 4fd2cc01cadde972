// The listing decoded straight from the reply's text: the same JSON accepted and refused
// as the parser would, repeated keys settled as the parsed tree settles them (each page
// also decoded by the reference decoder on the tree, which must agree), and points kept
// whole however the list of them grows.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cloud/cloud_error.h"
#include "cloud/listing_reader.h"
#include "cloud/reply_json.h"
#include "field_value_text.h"
#include "reader_and_reference.h"

namespace {

using testing_support::describe;

using testing_support::decode_alike;
using testing_support::refusal_alike;

std::string one_document(const std::string& fields) {
    return R"({"documents": [{"name": "a/P", "fields": )" + fields + "}]}";
}

// Every member of the reply is checked, also those that decode into nothing; the first
// fault in the text decides the message only among faults of the same kind: a reply
// nested too deep is that, then one that is no JSON, and only then a bad document.
TEST(ListingText, RefusedAsTheParserRefusesIt) {
    const std::string too_deep = std::string(200, '[') + std::string(200, ']');
    struct Case {
        const char* label;
        std::string reply;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"empty", "", "Antwort ist kein gültiges JSON."},
        {"text after the object", R"({"documents": []} x)", "Antwort ist kein gültiges JSON."},
        {"broken literal in an unused member", R"({"documents": [], "x": tru})", "Antwort ist kein gültiges JSON."},
        {"number without digits after the point", R"({"x": 1.})", "Antwort ist kein gültiges JSON."},
        {"leading zero", R"({"x": 01})", "Antwort ist kein gültiges JSON."},
        {"number beyond a double's range", R"({"x": -1e400})", "Antwort ist kein gültiges JSON."},
        {"invalid UTF-8 in an unused text", "{\"x\": \"\xC3\x28\"}", "Antwort ist kein gültiges JSON."},
        {"encoded surrogate in a text", "{\"x\": \"\xED\xA0\x80\"}", "Antwort ist kein gültiges JSON."},
        {"overlong encoding in a key", "{\"\xC0\xAF\": 1}", "Antwort ist kein gültiges JSON."},
        {"lone low surrogate escape", R"({"x": "\udc00"})", "Antwort ist kein gültiges JSON."},
        {"high surrogate without its pair", R"({"x": "\ud800x"})", "Antwort ist kein gültiges JSON."},
        {"control character in a text", "{\"x\": \"a\tb\"}", "Antwort ist kein gültiges JSON."},
        {"unknown escape", R"({"x": "\q"})", "Antwort ist kein gültiges JSON."},
        {"bad document, then no JSON", R"({"documents": [{"fields": {}}], "x": })", "Antwort ist kein gültiges JSON."},
        {"too deep in an unused member", R"({"x": )" + too_deep + "}", "Antwort ist zu tief verschachtelt."},
        {"no JSON, then too deep", "{x " + too_deep, "Antwort ist zu tief verschachtelt."},
        {"bad document, then too deep", R"({"documents": [7], "x": )" + too_deep + "}",
         "Antwort ist zu tief verschachtelt."},
        {"array at the top", R"([{"documents": []}])", "Antwort ist kein JSON-Objekt."},
        {"later document name not a text", R"({"documents": [{"name": "a/A"}, {"name": ["b"]}]})",
         "Projektdokument mit ungültigem \"name\"."},
        {"a name after bad fields still counts first", R"({"documents": [{"fields": 5}]})",
         "Projektdokument ohne \"name\"."},
        {"rows a number", one_document(R"({"rows": {"doubleValue": 2.5}})"),
         "Projekt P: Die Punktliste „rows“ ist keine Liste, sondern die Zahl 2.5"},
    };
    // The parser is the reference for what is JSON, the reference decoder for the rest.
    for (const auto& c : cases) EXPECT_EQ(refusal_alike(c.reply), c.message) << c.label;
}

// A key that repeats counts with its last value, at the place where it first appeared.
TEST(ListingText, RepeatedKeysTakeTheirLastValue) {
    const auto projects = decode_alike(R"({"documents": [{"name": "a/Alt", "fields": {"rows": {"stringValue": "x"}}}],
        "documents": [{"name": "a/Erst", "name": "a/Zuletzt",
                       "fields": {"unit": {"stringValue": "cm"}},
                       "fields": {"unit": {"stringValue": "mm"}, "unit": {"stringValue": "m", "stringValue": "ft"},
                                  "updated": {"mapValue": {"fields": {"b": {"integerValue": "1"}, "a": {"nullValue": null},
                                                                      "b": {"integerValue": "2"}}}},
                                  "rows": {"stringValue": "kein Punkt"},
                                  "rows": {"arrayValue": {"values": [{"mapValue": {"fields": {"id": {"integerValue": "1"}}}}]},
                                           "arrayValue": {"values": [{"mapValue": {"fields": {"id": {"integerValue": "2"},
                                                                                              "x": {"doubleValue": 1},
                                                                                              "x": {"stringValue": "3.5"}}}},
                                                                     {"mapValue": {}, "stringValue": "s"}]}}}}],
        "nextPageToken": 5})");
    ASSERT_EQ(projects.size(), 1u);
    const auto& [name, record] = *projects.begin();
    EXPECT_EQ(name, "Zuletzt");
    EXPECT_EQ(record.unit, "ft");
    EXPECT_EQ(record.updated, R"({"b":"2","a":null})");
    ASSERT_EQ(record.rows.size(), 1u);
    EXPECT_EQ(record.rows[0].id, "2");
    EXPECT_EQ(record.rows[0].x, 3.5);
}

// A scalar kind's member is taken as it is, so one that holds a JSON object makes the
// element a map and thus a point, its members plain values; a list or a lower-ranked map
// kind beside it does not.
TEST(ListingText, ScalarKindHoldingAnObjectIsAPoint) {
    const auto projects = decode_alike(one_document(R"({"rows": {"arrayValue": {"values": [
        {"booleanValue": {"id": "7", "x": 2.5, "x": 3, "y": {"doubleValue": 1}, "family": "f", "rest": [1]}},
        {"mapValue": {"fields": {"id": {"stringValue": "verdeckt"}}}, "doubleValue": {"id": 9}},
        {"stringValue": {"id": 1}, "stringValue": "kein Punkt"},
        {"integerValue": [{"id": 2}]},
        {"nullValue": {"id": 3}}]}}})"));
    ASSERT_EQ(projects.size(), 1u);
    const auto& rows = projects.begin()->second.rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, "7");
    EXPECT_EQ(rows[0].x, 3.0);
    EXPECT_FALSE(rows[0].y.has_value());
    EXPECT_EQ(describe(rows[0].family), "\"f\"");
    EXPECT_EQ(rows[1].id, "9");
}

TEST(ListingText, EscapesByteOrderMarkAndNumbers) {
    const auto projects = decode_alike(
        "\xEF\xBB\xBF"
        R"( {"documents": [{"n\u0061me": "a\/Caf\u00e9 \ud83d\udcf7",
        "fields": {"rows": {"arrayValue": {"values": [{"mapValue": {"fields": {
            "id": {"integerValue": -9223372036854775808}, "x": {"doubleValue": 1.7976931348623157e308}, "y": {"doubleValue": -0.0},
            "z": {"integerValue": 18446744073709551615}, "lat": {"integerValue": 18446744073709551616},
            "lon": {"doubleValue": 4.9e-324}, "alt": {"doubleValue": 1E-400},
            "family": {"stringValue": "tag36h11\u0000"}}}}]}}}}]} )");
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects.begin()->first, "Café 📷");
    const auto& row = projects.begin()->second.rows.at(0);
    EXPECT_EQ(row.id, "-9223372036854775808");
    EXPECT_EQ(row.x, std::numeric_limits<double>::max());
    ASSERT_TRUE(row.y.has_value());
    EXPECT_TRUE(*row.y == 0.0 && std::signbit(*row.y));
    EXPECT_EQ(row.z, 18446744073709551615.0);
    EXPECT_EQ(describe(row.lat), "1.8446744073709552e+19");
    EXPECT_EQ(describe(row.lon), "4.9406564584124654e-324");
    EXPECT_EQ(describe(row.alt), "0.0");
    EXPECT_EQ(describe(row.family), std::string("\"tag36h11") + '\0' + "\"");
}

TEST(ListingText, ContinuationTokenOnlyAsText) {
    shared::ProjectMap projects;
    EXPECT_EQ(cloud::decode_listing_page(R"({"nextPageToken": "abc"})", projects), "abc");
    EXPECT_EQ(cloud::decode_listing_page(R"({"nextPageToken": "abc", "nextPageToken": null})", projects), "");
    EXPECT_EQ(cloud::decode_listing_page(R"({"nextPageToken": 7})", projects), "");
    EXPECT_TRUE(projects.empty());
}

// The list of points gets room for the rest of the reply once its first points show their
// size; documents of many sizes, one after another, keep every point in order.
TEST(ListingText, EveryPointOfLargeDocumentsKept) {
    std::string reply = R"({"documents": [)";
    const std::vector<int> sizes = {300, 5000, 257, 1, 0, 2000};
    for (std::size_t d = 0; d < sizes.size(); ++d) {
        reply += (d ? ", " : "") + std::string(R"({"name": "a/P)") + std::to_string(d) +
                 R"(", "fields": {"rows": {"arrayValue": {"values": [)";
        for (int i = 0; i < sizes[d]; ++i) {
            // Points of growing size, so that the first ones underestimate the rest.
            reply += (i ? ", " : "") + std::string(R"({"mapValue": {"fields": {"id": {"integerValue": ")") +
                     std::to_string(i) + R"("}, "family": {"stringValue": ")" + std::string(std::size_t(i / 100), 'f') +
                     R"("}}}})";
        }
        reply += "]}}}}";
    }
    reply += "]}";
    const auto projects = decode_alike(reply);
    ASSERT_EQ(projects.size(), sizes.size());
    std::size_t d = 0;
    for (const auto& [name, record] : projects) {
        ASSERT_EQ(record.rows.size(), std::size_t(sizes[d])) << name;
        for (int i = 0; i < sizes[d]; ++i) {
            ASSERT_EQ(record.rows[std::size_t(i)].id, std::to_string(i)) << name;
            ASSERT_EQ(describe(record.rows[std::size_t(i)].family),
                      "\"" + std::string(std::size_t(i / 100), 'f') + "\"");
        }
        EXPECT_LE(record.rows.capacity() - record.rows.size(), record.rows.size() / 8 + 1) << name;
        ++d;
    }
}

}  // namespace

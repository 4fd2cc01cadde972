// Typed document-store values and project listings decoded into plain records, each
// case by the program's reader on the reply's text and by the reference decoder on the
// parsed tree: both must give what the case expects, field by field alike.
#include <gtest/gtest.h>

#include "cloud/listing_reader.h"
#include "cloud/reply_json.h"
#include "field_value_text.h"
#include "reader_and_reference.h"
#include "record_difference.h"
#include "tree_listing_decoder.h"

namespace {

using shared::FieldValue;
using testing_support::describe;

FieldValue map_of(std::vector<shared::FieldEntry> entries) { return FieldValue::map(std::move(entries)); }

struct FieldCase {
    const char* label;
    const char* typed;
    FieldValue decoded;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.label; }

class FirestoreField : public testing::TestWithParam<FieldCase> {};

// The typed text goes to the reader as it is and to the reference decoder after parsing. Both are
// compared with the expectation through describe, which tells kinds apart: the text 42 prints with
// quotes, the whole number 42 without, and the floating 42.0 with its point. A match by text
// therefore also means a match by kind.
TEST_P(FirestoreField, DecodesToPlainValue) {
    const FieldValue read = cloud::read_firestore_field(GetParam().typed);
    const FieldValue reference = listing_reference::get_firestore_field(cloud::parse_reply_json(GetParam().typed));
    EXPECT_EQ(describe(read), describe(GetParam().decoded));
    EXPECT_EQ(describe(reference), describe(GetParam().decoded));
    EXPECT_EQ(listing_reference::first_difference(read, reference), std::nullopt);
}

// What the JSON holds decides the kind, not the member's name: integerValue "42" gives text,
// integerValue 42 a whole number. stringValue beats integerValue even when it comes second, and
// once it is present a null inside it gives an absent value instead of falling through to the "7"
// beside it. Kinds without a plain counterpart, such as timestampValue, give an absent value and
// no error.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FirestoreField,
    testing::Values(
        FieldCase{"string", R"({"stringValue": "Halle 3"})", FieldValue::text("Halle 3")},
        FieldCase{"integer_as_text_stays_text", R"({"integerValue": "42"})", FieldValue::text("42")},
        FieldCase{"integer_as_number", R"({"integerValue": 42})", FieldValue::whole(42)},
        FieldCase{"double", R"({"doubleValue": 1.5})", FieldValue::number(1.5)},
        FieldCase{"double_as_text_stays_text", R"({"doubleValue": "NaN"})", FieldValue::text("NaN")},
        FieldCase{"boolean", R"({"booleanValue": true})", FieldValue::boolean(true)},
        FieldCase{"null", R"({"nullValue": null})", FieldValue::absent()},
        FieldCase{"string_wins_over_integer", R"({"integerValue": "7", "stringValue": "s"})", FieldValue::text("s")},
        FieldCase{"null_inside_a_scalar_kind_still_selects_it", R"({"stringValue": null, "integerValue": "7"})",
                  FieldValue::absent()},
        FieldCase{"array_without_values", R"({"arrayValue": {}})", FieldValue::list({})},
        FieldCase{"map_without_fields", R"({"mapValue": {}})", FieldValue::map({})},
        FieldCase{"timestamp_kind_is_no_value", R"({"timestampValue": "2025-03-01T10:00:00Z"})", FieldValue::absent()},
        FieldCase{"geo_point_kind_is_no_value", R"({"geoPointValue": {"latitude": 1, "longitude": 2}})",
                  FieldValue::absent()},
        FieldCase{"reference_and_bytes_are_no_value", R"({"referenceValue": "x", "bytesValue": "AA=="})",
                  FieldValue::absent()},
        FieldCase{"empty_object", R"({})", FieldValue::absent()},
        FieldCase{
            "array_of_maps_of_arrays",
            R"({"arrayValue": {"values": [{"mapValue": {"fields": {"b": {"arrayValue": {"values": [{"integerValue": "1"}, {"nullValue": null}]}}, "a": {"booleanValue": false}}}}]}})",
            FieldValue::list({map_of({{"b", FieldValue::list({FieldValue::text("1"), FieldValue::absent()})},
                                      {"a", FieldValue::boolean(false)}})})},
        FieldCase{
            "map_of_maps_keeps_member_order",
            R"({"mapValue": {"fields": {"z": {"mapValue": {"fields": {"y": {"stringValue": "1"}, "x": {"doubleValue": 2.5}}}}, "a": {"stringValue": "2"}}}})",
            map_of({{"z", map_of({{"y", FieldValue::text("1")}, {"x", FieldValue::number(2.5)}})},
                    {"a", FieldValue::text("2")}})}),
    [](const auto& info) { return std::string(info.param.label); });

// The listing tests that expect records go through here, so each reply is read by both decoders
// and the two have to agree.
shared::ProjectMap decode(const std::string& reply) { return testing_support::decode_alike(reply); }

TEST(ProjectListing, NoDocumentsGivesEmptyMap) {
    EXPECT_TRUE(decode(R"({})").empty());
    EXPECT_TRUE(decode(R"({"documents": []})").empty());
}

// The lookup key "Leer" is what follows the last slash of the document path. Missing fields are no
// error: each gets its default.
TEST(ProjectListing, DocumentWithoutFieldsHasNoRowsUnitMAndNoTime) {
    const auto projects =
        decode(R"({"documents": [{"name": "projects/p/databases/(default)/documents/users/u/projects/Leer"}]})");
    const auto* record = projects.find("Leer");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->rows.empty());
    EXPECT_EQ(record->unit, "m");
    EXPECT_EQ(record->updated, "");
}

struct RecordTextCase {
    const char* label;
    // The same value fills both members, so one row shows their different fallbacks: an empty or
    // absent value turns unit into "m" but leaves updated empty.
    const char* field;  // typed value of "unit" and of "updated"
    std::string unit;
    std::string updated;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const RecordTextCase& c, std::ostream* os) { *os << c.label; }

class ProjectRecordTexts : public testing::TestWithParam<RecordTextCase> {};

TEST_P(ProjectRecordTexts, UnitAndUpdatedFromDecodedFields) {
    // For "millimetres" this builds {"documents": [{"name": "a/P", "fields": {"unit":
    // {"stringValue": "mm"}, "updated": {"stringValue": "mm"}}}]}; the last literal closes fields,
    // document, list and reply.
    const std::string reply = std::string(R"({"documents": [{"name": "a/P", "fields": {"unit": )") + GetParam().field +
                              R"(, "updated": )" + GetParam().field + "}}]}";
    const auto projects = decode(reply);
    // Has to stop the test, not just record a failure: begin() of an empty map must not be
    // dereferenced below.
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects.begin()->second.unit, GetParam().unit);
    EXPECT_EQ(projects.begin()->second.updated, GetParam().updated);
}

// The unit is not checked against a list: "ft" and even a time pass through. The whole number 0
// counts as empty, while 5 becomes the text "5".
INSTANTIATE_TEST_SUITE_P(
    Fields, ProjectRecordTexts,
    testing::Values(RecordTextCase{"empty_text", R"({"stringValue": ""})", "m", ""},
                    RecordTextCase{"null_value", R"({"nullValue": null})", "m", ""},
                    RecordTextCase{"timestamp_kind", R"({"timestampValue": "2025-03-01T10:00:00Z"})", "m", ""},
                    RecordTextCase{"millimetres", R"({"stringValue": "mm"})", "mm", "mm"},
                    RecordTextCase{"outside_the_three_units_passed_on", R"({"stringValue": "ft"})", "ft", "ft"},
                    RecordTextCase{"stored_time_text", R"({"stringValue": "2025-03-01T10:00:00Z"})",
                                   "2025-03-01T10:00:00Z", "2025-03-01T10:00:00Z"},
                    RecordTextCase{"zero_number_is_empty", R"({"integerValue": 0})", "m", ""},
                    RecordTextCase{"non_text_kept_as_its_json", R"({"integerValue": 5})", "5", "5"}),
    [](const auto& info) { return std::string(info.param.label); });

// The names come in reverse alphabetical order, so a map that sorted its keys would fail the
// comparison. They also show three rules: the name is cut after the last slash, a name without a
// slash is taken whole, and neither the double space nor %20 is rewritten.
TEST(ProjectListing, KeepsDocumentOrderAndNameSegmentUnchanged) {
    const auto projects = decode(R"({"documents": [
        {"name": "projects/p/databases/(default)/documents/users/u/projects/Zeche Süd  Ost"},
        {"name": "Ohne Schrägstrich"},
        {"name": "x/Abschnitt%20A"}]})");
    std::vector<std::string> names;
    for (const auto& [name, record] : projects) names.push_back(name);
    EXPECT_EQ(names, (std::vector<std::string>{"Zeche Süd  Ost", "Ohne Schrägstrich", "Abschnitt%20A"}));
}

// Of the two values only the map becomes a row; the plain text is dropped without an error. In
// that row id stays the text 17, y is left without a value because "2,5" with its comma is not
// taken as a number, and lat keeps its text "n/a" instead of being emptied.
TEST(ProjectListing, RowsAreNormalised) {
    const auto projects = decode(R"({"documents": [{"name": "a/P", "fields": {"rows": {"arrayValue": {"values": [
        {"stringValue": "kein Punkt"},
        {"mapValue": {"fields": {"id": {"integerValue": "17"}, "x": {"doubleValue": 1.25}, "y": {"stringValue": "2,5"},
                                 "lat": {"stringValue": "n/a"}}}}]}}}}]})");
    const auto& rows = projects.find("P")->rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, "17");
    EXPECT_EQ(rows[0].x, 1.25);
    EXPECT_FALSE(rows[0].y.has_value());
    EXPECT_EQ(describe(rows[0].lat), "\"n/a\"");
}

// The messages are compared in full, not by a part, so a change of wording in the reader or the
// reference shows up here. Once the name has been read, a refusal over rows also names the
// project, P for "a/P".
TEST(ProjectListing, MalformedRepliesFailWhole) {
    struct Case {
        const char* reply;
        const char* message;
    };
    const Case cases[] = {
        {R"([])", "Antwort ist kein JSON-Objekt."},
        {R"("text")", "Antwort ist kein JSON-Objekt."},
        {R"({"documents": {}})", "Antwort mit ungültigem \"documents\"."},
        {R"({"documents": [{"fields": {}}]})", "Projektdokument ohne \"name\"."},
        {R"({"documents": [{"name": 7}]})", "Projektdokument mit ungültigem \"name\"."},
        {R"({"documents": [17]})", "Projektdokument ist kein JSON-Objekt."},
        {R"({"documents": [{"name": "a/P", "fields": []}]})", "Projektdokument mit ungültigem \"fields\"."},
        {R"({"documents": [{"name": "a/P", "fields": {"rows": {"integerValue": 3}}}]})",
         "Projekt P: Die Punktliste „rows“ ist keine Liste, sondern die Zahl 3"},
        {R"({"documents": [{"name": "a/P", "fields": {"rows": {"booleanValue": true}}}]})",
         "Projekt P: Die Punktliste „rows“ ist keine Liste, sondern der Wahrheitswert true"},
    };
    for (const auto& c : cases) EXPECT_EQ(testing_support::refusal_alike(c.reply), c.message) << c.reply;
}

// Every step from the reply to the records recurses: 20 000 nested arrays in a 40 kB reply
// overflowed the stack. A reply nested deeper than any document can be is refused as a whole.
TEST(ProjectListing, ReplyNestedBeyondAnyDocumentIsRefused) {
    // Puts five levels around the value: the reply object, the documents list, the document, its
    // fields and the member "tief". That is the 5 in the cases below: kMaxReplyDepth - 5 nested
    // arrays make exactly kMaxReplyDepth levels, and one more goes over.
    const auto reply_holding = [](const std::string& value) {
        return R"({"documents": [{"name": "a/P", "fields": {"tief": {"integerValue": )" + value + "}}}]}";
    };
    const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    struct Case {
        const char* label;
        std::string value;
        bool refused;
    };
    // The last two rows hold 200 000 brackets that are only text and must not count as depth. The
    // escaped quote in the last one catches a count that takes it for the end of the text and goes
    // on with the brackets behind it.
    const std::vector<Case> cases = {
        {"deepest the document store keeps, 20 maps of 3 levels", nested(60), false},
        {"at the limit, with the 5 levels around it", nested(cloud::kMaxReplyDepth - 5), false},
        {"one level beyond the limit", nested(cloud::kMaxReplyDepth - 4), true},
        {"deep enough to overflow the stack", nested(100'000), true},
        {"brackets inside a text", "\"" + nested(100'000) + "\"", false},
        {"brackets after an escaped quote inside a text", "\"\\\"" + nested(100'000) + "\"", false},
    };
    for (const auto& c : cases) {
        if (c.refused) {
            EXPECT_EQ(testing_support::refusal_alike(reply_holding(c.value)), "Antwort ist zu tief verschachtelt.")
                << c.label;
            continue;
        }
        EXPECT_EQ(decode(reply_holding(c.value)).size(), 1u) << c.label;
    }
}

// A number or a boolean in rows refuses the whole reply, as MalformedRepliesFailWhole shows, while
// a text or a map counts as a list without points and the project itself stays.
TEST(ProjectListing, RowsAsTextOrMapGiveNoRows) {
    const auto projects = decode(R"({"documents": [
        {"name": "a/T", "fields": {"rows": {"stringValue": "x"}}},
        {"name": "a/M", "fields": {"rows": {"mapValue": {"fields": {"a": {"integerValue": "1"}}}}}}]})");
    EXPECT_TRUE(projects.find("T")->rows.empty());
    EXPECT_TRUE(projects.find("M")->rows.empty());
}

}  // namespace

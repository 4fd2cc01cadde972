/*
 * Feeds hand-built FieldValue trees to parse_firestore_rows and checks the PointRow list that
 * comes back. The tests settle which list entries become rows, how members are converted, how an
 * id turns into text and what a top-level value other than a list does. A coordinate that cannot
 * be read leaves its field unset in a row that is still kept, whereas a rejected top-level value
 * ends the whole call with ExportError.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "shared/export_error.h"
#include "shared/firestore_rows.h"

namespace shared {
namespace {

FieldValue point(FieldMap members) { return FieldValue::map(std::move(members)); }

TEST(FirestoreRows, KeepsMapEntriesInOrderAndSkipsEverythingElse) {
    // Two of the five entries are maps, so two rows are expected; the text, the number and the
    // empty list drop out without an error.
    FieldValue raw = FieldValue::list({
        FieldValue::text("kein Punkt"),
        FieldValue::whole(5),
        point({{"id", FieldValue::whole(17)},
               {"x", FieldValue::text("1,5")},
               {"y", FieldValue::text(" 2.5 ")},
               {"z", FieldValue::number(-0.25)},
               {"lat", FieldValue::text("n/a")},
               {"alt", FieldValue::number(12.5)},
               {"family", FieldValue::text("tag36h11")},
               {"note", FieldValue::text("ignored")}}),
        FieldValue::list({}),
        point({{"id", FieldValue::text("A-1")}, {"lon", FieldValue::absent()}}),
    });
    auto rows = parse_firestore_rows(raw);
    // The size is asserted because the lines below index both rows.
    ASSERT_EQ(rows.size(), 2u);

    const PointRow& first = rows[0];
    EXPECT_EQ(first.id, "17");
    EXPECT_FALSE(first.x.has_value());  // a decimal comma is no number
    EXPECT_EQ(first.y, 2.5);
    EXPECT_EQ(first.z, -0.25);
    // x, y and z are read as numbers, but lat keeps the kind it came with, so "n/a" survives as
    // text. The assert protects the dereference that follows.
    ASSERT_NE(first.lat.get_if<std::string>(), nullptr);
    EXPECT_EQ(*first.lat.get_if<std::string>(), "n/a");  // taken over unchecked
    EXPECT_TRUE(first.lon.is_absent());
    // With the pointer tested first, a wrong kind shows up as 0 against 12.5 and not as a null
    // dereference.
    EXPECT_EQ(first.alt.get_if<double>() ? *first.alt.get_if<double>() : 0, 12.5);
    EXPECT_EQ(*first.family.get_if<std::string>(), "tag36h11");

    const PointRow& second = rows[1];
    EXPECT_EQ(second.id, "A-1");
    EXPECT_FALSE(second.x || second.y || second.z);
    EXPECT_TRUE(second.lon.is_absent() && second.family.is_absent());
}

TEST(FirestoreRows, WritesEveryKindOfIdAsText) {
    struct Case {
        const char* what;
        FieldMap entry;
        const char* id;
    };
    // An entry without an id still gives a row, with empty text as its id. Text is taken over with
    // its blanks and leading zeros. A float stays recognisable as one: 131.0 becomes "131.0" and
    // not "131", and fmt_id finds no label for that form.
    const std::vector<Case> cases = {
        {"missing", {}, ""},
        {"null", {{"id", FieldValue::absent()}}, ""},
        {"text", {{"id", FieldValue::text(" 0131 ")}}, " 0131 "},
        {"whole", {{"id", FieldValue::whole(17)}}, "17"},
        {"negative whole", {{"id", FieldValue::whole(-4)}}, "-4"},
        {"whole float", {{"id", FieldValue::number(131.0)}}, "131.0"},
        {"float", {{"id", FieldValue::number(2.5)}}, "2.5"},
        {"huge float", {{"id", FieldValue::number(1e20)}}, "1e+20"},
        {"boolean", {{"id", FieldValue::boolean(true)}}, "true"},
    };
    for (const auto& c : cases) {
        auto rows = parse_firestore_rows(FieldValue::list({point(c.entry)}));
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].id, c.id) << c.what;
    }
}

TEST(FirestoreRows, AnythingButAListGivesNoRowsOrFails) {
    struct Case {
        const char* what;
        FieldValue raw;
        bool fails;
    };
    // Values that count as empty give no rows whatever their kind. Among the filled ones, text and
    // a map give no rows either, while non-zero numbers, NaN and true throw.
    const std::vector<Case> cases = {
        {"absent", FieldValue::absent(), false},         {"empty list", FieldValue::list({}), false},
        {"zero", FieldValue::whole(0), false},           {"false", FieldValue::boolean(false), false},
        {"text", FieldValue::text("rows"), false},       {"map", point({{"id", FieldValue::whole(1)}}), false},
        {"whole number", FieldValue::whole(3), true},    {"float", FieldValue::number(0.5), true},
        {"NaN", FieldValue::number(std::nan("")), true}, {"true", FieldValue::boolean(true), true},
    };
    for (const auto& c : cases) {
        if (c.fails) {
            EXPECT_THROW(parse_firestore_rows(c.raw), ExportError) << c.what;
        } else {
            EXPECT_TRUE(parse_firestore_rows(c.raw).empty()) << c.what;
        }
    }
}

}  // namespace
}  // namespace shared

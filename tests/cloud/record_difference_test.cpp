// The field-by-field comparison that holds the reader against the reference decoder: it
// must see a difference in every field of a record, kinds and the sign of zero included,
// or a reader fault in that field would pass unseen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "record_difference.h"

namespace {

using shared::FieldValue;

// Builds the map afresh on each call, so a test can change one copy and compare it with an
// untouched one. "Halle 3" holds the filled rows; "Kanal Ost" stays empty and serves the renaming
// case.
shared::ProjectMap sample() {
    shared::PointRow row;
    row.id = "101";
    row.x = 1.5;
    row.y = 0.0;
    // NaN is unequal to itself under ==, so this value makes the first test prove that the
    // comparison counts two NaN as the same.
    row.z = std::numeric_limits<double>::quiet_NaN();
    // A whole 1; the "lat" case puts the number 1.0 in its place, equal in value and different
    // only in kind.
    row.lat = FieldValue::whole(1);
    row.lon = FieldValue::text("8.5");
    row.alt = FieldValue::list({FieldValue::number(2.0), FieldValue::boolean(true)});
    row.family = FieldValue::map({{"tag", FieldValue::text("36h11")}, {"n", FieldValue::absent()}});
    shared::ProjectRecord record;
    record.unit = "cm";
    record.updated = "2025-03-01T10:00:00Z";
    // Two equal rows: the cases change the second alone, which a comparison that stops after the
    // first row would miss.
    record.rows = {row, row};
    shared::ProjectMap projects;
    projects.insert_or_assign("Halle 3", std::move(record));
    projects.insert_or_assign("Kanal Ost", {});
    return projects;
}

// The result of find is dereferenced unchecked, so the map must still hold "Halle 3".
shared::ProjectRecord& halle(shared::ProjectMap& projects) { return *projects.find("Halle 3"); }
shared::PointRow& last_row(shared::ProjectMap& projects) { return halle(projects).rows.back(); }

TEST(RecordDifference, SameRecordsAlikeNaNIncluded) {
    EXPECT_EQ(listing_reference::first_difference(sample(), sample()), std::nullopt);
}

TEST(RecordDifference, SeesEveryField) {
    struct Case {
        const char* field;  // named in the difference
        std::function<void(shared::ProjectMap&)> change;
    };
    const Case cases[] = {
        {"number of projects", [](auto& p) { p.insert_or_assign("Neu", {}); }},
        {"name",
         [](auto& p) {
             shared::ProjectMap renamed;
             // Rebuilt entry by entry, so that the count and the records stay the same and one key
             // alone differs.
             for (const auto& [name, record] : p)
                 renamed.insert_or_assign(name == "Kanal Ost" ? "Kanal" : name, record);
             p = renamed;
         }},
        {"unit", [](auto& p) { halle(p).unit = "m"; }},
        {"updated", [](auto& p) { halle(p).updated = ""; }},
        {"number of rows", [](auto& p) { halle(p).rows.pop_back(); }},
        {"id", [](auto& p) { last_row(p).id = "102"; }},
        {"x", [](auto& p) { last_row(p).x.reset(); }},
        {"y", [](auto& p) { last_row(p).y = -0.0; }},
        {"z", [](auto& p) { last_row(p).z = 1.0; }},
        {"lat", [](auto& p) { last_row(p).lat = FieldValue::number(1.0); }},
        {"lon", [](auto& p) { last_row(p).lon = FieldValue::text("8.50"); }},
        {"alt[1]",
         [](auto& p) {
             // The first element stays 2.0, so the difference must be placed at index 1, counted
             // from zero.
             last_row(p).alt = FieldValue::list({FieldValue::number(2.0), FieldValue::boolean(false)});
         }},
        {"family.n",
         [](auto& p) {
             last_row(p).family = FieldValue::map({{"tag", FieldValue::text("36h11")}, {"n", FieldValue::whole(0)}});
         }},
        {"family member 1",
         [](auto& p) {
             // The value stays absent and the key alone changes, so the difference has to name the
             // member by its position.
             last_row(p).family = FieldValue::map({{"tag", FieldValue::text("36h11")}, {"m", FieldValue::absent()}});
         }},
    };
    for (const auto& c : cases) {
        shared::ProjectMap changed = sample();
        c.change(changed);
        const auto difference = listing_reference::first_difference(changed, sample());
        ASSERT_TRUE(difference.has_value()) << c.field;
        // The text need only contain the field's name; the rest of its wording may change freely.
        EXPECT_NE(difference->find(c.field), std::string::npos) << *difference;
    }
}

}  // namespace

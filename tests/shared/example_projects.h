/*
 * Builds ready-made records in memory for the tests: one project with two contrasting rows, the
 * label mapping that goes with it, and small wrappers that turn rows into a record and a record
 * into a one-entry map. The builders return by value, so a test can change what it gets without
 * touching another test's data.
 */
#pragma once
// The project "Halle 3" used by the export tests, and small builders for rows.

#include <string>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace testing_support {

// Stored in "m": 131 with every field, 27 without y, latitude, longitude and family.
inline shared::ProjectRecord halle3() {
    shared::ProjectRecord record;
    record.unit = "m";
    record.updated = "2025-03-01T10:00:00Z";
    shared::PointRow first;
    first.id = "131";
    first.x = 12.3456;
    first.y = 4.5;
    first.z = 0.75;
    first.lat = shared::FieldValue::number(48.1371234);
    first.lon = shared::FieldValue::number(11.5754321);
    first.alt = shared::FieldValue::number(519.4);
    first.family = shared::FieldValue::text("tag36h11");
    shared::PointRow second;
    second.id = "27";
    second.x = 1.0;
    second.z = -0.25;
    second.alt = shared::FieldValue::number(12.5);
    record.rows = {first, second};
    return record;
}

// 131 is the id of the first row, while the second row's 27 has no entry, so one project covers
// both an id with a label and an id without.
inline shared::RcMapping halle3_mapping() { return {{131, "36h11:01A"}}; }

inline shared::ProjectMap one_project(std::string name, shared::ProjectRecord record) {
    shared::ProjectMap map;
    map.insert_or_assign(std::move(name), std::move(record));
    return map;
}

inline shared::PointRow point(std::string id) {
    shared::PointRow row;
    row.id = std::move(id);
    return row;
}

inline shared::ProjectRecord project_of(std::vector<shared::PointRow> rows, std::string unit = "m") {
    shared::ProjectRecord record;
    record.rows = std::move(rows);
    record.unit = std::move(unit);
    return record;
}

}  // namespace testing_support

#pragma once
// The project "Halle 3" used by the export tests, and small builders for rows.

#include <string>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace shared::testing {

// Stored in "m": 131 with every field, 27 without y, latitude, longitude and family.
inline ProjectRecord halle3() {
    ProjectRecord record;
    record.unit = "m";
    record.updated = "2025-03-01T10:00:00Z";
    PointRow first;
    first.id = "131";
    first.x = 12.3456;
    first.y = 4.5;
    first.z = 0.75;
    first.lat = FieldValue::number(48.1371234);
    first.lon = FieldValue::number(11.5754321);
    first.alt = FieldValue::number(519.4);
    first.family = FieldValue::text("tag36h11");
    PointRow second;
    second.id = "27";
    second.x = 1.0;
    second.z = -0.25;
    second.alt = FieldValue::number(12.5);
    record.rows = {first, second};
    return record;
}

inline RcMapping halle3_mapping() { return {{131, "36h11:01A"}}; }

inline ProjectMap one_project(std::string name, ProjectRecord record) {
    ProjectMap map;
    map.insert_or_assign(std::move(name), std::move(record));
    return map;
}

inline PointRow point(std::string id) {
    PointRow row;
    row.id = std::move(id);
    return row;
}

inline ProjectRecord project_of(std::vector<PointRow> rows, std::string unit = "m") {
    ProjectRecord record;
    record.rows = std::move(rows);
    record.unit = std::move(unit);
    return record;
}

}  // namespace shared::testing

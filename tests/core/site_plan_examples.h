#pragma once
// The project "Kanal Nord" of the site plan's tests: five located points, one of them
// with a label that needs escaping in XML, and three rows without a position.

#include <cmath>
#include <limits>
#include <string>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace testing_support {

inline shared::PointRow located(std::string id, std::optional<double> x, std::optional<double> y,
                                std::optional<double> z = std::nullopt) {
    shared::PointRow row;
    row.id = std::move(id);
    row.x = x;
    row.y = y;
    row.z = z;
    return row;
}

// Stored in "m". Rows 1 (no Y), 4 (neither X nor Y) and 6 (X not a number) have no position.
inline shared::ProjectRecord kanal_nord() {
    shared::ProjectRecord record;
    record.unit = "m";
    record.updated = "2025-03-01T10:00:00Z";
    record.rows = {
        located("131", 12.3456, 4.5, 0.75),
        located("27", 1.0, std::nullopt, -0.25),
        located("132", 20.0, 10.25),
        located("P<&'>", -3.5, 8.0, 1.0),
        located("", std::nullopt, std::nullopt),
        located("0131", 15.0, 15.0, 2.0),
        located("140", std::numeric_limits<double>::quiet_NaN(), 3.0),
        located("141", 2e-5, -0.0001, 0.0),
    };
    return record;
}

inline shared::RcMapping kanal_nord_mapping() { return {{131, "36h11:01A"}, {132, "36h11:01B"}}; }

}  // namespace testing_support

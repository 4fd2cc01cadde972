#pragma once
// Control points, projects and the ordered project map.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/field_value.h"

namespace shared {

struct PointRow {
    std::string id;
    std::optional<double> x, y, z;     // in the project's stored unit
    FieldValue lat, lon, alt, family;  // as stored; read only by the export formats
};

struct ProjectRecord {
    std::vector<PointRow> rows;
    std::string unit = "m";
    std::string updated;
};

// Project name -> record, walked in insertion order.
class ProjectMap {
public:
    using Entry = std::pair<std::string, ProjectRecord>;

    // A name seen before keeps its place and gets the new record.
    void insert_or_assign(std::string name, ProjectRecord record);
    const ProjectRecord* find(std::string_view name) const;
    ProjectRecord* find(std::string_view name);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

}  // namespace shared

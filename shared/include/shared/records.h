#pragma once
// Control points, projects and the ordered project map.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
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

// One project as the exports read it: its name and its record, both borrowed, so that
// exporting a project copies none of its points.
struct ProjectView {
    std::string_view name;
    const ProjectRecord& record;
};

// Project name -> record, walked in insertion order. An index from name to position
// beside the ordered entries keeps insertion and lookup constant in time, so that a
// listing of a million documents decodes in time linear in its length.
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
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::vector<Entry> entries_;
    // Positions in entries_, which only grows: they stay valid, also in a copy.
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> position_of_;
};

// Every project of the map, in its order, borrowed from it.
std::vector<ProjectView> project_views(const ProjectMap& projects);

}  // namespace shared

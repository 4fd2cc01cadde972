/*
 * Keeps project records in insertion order, with a table beside the list that gives each name's
 * index in it. A known name has its record replaced in place and so keeps its position.
 */
#include "shared/records.h"

namespace shared {

void ProjectMap::insert_or_assign(std::string name, ProjectRecord record) {
    const auto [it, inserted] = position_of_.try_emplace(name, entries_.size());
    if (!inserted) {
        entries_[it->second].second = std::move(record);
        return;
    }
    try {
        entries_.emplace_back(std::move(name), std::move(record));
    } catch (...) {
        // The index went in before the entry existed; left behind, it would point past the end of
        // the list.
        position_of_.erase(it);
        throw;
    }
}

const ProjectRecord* ProjectMap::find(std::string_view name) const {
    const auto it = position_of_.find(name);
    return it == position_of_.end() ? nullptr : &entries_[it->second].second;
}

ProjectRecord* ProjectMap::find(std::string_view name) {
    return const_cast<ProjectRecord*>(static_cast<const ProjectMap&>(*this).find(name));
}

std::vector<ProjectView> project_views(const ProjectMap& projects) {
    std::vector<ProjectView> views;
    views.reserve(projects.size());
    for (const auto& [name, record] : projects) views.push_back(ProjectView{name, record});
    return views;
}

}  // namespace shared

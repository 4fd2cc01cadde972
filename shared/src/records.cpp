#include "shared/records.h"

#include <algorithm>

namespace shared {

void ProjectMap::insert_or_assign(std::string name, ProjectRecord record) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    if (it != entries_.end()) {
        it->second = std::move(record);
    } else {
        entries_.emplace_back(std::move(name), std::move(record));
    }
}

const ProjectRecord* ProjectMap::find(std::string_view name) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == name; });
    return it == entries_.end() ? nullptr : &it->second;
}

ProjectRecord* ProjectMap::find(std::string_view name) {
    return const_cast<ProjectRecord*>(static_cast<const ProjectMap&>(*this).find(name));
}

}  // namespace shared

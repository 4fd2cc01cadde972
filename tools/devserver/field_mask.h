#pragma once
// The "fields" parameter of the storage listing, e.g. "items(name,size),nextPageToken".

#include <map>
#include <optional>
#include <set>
#include <string>

namespace devserver {

class FieldMask {
public:
    // No mask: every member is wanted.
    static FieldMask all() { return FieldMask(); }
    // No value when the text is not a mask.
    static std::optional<FieldMask> parse(const std::string& text);

    bool wants(const std::string& member) const;
    // Whether `sub` of the object member `member` is wanted ("items(name)": name, not size).
    bool wants(const std::string& member, const std::string& sub) const;

private:
    bool everything_ = true;
    std::map<std::string, std::set<std::string>> members_;  // empty set: the whole member
};

}  // namespace devserver

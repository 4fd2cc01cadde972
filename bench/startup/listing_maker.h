#pragma once
// Generated project listings of a given shape, every field present, written as the
// devserver's listing file: {"documents": [...]} with bare project names, one line,
// ", " and ": " between members.

#include <string>

namespace listing_maker {

// `projects` documents of `points` points each.
std::string make_listing(int projects, int points);

}  // namespace listing_maker

#pragma once
// The listings' page tokens: a prefix naming the listing and the index of the entry the
// next page begins with, e.g. "objects-after-1000".

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace devserver {

// A query value of decimal digits only (at most nine), or none.
std::optional<std::size_t> whole_number(const std::string& text);

std::string page_token(std::string_view prefix, std::size_t next);

// Where the page of `token` begins: 0 without a token, none for a token that is not one
// of this listing.
std::optional<std::size_t> page_start(const std::string& token, std::string_view prefix);

}  // namespace devserver

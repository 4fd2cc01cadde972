#pragma once
// A photo listing page read straight from the reply's text: only each item's object name,
// size and MD5 and the continuation token are kept, never a document tree, so that a page
// of millions of tiny items takes no more memory than what it names.

#include <cstddef>
#include <string>
#include <string_view>

#include "cloud/photo_storage.h"

namespace cloud {

// Items of one project's photo listing, all pages together: a thousand pages of the
// storage service's 1000 objects each.
inline constexpr std::size_t kMaxListedPhotos = 1'000'000;

// Appends the page's items to `into` and returns its continuation token (empty when it
// has none). Accepts what parse_reply_json accepts and fails with its messages; a reply
// that is no object, or whose "items" is no list, fails as well, and so does one that
// would take the listing beyond kMaxListedPhotos items. Where a key repeats, its last
// value counts.
std::string read_photo_listing_page(std::string_view reply, PhotoListing& into);

}  // namespace cloud

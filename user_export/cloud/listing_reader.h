#pragma once
// Reading the document store's replies straight into the records, without a document tree.

#include <cstddef>
#include <string>
#include <string_view>

#include "shared/field_value.h"
#include "shared/records.h"

namespace cloud {

// One typed document-store value as a plain value, from the value's JSON text. Throws
// ServiceError when it is no JSON.
shared::FieldValue read_firestore_field(std::string_view typed_value);

// What one listing may decode, over all its pages, so that the records of a reply cannot
// take many times its size in memory. A real account holds some hundred projects of a
// few thousand points each.
inline constexpr std::size_t kMaxListedProjects = 2'000'000;
// Points, and the elements of lists and the members of maps decoded inside documents.
inline constexpr std::size_t kMaxDecodedValues = 1'000'000;

// What is left of those bounds; each page decoded takes its share.
struct DecodeBudget {
    std::size_t projects = kMaxListedProjects;
    std::size_t values = kMaxDecodedValues;
};

// One page of the project listing, read once into the records, appended to `into`; the
// page's continuation token is returned (empty on the last page). Checks what
// parse_reply_json checks and fails with its messages; a page that fails adds nothing.
// A page that would decode beyond `budget` fails naming the document store.
std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into, DecodeBudget& budget);
// The same with the whole budget for this one page.
std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into);

}  // namespace cloud

#pragma once
// Reading the document store's replies straight into the records, without a document tree.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "shared/field_value.h"
#include "shared/records.h"

namespace cloud {

// One typed document-store value as a plain value, from the value's JSON text. Throws
// ServiceError when it is no JSON.
shared::FieldValue read_firestore_field(std::string_view typed_value);

// What one listing may decode, over all its pages, so that the records of a hostile reply
// cannot take the machine's memory. A real account holds some hundred projects of a few
// thousand points each; the largest one the store can hold is far below these bounds.
inline constexpr std::size_t kMaxListedProjects = 2'000'000;
// A decoded point or value takes about this much memory, with the lists and maps that
// hold it.
inline constexpr std::size_t kBytesPerDecodedValue = 64;

// Points, and the elements of lists and the members of maps decoded inside documents: as
// many as a quarter of this machine's memory holds, and at least ten million.
std::size_t decoded_values_allowed();

// What is left of those bounds; each page or document decoded takes its share.
struct DecodeBudget {
    std::size_t projects = kMaxListedProjects;
    std::size_t values = decoded_values_allowed();
    std::size_t values_limit = values;  // the whole bound, for the message
};

// One page of the project listing, read once into the records, appended to `into`; the
// page's continuation token is returned (empty on the last page). Checks what
// parse_reply_json checks and fails with its messages; a page that fails adds nothing.
// A page that would decode beyond `budget` fails naming the document store.
std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into, DecodeBudget& budget);
// One element of a page's "documents", from its JSON text (as core/document_splitter hands
// it on), decoded into its project's name and record, within `budget`. Fails as the page
// reader does for that document.
std::pair<std::string, shared::ProjectRecord> decode_listing_document(std::string_view text, DecodeBudget& budget);

// The same with the whole budget for this one page.
std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into);

}  // namespace cloud

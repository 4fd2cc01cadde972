#pragma once
// Reading the document store's replies straight into the records, without a document tree.

#include <string>
#include <string_view>

#include "shared/field_value.h"
#include "shared/records.h"

namespace cloud {

// One typed document-store value as a plain value, from the value's JSON text. Throws
// ServiceError when it is no JSON.
shared::FieldValue read_firestore_field(std::string_view typed_value);

// One page of the project listing, read once into the records, appended to `into`; the
// page's continuation token is returned (empty on the last page). Checks what
// parse_reply_json checks and fails with its messages; a page that fails adds nothing.
std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into);

}  // namespace cloud

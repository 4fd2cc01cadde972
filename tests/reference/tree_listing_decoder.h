#pragma once
// The project listing decoded from its parsed tree, one rule after the other as the
// document store's typed values are described: kinds by precedence, then the records.
// Written for clarity, not speed; it holds the program's one-pass reader to account.
//
// It takes the tree that nlohmann's parser made (a repeated key already settled there: its
// last value, at the place of its first appearance) and refuses a page with the program's
// German messages. It does not count what it decodes: the bounds of a listing are the
// reader's own and are tested on it.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "shared/field_value.h"
#include "shared/records.h"

namespace listing_reference {

// A page refused after parsing; what() is the message the program gives for it.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One typed value as a plain value.
shared::FieldValue get_firestore_field(const nlohmann::ordered_json& typed_value);

// One parsed listing page appended to `into` (nothing appended when it is refused); the
// page's continuation token is returned, empty when it has none.
std::string decode_project_listing(const nlohmann::ordered_json& reply, shared::ProjectMap& into);

}  // namespace listing_reference

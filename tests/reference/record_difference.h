#pragma once
// Two decodings of the same listing compared field by field: the first place where they
// differ, named so that a failing test or fuzz input shows it without a debugger.

#include <optional>
#include <string>

#include "shared/field_value.h"
#include "shared/records.h"

namespace listing_reference {

// Nothing when `actual` and `expected` hold the same projects in the same order, every
// field of every row alike: values of the same kind and equal, a double to the bit (so
// -0.0 is not 0.0, and a NaN equals a NaN). Else where they part, for example
// `project 2 "Halle 3": row 17: lat: 1.5 (double) / "1.5" (text)`.
std::optional<std::string> first_difference(const shared::ProjectMap& actual, const shared::ProjectMap& expected);

// The same for two single values.
std::optional<std::string> first_difference(const shared::FieldValue& actual, const shared::FieldValue& expected);

}  // namespace listing_reference

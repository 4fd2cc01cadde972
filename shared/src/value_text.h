#pragma once
// Field values put into words, for point IDs and for the user's error messages.

#include <string>

#include "shared/field_value.h"

namespace shared {

// A floating number as Python's str() writes it: the shortest text that reads back,
// ".0" on whole values, exponent form below 1e-4 and from 1e16 on.
std::string float_text(double d);

// German: "der Text „n/a“", "die Zahl 5", "der Wahrheitswert true", "eine Liste", …
std::string describe_value(const FieldValue& v);

}  // namespace shared

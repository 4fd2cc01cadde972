#pragma once
// Unicode white-space trimming and full lower-case mapping of UTF-8 text, as the
// account names were registered: str.strip().lower() of Unicode 14.

#include <string>
#include <string_view>

namespace cloud {

// Removes Unicode white space (blanks, tabs, line breaks, U+00A0, U+3000, ...) at both ends.
std::string trim_unicode_space(std::string_view text);

// Full lower-case mapping: every letter of every script, U+0130 to "i" + U+0307, and a
// capital sigma at the end of a word to the final sigma. Bytes that are not valid
// UTF-8 pass through unchanged.
std::string to_lower_unicode(std::string_view text);

}  // namespace cloud

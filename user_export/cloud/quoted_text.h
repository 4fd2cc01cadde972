#pragma once
// A value from outside (a setting, a service's code) inside a German line: in German
// quotes, bounded, control characters shown as "?".

#include <cstddef>
#include <string>
#include <string_view>

namespace cloud {

// The text with at most `max_code_points` of it, "…" where it was cut, and every control
// character as "?".
std::string plain_text(std::string_view text, std::size_t max_code_points = 100);

// „text“ with at most `max_code_points` of it, "…" where it was cut.
std::string quoted_text(std::string_view text, std::size_t max_code_points = 100);

}  // namespace cloud

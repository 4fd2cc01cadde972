// The mapping file beside the program: its bytes read into standard ID -> RC label,
// and the whole-number reading of texts that the mapping file and the IDs share.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "shared/rc_mapping.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "36h11:", an optional "-", upper-case hexadecimal digits: three characters at least.
bool is_label(std::string_view label) {
    constexpr std::string_view kFamily = "36h11:";
    if (!label.starts_with(kFamily)) return false;
    std::string_view number = label.substr(kFamily.size());
    if (number.size() < 3) return false;
    if (number.front() == '-') number.remove_prefix(1);
    if (number.empty()) return false;
    for (char c : number) {
        if (!is_digit(c) && !(c >= 'A' && c <= 'F')) return false;
    }
    return true;
}

// The whole-number rule read by the C library: blanks at the ends, one sign, digits.
std::optional<std::int64_t> whole_number_by_strtoll(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    std::size_t first_digit = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    if (first_digit == text.size()) return std::nullopt;
    for (std::size_t i = first_digit; i < text.size(); ++i) {
        if (!is_digit(text[i])) return std::nullopt;
    }
    const std::string copy(text);
    errno = 0;
    const long long value = std::strtoll(copy.c_str(), nullptr, 10);
    if (errno == ERANGE) return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    const shared::RcMapping mapping = shared::parse_rc_mapping_bytes(text);
    for (const auto& [standard_id, label] : mapping) {
        FUZZ_CHECK(is_label(label));
        // Every standard ID, written out, finds its label again.
        FUZZ_CHECK(shared::fmt_id(std::to_string(standard_id), &mapping) == label);
    }

    FUZZ_CHECK(shared::read_whole_number(text) == whole_number_by_strtoll(text));
    // An ID that is no whole number, or has no label, comes back unchanged.
    const std::string shown = shared::fmt_id(text, &mapping);
    if (const auto id = shared::read_whole_number(text); !id || !mapping.contains(*id)) {
        FUZZ_CHECK(shown == text);
    }
    return 0;
}

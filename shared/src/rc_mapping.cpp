#include "shared/rc_mapping.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include <nlohmann/json.hpp>

#include "shared/executable_folder.h"
#include "shared/utf8.h"

namespace shared {

namespace {

// Process-wide, like the window that uses it: one thread, no lock. An empty cache
// means "not loaded", so a failed or empty read is tried again on the next call.
RcMapping& cache() {
    static RcMapping mapping;
    return mapping;
}

std::optional<std::filesystem::path>& chosen_base_folder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The whole-number reading of a mapping value: JSON numbers cut toward zero, true and
// false as 1 and 0, texts by the decimal digit rule. Beyond 64 bits is no number.
std::optional<std::int64_t> whole_number_of(const nlohmann::ordered_json& v) {
    if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        double d = std::trunc(v.get<double>());
        // [-2^63, 2^63): the range in which the cast is defined
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
    if (v.is_string()) return read_whole_number(v.get_ref<const std::string&>());
    return std::nullopt;
}

// "36h11:" and the RC number in upper-case hex, at least three characters with the sign.
std::string rc_label(std::int64_t rc_number) {
    bool negative = rc_number < 0;
    // The magnitude in unsigned arithmetic, so the most negative number has one too.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(rc_number)
                                       : static_cast<std::uint64_t>(rc_number);
    char hex[17];
    auto [end, ec] = std::to_chars(hex, hex + sizeof hex, magnitude, 16);
    std::string digits(hex, end);
    for (char& c : digits) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    std::size_t min_digits = negative ? 2 : 3;
    if (digits.size() < min_digits) digits.insert(0, min_digits - digits.size(), '0');
    return "36h11:" + std::string(negative ? "-" : "") + digits;
}

}  // namespace

std::optional<std::int64_t> read_whole_number(std::string_view text) {
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    // One optional sign; from_chars takes only '-', so a '+' is dropped here.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::size_t first_digit = !text.empty() && text.front() == '-' ? 1 : 0;
    if (first_digit >= text.size()) return std::nullopt;
    for (std::size_t i = first_digit; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

RcMapping read_rc_mapping_file(const std::filesystem::path& file) {
    auto bytes = read_whole_file(file);
    if (!bytes) return {};
    return parse_rc_mapping_bytes(*bytes);
}

RcMapping parse_rc_mapping_bytes(std::string_view bytes) {
    // The JSON reader would skip a byte-order mark; the file must not have one.
    if (bytes.starts_with("\xEF\xBB\xBF")) return {};
    if (!utf8::is_valid(bytes)) return {};

    // ordered_json keeps the file order; a key that occurs twice keeps its first place
    // and takes its last value.
    auto json = nlohmann::ordered_json::parse(bytes.begin(), bytes.end(), nullptr,
                                              /*allow_exceptions=*/false);
    if (json.is_discarded() || !json.is_object()) return {};

    RcMapping mapping;
    mapping.reserve(json.size());
    for (const auto& [key, value] : json.items()) {
        auto rc_number = read_whole_number(key);
        auto standard_id = whole_number_of(value);
        if (!rc_number || !standard_id) return {};  // one bad member spoils the file
        mapping.insert_or_assign(*standard_id, rc_label(*rc_number));
    }
    return mapping;
}

std::filesystem::path base_folder() {
    if (const auto& chosen = chosen_base_folder()) return *chosen;
    return executable_folder();
}

void set_base_folder(std::filesystem::path folder) {
    // Fixed now, so that a later change of the working folder does not move it.
    std::error_code ec;
    auto absolute = std::filesystem::absolute(folder, ec);
    chosen_base_folder() = ec ? std::move(folder) : std::move(absolute);
    cache().clear();
}

RcMapping load_rc_mapping() {
    RcMapping& cached = cache();
    if (!cached.empty()) return cached;
    try {
        std::filesystem::path base = base_folder();
        // Without a known program folder the path would depend on the working folder.
        if (base.empty() || !base.is_absolute()) return {};
        cached = read_rc_mapping_file(base / "36h11 rc" / "rc_to_standard_mapping.json");
    } catch (...) {
        cached.clear();  // missing, unreadable or damaged: the empty mapping, silently
    }
    return cached;
}

std::string_view fmt_id_view(const std::string& std_id_str, const RcMapping* rc_mapping) {
    if (rc_mapping == nullptr || rc_mapping->empty()) return std_id_str;
    auto standard_id = read_whole_number(std_id_str);
    if (!standard_id) return std_id_str;
    auto it = rc_mapping->find(*standard_id);
    if (it == rc_mapping->end() || it->second.empty()) return std_id_str;
    return it->second;
}

std::string fmt_id(const std::string& std_id_str, const RcMapping* rc_mapping) {
    return std::string(fmt_id_view(std_id_str, rc_mapping));
}

}  // namespace shared

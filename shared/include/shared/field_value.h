#pragma once
// One decoded document-store value, and the two rules every reader of it shares.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace shared {

struct Absent {
    bool operator==(const Absent&) const = default;
};

struct FieldValue;
struct FieldEntry;
using FieldList = std::vector<FieldValue>;
// A map that keeps the member order of the document it came from.
using FieldMap = std::vector<FieldEntry>;

struct FieldValue {
    using Variant = std::variant<Absent, std::string, std::int64_t, double, bool, FieldList, FieldMap>;
    Variant value;

    // Defined below FieldEntry: clang wants the variant's types complete where a
    // FieldValue is made or destroyed.
    static FieldValue absent();
    static FieldValue text(std::string s);
    static FieldValue whole(std::int64_t n);
    static FieldValue number(double d);
    static FieldValue boolean(bool b);
    static FieldValue list(FieldList items);
    static FieldValue map(FieldMap members);

    bool is_absent() const { return std::holds_alternative<Absent>(value); }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value);
    }
};

struct FieldEntry {
    std::string key;
    FieldValue value;
};

inline FieldValue FieldValue::absent() { return {}; }
inline FieldValue FieldValue::text(std::string s) { return FieldValue{Variant{std::move(s)}}; }
inline FieldValue FieldValue::whole(std::int64_t n) { return FieldValue{Variant{n}}; }
inline FieldValue FieldValue::number(double d) { return FieldValue{Variant{d}}; }
inline FieldValue FieldValue::boolean(bool b) { return FieldValue{Variant{b}}; }

// The first member named `key`, or nullptr.
const FieldValue* find_member(const FieldMap& map, std::string_view key);

// Absent, false, a number equal to zero, or a text, list or map without elements.
bool is_empty(const FieldValue& v);

// The number reading: numbers as they are, true 1, false 0, texts by the decimal rule.
std::optional<double> read_number(const FieldValue& v);

// The decimal text rule alone: blanks at the ends ignored, point as separator,
// inf/infinity/nan in any case; anything else gives no number.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace shared

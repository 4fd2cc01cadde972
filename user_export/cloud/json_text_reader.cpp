// The JSON grammar read in one pass: strings, numbers, literals and the checks of UTF-8,
// escapes and depth. What to make of the values is the caller's.
#include "cloud/json_text_reader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "cloud/unicode_text.h"
#include "shared/utf8.h"

namespace cloud::json_text {

using shared::FieldValue;

// Scans without copying as long as no escape turns up. A view into `scratch` lasts only until that
// buffer is used again: object() reads all its keys through one buffer, so a key with an escape
// must be used before the next key is read.
std::string_view Reader::string(std::string& scratch) {
    ++p_;  // the opening quote, which the caller has seen
    const char* start = p_;
    for (;;) {
        if (p_ >= end_) throw NotJson{};
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            const std::string_view view(start, static_cast<std::size_t>(p_ - start));
            ++p_;
            return view;
        }
        if (c == '\\') break;
        if (c < 0x20) throw NotJson{};
        if (c < 0x80) {
            ++p_;
        } else {
            utf8_sequence();
        }
    }
    // Reached only with p_ on a backslash. The clean part so far is copied and the second loop
    // goes on from there: for ab\n, `scratch` starts as "ab" and escape() adds the line feed.
    scratch.assign(start, p_);
    for (;;) {
        if (p_ >= end_) throw NotJson{};
        const auto c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return scratch;
        }
        if (c == '\\') {
            escape(scratch);
        } else if (c < 0x20) {
            throw NotJson{};
        } else if (c < 0x80) {
            scratch += static_cast<char>(c);
            ++p_;
        } else {
            const char* from = p_;
            utf8_sequence();
            scratch.append(from, p_);
        }
    }
}

// Needs p_ on a readable character, which skip() and plain() ensure through peek(). The grammar is
// checked first, while the digits add up in `magnitude`; the text from `start` is parsed as a
// double only where that integer cannot serve.
FieldValue Reader::number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    if (p_ >= end_ || !digit(*p_)) throw NotJson{};
    std::uint64_t magnitude = 0;
    bool overflow = false;
    // A leading zero ends the whole part. Of 012 only the 0 is consumed, and the 1 left over fails
    // where the caller expects a comma, a bracket or the end.
    if (*p_ == '0') {
        ++p_;
    } else {
        while (p_ < end_ && digit(*p_)) {
            const auto d = static_cast<std::uint64_t>(*p_ - '0');
            // Tested before multiplying, as the product would wrap unnoticed: 18446744073709551615
            // still passes, with 6 as its last digit it overflows. The loop runs on regardless,
            // since all digits must be consumed.
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
            magnitude = magnitude * 10 + d;
            ++p_;
        }
    }
    bool whole = true;
    if (p_ < end_ && *p_ == '.') {
        whole = false;
        ++p_;
        if (p_ >= end_ || !digit(*p_)) throw NotJson{};
        while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        whole = false;
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        if (p_ >= end_ || !digit(*p_)) throw NotJson{};
        while (p_ < end_ && digit(*p_)) ++p_;
    }
    if (whole && !overflow) {
        constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        if (!negative && magnitude <= kMax) return FieldValue::whole(static_cast<std::int64_t>(magnitude));
        if (negative && magnitude <= kMax + 1) {
            // The magnitude 9223372036854775808 has no positive int64_t to negate, so the minimum
            // is given directly.
            return FieldValue::whole(magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                                           : -static_cast<std::int64_t>(magnitude));
        }
        // From 2^63 to 2^64 - 1 the exact integer is converted; a negative number below the
        // int64_t minimum is left to the parse from text.
        if (!negative) return FieldValue::number(static_cast<double>(magnitude));
    }
    double value = 0;
    // from_chars reports too large and too small alike as out of range and leaves `value`
    // untouched, hence the second parse to tell 1e400 from 1e-400.
    const auto [end, ec] = std::from_chars(start, p_, value);
    if (ec == std::errc{} && end == p_) return FieldValue::number(value);
    // Below the range of a double it is zero; beyond it the reply is refused, as
    // the JSON parser of every other reply refuses it.
    const double near = *shared::parse_decimal(std::string_view(start, static_cast<std::size_t>(p_ - start)));
    if (!std::isfinite(near)) throw NotJson{};
    return FieldValue::number(near);
}

// Looks only at the word itself; in truex the x is refused by the caller's next check for a
// separator or the end.
void Reader::literal(std::string_view word) {
    if (remaining() < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) throw NotJson{};
    p_ += word.size();
}

// Walks the same grammar as plain(), so a dropped value is refused for the same faults, but takes
// nothing from the value budget. At the end of the text peek() gives '\0', which the default case
// refuses.
void Reader::skip() {
    const char c = peek();
    switch (c) {
        case '{': object([this](std::string_view) { skip(); }); return;
        case '[': array([this] { skip(); }); return;
        case '"': {
            std::string scratch;
            string(scratch);
            return;
        }
        case 't': literal("true"); return;
        case 'f': literal("false"); return;
        case 'n': literal("null"); return;
        default:
            if (c != '-' && !digit(c)) throw NotJson{};
            number();
            return;
    }
}

// Recurses through object() and array(), whose enter() bounds the depth. Members and elements are
// charged to the budget before they are decoded, repeated keys included; the outermost value is
// left to the caller to charge.
FieldValue Reader::plain() {
    const char c = peek();
    switch (c) {
        case '{': {
            MemberList members;
            object([&](std::string_view key) {
                take_value();
                // `key` stays valid while plain() recurses, because each nested object() has a
                // scratch buffer of its own.
                members.put(key, plain());
            });
            return FieldValue::map(members.take());
        }
        case '[': {
            shared::FieldList items;
            array([&] {
                take_value();
                items.push_back(plain());
            });
            return FieldValue::list(std::move(items));
        }
        case '"': {
            std::string scratch;
            return FieldValue::text(std::string(string(scratch)));
        }
        case 't': literal("true"); return FieldValue::boolean(true);
        case 'f': literal("false"); return FieldValue::boolean(false);
        case 'n': literal("null"); return FieldValue::absent();
        default:
            if (c != '-' && !digit(c)) throw NotJson{};
            return number();
    }
}

void Reader::utf8_sequence() {
    const std::size_t length = shared::utf8::sequence_length(std::string_view(p_, remaining()), 0);
    if (length < 2) throw NotJson{};
    p_ += length;
}

// Shifts in four bits per digit, so 00e9 becomes 0xE9, and leaves p_ behind the fourth digit.
unsigned Reader::hex4() {
    if (remaining() < 4) throw NotJson{};
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *p_++;
        v <<= 4;
        if (c >= '0' && c <= '9') v |= static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') v |= static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') v |= static_cast<unsigned>(c - 'A' + 10);
        else throw NotJson{};
    }
    return v;
}

void Reader::escape(std::string& out) {
    ++p_;  // the backslash
    if (p_ >= end_) throw NotJson{};
    const char c = *p_++;
    switch (c) {
        case '"': out += '"'; return;
        case '\\': out += '\\'; return;
        case '/': out += '/'; return;
        case 'b': out += '\b'; return;
        case 'f': out += '\f'; return;
        case 'n': out += '\n'; return;
        case 'r': out += '\r'; return;
        case 't': out += '\t'; return;
        case 'u': break;
        default: throw NotJson{};
    }
    char32_t cp = hex4();
    // A low surrogate is valid only as the second half of a pair, which is consumed below.
    if (cp >= 0xDC00 && cp <= 0xDFFF) throw NotJson{};
    if (cp >= 0xD800 && cp <= 0xDBFF) {
        if (remaining() < 2 || p_[0] != '\\' || p_[1] != 'u') throw NotJson{};
        p_ += 2;
        const char32_t low = hex4();
        if (low < 0xDC00 || low > 0xDFFF) throw NotJson{};
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(out, cp);
}

void MemberList::put(std::string_view key, FieldValue value) {
    // Short maps are searched in place; once the sixteenth member has filled `index_`, every later
    // key goes through the hash lookup.
    if (index_.empty() && members_.size() < kLinearSearch) {
        for (auto& m : members_) {
            if (m.key == key) {
                m.value = std::move(value);
                return;
            }
        }
        members_.push_back({std::string(key), std::move(value)});
        if (members_.size() == kLinearSearch) {
            for (std::size_t i = 0; i < members_.size(); ++i) index_.emplace(members_[i].key, i);
        }
        return;
    }
    // The size before push_back is the position the new member will get. For a known key emplace
    // changes nothing, and `it` gives the old position, whose value is replaced.
    const auto [it, fresh] = index_.emplace(std::string(key), members_.size());
    if (fresh) {
        members_.push_back({std::string(key), std::move(value)});
    } else {
        members_[it->second].value = std::move(value);
    }
}

}  // namespace cloud::json_text

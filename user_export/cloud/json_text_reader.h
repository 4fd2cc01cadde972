#pragma once
// The JSON grammar of RFC 8259 read in one pass over a reply's text, without a document
// tree: a reader that builds records as it goes asks for the value that starts here and
// says what to do with each member or element. It accepts exactly what parse_reply_json
// accepts; where it refuses, it throws NotJson or TooDeep and the caller words the refusal.

#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "cloud/reply_json.h"
#include "shared/field_value.h"

namespace cloud::json_text {

struct NotJson {};
struct TooDeep {};
// The reader's value budget (set_value_budget) is used up.
struct TooManyValues {};

// The members of a map in order of first appearance, each with its last value, as
// nlohmann's ordered parser settles a repeated key.
class MemberList {
public:
    void put(std::string_view key, shared::FieldValue value);
    shared::FieldMap take() { return std::move(members_); }

private:
    static constexpr std::size_t kLinearSearch = 16;
    shared::FieldMap members_;
    std::unordered_map<std::string, std::size_t> index_;
};

// UTF-8 text with a leading byte order mark allowed; nesting deeper than kMaxReplyDepth
// is refused. Each reading step consumes one value.
class Reader {
public:
    explicit Reader(std::string_view text) : p_(text.data()), begin_(text.data()), end_(text.data() + text.size()) {
        if (text.size() >= 3 && std::memcmp(p_, "\xEF\xBB\xBF", 3) == 0) p_ += 3;
    }

    // The next character that is not white space, '\0' at the end of the text.
    char peek() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
        return p_ < end_ ? *p_ : '\0';
    }

    void finish() {
        if (peek() != '\0' || p_ != end_) throw NotJson{};
    }

    // Each point and each element of a list or member of a map decoded takes one value
    // of the budget; none left ends the reading.
    void set_value_budget(std::size_t values) { values_left_ = values; }
    std::size_t values_left() const { return values_left_; }
    void take_value() {
        if (values_left_ == 0) throw TooManyValues{};
        --values_left_;
    }

    // Reading a value that lies `depth` levels deep in a larger text, whose nesting counts
    // towards the bound.
    void set_depth(int depth) { depth_ = depth; }

    std::size_t offset() const { return static_cast<std::size_t>(p_ - begin_); }
    std::size_t remaining() const { return static_cast<std::size_t>(end_ - p_); }

    // Calls on_member(key) for every member of the object that starts here; on_member
    // consumes the member's value.
    template <class OnMember>
    void object(OnMember&& on_member) {
        if (peek() != '{') throw NotJson{};
        enter();
        ++p_;
        std::string scratch;
        if (peek() == '}') {
            ++p_;
        } else {
            for (;;) {
                if (peek() != '"') throw NotJson{};
                const std::string_view key = string(scratch);
                if (peek() != ':') throw NotJson{};
                ++p_;
                on_member(key);
                const char c = peek();
                if (c != ',' && c != '}') throw NotJson{};
                ++p_;
                if (c == '}') break;
            }
        }
        --depth_;
    }

    // Calls on_element() for every element of the array that starts here.
    template <class OnElement>
    void array(OnElement&& on_element) {
        if (peek() != '[') throw NotJson{};
        enter();
        ++p_;
        if (peek() == ']') {
            ++p_;
        } else {
            for (;;) {
                on_element();
                const char c = peek();
                if (c != ',' && c != ']') throw NotJson{};
                ++p_;
                if (c == ']') break;
            }
        }
        --depth_;
    }

    // The string that starts here, unescaped: a view into the text when it holds no
    // escape, else into `scratch`.
    std::string_view string(std::string& scratch);

    // A number as JSON writes it: a whole number that fits 64 bits as it is, any other as a
    // double (the nearest one; below the range zero, beyond it refused).
    shared::FieldValue number();

    void literal(std::string_view word);

    // Any value, checked and dropped.
    void skip();

    // Any value taken over as it is.
    shared::FieldValue plain();

private:
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    void enter() {
        if (++depth_ > kMaxReplyDepth) throw TooDeep{};
    }

    // One UTF-8 sequence of two to four bytes, as shared::utf8 allows it.
    void utf8_sequence();
    unsigned hex4();
    void escape(std::string& out);

    const char* p_;
    const char* begin_;
    const char* end_;
    int depth_ = 0;
    std::size_t values_left_ = std::numeric_limits<std::size_t>::max();
};

}  // namespace cloud::json_text

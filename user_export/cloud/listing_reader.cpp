// The project listing read straight from the reply's text into records, in one pass and
// without a document tree. It accepts exactly the JSON that parse_reply_json accepts and
// decodes exactly as get_firestore_field and the record rules do on the parsed reply:
// where a key repeats, its last value counts (at the place of its first appearance).
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>
#include <utility>
#include <variant>

#include "cloud/listing_reader.h"
#include "cloud/cloud_error.h"
#include "cloud/reply_json.h"
#include "cloud/unicode_text.h"
#include "shared/export_error.h"
#include "shared/firestore_rows.h"

namespace cloud {
namespace {

using shared::FieldValue;

struct NotJson {};
struct TooDeep {};
struct TooManyValues {};

// The JSON grammar of RFC 8259 over UTF-8 text, with a leading byte order mark allowed;
// nesting deeper than kMaxReplyDepth is refused. Each reading step consumes one value.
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
    std::string_view string(std::string& scratch) {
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

    // A number as JSON writes it: a whole number that fits 64 bits as it is, any other as a
    // double (the nearest one; below the range zero, beyond it refused).
    FieldValue number() {
        const char* start = p_;
        const bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ >= end_ || !digit(*p_)) throw NotJson{};
        std::uint64_t magnitude = 0;
        bool overflow = false;
        if (*p_ == '0') {
            ++p_;
        } else {
            while (p_ < end_ && digit(*p_)) {
                const auto d = static_cast<std::uint64_t>(*p_ - '0');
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
                return FieldValue::whole(magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                                               : -static_cast<std::int64_t>(magnitude));
            }
            if (!negative) return FieldValue::number(static_cast<double>(magnitude));
        }
        double value = 0;
        const auto [end, ec] = std::from_chars(start, p_, value);
        if (ec == std::errc{} && end == p_) return FieldValue::number(value);
        // Below the range of a double it is zero; beyond it the reply is refused, as
        // the JSON parser of every other reply refuses it.
        const double near = *shared::parse_decimal(std::string_view(start, static_cast<std::size_t>(p_ - start)));
        if (!std::isfinite(near)) throw NotJson{};
        return FieldValue::number(near);
    }

    void literal(std::string_view word) {
        if (remaining() < word.size() || std::memcmp(p_, word.data(), word.size()) != 0) throw NotJson{};
        p_ += word.size();
    }

    // Any value, checked and dropped.
    void skip() {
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

    // Any value taken over as it is.
    FieldValue plain() {
        const char c = peek();
        switch (c) {
            case '{': {
                MemberList members;
                object([&](std::string_view key) {
                    take_value();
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

    // The members of a map in order of first appearance, each with its last value.
    class MemberList {
    public:
        void put(std::string_view key, FieldValue value) {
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
            const auto [it, fresh] = index_.emplace(std::string(key), members_.size());
            if (fresh) {
                members_.push_back({std::string(key), std::move(value)});
            } else {
                members_[it->second].value = std::move(value);
            }
        }
        shared::FieldMap take() { return std::move(members_); }

    private:
        static constexpr std::size_t kLinearSearch = 16;
        shared::FieldMap members_;
        std::unordered_map<std::string, std::size_t> index_;
    };

private:
    static bool digit(char c) { return c >= '0' && c <= '9'; }

    void enter() {
        if (++depth_ > kMaxReplyDepth) throw TooDeep{};
    }

    // One UTF-8 sequence of two to four bytes, as RFC 3629 allows it.
    void utf8_sequence() {
        const auto b0 = static_cast<unsigned char>(*p_);
        unsigned char low = 0x80, high = 0xBF;
        int tail = 0;
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            tail = 1;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            tail = 2;
            if (b0 == 0xE0) low = 0xA0;
            if (b0 == 0xED) high = 0x9F;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            tail = 3;
            if (b0 == 0xF0) low = 0x90;
            if (b0 == 0xF4) high = 0x8F;
        } else {
            throw NotJson{};
        }
        if (remaining() <= static_cast<std::size_t>(tail)) throw NotJson{};
        for (int i = 1; i <= tail; ++i) {
            const auto b = static_cast<unsigned char>(p_[i]);
            if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) throw NotJson{};
        }
        p_ += tail + 1;
    }

    unsigned hex4() {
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

    void escape(std::string& out) {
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

    const char* p_;
    const char* begin_;
    const char* end_;
    int depth_ = 0;
    std::size_t values_left_ = std::numeric_limits<std::size_t>::max();
};

// The kinds of a typed value, by precedence: the lower wins when several are present.
constexpr int kNotAKind = 99;
int kind_rank(std::string_view key) {
    if (key.size() < 8 || key.size() > 12 || key.substr(key.size() - 5) != "Value") return kNotAKind;
    const std::string_view kind = key.substr(0, key.size() - 5);
    if (kind == "string") return 0;
    if (kind == "integer") return 1;
    if (kind == "double") return 2;
    if (kind == "boolean") return 3;
    if (kind == "null") return 4;
    if (kind == "array") return 5;
    if (kind == "map") return 6;
    return kNotAKind;
}
constexpr int kNull = 4, kArray = 5, kMap = 6;

// Calls on_kind(rank) for each kind member that beats or repeats the best one so far;
// on_kind consumes its value. Every other member is checked and dropped.
template <class OnKind>
void typed_members(Reader& r, OnKind&& on_kind) {
    int best = kNotAKind;
    r.object([&](std::string_view key) {
        const int rank = kind_rank(key);
        if (rank > best || rank == kNotAKind) {
            r.skip();
            return;
        }
        best = rank;
        on_kind(rank);
    });
}

// get_firestore_field on the typed value that starts here.
FieldValue typed(Reader& r) {
    if (r.peek() != '{') {
        r.skip();
        return FieldValue::absent();
    }
    FieldValue result;
    typed_members(r, [&](int rank) {
        if (rank < kNull) {
            result = r.plain();
        } else if (rank == kNull) {
            r.skip();
            result = FieldValue::absent();
        } else if (rank == kArray) {
            shared::FieldList items;
            bool as_list = false;
            if (r.peek() == '{') {
                r.object([&](std::string_view key) {
                    if (key != "values") {
                        r.skip();
                        return;
                    }
                    items.clear();
                    as_list = r.peek() == '[';
                    if (as_list) {
                        r.array([&] {
                            r.take_value();
                            items.push_back(typed(r));
                        });
                    } else r.skip();
                });
            } else {
                r.skip();
            }
            if (!as_list) items.clear();
            result = FieldValue::list(std::move(items));
        } else {
            Reader::MemberList members;
            bool as_map = false;
            if (r.peek() == '{') {
                r.object([&](std::string_view key) {
                    if (key != "fields") {
                        r.skip();
                        return;
                    }
                    members = {};
                    as_map = r.peek() == '{';
                    if (as_map) {
                        r.object([&](std::string_view name) {
                            r.take_value();
                            members.put(name, typed(r));
                        });
                    } else r.skip();
                });
            } else {
                r.skip();
            }
            result = FieldValue::map(as_map ? members.take() : shared::FieldMap{});
        }
    });
    return result;
}

// One element of the "rows" list: a point when it decodes to a map (its members read as
// parse_firestore_rows reads them), nothing otherwise.
std::optional<shared::PointRow> row_element(Reader& r) {
    if (r.peek() != '{') {
        r.skip();
        return std::nullopt;
    }
    std::optional<shared::PointRow> row;
    typed_members(r, [&](int rank) {
        if (rank != kMap) {
            r.skip();
            row.reset();
            return;
        }
        row.emplace();
        if (r.peek() != '{') {
            r.skip();
            return;
        }
        r.object([&](std::string_view key) {
            if (key != "fields") {
                r.skip();
                return;
            }
            row.emplace();
            if (r.peek() != '{') {
                r.skip();
                return;
            }
            r.object([&](std::string_view member) {
                if (shared::is_point_member(member)) {
                    shared::set_point_member(*row, member, typed(r));
                } else {
                    r.skip();
                }
            });
        });
    });
    return row;
}

// The decoded "rows" of a document: its points when it is a list, else the value itself.
struct Rows {
    bool is_list = false;
    std::vector<shared::PointRow> points;
    FieldValue value;
};

// The points of a "values" list. Its length is unknown until its end; once a few hundred
// points show their size, the rest of the reply bounds the count, and whenever the list is
// full it gets room for that many at once (and a little more) instead of doubling and
// copying its way there.
std::vector<shared::PointRow> row_list(Reader& r) {
    std::vector<shared::PointRow> points;
    const std::size_t start = r.offset();
    r.array([&] {
        std::optional<shared::PointRow> row = row_element(r);
        if (!row) return;
        if (points.size() == points.capacity() && points.size() >= 256) {
            const double per_point = double(r.offset() - start) / double(points.size() + 1);
            // Never more room than the rest of the reply's bytes could fill.
            const double rest = std::min(double(r.remaining()) / per_point,
                                         double(r.remaining()) / double(sizeof(shared::PointRow)));
            const auto more = static_cast<std::size_t>(rest * 1.0625) + 16;
            points.reserve(points.size() + std::max(more, points.size() / 8));
        }
        r.take_value();
        points.push_back(std::move(*row));
    });
    if (points.capacity() - points.size() > points.size() / 8) points.shrink_to_fit();
    return points;
}

Rows rows_value(Reader& r) {
    Rows rows;
    if (r.peek() != '{') {
        r.skip();
        return rows;
    }
    typed_members(r, [&](int rank) {
        rows = Rows{};
        if (rank != kArray) {
            // A map gives no points whatever it holds, so its members are only checked.
            if (rank < kNull) {
                rows.value = r.plain();
            } else {
                r.skip();
                if (rank == kMap) rows.value = FieldValue::map({});
            }
            return;
        }
        rows.is_list = true;
        if (r.peek() != '{') {
            r.skip();
            return;
        }
        r.object([&](std::string_view key) {
            if (key != "values") {
                r.skip();
                return;
            }
            rows.points.clear();
            if (r.peek() == '[') rows.points = row_list(r);
            else r.skip();
        });
    });
    return rows;
}

// A decoded "unit" or "updated" as the record's text. A non-empty value of another kind
// is kept as its JSON text, so that an export that stumbles over it can name it.
json field_to_json(const FieldValue& f) {
    if (const auto* t = f.get_if<std::string>()) return *t;
    if (const auto* w = f.get_if<std::int64_t>()) return *w;
    if (const auto* d = f.get_if<double>()) return *d;
    if (const auto* b = f.get_if<bool>()) return *b;
    if (const auto* list = f.get_if<shared::FieldList>()) {
        json out = json::array();
        for (const auto& e : *list) out.push_back(field_to_json(e));
        return out;
    }
    if (const auto* map = f.get_if<shared::FieldMap>()) {
        json out = json::object();
        for (const auto& e : *map) out[e.key] = field_to_json(e.value);
        return out;
    }
    return nullptr;
}

std::string record_text(const std::optional<FieldValue>& v, std::string fallback) {
    if (!v || shared::is_empty(*v)) return fallback;
    if (const auto* text = v->get_if<std::string>()) return *text;
    return field_to_json(*v).dump();
}

// One document as read, judged once it is read whole: which of its faults counts first
// does not depend on the order of its members.
struct Document {
    enum class Name { missing, not_text, text } name_state = Name::missing;
    std::string name;
    bool fields_invalid = false;
    Rows rows;
    std::optional<FieldValue> unit, updated;
};

Document read_document(Reader& r) {
    Document doc;
    r.object([&](std::string_view key) {
        if (key == "name") {
            if (r.peek() == '"') {
                std::string scratch;
                doc.name = std::string(r.string(scratch));
                doc.name_state = Document::Name::text;
            } else {
                r.skip();
                doc.name_state = Document::Name::not_text;
            }
        } else if (key == "fields") {
            doc.fields_invalid = r.peek() != '{';
            doc.rows = Rows{};
            doc.unit.reset();
            doc.updated.reset();
            if (doc.fields_invalid) {
                r.skip();
                return;
            }
            r.object([&](std::string_view field) {
                if (field == "rows") doc.rows = rows_value(r);
                else if (field == "unit") doc.unit = typed(r);
                else if (field == "updated") doc.updated = typed(r);
                else r.skip();  // decoded into nothing that is used
            });
        } else {
            r.skip();
        }
    });
    return doc;
}

// The record of a document read whole, or the message that fails the page.
std::variant<std::pair<std::string, shared::ProjectRecord>, std::string> judge(Document doc) {
    if (doc.name_state == Document::Name::missing) return std::string("Projektdokument ohne \"name\".");
    if (doc.name_state == Document::Name::not_text) return std::string("Projektdokument mit ungültigem \"name\".");
    const auto slash = doc.name.rfind('/');
    std::string name = slash == std::string::npos ? std::move(doc.name) : doc.name.substr(slash + 1);
    if (doc.fields_invalid) return std::string("Projektdokument mit ungültigem \"fields\".");
    shared::ProjectRecord record;
    if (doc.rows.is_list) {
        record.rows = std::move(doc.rows.points);
    } else if (!shared::is_empty(doc.rows.value)) {
        try {
            record.rows = shared::parse_firestore_rows(doc.rows.value);
        } catch (const shared::ExportError& e) {
            return "Projekt " + name + ": " + e.what();
        }
    }
    record.unit = record_text(doc.unit, "m");
    record.updated = record_text(doc.updated, "");
    return std::pair{std::move(name), std::move(record)};
}

[[noreturn]] void refuse(std::string_view text, bool too_deep) {
    // The depth is judged on the whole text first, as parse_reply_json does.
    if (too_deep || nests_deeper_than(text, kMaxReplyDepth)) throw ServiceError("Antwort ist zu tief verschachtelt.");
    throw ServiceError("Antwort ist kein gültiges JSON.");
}

}  // namespace

std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into) {
    DecodeBudget fresh;
    return decode_listing_page(reply, into, fresh);
}

std::string decode_listing_page(std::string_view reply, shared::ProjectMap& into, DecodeBudget& budget) {
    std::vector<std::pair<std::string, shared::ProjectRecord>> decoded;
    bool too_many_projects = false;
    bool too_many_values = false;
    std::size_t values_left = budget.values;
    std::optional<std::string> failure;
    bool documents_invalid = false;
    std::optional<std::string> next_page;
    bool is_object = true;
    try {
        Reader r(reply);
        r.set_value_budget(budget.values);
        if (r.peek() != '{') {
            is_object = false;
            r.skip();
        } else {
            r.object([&](std::string_view key) {
                if (key == "documents") {
                    decoded.clear();
                    failure.reset();
                    documents_invalid = r.peek() != '[';
                    if (documents_invalid) {
                        r.skip();
                        return;
                    }
                    r.array([&] {
                        // After the first bad document the rest is only checked.
                        if (failure) {
                            r.skip();
                        } else if (r.peek() != '{') {
                            r.skip();
                            failure = "Projektdokument ist kein JSON-Objekt.";
                        } else {
                            auto judged = judge(read_document(r));
                            if (auto* message = std::get_if<std::string>(&judged)) {
                                failure = std::move(*message);
                            } else if (decoded.size() >= budget.projects) {
                                too_many_projects = true;
                                throw TooManyValues{};
                            } else {
                                decoded.push_back(std::move(std::get<0>(judged)));
                            }
                        }
                    });
                } else if (key == "nextPageToken") {
                    next_page.reset();
                    if (r.peek() == '"') {
                        std::string scratch;
                        next_page = std::string(r.string(scratch));
                    } else {
                        r.skip();
                    }
                } else {
                    r.skip();
                }
            });
        }
        r.finish();
        values_left = r.values_left();
    } catch (const NotJson&) {
        refuse(reply, false);
    } catch (const TooDeep&) {
        refuse(reply, true);
    } catch (const TooManyValues&) {
        too_many_values = !too_many_projects;
    }
    // Ended before the page is read whole: whatever else it holds, it is too much.
    if (too_many_projects) {
        throw ServiceError("Der Dokumentenspeicher liefert mehr als " + std::to_string(kMaxListedProjects) +
                           " Projekte; die Liste wurde abgebrochen.");
    }
    if (too_many_values) {
        throw ServiceError("Der Dokumentenspeicher liefert mehr als " + std::to_string(kMaxDecodedValues) +
                           " Kontrollpunkte und Werte; die Liste wurde abgebrochen.");
    }
    if (!is_object) throw ServiceError("Antwort ist kein JSON-Objekt.");
    if (documents_invalid) throw ServiceError("Antwort mit ungültigem \"documents\".");
    if (failure) throw ServiceError(*failure);
    budget.projects -= decoded.size();
    budget.values = values_left;
    for (auto& [name, record] : decoded) into.insert_or_assign(std::move(name), std::move(record));
    return next_page.value_or(std::string());
}

shared::FieldValue read_firestore_field(std::string_view typed_value) {
    try {
        Reader r(typed_value);
        FieldValue value = typed(r);
        r.finish();
        return value;
    } catch (const NotJson&) {
        refuse(typed_value, false);
    } catch (const TooDeep&) {
        refuse(typed_value, true);
    }
}

}  // namespace cloud

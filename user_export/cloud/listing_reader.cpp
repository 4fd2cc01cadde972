// The project listing's documents decoded into records while the JSON grammar
// (json_text_reader.h) reads the reply, in one pass and without a document tree: the
// typed values by the precedence of their kinds, the points of "rows", and each document
// judged once it is read whole. It decodes exactly as the typed values and the record
// rules are decoded from the parsed reply (tests/reference holds that decoding): where a
// key repeats, its last value counts (at the place of its first appearance).
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "cloud/listing_reader.h"
#include "cloud/cloud_error.h"
#include "cloud/json_text_reader.h"
#include "cloud/reply_json.h"
#include "shared/export_error.h"
#include "shared/firestore_rows.h"

namespace cloud {
namespace {

using shared::FieldValue;

using json_text::NotJson;
using json_text::Reader;
using json_text::TooDeep;
using json_text::TooManyValues;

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

// The typed value that starts here, as a plain value.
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
            json_text::MemberList members;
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
// parse_firestore_rows reads them), nothing otherwise. A scalar kind whose value is a JSON
// object decodes to a map too, its members taken as they are.
std::optional<shared::PointRow> row_element(Reader& r) {
    if (r.peek() != '{') {
        r.skip();
        return std::nullopt;
    }
    std::optional<shared::PointRow> row;
    typed_members(r, [&](int rank) {
        if (rank < kNull && r.peek() == '{') {
            row.emplace();
            r.object([&](std::string_view member) {
                if (shared::is_point_member(member)) {
                    shared::set_point_member(*row, member, r.plain());
                } else {
                    r.skip();
                }
            });
            return;
        }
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

// `outer_depth`: how deep the text lies in its reply.
[[noreturn]] void refuse(std::string_view text, bool too_deep, int outer_depth = 0) {
    // The depth is judged on the whole text first, as parse_reply_json does.
    if (too_deep || nests_deeper_than(text, kMaxReplyDepth - outer_depth)) {
        throw ServiceError("Antwort ist zu tief verschachtelt.");
    }
    throw ServiceError("Antwort ist kein gültiges JSON.");
}

ServiceError too_many_projects_failure() {
    return ServiceError("Der Dokumentenspeicher liefert mehr als " + std::to_string(kMaxListedProjects) +
                        " Projekte; die Liste wurde abgebrochen.");
}

ServiceError too_many_values_failure(const DecodeBudget& budget) {
    return ServiceError("Der Dokumentenspeicher liefert mehr als " + std::to_string(budget.values_limit) +
                        " Kontrollpunkte und Werte; die Liste wurde abgebrochen.");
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
    if (too_many_projects) throw too_many_projects_failure();
    if (too_many_values) throw too_many_values_failure(budget);
    if (!is_object) throw ServiceError("Antwort ist kein JSON-Objekt.");
    if (documents_invalid) throw ServiceError("Antwort mit ungültigem \"documents\".");
    if (failure) throw ServiceError(*failure);
    budget.projects -= decoded.size();
    budget.values = values_left;
    for (auto& [name, record] : decoded) into.insert_or_assign(std::move(name), std::move(record));
    return next_page.value_or(std::string());
}

std::size_t decoded_values_allowed() {
    constexpr std::size_t kAtLeast = 10'000'000;
    static const std::size_t allowed = [kAtLeast] {
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
        const long pages = ::sysconf(_SC_PHYS_PAGES);
        const long page_size = ::sysconf(_SC_PAGESIZE);
        if (pages > 0 && page_size > 0) {
            return std::max(kAtLeast, std::size_t(pages) / 4 * std::size_t(page_size) / kBytesPerDecodedValue);
        }
#endif
        return kAtLeast;
    }();
    return allowed;
}

std::pair<std::string, shared::ProjectRecord> decode_listing_document(std::string_view text, DecodeBudget& budget) {
    if (budget.projects == 0) throw too_many_projects_failure();
    std::optional<std::variant<std::pair<std::string, shared::ProjectRecord>, std::string>> judged;
    std::size_t values_left = budget.values;
    try {
        Reader r(text);
        // Inside the page's object and its list of documents.
        r.set_depth(2);
        r.set_value_budget(budget.values);
        if (r.peek() != '{') {
            r.skip();
            judged = std::string("Projektdokument ist kein JSON-Objekt.");
        } else {
            judged = judge(read_document(r));
        }
        r.finish();
        values_left = r.values_left();
    } catch (const NotJson&) {
        refuse(text, false, 2);
    } catch (const TooDeep&) {
        refuse(text, true, 2);
    } catch (const TooManyValues&) {
        throw too_many_values_failure(budget);
    }
    if (auto* message = std::get_if<std::string>(&*judged)) throw ServiceError(*message);
    budget.projects -= 1;
    budget.values = values_left;
    return std::move(std::get<0>(*judged));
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

/*
 * Turns one parsed listing page into project records, stores them in the caller's map and returns
 * the token for the next page. Each document is decoded on its own: its typed fields become plain
 * values, the rows go through the shared row parser, and unit and update time are taken as text. A
 * page, document or row list of the wrong shape ends in `Refused`, while a typed value of unknown
 * kind just becomes absent. No state is kept between calls, so several pages are joined by passing
 * the same map again.
 */
#include "tree_listing_decoder.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "shared/export_error.h"
#include "shared/firestore_rows.h"

namespace listing_reference {
namespace {

using json = nlohmann::ordered_json;
using shared::FieldValue;

// A JSON value taken over as it is, no kind read from it. A whole number beyond 64 bits
// with a sign becomes the nearest double.
FieldValue plain_value(const json& v) {
    switch (v.type()) {
        case json::value_t::string: return FieldValue::text(v.get<std::string>());
        case json::value_t::boolean: return FieldValue::boolean(v.get<bool>());
        case json::value_t::number_integer: return FieldValue::whole(v.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
            // The parser gives every non-negative whole number the unsigned type, so ordinary
            // values come through here too: 17 becomes whole 17. 9223372036854775808 is one above
            // the signed maximum and becomes a double; casting it to the signed type would change
            // its value.
            if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                return FieldValue::whole(static_cast<std::int64_t>(u));
            }
            return FieldValue::number(static_cast<double>(u));
        }
        case json::value_t::number_float: return FieldValue::number(v.get<double>());
        case json::value_t::array: {
            shared::FieldList items;
            for (const auto& e : v) items.push_back(plain_value(e));
            return FieldValue::list(std::move(items));
        }
        case json::value_t::object: {
            shared::FieldMap members;
            // The ordered JSON type yields members in document order, and the field map keeps that
            // order.
            for (const auto& [key, e] : v.items()) members.push_back({key, plain_value(e)});
            return FieldValue::map(std::move(members));
        }
        // JSON null ends up here.
        default: return FieldValue::absent();
    }
}

// `parent[name]` when it is of the wanted type; nullptr when missing or of another type.
const json* member_of_type(const json& parent, const char* name, json::value_t type) {
    if (!parent.is_object()) return nullptr;
    const auto it = parent.find(name);
    // The type must match exactly. The returned pointer refers into `parent` and is valid only as
    // long as that tree lives unchanged.
    return it != parent.end() && it->type() == type ? &*it : nullptr;
}

// The way back from a plain value to JSON, needed to write a value that is not text as text. Lists
// and maps recurse, and an absent value becomes JSON null.
json as_json(const FieldValue& f) {
    if (const auto* t = f.get_if<std::string>()) return *t;
    if (const auto* w = f.get_if<std::int64_t>()) return *w;
    if (const auto* d = f.get_if<double>()) return *d;
    if (const auto* b = f.get_if<bool>()) return *b;
    if (const auto* list = f.get_if<shared::FieldList>()) {
        json out = json::array();
        for (const auto& e : *list) out.push_back(as_json(e));
        return out;
    }
    if (const auto* map = f.get_if<shared::FieldMap>()) {
        json out = json::object();
        for (const auto& e : *map) out[e.key] = as_json(e.value);
        return out;
    }
    return nullptr;
}

// "unit" or "updated" as the record's text: the fallback when missing or empty, a text
// as it is, any other value as its JSON text.
std::string record_text(const shared::FieldMap& fields, const char* name, std::string fallback) {
    const FieldValue* v = shared::find_member(fields, name);
    if (v == nullptr || shared::is_empty(*v)) return fallback;
    if (const auto* text = v->get_if<std::string>()) return *text;
    // A list holding 1 and 2, for example, becomes the text [1,2].
    return as_json(*v).dump();
}

std::pair<std::string, shared::ProjectRecord> decode_document(const json& document) {
    // These checks run from the outside in, so that each later step can rely on the shape before
    // it; the first one that fails decides the message.
    if (!document.is_object()) throw Refused("Projektdokument ist kein JSON-Objekt.");
    const auto name_member = document.find("name");
    if (name_member == document.end()) throw Refused("Projektdokument ohne \"name\".");
    if (!name_member->is_string()) throw Refused("Projektdokument mit ungültigem \"name\".");
    const auto& full_name = name_member->get_ref<const std::string&>();
    const auto slash = full_name.rfind('/');
    // Only the part after the last slash names the project: "a/b/Halle 3" gives "Halle 3". A name
    // without a slash is taken whole.
    std::string name = slash == std::string::npos ? full_name : full_name.substr(slash + 1);

    shared::FieldMap fields;
    // A document without "fields" is accepted: its rows are read as an empty list, its unit is "m"
    // and its update time is empty.
    if (const auto it = document.find("fields"); it != document.end()) {
        if (!it->is_object()) throw Refused("Projektdokument mit ungültigem \"fields\".");
        for (const auto& [key, typed] : it->items()) fields.push_back({key, get_firestore_field(typed)});
    }
    shared::ProjectRecord record;
    // Points into `fields`, which must therefore not change until the rows are parsed.
    const FieldValue* rows = shared::find_member(fields, "rows");
    try {
        record.rows = shared::parse_firestore_rows(rows != nullptr ? *rows : FieldValue::list({}));
    } catch (const shared::ExportError& e) {
        // A row error gets the project's name in front and becomes `Refused`, so the caller meets
        // the same exception type as for a misshapen document. `name` is still needed here, which
        // is why it is moved only in the return.
        throw Refused("Projekt " + name + ": " + e.what());
    }
    record.unit = record_text(fields, "unit", "m");
    record.updated = record_text(fields, "updated", "");
    return {std::move(name), std::move(record)};
}

}  // namespace

FieldValue get_firestore_field(const json& typed_value) {
    if (!typed_value.is_object()) return FieldValue::absent();
    // Presence decides, in this order; the member's value is taken as it is.
    for (const char* kind : {"stringValue", "integerValue", "doubleValue", "booleanValue", "nullValue"}) {
        const auto it = typed_value.find(kind);
        if (it == typed_value.end()) continue;
        // The member's JSON type counts, not the kind's name: {"integerValue": "17"} gives the
        // text "17", not a whole number. The comparison goes through `string_view` because
        // comparing the bare pointers would not compare the characters.
        return std::string_view(kind) == "nullValue" ? FieldValue::absent() : plain_value(*it);
    }
    if (const auto it = typed_value.find("arrayValue"); it != typed_value.end()) {
        shared::FieldList items;
        // An "arrayValue" with "values" missing or of another type gives an empty list, not an
        // absent value. "mapValue" below treats "fields" the same way.
        if (const json* values = member_of_type(*it, "values", json::value_t::array)) {
            for (const auto& e : *values) items.push_back(get_firestore_field(e));
        }
        return FieldValue::list(std::move(items));
    }
    if (const auto it = typed_value.find("mapValue"); it != typed_value.end()) {
        shared::FieldMap members;
        if (const json* fields = member_of_type(*it, "fields", json::value_t::object)) {
            for (const auto& [key, e] : fields->items()) members.push_back({key, get_firestore_field(e)});
        }
        return FieldValue::map(std::move(members));
    }
    return FieldValue::absent();  // timestamps, geographic points, references, bytes
}

std::string decode_project_listing(const json& reply, shared::ProjectMap& into) {
    if (!reply.is_object()) throw Refused("Antwort ist kein JSON-Objekt.");
    // Decoded whole first, stored afterwards: a refused page leaves `into` as it was.
    std::vector<std::pair<std::string, shared::ProjectRecord>> decoded;
    // A page without "documents" is valid and adds nothing; its token is still returned, so a
    // listing can go on past an empty page.
    if (const auto documents = reply.find("documents"); documents != reply.end()) {
        if (!documents->is_array()) throw Refused("Antwort mit ungültigem \"documents\".");
        for (const auto& document : *documents) decoded.push_back(decode_document(document));
    }
    // A project name that is already in the map, from this page or an earlier one, has its record
    // replaced: the later one wins.
    for (auto& [name, record] : decoded) into.insert_or_assign(std::move(name), std::move(record));
    // A token that is not a string is treated like a missing one and gives the empty text, without
    // refusing the page.
    const json* token = member_of_type(reply, "nextPageToken", json::value_t::string);
    return token != nullptr ? token->get<std::string>() : std::string();
}

}  // namespace listing_reference

#include <limits>

#include "cloud/firebase_api.h"
#include "cloud/listing_pages.h"
#include "cloud/reply_json.h"
#include "shared/export_error.h"
#include "shared/units.h"

namespace cloud {
namespace {

using shared::FieldValue;

// A JSON value taken over as it is, without reading any kind from it.
FieldValue plain_value(const json& v) {
    switch (v.type()) {
        case json::value_t::string: return FieldValue::text(v.get<std::string>());
        case json::value_t::boolean: return FieldValue::boolean(v.get<bool>());
        case json::value_t::number_integer: return FieldValue::whole(v.get<std::int64_t>());
        case json::value_t::number_unsigned: {
            const auto u = v.get<std::uint64_t>();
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
            for (const auto& [k, e] : v.items()) members.push_back({k, plain_value(e)});
            return FieldValue::map(std::move(members));
        }
        default: return FieldValue::absent();
    }
}

// `parent[name]` when it is of the wanted JSON type; nullptr when missing or of another type.
const json* member_of_type(const json& parent, const char* name, json::value_t type) {
    if (!parent.is_object()) return nullptr;
    const auto it = parent.find(name);
    return it != parent.end() && it->type() == type ? &*it : nullptr;
}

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

// A decoded "unit" or "updated" as the record's text. A non-empty value of another kind
// is kept as its JSON text, so that an export that stumbles over it can name it.
std::string record_text(const shared::FieldMap& fields, std::string_view name, std::string fallback) {
    const FieldValue* v = shared::find_member(fields, name);
    if (v == nullptr || shared::is_empty(*v)) return fallback;
    if (const auto* text = v->get_if<std::string>()) return *text;
    return field_to_json(*v).dump();
}

std::string project_name_of(const json& document) {
    const auto it = document.find("name");
    if (it == document.end()) throw ServiceError("Projektdokument ohne \"name\".");
    if (!it->is_string()) throw ServiceError("Projektdokument mit ungültigem \"name\".");
    const auto& name = it->get_ref<const std::string&>();
    const auto slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

shared::FieldValue get_firestore_field(const json& fv) {
    if (!fv.is_object()) return FieldValue::absent();
    // Presence decides, in this order; the member's JSON value is taken unchanged.
    for (const char* kind : {"stringValue", "integerValue", "doubleValue", "booleanValue", "nullValue"}) {
        const auto it = fv.find(kind);
        if (it == fv.end()) continue;
        return std::string_view(kind) == "nullValue" ? FieldValue::absent() : plain_value(*it);
    }
    if (const auto it = fv.find("arrayValue"); it != fv.end()) {
        shared::FieldList items;
        if (const json* values = member_of_type(*it, "values", json::value_t::array)) {
            for (const auto& e : *values) items.push_back(get_firestore_field(e));
        }
        return FieldValue::list(std::move(items));
    }
    if (const auto it = fv.find("mapValue"); it != fv.end()) {
        shared::FieldMap members;
        if (const json* fields = member_of_type(*it, "fields", json::value_t::object)) {
            for (const auto& [k, e] : fields->items()) members.push_back({k, get_firestore_field(e)});
        }
        return FieldValue::map(std::move(members));
    }
    // Timestamps, geographic points, references, bytes: no value.
    return FieldValue::absent();
}

void decode_project_listing(const json& reply, shared::ProjectMap& into) {
    require_object(reply);
    const auto docs = reply.find("documents");
    if (docs == reply.end()) return;
    if (!docs->is_array()) throw ServiceError("Antwort mit ungültigem \"documents\".");
    // Decoded first, stored afterwards: a bad document leaves `into` as it was.
    std::vector<std::pair<std::string, shared::ProjectRecord>> decoded;
    for (const auto& document : *docs) {
        if (!document.is_object()) throw ServiceError("Projektdokument ist kein JSON-Objekt.");
        std::string name = project_name_of(document);
        shared::FieldMap fields;
        if (const auto it = document.find("fields"); it != document.end()) {
            if (!it->is_object()) throw ServiceError("Projektdokument mit ungültigem \"fields\".");
            for (const auto& [k, v] : it->items()) fields.push_back({k, get_firestore_field(v)});
        }
        shared::ProjectRecord record;
        const FieldValue* rows = shared::find_member(fields, "rows");
        try {
            record.rows = shared::parse_firestore_rows(rows != nullptr && !shared::is_empty(*rows)
                                                           ? *rows
                                                           : FieldValue::list({}));
        } catch (const shared::ExportError& e) {
            throw ServiceError("Projekt " + name + ": " + e.what());
        }
        record.unit = record_text(fields, "unit", "m");
        record.updated = record_text(fields, "updated", "");
        decoded.emplace_back(std::move(name), std::move(record));
    }
    for (auto& [name, record] : decoded) into.insert_or_assign(std::move(name), std::move(record));
}

namespace {

// Every page of the listing, each fetched by `get(url)`.
template <class Get>
shared::ProjectMap load_pages(const CloudSettings& settings, const std::string& uid, Get&& get) {
    const std::string base = settings.FS_BASE() + "/users/" + uid + "/projects";
    shared::ProjectMap projects;
    ListingPages pages("Der Dokumentenspeicher");
    std::string page_token;
    bool first_page = true;
    for (;;) {
        const std::string url = page_token.empty() ? base : base + "?pageToken=" + percent_encode(page_token);
        json reply;
        try {
            reply = get(url);
        } catch (const HttpError& e) {
            // A user without a project collection.
            if (first_page && e.status() == 404) return {};
            throw;
        }
        first_page = false;
        decode_project_listing(reply, projects);
        const auto next = reply.find("nextPageToken");
        if (next == reply.end() || !next->is_string() || next->get_ref<const std::string&>().empty()) break;
        page_token = next->get<std::string>();
        pages.next(page_token);
    }
    return projects;
}

}  // namespace

shared::ProjectMap load_projects(const CloudSettings& settings, const std::string& uid,
                                 const std::string& token) {
    return load_pages(settings, uid, [&](const std::string& url) {
        return firebase_request(url, std::nullopt, token, kRequestTimeoutSeconds);
    });
}

shared::ProjectMap load_projects(Session& session) {
    return load_pages(session.settings(), session.uid(), [&](const std::string& url) {
        return with_renewal(session, [&](const std::string& token) {
            return firebase_request(url, std::nullopt, token, kRequestTimeoutSeconds);
        });
    });
}

}  // namespace cloud

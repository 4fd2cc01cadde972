#include "shared/field_value.h"

namespace shared {

FieldValue FieldValue::list(FieldList items) { return FieldValue{Variant{std::move(items)}}; }
FieldValue FieldValue::map(FieldMap members) { return FieldValue{Variant{std::move(members)}}; }

const FieldValue* find_member(const FieldMap& map, std::string_view key) {
    for (const auto& m : map) {
        if (m.key == key) return &m.value;
    }
    return nullptr;
}

}  // namespace shared

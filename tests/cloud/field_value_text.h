#pragma once
// A FieldValue written out with its kinds told apart ("1" text, 1 whole, 1.0 floating),
// so that tests compare decoded values by text and show them on failure.

#include <cstdio>
#include <string>

#include "shared/field_value.h"

namespace testing_support {

inline std::string describe(const shared::FieldValue& v) {
    if (const auto* t = v.get_if<std::string>()) return "\"" + *t + "\"";
    if (const auto* w = v.get_if<std::int64_t>()) return std::to_string(*w);
    if (const auto* d = v.get_if<double>()) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", *d);
        std::string s = buf;
        if (s.find_first_of(".en") == std::string::npos) s += ".0";
        return s;
    }
    if (const auto* b = v.get_if<bool>()) return *b ? "true" : "false";
    if (const auto* list = v.get_if<shared::FieldList>()) {
        std::string s = "[";
        for (const auto& e : *list) s += (s.size() > 1 ? ", " : "") + describe(e);
        return s + "]";
    }
    if (const auto* map = v.get_if<shared::FieldMap>()) {
        std::string s = "{";
        for (const auto& e : *map) s += (s.size() > 1 ? ", \"" : "\"") + e.key + "\": " + describe(e.value);
        return s + "}";
    }
    return "absent";
}

}  // namespace testing_support

/*
 * Serialises a JSON value into pure ASCII text, with ", " and ": " as separators and object
 * members in their stored order. write_value recurses through arrays and objects, appending to one
 * shared string, and sends both texts and keys through write_string for escaping. Content that
 * JSON cannot carry raises ServiceError, so the caller never receives a partly written body.
 */
#include "cloud/json_body.h"

#include <cmath>
#include <cstdio>

#include "cloud/cloud_error.h"
#include "cloud/unicode_text.h"

namespace cloud {
namespace {

void append_escape(std::string& out, unsigned unit) {
    char buf[16];  // "\\uXXXX": units never exceed four hex digits
    std::snprintf(buf, sizeof buf, "\\u%04x", unit);
    out += buf;
}

void write_string(std::string& out, const std::string& s) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            switch (b0) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    // Control characters without a short form must be escaped in JSON; 0x7f is not
                    // among them and passes unchanged.
                    if (b0 < 0x20) {
                        append_escape(out, b0);
                    } else {
                        out += static_cast<char>(b0);
                    }
            }
            ++i;
            continue;
        }
        const Utf8Sequence seq = read_utf8(s, i);
        // Length 0 marks an invalid sequence. Going on would leave i where it is and loop forever.
        if (seq.length == 0) throw ServiceError("Die Anfrage enthält einen Text, der kein gültiges UTF-8 ist.");
        const char32_t cp = seq.code_point;
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            append_escape(out, 0xD800 + (v >> 10));
            append_escape(out, 0xDC00 + (v & 0x3FF));
        } else {
            append_escape(out, cp);
        }
        i += seq.length;
    }
    out += '"';
}

void write_value(std::string& out, const nlohmann::ordered_json& v) {
    using value_t = nlohmann::ordered_json::value_t;
    switch (v.type()) {
        case value_t::null:
        case value_t::discarded: out += "null"; return;
        case value_t::boolean: out += v.get<bool>() ? "true" : "false"; return;
        case value_t::number_float:
            // dump() would silently write NaN or infinity as null, so they are refused first.
            if (!std::isfinite(v.get<double>())) {
                throw ServiceError("Die Anfrage enthält eine Zahl, die JSON nicht darstellen kann.");
            }
            out += v.dump();
            return;
        case value_t::number_integer:
        case value_t::number_unsigned: out += v.dump(); return;
        case value_t::string: write_string(out, v.get_ref<const std::string&>()); return;
        case value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : v) {
                if (!first) out += ", ";
                first = false;
                write_value(out, element);
            }
            out += ']';
            return;
        }
        case value_t::object: {
            out += '{';
            bool first = true;
            for (const auto& [key, member] : v.items()) {
                if (!first) out += ", ";
                first = false;
                // Keys follow the same rules as texts, so invalid UTF-8 in a key also throws.
                write_string(out, key);
                out += ": ";
                write_value(out, member);
            }
            out += '}';
            return;
        }
        case value_t::binary: throw ServiceError("Die Anfrage enthält Binärdaten, die JSON nicht darstellen kann.");
    }
}

}  // namespace

std::string write_json_body(const nlohmann::ordered_json& value) {
    std::string out;
    write_value(out, value);
    return out;
}

}  // namespace cloud

/*
 * Compares two replies by form and returns one readable line for each difference, so an empty
 * result means they agree. reply_differences checks status and media type, then sends JSON and
 * text bodies through the recursive shape_differences, while other media are compared by byte
 * count. On request it also compares header names, which service_header_names reduces to a sorted
 * set, and the keys of the hash header. The functions share no changing state.
 */
#include "reply_shape.h"

#include <algorithm>
#include <set>

namespace contract {
namespace {

// What HTTP or a server framework adds, not the service: express adds x-powered-by and a
// weak ETag to every JSON reply, httplib none of either.
const std::set<std::string> kTransportHeaders = {"date",           "connection",        "keep-alive",
                                                 "content-length", "transfer-encoding", "x-powered-by"};

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const auto& n : names) text += (text.empty() ? "" : ", ") + n;
    return "[" + text + "]";
}

// The keys of "crc32c=...,md5=...".
std::vector<std::string> hash_keys(const std::string& value) {
    // Keys keep their order, so the same keys in another order count as different.
    std::vector<std::string> keys;
    std::size_t start = 0;
    for (;;) {
        const auto comma = value.find(',', start);
        const std::string part = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // Cutting at the first '=' drops the value together with its base64 padding:
        // "crc32c=AAAAAA==,md5=BBBB" gives "crc32c" and "md5". A part without '=' is kept whole,
        // and an empty value yields one empty key.
        keys.push_back(part.substr(0, part.find('=')));
        if (comma == std::string::npos) return keys;
        start = comma + 1;
    }
}

json parsed_or_text(const std::string& body) {
    // With exceptions off, nlohmann's parser returns a discarded value for bad input, the empty
    // body included. The fixed string put in its place makes two texts agree whatever they say,
    // while a text against an object shows as "string expected, object sent".
    const json value = json::parse(body, nullptr, false);
    return value.is_discarded() ? json("<not JSON>") : value;
}

}  // namespace

std::string json_kind(const json& value) {
    switch (value.type()) {
        case json::value_t::object: return "object";
        case json::value_t::array: return "array";
        case json::value_t::string: return "string";
        case json::value_t::boolean: return "boolean";
        case json::value_t::null: return "null";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "number";
        default: return "other";
    }
}

std::vector<std::string> shape_differences(const json& expected, const json& actual, const std::string& where) {
    std::vector<std::string> out;
    // A wrong kind ends the comparison here, so an object sent for an array gives one line instead
    // of one for each thing below it.
    if (json_kind(expected) != json_kind(actual)) {
        out.push_back(where + ": " + json_kind(expected) + " expected, " + json_kind(actual) + " sent");
        return out;
    }
    const auto add = [&](std::vector<std::string> more) { out.insert(out.end(), more.begin(), more.end()); };
    if (expected.is_object()) {
        for (const auto& [name, value] : expected.items()) {
            if (!actual.contains(name)) {
                out.push_back(where + "." + name + ": missing");
            } else {
                add(shape_differences(value, actual.at(name), where + "." + name));
            }
        }
        // The second pass looks only for names that `expected` lacks; the members in common were
        // compared above and would otherwise be listed twice.
        for (const auto& [name, value] : actual.items()) {
            if (!expected.contains(name)) out.push_back(where + "." + name + ": not sent by the service");
        }
    } else if (expected.is_array()) {
        if (expected.size() != actual.size()) {
            out.push_back(where + ": " + std::to_string(expected.size()) + " elements expected, " +
                          std::to_string(actual.size()) + " sent");
        }
        // After a difference in length, the elements both sides have are still compared: [1, 2]
        // against [1] gives the length line alone, since element 0 agrees.
        for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
            add(shape_differences(expected[i], actual[i], where + "[" + std::to_string(i) + "]"));
        }
    }
    return out;
}

std::vector<std::string> service_header_names(const testing_support::RawReply& reply) {
    // The set sorts the names and merges repeated ones, so neither header order nor repetition
    // counts. The lookup is exact, so names must arrive in lower case to be recognised as
    // transport headers.
    std::set<std::string> names;
    for (const auto& [name, value] : reply.headers) {
        if (!value.empty() && kTransportHeaders.count(name) == 0) names.insert(name);
    }
    return {names.begin(), names.end()};
}

std::vector<std::string> reply_differences(const testing_support::RawReply& expected,
                                           const testing_support::RawReply& actual, bool headers) {
    std::vector<std::string> out;
    if (expected.status != actual.status) {
        out.push_back("status " + std::to_string(expected.status) + " expected, " + std::to_string(actual.status) +
                      " sent");
    }
    if (expected.media_type() != actual.media_type()) {
        out.push_back("media type " + expected.media_type() + " expected, " + actual.media_type() + " sent");
    }
    // The expected side alone decides how bodies are compared. A reply without a media type is
    // treated like JSON or text.
    const bool media = !expected.media_type().empty() && expected.media_type() != "application/json" &&
                       expected.media_type() != "text/plain";
    if (!media) {
        const auto body = shape_differences(parsed_or_text(expected.body), parsed_or_text(actual.body));
        out.insert(out.end(), body.begin(), body.end());
    } else if (expected.body.size() != actual.body.size()) {
        // The same object, so the same bytes: a range cut otherwise shows here.
        out.push_back(std::to_string(expected.body.size()) + " body bytes expected, " +
                      std::to_string(actual.body.size()) + " sent");
    }
    if (headers) {
        const auto want = service_header_names(expected), got = service_header_names(actual);
        if (want != got) out.push_back("headers " + joined(want) + " expected, " + joined(got) + " sent");
        const std::string* want_hash = expected.header("x-goog-hash");
        const std::string* got_hash = actual.header("x-goog-hash");
        // The keys are compared only when both sides send the header; a hash on one side alone
        // already shows in the names above.
        if (want_hash && got_hash && hash_keys(*want_hash) != hash_keys(*got_hash)) {
            out.push_back("x-goog-hash " + *want_hash + " expected in form, " + *got_hash + " sent");
        }
    }
    return out;
}

}  // namespace contract

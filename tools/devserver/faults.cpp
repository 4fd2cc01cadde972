/*
 * Turns JSON fault specs into Fault values and hands them out to requests. FaultTable::add parses
 * a whole spec through parse_fault before it touches the list; take then walks the list in the
 * order of adding, picks the first match with uses left and counts it down. The list and its
 * counters are shared, so the table's methods hold the mutex while they use them. The JSON each
 * fault came from is kept beside the parsed fields, and to_json reports from it.
 */
#include "faults.h"

#include <stdexcept>

namespace devserver {

// Both tests must pass. An empty path without regex is a prefix of everything, and a raw path
// shorter than the prefix never matches.
bool Fault::matches(const std::string& raw_path, const std::string& raw_query) const {
    if (!query.empty() && raw_query.find(query) == std::string::npos) return false;
    // regex_search finds the pattern anywhere in the path, so a pattern meant for the start needs
    // its own ^.
    if (compiled) return std::regex_search(raw_path, *compiled);
    return raw_path.compare(0, path.size(), path) == 0;
}

namespace {

// The fallback is for an absent member only; a present one of the wrong kind or range throws. The
// upper bound of 1'000'000'000 lets the value fit an int. An unsigned number too large for long
// long turns negative in the conversion and is refused too.
int non_negative_int(const nlohmann::ordered_json& spec, const char* name, int fallback) {
    const auto it = spec.find(name);
    if (it == spec.end()) return fallback;
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1'000'000'000) {
        throw std::invalid_argument(std::string("\"") + name + "\" must be a whole number >= 0");
    }
    return it->get<int>();
}

}  // namespace

Fault parse_fault(const nlohmann::ordered_json& spec) {
    if (!spec.is_object()) throw std::invalid_argument("a fault must be a JSON object");
    Fault f;
    f.source = spec;
    const auto path = spec.find("path");
    if (path == spec.end() || !path->is_string()) throw std::invalid_argument("\"path\" (text) is required");
    f.path = path->get<std::string>();
    f.regex = spec.value("regex", false);
    if (const auto query = spec.find("query"); query != spec.end()) {
        if (!query->is_string()) throw std::invalid_argument("\"query\" must be a text");
        f.query = query->get<std::string>();
    }
    // Compiled once here, so a bad pattern fails when the fault is added and not when a request
    // comes in.
    if (f.regex) {
        try {
            f.compiled.emplace(f.path, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            throw std::invalid_argument(std::string("\"path\" is no valid regex: ") + e.what());
        }
    }
    // -1 stands for no limit and is never counted down. A given 0 is valid and makes a fault that
    // take skips.
    if (const auto times = spec.find("times"); times != spec.end()) {
        if (times->is_string() && times->get<std::string>() == "always") {
            f.times = -1;
        } else {
            f.times = non_negative_int(spec, "times", -1);
        }
    }
    f.delay_ms = non_negative_int(spec, "delay_ms", 0);
    // Set only when the member is there, so that an explicit 0 stays distinct from none, as with
    // the byte offsets below.
    if (spec.contains("status")) f.status = non_negative_int(spec, "status", 200);
    if (const auto body = spec.find("body"); body != spec.end()) {
        if (!body->is_string()) throw std::invalid_argument("\"body\" must be a text");
        f.body = body->get<std::string>();
    }
    f.content_type = spec.value("content_type", std::string("application/json"));
    if (const auto headers = spec.find("headers"); headers != spec.end()) {
        if (!headers->is_object()) throw std::invalid_argument("\"headers\" must be an object of texts");
        for (const auto& [name, value] : headers->items()) {
            if (!value.is_string()) throw std::invalid_argument("\"headers\" must be an object of texts");
            f.headers.emplace_back(name, value.get<std::string>());
        }
    }
    f.not_json = spec.value("not_json", false);
    if (spec.contains("stall_after_bytes")) f.stall_after_bytes = non_negative_int(spec, "stall_after_bytes", 0);
    f.stall_ms = non_negative_int(spec, "stall_ms", 0);
    if (spec.contains("drop_after_bytes")) f.drop_after_bytes = non_negative_int(spec, "drop_after_bytes", 0);
    f.trickle_bytes = non_negative_int(spec, "trickle_bytes", 0);
    f.trickle_interval_ms = non_negative_int(spec, "trickle_interval_ms", 0);
    f.chunked = spec.value("chunked", false);
    f.rate_bytes_per_s = non_negative_int(spec, "rate_bytes_per_s", 0);
    if (const auto count = spec.find("item_count"); count != spec.end()) {
        if (count->is_string() && count->get<std::string>() == "endless") {
            // Only a number held as unsigned passes: 0 gives an empty array, while -1 or 2.5 is
            // refused. The limit of non_negative_int does not apply here.
            f.endless_items = true;
        } else if (count->is_number_unsigned()) {
            f.item_count = count->get<std::uint64_t>();
        } else {
            throw std::invalid_argument("\"item_count\" must be a whole number >= 0 or \"endless\"");
        }
    }
    if (const auto item = spec.find("item"); item != spec.end()) {
        // The text itself must parse as JSON: "0" or "{\"a\":1}" passes, "abc" does not. It is
        // kept as text, unparsed.
        if (!item->is_string() || item->get<std::string>().empty() ||
            !nlohmann::ordered_json::accept(item->get<std::string>())) {
            throw std::invalid_argument("\"item\" must be the JSON text of one value");
        }
        f.item = item->get<std::string>();
    }
    if (const auto member = spec.find("item_member"); member != spec.end()) {
        // Letters alone need no escaping inside a JSON string.
        if (!member->is_string() || member->get<std::string>().empty() ||
            member->get<std::string>().find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ") !=
                std::string::npos) {
            throw std::invalid_argument("\"item_member\" must be a name of letters");
        }
        f.item_member = member->get<std::string>();
    }
    if (const auto token = spec.find("next_page_token"); token != spec.end()) {
        if (!token->is_string()) throw std::invalid_argument("\"next_page_token\" must be a text");
        f.next_page_token = token->get<std::string>();
    }
    if (spec.contains("corrupt_byte")) f.corrupt_byte = non_negative_int(spec, "corrupt_byte", 0);
    f.ignore_range = spec.value("ignore_range", false);
    if (f.body && (f.item_count || f.endless_items)) {
        throw std::invalid_argument("\"body\" and \"item_count\" exclude each other");
    }
    return f;
}

void FaultTable::add(const nlohmann::ordered_json& spec) {
    // Parsed in full before the lock is taken: if the third of three faults is bad, the exception
    // leaves the table as it was.
    std::vector<Fault> parsed;
    if (spec.is_array()) {
        for (const auto& one : spec) parsed.push_back(parse_fault(one));
    } else {
        parsed.push_back(parse_fault(spec));
    }
    std::lock_guard lock(mutex_);
    for (auto& f : parsed) faults_.push_back(std::move(f));
}

void FaultTable::clear() {
    std::lock_guard lock(mutex_);
    faults_.clear();
}

std::optional<Fault> FaultTable::take(const std::string& raw_path, const std::string& raw_query) {
    std::lock_guard lock(mutex_);
    for (auto& f : faults_) {
        // Spent faults stay in the list but are passed over, so a later match gets its turn. With
        // "times": 2 the count goes 2, 1, 0, and the third request falls through to the next
        // match.
        if (f.times == 0 || !f.matches(raw_path, raw_query)) continue;
        if (f.times > 0) --f.times;
        // A copy, so the caller can use it after the lock is gone, even if clear empties the
        // table.
        return f;
    }
    return std::nullopt;
}

nlohmann::ordered_json FaultTable::to_json() const {
    std::lock_guard lock(mutex_);
    auto out = nlohmann::ordered_json::array();
    for (const auto& f : faults_) {
        // The spec as given, "times" included; uses_left shows the current count beside it, down
        // to 0 for a spent fault.
        auto entry = f.source;
        entry["uses_left"] = f.times < 0 ? nlohmann::ordered_json("always") : nlohmann::ordered_json(f.times);
        out.push_back(std::move(entry));
    }
    return out;
}

}  // namespace devserver

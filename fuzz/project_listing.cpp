// A reply of the project listing, as the document store sends it: decoded into projects
// straight from its text, compared field by field with the reference decoder on nlohmann's
// parsed tree (tests/reference), and each project and the whole map rendered as text
// report and CSV in every unit, in the standard and the RC ID format.
//
// Expected failures are the documented ones: ServiceError while reading and decoding,
// ExportError while rendering. Anything else escapes and counts as a crash.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/cloud_error.h"
#include "cloud/listing_reader.h"
#include "cloud/reply_json.h"
#include "fuzz_check.h"
#include "record_difference.h"
#include "shared/csv_export.h"
#include "shared/export_error.h"
#include "shared/text_report.h"
#include "tree_listing_decoder.h"

namespace {

constexpr std::string_view kUnits[] = {"m", "cm", "mm"};

const shared::RcMapping kMapping = {
    {101, "36h11:01A"}, {102, "36h11:01B"}, {131, "36h11:0FF"}, {-7, "36h11:-05"}, {0, "36h11:000"}};

std::tm export_time() {
    std::tm t{};
    t.tm_year = 125;
    t.tm_mon = 2;
    t.tm_mday = 1;
    t.tm_hour = 10;
    t.tm_min = 5;
    return t;
}

// The field count of every record of a CSV text, or none where a field is quoted wrongly
// or holds a quote, ";" or line break without being quoted.
std::optional<std::vector<std::size_t>> csv_field_counts(std::string_view text) {
    std::vector<std::size_t> counts;
    std::size_t fields = 1;
    std::size_t i = 0;
    for (;;) {
        if (i < text.size() && text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return std::nullopt;  // no closing quote
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            while (i < text.size() && text[i] != ';' && text[i] != '\n') {
                if (text[i] == '"' || text[i] == '\r') return std::nullopt;
                ++i;
            }
        }
        if (i == text.size()) {
            counts.push_back(fields);
            return counts;
        }
        if (text[i] == ';') {
            ++fields;
        } else if (text[i] == '\n') {
            counts.push_back(fields);
            fields = 1;
        } else {
            return std::nullopt;  // text after a closing quote
        }
        ++i;
    }
}

bool has_line_break(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// One project alone, as the window exports it: below the comment line, one record for the
// heading and one per point, all with the heading's number of fields.
void check_csv_shape(const std::string& csv, const std::string& name, const shared::ProjectRecord& record) {
    // The comment line is written as it is; only a single-line one can be skipped safely.
    if (has_line_break(name) || has_line_break(record.unit)) return;
    const auto first_break = csv.find('\n');
    FUZZ_CHECK(first_break != std::string::npos);
    const auto counts = csv_field_counts(std::string_view(csv).substr(first_break + 1));
    FUZZ_CHECK(counts.has_value());
    FUZZ_CHECK(counts->size() == record.rows.size() + 1);
    for (std::size_t c : *counts) FUZZ_CHECK(c == counts->front());
}

// Every unit and ID format, both formats. Whether an export fails, and with which message,
// depends on the stored data only: the unit and ID format chosen do not change it.
void render(const shared::ProjectMap& projects, const shared::ProjectRecord* single, const std::string& single_name) {
    static const std::tm when = export_time();
    std::optional<std::string> txt_failure, csv_failure;
    bool first = true;
    for (const shared::RcMapping* mapping : {static_cast<const shared::RcMapping*>(nullptr), &kMapping}) {
        for (std::string_view unit : kUnits) {
            std::optional<std::string> txt_error, csv_error;
            try {
                const std::string txt = shared::build_txt_content_at(when, "fuzz", projects, unit, mapping);
                FUZZ_CHECK(!txt.empty() && txt.back() != '\n');
            } catch (const shared::ExportError& e) {
                txt_error = e.what();
            }
            try {
                const std::string csv = shared::build_csv_content(projects, unit, mapping);
                FUZZ_CHECK(!csv.empty() && csv.back() != '\n');
                if (single != nullptr) check_csv_shape(csv, single_name, *single);
            } catch (const shared::ExportError& e) {
                csv_error = e.what();
            }
            if (first) {
                txt_failure = txt_error;
                csv_failure = csv_error;
                first = false;
            }
            FUZZ_CHECK(txt_error == txt_failure);
            FUZZ_CHECK(csv_error == csv_failure);
        }
    }
}

// An infinity from a number beyond the double range is written back as null.
bool has_non_finite(const cloud::json& v) {
    if (v.is_number_float()) return !std::isfinite(v.get<double>());
    if (v.is_structured()) {
        for (const auto& e : v) {
            if (has_non_finite(e)) return true;
        }
    }
    return false;
}

shared::ProjectMap with_earlier_page() {
    // A project from an earlier page, which a failing page must leave alone.
    shared::ProjectMap projects;
    shared::ProjectRecord earlier;
    earlier.unit = "cm";
    projects.insert_or_assign("Vorige Seite", earlier);
    return projects;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string body(reinterpret_cast<const char*>(data), size);

    // The reply read as the program reads it: once, straight into records.
    shared::ProjectMap projects = with_earlier_page();
    std::optional<std::string> failure;
    std::string next_page;
    try {
        next_page = cloud::decode_listing_page(body, projects);
    } catch (const cloud::ServiceError& e) {
        FUZZ_CHECK(projects.size() == 1 && projects.find("Vorige Seite") != nullptr);
        failure = e.what();
    }

    // The same reply parsed by nlohmann and decoded from the tree by the reference:
    // accepted and refused alike, with the same message, and decoded alike, field by field
    // (where a key repeats, its last value counts).
    shared::ProjectMap expected = with_earlier_page();
    std::optional<std::string> expected_failure;
    std::string expected_next_page;
    bool comparable = true;
    try {
        const cloud::json tree = cloud::parse_reply_json(body);
        comparable = !has_non_finite(tree);
        expected_next_page = listing_reference::decode_project_listing(tree, expected);
    } catch (const cloud::ServiceError& e) {
        expected_failure = e.what();
    } catch (const listing_reference::Refused& e) {
        expected_failure = e.what();
    }
    // The tree parser takes a NUL byte for the end of the reply; the program's reader
    // refuses one anywhere, as JSON does.
    if (body.find('\0') != std::string::npos) {
        FUZZ_CHECK(failure.has_value());
        comparable = false;
    }
    if (comparable) {
        if (failure != expected_failure) {
            std::fprintf(stderr, "Lesen: %s\nReferenz: %s\n", failure.value_or("angenommen").c_str(),
                         expected_failure.value_or("angenommen").c_str());
        }
        FUZZ_CHECK(failure == expected_failure);
        if (!failure) {
            const auto difference = listing_reference::first_difference(projects, expected);
            if (difference) std::fprintf(stderr, "Abweichung: %s\n", difference->c_str());
            FUZZ_CHECK(!difference);
            FUZZ_CHECK(next_page == expected_next_page);
        }
    }
    if (failure) return 0;

    for (const auto& [name, record] : projects) {
        shared::ProjectMap single;
        single.insert_or_assign(name, record);
        render(single, &record, name);
    }
    if (projects.size() > 1) render(projects, nullptr, {});
    return 0;
}

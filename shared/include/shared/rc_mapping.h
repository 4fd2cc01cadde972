#pragma once
// Standard point IDs and their RealityCapture marker labels.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace shared {

// Standard ID -> label such as "36h11:01A". Empty when no mapping file could be read.
using RcMapping = std::unordered_map<std::int64_t, std::string>;

// "rc_to_standard_mapping.json" in "36h11 rc" below the base folder, read once and
// cached while it yields entries. Never fails, never reports.
RcMapping load_rc_mapping();

// Where load_rc_mapping looks; the executable's folder unless set. Tests point it
// at a fixture folder. Setting it also empties the cache.
void set_base_folder(std::filesystem::path folder);
std::filesystem::path base_folder();

// Reads one mapping file with the rules of load_rc_mapping, bypassing the cache.
RcMapping read_rc_mapping_file(const std::filesystem::path& file);

// The same rules applied to the file's content, already read.
RcMapping parse_rc_mapping_bytes(std::string_view bytes);

// A text holding, after blanks at its ends, an optional sign and decimal digits only.
std::optional<std::int64_t> read_whole_number(std::string_view text);

// The label of `std_id_str` in `rc_mapping` (nullptr: no mapping), or the ID unchanged.
std::string fmt_id(const std::string& std_id_str, const RcMapping* rc_mapping = nullptr);

// fmt_id without a copy, for the exports' row loops. The view refers to `std_id_str`
// or to a label inside `rc_mapping`.
std::string_view fmt_id_view(const std::string& std_id_str, const RcMapping* rc_mapping);

}  // namespace shared

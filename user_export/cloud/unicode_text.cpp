/*
 * Lower-cases and trims UTF-8 text by Unicode rules without losing bytes that are not valid UTF-8.
 * Both public text functions decode into a vector of Units, work on those and encode the result
 * again; an invalid byte becomes a Unit of its own and is written back unchanged. Case and white
 * space come from lookup tables, while capital sigma also depends on its neighbours.
 */
#include "cloud/unicode_text.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "shared/utf8.h"

namespace cloud {
namespace {

// Both ends are included, and delta is added to a code point to lower it. A run from 0x41 to 0x5A
// with delta 32 and stride 1 would turn 0x41 into 0x61.
struct LowerRun {
    char32_t first, last;
    std::int32_t delta;
    std::uint8_t stride;  // 1: every code point of the run, 2: every second one
};
struct MultiLower {
    char32_t from;
    char32_t to[3];  // unused places are 0
};
struct CodeRange {
    char32_t first, last;
};

#include "cloud/unicode_tables.inc"

// A decoded unit of the text: a code point, or a byte that is not valid UTF-8.
struct Unit {
    char32_t cp;
    bool valid;
};

std::vector<Unit> decode(std::string_view s) {
    std::vector<Unit> out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const Utf8Sequence seq = read_utf8(s, i);
        if (seq.length > 0) {
            out.push_back({seq.code_point, true});
            i += seq.length;
        } else {
            // The cast keeps bytes from 0x80 up positive where char is signed. Advancing by a
            // single byte lets decoding resume at the next possible lead byte.
            out.push_back({static_cast<unsigned char>(s[i]), false});
            ++i;
        }
    }
    return out;
}

void append_unit(std::string& out, Unit u) {
    if (u.valid) {
        append_utf8(out, u.cp);
    } else {
        out += static_cast<char>(u.cp);
    }
}

template <std::size_t N>
bool in_ranges(const CodeRange (&ranges)[N], char32_t cp) {
    // Finds the first range starting after cp, so only the one before it can hold cp. This needs
    // ranges sorted by `first` that do not overlap.
    auto it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                               [](char32_t c, const CodeRange& r) { return c < r.first; });
    return it != std::begin(ranges) && cp <= std::prev(it)->last;
}

bool is_space(Unit u) { return u.valid && in_ranges(kWhiteSpace, u.cp); }
bool is_cased(Unit u) { return u.valid && in_ranges(kCased, u.cp); }
bool is_case_ignorable(Unit u) { return u.valid && in_ranges(kCaseIgnorable, u.cp); }

char32_t simple_lower(char32_t cp) {
    auto it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), cp,
                               [](char32_t c, const LowerRun& r) { return c < r.first; });
    if (it == std::begin(kLowerRuns)) return cp;
    const LowerRun& run = *std::prev(it);
    // With stride 2 only even distances from `first` are mapped: in a run starting at 0x100, 0x102
    // changes and 0x101 stays.
    if (cp > run.last || (cp - run.first) % run.stride != 0) return cp;
    // Signed arithmetic, because delta may be negative.
    return static_cast<char32_t>(static_cast<std::int32_t>(cp) + run.delta);
}

// Capital sigma is final when a cased letter precedes it and none follows,
// case-ignorable characters (apostrophes, combining marks, ...) skipped both ways.
bool is_final_sigma(const std::vector<Unit>& units, std::size_t at) {
    std::size_t j = at;
    while (j > 0 && is_case_ignorable(units[j - 1])) --j;
    if (j == 0 || !is_cased(units[j - 1])) return false;
    std::size_t k = at + 1;
    while (k < units.size() && is_case_ignorable(units[k])) ++k;
    return k == units.size() || !is_cased(units[k]);
}

}  // namespace

// Picks the shortest form by value: U+00E4 gives 0xC3 0xA4. The range is not checked, so cp has to
// be a valid code point.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

Utf8Sequence read_utf8(std::string_view text, std::size_t at) {
    const std::size_t length = shared::utf8::sequence_length(text, at);
    // Length 0 tells the caller that no well-formed sequence starts here; decode() then takes the
    // byte raw.
    if (length == 0) return {0, 0};
    // Well-formed: the lead byte's payload bits, then six from each continuation byte.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // The mask is indexed by sequence length. For E2 82 AC the lead byte leaves 2, then 0x82, then
    // 0x20AC.
    char32_t cp = static_cast<unsigned char>(text[at]) & kLeadBits[length];
    for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return {cp, length};
}

std::string trim_unicode_space(std::string_view text) {
    const std::vector<Unit> units = decode(text);
    // Text of white space alone makes the two bounds meet, which gives an empty string.
    std::size_t begin = 0, end = units.size();
    while (begin < end && is_space(units[begin])) ++begin;
    while (end > begin && is_space(units[end - 1])) --end;
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = begin; i < end; ++i) append_unit(out, units[i]);
    return out;
}

std::string to_lower_unicode(std::string_view text) {
    constexpr char32_t kCapitalSigma = 0x3A3, kFinalSigma = 0x3C2;
    const std::vector<Unit> units = decode(text);
    std::string out;
    out.reserve(text.size() + 2);
    for (std::size_t i = 0; i < units.size(); ++i) {
        const Unit u = units[i];
        if (!u.valid) {
            append_unit(out, u);
            continue;
        }
        // Tested before the tables, which see one code point without its neighbours and so cannot
        // choose between the two small sigmas.
        if (u.cp == kCapitalSigma && is_final_sigma(units, i)) {
            append_utf8(out, kFinalSigma);
            continue;
        }
        // Mappings to several code points take precedence; simple_lower() can only return one.
        auto multi = std::find_if(std::begin(kMultiLower), std::end(kMultiLower),
                                  [&](const MultiLower& m) { return m.from == u.cp; });
        if (multi != std::end(kMultiLower)) {
            for (char32_t c : multi->to) {
                if (c != 0) append_utf8(out, c);
            }
            continue;
        }
        append_utf8(out, simple_lower(u.cp));
    }
    return out;
}

}  // namespace cloud

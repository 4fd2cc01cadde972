/*
 * Turns a Range header into at most one span of bytes. Each comma-separated item is resolved
 * against the body's size and dropped if it cannot be met; the rest are sorted by start and
 * merged. The merged span that stands earliest in the header is returned, and none means no usable
 * range was found.
 */
#include "byte_range.h"

#include <algorithm>
#include <vector>

namespace devserver {
namespace {

// JavaScript's parseInt(text, 10): optional blanks and sign, then the leading digits;
// none when no digit follows.
std::optional<std::int64_t> leading_integer(const std::string& text) {
    std::size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string::npos) return std::nullopt;
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
    std::int64_t value = 0;
    std::size_t digits = 0;
    // Eighteen digits at most keep the value below 10^18, well within 64 bits. Reading stops at
    // the first other character, so "12abc" gives 12.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 18; ++at, ++digits) {
        value = value * 10 + (text[at] - '0');
    }
    if (digits == 0) return std::nullopt;
    return negative ? -value : value;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Both ends are inclusive, and signed so that a suffix longer than the body shows as a negative
// start.
struct RangeSpan {
    std::int64_t first, last;
    std::size_t order;  // place in the header
};

}  // namespace

std::optional<ByteRange> requested_range(const std::string& header, std::uint64_t size) {
    const std::size_t equals = header.find('=');
    if (header.empty() || equals == std::string::npos || header.compare(0, equals, "bytes") != 0) {
        return std::nullopt;
    }
    const auto length = static_cast<std::int64_t>(size);
    std::vector<RangeSpan> spans;
    const std::vector<std::string> items = split(header.substr(equals + 1), ',');
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::vector<std::string> ends = split(items[i], '-');
        std::optional<std::int64_t> first = leading_integer(ends[0]);
        std::optional<std::int64_t> last = ends.size() > 1 ? leading_integer(ends[1]) : std::nullopt;
        if (!first) {  // "-n": the last n bytes
            if (!last) continue;
            // For "-5" and a body of 100 bytes, the split gives an empty start and "5", so the
            // range is 95 to 99.
            first = length - *last;
            last = length - 1;
        } else if (!last) {  // "n-": from n to the end
            last = length - 1;
        }
        last = std::min(*last, length - 1);
        // Drops a start past the end, a reversed range and a suffix longer than the body: "-500"
        // of 100 bytes starts at -400. An empty body has its last byte at -1, so no range
        // survives.
        if (*first > *last || *first < 0) continue;
        spans.push_back({*first, *last, i});
    }
    if (spans.empty()) return std::nullopt;
    // Overlapping and adjacent ranges become one; as range-parser does, a range that extends
    // another lends it its place in the header when that comes earlier.
    std::stable_sort(spans.begin(), spans.end(),
                     [](const RangeSpan& a, const RangeSpan& b) { return a.first < b.first; });
    std::vector<RangeSpan> merged = {spans.front()};
    for (std::size_t i = 1; i < spans.size(); ++i) {
        RangeSpan& current = merged.back();
        // The + 1 joins neighbours with no byte between them: 0-4 and 5-9 become 0-9, while 0-4
        // and 6-9 stay apart.
        if (spans[i].first > current.last + 1) {
            merged.push_back(spans[i]);
        } else if (spans[i].last > current.last) {
            current.last = spans[i].last;
            current.order = std::min(current.order, spans[i].order);
        }
    }
    // Sorting by start lost the header's order, so it is restored through `order`:
    // "bytes=50-60,0-9" sends 50-60.
    const auto first_in_header = std::min_element(
        merged.begin(), merged.end(), [](const RangeSpan& a, const RangeSpan& b) { return a.order < b.order; });
    return ByteRange{static_cast<std::uint64_t>(first_in_header->first),
                     static_cast<std::uint64_t>(first_in_header->last)};
}

}  // namespace devserver

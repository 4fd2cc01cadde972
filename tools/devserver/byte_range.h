#pragma once
// The "Range" header of a media download, read as the storage emulator reads it
// (express's req.range with {combine: true}, on the npm package range-parser 1.2.1).

#include <cstdint>
#include <optional>
#include <string>

namespace devserver {

struct ByteRange {
    std::uint64_t first = 0;
    std::uint64_t last = 0;  // inclusive
};

// The one range to send of a body of `size` bytes, or none when the whole body goes out
// with status 200: no header, a header that is no byte range, or one that no byte of
// the body satisfies (a start past the end). A last byte past the end is cut to the end;
// of several ranges, the first after merging overlapping ones is sent.
std::optional<ByteRange> requested_range(const std::string& header, std::uint64_t size);

}  // namespace devserver

/*
 * Builds the JSON text of a synthetic project listing in one growing string, formatting each
 * project's head, points and tail through a single stack buffer. The fixed seed makes one build
 * produce the same bytes for the same arguments on each run.
 */
#include "listing_maker.h"

#include <cstdio>
#include <random>

namespace listing_maker {

std::string make_listing(int projects, int points) {
    std::mt19937 engine(7);
    // engine() gives 0 to 2^32 - 1, so the quotient stays below 1: between(90, 130) with a draw of
    // 2147483648 gives 110.
    const auto between = [&](double low, double high) { return low + (high - low) * (engine() / 4294967296.0); };
    std::string out = "{\"documents\": [";
    // snprintf cuts off what does not fit, so a longer record needs a larger buffer.
    char buf[512];
    for (int p = 0; p < projects; ++p) {
        if (p > 0) out += ", ";
        std::snprintf(buf, sizeof buf,
                      "{\"name\": \"Baustelle %02d\", \"fields\": {\"rows\": {\"arrayValue\": {\"values\": [", p + 1);
        out += buf;
        for (int i = 0; i < points; ++i) {
            std::snprintf(
                buf, sizeof buf,
                "%s{\"mapValue\": {\"fields\": {\"id\": {\"integerValue\": \"%d\"}, "
                "\"x\": {\"doubleValue\": %.4f}, \"y\": {\"doubleValue\": %.4f}, \"z\": {\"doubleValue\": %.4f}, "
                "\"lat\": {\"doubleValue\": %.8f}, \"lon\": {\"doubleValue\": %.8f}, \"alt\": {\"doubleValue\": %.3f}, "
                "\"family\": {\"stringValue\": \"tag36h11\"}}}}",
                i > 0 ? ", " : "", 1000 + i, between(-500, 500), between(-500, 500), between(90, 130), between(48, 54),
                between(6, 14), between(100, 400));
            out += buf;
        }
        // The day runs from 01 to 28 and then starts again: p = 27 gives 28, p = 28 gives 01.
        std::snprintf(
            buf, sizeof buf,
            "]}}, \"unit\": {\"stringValue\": \"m\"}, \"updated\": {\"stringValue\": \"2025-03-%02dT10:00:00Z\"}, "
            "\"device\": {\"stringValue\": \"Tachymeter\"}, \"pointCount\": {\"integerValue\": \"%d\"}}, "
            "\"createTime\": \"2025-01-01T08:00:00.000000Z\"}",
            p % 28 + 1, points);
        out += buf;
    }
    out += "]}";
    return out;
}

}  // namespace listing_maker

// The UTF-8 check guards the mapping file before the JSON reader sees it, also
// outside of strings, so it is checked here on its own.
#include "shared/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shared {
namespace {

TEST(Utf8, AcceptsWellFormedTextOnly) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"ASCII ;\"\n", true},
        {"\xC3\xA4", true},           // ä
        {"\xE2\x80\x94", true},       // em dash
        {"\xEF\xBB\xBF", true},       // a BOM is well-formed; the mapping reader refuses it
        {"\xF0\x9F\x98\x80", true},   // U+1F600
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xED\x9F\xBF", true},       // U+D7FF, just below the surrogates
        {"\x80", false},              // continuation byte first
        {"\xC3", false},              // cut
        {"\xE2\x80", false},          // cut
        {"\xC0\xAF", false},          // overlong
        {"\xC1\xBF", false},          // overlong
        {"\xE0\x9F\xBF", false},      // overlong
        {"\xF0\x8F\xBF\xBF", false},  // overlong
        {"\xED\xA0\x80", false},      // surrogate U+D800
        {"\xED\xBF\xBF", false},      // surrogate U+DFFF
        {"\xF4\x90\x80\x80", false},  // U+110000
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"a\xC3\x28", false},  // second byte not a continuation
        {"\xE2\x28\xA1", false},
        {"\xF0\x9F\x98\x28", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::is_valid(c.bytes), c.valid) << ::testing::PrintToString(c.bytes);
    }
}

TEST(Utf8, CountsCodePointsNotBytes) {
    EXPECT_EQ(utf8::count_code_points(""), 0u);
    EXPECT_EQ(utf8::count_code_points("Halle 3"), 7u);
    EXPECT_EQ(utf8::count_code_points("M\xC3\xBC"
                                      "nchen \xE2\x80\x94 \xF0\x9F\x98\x80"),
              11u);
}

}  // namespace
}  // namespace shared

// The request body writer: member order, ", " and ": ", plain ASCII with \u escapes.
#include <gtest/gtest.h>

#include "cloud/cloud_error.h"
#include "cloud/json_body.h"

namespace {

using json = nlohmann::ordered_json;

struct BodyCase {
    const char* label;
    json value;
    std::string text;
};
// Shown in test names and failure messages instead of the raw bytes.
void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.label; }

class JsonBody : public testing::TestWithParam<BodyCase> {};

TEST_P(JsonBody, WritesExactText) { EXPECT_EQ(cloud::write_json_body(GetParam().value), GetParam().text); }

// Assigns the members one by one, so the result is an object even for an empty list and keeps the
// order written; a repeated key would keep its first place and take the last value.
json ordered(std::initializer_list<std::pair<std::string, json>> members) {
    json o = json::object();
    for (const auto& [k, v] : members) o[k] = v;
    return o;
}

// The camera is U+1F4F7: less 0x10000 that leaves 0xF4F7, whose upper ten bits give d83d and lower
// ten dcf7. U+FFFF still fits one escape. Delete (0x7f) is already ASCII and is written raw. The
// text with a NUL is built with its length, without which it would end after the "a".
// 18446744073709551615 is the largest unsigned 64-bit value and does not fit a signed one.
INSTANTIATE_TEST_SUITE_P(
    Forms, JsonBody,
    testing::Values(
        BodyCase{"sign_in_members_in_order",
                 ordered({{"email", "a@b.c"}, {"password", "x"}, {"returnSecureToken", true}}),
                 R"({"email": "a@b.c", "password": "x", "returnSecureToken": true})"},
        BodyCase{"order_is_insertion_not_alphabet", ordered({{"z", 1}, {"a", 2}}), R"({"z": 1, "a": 2})"},
        BodyCase{"nested_and_arrays",
                 ordered({{"l", json::array({1, "x", false, nullptr})}, {"m", ordered({{"k", json::object()}})}}),
                 R"({"l": [1, "x", false, null], "m": {"k": {}}})"},
        BodyCase{"empty_containers", json::array({json::object(), json::array()}), "[{}, []]"},
        BodyCase{"umlauts_as_lower_case_escapes", "Müller Straße", R"("M\u00fcller Stra\u00dfe")"},
        BodyCase{"beyond_bmp_as_surrogate_pair", "📷", R"("\ud83d\udcf7")"},
        BodyCase{"bmp_top_and_em_dash", "\u2014\uffff", R"("\u2014\uffff")"},
        BodyCase{"quote_backslash_and_short_escapes", "\"\\\b\f\n\r\t", R"("\"\\\b\f\n\r\t")"},
        BodyCase{"other_control_characters", std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
        BodyCase{"nul_inside_text", std::string("a\0b", 3), R"("a\u0000b")"},
        BodyCase{"delete_and_slash_stay", "\x7f/", "\"\x7f/\""},
        BodyCase{"key_escaped_too", ordered({{"ä", 1}}), R"({"\u00e4": 1})"},
        BodyCase{"numbers", json::array({-7, 18446744073709551615ULL, 1.5, 0.1}),
                 "[-7, 18446744073709551615, 1.5, 0.1]"},
        BodyCase{"password_with_blanks_at_ends", ordered({{"password", "  geh eim  "}}),
                 R"({"password": "  geh eim  "})"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(JsonBody, RefusesTextThatIsNotUtf8) {
    // The byte 0xff occurs nowhere in UTF-8, so there is no code point to escape; the writer has
    // to throw instead of sending a replacement.
    EXPECT_THROW(cloud::write_json_body("ab\xff"), cloud::ServiceError);
    EXPECT_THROW(cloud::write_json_body("\xed\xa0\x80"), cloud::ServiceError);  // a lone surrogate
    EXPECT_THROW(cloud::write_json_body("\xc3"), cloud::ServiceError);          // cut short
}

TEST(JsonBody, EveryByteIsAscii) {
    const std::string body = cloud::write_json_body(ordered({{"email", "jürgen_größe@ex.de"}, {"password", "€😀ß"}}));
    // As plain char, which is signed on many platforms, a byte such as 0xc3 would be negative and
    // pass the comparison with 0x80.
    for (const unsigned char c : body) EXPECT_LT(c, 0x80);
}

}  // namespace

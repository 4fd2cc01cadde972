/*
 * Checks three readings of a FieldValue: whether it counts as empty, which double a text parses
 * to, and which double a value of any kind gives. Each test walks a table of cases and names the
 * failing case in its message. The two number tests share Reading and expect_reading, so NaN and
 * the sign of zero are judged alike in both.
 */
#include "shared/field_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace shared {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Used by both the emptiness and the number table: it counts as filled and yet gives no number.
FieldValue one_member_map() { return FieldValue::map({{"a", FieldValue::whole(1)}}); }

TEST(FieldValueEmptiness, FollowsTheRuleForEveryKind) {
    struct Case {
        const char* what;
        FieldValue value;
        bool empty;
    };
    // Emptiness looks at the value itself and not inside it: a list holding one absent entry is
    // filled. Numbers are empty when they equal zero, so -0.0 is empty, while 1e-300 and NaN are
    // not. Text is empty at length zero only; "0" and " " count as filled.
    const std::vector<Case> cases = {
        {"absent", FieldValue::absent(), true},
        {"false", FieldValue::boolean(false), true},
        {"true", FieldValue::boolean(true), false},
        {"whole zero", FieldValue::whole(0), true},
        {"whole -3", FieldValue::whole(-3), false},
        {"float zero", FieldValue::number(0.0), true},
        {"negative zero", FieldValue::number(-0.0), true},
        {"tiny float", FieldValue::number(1e-300), false},
        {"NaN", FieldValue::number(kNaN), false},
        {"empty text", FieldValue::text(""), true},
        {"text 0", FieldValue::text("0"), false},
        {"text blank", FieldValue::text(" "), false},
        {"empty list", FieldValue::list({}), true},
        {"list of absent", FieldValue::list({FieldValue::absent()}), false},
        {"empty map", FieldValue::map({}), true},
        {"map", one_member_map(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_empty(c.value), c.empty) << c.what;
    }
}

// Expected reading: no value, a number, or a NaN with the given sign.
struct Reading {
    std::optional<double> number;
    bool nan = false;
    bool nan_negative = false;
};
Reading none() { return {}; }
Reading num(double d) { return {d}; }
// The number stays unset because NaN compares unequal even to itself; expect_reading checks the
// NaN state and the sign bit instead.
Reading nan(bool negative) { return {std::nullopt, true, negative}; }

void expect_reading(const std::optional<double>& got, const Reading& want, const std::string& what) {
    if (want.nan) {
        ASSERT_TRUE(got.has_value()) << what;
        EXPECT_TRUE(std::isnan(*got)) << what;
        EXPECT_EQ(std::signbit(*got), want.nan_negative) << what;
    } else if (!want.number) {
        EXPECT_FALSE(got.has_value()) << what << " read as " << got.value_or(0);
    } else {
        ASSERT_TRUE(got.has_value()) << what;
        // Bit-exact, the sign of zero included.
        EXPECT_EQ(*got, *want.number) << what;
        // EXPECT_EQ holds 0.0 and -0.0 to be equal, so the sign bit needs its own check: "-0" must
        // give -0.0 and "1e-999" must give 0.0.
        EXPECT_EQ(std::signbit(*got), std::signbit(*want.number)) << what;
    }
}

TEST(DecimalText, AcceptsExactlyTheDecimalGrammar) {
    struct Case {
        const char* text;
        Reading want;
    };
    // Once surrounding blanks are dropped the whole text must match, so "12abc" is rejected and
    // not read as 12. The last case starts with a UTF-8 no-break space, which is not trimmed; its
    // literal is split because "\xa0" directly followed by 1 would be taken as one longer hex
    // escape.
    const std::vector<Case> cases = {
        {"1.5", num(1.5)},
        {"  1.5\t\n", num(1.5)},
        {"+2", num(2)},
        {"-2", num(-2)},
        {"-0", num(-0.0)},
        {"007", num(7)},
        {".5", num(0.5)},
        {"5.", num(5)},
        {"1e3", num(1000)},
        {"1E+3", num(1000)},
        {"2.5e-3", num(0.0025)},
        {"0.1", num(0.1)},
        {"48.1371234", num(48.1371234)},
        {"inf", num(kInf)},
        {"-Infinity", num(-kInf)},
        {"+INF", num(kInf)},
        {"nan", nan(false)},
        {"NaN", nan(false)},
        {"-nan", nan(true)},
        // beyond the double range: as the C library reads them
        {"1e999", num(kInf)},
        {"-1e999", num(-kInf)},
        {"1e-999", num(0.0)},
        {"-0.000001e-400", num(-0.0)},
        {"123456789e99999999999999999999", num(kInf)},
        {"4.9e-324", num(4.9e-324)},
        // not numbers
        {"", none()},
        {"   ", none()},
        {"1,5", none()},
        {"1.2.3", none()},
        {".", none()},
        {"-", none()},
        {"+-1", none()},
        {"--1", none()},
        {"e5", none()},
        {"1e", none()},
        {"1e+", none()},
        {"1e5.0", none()},
        {"0x10", none()},
        {"1_000", none()},
        {"infinit", none()},
        {"nan(1)", none()},
        {"n/a", none()},
        {"1 2", none()},
        {"12abc", none()},
        {"\xc2\xa0"
         "1",
         none()},
    };
    for (const auto& c : cases) {
        expect_reading(parse_decimal(c.text), c.want, std::string("\"") + c.text + "\"");
    }
}

TEST(NumberReading, ReadsNumbersBooleansAndDecimalTexts) {
    struct Case {
        const char* what;
        FieldValue value;
        Reading want;
    };
    // INT64_MAX has no exact double; it and the literal beside it both round to
    // 9223372036854775808. Emptiness and having no number are separate matters: false is empty and
    // still reads as 0, while empty text and an absent value give nothing.
    const std::vector<Case> cases = {
        {"whole", FieldValue::whole(-42), num(-42)},
        {"largest whole", FieldValue::whole(INT64_MAX), num(9223372036854775807.0)},
        {"float", FieldValue::number(0.75), num(0.75)},
        {"float NaN", FieldValue::number(-kNaN), nan(true)},
        {"true", FieldValue::boolean(true), num(1)},
        {"false", FieldValue::boolean(false), num(0)},
        {"decimal text", FieldValue::text(" 12.5 "), num(12.5)},
        {"text 0", FieldValue::text("0"), num(0)},
        {"decimal comma", FieldValue::text("12,5"), none()},
        {"empty text", FieldValue::text(""), none()},
        {"absent", FieldValue::absent(), none()},
        {"list", FieldValue::list({FieldValue::whole(1)}), none()},
        {"map", one_member_map(), none()},
    };
    for (const auto& c : cases) {
        expect_reading(read_number(c.value), c.want, c.what);
    }
}

}  // namespace
}  // namespace shared

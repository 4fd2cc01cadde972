#include "shared/units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "shared/export_error.h"

namespace shared {
namespace {

TEST(LengthUnits, OnlyTheThreeExactNamesAreUnits) {
    EXPECT_EQ(unit_factor("m"), 1.0);
    EXPECT_EQ(unit_factor("cm"), 0.01);
    EXPECT_EQ(unit_factor("mm"), 0.001);
    for (const char* other : {"M", "CM", "Mm", " m", "m ", "", "km", "in"}) {
        EXPECT_FALSE(is_length_unit(other)) << "\"" << other << "\"";
    }
}

TEST(ToFloat, ReadsLenientlyAndNeverFails) {
    EXPECT_EQ(to_float(FieldValue::text(" 1.5 ")), 1.5);
    EXPECT_EQ(to_float(FieldValue::boolean(true)), 1.0);
    EXPECT_EQ(to_float(FieldValue::whole(17)), 17.0);
    for (const FieldValue& unreadable : {FieldValue::text("1,5"), FieldValue::text(""), FieldValue::list({}),
                                         FieldValue::map({{"x", FieldValue::whole(1)}}), FieldValue::absent()}) {
        EXPECT_FALSE(to_float(unreadable).has_value());
    }
    auto nan = to_float(FieldValue::text("nan"));
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(ConvertValue, MultipliesThenDividesInDoublePrecision) {
    struct Case {
        std::optional<double> value;
        const char* src;
        const char* tgt;
        std::optional<double> want;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "m", "mm", std::nullopt},
        {std::nullopt, "M", "Zoll", std::nullopt},  // units not looked at without a value
        {1.234, "m", "cm", 123.39999999999999},
        {0.7, "m", "mm", 699.9999999999999},
        {0.015, "cm", "cm", 0.014999999999999998},  // no shortcut for equal units
        {12.3456, "m", "m", 12.3456},
        {-0.25, "m", "cm", -25.0},
        {1234567.891, "m", "mm", 1234567891.0},
        {450.0, "cm", "m", 4.5},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert_value(c.value, c.src, c.tgt), c.want)
            << c.value.value_or(-1) << " " << c.src << "->" << c.tgt;
    }
}

TEST(ConvertValue, PresentValueWithUnknownUnitFailsNamingTheUnit) {
    struct Case {
        const char* src;
        const char* tgt;
        const char* named;
    };
    for (const Case& c : {Case{"M", "m", "„M“"}, Case{"m", "Zoll", "„Zoll“"}, Case{"", "mm", "„“"}}) {
        try {
            convert_value(1.0, c.src, c.tgt);
            ADD_FAILURE() << "no error for " << c.src << "->" << c.tgt;
        } catch (const ExportError& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace shared

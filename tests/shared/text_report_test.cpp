#include "shared/text_report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "example_projects.h"
#include "shared/export_error.h"

namespace shared {
namespace {

using namespace testing_support;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return lines;
        start = end + 1;
    }
}

std::tm export_time() {
    std::tm t{};
    t.tm_year = 2025 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 4;
    t.tm_hour = 9;
    t.tm_min = 5;
    return t;
}

std::string report(const ProjectMap& projects, const std::string& unit = "m", const RcMapping* mapping = nullptr,
                   const std::string& user = "anna") {
    return build_txt_content_at(export_time(), user, projects, unit, mapping);
}

const std::string kEquals(90, '=');
std::string box_rule() {
    std::string s = "  ";
    for (int i = 0; i < 84; ++i) s += "─";
    return s;
}

// The row lines of the only project of a report.
std::vector<std::string> row_lines(const std::string& text) {
    auto lines = lines_of(text);
    // head (5), empty, rule, Projekt, Gespeichert, rule, heading, rule of "-"
    return {lines.begin() + 12, lines.end() - 2};
}

// Cell `index` (0-based) of a row line without overflowing cells.
std::string cell(const std::string& line, int index) {
    static const int kStart[] = {2, 16, 26, 40, 54, 68, 82, 96};
    static const int kWidth[] = {12, 8, 12, 12, 12, 12, 12, 8};
    return line.substr(kStart[index], kWidth[index]);
}

TEST(TextReport, Halle3InCentimetresWithRcLabelsByteForByte) {
    RcMapping mapping = halle3_mapping();
    std::string text = report(one_project("Halle 3", halle3()), "cm", &mapping, "anna");
    std::vector<std::string> expected = {
        kEquals,
        "  Kontrollziele — Benutzer: anna",
        "  Exportiert : 04.03.2025  09:05",
        "  Einheit    : cm  |  ID-Format: RealityCapture",
        kEquals,
        "",
        "  ────────────────────────────────────────────────────────────────────────────────────",
        "  Projekt    : Halle 3  [cm]",
        "  Gespeichert: 01.03.2025  10:00 UTC",
        "  ────────────────────────────────────────────────────────────────────────────────────",
        "  ID(RC)        Fam.                 X             Y             Z           Lat           Lon    Alt[m]",
        "  ------------------------------------------------------------------------------------------",
        "  36h11:01A     36h11        1234.5600      450.0000       75.0000     48.137123     11.575432     519.4",
        "  27                          100.0000                    -25.0000                                  12.5",
        "",
        kEquals,
    };
    std::string joined;
    for (std::size_t i = 0; i < expected.size(); ++i) joined += (i ? "\n" : "") + expected[i];
    EXPECT_EQ(text, joined);
}

TEST(TextReport, HeadNamesUserTimeUnitAndIdFormat) {
    RcMapping empty;
    RcMapping mapping = halle3_mapping();
    ProjectMap projects = one_project("Halle 3", halle3());
    struct Case {
        const char* what;
        std::string user;
        const RcMapping* mapping;
        const char* line2;
        const char* line4;
        const char* id_heading;
        const char* first_id;
    };
    const std::vector<Case> cases = {
        {"no mapping", "anna", nullptr, "  Kontrollziele — Benutzer: anna", "  Einheit    : mm  |  ID-Format: Standard",
         "ID", "131"},
        {"empty mapping", "", &empty, "  Kontrollziele — Benutzer: ", "  Einheit    : mm  |  ID-Format: Standard", "ID",
         "131"},
        {"mapping", "Jürgen Groß", &mapping, "  Kontrollziele — Benutzer: Jürgen Groß",
         "  Einheit    : mm  |  ID-Format: RealityCapture", "ID(RC)", "36h11:01A"},
    };
    for (const auto& c : cases) {
        auto lines = lines_of(report(projects, "mm", c.mapping, c.user));
        EXPECT_EQ(lines[1], c.line2) << c.what;
        EXPECT_EQ(lines[2], "  Exportiert : 04.03.2025  09:05") << c.what;
        EXPECT_EQ(lines[3], c.line4) << c.what;
        EXPECT_EQ(lines[10].substr(0, 14),
                  "  " + std::string(c.id_heading) + std::string(12 - std::string(c.id_heading).size(), ' '))
            << c.what;
        EXPECT_EQ(lines[12].substr(0, 2 + std::string(c.first_id).size()), "  " + std::string(c.first_id)) << c.what;
    }
}

TEST(TextReport, ReadsTheLocalClockOnce) {
    std::time_t before = std::time(nullptr);
    std::string text = build_txt_content("anna", ProjectMap{});
    std::time_t after = std::time(nullptr);
    auto shown = lines_of(text)[2];
    std::vector<std::string> acceptable;
    for (std::time_t t : {before, after}) {
        std::tm local{};
        localtime_r(&t, &local);
        char buf[64];
        std::strftime(buf, sizeof buf, "  Exportiert : %d.%m.%Y  %H:%M", &local);
        acceptable.push_back(buf);
    }
    EXPECT_TRUE(shown == acceptable[0] || shown == acceptable[1]) << shown;
}

TEST(TextReport, EmptyMapEndsAfterTheNotice) {
    auto lines = lines_of(report(ProjectMap{}));
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[4], kEquals);
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "  (keine Projekte vorhanden)");
}

TEST(TextReport, ProjectWithoutRowsOrTimeShowsNotices) {
    ProjectRecord record;  // no rows, no time of last save
    auto lines = lines_of(report(one_project("Leer", record), "cm"));
    std::vector<std::string> block(lines.begin() + 5, lines.end());
    std::vector<std::string> expected = {
        "", box_rule(), "  Projekt    : Leer  [cm]", "  Gespeichert: —", box_rule(), "  (keine Punkte)", "", kEquals};
    EXPECT_EQ(block, expected);
}

TEST(TextReport, TwoProjectsInMapOrderWithOneClosingLine) {
    ProjectMap projects;
    projects.insert_or_assign("Zeta", project_of({point("1")}));
    projects.insert_or_assign("Alpha", project_of({}));
    auto lines = lines_of(report(projects));
    // head, Zeta: 9 lines with its one row, Alpha: 7 lines, the closing line
    ASSERT_EQ(lines.size(), 5u + 9u + 7u + 1u);
    EXPECT_EQ(lines[7], "  Projekt    : Zeta  [m]");
    EXPECT_EQ(lines[13], "");
    EXPECT_EQ(lines[14], "");
    EXPECT_EQ(lines[16], "  Projekt    : Alpha  [m]");
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], kEquals);
}

TEST(TextReport, FamilyCellDropsEveryTagInOnePass) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"tag36h11", "36h11   "}, {"tagtag", "        "}, {"ttagag", "tag     "},
        {"Tag36h11", "Tag36h11"}, {"", "        "},
    };
    for (const auto& c : cases) {
        PointRow row = point("1");
        row.family = FieldValue::text(c.stored);
        auto rows = row_lines(report(one_project("P", project_of({row}))));
        EXPECT_EQ(cell(rows.at(0), 1), c.shown) << c.stored;
    }
}

TEST(TextReport, GpsCellsShowNonEmptyValuesAsNumbers) {
    struct Case {
        const char* what;
        FieldValue lat;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {"number zero", FieldValue::number(0.0), "            "},
        {"whole zero", FieldValue::whole(0), "            "},
        {"negative zero", FieldValue::number(-0.0), "            "},
        {"text zero", FieldValue::text("0"), "    0.000000"},
        {"true", FieldValue::boolean(true), "    1.000000"},
        {"text with blanks", FieldValue::text(" -48.5 "), "  -48.500000"},
        {"whole", FieldValue::whole(-7), "   -7.000000"},
        {"NaN with sign", FieldValue::text("-nan"), "         nan"},
        {"infinite", FieldValue::text("-inf"), "        -inf"},
    };
    for (const auto& c : cases) {
        PointRow row = point("1");
        row.lat = c.lat;
        auto rows = row_lines(report(one_project("P", project_of({row}))));
        EXPECT_EQ(cell(rows.at(0), 5), c.shown) << c.what;
    }
}

TEST(TextReport, CoordinateCellsAreConvertedAndRightAligned) {
    struct Case {
        double stored;
        const char* unit;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {1.03125, "m", "      1.0312"},
        {-0.0, "m", "     -0.0000"},
        {0.7, "mm", "    700.0000"},
        {std::numeric_limits<double>::quiet_NaN(), "cm", "         nan"},
        {-std::numeric_limits<double>::infinity(), "cm", "        -inf"},
    };
    for (const auto& c : cases) {
        PointRow row = point("1");
        row.y = c.stored;
        auto rows = row_lines(report(one_project("P", project_of({row})), c.unit));
        EXPECT_EQ(cell(rows.at(0), 3), c.shown) << c.stored;
        EXPECT_EQ(rows.at(0).size(), 104u);
    }
}

TEST(TextReport, WidthsAreMinimumsCountedInCodePoints) {
    PointRow wide = point("1");
    wide.x = 1234567.891;  // 1234567891.0000 in mm: three characters too many
    wide.y = 1.0;
    PointRow umlaut = point("Außenpunkt");
    umlaut.y = 1.0;
    PointRow long_id = point("Außenpunkt-Süd");  // 14 code points
    long_id.y = 1.0;
    auto rows = row_lines(report(one_project("P", project_of({wide, umlaut, long_id})), "mm"));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].substr(24, 17), "  1234567891.0000");
    EXPECT_EQ(rows[0].substr(41, 14), "     1000.0000");  // Y pushed right by three
    EXPECT_EQ(rows[0].size(), 107u);

    auto code_points = [](const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s) n += (c & 0xC0) != 0x80;
        return n;
    };
    const std::string empty_family(8, ' ');
    EXPECT_EQ(rows[1].rfind("  Außenpunkt    " + empty_family + "  ", 0), 0u) << rows[1];
    EXPECT_EQ(code_points(rows[1]), 104u);
    EXPECT_EQ(rows[2].rfind("  Außenpunkt-Süd  " + empty_family + "  ", 0), 0u) << rows[2];
    EXPECT_EQ(code_points(rows[2]), 106u);
}

TEST(TextReport, UnitThatIsNoLengthUnitFailsOnlyWithCoordinates) {
    PointRow no_coordinates = point("1");
    no_coordinates.lat = FieldValue::number(48.0);
    EXPECT_NO_THROW(report(one_project("P", project_of({no_coordinates}, "M"))));

    PointRow with_z = point("2");
    with_z.z = 1.0;
    try {
        report(one_project("Halle 3", project_of({no_coordinates, with_z}, "M")));
        ADD_FAILURE() << "no error";
    } catch (const ExportError& e) {
        std::string message = e.what();
        EXPECT_NE(message.find("„M“"), std::string::npos) << message;
        EXPECT_NE(message.find("Halle 3"), std::string::npos) << message;
    }
    EXPECT_THROW(report(one_project("P", project_of({with_z})), "Zoll"), ExportError);
}

TEST(TextReport, UnreadableGpsValueOrNonTextFamilyFails) {
    struct Case {
        const char* what;
        PointRow row;
        const char* named;  // part of the message
    };
    auto with = [](auto setter) {
        PointRow row = point("27");
        setter(row);
        return row;
    };
    const std::vector<Case> cases = {
        {"latitude n/a", with([](PointRow& r) { r.lat = FieldValue::text("n/a"); }), "„n/a“"},
        {"longitude list", with([](PointRow& r) { r.lon = FieldValue::list({FieldValue::whole(1)}); }), "Liste"},
        {"altitude map", with([](PointRow& r) {
             r.alt = FieldValue::map({{"m", FieldValue::whole(1)}});
         }),
         "Zuordnung"},
        {"altitude comma", with([](PointRow& r) { r.alt = FieldValue::text("12,5"); }), "„12,5“"},
        {"family number", with([](PointRow& r) { r.family = FieldValue::whole(36); }), "Zahl 36"},
        {"family true", with([](PointRow& r) { r.family = FieldValue::boolean(true); }), "true"},
        {"family list", with([](PointRow& r) { r.family = FieldValue::list({FieldValue::text("tag")}); }), "Liste"},
    };
    for (const auto& c : cases) {
        try {
            report(one_project("P", project_of({point("1"), c.row})));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ExportError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find("„27“"), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace
}  // namespace shared

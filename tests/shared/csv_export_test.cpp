/*
 * Pins down the CSV export by comparing its exact text, both for whole exports and for single
 * header and data lines. The tests cover which columns a project gets, how coordinates are
 * converted and written, which fields are quoted, and which input makes the export fail. Most of
 * them run a table of cases through one loop and name the failing case in the message. The sample
 * projects and small builders come from the shared example header, so a change there shifts the
 * expected texts here.
 */
#include "shared/csv_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "example_projects.h"
#include "shared/export_error.h"
#include "shared/text_report.h"

namespace shared {
namespace {

using namespace testing_support;

// The defaults, export in metres and no mapping, let a test name only what it is about.
std::string csv(const ProjectMap& projects, const std::string& unit = "m", const RcMapping* mapping = nullptr) {
    return build_csv_content(projects, unit, mapping);
}

// Covers conversion, labels and gaps in one text. 12.3456 m becomes 1234.56 cm, but the altitude
// stays in metres. Point 131 has a label in the mapping, while 27 has none and keeps its own ID
// under the same "ID(RC)" heading. Missing values leave empty cells, so the number of separators
// stays the same, and no line break follows the last row.
TEST(CsvExport, Halle3InCentimetresWithRcLabelsByteForByte) {
    RcMapping mapping = halle3_mapping();
    EXPECT_EQ(csv(one_project("Halle 3", halle3()), "cm", &mapping),
              "# Projekt: Halle 3  [gespeichert: m, export: cm, ID: RC]\n"
              "ID(RC);X[cm];Y[cm];Z[cm];Lat;Lon;Alt[m];Fam\n"
              "36h11:01A;1234.56;450;75;48.1371234;11.5754321;519.4;36h11\n"
              "27;100;;-25;;;12.5;");
}

TEST(CsvExport, EmptyMapGivesTheEmptyText) { EXPECT_EQ(csv(ProjectMap{}), ""); }

// The GPS columns hang on the latitude alone: a project with only longitude and altitude gets
// none, and its 12.5 is not written. A latitude of 0.0 counts as missing, so its cells stay empty
// even where another row brings the columns in. The family "tag" does bring in the family column,
// but its cell is empty because "tag" is cut from the text.
TEST(CsvExport, ColumnsFollowEachProjectsOwnRows) {
    PointRow only_lon = point("1");
    only_lon.lon = FieldValue::text("n/a");  // not read: the project has no GPS columns
    only_lon.alt = FieldValue::number(12.5);
    PointRow zero_lat = point("2");
    zero_lat.lat = FieldValue::number(0.0);
    PointRow tag_family = point("3");
    tag_family.family = FieldValue::text("tag");
    PointRow lat_row = point("4");
    lat_row.lat = FieldValue::text("48.5");

    struct Case {
        const char* what;
        ProjectRecord record;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"no rows", project_of({}), "# Projekt: P  [gespeichert: m, export: m, ID: Standard]\nID;X[m];Y[m];Z[m]"},
        {"only longitude and altitude", project_of({only_lon}),
         "# Projekt: P  [gespeichert: m, export: m, ID: Standard]\nID;X[m];Y[m];Z[m]\n1;;;"},
        {"latitude zero", project_of({zero_lat}),
         "# Projekt: P  [gespeichert: m, export: m, ID: Standard]\nID;X[m];Y[m];Z[m]\n2;;;"},
        {"latitude zero beside a latitude", project_of({zero_lat, lat_row}),
         "# Projekt: P  [gespeichert: m, export: m, ID: Standard]\nID;X[m];Y[m];Z[m];Lat;Lon;Alt[m]\n"
         "2;;;;;;\n4;;;;48.5000000;;"},
        {"family tag", project_of({tag_family, point("5")}),
         "# Projekt: P  [gespeichert: m, export: m, ID: Standard]\nID;X[m];Y[m];Z[m];Fam\n3;;;;\n5;;;;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(csv(one_project("P", c.record)), c.expected) << c.what;
    }
    // The text report has no column choice and reads the longitude.
    EXPECT_THROW(build_txt_content("", one_project("P", project_of({only_lon}))), ExportError);
}

// Coordinates are written without exponent, padding zeros or conversion noise: 0.00001 stays as it
// is, 100.0 becomes "100", and 0.7 m becomes "700" in mm. Large values must keep their decimals
// too, as in 5334123.4567, and negative zero keeps its sign.
TEST(CsvExport, CoordinatesKeepEveryDigitTheReportShows) {
    struct Case {
        double stored;
        const char* export_unit;
        const char* shown;
    };
    const std::vector<Case> cases = {
        {12.3456, "mm", "12345.6"},
        {1234.567, "mm", "1234567"},
        {123456.5, "m", "123456.5"},
        {999999.5, "m", "999999.5"},
        {0.00001, "m", "0.00001"},
        {100.0, "m", "100"},
        {1.234, "cm", "123.4"},
        {0.7, "mm", "700"},
        {-0.0, "m", "-0"},
        {5334123.4567, "m", "5334123.4567"},
        {691234.5678, "mm", "691234567.8"},
        {522.0031, "m", "522.0031"},
        {0.123456, "m", "0.123456"},
        {4.5, "cm", "450"},
        {-0.25, "cm", "-25"},
        {12.3456, "cm", "1234.56"},
    };
    for (const auto& c : cases) {
        PointRow row = point("1");
        row.x = c.stored;
        // Only x is set, so the expected line is the ID, the number and two empty cells for y and
        // z.
        EXPECT_EQ(csv_row(row, "m", c.export_unit), std::string("1;") + c.shown + ";;")
            << c.stored << " m in " << c.export_unit;
    }
}

// Columns are chosen for each section separately: Zeta has a family but no GPS columns, Alpha has
// both. Zeta comes first because it was inserted first; the sections are not sorted by name. A
// single line break parts them, with no blank line between.
TEST(CsvExport, TwoSectionsFollowEachOtherWithTheirOwnHeaders) {
    PointRow with_family = point("7");
    with_family.family = FieldValue::text("tag36h11");
    ProjectMap projects;
    projects.insert_or_assign("Zeta", project_of({with_family}, "cm"));
    projects.insert_or_assign("Alpha", halle3());
    EXPECT_EQ(csv(projects, "m"),
              "# Projekt: Zeta  [gespeichert: cm, export: m, ID: Standard]\n"
              "ID;X[m];Y[m];Z[m];Fam\n"
              "7;;;;36h11\n"
              "# Projekt: Alpha  [gespeichert: m, export: m, ID: Standard]\n"
              "ID;X[m];Y[m];Z[m];Lat;Lon;Alt[m];Fam\n"
              "131;12.3456;4.5;0.75;48.1371234;11.5754321;519.4;36h11\n"
              "27;1;;-0.25;;;12.5;");
}

// A semicolon, a quote, a line feed or a carriage return puts the field in quotes, and quotes
// inside are doubled, so A"1 becomes "A""1". The family loses its "tag" before it is quoted, also
// in the middle of the text: x;tagy is written as "x;y".
TEST(CsvExport, FieldsWithSeparatorsQuotesOrLineBreaksAreQuoted) {
    struct Case {
        const char* id;
        const char* family;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"A;1", "tag36h11", "\"A;1\";;;;36h11"},
        {"A\"1", "x;tagy", "\"A\"\"1\";;;;\"x;y\""},
        {"A\n1", "fam\r\n", "\"A\n1\";;;;\"fam\r\n\""},
        {"A\r1", "\r", "\"A\r1\";;;;\"\r\""},  // a carriage return alone
        {"\"", "\"", "\"\"\"\";;;;\"\"\"\""},
        {"A,1", "t'a g", "A,1;;;;t'a g"},  // commas and others stay raw
    };
    for (const auto& c : cases) {
        PointRow row = point(c.id);
        row.family = FieldValue::text(c.family);
        // The two flags leave out the GPS columns and add the family, so each line is the ID,
        // three empty coordinates and the family.
        EXPECT_EQ(csv_row(row, "m", "m", false, true), c.line) << c.id;
    }
    // The comment line stays as it is.
    EXPECT_EQ(csv(one_project("Halle;\"3\"", project_of({}))),
              "# Projekt: Halle;\"3\"  [gespeichert: m, export: m, ID: Standard]\nID;X[m];Y[m];Z[m]");
}

// An empty mapping must act like no mapping at all: the heading stays "ID" and the row keeps 131.
// Only a mapping with entries switches to "ID(RC)" and the label.
TEST(CsvExport, HeaderAndRowDefaults) {
    RcMapping empty;
    RcMapping mapping = halle3_mapping();
    EXPECT_EQ(csv_header("mm"), "ID;X[mm];Y[mm];Z[mm]");
    EXPECT_EQ(csv_header("cm", true, false, &empty), "ID;X[cm];Y[cm];Z[cm];Lat;Lon;Alt[m]");
    EXPECT_EQ(csv_header("m", false, true, &mapping), "ID(RC);X[m];Y[m];Z[m];Fam");

    PointRow row = halle3().rows[0];
    row.lat = FieldValue::text("kaputt");  // not read without the GPS columns
    EXPECT_EQ(csv_row(row, "m", "m"), "131;12.3456;4.5;0.75");
    EXPECT_EQ(csv_row(row, "m", "m", false, false, &empty), "131;12.3456;4.5;0.75");
    EXPECT_EQ(csv_row(row, "m", "m", false, false, &mapping), "36h11:01A;12.3456;4.5;0.75");
}

// The stored unit is only needed for converting. With no coordinate in the project, the unknown
// "Zoll" is simply copied to the comment line; a single x value is enough to make the export fail.
TEST(CsvExport, StoredUnitIsShownAndFailsOnlyWithCoordinates) {
    PointRow bare = point("1");
    EXPECT_EQ(csv(one_project("P", project_of({bare}, "Zoll"))),
              "# Projekt: P  [gespeichert: Zoll, export: m, ID: Standard]\nID;X[m];Y[m];Z[m]\n1;;;");
    PointRow with_x = point("2");
    with_x.x = 1.0;
    try {
        csv(one_project("P", project_of({bare, with_x}, "Zoll")));
        // Reached only when nothing was thrown; without it, a missing error would let the test
        // pass unnoticed.
        ADD_FAILURE() << "no error";
    } catch (const ExportError& e) {
        EXPECT_NE(std::string(e.what()).find("„Zoll“"), std::string::npos) << e.what();
    }
    // The export unit is matched by case: "M" is refused although "m" is valid.
    EXPECT_THROW(csv(one_project("P", project_of({with_x})), "M"), ExportError);
}

TEST(CsvExport, UnreadableGpsValueOrNonTextFamilyFails) {
    // Builds a row that differs from a good one in a single field. The latitude is set before the
    // setter runs, because without the GPS columns a bad longitude or altitude would not be read
    // and no error would come.
    auto with = [](auto setter) {
        PointRow row = point("27");
        row.lat = FieldValue::number(48.0);  // the project has the GPS columns
        setter(row);
        return row;
    };
    struct Case {
        const char* what;
        PointRow row;
        // Text the message must contain: the value itself for unreadable text, or the German name
        // of its kind for a map, a list or a number.
        const char* named;
    };
    const std::vector<Case> cases = {
        {"latitude n/a", with([](PointRow& r) { r.lat = FieldValue::text("n/a"); }), "„n/a“"},
        {"longitude map", with([](PointRow& r) {
             r.lon = FieldValue::map({{"a", FieldValue::whole(1)}});
         }),
         "Zuordnung"},
        {"altitude list", with([](PointRow& r) { r.alt = FieldValue::list({FieldValue::whole(1)}); }), "Liste"},
        {"family float", with([](PointRow& r) { r.family = FieldValue::number(2.5); }), "Zahl 2.5"},
        {"family map", with([](PointRow& r) {
             r.family = FieldValue::map({{"a", FieldValue::whole(1)}});
         }),
         "Zuordnung"},
    };
    for (const auto& c : cases) {
        try {
            // The bad row comes second, after a plain one, so the error has to be found beyond the
            // first row. The message must name the project as well as the value.
            csv(one_project("Halle 3", project_of({point("1"), c.row})));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ExportError& e) {
            std::string message = e.what();
            EXPECT_NE(message.find(c.named), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find("„Halle 3“"), std::string::npos) << c.what << ": " << message;
        }
    }
}

}  // namespace
}  // namespace shared

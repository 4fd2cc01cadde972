/*
 * Checks that the line number reckoned for a row points at that row's line in the export text. The
 * main test builds a real export for each case, cuts it into lines and passes only their number,
 * with the record, the choice and the ID mapping, to preview_line_of_row. The number that comes
 * back is then used as an index into the cut lines. Names, IDs and families with line breaks push
 * rows down, so the cases cover breaks in the head and in the rows. The second test covers the
 * answers without a line.
 */
#include "core/preview_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "example_projects.h"

namespace preview_rows_test {

using namespace user_export;

// An empty family leaves the field as point() made it.
shared::PointRow row(std::string id, std::string family = {}) {
    shared::PointRow r = testing_support::point(std::move(id));
    r.x = 1.5;
    r.y = 2.5;
    if (!family.empty()) r.family = shared::FieldValue::text(std::move(family));
    return r;
}

std::vector<std::string> lines_of(const std::string& text) {
    // Starting with one empty line gives one line more than there are line breaks: "a\nb" gives
    // two, and a text that ends in a break has an empty last line.
    std::vector<std::string> lines(1);
    for (char c : text) {
        if (c == '\n') {
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

// Each row's line in the real export begins as the row's data line does.
TEST(PreviewRows, EachRowsLineInTheExport) {
    constexpr ExportChoice kText{ExportFormat::text_report, ExportUnit::m, IdFormat::standard};
    constexpr ExportChoice kCsv{ExportFormat::csv, ExportUnit::mm, IdFormat::standard};
    constexpr ExportChoice kCsvRc{ExportFormat::csv, ExportUnit::m, IdFormat::reality_capture};
    // The label of 132 holds a line break, so with kCsvRc that row fills two lines and row 7
    // begins one line lower; with standard IDs the same row fills one.
    const shared::RcMapping mapping = {{131, "36h11:01A"}, {132, "36h11:\n01B"}};
    struct Case {
        const char* name;
        ExportChoice choice;
        std::string project, username;
        std::vector<shared::PointRow> rows;
        std::vector<std::string> begins;  // how each row's first line begins
    };
    const std::vector<Case> cases = {
        {"text report", kText, "Halle 3", "anna", {row("A1"), row("A2"), row("A3")}, {"  A1 ", "  A2 ", "  A3 "}},
        {"CSV", kCsv, "Halle 3", "anna", {row("A1"), row("A2"), row("A3")}, {"A1;", "A2;", "A3;"}},
        // Line breaks in the head (the names), in an ID and in a family.
        {"text report, broken lines",
         kText,
         "Halle\n3",
         "an\nna",
         {row("B\n1"), row("B2", "tag\n36h11"), row("B3")},
         {"  B", "  B2 ", "  B3 "}},
        {"CSV, broken lines",
         kCsv,
         "Halle\n\n3",
         "anna",
         {row("B\n1"), row("B2", "tag\n36h11"), row("B3", "x")},
         {"\"B", "B2;", "B3;"}},
        // The IDs as shown: a label with a line break counts only where labels are shown.
        {"RC labels", kCsvRc, "Halle 3", "anna", {row("131"), row("132"), row("7")}, {"36h11:01A;", "\"36h11:", "7;"}},
        {"standard IDs", kCsv, "Halle 3", "anna", {row("131"), row("132"), row("7")}, {"131;", "132;", "7;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const shared::ProjectRecord record = testing_support::project_of(c.rows);
        const shared::ProjectView project{c.project, record};
        const std::vector<std::string> lines = lines_of(build_export_text(c.choice, c.username, {&project, 1},
                                                                          mapping));
        for (std::size_t r = 0; r < c.rows.size(); ++r) {
            // The call gets neither the project's name nor the username. Breaks in those make the
            // head longer, and only the total number of lines can tell it so.
            const auto line = preview_line_of_row(record, c.choice, mapping, r, qsizetype(lines.size()));
            ASSERT_TRUE(line.has_value()) << "row " << r;
            // rfind with position 0 looks at the start of the line alone, so a match there means
            // "begins with".
            EXPECT_EQ(lines.at(std::size_t(*line)).rfind(c.begins[r], 0), 0u)
                << "row " << r << ": " << lines.at(std::size_t(*line));
        }
    }
}

TEST(PreviewRows, NoLineForARowThatIsNotThere) {
    const shared::ProjectRecord record = testing_support::project_of({row("A1"), row("A2")});
    const ExportChoice csv{ExportFormat::csv, ExportUnit::m, IdFormat::standard};
    // Rows count from 0, so index 2 is one past the end of two rows.
    EXPECT_EQ(preview_line_of_row(record, csv, {}, 2, 4), std::nullopt);
    EXPECT_EQ(preview_line_of_row(record, csv, {}, 0, 4), std::optional<qsizetype>(2));
    // A text shorter than the rows: not this project's export.
    EXPECT_EQ(preview_line_of_row(record, csv, {}, 0, 1), std::nullopt);
    EXPECT_EQ(preview_line_of_row(testing_support::project_of({}), csv, {}, 0, 2), std::nullopt);
}

}  // namespace preview_rows_test

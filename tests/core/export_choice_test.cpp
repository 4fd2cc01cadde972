/*
 * Checks how the texts of three drop-downs become an export choice, and what follows from that
 * choice: the mapping applied, the file type, the proposed file name and the exported text. The
 * first tests go from text to choice and from place to value and back, so the order of the labels
 * is part of what is checked. The later tests hand finished choices to the naming and building
 * functions, with the example project Halle 3 and its mapping as data. The last one checks that a
 * project which cannot be exported is named in the error.
 */
#include "core/export_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/export_file.h"
#include "example_projects.h"
#include "qstring_printer.h"
#include "shared/export_error.h"

namespace user_export {
namespace {

using testing_support::halle3;
using testing_support::halle3_mapping;

TEST(ExportChoice, EveryDropDownTextNamesItsChoice) {
    EXPECT_EQ(format_labels(), (QStringList{"Human Readable", "CSV"}));
    EXPECT_EQ(unit_labels(), (QStringList{"m", "cm", "mm"}));
    EXPECT_EQ(id_format_labels(), (QStringList{"ID Standard", "ID RealityCapture"}));

    struct Case {
        const char* format;
        const char* unit;
        const char* id_format;
        ExportChoice expected;
    };
    // Between them the rows use both formats, all three units and both ID formats, so a label tied
    // to the wrong value shows up in at least one of them.
    const std::vector<Case> cases = {
        {"Human Readable", "m", "ID Standard", {ExportFormat::text_report, ExportUnit::m, IdFormat::standard}},
        {"Human Readable",
         "cm",
         "ID RealityCapture",
         {ExportFormat::text_report, ExportUnit::cm, IdFormat::reality_capture}},
        {"CSV", "mm", "ID Standard", {ExportFormat::csv, ExportUnit::mm, IdFormat::standard}},
        {"CSV", "m", "ID RealityCapture", {ExportFormat::csv, ExportUnit::m, IdFormat::reality_capture}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.unit + " / " + c.id_format);
        // The result is an optional: comparing it with a plain choice holds only if it has a value
        // and that value is equal, so an unrecognised text fails here too.
        EXPECT_EQ(choice_from_labels(c.format, c.unit, c.id_format), c.expected);
    }
}

TEST(ExportChoice, ATextOfNoDropDownNamesNoChoice) {
    struct Case {
        const char* format;
        const char* unit;
        const char* id_format;
    };
    // Each row has just one text that fits no drop-down and two that do, so a row that fails
    // points at the drop-down that was too lenient.
    const std::vector<Case> cases = {
        // Letter case and blanks count; the batch's option values are no drop-down texts.
        {"human readable", "m", "ID Standard"},
        {"CSV ", "m", "ID Standard"},
        {"txt", "m", "ID Standard"},
        {"CSV", "km", "ID Standard"},
        {"CSV", "", "ID Standard"},
        {"CSV", "m", "ID RC"},
        {"CSV", "m", "rc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " / " + c.unit + " / " + c.id_format);
        EXPECT_EQ(choice_from_labels(c.format, c.unit, c.id_format), std::nullopt);
    }
}

// Each drop-down, by the kind of its values: a place names its value and back.
template <class Value>
void expect_places(const std::vector<Value>& in_order, const QStringList& labels) {
    EXPECT_EQ(labels_of<Value>(), labels);
    // Going both ways catches a label list and a value order that have drifted apart: value_at
    // must give the value for place i, and index_of must lead from that value back to i.
    for (int i = 0; i < int(in_order.size()); ++i) {
        EXPECT_EQ(value_at<Value>(i), in_order[std::size_t(i)]) << i;
        EXPECT_EQ(index_of(in_order[std::size_t(i)]), i) << i;
    }
    // A place outside the drop-down gives its first value.
    EXPECT_EQ(value_at<Value>(-1), in_order.front());
    // The size is one past the last place. For the units that is 3, which must give m, just as -1
    // does.
    EXPECT_EQ(value_at<Value>(int(in_order.size())), in_order.front());
}

TEST(ExportChoice, EachPlaceOfADropDownNamesItsValue) {
    // The value type has to be spelled out, because a braced list passed for a vector parameter
    // does not let the compiler deduce it.
    expect_places<ExportFormat>({ExportFormat::text_report, ExportFormat::csv}, format_labels());
    expect_places<ExportUnit>({ExportUnit::m, ExportUnit::cm, ExportUnit::mm}, unit_labels());
    expect_places<IdFormat>({IdFormat::standard, IdFormat::reality_capture}, id_format_labels());
    // The first place is what the window starts with.
    const ExportChoice first{value_at<ExportFormat>(0), value_at<ExportUnit>(0), value_at<IdFormat>(0)};
    // Ties the defaults of ExportChoice to the order of the drop-downs: moving another entry to
    // the front without changing the default breaks this.
    EXPECT_EQ(first, ExportChoice{});
}

TEST(ExportChoice, OnlyTheRcIdFormatReadsTheMapping) {
    const shared::RcMapping mapping = halle3_mapping();
    // Compares addresses, not contents: the result points at the caller's own mapping, so that
    // mapping has to outlive any use of the pointer.
    EXPECT_EQ(applied_rc_mapping({ExportFormat::csv, ExportUnit::m, IdFormat::reality_capture}, mapping), &mapping);
    EXPECT_EQ(applied_rc_mapping({ExportFormat::text_report, ExportUnit::m, IdFormat::standard}, mapping), nullptr);
}

TEST(ExportChoice, FileTypeAndExtensionFollowTheFormat) {
    EXPECT_EQ(export_extension(ExportFormat::text_report), QStringLiteral(".txt"));
    EXPECT_EQ(export_extension(ExportFormat::csv), QStringLiteral(".csv"));
    EXPECT_EQ(export_file_type(ExportFormat::text_report).label, QStringLiteral("Textdateien"));
    EXPECT_EQ(export_file_type(ExportFormat::text_report).pattern, QStringLiteral("*.txt"));
    EXPECT_EQ(export_file_type(ExportFormat::csv).label, QStringLiteral("CSV-Dateien"));
    EXPECT_EQ(export_file_type(ExportFormat::csv).pattern, QStringLiteral("*.csv"));
}

TEST(ExportChoice, ProposedFileNameFollowsTheChoice) {
    struct Case {
        const char* project;
        ExportChoice choice;
        const char* expected;
    };
    // The name is the project with blanks replaced, then the user, then the unit for CSV, then
    // "rc" for that ID format, joined by "_" and followed by the extension. The first row asks for
    // mm and still expects no unit, because the text report leaves it out of the name.
    const std::vector<Case> cases = {
        {"Halle 3", {ExportFormat::text_report, ExportUnit::mm, IdFormat::standard}, "Halle_3_anna.txt"},
        {"Halle 3", {ExportFormat::text_report, ExportUnit::m, IdFormat::reality_capture}, "Halle_3_anna_rc.txt"},
        {"Halle 3", {ExportFormat::csv, ExportUnit::cm, IdFormat::standard}, "Halle_3_anna_cm.csv"},
        {"Brücke Süd 2", {ExportFormat::csv, ExportUnit::mm, IdFormat::reality_capture}, "Brücke_Süd_2_anna_mm_rc.csv"},
        // Only blanks are replaced; two in a row give two "_", at the ends as well.
        {" a  b ", {ExportFormat::text_report, ExportUnit::m, IdFormat::standard}, "_a__b__anna.txt"},
        // "%1" in a name is a name's text, not a place for the next part.
        {"%1 %2", {ExportFormat::csv, ExportUnit::m, IdFormat::standard}, "%1_%2_anna_m.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const QString proposed = proposed_export_name(QString::fromUtf8(c.project), QStringLiteral("anna"), c.choice);
        EXPECT_EQ(proposed, QString::fromUtf8(c.expected));
        // Holds the name and export_extension together, so that changing the extension in one
        // place alone is noticed.
        EXPECT_TRUE(proposed.endsWith(export_extension(c.choice.format)));
    }
}

TEST(ExportChoice, TextIsTheChosenFormatUnitAndIdFormat) {
    const shared::ProjectRecord record = halle3();
    const shared::ProjectView halle{"Halle 3", record};
    const shared::RcMapping mapping = halle3_mapping();

    // The braces around the project are a pointer and a count, which pass a single project as a
    // list of one.
    const std::string csv_rc = build_export_text({ExportFormat::csv, ExportUnit::cm, IdFormat::reality_capture}, "anna",
                                                 {&halle, 1}, mapping);
    // The inner find gives the end of the first line and the outer one starts just after it, so
    // the cut ends before the second line break and leaves the project line and the column heads.
    EXPECT_EQ(csv_rc.substr(0, csv_rc.find('\n', csv_rc.find('\n') + 1)),
              "# Projekt: Halle 3  [gespeichert: m, export: cm, ID: RC]\nID(RC);X[cm];Y[cm];Z[cm];Lat;Lon;Alt[m];Fam");
    // The leading line break pins the ID to the start of a row. A stored 12.3456 m is 1234.56 in
    // cm, and in the mm export below 12345.6.
    EXPECT_NE(csv_rc.find("\n36h11:01A;1234.56;"), std::string::npos);

    // Standard IDs leave the mapping unread.
    const std::string csv_std = build_export_text({ExportFormat::csv, ExportUnit::mm, IdFormat::standard}, "anna",
                                                  {&halle, 1}, mapping);
    EXPECT_EQ(csv_std.substr(0, csv_std.find('\n')), "# Projekt: Halle 3  [gespeichert: m, export: mm, ID: Standard]");
    EXPECT_NE(csv_std.find("\n131;12345.6;"), std::string::npos);

    const std::string report = build_export_text({ExportFormat::text_report, ExportUnit::mm, IdFormat::reality_capture},
                                                 "anna", {&halle, 1}, mapping);
    EXPECT_NE(report.find("Kontrollziele — Benutzer: anna\n"), std::string::npos);
    EXPECT_NE(report.find("Einheit    : mm  |  ID-Format: RealityCapture\n"), std::string::npos);
    EXPECT_NE(report.find("Projekt    : Halle 3  [mm]\n"), std::string::npos);
    EXPECT_NE(report.find("\n  36h11:01A"), std::string::npos);
}

TEST(ExportChoice, SeveralProjectsInTheOrderGiven) {
    const shared::ProjectRecord record = halle3();
    const std::vector<shared::ProjectView> projects = {{"Zollhof", record}, {"Alt", record}};
    // The names are deliberately not in alphabetical order: an export that sorted its projects
    // would put Alt first and fail.
    const std::string csv = build_export_text({ExportFormat::csv, ExportUnit::m, IdFormat::standard}, "anna", projects,
                                              {});
    const auto zollhof = csv.find("# Projekt: Zollhof ");
    const auto alt = csv.find("# Projekt: Alt ");
    ASSERT_NE(zollhof, std::string::npos);
    // Has to stop the test: npos is the largest position, so a missing Alt would otherwise pass
    // the comparison below.
    ASSERT_NE(alt, std::string::npos);
    EXPECT_LT(zollhof, alt);
}

TEST(ExportChoice, AFailingProjectIsNamed) {
    shared::ProjectRecord feet = halle3();
    // Only the unit differs from the good example project, so the error can come from nothing else
    // in the record.
    feet.unit = "ft";
    const shared::ProjectView zollhof{"Zollhof Altbau", feet};
    for (const ExportFormat format : {ExportFormat::text_report, ExportFormat::csv}) {
        try {
            build_export_text({format, ExportUnit::m, IdFormat::standard}, "anna", {&zollhof, 1}, {});
            // Reached only if the call returns. Without this line an export that quietly accepts
            // ft would pass, since the check on the message sits in the handler.
            ADD_FAILURE() << "no error for a project in ft";
        } catch (const shared::ExportError& e) {
            EXPECT_NE(std::string(e.what()).find("Projekt „Zollhof Altbau“"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace user_export

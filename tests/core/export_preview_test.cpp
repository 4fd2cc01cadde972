/*
 * Drives the preview from a project browser and checks the text, info line, built flag and failure
 * it holds after each refresh. A refresh takes the project and choice from the browser, the user
 * name and mapping from its arguments, and returns a message only if the export failed. The three
 * outcomes differ: a built text with its info line, no project chosen with the info line still
 * shown, and a failure with the info line emptied. Clearing ends in the same text and empty info
 * line as a failure.
 */
#include "core/export_preview.h"

#include <gtest/gtest.h>

#include <vector>

#include "example_projects.h"
#include "qstring_printer.h"

namespace export_preview_test {

using namespace user_export;

using testing_support::halle3;
using testing_support::halle3_mapping;
using testing_support::project_of;

struct Fixture {
    ProjectBrowserModel browser;
    ExportPreview preview;
    int changes = 0;

    // Sets up one project that exports and one that cannot, because its unit is ft. The tests
    // refresh without selecting anything first and expect Halle 3, so they rely on the browser
    // standing on it once the projects are set.
    Fixture() {
        shared::ProjectMap projects;
        projects.insert_or_assign("Halle 3", halle3());
        shared::ProjectRecord feet = halle3();
        feet.unit = "ft";
        projects.insert_or_assign("Zollhof", feet);
        browser.set_projects(std::move(projects));
        // The lambda keeps the address of this fixture to count signals, so the fixture must stay
        // where it was built.
        QObject::connect(&preview, &ExportPreview::changed, [this] { ++changes; });
    }
};

TEST(ExportPreview, TheChosenProjectUnderTheChoice) {
    struct Case {
        ExportChoice choice;
        const shared::RcMapping mapping;
        const char* info;
        const char* first_line;  // of the text
    };
    // The info line gives the ID format in effect, not the one asked for: RC appears only when the
    // choice is RC and the mapping has entries, as the last two rows show.
    const std::vector<Case> cases = {
        {{ExportFormat::text_report, ExportUnit::m, IdFormat::standard},
         halle3_mapping(),
         "TXT  ·  Einheit: m  ·  ID: Std",
         "==="},
        {{ExportFormat::csv, ExportUnit::mm, IdFormat::standard},
         halle3_mapping(),
         "CSV  ·  Einheit: mm  ·  ID: Std",
         "# Projekt: Halle 3  [gespeichert: m, export: mm, ID: Standard]"},
        {{ExportFormat::csv, ExportUnit::cm, IdFormat::reality_capture},
         halle3_mapping(),
         "CSV  ·  Einheit: cm  ·  ID: RC",
         "# Projekt: Halle 3  [gespeichert: m, export: cm, ID: RC]"},
        // The RC ID format over an empty mapping labels the IDs as they are.
        {{ExportFormat::csv, ExportUnit::m, IdFormat::reality_capture},
         {},
         "CSV  ·  Einheit: m  ·  ID: Std",
         "# Projekt: Halle 3  [gespeichert: m, export: m, ID: Standard]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        Fixture f;
        f.browser.set_choice(c.choice);
        EXPECT_EQ(f.preview.refresh(f.browser, QStringLiteral("anna"), c.mapping), std::nullopt);
        EXPECT_TRUE(f.preview.built());
        EXPECT_EQ(f.preview.info(), QString::fromUtf8(c.info));
        EXPECT_TRUE(f.preview.text().startsWith(QString::fromUtf8(c.first_line))) << f.preview.text().toStdString();
        // One refresh signals exactly once; setting the choice on the browser beforehand does not
        // reach the preview by itself.
        EXPECT_EQ(f.changes, 1);
    }
}

TEST(ExportPreview, TheReportNamesTheUserAsTyped) {
    Fixture f;
    f.preview.refresh(f.browser, QStringLiteral("  MessTrupp2 "), {});
    // Three blanks follow the colon: one belongs to the line, two to the name. The blank after the
    // name has to survive as well.
    EXPECT_TRUE(f.preview.text().contains(QStringLiteral("Kontrollziele — Benutzer:   MessTrupp2 \n")));
}

TEST(ExportPreview, WithoutAChosenProjectTheLineAboveStays) {
    Fixture f;
    // Builds a text first, so the first pass of the loop proves that an existing preview is
    // replaced and its built flag taken back.
    f.preview.refresh(f.browser, QStringLiteral("anna"), {});
    // The unary plus turns each lambda into a plain function pointer. Lambdas have distinct types,
    // and the braced list needs a single one.
    for (const auto& choose :
         {+[](ProjectBrowserModel& b) { b.clear_selection(); }, +[](ProjectBrowserModel& b) { b.select(QString()); },
          +[](ProjectBrowserModel& b) { b.select(QStringLiteral("Nicht geladen")); }}) {
        choose(f.browser);
        EXPECT_EQ(f.preview.refresh(f.browser, QStringLiteral("anna"), {}), std::nullopt);
        EXPECT_EQ(f.preview.text(), QStringLiteral("(kein Projekt ausgewählt)"));
        EXPECT_EQ(f.preview.info(), QStringLiteral("TXT  ·  Einheit: m  ·  ID: Std"));
        EXPECT_FALSE(f.preview.built());
    }
}

TEST(ExportPreview, AFailedExportLeavesNothingToSave) {
    Fixture f;
    // A good preview comes first, so the checks below show that the failure removes the earlier
    // text instead of leaving it ready to be saved.
    f.preview.refresh(f.browser, QStringLiteral("anna"), {});
    f.browser.select(QStringLiteral("Zollhof"));
    const std::optional<QString> failure = f.preview.refresh(f.browser, QStringLiteral("anna"), {});
    // Must end the test when there is no message, because the next line reads the optional's
    // value.
    ASSERT_TRUE(failure);
    EXPECT_TRUE(failure->contains(QStringLiteral("ft"))) << failure->toStdString();
    EXPECT_EQ(f.preview.text(), QStringLiteral("(keine Daten)"));
    EXPECT_EQ(f.preview.info(), QString());
    EXPECT_FALSE(f.preview.built());
    EXPECT_EQ(f.preview.failure(), *failure);  // for the other views, when they are told

    // Back on a good project it is built again, and the failure is gone.
    f.browser.select(QStringLiteral("Halle 3"));
    EXPECT_EQ(f.preview.refresh(f.browser, QStringLiteral("anna"), {}), std::nullopt);
    EXPECT_TRUE(f.preview.built());
    EXPECT_EQ(f.preview.failure(), QString());
}

TEST(ExportPreview, SignOutLeavesNoData) {
    Fixture f;
    f.preview.refresh(f.browser, QStringLiteral("anna"), {});
    // Follows a successful refresh, so there is real project data that has to disappear.
    f.preview.clear();
    EXPECT_EQ(f.preview.text(), QStringLiteral("(keine Daten)"));
    EXPECT_EQ(f.preview.info(), QString());
    EXPECT_FALSE(f.preview.built());
}

}  // namespace export_preview_test

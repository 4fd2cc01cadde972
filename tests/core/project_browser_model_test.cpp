/*
 * Drives the model behind the project list through loading, batches, filtering, choosing and
 * signing out, and reads back what a view would show. set_projects replaces the list and chooses a
 * project, while add_projects merges a batch and leaves the choice alone. The filter hides rows
 * without renumbering them, so row numbers refer to the whole list. The signals are counted or
 * recorded by lambdas that hold references to the test's local variables.
 */
#include "core/project_browser_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "example_projects.h"
#include "qstring_printer.h"

namespace project_browser_model_test {

using namespace user_export;

using testing_support::point;
using testing_support::project_of;

// Each project gets exactly one point, so in the status lines the number of points equals the
// number of projects.
shared::ProjectMap projects_named(const std::vector<const char*>& names) {
    shared::ProjectMap projects;
    for (const char* name : names) projects.insert_or_assign(name, project_of({point("1")}));
    return projects;
}

QStringList listed(const ProjectBrowserModel& model) {
    QStringList names;
    for (int row = 0; row < model.count(); ++row) names << model.name_at(row);
    return names;
}

// Walks all rows and asks the model about each one: count() and name_at() still include the hidden
// rows, only shown(row) follows the filter.
QStringList shown(const ProjectBrowserModel& model) {
    QStringList names;
    for (int row = 0; row < model.count(); ++row) {
        if (model.shown(row)) names << model.name_at(row);
    }
    return names;
}

TEST(ProjectBrowserModel, LoadListsInCodePointOrderAndChoosesTheFirst) {
    ProjectBrowserModel model;
    int resets = 0;
    QObject::connect(&model, &ProjectBrowserModel::names_reset, [&] { ++resets; });
    EXPECT_EQ(model.list_status(), QString());  // nothing loaded yet

    // By code point "Z" (U+005A) comes before "a" (U+0061) and "Ä" (U+00C4) after both, which puts
    // "Zürich" ahead of "alpha" and "Äpfel" last. A sort by locale would give another order and
    // another first choice.
    model.set_projects(projects_named({"beta", "Zürich", "alpha", "Alpha", "Äpfel"}));
    EXPECT_EQ(listed(model), (QStringList{"Alpha", "Zürich", "alpha", "beta", "Äpfel"}));
    EXPECT_EQ(model.selected(), QStringLiteral("Alpha"));
    EXPECT_EQ(model.selected_row(), 0);
    EXPECT_EQ(model.list_status(), QStringLiteral("5 Projekt(e)  ·  5 Kontrollpunkt(e) geladen."));
    // One reset for the whole load, not one for each name.
    EXPECT_EQ(resets, 1);
}

TEST(ProjectBrowserModel, ReloadKeepsTheChosenProjectWhileItIsThere) {
    struct Case {
        const char* what;
        std::vector<const char*> reloaded;
        std::optional<QString> chosen;
    };
    const std::vector<Case> cases = {
        {"still there", {"Nord", "Halle 3", "Neu"}, QStringLiteral("Nord")},
        {"gone", {"Halle 3", "Neu"}, QStringLiteral("Halle 3")},
        {"nothing left", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectBrowserModel model;
        model.set_projects(projects_named({"Halle 3", "Nord"}));
        model.select(QStringLiteral("Nord"));
        // When "Nord" is gone the choice falls to the first name in list order, here "Halle 3";
        // with an empty load there is none and the row is -1.
        model.set_projects(projects_named(c.reloaded));
        EXPECT_EQ(model.selected(), c.chosen);
        EXPECT_EQ(model.selected_row(), c.chosen ? model.row_of(*c.chosen) : -1);
    }
}

TEST(ProjectBrowserModel, BatchesTakeTheirPlacesAndTheChoiceStays) {
    ProjectBrowserModel model;
    std::vector<int> inserted;
    QObject::connect(&model, &ProjectBrowserModel::name_inserted, [&](int row) { inserted.push_back(row); });
    model.add_projects(projects_named({"M", "D"}));
    EXPECT_EQ(listed(model), (QStringList{"D", "M"}));
    // Each signal carries the row at the moment of insertion: "M" enters the empty list at 0, then
    // "D" goes before it, also at 0.
    EXPECT_EQ(inserted, (std::vector<int>{0, 0}));
    EXPECT_FALSE(model.selected());  // none stays none
    model.select(QStringLiteral("M"));
    inserted.clear();

    // Names before the chosen one move it down; it stays chosen.
    model.add_projects(projects_named({"A", "Z", "M", "B"}));
    EXPECT_EQ(listed(model), (QStringList{"A", "B", "D", "M", "Z"}));
    // Starting from D, M: "A" goes in at 0, "Z" at 3 behind A, D, M, and "B" at 1. "M" is already
    // listed and sends no signal. A view has to apply the rows one by one in this order, since
    // they are not the final positions; "Z" ends at row 4.
    EXPECT_EQ(inserted, (std::vector<int>{0, 3, 1}));
    EXPECT_EQ(model.selected(), QStringLiteral("M"));
    // Two names, "A" and "B", went in ahead of "M", so its row moved from 1 to 3.
    EXPECT_EQ(model.selected_row(), 3);
    EXPECT_EQ(model.list_status(), QStringLiteral("5 Projekt(e)  ·  5 Kontrollpunkt(e) geladen."));

    // A name seen before gets the new record and keeps its one place.
    model.add_projects(testing_support::one_project("M", project_of({point("1"), point("2"), point("3")})));
    EXPECT_EQ(model.count(), 5);
    ASSERT_NE(model.selected_record(), nullptr);
    // Three points instead of one show that the later record replaced the earlier one.
    EXPECT_EQ(model.selected_record()->rows.size(), 3u);
}

TEST(ProjectBrowserModel, FilterNarrowsInAnyCaseAndLeavesTheChoice) {
    ProjectBrowserModel model;
    model.set_projects(projects_named({"Halle 3", "Hallenbad", "Kanal Ost", "Brücke Süd"}));
    model.select(QStringLiteral("Kanal Ost"));
    struct Case {
        const char* typed;
        QStringList shown;
        const char* status;
    };
    const std::vector<Case> cases = {
        {"halle", {"Halle 3", "Hallenbad"}, "2 von 4 Projekt(e)"},
        {"SÜD", {"Brücke Süd"}, "1 von 4 Projekt(e)"},
        {"xyz", {}, "0 von 4 Projekt(e)"},
        {"", {"Brücke Süd", "Halle 3", "Hallenbad", "Kanal Ost"}, "4 Projekt(e)  ·  4 Kontrollpunkt(e) geladen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The first three filters hide "Kanal Ost", yet it stays chosen. An empty filter shows
        // every row and brings back the line with the totals.
        model.set_filter(QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(model), c.shown);
        EXPECT_EQ(model.shown_count(), c.shown.size());
        EXPECT_EQ(model.list_status(), QString::fromUtf8(c.status));
        EXPECT_EQ(model.selected(), QStringLiteral("Kanal Ost"));
    }

    // The filter stays over a reload and applies to names that come later.
    model.set_filter(QStringLiteral("halle"));
    model.set_projects(projects_named({"Halle 3", "Nord"}));
    EXPECT_EQ(shown(model), (QStringList{"Halle 3"}));
    model.add_projects(projects_named({"Halle 9", "Süd"}));
    EXPECT_EQ(shown(model), (QStringList{"Halle 3", "Halle 9"}));
    // The total counts hidden names too: "Halle 3", "Halle 9", "Nord" and "Süd" make 4, of which 2
    // match.
    EXPECT_EQ(model.list_status(), QStringLiteral("2 von 4 Projekt(e)"));
}

TEST(ProjectBrowserModel, SignOutEmptiesAllButTheExportChoice) {
    ProjectBrowserModel model;
    const ExportChoice chosen{ExportFormat::csv, ExportUnit::mm, IdFormat::reality_capture};
    model.set_choice(chosen);
    model.set_projects(projects_named({"Halle 3"}));
    model.set_filter(QStringLiteral("h"));
    model.clear();
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(model.projects().empty());
    EXPECT_FALSE(model.selected());
    EXPECT_EQ(model.selected_record(), nullptr);
    EXPECT_EQ(model.filter(), QString());
    // After clear() the status is empty, as before the first load, and not a line with zero
    // projects.
    EXPECT_EQ(model.list_status(), QString());
    EXPECT_EQ(model.choice(), chosen);
}

TEST(ProjectBrowserModel, ChosenNameWithoutARecord) {
    ProjectBrowserModel model;
    model.set_projects(projects_named({"Halle 3"}));
    // select() takes a name that is not in the list. The record is then null and the row -1, so a
    // caller has to check the pointer or ask row_of() first.
    model.select(QStringLiteral("Anderswo"));
    EXPECT_EQ(model.selected_record(), nullptr);
    EXPECT_EQ(model.selected_row(), -1);
    model.clear_selection();
    EXPECT_FALSE(model.selected());
    EXPECT_EQ(model.row_of(QStringLiteral("Halle 3")), 0);
    // Row 1 is past the end of a list of one; the answer is an empty string.
    EXPECT_EQ(model.name_at(1), QString());
}

}  // namespace project_browser_model_test

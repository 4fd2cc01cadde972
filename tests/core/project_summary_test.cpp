/*
 * Pins down the wording of the short German texts about loaded projects: the sorted names, the
 * totals, a project's point count with the date of its last save, and the count under a filter.
 * The functions work on plain records and numbers, so each test builds its input in memory and
 * compares whole strings. A changed separator or line break therefore fails here.
 */
#include "core/project_summary.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "example_projects.h"
#include "qstring_printer.h"

namespace user_export {
namespace {

using testing_support::point;
using testing_support::project_of;

TEST(ProjectSummary, NamesInCodePointOrder) {
    shared::ProjectMap projects;
    for (const char* name : {"b", "Ärger", "Zollhof", "a", "ähnlich", "B 2", ""}) {
        projects.insert_or_assign(name, project_of({}));
    }
    // Capitals before small letters, umlauts after z; the empty name first.
    EXPECT_EQ(listed_project_names(projects),
              (std::vector<std::string>{"", "B 2", "Zollhof", "a", "b", "Ärger", "ähnlich"}));
    EXPECT_TRUE(listed_project_names(shared::ProjectMap{}).empty());
}

TEST(ProjectSummary, LoadedLineCountsProjectsAndPoints) {
    shared::ProjectMap projects;
    EXPECT_EQ(loaded_summary(projects), QStringLiteral("0 Projekt(e)  ·  0 Kontrollpunkt(e) geladen."));
    projects.insert_or_assign("Halle 3", project_of({point("1"), point("2")}));
    projects.insert_or_assign("Leer", project_of({}));
    // The points add up to 2 + 0 + 1 = 3; "Leer" counts as a project although it adds no point.
    projects.insert_or_assign("Kanal", project_of({point("7")}));
    EXPECT_EQ(loaded_summary(projects), QStringLiteral("3 Projekt(e)  ·  3 Kontrollpunkt(e) geladen."));
}

TEST(ProjectSummary, PointCountAndDateOfTheLastSave) {
    EXPECT_EQ(point_count_text(0), QStringLiteral("0 Punkt(e)"));
    // Large numbers are written without a thousands separator.
    EXPECT_EQ(point_count_text(100000), QStringLiteral("100000 Punkt(e)"));

    struct Case {
        const char* updated;
        const char* date;
    };
    for (const Case& c : std::vector<Case>{
             {"2025-03-01T10:00:00Z", "2025-03-01"}, {"2025-03-01", "2025-03-01"}, {"", ""}, {"gestern", "gestern"}}) {
        shared::ProjectRecord record;
        record.updated = c.updated;
        // Of a full time stamp the first ten characters remain, "2025-03-01". "gestern" has only
        // seven and comes back whole, so the result need not be a date.
        EXPECT_EQ(saved_date_text(record), QString::fromUtf8(c.date)) << c.updated;
    }
}

TEST(ProjectSummary, InfoLineCountsPointsAndNamesTheDate) {
    struct Case {
        const char* what;
        std::optional<shared::ProjectRecord> record;
        const char* expected;
    };
    shared::ProjectRecord dated = project_of({point("1"), point("2")});
    dated.updated = "2025-07-09T08:00:00Z";
    shared::ProjectRecord short_time = project_of({});
    short_time.updated = "gestern";
    const std::vector<Case> cases = {
        {"no record", std::nullopt, "0 Punkt(e)"},
        {"no points, no time", project_of({}), "0 Punkt(e)"},
        {"a time stamp's date", dated, "2 Punkt(e)\n2025-07-09"},
        {"a time shorter than a date, whole", short_time, "0 Punkt(e)\ngestern"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A missing record is passed as a null pointer and reads like a project without points.
        // The line break and the second line appear only when there is a time to show, so an empty
        // one leaves no trailing break.
        EXPECT_EQ(project_info_text(c.record ? &*c.record : nullptr), QString::fromUtf8(c.expected));
    }
}

TEST(ProjectSummary, FilteredCountLine) {
    EXPECT_EQ(filtered_count_text(0, 2000), QStringLiteral("0 von 2000 Projekt(e)"));
    // The "von" form stays even when nothing is filtered out; choosing between it and the totals
    // line is left to the caller.
    EXPECT_EQ(filtered_count_text(1, 1), QStringLiteral("1 von 1 Projekt(e)"));
}

}  // namespace
}  // namespace user_export

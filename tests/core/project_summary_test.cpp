#include "core/project_summary.h"

#include <gtest/gtest.h>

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
    projects.insert_or_assign("Kanal", project_of({point("7")}));
    EXPECT_EQ(loaded_summary(projects), QStringLiteral("3 Projekt(e)  ·  3 Kontrollpunkt(e) geladen."));
}

TEST(ProjectSummary, PointCountAndDateOfTheLastSave) {
    EXPECT_EQ(point_count_text(0), QStringLiteral("0 Punkt(e)"));
    EXPECT_EQ(point_count_text(100000), QStringLiteral("100000 Punkt(e)"));

    struct Case {
        const char* updated;
        const char* date;
    };
    for (const Case& c : std::vector<Case>{
             {"2025-03-01T10:00:00Z", "2025-03-01"}, {"2025-03-01", "2025-03-01"}, {"", ""}, {"gestern", "gestern"}}) {
        shared::ProjectRecord record;
        record.updated = c.updated;
        EXPECT_EQ(saved_date_text(record), QString::fromUtf8(c.date)) << c.updated;
    }
}

}  // namespace
}  // namespace user_export

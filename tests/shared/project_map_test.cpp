/*
 * Settles what callers may rely on in ProjectMap: walking follows the order of first insertion,
 * lookup needs the exact name, and copied or moved-to maps find their own records. The records
 * carry nothing but a unit, which serves as the mark that tells them apart.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/records.h"

using shared::ProjectMap;
using shared::ProjectRecord;

namespace {

ProjectRecord in_unit(const std::string& unit) {
    ProjectRecord record;
    record.unit = unit;
    return record;
}

std::vector<std::string> walk(const ProjectMap& projects) {
    std::vector<std::string> out;
    for (const auto& [name, record] : projects) out.push_back(name + ":" + record.unit);
    return out;
}

}  // namespace

TEST(ProjectMap, WalksInInsertionOrderAndARepeatedNameKeepsItsPlace) {
    ProjectMap projects;
    projects.insert_or_assign("Zollhof", in_unit("m"));
    projects.insert_or_assign("Anger", in_unit("cm"));
    projects.insert_or_assign("Mitte", in_unit("mm"));
    projects.insert_or_assign("Zollhof", in_unit("ft"));

    EXPECT_EQ(walk(projects), (std::vector<std::string>{"Zollhof:ft", "Anger:cm", "Mitte:mm"}));
    EXPECT_EQ(projects.size(), 3u);
}

TEST(ProjectMap, FindsByExactNameOnly) {
    ProjectMap projects;
    projects.insert_or_assign("Halle 3", in_unit("cm"));
    projects.insert_or_assign("", in_unit("mm"));

    ASSERT_NE(projects.find("Halle 3"), nullptr);
    // The view covers just the first seven characters, "Halle 3", with no terminator behind them.
    // A lookup that read on to the null byte would search for the longer name and find nothing.
    EXPECT_EQ(projects.find(std::string_view("Halle 3 und mehr", 7))->unit, "cm");
    ASSERT_NE(projects.find(""), nullptr);
    EXPECT_EQ(projects.find("")->unit, "mm");
    for (const char* absent : {"halle 3", "Halle", "Halle 3 ", "Anger"})
        EXPECT_EQ(projects.find(absent), nullptr) << absent;
}

TEST(ProjectMap, ACopyFindsItsOwnRecords) {
    ProjectMap original;
    original.insert_or_assign("A", in_unit("m"));
    ProjectMap copy = original;
    copy.insert_or_assign("B", in_unit("cm"));
    // Writes through the pointer that find returns. If the copy's lookup still led to the
    // original's records, the original would show "mm" below.
    copy.find("A")->unit = "mm";

    EXPECT_EQ(original.find("A")->unit, "m");
    EXPECT_EQ(original.find("B"), nullptr);
    EXPECT_EQ(walk(copy), (std::vector<std::string>{"A:mm", "B:cm"}));

    ProjectMap moved = std::move(copy);
    EXPECT_EQ(moved.find("B")->unit, "cm");
}

TEST(ProjectMap, ManyNamesStayFindableAcrossGrowth) {
    ProjectMap projects;
    for (int i = 0; i < 5000; ++i) projects.insert_or_assign("P" + std::to_string(i), in_unit(std::to_string(i)));
    // Steps of 499 sample eleven names from P0 to P4990, so records inserted early, before the map
    // had grown, are looked up as well as late ones.
    for (int i = 0; i < 5000; i += 499) {
        const ProjectRecord* found = projects.find("P" + std::to_string(i));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->unit, std::to_string(i));
    }
    EXPECT_EQ(projects.size(), 5000u);
}

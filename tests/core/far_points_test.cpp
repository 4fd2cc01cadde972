// The rule for points far from the rest, as a table of point sets.
#include "core/far_points.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace user_export {
namespace far_points_test {

using Points = std::vector<std::pair<double, double>>;

// A square block of `count` points, `spacing` apart, from (x, y).
Points block(int count, double x, double y, double spacing = 1.0) {
    Points points;
    // Fills rows of ten, so point 13 lies in column 3 of row 1. A count of 9 gives a single row,
    // and 20 gives two.
    for (int i = 0; i < count; ++i) points.emplace_back(x + (i % 10) * spacing, y + (i / 10) * spacing);
    return points;
}

// `count` points on a line, `spacing` apart.
Points road(int count, double spacing) {
    Points points;
    for (int i = 0; i < count; ++i) points.emplace_back(i * spacing, 0);
    return points;
}

Points joined(Points a, const Points& b) {
    // The second set goes behind the first, which fixes the indexes the table expects: after a
    // block of 90, ten more points are 90 to 99.
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Splits the pairs into the two parallel lists far_points takes, keeping the order, so an index in
// the result is also an index into the points.
std::vector<std::size_t> far_of(const Points& points) {
    std::vector<double> xs, ys;
    for (const auto& [x, y] : points) {
        xs.push_back(x);
        ys.push_back(y);
    }
    // The last argument is the smallest scale, 0.01 for 1 cm. Ten times that is 0.1, which is why
    // a point 5 mm beside a spot is not far and one at 20 cm is.
    return far_points(xs, ys, 0.01);
}

TEST(FarPoints, FollowTheRuleTable) {
    struct Case {
        const char* what;
        Points points;
        std::vector<std::size_t> far;
    };
    // Two limits meet in these rows. A point must lie more than ten times the median distance out:
    // around 0/0 the distances 1, 1, 1, 1 and 10 have the median 1, so 10 stays and 10.001 is
    // marked. And the far points may be at most a quarter of all: one of four is marked, three of
    // ten are not.
    const std::vector<Case> cases = {
        {"no point", {}, {}},
        {"a single point", {{5432100, 5312000}}, {}},
        {"two points, each the other's rest", {{0, 0}, {1000, 0}}, {}},
        {"all points on one spot", Points(5, {7, 7}), {}},
        {"a point at 0/0 beside a site", joined(block(9, 5000, 5000, 10), {{0, 0}}), {9}},
        {"one of four points at 0/0", {{100, 100}, {100.5, 100.5}, {101, 100}, {0, 0}}, {3}},
        {"one point with X and Y swapped", joined(block(20, 5432100, 5312000, 5), {{5312000, 5432100}}), {20}},
        {"a small group far out: each is marked",
         joined(block(90, 0, 0), block(10, 1000, 0)),
         {90, 91, 92, 93, 94, 95, 96, 97, 98, 99}},
        {"two sites of equal size", joined(block(50, 0, 0), block(50, 1000, 1000)), {}},
        {"two sites, 60 and 40 points: a second site, not strays", joined(block(60, 0, 0), block(40, 1000, 0)), {}},
        {"three of ten far out: more than a quarter", joined(block(7, 0, 0), block(3, 500, 0)), {}},
        {"points along a road, evenly", road(101, 10), {}},
        {"exactly ten times the median distance is not far", {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {10, 0}}, {}},
        {"just beyond ten times is", {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {10.001, 0}}, {4}},
        // The scale is at least 1 cm: a spread below it is noise, not a site.
        {"one spot and a point 5 mm beside it", joined(Points(9, {3, 3}), {{3.005, 3}}), {}},
        {"one spot and a point 20 cm beside it", joined(Points(9, {3, 3}), {{3.2, 3}}), {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The indexes are compared as a list, so they must also come in ascending order.
        EXPECT_EQ(far_of(c.points), c.far);
    }
}

TEST(FarPoints, UnequalListsGiveNoFarPoint) {
    // The fourth x would be far out but has no y. Lists of unequal length must give an empty
    // result, not an index without a full point.
    const std::vector<double> xs{0, 1, 2, 1000};
    const std::vector<double> ys{0, 1, 2};
    EXPECT_TRUE(far_points(xs, ys, 0.01).empty());
}

}  // namespace far_points_test
}  // namespace user_export

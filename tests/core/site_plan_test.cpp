// The site plan's model: which rows are located, their IDs and coordinates exactly as the
// exports show them, the swap of X and Y, the far points, and the plan's texts.
#include "core/site_plan.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/plan_text.h"
#include "qstring_printer.h"
#include "shared/export_error.h"
#include "site_plan_examples.h"

namespace user_export {
namespace site_plan_test {

using testing_support::kanal_nord;
using testing_support::kanal_nord_mapping;
using testing_support::located;

// std::getline gives no part after a separator that ends the text, so that last empty part is
// added by hand: "27;1;;" gives "27", "1", "" and "". Without it a row with no Z would have three
// fields, and reading fields[3] would run past the end. An empty text gives no parts at all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// The CSV's data line of each row, split into its fields.
std::vector<std::vector<std::string>> csv_rows(const shared::ProjectRecord& record, const ExportChoice& choice) {
    const shared::ProjectView view{"Kanal Nord", record};
    const std::string text = build_export_text(choice, "anna", {&view, 1}, kanal_nord_mapping());
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = split(text, '\n');
    for (std::size_t i = 2; i < lines.size(); ++i) rows.push_back(split(lines[i], ';'));
    return rows;
}

TEST(SitePlan, PointsAsTheCsvShowsThem) {
    for (const ExportUnit unit : {ExportUnit::m, ExportUnit::cm, ExportUnit::mm}) {
        for (const IdFormat id_format : {IdFormat::standard, IdFormat::reality_capture}) {
            const ExportChoice choice{ExportFormat::csv, unit, id_format};
            SCOPED_TRACE(testing::Message()
                         << unit_text(unit) << (id_format == IdFormat::standard ? " standard" : " RC"));
            const SitePlan plan = build_site_plan("Kanal Nord", kanal_nord(), choice, kanal_nord_mapping(), false);
            const auto csv = csv_rows(kanal_nord(), choice);
            // Five located rows and three without a position make up the record's eight. This one
            // is an ASSERT because the loop below relies on the points.
            ASSERT_EQ(plan.points.size(), 5u);
            EXPECT_EQ(plan.rows, 8u);
            EXPECT_EQ(plan.unlocated, 3u);
            std::vector<std::size_t> rows;
            for (const PlanPoint& point : plan.points) {
                rows.push_back(point.row);
                // point.row counts in the record, not in plan.points: points[1] is row 2, because
                // row 1 has no Y. The CSV keeps the rows without a position, so only point.row
                // finds the right line.
                const auto& fields = csv[point.row];
                EXPECT_EQ(point.id, fields[0]);
                EXPECT_EQ(coordinate_text(point.x, ExportFormat::csv).toStdString(), fields[1]);
                EXPECT_EQ(coordinate_text(point.y, ExportFormat::csv).toStdString(), fields[2]);
                // A missing Z is an empty field and not a zero: row 2 has no Z, while row 7 has
                // one of 0.0.
                EXPECT_EQ(point.z ? coordinate_text(*point.z, ExportFormat::csv).toStdString() : "", fields[3]);
            }
            EXPECT_EQ(rows, (std::vector<std::size_t>{0, 2, 3, 5, 7}));
        }
    }
}

TEST(SitePlan, IdsOfBothFormats) {
    const auto ids = [](IdFormat id_format) {
        const SitePlan plan = build_site_plan("Kanal Nord", kanal_nord(),
                                              {ExportFormat::text_report, ExportUnit::m, id_format},
                                              kanal_nord_mapping(), false);
        std::vector<std::string> out;
        for (const PlanPoint& point : plan.points) out.push_back(point.id);
        return out;
    };
    // The standard format leaves the text alone, so "0131" keeps its zero. The other format looks
    // the ID up as a number: "131" and "0131" both give 36h11:01A, which means that two points can
    // carry the same ID. "P<&'>" is no number and 141 is not in the mapping, so both stay as they
    // are.
    EXPECT_EQ(ids(IdFormat::standard), (std::vector<std::string>{"131", "132", "P<&'>", "0131", "141"}));
    EXPECT_EQ(ids(IdFormat::reality_capture),
              (std::vector<std::string>{"36h11:01A", "36h11:01B", "P<&'>", "36h11:01A", "141"}));
}

TEST(SitePlan, SwapChangesWhereNotWhat) {
    const ExportChoice choice{ExportFormat::text_report, ExportUnit::cm, IdFormat::standard};
    const SitePlan plain = build_site_plan("Kanal Nord", kanal_nord(), choice, {}, false);
    const SitePlan swapped = build_site_plan("Kanal Nord", kanal_nord(), choice, {}, true);
    ASSERT_EQ(swapped.points.size(), plain.points.size());
    // The swap leaves x and y of a point untouched and acts only in plan_right() and plan_up().
    // Code that places points must therefore go through these two, while code that prints
    // coordinates reads x and y.
    for (std::size_t i = 0; i < plain.points.size(); ++i) {
        EXPECT_EQ(swapped.points[i].x, plain.points[i].x);
        EXPECT_EQ(plan_right(plain, plain.points[i]), plain.points[i].x);
        EXPECT_EQ(plan_up(plain, plain.points[i]), plain.points[i].y);
        EXPECT_EQ(plan_right(swapped, swapped.points[i]), plain.points[i].y);
        EXPECT_EQ(plan_up(swapped, swapped.points[i]), plain.points[i].x);
    }
    // In cm the located X run from -3.5 m to 20 m and the Y from -0.0001 m to 15 m, which gives
    // -350, 2000, -0.01 and 1500. The row whose X is not a number adds nothing to the bounds.
    const PlanBounds a = plan_bounds(plain), b = plan_bounds(swapped);
    EXPECT_DOUBLE_EQ(a.left, -350.0);
    EXPECT_DOUBLE_EQ(a.right, 2000.0);
    EXPECT_DOUBLE_EQ(a.bottom, -0.01);
    EXPECT_DOUBLE_EQ(a.top, 1500.0);
    EXPECT_EQ(b.left, a.bottom);
    EXPECT_EQ(b.right, a.top);
    EXPECT_EQ(b.bottom, a.left);
    EXPECT_EQ(b.top, a.right);
    EXPECT_EQ(swapped.far_points, plain.far_points);
}

// The same points in every unit are the same site: the far ones do not depend on the unit,
// nor does the 1 cm below which a spread is noise.
TEST(SitePlan, FarPointsDoNotDependOnTheUnit) {
    shared::ProjectRecord site;
    site.unit = "cm";
    for (int i = 0; i < 12; ++i)
        site.rows.push_back(located("S" + std::to_string(i), 100.0 * (i % 4), 100.0 * (i / 4)));
    // The loop lays a grid of four by three points, 100 cm apart. S12 fills the corner at 0, 0
    // that S0 leaves when its X is moved away below.
    site.rows.push_back(located("S12", 0.0, 0.0));
    site.rows.front().x = 543210000.0;  // 5.4 km off
    shared::ProjectRecord noise;
    noise.unit = "mm";
    // Nine points on one spot have no spread at all, so measured against that, even 5 mm would
    // look far. The lower limit of 1 cm keeps N9 among the others.
    for (int i = 0; i < 9; ++i) noise.rows.push_back(located("N" + std::to_string(i), 1000.0, 1000.0));
    noise.rows.push_back(located("N9", 1005.0, 1000.0));  // 5 mm beside the others

    for (const ExportUnit unit : {ExportUnit::m, ExportUnit::cm, ExportUnit::mm}) {
        SCOPED_TRACE(unit_text(unit));
        const ExportChoice choice{ExportFormat::csv, unit, IdFormat::standard};
        const SitePlan plan = build_site_plan("Werk", site, choice, {}, false);
        EXPECT_EQ(plan.far_points, (std::vector<std::size_t>{0}));
        EXPECT_TRUE(plan.points[0].far);
        // All 13 rows have a position, so the index in plan.points is also the row number: 0 is
        // S0, 12 is S12.
        EXPECT_FALSE(plan.points[12].far);
        EXPECT_TRUE(build_site_plan("Wand", noise, choice, {}, false).far_points.empty());
    }
}

TEST(SitePlan, UnitThatIsNoLengthUnit) {
    shared::ProjectRecord feet = kanal_nord();
    feet.unit = "ft";
    const ExportChoice choice{ExportFormat::text_report, ExportUnit::m, IdFormat::standard};
    EXPECT_THROW(build_site_plan("Zollhof", feet, choice, {}, false), shared::ExportError);

    // Without a coordinate the unit is never read, as in the export.
    shared::ProjectRecord bare;
    bare.unit = "ft";
    // The second row has a height only. It counts as unlocated and its Z is not converted, or "ft"
    // would throw here too.
    bare.rows = {located("1", std::nullopt, std::nullopt), located("2", std::nullopt, std::nullopt, 3.0)};
    const SitePlan plan = build_site_plan("Zollhof", bare, choice, {}, false);
    EXPECT_TRUE(plan.points.empty());
    EXPECT_EQ(plan.unlocated, 2u);
    // The bounds of a plan without points must be an empty box at rest, not the infinities or
    // negative sizes that a minimum and maximum over nothing can leave.
    const PlanBounds bounds = plan_bounds(plan);
    EXPECT_EQ(bounds.width(), 0.0);
    EXPECT_EQ(bounds.height(), 0.0);
}

TEST(SitePlan, InfiniteCoordinatesHaveNoPosition) {
    shared::ProjectRecord record;
    const double inf = std::numeric_limits<double>::infinity();
    record.rows = {located("1", inf, 0.0), located("2", 0.0, -inf), located("3", 1.0, 2.0, inf)};
    const SitePlan plan = build_site_plan("P", record, {}, {}, false);
    ASSERT_EQ(plan.points.size(), 1u);
    EXPECT_EQ(plan.points[0].id, "3");  // a height that is no number does not hide the point
    EXPECT_EQ(plan.unlocated, 2u);
}

TEST(SitePlanText, StatusLine) {
    // Builds by hand just what the status line needs. The index goes into far_points before the
    // point is added, while points.size() is still the place that the point will get.
    const auto plan_with = [](std::size_t unlocated, std::vector<std::string> far_ids) {
        SitePlan plan;
        plan.unlocated = unlocated;
        for (std::string& id : far_ids) {
            plan.far_points.push_back(plan.points.size());
            plan.points.push_back({plan.points.size(), std::move(id), 0, 0, std::nullopt, true});
        }
        return plan;
    };
    struct Case {
        std::size_t unlocated;
        std::vector<std::string> far;
        const char* status;
    };
    // The count picks singular or plural and covers all far points, while the IDs stop after five:
    // seven points say 7, list 1 to 5 and end in an ellipsis. A very long ID is cut in the same
    // way. A line break within an ID turns into the replacement character U+FFFD, written here as
    // its three UTF-8 bytes, so the status stays on one line.
    const std::vector<Case> cases = {
        {0, {}, ""},
        {1, {}, "1 Punkt ohne Lage"},
        {3, {}, "3 Punkte ohne Lage"},
        {0, {"P17"}, "1 Punkt weit abseits: P17"},
        {0, {"P17", "P23"}, "2 Punkte weit abseits: P17, P23"},
        {3, {"P17", "P23"}, "3 Punkte ohne Lage  ·  2 Punkte weit abseits: P17, P23"},
        {0, {"1", "2", "3", "4", "5"}, "5 Punkte weit abseits: 1, 2, 3, 4, 5"},
        {0, {"1", "2", "3", "4", "5", "6", "7"}, "7 Punkte weit abseits: 1, 2, 3, 4, 5, …"},
        {0,
         {std::string(100, 'A'), "Zeile\nzwei"},
         "2 Punkte weit abseits: AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA…, Zeile\xEF\xBF\xBDzwei"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(plan_status_text(plan_with(c.unlocated, c.far)), QString::fromUtf8(c.status));
    }
}

TEST(SitePlanText, PointDetailsWithTheExportsDecimals) {
    struct Case {
        ExportFormat format;
        ExportUnit unit;
        std::size_t point;
        const char* details;
    };
    // The third column is an index into plan.points, so 1 is row 2 (132) and 4 is row 7 (141). The
    // report has four fixed decimals, the CSV drops trailing zeros: 12.3456 m is 1234.5600 or
    // 1234.56 in cm. For 141, 2e-5 m is 0.02 mm and -0.0001 m is -0.1 mm. A missing Z shows a
    // dash, a Z of zero shows 0.
    const std::vector<Case> cases = {
        {ExportFormat::text_report, ExportUnit::cm, 0, "131  ·  X 1234.5600  ·  Y 450.0000  ·  Z 75.0000  [cm]"},
        {ExportFormat::csv, ExportUnit::cm, 0, "131  ·  X 1234.56  ·  Y 450  ·  Z 75  [cm]"},
        {ExportFormat::text_report, ExportUnit::m, 1, "132  ·  X 20.0000  ·  Y 10.2500  ·  Z —  [m]"},
        {ExportFormat::csv, ExportUnit::mm, 4, "141  ·  X 0.02  ·  Y -0.1  ·  Z 0  [mm]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.details);
        const SitePlan plan = build_site_plan("Kanal Nord", kanal_nord(), {c.format, c.unit, IdFormat::standard}, {},
                                              false);
        EXPECT_EQ(point_details_text(plan, plan.points[c.point]), QString::fromUtf8(c.details));
    }
}

}  // namespace site_plan_test
}  // namespace user_export

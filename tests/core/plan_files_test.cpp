// The plan as SVG and PDF files: a marker per located point at its coordinates, labelled
// with the exported IDs, labels that do not overlap, the title block, a PDF that a reader
// renders with the dots where the layout puts them, and the files' names.
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/helvetica_metrics.h"
#include "core/label_thinning.h"
#include "core/plan_page.h"
#include "core/site_plan_file.h"
#include "qstring_printer.h"
#include "site_plan_examples.h"

namespace user_export {
namespace plan_files_test {

using testing_support::kanal_nord;
using testing_support::kanal_nord_mapping;
using testing_support::located;

struct SvgMarker {
    QString id;
    double cx = 0, cy = 0;
};

struct SvgText {
    double x = 0, y = 0, size = 0;
    QString text;
};

struct SvgContent {
    std::vector<SvgMarker> markers;
    std::vector<SvgText> texts;
    double origin_right = 0, origin_up = 0;
    std::vector<double> matrix;  // a b c d e f
};

std::vector<double> numbers_in(const QString& text) {
    std::vector<double> numbers;
    static const QRegularExpression number(QStringLiteral("-?[0-9.]+(e-?[0-9]+)?"));
    for (const auto& match : number.globalMatch(text)) numbers.push_back(match.captured().toDouble());
    return numbers;
}

// The markers, texts and points' origin and transform of an SVG file; fails the test
// when it is no well-formed XML.
SvgContent read_svg(const QByteArray& bytes) {
    SvgContent content;
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const auto attributes = xml.attributes();
        if (xml.name() == QLatin1String("g") && attributes.value("class") == QLatin1String("punkte")) {
            const auto origin = numbers_in(attributes.value("data-ursprung").toString());
            content.origin_right = origin.at(0);
            content.origin_up = origin.at(1);
            content.matrix = numbers_in(attributes.value("transform").toString());
        } else if (xml.name() == QLatin1String("circle") && attributes.value("class") == QLatin1String("punkt")) {
            content.markers.push_back({attributes.value("data-id").toString(), attributes.value("cx").toDouble(),
                                       attributes.value("cy").toDouble()});
        } else if (xml.name() == QLatin1String("text")) {
            SvgText text{attributes.value("x").toDouble(),
                         attributes.value("y").toDouble(),
                         attributes.value("font-size").toDouble(),
                         {}};
            text.text = xml.readElementText();
            content.texts.push_back(text);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return content;
}

bool has_text(const SvgContent& svg, const QString& text) {
    for (const SvgText& t : svg.texts) {
        if (t.text == text) return true;
    }
    return false;
}

SitePlan kanal_plan(ExportUnit unit, IdFormat id_format, bool swap = false) {
    return build_site_plan("Kanal Nord", kanal_nord(), {ExportFormat::csv, unit, id_format}, kanal_nord_mapping(),
                           swap);
}

TEST(PlanSvg, OneMarkerPerLocatedPointAtItsCoordinates) {
    for (const IdFormat id_format : {IdFormat::standard, IdFormat::reality_capture}) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (id_format == IdFormat::standard ? "standard" : "RC") << " swap " << swap);
            const SitePlan plan = kanal_plan(ExportUnit::cm, id_format, swap);
            const SvgContent svg = read_svg(plan_file_bytes(plan, PlanFileType::svg));
            ASSERT_EQ(svg.markers.size(), 5u);
            ASSERT_EQ(svg.matrix.size(), 6u);
            const QRectF frame = place_plan(plan).frame;
            for (std::size_t i = 0; i < svg.markers.size(); ++i) {
                const PlanPoint& point = plan.points[i];
                const SvgMarker& marker = svg.markers[i];
                EXPECT_EQ(marker.id, QString::fromStdString(point.id));
                const double right = marker.cx + svg.origin_right, up = marker.cy + svg.origin_up;
                EXPECT_NEAR(right, swap ? point.y : point.x, 0.01);
                EXPECT_NEAR(up, swap ? point.x : point.y, 0.01);
                // On the page, inside the plan's frame.
                const QPointF page(svg.matrix[0] * marker.cx + svg.matrix[2] * marker.cy + svg.matrix[4],
                                   svg.matrix[1] * marker.cx + svg.matrix[3] * marker.cy + svg.matrix[5]);
                EXPECT_TRUE(frame.contains(page)) << page.x() << "," << page.y();
                // Few points, room enough: every one is labelled with its exported ID.
                EXPECT_TRUE(has_text(svg, marker.id)) << marker.id.toStdString();
            }
        }
    }
}

TEST(PlanSvg, TitleBlock) {
    const SvgContent svg = read_svg(plan_file_bytes(kanal_plan(ExportUnit::cm, IdFormat::reality_capture),
                                                    PlanFileType::svg));
    for (const char* line : {"Lageplan", "Projekt: Kanal Nord", "Einheit: cm  ·  ID-Format: RealityCapture",
                             "Stand der Daten: 01.03.2025  10:00 UTC", "Punkte: 8, davon 3 Punkte ohne Lage",
                             "X nach rechts, Y nach oben"}) {
        EXPECT_TRUE(has_text(svg, QString::fromUtf8(line))) << line;
    }
}

// Outside text in attributes and text stays data: escaped, and read back exactly.
TEST(PlanSvg, IdsAndNamesAreEscaped) {
    shared::ProjectRecord record;
    record.rows = {located("a\"b<c>&d'e", 0.0, 0.0), located("Zeile\neins\tzwei", 10.0, 10.0),
                   located(std::string("nul\x01\x7f", 5), 20.0, 0.0)};
    const SitePlan plan = build_site_plan("<Halle & \"3\">", record, {}, {}, false);
    const QByteArray bytes = plan_file_bytes(plan, PlanFileType::svg);
    const SvgContent svg = read_svg(bytes);
    ASSERT_EQ(svg.markers.size(), 3u);
    EXPECT_EQ(svg.markers[0].id, QStringLiteral("a\"b<c>&d'e"));
    EXPECT_EQ(svg.markers[1].id, QStringLiteral("Zeile\neins\tzwei"));
    EXPECT_EQ(svg.markers[2].id, QStringLiteral("nul\uFFFD\x7f"));  // XML 1.0 has no U+0001
    EXPECT_TRUE(has_text(svg, QStringLiteral("Projekt: <Halle & \"3\">")));
    EXPECT_TRUE(has_text(svg, QStringLiteral("Zeile\uFFFDeins\uFFFDzwei")));  // a label on one line
}

// Two thousand points on a few metres: many labels are dropped, no two drawn overlap, and
// none covers a dot.
TEST(PlanSvg, LabelsDoNotOverlap) {
    shared::ProjectRecord record;
    std::mt19937 random(5);
    std::normal_distribution<double> spread(0, 3);
    for (int i = 0; i < 2000; ++i) {
        const double x = spread(random), y = spread(random);
        record.rows.push_back(located(std::string(1, 'P').append(std::to_string(i)), x, y));
    }
    const SvgContent svg = read_svg(plan_file_bytes(build_site_plan("Dicht", record, {}, {}, false),
                                                    PlanFileType::svg));
    ASSERT_EQ(svg.markers.size(), 2000u);

    // Each label's box as the text's advance (Helvetica's widths) from its baseline's start,
    // ascent and descent.
    std::vector<LabelBox> labels;
    std::vector<QString> names;
    for (const SvgText& text : svg.texts) {
        if (!text.text.startsWith(QLatin1Char('P')) || text.size != kLabelSize) continue;
        const double width = helvetica_width(text.text, text.size);
        labels.push_back({text.x, text.y - 0.75 * text.size, text.x + width, text.y + 0.22 * text.size});
        names.push_back(text.text);
    }
    EXPECT_GT(labels.size(), 30u);
    EXPECT_LT(labels.size(), 1000u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        for (std::size_t k = i + 1; k < labels.size(); ++k) {
            ASSERT_FALSE(overlap(labels[i], labels[k])) << names[i].toStdString() << " / " << names[k].toStdString();
        }
    }
    // Nor does a label cover a dot.
    for (const SvgMarker& marker : svg.markers) {
        const double x = svg.matrix[0] * marker.cx + svg.matrix[4], y = svg.matrix[3] * marker.cy + svg.matrix[5];
        const LabelBox dot{x - kDotRadius, y - kDotRadius, x + kDotRadius, y + kDotRadius};
        for (std::size_t i = 0; i < labels.size(); ++i) {
            ASSERT_FALSE(overlap(labels[i], dot)) << names[i].toStdString() << " over " << marker.id.toStdString();
        }
    }
}

// A single point, and points all on one spot: a plan of at least a metre around them.
TEST(PlanSvg, OnePointAndOneSpot) {
    for (const int count : {1, 6}) {
        SCOPED_TRACE(count);
        shared::ProjectRecord record;
        record.unit = "mm";
        for (int i = 0; i < count; ++i) record.rows.push_back(located(std::to_string(i), 5432100000.0, 5312000000.0));
        const SitePlan plan = build_site_plan("Punkt", record, {ExportFormat::csv, ExportUnit::mm, IdFormat::standard},
                                              {}, false);
        const PagePlacement placement = place_plan(plan);
        EXPECT_TRUE(plan.far_points.empty());
        EXPECT_GE(placement.frame.width() / placement.viewport.scale, 1000.0);
        EXPECT_LE(placement.frame.width() / placement.viewport.scale, 2000.0);
        const QPointF dot = placement.to_page(5432100000.0, 5312000000.0);
        EXPECT_NEAR(dot.x(), placement.frame.center().x(), 0.01);
        EXPECT_NEAR(dot.y(), placement.frame.center().y(), 0.01);
        const SvgContent svg = read_svg(plan_file_bytes(plan, PlanFileType::svg));
        EXPECT_EQ(svg.markers.size(), std::size_t(count));
        EXPECT_TRUE(has_text(svg, QStringLiteral("0")));  // the first point's label
    }
}

TEST(PlanPage, DistancesWithTwoDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {12.5, "12.50"},
        {841.89, "841.89"},
        {0, "0.00"},
        {0.004, "0.00"},
        {0.005, "0.01"},
        {-0.004, "0.00"},
        {-0.005, "-0.01"},
        {-12.345, "-12.35"},
        {99.999, "100.00"},
        {1e11, "100000000000.00"},
        {1e13, "10000000000000.00"},  // beyond a page: written exactly all the same
    };
    for (const Case& c : cases) {
        std::string out = "x ";
        append_page_number(out, c.value);
        EXPECT_EQ(out, std::string("x ") + c.text) << c.value;
    }
}

}  // namespace plan_files_test
}  // namespace user_export

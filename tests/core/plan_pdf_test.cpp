// The plan as PDF, checked by a PDF reader (poppler's pdftoppm and pdftotext): the file
// opens without complaint, the dots are where the layout puts them, the texts are text;
// and the plan files' names and types.
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/plan_page.h"
#include "core/site_plan_file.h"
#include "qstring_printer.h"
#include "site_plan_examples.h"

namespace user_export {
namespace plan_pdf_test {

using testing_support::kanal_nord;
using testing_support::kanal_nord_mapping;
using testing_support::located;

constexpr int kDpi = 144;

struct ToolRun {
    QByteArray out, err;
    int code = -1;
};

// A poppler tool on `pdf`, writing to standard output; the test fails when the tool is missing.
ToolRun poppler(const QString& tool, QStringList arguments, const QByteArray& pdf) {
    static QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("plan.pdf"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(pdf);
    file.close();
    QProcess process;
    // pdftotext writes to "-"; pdftoppm, without a file name, writes the one page there.
    arguments << path;
    if (tool == QLatin1String("pdftotext")) arguments << QStringLiteral("-");
    process.start(tool, arguments);
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << tool.toStdString()
                      << " did not run: poppler-utils missing? (tools/setup.sh --tests installs it)";
        return {};
    }
    return {process.readAllStandardOutput(), process.readAllStandardError(), process.exitCode()};
}

// A grey picture of the page (PGM, as pdftoppm -gray writes it).
struct Grey {
    int width = 0, height = 0;
    QByteArray pixels;
    int at(int x, int y) const { return static_cast<unsigned char>(pixels[qsizetype(y) * width + x]); }
    // The darkest pixel within `radius` of (x, y).
    int darkest_near(int x, int y, int radius) const {
        int darkest = 255;
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                if (x + dx >= 0 && x + dx < width && y + dy >= 0 && y + dy < height)
                    darkest = std::min(darkest, at(x + dx, y + dy));
            }
        }
        return darkest;
    }
};

Grey rendered(const QByteArray& pdf) {
    const ToolRun run = poppler(QStringLiteral("pdftoppm"),
                                {QStringLiteral("-gray"), QStringLiteral("-r"), QString::number(kDpi)}, pdf);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, QByteArray()) << "the reader complains about the file";
    static const QRegularExpression head(QStringLiteral("^P5\\s+(\\d+)\\s+(\\d+)\\s+255\\s"));
    const auto match = head.match(QString::fromLatin1(run.out.left(40)));
    if (!match.hasMatch()) {
        ADD_FAILURE() << "no picture";
        return {};
    }
    Grey grey{match.captured(1).toInt(), match.captured(2).toInt(), {}};
    grey.pixels = run.out.mid(match.capturedLength());
    EXPECT_EQ(grey.pixels.size(), qsizetype(grey.width) * grey.height);
    return grey;
}

// Every object the cross-reference table names begins where it says.
TEST(PlanPdf, CrossReferenceFindsEveryObject) {
    const QByteArray pdf = plan_file_bytes(build_site_plan("Kanal Nord", kanal_nord(), {}, kanal_nord_mapping(), false),
                                           PlanFileType::pdf);
    ASSERT_TRUE(pdf.startsWith("%PDF-1.4\n"));
    ASSERT_TRUE(pdf.endsWith("%%EOF\n"));
    const qsizetype startxref = pdf.lastIndexOf("startxref\n");
    const qsizetype xref = pdf.mid(startxref + 10).split('\n').first().toLongLong();
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 8\n0000000000 65535 f \n"));
    for (int object = 1; object <= 7; ++object) {
        const QByteArray entry = pdf.mid(xref + 9 + 20 * object, 20);
        ASSERT_TRUE(entry.endsWith(" 00000 n \n")) << entry.toStdString();
        EXPECT_TRUE(pdf.mid(entry.left(10).toLongLong()).startsWith(QByteArray::number(object) + " 0 obj\n")) << object;
    }
}

TEST(PlanPdf, ReaderDrawsTheDotsWhereTheLayoutPutsThem) {
    for (const bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        const SitePlan plan = build_site_plan("Kanal Nord", kanal_nord(), {}, kanal_nord_mapping(), swap);
        const Grey grey = rendered(plan_file_bytes(plan, PlanFileType::pdf));
        ASSERT_GT(grey.width, 0);
        const PagePlacement placement = place_plan(plan);
        for (const PlanPoint& point : plan.points) {
            const QPointF page = placement.to_page(plan_right(plan, point), plan_up(plan, point));
            const int x = int(page.x() * kDpi / 72), y = int(page.y() * kDpi / 72);
            EXPECT_LT(grey.darkest_near(x, y, 1), 80) << point.id;
        }
        // Beside the frame, left of the title block: white.
        EXPECT_EQ(grey.darkest_near(10, grey.height / 2, 5), 255);
    }
}

TEST(PlanPdf, TextsAreText) {
    const SitePlan plan = build_site_plan("Brücke Süd — Обь", kanal_nord(),
                                          {ExportFormat::text_report, ExportUnit::mm, IdFormat::reality_capture},
                                          kanal_nord_mapping(), true);
    const ToolRun run = poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout")},
                                plan_file_bytes(plan, PlanFileType::pdf));
    EXPECT_EQ(run.code, 0);
    const QString text = QString::fromUtf8(run.out);
    // Outside WinAnsiEncoding, Cyrillic letters are written as "?".
    for (const char* expected :
         {"Lageplan", "Projekt: Brücke Süd — ???", "Einheit: mm", "ID-Format: RealityCapture",
          "Stand der Daten: 01.03.2025 10:00 UTC", "Punkte: 8, davon 3 Punkte ohne Lage",
          "Y nach rechts, X nach oben (X/Y getauscht)", "36h11:01A", "36h11:01B", "P<&'>", "141"}) {
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    }
}

// Without a located point: the frame and the title block, a note in place of the plan,
// and no grid or scale bar around nothing.
TEST(PlanPdf, ProjectWithoutPoints) {
    shared::ProjectRecord empty;
    empty.rows = {located("1", std::nullopt, std::nullopt)};
    const QByteArray pdf = plan_file_bytes(build_site_plan("Leer", empty, {}, {}, false), PlanFileType::pdf);
    const Grey grey = rendered(pdf);
    ASSERT_GT(grey.width, 0);
    const QString text =
        QString::fromUtf8(poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout")}, pdf).out).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Keine Punkte mit Lage"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Punkte: 1, davon 1 Punkt ohne Lage"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[0-9] m( |$)"))))
        << "a scale bar: " << text.toStdString();
    // A quarter of the way into the frame, where a grid line would cross: white.
    const QRectF frame = place_plan(build_site_plan("Leer", empty, {}, {}, false)).frame;
    for (const double share : {0.2, 0.25, 0.3}) {
        const int x = int((frame.left() + share * frame.width()) * kDpi / 72);
        for (int y = int(frame.top() * kDpi / 72) + 4; y < int(frame.bottom() * kDpi / 72) - 4; ++y)
            ASSERT_EQ(grey.at(x, y), 255) << x << "," << y;
    }
}

TEST(PlanFile, NamesAndTypes) {
    struct Case {
        const char* export_name;
        PlanFileType type;
        const char* plan_name;
    };
    const std::vector<Case> cases = {
        {"Halle_3_anna.txt", PlanFileType::svg, "Halle_3_anna_lageplan.svg"},
        {"Halle_3_anna_cm_rc.csv", PlanFileType::pdf, "Halle_3_anna_cm_rc_lageplan.pdf"},
        {"Bau_v1.2_anna.txt", PlanFileType::svg, "Bau_v1.2_anna_lageplan.svg"},
        {"ohne_endung", PlanFileType::pdf, "ohne_endung_lageplan.pdf"},
        {"ordner.x/ohne_endung", PlanFileType::svg, "ordner.x/ohne_endung_lageplan.svg"},
        {".txt", PlanFileType::svg, ".txt_lageplan.svg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.export_name);
        EXPECT_EQ(plan_file_name(QString::fromUtf8(c.export_name), c.type), QString::fromUtf8(c.plan_name));
    }

    EXPECT_EQ(plan_file_type_named("svg"), PlanFileType::svg);
    EXPECT_EQ(plan_file_type_named("pdf"), PlanFileType::pdf);
    for (const char* other : {"SVG", "png", "", "pdf "}) EXPECT_EQ(plan_file_type_named(other), std::nullopt) << other;
    EXPECT_EQ(plan_file_type_of(QStringLiteral("/tmp/Plan.SVG")), PlanFileType::svg);
    EXPECT_EQ(plan_file_type_of(QStringLiteral("plan.pdf")), PlanFileType::pdf);
    EXPECT_EQ(plan_file_type_of(QStringLiteral("plan.pdf.txt")), std::nullopt);
    EXPECT_EQ(plan_file_type_of(QStringLiteral("svg")), std::nullopt);
}

}  // namespace plan_pdf_test
}  // namespace user_export

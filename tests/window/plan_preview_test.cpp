// The site plan beside the text preview, driven by object names: switching (the buttons
// and Ctrl+L, kept across projects), signing out, the plan following the project and the choices,
// built only while shown, the status line's words, hovering, clicking a point to mark
// its row in the text, saving the plan as SVG or PDF, and a project whose export fails.

#include <QCheckBox>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include "qt_test_program.h"
#include "core/plan_text.h"
#include "window/preview_view.h"
#include "window/site_plan_canvas.h"
#include "window/site_plan_view.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::PreviewView;
using user_export::SitePlanCanvas;
using user_export::SitePlanView;

namespace plan_preview_test {

json located(const std::string& id, double x, double y) {
    return fs_map({{"id", fs_text(id)}, {"x", fs_double(x)}, {"y", fs_double(y)}, {"z", fs_double(1.25)}});
}

// Nine points 10 m apart, one without Y, and P17 and P23 far to the east and the north.
json net_doc() {
    json rows = json::array();
    for (int i = 0; i < 9; ++i) rows.push_back(located("N" + std::to_string(i + 1), 10.0 * (i % 3), 10.0 * (i / 3)));
    rows.push_back(fs_map({{"id", fs_text("ohne Y")}, {"x", fs_double(5.0)}}));
    rows.push_back(located("P17", 900.0, 10.0));
    rows.push_back(located("P23", 10.0, 900.0));
    return project_doc("Netz", {{"unit", fs_text("m")}, {"rows", fs_array(rows)}});
}

// A grid of 10 × 10 points 10 m apart, "G1" … "G100": more rows than the preview shows at once.
json grid_doc() {
    json rows = json::array();
    for (int i = 0; i < 100; ++i)
        rows.push_back(located("G" + std::to_string(i + 1), 10.0 * (i % 10), 10.0 * (i / 10)));
    return project_doc("Raster", {{"unit", fs_text("m")}, {"rows", fs_array(rows)}});
}

// A unit the export does not know: its export fails.
json failing_doc() {
    return project_doc("Zoll", {{"unit", fs_text("ft")}, {"rows", fs_array(json::array({located("Z1", 1, 2)}))}});
}

void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY(index >= 0);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// The points of an SVG file: each element of class "punkt" by its data-id, and whether it parsed.
struct SvgPoints {
    QStringList ids;
    bool well_formed = false;
};

SvgPoints svg_points(const QByteArray& bytes) {
    SvgPoints points;
    QXmlStreamReader reader(bytes);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.attributes().value(QStringLiteral("class")) == QStringLiteral("punkt")) {
            points.ids << reader.attributes().value(QStringLiteral("data-id")).toString();
        }
    }
    points.well_formed = !reader.hasError();
    return points;
}

}  // namespace plan_preview_test

using namespace plan_preview_test;

class PlanPreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Window> w_;
    std::unique_ptr<QTemporaryDir> dir_;

    user_export::App& app() { return *w_->app; }
    SitePlanView* plan_view() { return named<SitePlanView>(app(), "site_plan_view"); }
    SitePlanCanvas* canvas() { return named<SitePlanCanvas>(app(), "site_plan"); }
    PreviewView* text() { return named<PreviewView>(app(), "preview"); }
    QString status() { return named<QLabel>(app(), "status")->text(); }

    void select(const QString& project) {
        const QList<QListWidgetItem*> items =
            named<QListWidget>(app(), "projects")->findItems(project, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        named<QListWidget>(app(), "projects")->setCurrentItem(items.first());
    }
    QPushButton* switch_to(const QString& title) {
        for (QPushButton* button : app().findChildren<QPushButton*>(QStringLiteral("preview_switch"))) {
            if (button->text() == title) return button;
        }
        qFatal("no switch %s", qPrintable(title));
    }
    void show_plan() {
        QTest::mouseClick(switch_to(QStringLiteral("Lageplan")), Qt::LeftButton);
        QVERIFY(plan_view()->isVisible());
    }
    void press_ctrl_l() {
        QVERIFY(QTest::qWaitForWindowActive(w_->app.get()));
        QTest::keyClick(w_->app.get(), Qt::Key_L, Qt::ControlModifier);
    }
    void press_save() { QTest::mouseClick(named<QPushButton>(app(), "save"), Qt::LeftButton); }

    // Where the point `id` is drawn now, in the canvas.
    QPointF where(const std::string& id) {
        const user_export::SitePlan& plan = plan_view()->plan();
        for (const user_export::PlanPoint& point : plan.points) {
            if (point.id == id) return canvas()->viewport().to_view(plan_right(plan, point), plan_up(plan, point));
        }
        qFatal("no point %s", id.c_str());
    }
    void hover(QPointF at) {
        QMouseEvent move(QEvent::MouseMove, at, canvas()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(canvas(), &move);
    }
    // The text of the line the preview marks; empty when none is marked.
    QString marked_text() {
        const std::optional<int> line = text()->marked_line();
        if (!line) return {};
        return text()->toPlainText().split(QLatin1Char('\n')).at(*line);
    }

private Q_SLOTS:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), net_doc(), grid_doc(), failing_doc()}));
        w_ = open_window(*backend_, halle3_mapping());
        w_->app->activateWindow();
        sign_in(app(), kUser, kPassword);
        w_->dialogs.clear();
    }
    void cleanup() {
        w_.reset();
        backend_.reset();
        dir_.reset();
    }

    // The buttons and Ctrl+L switch; the choice stays while projects change. The plan is
    // built only once it is shown.
    void switching_keeps_the_view_across_projects() {
        const QList<QPushButton*> switches = app().findChildren<QPushButton*>(QStringLiteral("preview_switch"));
        QCOMPARE(switches.size(), 2);
        QVERIFY(text()->isVisible());
        QVERIFY(!plan_view()->isVisible());
        select(QStringLiteral("Netz"));
        choose(named<QComboBox>(app(), "unit"), QStringLiteral("cm"));
        QVERIFY(!plan_view()->has_plan());  // the text-only user pays nothing

        show_plan();
        QVERIFY(!text()->isVisible());
        QVERIFY(plan_view()->has_plan());
        QCOMPARE(plan_view()->plan().project, std::string("Netz"));
        QCOMPARE(plan_view()->plan().choice.unit, user_export::ExportUnit::cm);
        QVERIFY(switch_to(QStringLiteral("Lageplan"))->isChecked());

        select(QStringLiteral("Raster"));
        QVERIFY(plan_view()->isVisible());
        QCOMPARE(plan_view()->plan().project, std::string("Raster"));
        QCOMPARE(plan_view()->plan().points.size(), std::size_t(100));

        press_ctrl_l();
        QVERIFY(text()->isVisible());
        QVERIFY(switch_to(QStringLiteral("Text"))->isChecked());
        select(QStringLiteral("Halle 3"));
        QVERIFY(text()->isVisible());
        press_ctrl_l();
        QVERIFY(plan_view()->isVisible());
        QCOMPARE(plan_view()->plan().project, std::string("Halle 3"));
        QVERIFY(switch_to(QStringLiteral("Lageplan"))->isChecked());
    }

    // Nothing of the user signed out stays in the plan, whichever view is shown; the next
    // one finds the plan shown as it was left.
    void signing_out_drops_the_plan() {
        for (const bool plan_shown : {true, false}) {
            select(QStringLiteral("Netz"));
            show_plan();
            QVERIFY(plan_view()->has_plan());
            if (!plan_shown) press_ctrl_l();
            QTest::mouseClick(named<QPushButton>(app(), "sign_out"), Qt::LeftButton);
            QVERIFY(!plan_view()->has_plan());
            QCOMPARE(status(), QString());
            sign_in(app(), kUser, kPassword);
            QCOMPARE(plan_view()->isVisible(), plan_shown);
        }
    }

    // A new unit or ID format keeps the part in view and the marked point; the labels are
    // the IDs as the export shows them.
    void the_plan_follows_the_unit_and_the_id_format() {
        select(QStringLiteral("Halle 3"));
        show_plan();
        QCOMPARE(plan_view()->plan().points.at(0).id, std::string("131"));
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("131").toPoint());
        canvas()->zoom_by(2.0, QPointF(canvas()->width() / 2.0, canvas()->height() / 2.0));
        QVERIFY(!canvas()->fitted());

        choose(named<QComboBox>(app(), "id_format"), QStringLiteral("ID RealityCapture"));
        QCOMPARE(plan_view()->plan().points.at(0).id, std::string("36h11:01A"));
        choose(named<QComboBox>(app(), "unit"), QStringLiteral("mm"));
        QCOMPARE(plan_view()->plan().choice.unit, user_export::ExportUnit::mm);
        QCOMPARE(plan_view()->plan().points.at(0).x, 12345.6);
        QVERIFY(!canvas()->fitted());
        QCOMPARE(canvas()->marked(), std::optional<std::size_t>(0));
        QVERIFY(marked_text().startsWith(QStringLiteral("  36h11:01A ")));

        // The X/Y switch stays as it was for the next project, which is fitted.
        named<QCheckBox>(app(), "site_plan_swap")->setChecked(true);
        select(QStringLiteral("Netz"));
        QVERIFY(plan_view()->plan().swap_xy);
        QVERIFY(canvas()->fitted());
        QCOMPARE(canvas()->marked(), std::nullopt);
        QCOMPARE(text()->marked_line(), std::nullopt);
    }

    // While the plan is shown, the status line names the points without a position and
    // those far from the rest, in place of the line before; showing the text takes the
    // note away, but no line of the window's own.
    void the_status_line_names_what_the_plan_shows() {
        select(QStringLiteral("Netz"));
        QCOMPARE(status(), QStringLiteral("4 Projekt(e)  ·  115 Kontrollpunkt(e) geladen."));
        show_plan();
        QCOMPARE(status(), QStringLiteral("1 Punkt ohne Lage  ·  2 Punkte weit abseits: P17, P23"));
        QCOMPARE(status(), user_export::plan_status_text(plan_view()->plan()));
        select(QStringLiteral("Raster"));
        QCOMPARE(status(), QString());
        select(QStringLiteral("Netz"));
        QCOMPARE(status(), QStringLiteral("1 Punkt ohne Lage  ·  2 Punkte weit abseits: P17, P23"));
        press_ctrl_l();
        QCOMPARE(status(), QString());
        press_ctrl_l();
        QCOMPARE(status(), QStringLiteral("1 Punkt ohne Lage  ·  2 Punkte weit abseits: P17, P23"));

        // A line of the window's own stays when the view changes.
        named<QLabel>(app(), "status")->setText(QStringLiteral("vorher"));
        w_->dialogs.answers.push_back(dir_->filePath(QStringLiteral("netz.svg")));
        press_save();
        QCOMPARE(status(), QStringLiteral("Gespeichert: netz.svg"));
        press_ctrl_l();
        QCOMPARE(status(), QStringLiteral("Gespeichert: netz.svg"));
    }

    void hovering_tells_the_points_details() {
        select(QStringLiteral("Netz"));
        show_plan();
        auto* details = named<QLabel>(app(), "site_plan_point");
        hover(where("P17"));
        QCOMPARE(details->text(), QStringLiteral("P17  ·  X 900.0000  ·  Y 10.0000  ·  Z 1.2500  [m]"));
        choose(named<QComboBox>(app(), "format"), QStringLiteral("CSV"));
        choose(named<QComboBox>(app(), "unit"), QStringLiteral("cm"));
        hover(where("P23"));
        QCOMPARE(details->text(), QStringLiteral("P23  ·  X 1000  ·  Y 90000  ·  Z 125  [cm]"));
        // Midway between the two far points: none.
        hover((where("P17") + where("P23")) / 2);
        QCOMPARE(details->text(), QString());
    }

    // A click marks the point's row in the text, which is scrolled to it when shown; the
    // mark follows the row through a change of format and goes with another project.
    void clicking_marks_the_row_in_the_text() {
        select(QStringLiteral("Raster"));
        show_plan();
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("G97").toPoint());
        QVERIFY(marked_text().startsWith(QStringLiteral("  G97 ")));
        QCOMPARE(text()->verticalScrollBar()->value(), 0);  // hidden: not yet scrolled

        press_ctrl_l();
        const int line = *text()->marked_line();
        const int first = text()->verticalScrollBar()->value();
        QVERIFY2(first > 0 && first <= line, qPrintable(QStringLiteral("%1 %2").arg(first).arg(line)));
        int bottom = 0;
        for (int shown = first; shown <= line; ++shown) bottom += text()->lineHeight(shown);
        QVERIFY(bottom <= text()->viewport()->height());

        choose(named<QComboBox>(app(), "format"), QStringLiteral("CSV"));
        QVERIFY(marked_text().startsWith(QStringLiteral("G97;")));
        press_ctrl_l();
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("G3").toPoint());
        QVERIFY(marked_text().startsWith(QStringLiteral("G3;")));

        select(QStringLiteral("Netz"));
        QCOMPARE(text()->marked_line(), std::nullopt);
    }

    void saving_writes_svg_or_pdf_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");  // chosen in the dialog: 0 SVG, 1 PDF
        QTest::addColumn<bool>("pdf");
        QTest::newRow("SVG") << "netz.svg" << 0 << false;
        QTest::newRow("PDF") << "netz.pdf" << 1 << true;
        QTest::newRow("name without extension, PDF chosen") << "netz" << 1 << true;
        QTest::newRow("the extension decides") << "netz.PDF" << 0 << true;
    }
    void saving_writes_svg_or_pdf() {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(bool, pdf);
        select(QStringLiteral("Netz"));
        choose(named<QComboBox>(app(), "format"), QStringLiteral("CSV"));
        show_plan();
        w_->dialogs.clear();
        const QString path = dir_->filePath(file);
        w_->dialogs.answers.push_back(path);
        w_->dialogs.chosen_types.push_back(type);
        press_save();

        QCOMPARE(w_->dialogs.shown.size(), 1);
        QCOMPARE(w_->dialogs.shown[0].kind, QStringLiteral("save"));
        QCOMPARE(w_->dialogs.shown[0].title, QStringLiteral("Lageplan speichern"));
        QCOMPARE(w_->dialogs.shown[0].text, QStringLiteral("Netz_messtrupp2_m_lageplan.svg"));
        QCOMPARE(w_->dialogs.shown[0].extra, QStringLiteral(".svg|SVG-Grafik *.svg|PDF-Dokument *.pdf"));
        QCOMPARE(status(), QStringLiteral("Gespeichert: %1").arg(file));
        const QByteArray bytes = read_all(path);
        if (pdf) {
            QVERIFY(bytes.startsWith("%PDF-"));
            return;
        }
        const SvgPoints points = svg_points(bytes);
        QVERIFY(points.well_formed);
        // One per located point: "ohne Y" has none.
        QCOMPARE(points.ids, QStringList({"N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9", "P17", "P23"}));
    }

    // The text is saved as before while it is shown; a failing write is told in German
    // and a cancelled dialog writes nothing.
    void saving_the_text_cancelling_and_failing() {
        select(QStringLiteral("Halle 3"));
        press_save();
        QCOMPARE(w_->dialogs.shown.last().title, QStringLiteral("Datei speichern"));
        show_plan();
        w_->dialogs.clear();
        press_save();  // no answer: cancelled
        QCOMPARE(w_->dialogs.shown.size(), 1);
        QCOMPARE(QDir(dir_->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());

        const QString taken = dir_->filePath(QStringLiteral("ordner.svg"));
        QDir().mkpath(taken);
        w_->dialogs.answers.push_back(taken);
        press_save();
        QCOMPARE(w_->dialogs.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(w_->dialogs.shown.last().title, QStringLiteral("Fehler beim Speichern"));
        QCOMPARE(w_->dialogs.shown.last().text,
                 QDir::toNativeSeparators(taken) +
                     " konnte nicht gespeichert werden: An dieser Stelle liegt ein Ordner");
    }

    // The failure shows in the plan's place too; there is no plan to save then.
    void a_project_whose_export_fails() {
        select(QStringLiteral("Netz"));
        show_plan();
        w_->dialogs.clear();
        select(QStringLiteral("Zoll"));
        QVERIFY(!plan_view()->has_plan());
        QVERIFY2(canvas()->message().startsWith(QStringLiteral("Fehler: ")), qPrintable(canvas()->message()));
        QVERIFY(canvas()->message().contains(QStringLiteral("Unbekannte Längeneinheit „ft“")));
        QCOMPARE(status(), canvas()->message());
        QCOMPARE(w_->dialogs.shown.size(), 1);  // the box the text's failure shows, once
        QCOMPARE(w_->dialogs.shown[0].kind, QStringLiteral("error"));

        press_save();
        QCOMPARE(w_->dialogs.shown.last().kind, QStringLiteral("warning"));
        QCOMPARE(w_->dialogs.shown.last().title, QStringLiteral("Kein Lageplan"));

        // Another project takes the failure away.
        select(QStringLiteral("Netz"));
        QVERIFY(plan_view()->has_plan());
        QCOMPARE(status(), QStringLiteral("1 Punkt ohne Lage  ·  2 Punkte weit abseits: P17, P23"));
    }
};

QT_TEST_IN_PROGRAM(PlanPreviewTest);
#include "plan_preview_test.moc"

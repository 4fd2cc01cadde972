// The site plan's view, driven by its object names: hovering tells a point's details,
// clicking tells its row, the wheel zooms about the pointer, dragging pans, Home and a
// double click fit everything, the swap switch; a single point, all points on one spot,
// the status line, labels that never overlap, and the colours of the frame.

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QtTest>
#include <random>

#include "qt_test_program.h"
#include "core/site_plan.h"
#include "window/site_plan_canvas.h"
#include "window/site_plan_view.h"
#include "window/theme.h"
#include "window_controls.h"

using namespace user_export;
using testing_support::named;

namespace {

shared::PointRow row(std::string id, std::optional<double> x, std::optional<double> y, std::optional<double> z = {}) {
    shared::PointRow r;
    r.id = std::move(id);
    r.x = x;
    r.y = y;
    r.z = z;
    return r;
}

// Stored in "m": a site of nine points 10 m apart, P17 300 m east of it, and rows 1 and 4
// without a position.
shared::ProjectRecord site() {
    shared::ProjectRecord record;
    record.rows = {row("101", 5432100.0, 5312000.0, 512.25), row("ohne Y", 5432100.0, std::nullopt)};
    for (int i = 1; i < 9; ++i) {
        record.rows.push_back(row(std::to_string(101 + i), 5432100.0 + 10 * (i % 3), 5312000.0 + 10 * (i / 3)));
        if (i == 2) record.rows.push_back(row("leer", std::nullopt, std::nullopt));
    }
    record.rows.push_back(row("P17", 5432400.0, 5312000.0, 498.0));
    return record;
}

SitePlan plan_of(const shared::ProjectRecord& record, ExportFormat format = ExportFormat::text_report) {
    return build_site_plan("Halle 3", record, {format, ExportUnit::m, IdFormat::standard}, {}, false);
}

void move_to(QWidget* widget, QPointF at, Qt::MouseButtons buttons = Qt::NoButton) {
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
}

// The colour at a point of the view, in an image grabbed at the screen's pixel ratio.
QColor colour_at(const QImage& image, QPointF at) {
    const QPointF device = at * image.devicePixelRatio();
    return image.pixelColor(int(std::floor(device.x())), int(std::floor(device.y())));
}

bool near(QPointF a, QPointF b) { return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6; }

void wheel_at(QWidget* widget, QPointF at, int angle) {
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
}

}  // namespace

class SitePlanViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<SitePlanView> view_;

    SitePlanCanvas* canvas() { return named<SitePlanCanvas>(*view_, "site_plan"); }

    // Where the point `id` is drawn now.
    QPointF where(const std::string& id) {
        const SitePlan& plan = view_->plan();
        for (const PlanPoint& point : plan.points) {
            if (point.id == id) return canvas()->viewport().to_view(plan_right(plan, point), plan_up(plan, point));
        }
        qFatal("no point %s", id.c_str());
    }

    void show(SitePlan plan, QSize size = QSize(800, 500)) {
        view_ = std::make_unique<SitePlanView>();
        view_->resize(size);
        view_->set_plan(std::move(plan));
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
    }

    QImage frame() {
        canvas()->repaint();
        return canvas()->grab().toImage();
    }

private Q_SLOTS:
    void cleanup() { view_.reset(); }

    void hovering_tells_the_point_with_the_exports_decimals() {
        for (const auto& [format, details] :
             {std::pair{ExportFormat::text_report, "101  ·  X 5432100.0000  ·  Y 5312000.0000  ·  Z 512.2500  [m]"},
              std::pair{ExportFormat::csv, "101  ·  X 5432100  ·  Y 5312000  ·  Z 512.25  [m]"}}) {
            show(plan_of(site(), format));
            auto* point = named<QLabel>(*view_, "site_plan_point");
            move_to(canvas(), where("101") + QPointF(3, -2));
            QCOMPARE(point->text(), QString::fromUtf8(details));
            move_to(canvas(), where("P17"));
            QVERIFY(point->text().startsWith(QStringLiteral("P17  ·  X 5432400")));
            move_to(canvas(), QPointF(where("P17").x() - 60, 5));
            QCOMPARE(point->text(), QString());
        }
    }

    // The row is the project's: rows without a position count, as in the preview.
    void clicking_tells_the_points_row() {
        show(plan_of(site()));
        QSignalSpy clicked(view_.get(), &SitePlanView::point_clicked);
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("101").toPoint());
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("104").toPoint());
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("P17").toPoint());
        QCOMPARE(clicked.size(), 3);
        QCOMPARE(clicked.at(0).at(0).toInt(), 0);
        QCOMPARE(clicked.at(1).at(0).toInt(), 5);
        QCOMPARE(clicked.at(2).at(0).toInt(), 11);
        QCOMPARE(canvas()->marked(), std::optional<std::size_t>(9));

        // Beside every point, and a drag that starts on a point: no click.
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, QPoint(5, 5));
        const QPointF before = where("101");
        const QPoint from = before.toPoint();
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from);
        move_to(canvas(), from + QPointF(30, 20), Qt::LeftButton);
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, from + QPoint(30, 20));
        QCOMPARE(clicked.size(), 3);
        QVERIFY(near(where("101"), before + QPointF(30, 20)));
        QVERIFY(!canvas()->fitted());
    }

    void wheel_zooms_about_the_pointer_and_home_fits() {
        show(plan_of(site()));
        const PlanViewport fitted = canvas()->viewport();
        const QPointF at = where("104");
        wheel_at(canvas(), at, 3 * 120);
        QVERIFY(canvas()->viewport().scale > fitted.scale * 1.9);
        QVERIFY(near(where("104"), at));

        QTest::keyClick(canvas(), Qt::Key_Home);
        QVERIFY(canvas()->fitted());
        QCOMPARE(canvas()->viewport().scale, fitted.scale);
        QVERIFY(near(where("104"), at));

        wheel_at(canvas(), at, -120);
        QVERIFY(!canvas()->fitted());
        QTest::mouseDClick(canvas(), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(canvas()->fitted());
        QCOMPARE(canvas()->viewport().scale, fitted.scale);

        // Zooming out stops at half the fitted scale.
        for (int i = 0; i < 20; ++i) wheel_at(canvas(), at, -120);
        QCOMPARE(canvas()->viewport().scale, fitted.scale / 2);
    }

    // Zoomed in as far as it goes on one end of a 300 km line, the marked and the hovered
    // point at the other end lie billions of pixels off screen: they are left out.
    void deepest_zoom_with_points_far_off_screen() {
        shared::ProjectRecord record;
        record.rows = {row("A", 0.0, 0.0), row("B", 300'000.0, 0.0)};
        show(plan_of(record));
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("B").toPoint());
        move_to(canvas(), where("B"));
        QCOMPARE(canvas()->marked(), std::optional<std::size_t>(1));
        const QPointF a = where("A");
        for (int i = 0; i < 80; ++i) wheel_at(canvas(), a, 120);
        QCOMPARE(canvas()->viewport().scale, 1e4);  // a tenth of a millimetre per pixel
        QVERIFY(where("B").x() > 1e9);
        QCOMPARE(colour_at(frame(), a), QColor(ACCENT));
    }

    // One point, and points all on one spot: in the middle, a plan of at least a metre around.
    void a_single_point_and_one_spot() {
        for (const int count : {1, 5}) {
            shared::ProjectRecord record;
            for (int i = 0; i < count; ++i)
                record.rows.push_back(row(std::string(1, 'S').append(std::to_string(i)), 3.0, 4.0, 1.0));
            show(plan_of(record));
            const QPointF middle(canvas()->width() / 2.0, canvas()->height() / 2.0);
            QVERIFY(near(where("S0"), middle));
            const double metres_across = canvas()->width() / canvas()->viewport().scale;
            QVERIFY2(metres_across >= 1.0 && metres_across < 5.0, qPrintable(QString::number(metres_across)));
            QCOMPARE(named<QLabel>(*view_, "site_plan_status")->text(), QString());
            move_to(canvas(), middle);
            const QString details = named<QLabel>(*view_, "site_plan_point")->text();
            QVERIFY2(details.startsWith(QStringLiteral("S0  ·  X 3.0000")), qPrintable(details));
            QCOMPARE(details.endsWith(QStringLiteral("4 weitere hier")), count == 5);
            QCOMPARE(colour_at(frame(), middle), QColor(ACCENT));
        }
    }

    void status_line_counts_and_names() {
        show(plan_of(site()));
        auto* status = named<QLabel>(*view_, "site_plan_status");
        QCOMPARE(status->text(), QStringLiteral("2 Punkte ohne Lage  ·  1 Punkt weit abseits: P17"));
        const QImage image = frame();
        QCOMPARE(colour_at(image, where("P17")), QColor(DANGER));
        QCOMPARE(colour_at(image, where("103")), QColor(ACCENT));
        QCOMPARE(colour_at(image, QPointF(3, canvas()->height() / 2.0 + 7)), QColor(BG_CODE));

        view_->show_message(QStringLiteral("Kein Projekt gewählt."));
        QCOMPARE(status->text(), QString());
        QCOMPARE(canvas()->message(), QStringLiteral("Kein Projekt gewählt."));
        QVERIFY(!view_->has_plan());
        move_to(canvas(), QPointF(400, 250));  // nothing to hover over
        // No grid around nothing: only the message on the background.
        const QImage empty = frame();
        int marks = 0;
        for (int y = 0; y < empty.height(); ++y) {
            if (std::abs(y - empty.height() / 2) < 40) continue;  // the message's line
            for (int x = 0; x < empty.width(); ++x) marks += empty.pixelColor(x, y) != QColor(BG_CODE);
        }
        QCOMPARE(marks, 0);

        shared::ProjectRecord none;
        none.rows = {row("1", std::nullopt, 2.0), row("2", 1.0, std::nullopt), row("3", std::nullopt, std::nullopt)};
        view_->set_plan(plan_of(none));
        QCOMPARE(status->text(), QStringLiteral("3 Punkte ohne Lage"));
    }

    // Another unit or ID format for the same project: the same part of the site stays in
    // view (a plan that was fitted is fitted again) and the same row stays marked.
    void a_new_choice_keeps_the_view() {
        show(plan_of(site()));
        const QPointF at = where("104");
        wheel_at(canvas(), at, 2 * 120);
        canvas()->pan_by(QPointF(-25, 10));
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, where("105").toPoint());
        const QPointF before = where("105");
        const double metres_across = canvas()->width() / canvas()->viewport().scale;

        view_->replace_plan(build_site_plan("Halle 3", site(), {ExportFormat::csv, ExportUnit::mm, IdFormat::standard},
                                            {}, false));
        QCOMPARE(view_->plan().choice.unit, ExportUnit::mm);
        QVERIFY(std::abs(where("105").x() - before.x()) < 1e-3);
        QVERIFY(std::abs(where("105").y() - before.y()) < 1e-3);
        QVERIFY(std::abs(canvas()->width() / canvas()->viewport().scale - 1000 * metres_across) < 1e-6);
        QCOMPARE(view_->plan().points[*canvas()->marked()].id, std::string("105"));
        QVERIFY(!canvas()->fitted());

        QTest::keyClick(canvas(), Qt::Key_Home);
        view_->replace_plan(plan_of(site()));
        QVERIFY(canvas()->fitted());
        QCOMPARE(view_->plan().points[*canvas()->marked()].id, std::string("105"));
    }

    void swap_switch_turns_the_plan_and_stays() {
        show(plan_of(site()));
        auto* swap = named<QCheckBox>(*view_, "site_plan_swap");
        QCOMPARE(swap->text(), QStringLiteral("X/Y tauschen"));
        QSignalSpy changed(view_.get(), &SitePlanView::swap_changed);
        // P17 lies east of the site: right of it, and above it when swapped.
        QVERIFY(where("P17").x() > where("101").x() + 100);
        swap->click();
        QCOMPARE(changed.size(), 1);
        QVERIFY(view_->swap_xy());
        QVERIFY(view_->plan().swap_xy);
        QVERIFY(where("P17").y() < where("101").y() - 100);
        QVERIFY(std::abs(where("P17").x() - where("101").x()) < 1);

        // A new plan is shown swapped too; the point's details keep X as X.
        view_->set_plan(plan_of(site()));
        QVERIFY(view_->plan().swap_xy);
        move_to(canvas(), where("P17"));
        QVERIFY(named<QLabel>(*view_, "site_plan_point")->text().startsWith(QStringLiteral("P17  ·  X 5432400")));
    }

    // Two thousand points: in every view some labels are drawn, never two over each other
    // and never over a dot.
    void labels_never_overlap() {
        shared::ProjectRecord record;
        std::mt19937 random(3);
        std::normal_distribution<double> spread(0, 20);
        for (int i = 0; i < 2000; ++i) {
            const double x = spread(random), y = spread(random);
            record.rows.push_back(row(std::string(1, 'P').append(std::to_string(i)), x, y));
        }
        show(plan_of(record));
        for (int step = 0; step < 4; ++step) {
            frame();
            const std::vector<QRectF>& labels = canvas()->drawn_labels();
            QVERIFY(labels.size() > 10);
            QVERIFY(labels.size() < 2000);
            for (std::size_t i = 0; i < labels.size(); ++i) {
                QVERIFY(QRectF(canvas()->rect()).contains(labels[i]));
                for (std::size_t k = i + 1; k < labels.size(); ++k) QVERIFY(!labels[i].intersects(labels[k]));
            }
            // Nor does a label cover a dot.
            const SitePlan& plan = view_->plan();
            for (const PlanPoint& point : plan.points) {
                const QPointF dot = canvas()->viewport().to_view(plan_right(plan, point), plan_up(plan, point));
                const double r = PlanPainter::kDotRadius;
                const QRectF dot_box(dot - QPointF(r, r), dot + QPointF(r, r));
                for (const QRectF& label : labels) QVERIFY(!label.intersects(dot_box));
            }
            wheel_at(canvas(), QPointF(300, 200), 2 * 120);
        }
    }
};

QT_TEST_IN_PROGRAM(SitePlanViewTest);
#include "site_plan_view_test.moc"

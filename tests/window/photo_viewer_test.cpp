// The photo viewer: zoom by wheel, keys and double click, panning, stepping through the
// strip's photos, and its size on small and scaled screens.

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>
#include <QTextDocument>
#include <QtTest>
#include <memory>

#include "qt_test_program.h"
#include "photo_maker.h"
#include "window/photo_decoding.h"
#include "window/photo_viewer.h"
#include "window/zoom_view.h"

using user_export::PhotoViewer;
using user_export::ViewerPhoto;
using user_export::ZoomView;

namespace {

// The tooltip as it shows on screen.
QString tip_text(const QWidget* widget) {
    // Parsing the tooltip as HTML undoes any escaping or tags in it, so the result can be compared
    // with the bare file name.
    QTextDocument document;
    document.setHtml(widget->toolTip());
    return document.toPlainText();
}

// The screen area for tests that don't care about size; open() falls back to it.
const QRect kWide(0, 0, 1920, 1080);

// The photo point shown at `at` in the view.
QPointF photo_point(const ZoomView* view, const QPointF& at) {
    // visible_region() is in photo pixels and `at` in view pixels, so the offset is divided by the
    // zoom: at zoom 0.5 a spot 100 to the right in the view lies 200 photo pixels right of the
    // region's left edge.
    return view->visible_region().topLeft() + at / view->zoom();
}

void wheel(ZoomView* view, const QPointF& at, int notches) {
    // Qt counts 120 units of angle delta per wheel notch; positive notches zoom in here, negative
    // ones out. The pixel delta stays empty, as with a plain mouse wheel.
    QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once, so callers can read the new zoom on the next line.
    QApplication::sendEvent(view, &event);
}

// In photo pixels: less than three quarters of one counts as the same place, which leaves room for
// rounding.
bool near(double a, double b) { return std::abs(a - b) < 0.75; }

}  // namespace

// Each test gets its own viewer from open(), and cleanup() destroys it after every test function
// and data row. Only the encoded photos in files_ are shared, made once in initTestCase().
class PhotoViewerTest : public QObject {
    Q_OBJECT

    std::vector<std::string> files_;
    // A deleter of function pointer type has no usable default, so it has to be given here along
    // with the null pointer.
    std::unique_ptr<PhotoViewer, void (*)(PhotoViewer*)> viewer{nullptr, [](PhotoViewer* v) { delete v; }};

    // Shows the photos with `index` in front. The pointer returned is still owned by `viewer` and
    // dangles after the next open() or cleanup(). `names` has three entries, so files_ must not
    // hold more.
    PhotoViewer* open(int index, const QRect& area = kWide) {
        std::vector<ViewerPhoto> photos;
        const QStringList names = {"nord.jpg", "mitte.jpg", "sued.jpg"};
        for (std::size_t i = 0; i < files_.size(); ++i) photos.push_back({files_[i], names[int(i)]});
        viewer.reset(new PhotoViewer(nullptr, std::move(photos), index, area));
        // The unique_ptr owns the viewer; if closing deleted it as well, it would be destroyed
        // twice.
        viewer->setAttribute(Qt::WA_DeleteOnClose, false);
        viewer->show();
        if (!QTest::qWaitForWindowActive(viewer.get())) qWarning("viewer not active");
        return viewer.get();
    }

private Q_SLOTS:
    void initTestCase() {
        // When initTestCase() fails, Qt Test runs none of the test functions.
        QVERIFY(user_export::probe_image_decoding("photo_viewer_test"));
        // The tests rely on these sizes: 1600 × 1200 at index 0 for the regions and centre checked
        // there, 3000 × 1000 at index 2 for the size test.
        files_ = {photo_maker::make_jpeg(1600, 1200, 1, 85), photo_maker::make_jpeg(800, 600, 2, 85),
                  photo_maker::make_jpeg(3000, 1000, 3, 85)};
    }
    void cleanup() { viewer.reset(); }

    void wheel_zooms_towards_the_pointer() {
        ZoomView* view = open(0)->zoom_view();
        QVERIFY(view->fitted());
        QCOMPARE(view->zoom(), view->fit_zoom());
        // With the photo held to 900 × 700, the width decides: 900 / 1600 = 0.5625, against 700 /
        // 1200 = 0.583 for the height.
        QVERIFY(view->zoom() < 0.6);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("nord.jpg — %1 %").arg(std::lround(view->zoom() * 100)));
        QVERIFY(view->detail().isNull());  // the fitted copy is all that was decoded

        // Off the centre on both axes, so a zoom about the view's centre would move the photo
        // point and fail below.
        const QPointF at(view->width() * 0.25, view->height() * 0.75);
        const QPointF under = photo_point(view, at);
        wheel(view, at, 2);
        QVERIFY(!view->fitted());
        // Two notches in one event multiply the zoom by kStep twice.
        QVERIFY(qFuzzyCompare(view->zoom(), view->fit_zoom() * ZoomView::kStep * ZoomView::kStep));
        const QPointF after = photo_point(view, at);
        QVERIFY2(
            near(after.x(), under.x()) && near(after.y(), under.y()),
            qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(under.x()).arg(under.y()).arg(after.x()).arg(after.y())));
        QVERIFY(view->visible_region().width() < 1600);
        // Now the visible part is decoded anew, covering the view, at full resolution.
        QVERIFY(!view->detail().isNull());
        QVERIFY(view->detail_region().contains(view->visible_region()));
        // One decoded pixel per photo pixel: the part was not shrunk.
        QCOMPARE(double(view->detail().width()), view->detail_region().width());
        QCOMPARE(viewer->windowTitle(), QStringLiteral("nord.jpg — %1 %").arg(std::lround(view->zoom() * 100)));

        // Back out past the fitted view: it stops there.
        wheel(view, at, -5);
        QVERIFY(view->fitted());
        QCOMPARE(view->visible_region(), QRectF(0, 0, 1600, 1200));
    }

    void keys_step_and_fit() {
        PhotoViewer* v = open(0);
        ZoomView* view = v->zoom_view();
        const double fit = view->zoom();
        QTest::keyClick(v, Qt::Key_Plus);
        QVERIFY(qFuzzyCompare(view->zoom(), fit * ZoomView::kStep));
        QTest::keyClick(v, Qt::Key_Plus);
        QTest::keyClick(v, Qt::Key_Minus);
        QVERIFY(qFuzzyCompare(view->zoom(), fit * ZoomView::kStep));
        // Zoomed about the centre: the centre stays on the photo's centre.
        QVERIFY(near(view->visible_region().center().x(), 800) && near(view->visible_region().center().y(), 600));
        QTest::keyClick(v, Qt::Key_0);
        QVERIFY(view->fitted());
        QCOMPARE(view->zoom(), fit);
        // From a fit near 0.56 to the limit of 8 is a factor of about 14, which 20 steps cover as
        // long as kStep is at least about 1.15.
        for (int i = 0; i < 20; ++i) QTest::keyClick(v, Qt::Key_Plus);
        QCOMPARE(view->zoom(), ZoomView::kMaxZoom);
        QCOMPARE(v->windowTitle(), QStringLiteral("nord.jpg — 800 %"));
    }

    void double_click_and_drag() {
        ZoomView* view = open(0)->zoom_view();
        const QPoint centre = view->rect().center();
        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, centre);
        QCOMPARE(view->zoom(), 1.0);
        QCOMPARE(viewer->windowTitle(), QStringLiteral("nord.jpg — 100 %"));
        const QRectF before = view->visible_region();
        // At zoom 1 a view pixel shows one photo pixel, so the region is as large as the widget.
        // This needs a view smaller than the photo.
        QCOMPARE(before.size(), QSizeF(view->size()));

        // Dragging by (-100, -40) moves the view 100 right and 40 down on the photo.
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, centre);
        // A move has no button of its own but names the left one as held, which makes it a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(centre - QPoint(100, 40)),
                         view->mapToGlobal(QPointF(centre - QPoint(100, 40))), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, centre - QPoint(100, 40));
        QCOMPARE(view->visible_region().topLeft(), before.topLeft() + QPointF(100, 40));
        QVERIFY(view->detail_region().contains(view->visible_region()));

        // Dragged far past the corner, the view stops at the photo's edge.
        view->pan_by(QPointF(5000, 5000));
        QCOMPARE(view->visible_region().topLeft(), QPointF(0, 0));

        QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, centre);
        QVERIFY(view->fitted());
        QVERIFY(view->detail().isNull());
    }

    void steps_through_the_photos() {
        PhotoViewer* v = open(1);
        auto* caption = v->findChild<QLabel*>(QStringLiteral("caption"));
        QList<QPushButton*> buttons = v->findChildren<QPushButton*>();
        // Sorted from left to right, so the first is "previous" and the last "next" whatever order
        // they were created in. x() counts from the parent, so the buttons must share one.
        std::sort(buttons.begin(), buttons.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
        QCOMPARE(buttons.size(), 3);
        QPushButton* previous = buttons[0];
        QPushButton* next = buttons[2];
        QTest::keyClick(v, Qt::Key_Plus);  // a zoom does not carry over to the next photo

        struct Step {
            std::function<void()> act;
            int index;
            QString name;
        };
        // The steps run in order, each starting where the last one ended: 1, 2, 2, 1, 0, 0, 1. A
        // row can't be moved or dropped without adjusting those after it.
        const QList<Step> steps = {
            {[&] { QTest::keyClick(v, Qt::Key_Right); }, 2, "sued.jpg"},
            {[&] { QTest::keyClick(v, Qt::Key_Right); }, 2, "sued.jpg"},  // the last stays
            {[&] { QTest::mouseClick(previous, Qt::LeftButton); }, 1, "mitte.jpg"},
            {[&] { QTest::keyClick(v, Qt::Key_Left); }, 0, "nord.jpg"},
            {[&] { QTest::keyClick(v, Qt::Key_Left); }, 0, "nord.jpg"},
            {[&] { QTest::mouseClick(next, Qt::LeftButton); }, 1, "mitte.jpg"},
        };
        for (const Step& s : steps) {
            s.act();
            QVERIFY(v->isVisible());
            QCOMPARE(v->index(), s.index);
            QCOMPARE(tip_text(caption), s.name);
            QVERIFY(v->windowTitle().startsWith(s.name + QStringLiteral(" — ")));
            QVERIFY(v->zoom_view()->fitted());
            QCOMPARE(previous->isEnabled(), s.index > 0);
            QCOMPARE(next->isEnabled(), s.index < 2);
        }
    }

    // A part decoded for the zoomed view holds the photo's pixels of that place.
    void region_decodes_the_right_place_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<int>("shrink");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("border");  // the column where red turns blue in the result
        // The border is the photo's column 200 counted from the region's left edge and divided by
        // the shrink: (200 - 150) / 1 = 50, and 25 when halved.
        QTest::newRow("full size") << QRect(150, 100, 100, 50) << 1 << QSize(100, 50) << 50;
        QTest::newRow("halved") << QRect(150, 100, 100, 50) << 2 << QSize(50, 25) << 25;
        // Cut at the photo's edge: 400 - 360 = 40 columns and 300 - 280 = 20 rows remain. All lie
        // in the blue half, which -1 stands for.
        QTest::newRow("past the edge") << QRect(360, 280, 100, 100) << 1 << QSize(40, 20) << -1;
        QTest::newRow("bottom rows") << QRect(0, 296, 400, 4) << 1 << QSize(400, 4) << 200;
    }
    void region_decodes_the_right_place() {
        QFETCH(QRect, region);
        QFETCH(int, shrink);
        QFETCH(QSize, size);
        QFETCH(int, border);
        // Left half red, right half blue.
        QImage photo(400, 300, QImage::Format_RGB32);
        photo.fill(Qt::red);
        for (int y = 0; y < 300; ++y) {
            for (int x = 200; x < 400; ++x) photo.setPixel(x, y, qRgb(0, 0, 255));
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(photo.save(&buffer, "JPEG", 95));
        // The string_view only points into `bytes`, which must stay alive and unchanged during the
        // call.
        const auto part = user_export::decode_region(std::string_view(bytes.constData(), bytes.size()), region, shrink);
        QVERIFY(part);
        QCOMPARE(part->size(), size);
        for (int y = 0; y < size.height(); y += 3) {
            for (int x = 0; x < size.width(); ++x) {
                // For border 50 the columns 48 to 52 are skipped; 47 must still be red and 53
                // already blue.
                if (border >= 0 && std::abs(x - border) <= 2) continue;  // JPEG blurs the edge
                const bool blue = border < 0 || x > border;
                const QColor c = part->pixelColor(x, y);
                // The bounds are loose because JPEG does not give back the exact colours.
                QVERIFY2(blue ? c.blue() > 200 && c.red() < 60 : c.red() > 200 && c.blue() < 60,
                         qPrintable(QStringLiteral("%1,%2 %3").arg(x).arg(y).arg(c.name())));
            }
        }
    }

    // The window with its frame stays inside the free screen area; the photo shrinks to
    // what is left.
    void size_within_the_screen_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("wide") << kWide;
        QTest::newRow("laptop") << QRect(0, 0, 1366, 728);
        // The laptop's area halved: 1366 / 2 = 683 and 728 / 2 = 364.
        QTest::newRow("small at 200 %") << QRect(0, 0, 683, 364);
        // An area that doesn't start at 0,0 also checks where the window is placed, not just its
        // size.
        QTest::newRow("offset") << QRect(1920, 30, 640, 450);
        // An empty area leaves the choice to the viewer; the test then measures against the free
        // area of the viewer's screen.
        QTest::newRow("this screen") << QRect();
    }
    void size_within_the_screen() {
        QFETCH(QRect, area);
        PhotoViewer* v = open(2, area);
        const QRect free = area.isEmpty() ? v->screen()->availableGeometry() : area;
        // Frame as the viewer allows for it.
        const QRect framed = v->geometry().adjusted(-8, -32, 8, 8);
        QVERIFY2(free.contains(framed), qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                                       .arg(framed.x())
                                                       .arg(framed.y())
                                                       .arg(framed.width())
                                                       .arg(framed.height())
                                                       .arg(free.width())
                                                       .arg(free.height())));
        // The upper limit on large screens: 3000 × 1000 then fits at 0.3, as 900 × 300.
        QVERIFY(v->photo().width() <= 900 && v->photo().height() <= 700);
        // The whole fitted photo is in view, nothing cut off.
        QCOMPARE(v->zoom_view()->visible_region(), QRectF(0, 0, 3000, 1000));
        // One pixel of slack for rounding.
        QVERIFY(v->zoom_view()->width() >= v->photo().width() - 1);
    }
};

QT_TEST_IN_PROGRAM(PhotoViewerTest);
#include "photo_viewer_test.moc"

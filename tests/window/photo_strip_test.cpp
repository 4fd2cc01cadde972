// The photo strip and the viewer: counts, cells in listing order, sizes, closing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QFile>
#include <QBuffer>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>
#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include "qt_test_program.h"
#include "cloud/photo_storage.h"
#include "fixed_token_session.h"
#include "photo_maker.h"
#include "window/photo_cell.h"
#include "window/photo_decoding.h"
#include "window/photo_viewer.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;
using user_export::PhotoViewer;

namespace {

// The tooltip as it shows on screen.
QString tip_text(const QWidget* widget) {
    QTextDocument document;
    document.setHtml(widget->toolTip());
    return document.toPlainText();
}

// The thumbnail labels of the strip, left to right.
QList<QLabel*> thumbnails(App& app) {
    QList<QLabel*> out;
    for (QLabel* l : named<QWidget>(app, "photo_inner")->findChildren<QLabel*>()) {
        if (!l->pixmap().isNull()) out << l;
    }
    std::sort(out.begin(), out.end(), [](QLabel* a, QLabel* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    return out;
}

// libvips keeps every object it made in a table of its own, so a leaked image stays
// reachable and no leak checker reports it: the table is asked instead.
int live_vips_images() {
    int count = 0;
    vips_object_map(
        [](void* object, void* counter, void*) -> void* {
            if (VIPS_IS_IMAGE(object)) ++*static_cast<int*>(counter);
            return nullptr;
        },
        &count, nullptr);
    return count;
}

// The strip's captions, left to right.
QList<QLabel*> captions(App& app) {
    QList<QLabel*> out;
    for (QLabel* l : named<QWidget>(app, "photo_inner")->findChildren<QLabel*>()) {
        if (l->pixmap().isNull()) out << l;
    }
    std::sort(out.begin(), out.end(), [](QLabel* a, QLabel* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    return out;
}

// Whether `shown` is `whole`, or `whole` with a middle part replaced by "…"; and it fits.
bool shows_both_ends(const QLabel* label, const QString& whole) {
    const QString shown = label->text();
    if (label->fontMetrics().horizontalAdvance(shown) > label->contentsRect().width()) return false;
    if (shown == whole) return true;
    const qsizetype cut = shown.indexOf(QChar(0x2026));
    if (cut < 1 || cut == shown.size() - 1 || shown.indexOf(QChar(0x2026), cut + 1) >= 0) return false;
    return whole.startsWith(shown.left(cut)) && whole.endsWith(shown.mid(cut + 1)) && shown.size() < whole.size();
}

// A loopback port that refuses every connect: bound, never listened on, and kept until the
// program ends, so that no other test's server can take it meanwhile.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        qFatal("no free loopback port");
    }
    return ntohs(address.sin_port);
}

// A plain grey photo of `size` in `format`: "jpeg", "progressive" (JPEG) or "webp".
std::string plain_photo(QSize size, const QString& format) {
    VipsImage* grey = nullptr;
    if (vips_black(&grey, size.width(), size.height(), "bands", 3, nullptr) != 0) return {};
    VipsImage* lit = nullptr;
    const int made = vips_linear1(grey, &lit, 1.0, 128.0, "uchar", TRUE, nullptr);
    g_object_unref(grey);
    if (made != 0) return {};
    void* buffer = nullptr;
    std::size_t length = 0;
    const int saved = format == "webp"
                          ? vips_webpsave_buffer(lit, &buffer, &length, nullptr)
                          : vips_jpegsave_buffer(lit, &buffer, &length, "interlace", format == "progressive", nullptr);
    g_object_unref(lit);
    if (saved != 0) return {};
    std::string photo(static_cast<const char*>(buffer), length);
    g_free(buffer);
    return photo;
}

PhotoViewer* open_viewer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<PhotoViewer*>(w); v && v->isVisible()) return v;
    }
    return nullptr;
}

}  // namespace

class PhotoStripTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;

    std::unique_ptr<Window> signed_in() {
        auto w = open_window(*backend_);
        sign_in(*w->app, kUser, kPassword);
        return w;
    }

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), project_doc("Leer", json::object())}));
    }
    void cleanup() {
        backend_.reset();
        // The strip and the viewer keep Qt images only; every libvips image is gone.
        QCOMPARE(live_vips_images(), 0);
    }

    void undecodable_photos_are_left_out_but_counted() {
        backend_->put_photo(kUid, "Halle 3", "IMG_0001_lange_bezeichnung.jpg", jpeg(400, 300, 1));
        backend_->put_photo(kUid, "Halle 3", "IMG_0002.jpg", "kein Bild");
        backend_->put_photo(kUid, "Halle 3", "IMG_0003.jpg", jpeg(300, 400, 3));
        backend_->put_photo(kUid, "Halle 3", "IMG_0004.jpg", jpeg(640, 480, 4).substr(0, 200));
        backend_->put_photo(kUid, "Halle 3", "IMG_0005.jpg", jpeg(500, 500, 5));
        auto w = signed_in();
        App& app = *w->app;
        QCOMPARE(named<QLabel>(app, "photo_count")->text(), QStringLiteral("5 Foto(s)"));
        QCOMPARE(strip_photos(app).size(), std::size_t{3});
        QCOMPARE(strip_thumbnails(app).size(), 3);
        QCOMPARE(strip_photos(app)[0].file_name, QStringLiteral("IMG_0001_lange_bezeichnung.jpg"));
        QCOMPARE(strip_photos(app)[1].file_name, QStringLiteral("IMG_0003.jpg"));
        QCOMPARE(strip_photos(app)[2].file_name, QStringLiteral("IMG_0005.jpg"));
        QCOMPARE(captions(app).size(), 3);

        // Each cell opens its own photo, whole name in the title.
        const QList<QLabel*> cells = thumbnails(app);
        QCOMPARE(cells.size(), 3);
        for (int i = 0; i < cells.size(); ++i) {
            QTest::mouseClick(cells[i], Qt::LeftButton);
            PhotoViewer* viewer = open_viewer();
            QVERIFY(viewer);
            QVERIFY(viewer->windowTitle().startsWith(strip_photos(app)[std::size_t(i)].file_name + " — "));
            QVERIFY(viewer->isModal());
            viewer->close();
            QCoreApplication::processEvents();
        }
        // The scroll range covers exactly the cells.
        QCOMPARE(named<QWidget>(app, "photo_inner")->width(), named<QWidget>(app, "photo_inner")->sizeHint().width());
    }

    // Long names are cut in the middle, so the extension stays; the tooltip has them whole.
    void captions_keep_both_ends() {
        struct Case {
            QString name;
            bool cut;
        };
        const QList<Case> cases = {
            {QStringLiteral("a.jpg"), false},
            {QStringLiteral("IMG_2043_hochkant_nordseite_mit_zielmarke_detail.jpg"), true},
            {QStringLiteral("vorschau_klein_aber_doch_zu_lang_fuer_die_leiste.jpeg"), true},
            {QString(60, QLatin1Char('x')), true},
        };
        for (int i = 0; i < cases.size(); ++i) {
            backend_->put_photo(kUid, "Halle 3",
                                QStringLiteral("%1_").arg(i).toStdString() + cases[i].name.toStdString(),
                                jpeg(64, 48, unsigned(i + 1)));
        }
        auto w = signed_in();
        App& app = *w->app;
        const QList<QLabel*> shown = captions(app);
        QCOMPARE(shown.size(), cases.size());
        for (int i = 0; i < cases.size(); ++i) {
            const QString whole = QStringLiteral("%1_").arg(i) + cases[i].name;
            QCOMPARE(tip_text(shown[i]), whole);
            QVERIFY2(shows_both_ends(shown[i], whole), qPrintable(shown[i]->text()));
            QCOMPARE(shown[i]->text() != whole, cases[i].cut);
            if (cases[i].cut && whole.contains('.')) {
                QVERIFY(shown[i]->text().endsWith(whole.mid(whole.lastIndexOf('.'))));
            }
        }

        // The viewer of a small photo is narrow: its caption is cut the same way.
        photo_strip(app)._open_photo_popup(1);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        auto* caption = viewer->findChild<QLabel*>(QStringLiteral("caption"));
        QVERIFY(caption);
        const QString whole = QStringLiteral("1_") + cases[1].name;
        QCOMPARE(tip_text(caption), whole);
        QVERIFY2(caption->text() != whole && shows_both_ends(caption, whole), qPrintable(caption->text()));
        viewer->close();
        QCoreApplication::processEvents();
    }

    void sizes_in_strip_and_viewer() {
        backend_->put_photo(kUid, "Halle 3", "breit.jpg", jpeg(1800, 900, 7));
        backend_->put_photo(kUid, "Halle 3", "klein.jpg", jpeg(100, 50, 8));
        auto w = signed_in();
        App& app = *w->app;
        QCOMPARE(strip_thumbnails(app).size(), 2);
        QCOMPARE(strip_thumbnails(app)[0].size(), QSize(130, 65));
        QCOMPARE(strip_thumbnails(app)[1].size(), QSize(100, 50));  // never enlarged

        photo_strip(app).set_viewer_area(QRect(0, 0, 1920, 1080));  // room for the whole 900 × 700
        photo_strip(app)._open_photo_popup(0);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->photo().size(), QSize(900, 450));
        // Wide enough for the photo and its margins, high enough for the caption and button too.
        QCOMPARE(viewer->width(), 924);
        QVERIFY(viewer->height() > 510);
        // Escape closes it.
        QTest::keyClick(viewer, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(!open_viewer());

        photo_strip(app)._open_photo_popup(1);
        viewer = open_viewer();
        QCOMPARE(viewer->photo().size(), QSize(100, 50));
        QVERIFY(viewer->width() >= 124 && viewer->height() > 110);
        // So does its button.
        QPushButton* close_button = viewer->findChild<QPushButton*>();
        QCOMPARE(close_button->text(), QStringLiteral("Schliessen"));
        QTest::mouseClick(close_button, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(!open_viewer());

        // An index past the photos does nothing.
        photo_strip(app)._open_photo_popup(2);
        QVERIFY(!open_viewer());
    }

    void viewer_shows_the_whole_photo_data() {
        QTest::addColumn<QSize>("size");   // of the photo as stored
        QTest::addColumn<QSize>("shown");  // in the viewer
        QTest::newRow("small") << QSize(100, 50) << QSize(100, 50);
        QTest::newRow("tall") << QSize(300, 700) << QSize(300, 700);
        QTest::newRow("shrunk") << QSize(1800, 900) << QSize(900, 450);
    }
    void viewer_shows_the_whole_photo() {
        QFETCH(QSize, size);
        QFETCH(QSize, shown);
        // Red first row, blue last row, green between: both edges must be on screen.
        QImage photo(size, QImage::Format_RGB32);
        photo.fill(Qt::green);
        for (int x = 0; x < size.width(); ++x) {
            for (int y = 0; y < 4; ++y) {
                photo.setPixel(x, y, qRgb(255, 0, 0));
                photo.setPixel(x, size.height() - 1 - y, qRgb(0, 0, 255));
            }
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "PNG");
        backend_->put_photo(kUid, "Halle 3", "rand.png", png.toStdString());
        auto w = signed_in();
        QCOMPARE(strip_photos(*w->app).size(), std::size_t{1});
        // The strip's caption in its 7-point font.
        const QList<QLabel*> captions = named<QWidget>(*w->app, "photo_inner")->findChildren<QLabel*>();
        const auto caption = std::find_if(captions.begin(), captions.end(),
                                          [](QLabel* l) { return l->text() == QStringLiteral("rand.png"); });
        QVERIFY(caption != captions.end());
        QVERIFY(qAbs(QFontInfo((*caption)->font()).pointSizeF() - 7.0) < 0.5);

        photo_strip(*w->app).set_viewer_area(QRect(0, 0, 1920, 1080));  // room for the whole 900 × 700
        photo_strip(*w->app)._open_photo_popup(0);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        QTest::qWait(50);
        auto* picture = viewer->findChild<QWidget*>(QStringLiteral("picture"));
        QVERIFY(picture);
        QCOMPARE(viewer->photo().size(), shown);
        const QImage seen = picture->grab().toImage();
        int red_rows = 0, blue_rows = 0, photo_rows = 0;
        for (int y = 0; y < seen.height(); ++y) {
            const QColor c = seen.pixelColor(seen.width() / 2, y);
            red_rows += c.red() > 200 && c.green() < 60 && c.blue() < 60;
            blue_rows += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            photo_rows += std::max({c.red(), c.green(), c.blue()}) > 60;  // not the dark background
        }
        QVERIFY2(red_rows >= 2 && blue_rows >= 2, qPrintable(QStringLiteral("%1 %2").arg(red_rows).arg(blue_rows)));
        QCOMPARE(photo_rows, shown.height());
        // The 12-pixel margins stay, and the caption and button lie below the photo.
        QCOMPARE(picture->height(), shown.height() + 24);
        QVERIFY(viewer->findChild<QPushButton*>()->geometry().bottom() < viewer->height());
        viewer->close();
    }

    // "Keine Fotos" only for a listing that came and is empty; a listing that failed says
    // so, and the status line says why, in the words every other action uses.
    void failed_listing_is_not_taken_for_no_photos_data() {
        QTest::addColumn<QString>("failure");  // "": the listing works
        QTest::addColumn<QString>("project");
        QTest::addColumn<QString>("count");
        QTest::newRow("empty listing") << ""
                                       << "Leer"
                                       << "Keine Fotos";
        QTest::newRow("refused connection") << "refused"
                                            << "Halle 3"
                                            << "Fotos nicht abrufbar";
        QTest::newRow("service unavailable") << "503"
                                             << "Halle 3"
                                             << "Fotos nicht abrufbar";
    }
    void failed_listing_is_not_taken_for_no_photos() {
        QFETCH(QString, failure);
        QFETCH(QString, project);
        QFETCH(QString, count);
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100));
        cloud::CloudSettings settings = backend_->server.settings();
        if (failure == "refused") {
            settings.storage_endpoint = "http://127.0.0.1:" + std::to_string(closed_port());
        } else if (failure == "503") {
            backend_->server.add_fault({{"path", "/v0/b/"}, {"status", 503}, {"not_json", true}});
        }
        auto w = open_window(settings);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        named<QListWidget>(app, "projects")->setCurrentRow(project == "Leer" ? 1 : 0);
        wait_for_loads(app);
        QCOMPARE(named<QListWidget>(app, "projects")->currentItem()->text(), project);
        QCOMPARE(named<QLabel>(app, "photo_count")->text(), count);
        QVERIFY(strip_photos(app).empty());
        QVERIFY(thumbnails(app).isEmpty());
        if (failure.isEmpty()) {
            QCOMPARE(named<QLabel>(app, "status")->text(),
                     QStringLiteral("2 Projekt(e)  ·  2 Kontrollpunkt(e) geladen."));
            return;
        }
        // The failure of the same listing, as the cloud layer words it.
        QString reason;
        try {
            auto same_token = testing_support::fixed_token_session(settings, kUid,
                                                                   signed_in_state(app).session()->current_id_token());
            cloud::list_scan_photos(same_token, "Halle 3", cloud::PhotoListingUse::strip, cloud::kPhotoTimeoutSeconds);
        } catch (const std::exception& e) {
            reason = QString::fromStdString(e.what());
        }
        QVERIFY(!reason.isEmpty());
        QCOMPARE(named<QLabel>(app, "status")->text(), QStringLiteral("Fehler: ") + reason);
    }

    void photos_claiming_too_many_pixels_are_left_out() {
        // A few bytes of header may claim any size; decoding such a photo would take
        // minutes and gigabytes.
        QFile claim(QStringLiteral(SOURCE_DIR "/fuzz/corpus/photo_decoding/header_claims_20000x20000.png"));
        QVERIFY(claim.open(QIODevice::ReadOnly));
        backend_->put_photo(kUid, "Halle 3", "riesig.png", claim.readAll().toStdString());
        backend_->put_photo(kUid, "Halle 3", "normal.jpg", jpeg(300, 200));
        auto w = signed_in();
        QCOMPARE(named<QLabel>(*w->app, "photo_count")->text(), QStringLiteral("2 Foto(s)"));
        QCOMPARE(strip_photos(*w->app).size(), std::size_t{1});
        QCOMPARE(strip_photos(*w->app)[0].file_name, QStringLiteral("normal.jpg"));
    }

    void originals_beyond_the_budget_are_fetched_again() {
        const std::string a = jpeg(300, 200, 1), b = jpeg(300, 200, 2), c = jpeg(400, 100, 3);
        backend_->put_photo(kUid, "Halle 3", "a.jpg", a);
        backend_->put_photo(kUid, "Halle 3", "b.jpg", b);
        backend_->put_photo(kUid, "Halle 3", "c.jpg", c);
        auto w = signed_in();
        App& app = *w->app;
        strip_model(app).set_budget_bytes(a.size() + b.size());
        load_strip(app, QStringLiteral("Halle 3"));
        QCOMPARE(strip_photos(app).size(), std::size_t{3});
        QCOMPARE(strip_photos(app)[0].bytes, a);
        QCOMPARE(strip_photos(app)[1].bytes, b);
        QVERIFY(strip_photos(app)[2].bytes.empty());  // beyond the budget
        QCOMPARE(thumbnails(app).size(), 3);

        backend_->server.clear_requests();
        photo_strip(app)._open_photo_popup(2);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->photo().size(), QSize(400, 100));  // c.jpg, never enlarged
        viewer->close();
        QCoreApplication::processEvents();
        photo_strip(app)._open_photo_popup(0);  // kept: no request
        viewer = open_viewer();
        QVERIFY(viewer);
        viewer->close();
        QCoreApplication::processEvents();
        int fetched = 0;
        for (const json& r : backend_->server.requests()) fetched += r["path"].get<std::string>().ends_with("c.jpg");
        QCOMPARE(fetched, 1);
        QCOMPARE(backend_->server.requests().size(), std::size_t{1});
        QVERIFY(strip_photos(app)[2].bytes.empty());  // still not kept
    }

    // Each EXIF orientation turns a 2 × 3 picture so that the right pixel is on top left.
    void orientations_turn_upright() {
        QImage stored(2, 3, QImage::Format_RGB32);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 2; ++x) stored.setPixel(x, y, qRgb(40 * (2 * y + x), 0, 0));
        }
        const struct {
            int orientation;
            QSize size;
            int top_left;  // the stored pixel's number, row by row
        } cases[] = {{1, {2, 3}, 0}, {2, {2, 3}, 1}, {3, {2, 3}, 5}, {4, {2, 3}, 4},
                     {5, {3, 2}, 0}, {6, {3, 2}, 4}, {7, {3, 2}, 5}, {8, {3, 2}, 1}};
        for (const auto& c : cases) {
            const QImage shown = user_export::turned_upright(stored, c.orientation);
            QCOMPARE(shown.size(), c.size);
            QCOMPARE(qRed(shown.pixel(0, 0)), 40 * c.top_left);
        }
    }

    // A camera's photo: its thumbnail from the first bytes, turned upright as the photo's
    // orientation says; the photo itself is fetched only when the viewer opens it.
    void camera_thumbnail_turned_and_the_photo_fetched_for_the_viewer() {
        backend_->put_photo(kUid, "Halle 3", "a.jpg", photo_maker::make_camera_jpeg(1600, 1200, 5, 6));
        backend_->put_photo(kUid, "Halle 3", "b.jpg", photo_maker::make_camera_jpeg(1600, 1200, 6, 3));
        auto w = signed_in();
        App& app = *w->app;
        QCOMPARE(strip_photos(app).size(), std::size_t{2});
        QVERIFY(strip_photos(app)[0].bytes.empty());
        // 160 × 120 stored as the sensor saw it; turned a quarter it stands upright.
        QCOMPARE(strip_thumbnails(app)[0].size(), QSize(73, 97));
        QCOMPARE(strip_thumbnails(app)[1].size(), QSize(129, 97));

        backend_->server.clear_requests();
        photo_strip(app)._open_photo_popup(0);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        QVERIFY(!viewer->photo().isNull());
        viewer->close();
        QCoreApplication::processEvents();
        int fetched = 0;
        for (const json& r : backend_->server.requests()) fetched += r["path"].get<std::string>().ends_with("a.jpg");
        QCOMPARE(fetched, 1);
    }

    void a_progressive_photo_above_the_bound_is_named() {
        // A small progressive JPEG whose frame header is made to claim 20000 × 20000: libjpeg
        // would hold more than a gigabyte of coefficients for it, far above the bound.
        std::string photo = plain_photo(QSize(16, 16), "progressive");
        QVERIFY(!photo.empty());
        const std::size_t frame = photo.find("\xFF\xC2");
        QVERIFY(frame != std::string::npos);
        for (std::size_t at : {frame + 5, frame + 7}) photo.replace(at, 2, "\x4E\x20");  // height, width

        backend_->put_photo(kUid, "Halle 3", "a_normal.jpg", jpeg(300, 200));
        backend_->put_photo(kUid, "Halle 3", "b_progressiv.jpg", photo);
        auto w = signed_in();
        App& app = *w->app;
        QCOMPARE(named<QLabel>(app, "photo_count")->text(), QStringLiteral("2 Foto(s)"));
        QCOMPARE(strip_photos(app).size(), std::size_t{1});
        QCOMPARE(thumbnails(app).size(), 2);
        QStringList captions;
        for (QLabel* l : named<QWidget>(app, "photo_inner")->findChildren<QLabel*>()) {
            if (l->pixmap().isNull()) captions << l->text();
        }
        QVERIFY2(captions.contains(QStringLiteral("b_progressiv.jpg")), qPrintable(captions.join(" | ")));
        // Clicking it opens nothing.
        QTest::mouseClick(thumbnails(app)[1], Qt::LeftButton);
        QVERIFY(open_viewer() == nullptr);
    }

    // A photo a few pixels thin shrinks no further than its short side while loading:
    // libvips aborts the whole program on a side of no pixels.
    void thin_photos_are_shown_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("thumb");
        QTest::addColumn<QSize>("shown");  // in the viewer, 900 × 700 at most
        QTest::newRow("tall JPEG") << "jpeg" << QSize(4, 4104) << QSize(1, 97) << QSize(1, 700);
        QTest::newRow("wide JPEG") << "jpeg" << QSize(4104, 7) << QSize(130, 1) << QSize(900, 1);
        QTest::newRow("tall progressive JPEG") << "progressive" << QSize(4, 4104) << QSize(1, 97) << QSize(1, 700);
        QTest::newRow("tall WebP") << "webp" << QSize(1, 16000) << QSize(1, 97) << QSize(1, 700);
        QTest::newRow("wide WebP") << "webp" << QSize(16000, 3) << QSize(130, 1) << QSize(900, 1);
    }
    void thin_photos_are_shown() {
        QFETCH(QString, format);
        QFETCH(QSize, size);
        QFETCH(QSize, thumb);
        QFETCH(QSize, shown);
        const std::string photo = plain_photo(size, format);
        QVERIFY(!photo.empty());
        backend_->put_photo(kUid, "Halle 3", "schmal.jpg", photo);
        auto w = signed_in();
        App& app = *w->app;
        QCOMPARE(strip_thumbnails(app).size(), 1);
        QCOMPARE(strip_thumbnails(app)[0].size(), thumb);

        photo_strip(app).set_viewer_area(QRect(0, 0, 1920, 1080));  // room for the whole 900 × 700
        photo_strip(app)._open_photo_popup(0);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->photo().size(), shown);
        viewer->close();
        QCoreApplication::processEvents();

        // A part at a shrink beyond the short side is not decoded; one within it is.
        const int short_side = std::min(size.width(), size.height());
        const QRect whole(QPoint(), size);
        for (int shrink : {1, 2, 4, 8}) {
            const auto part = user_export::decode_region(photo, whole, shrink);
            QCOMPARE(part.has_value(), shrink <= short_side || format == "webp");
        }
    }

    void a_photo_of_150_megapixels_is_shown() {
        // 15000 × 10000, dark on the left, light on the right: it decodes at 1/8 of its size.
        VipsImage* dark = nullptr;
        VipsImage* light = nullptr;
        VipsImage* black = nullptr;
        VipsImage* both = nullptr;
        QVERIFY(vips_black(&dark, 7500, 10000, "bands", 3, nullptr) == 0);
        QVERIFY(vips_linear1(dark, &light, 1.0, 230.0, "uchar", TRUE, nullptr) == 0);
        QVERIFY(vips_cast_uchar(dark, &black, nullptr) == 0);
        QVERIFY(vips_join(black, light, &both, VIPS_DIRECTION_HORIZONTAL, nullptr) == 0);
        void* buffer = nullptr;
        std::size_t size = 0;
        QVERIFY(vips_jpegsave_buffer(both, &buffer, &size, "Q", 60, nullptr) == 0);
        const std::string photo(static_cast<const char*>(buffer), size);
        g_free(buffer);
        for (VipsImage* image : {dark, light, black, both}) g_object_unref(image);

        backend_->put_photo(kUid, "Halle 3", "riesig.jpg", photo);
        auto w = signed_in();
        App& app = *w->app;
        QCOMPARE(strip_thumbnails(app).size(), 1);
        const QImage thumb = strip_thumbnails(app)[0];
        QCOMPARE(thumb.width(), 130);
        QVERIFY(std::abs(thumb.height() - 87) <= 1);
        QVERIFY(qGray(thumb.pixel(10, 40)) < 40);
        QVERIFY(qGray(thumb.pixel(120, 40)) > 190);

        photo_strip(app).set_viewer_area(QRect(0, 0, 1920, 1080));  // room for the whole 900 × 700
        photo_strip(app)._open_photo_popup(0);
        PhotoViewer* viewer = open_viewer();
        QVERIFY(viewer);
        QCOMPARE(viewer->photo().size(), QSize(900, 600));
        const QImage shown = viewer->photo().toImage();
        QVERIFY(qGray(shown.pixel(50, 300)) < 40);
        QVERIFY(qGray(shown.pixel(850, 300)) > 190);
        viewer->close();
        QCoreApplication::processEvents();
    }

    void repeated_loads_decode_side_by_side() {
        // Photos are decoded on several threads at once: libvips' run-time compiled code
        // once crashed while being freed there, so it stays off.
        QVERIFY(!vips_vector_isenabled());
        for (int i = 0; i < 8; ++i) {
            backend_->put_photo(kUid, "Halle 3", std::to_string(i) + ".jpg", jpeg(400 + 40 * i, 200, unsigned(i) + 1));
        }
        auto w = signed_in();
        for (int load = 0; load < 25; ++load) {
            load_strip(*w->app, QStringLiteral("Halle 3"));
            QCOMPARE(strip_thumbnails(*w->app).size(), 8);
            for (int i = 0; i < 8; ++i) QCOMPARE(strip_thumbnails(*w->app)[i].width(), 130);
            QCOMPARE(strip_thumbnails(*w->app)[0].height(), 65);  // 400 × 200
            QCOMPARE(strip_thumbnails(*w->app)[7].height(), 38);  // 680 × 200
        }
    }

    void strip_load_shows_loading_first() {
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100));
        auto w = signed_in();
        LabelTexts seen(named<QLabel>(*w->app, "photo_count"));
        photo_strip(*w->app)._load_proj_photos(QStringLiteral("Halle 3"));
        // What shows before any reply: on a busy machine the replies can be there before
        // the sampling timer's first turn.
        seen.sample();
        wait_for_loads(*w->app);
        QCOMPARE(seen.all(), (QStringList{"1 Foto(s)", "Lade…", "1 Foto(s)"}));
    }

    void without_image_decoding() {
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100));
        auto w = std::make_unique<Window>();
        user_export::LoadedSettings settings;
        settings.settings = backend_->server.settings();
        w->app = std::make_unique<App>(user_export::Startup{{}, settings, false, &w->dialogs});
        w->app->show();
        sign_in(*w->app, kUser, kPassword);
        QCOMPARE(named<QLabel>(*w->app, "photo_count")->text(), QStringLiteral("(libvips nicht verfügbar)"));
        QVERIFY(strip_photos(*w->app).empty());
    }
};

QT_TEST_IN_PROGRAM(PhotoStripTest);
#include "photo_strip_test.moc"

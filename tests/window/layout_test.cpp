// How the window is drawn, without a backend: the fonts each widget gets, the control bar
// at the narrowest and the usual width, and Qt's own texts in German.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "scripted_dialogs.h"
#include "window/app.h"
#include "window/photo_viewer.h"
#include "window/theme.h"

using namespace user_export;

namespace {

QLabel* label_with(QWidget* root, const QString& text) {
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->text() == text) return l;
    }
    qFatal("no label %s", qPrintable(text));
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT

    testing::ScriptedDialogs dialogs;

    // The window with its main screen shown, as after a sign-in.
    std::unique_ptr<App> main_screen(QSize size) {
        auto app = std::make_unique<App>(Startup{{{131, "36h11:01A"}}, LoadedSettings{}, true, &dialogs});
        app->_login_frame->hide();
        app->_main_frame->show();
        app->resize(size);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get())) qFatal("window not shown");
        QCoreApplication::processEvents();
        return app;
    }

private Q_SLOTS:
    void fonts_data() {
        QTest::addColumn<QString>("widget");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("bold");
        QTest::newRow("title") << "Kontrollziele  ·  Export" << 11.0 << true;
        QTest::newRow("hint") << "Bitte mit Benutzername und Passwort anmelden." << 9.0 << false;
        QTest::newRow("heading") << "PROJEKTE" << 8.0 << true;
        QTest::newRow("control label") << "ID-FORMAT" << 8.0 << true;
        QTest::newRow("project info") << "project info" << 8.0 << false;
        QTest::newRow("status line") << "status" << 9.0 << false;
        QTest::newRow("project list") << "list" << 9.0 << false;
        QTest::newRow("button") << "Speichern…" << 9.0 << true;
        QTest::newRow("preview") << "preview" << 10.0 << false;
    }
    void fonts() {
        QFETCH(QString, widget);
        QFETCH(double, points);
        QFETCH(bool, bold);
        auto app = main_screen({1100, 740});
        QWidget* w = widget == "project info" ? app->_lbl_proj_info
                     : widget == "status"     ? app->_status
                     : widget == "list"       ? static_cast<QWidget*>(app->_lb_proj)
                     : widget == "preview"    ? app->_preview
                     : widget == "Speichern…" ? static_cast<QWidget*>(app->_btn_save)
                                              : label_with(app.get(), widget);
        const QFontInfo info(w->font());
        // Within the rounding to whole pixels.
        QVERIFY2(qAbs(info.pointSizeF() - points) < 0.5, qPrintable(QString::number(info.pointSizeF())));
        QCOMPARE(info.bold(), bold);
        if (widget == "preview") {
            QVERIFY2(info.fixedPitch(), qPrintable(info.family()));
            QCOMPARE(QFontMetrics(w->font()).horizontalAdvance(QStringLiteral("iiii")),
                     QFontMetrics(w->font()).horizontalAdvance(QStringLiteral("MMMM")));
        }
    }

    void viewer_caption_font() {
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::gray);
        PhotoViewer viewer(nullptr, image, QStringLiteral("IMG_0001.jpg"));
        const QFontInfo info(label_with(&viewer, QStringLiteral("IMG_0001.jpg"))->font());
        QVERIFY2(qAbs(info.pointSizeF() - 8.0) < 0.5, qPrintable(QString::number(info.pointSizeF())));
        QVERIFY(!info.bold());
    }

    void control_bar_without_overlap_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("narrowest") << QSize(800, 580);
        QTest::newRow("between") << QSize(950, 640);
        QTest::newRow("usual") << QSize(1100, 740);
    }
    void control_bar_without_overlap() {
        QFETCH(QSize, size);
        auto app = main_screen(size);
        QCOMPARE(app->size(), size);
        QWidget* row = app->_cb_fmt->parentWidget();
        QList<QWidget*> items;
        for (QLabel* l : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) items << l;
        items << app->_cb_fmt << app->_cb_unit << app->_cb_id << app->_btn_save << app->_btn_photos;
        QCOMPARE(items.size(), 8);
        for (QWidget* a : items) {
            QVERIFY2(row->rect().contains(a->geometry()), qPrintable(a->objectName() + a->metaObject()->className()));
            for (QWidget* b : items) {
                if (a == b) continue;
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(QStringLiteral("%1 overlaps %2").arg(a->geometry().x()).arg(b->geometry().x())));
            }
        }
        // Buttons and labels are whole; at the usual width the drop-downs show their choices whole.
        for (QPushButton* b : {app->_btn_save, app->_btn_photos}) QVERIFY(b->width() >= b->sizeHint().width());
        for (QLabel* l : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(l->text()));
        }
        if (size.width() >= 1100) {
            for (QComboBox* c : {app->_cb_fmt, app->_cb_unit, app->_cb_id}) QVERIFY(c->width() >= c->sizeHint().width());
        }
    }

    void qt_texts_in_german() {
        // The window loads them whatever the system's language (the tests run under C).
        auto app = main_screen({1100, 740});
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
        QVERIFY(install_qt_translations());
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"

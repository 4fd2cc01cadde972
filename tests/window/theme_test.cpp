// The theme on popups, Qt's own dialogs and the preview's switches: every text readable on
// its background, disabled entries told apart from enabled ones, the view shown from the others.

#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <cmath>

#include "qt_test_program.h"
#include "core/export_preview.h"
#include "window/preview_pane.h"
#include "window/theme.h"

namespace {

double luminance(const QColor& c) {
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most frequent colour of a part of a picture, and the one that stands out most
// from it: background and text.
struct Look {
    QColor background;
    QColor text;
    double ratio() const { return contrast(background, text); }
};

Look look_of(const QImage& image, const QRect& part) {
    QMap<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y) {
        for (int x = part.left(); x <= part.right(); ++x) ++counts[image.pixel(x, y)];
    }
    Look look;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            look.background = QColor(it.key());
        }
    }
    look.text = look.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (contrast(QColor(it.key()), look.background) > look.ratio()) look.text = QColor(it.key());
    }
    return look;
}

QString describe(const Look& look) {
    return QStringLiteral("%1 on %2: %3").arg(look.text.name(), look.background.name()).arg(look.ratio());
}

}  // namespace

class ThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QApplication::setFont(user_export::UI_FONT());
        qApp->setStyleSheet(user_export::build_style_sheet());
    }

    // The preview's menu: one entry enabled, one disabled.
    void menu_entries_readable_and_told_apart() {
        QMenu menu;
        QAction* copy = menu.addAction(QStringLiteral("Kopieren"));
        QAction* all = menu.addAction(QStringLiteral("Alles auswählen"));
        copy->setEnabled(false);
        menu.popup(QPoint(10, 10));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QImage seen = menu.grab().toImage();
        const Look enabled = look_of(seen, menu.actionGeometry(all));
        const Look disabled = look_of(seen, menu.actionGeometry(copy));
        QVERIFY2(luminance(enabled.background) < 0.1, qPrintable(describe(enabled)));
        QVERIFY2(enabled.ratio() >= 7.0, qPrintable(describe(enabled)));
        QVERIFY2(disabled.ratio() >= 2.0 && disabled.ratio() < enabled.ratio() / 2, qPrintable(describe(disabled)));
        menu.close();
    }

    // The switches above the preview: the view shown in the accent, the other dimmed, both readable.
    void preview_switches_tell_the_view_shown() {
        user_export::ExportPreview model;
        user_export::PreviewPane pane(model, nullptr);
        pane.add_view(QStringLiteral("Lageplan"), new QWidget);
        pane.resize(600, 300);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        const QList<QPushButton*> switches = pane.findChildren<QPushButton*>(QStringLiteral("preview_switch"));
        QCOMPARE(switches.size(), 2);
        for (int shown = 0; shown < 2; ++shown) {
            pane.show_view(shown);
            const Look on = look_of(switches[shown]->grab().toImage(), switches[shown]->rect());
            const Look off = look_of(switches[1 - shown]->grab().toImage(), switches[1 - shown]->rect());
            QCOMPARE(on.background, QColor(user_export::ACCENT));
            QCOMPARE(off.background, QColor(user_export::BG_INPUT));
            QVERIFY2(on.ratio() >= 3.0, qPrintable(describe(on)));
            QVERIFY2(off.ratio() >= 3.0, qPrintable(describe(off)));
        }
    }

    // Qt's own file dialog: the file list, the sidebar and the completer's list.
    void file_dialog_lists_readable() {
        QTemporaryDir dir;
        for (const char* name : {"bericht_nord.txt", "bericht_sued.txt", "export.csv"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QFileDialog dialog(nullptr, QStringLiteral("Datei speichern"), dir.path());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.resize(700, 450);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The files show as a list or as details, whichever the dialog chose.
        QAbstractItemView* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        if (list == nullptr || !list->isVisible()) list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* sidebar = dialog.findChild<QListView*>(QStringLiteral("sidebar"));
        QVERIFY(list && list->isVisible() && sidebar);
        // The dialog's model reads the folder on a thread of its own: room for a busy machine.
        QTRY_VERIFY_WITH_TIMEOUT(list->model()->rowCount(list->rootIndex()) >= 3, 20000);

        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name && name->completer());
        name->setFocus();
        QTest::keyClicks(name, QStringLiteral("ber"));
        QAbstractItemView* popup = name->completer()->popup();
        QTRY_VERIFY_WITH_TIMEOUT(popup->isVisible() && popup->model()->rowCount() >= 2, 20000);
        QTest::qWait(50);  // its rows laid out

        for (QAbstractItemView* view : {list, static_cast<QAbstractItemView*>(sidebar), popup}) {
            const QImage seen = view->viewport()->grab().toImage();
            const Look look = look_of(seen, seen.rect());
            QVERIFY2(luminance(look.background) < 0.1 && look.ratio() >= 7.0,
                     qPrintable(view->objectName() + QLatin1Char(' ') + describe(look)));
        }
    }
};

QT_TEST_IN_PROGRAM(ThemeTest);
#include "theme_test.moc"

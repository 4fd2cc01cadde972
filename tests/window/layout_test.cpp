// How the window is drawn, without a backend: the fonts each widget gets, the control bar
// from the narrowest to a wide window, and Qt's own texts in German.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QtTest>

#include "qt_test_program.h"
#include "scripted_dialogs.h"
#include "window/app.h"
#include "window/control_row.h"
#include "window/photo_viewer.h"
#include "window/preview_pane.h"
#include "window/preview_view.h"
#include "window/theme.h"
#include "window_controls.h"

using namespace user_export;
using testing_support::named;

namespace {

// Searches the whole tree below root and returns the first label whose text matches exactly. A
// missing label ends the program through qFatal, so callers use the result without a null check. A
// changed caption in the window therefore stops the run here rather than failing one comparison.
QLabel* label_with(QWidget* root, const QString& text) {
    for (QLabel* l : root->findChildren<QLabel*>()) {
        if (l->text() == text) return l;
    }
    qFatal("no label %s", qPrintable(text));
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot with a _data partner once per row of its
// table. Tests of the main window build a new one through main_screen, so sizes and selections
// don't carry over. The shared dialogs_ is a member and so outlives each window that holds its
// address.
class LayoutTest : public QObject {
    Q_OBJECT

    testing_support::ScriptedDialogs dialogs_;

    // The window with its main screen shown, as after a sign-in.
    std::unique_ptr<App> main_screen(QSize size) {
        auto app = std::make_unique<App>(Startup{{{131, "36h11:01A"}}, LoadedSettings{}, true, &dialogs_});
        // Swaps the two screens by hand, so no sign-in has to run. It is done before the window is
        // shown, so the first layout is already that of the main screen.
        named<QFrame>(*app, "sign_in_card")->hide();
        named<QFrame>(*app, "main_screen")->show();
        app->resize(size);
        app->show();
        if (!QTest::qWaitForWindowExposed(app.get())) qFatal("window not shown");
        // Lets posted layout requests run, so the geometry read by the tests is settled.
        QCoreApplication::processEvents();
        return app;
    }

private Q_SLOTS:
    // The widget column is either a short key that fonts() maps to an object name or the exact
    // text of a label.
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
        // Keys are tried in turn, and whatever is left is taken as a label's text. "Speichern…"
        // needs its own branch because label_with looks only at labels, not at buttons. The casts
        // to QWidget* give the branches a common type, since a button pointer and a label pointer
        // don't convert to each other.
        QWidget* w = widget == "project info" ? named<QLabel>(*app, "project_info")
                     : widget == "status"     ? named<QLabel>(*app, "status")
                     : widget == "list"       ? static_cast<QWidget*>(named<QListWidget>(*app, "projects"))
                     : widget == "preview"    ? named<user_export::PreviewView>(*app, "preview")
                     : widget == "Speichern…" ? static_cast<QWidget*>(named<QPushButton>(*app, "save"))
                                              : label_with(app.get(), widget);
        // QFontInfo tells the font really in use, not the one asked for. At 96 dpi a pixel is 0.75
        // points: 11 points are 14.67 pixels, rounded to 15, which reads back as 11.25. Rounding
        // is thus off by at most 0.375, inside the 0.5 allowed.
        const QFontInfo info(w->font());
        // Within the rounding to whole pixels.
        QVERIFY2(qAbs(info.pointSizeF() - points) < 0.5, qPrintable(QString::number(info.pointSizeF())));
        QCOMPARE(info.bold(), bold);
        if (widget == "preview") {
            QVERIFY2(info.fixedPitch(), qPrintable(info.family()));
            // Measures the widths as well as asking for the fixed-pitch flag: in a proportional
            // font four "i" are much narrower than four "M".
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

    // Rows: the window's size; the project panel's width (0: as it starts); whether the
    // buttons stand on a line of their own; whether the drop-downs show their choices whole.
    void control_bar_without_overlap_data() {
        // The last two rows show that the bar goes by its own width, not the window's. A panel of
        // 400 in a window of 1100 leaves 696 pixels and wraps the buttons, though the same window
        // doesn't wrap with its starting panel. A panel of 280 in 800 leaves 516, where the
        // choices are cut too.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("panel");
        QTest::addColumn<bool>("wrapped");
        QTest::addColumn<bool>("choices_whole");
        QTest::newRow("narrowest") << QSize(800, 580) << 0 << true << true;
        QTest::newRow("between") << QSize(950, 640) << 0 << true << true;
        QTest::newRow("usual") << QSize(1100, 740) << 0 << false << true;
        QTest::newRow("wide") << QSize(1400, 740) << 0 << false << true;
        QTest::newRow("panel dragged wide") << QSize(800, 580) << 280 << true << false;
        QTest::newRow("usual, panel dragged") << QSize(1100, 740) << 400 << true << true;
    }
    void control_bar_without_overlap() {
        QFETCH(QSize, size);
        QFETCH(int, panel);
        QFETCH(bool, wrapped);
        QFETCH(bool, choices_whole);
        auto app = main_screen(size);
        // A layout that needed more room would make the window larger than asked, so this also
        // holds the minimum size to 800 by 580 or less.
        QCOMPARE(app->size(), size);
        if (panel > 0) {
            QSplitter* split = nullptr;
            for (QSplitter* s : app->findChildren<QSplitter*>()) {
                // The horizontal splitter is the one with the project panel at its left.
                if (s->orientation() == Qt::Horizontal) split = s;
            }
            // The 4 pixels are left out of the sizes for the handle: 280 and 516 for a window of
            // 800.
            split->setSizes({panel, size.width() - panel - 4});
            QApplication::processEvents();
        }
        // Geometry is relative to the parent, so the comparisons below hold only among direct
        // children of this row.
        QWidget* row = named<QComboBox>(*app, "format")->parentWidget();
        QList<QWidget*> items;
        for (QLabel* l : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) items << l;
        const QList<QComboBox*> choices{named<QComboBox>(*app, "format"), named<QComboBox>(*app, "unit"),
                                        named<QComboBox>(*app, "id_format")};
        for (QComboBox* c : choices) items << c;
        items << named<QPushButton>(*app, "save") << named<QPushButton>(*app, "photos");
        // Three labels, three drop-downs and two buttons. A new control in the row must be added
        // to the items, or it escapes the overlap check.
        QCOMPARE(items.size(), 8);
        for (QWidget* a : items) {
            QVERIFY2(row->rect().contains(a->geometry()), qPrintable(a->objectName() + a->metaObject()->className()));
            for (QWidget* b : items) {
                if (a == b) continue;
                // Rectangles that merely touch don't intersect: one at x 0 with width 10 and one
                // at x 10 pass.
                QVERIFY2(!a->geometry().intersects(b->geometry()),
                         qPrintable(QStringLiteral("%1 overlaps %2").arg(a->geometry().x()).arg(b->geometry().x())));
            }
        }
        // Buttons and labels are whole, and the drop-downs show at least a letter and "…".
        for (QPushButton* b : {named<QPushButton>(*app, "save"), named<QPushButton>(*app, "photos")})
            QVERIFY(b->width() >= b->sizeHint().width());
        for (QLabel* l : row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            QVERIFY(l->width() >= l->fontMetrics().horizontalAdvance(l->text()));
        }
        for (QComboBox* c : choices) {
            // The cast is unchecked and relies on these three drop-downs being made as ChoiceBox.
            auto* choice = static_cast<ChoiceBox*>(c);
            QVERIFY2(choice->width() >= choice->least_width(), qPrintable(choice->currentText()));
            if (choices_whole)
                QVERIFY2(choice->width() >= choice->width_for_longest_choice(), qPrintable(choice->currentText()));
        }
        // Makes sure the narrow row really cuts a choice, since otherwise it would test nothing
        // beyond the others.
        if (!choices_whole)
            QVERIFY(named<QComboBox>(*app, "id_format")->width() <
                    static_cast<ChoiceBox*>(named<QComboBox>(*app, "id_format"))->width_for_longest_choice());

        // The buttons follow the drop-downs on their line, or stand below them on a line of
        // their own, from the left edge; the preview keeps its height either way.
        const int choices_bottom = named<QComboBox>(*app, "format")->geometry().bottom();
        if (wrapped) {
            QVERIFY(named<QPushButton>(*app, "save")->geometry().top() > choices_bottom);
            // The label "ANZEIGE" starts the first line, with a gap of 4 before the drop-down.
            // With a label 50 wide and the drop-down at 54, the button must stand at 0.
            QCOMPARE(named<QPushButton>(*app, "save")->x(),
                     named<QComboBox>(*app, "format")->x() - 4 - label_with(row, "ANZEIGE")->width());
        } else {
            // Halving in integers lets centres such as 20 and 21 count as the same line, as
            // controls of different height may round differently.
            QCOMPARE(named<QPushButton>(*app, "save")->geometry().center().y() / 2,
                     named<QComboBox>(*app, "format")->geometry().center().y() / 2);
            QVERIFY(named<QPushButton>(*app, "save")->x() > named<QComboBox>(*app, "id_format")->geometry().right());
        }
        QVERIFY2(named<user_export::PreviewView>(*app, "preview")->parentWidget()->height() >= 120,
                 qPrintable(QString::number(named<user_export::PreviewView>(*app, "preview")->height())));
    }

    // A drop-down narrower than its choice shows the choice's beginning and "…".
    void cut_choice_ends_in_ellipsis() {
        auto app = main_screen({1100, 740});
        auto* choice = static_cast<ChoiceBox*>(named<QComboBox>(*app, "id_format"));
        choice->setCurrentText(QStringLiteral("ID RealityCapture"));
        // The exact width is the boundary: here the text must still be whole, and 3 pixels less
        // must already cut it.
        choice->setFixedWidth(choice->width_for_longest_choice());
        QCOMPARE(choice->shown_text(), QStringLiteral("ID RealityCapture"));
        for (int width : {choice->width_for_longest_choice() - 3, choice->least_width() + 30, choice->least_width()}) {
            choice->setFixedWidth(width);
            const QString shown = choice->shown_text();
            // The shortest text accepted is "I…"; the ellipsis alone fails.
            QVERIFY2(shown.endsWith(QStringLiteral("…")) && shown.size() >= 2 && shown.startsWith(QStringLiteral("I")),
                     qPrintable(shown));
        }
        // Cutting changes only what is drawn, so code that reads the selection still gets the full
        // text.
        QCOMPARE(choice->currentText(), QStringLiteral("ID RealityCapture"));
    }

    // Views of the project beside the text: with more than the text, a button above the
    // area for each, the text's first, switches between them; with the text alone there is
    // none. The window's second view is the site plan.
    void preview_pane_holds_further_views() {
        // Declared before the pane that is given it, so it is destroyed after the pane.
        ExportPreview alone_model;
        PreviewPane alone(alone_model, nullptr);
        QVERIFY(alone.findChildren<QPushButton*>(QStringLiteral("preview_switch")).isEmpty());

        auto app = main_screen({1100, 740});
        auto* text = named<PreviewView>(*app, "preview");
        auto* plan = named<QWidget>(*app, "site_plan_view");
        auto* pane = named<PreviewPane>(*app, "preview_pane");
        // The buttons stand in the bar: it is as high as without them.
        QCOMPARE(pane->bar_height(), alone.bar_height());
        // Kept to compare at the end, after a view has been added and the views switched.
        const int area = text->parentWidget()->height();
        QList<QPushButton*> switches = app->findChildren<QPushButton*>(QStringLiteral("preview_switch"));
        QCOMPARE(switches.size(), 2);
        QCOMPARE(switches[0]->text(), QStringLiteral("Text"));
        QCOMPARE(switches[1]->text(), QStringLiteral("Lageplan"));
        QVERIFY(switches[0]->isChecked() && !switches[1]->isChecked());
        // isVisible is true only if the parents are visible too, so these checks need the window
        // really shown.
        QVERIFY(text->isVisible() && !plan->isVisible());

        QTest::mouseClick(switches[1], Qt::LeftButton);
        QVERIFY(plan->isVisible() && !text->isVisible());
        QVERIFY(!switches[0]->isChecked() && switches[1]->isChecked());
        QCOMPARE(pane->current_view(), 1);

        // A third view gets a button of its own; showing one checks its button.
        auto* third = new QLabel(QStringLiteral("Dritte"));
        // add_view returns the new view's index, counted from 0 with the text first, and show_view
        // takes the same index.
        QCOMPARE(pane->add_view(QStringLiteral("Dritte"), third), 2);
        QCoreApplication::processEvents();
        // The earlier list is a snapshot without the new button, so it is fetched again.
        switches = app->findChildren<QPushButton*>(QStringLiteral("preview_switch"));
        QCOMPARE(switches.size(), 3);
        // Switches by call instead of by click, so the checked button has to follow the view and
        // not just the mouse.
        pane->show_view(2);
        QVERIFY(third->isVisible() && !plan->isVisible());
        QVERIFY(switches[2]->isChecked() && !switches[1]->isChecked());
        QTest::mouseClick(switches[0], Qt::LeftButton);
        QVERIFY(text->isVisible() && !third->isVisible());
        QCOMPARE(text->parentWidget()->height(), area);
    }

    void qt_texts_in_german() {
        // The window loads them whatever the system's language (the tests run under C).
        auto app = main_screen({1100, 740});
        // Made after the window, because the standard buttons get their texts when they are
        // created, from the translations loaded by then.
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Abbrechen"));
        QCOMPARE(box.button(QDialogButtonBox::Save)->text(), QStringLiteral("Speichern"));
        // The window has already loaded the texts, so this checks that a further call reports
        // success as well.
        QVERIFY(install_qt_translations());
    }
};

QT_TEST_IN_PROGRAM(LayoutTest);
#include "layout_test.moc"

// The project list, the project info and the preview in every format, unit and ID format.

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include "qt_test_program.h"
#include "window/preview_view.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// Makes a choice as a user would. QComboBox emits activated only on user interaction, so
// setCurrentIndex alone would not reach a handler connected to that signal, and the helper emits
// it by hand. A text the combo does not hold is recorded as a failure and leaves the choice as it
// was; QVERIFY2 returns only from this helper, not from the calling test.
void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// A row that is already current causes no change signal, so selecting it again does nothing here;
// a test that needs a new selection of the same project goes through row -1 first.
void select_row(App& app, int row) {
    named<QListWidget>(app, "projects")->setCurrentRow(row);  // as a click does: the list reports the change
    wait_for_loads(app);                                      // the strip's photos
}

// Counts the logged requests whose path starts with the prefix: rfind with start position 0 can
// match only at the very beginning, and each comparison adds 0 or 1.
int requests_to(const json& log, const std::string& path_prefix) {
    int n = 0;
    for (const json& r : log) n += r["path"].get<std::string>().rfind(path_prefix, 0) == 0;
    return n;
}

}  // namespace

// Each test fills the backend with a user, project documents and, where needed, photos or a fault,
// then opens a window on it, signs in and reads the widgets by their object names. The order
// matters: what the sign-in is to load has to be in the backend before it. Error boxes do not
// block the run; they are collected in the window's dialogs.shown, where the tests check kind,
// title and text.
class ProjectBrowserTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;

private Q_SLOTS:
    // Qt Test calls this before every test function and also before every data row, so no user,
    // photo, fault or logged request carries over from one run to the next.
    void init() { backend_ = std::make_unique<Backend>(); }
    // The window is a local of the test function and is gone by the time this runs, also after a
    // failed check, so no window outlives the backend it talks to.
    void cleanup() { backend_.reset(); }

    // The names go in unsorted. By code point A (0x41) comes before Z (0x5A), then a (0x61), b
    // (0x62) and Ä (0xC4), which puts "Zürich" before "alpha" and "Äpfel" last. A sort by locale
    // or without regard to case would give another list.
    void names_sorted_by_code_point_and_first_selected() {
        json docs = json::array();
        for (const char* name : {"beta", "Zürich", "alpha", "Alpha", "Äpfel"}) {
            // One row for each project, so the status line must add up to 5 points for 5 projects.
            docs.push_back(project_doc(name, {{"rows", fs_array(json::array({fs_map({{"id", fs_int(1)}})}))}}));
        }
        backend_->add_user(kUser, kUid, kPassword, docs);
        auto w = open_window(*backend_);
        sign_in(*w->app, kUser, kPassword);
        QStringList listed;
        for (int i = 0; i < named<QListWidget>(*w->app, "projects")->count(); ++i)
            listed << named<QListWidget>(*w->app, "projects")->item(i)->text();
        QCOMPARE(listed, (QStringList{"Alpha", "Zürich", "alpha", "beta", "Äpfel"}));
        QCOMPARE(named<QListWidget>(*w->app, "projects")->selectedItems().size(), 1);
        QCOMPARE(chosen_project(*w->app), QStringLiteral("Alpha"));
        QCOMPARE(named<QLabel>(*w->app, "status")->text(),
                 QStringLiteral("5 Projekt(e)  ·  5 Kontrollpunkt(e) geladen."));
    }

    void project_info() {
        // Four shapes of the time stamp: a full one is cut to its day, as 2025-07-09T08:00:00Z to
        // 2025-07-09; a text that is no date, "gestern", is shown as it is; and without the field
        // the second line is missing altogether, with no line break left behind.
        backend_->add_user(kUser, kUid, kPassword,
                           json::array({halle3_doc(),
                                        project_doc("leer", {{"updated", fs_text("2025-07-09T08:00:00Z")}}),
                                        project_doc("ohne Zeit", json::object()),
                                        project_doc("kurz", {{"updated", fs_text("gestern")}})}));
        auto w = open_window(*backend_);
        sign_in(*w->app, kUser, kPassword);
        // Sorted: Halle 3, kurz, leer, ohne Zeit.
        const QStringList expected = {"2 Punkt(e)\n2025-03-01", "0 Punkt(e)\ngestern", "0 Punkt(e)\n2025-07-09",
                                      "0 Punkt(e)"};
        // Row 0 is already selected after signing in, so the first pass checks what the sign-in
        // itself put there; the later ones check the selection handler.
        for (int row = 0; row < expected.size(); ++row) {
            select_row(*w->app, row);
            QCOMPARE(named<QLabel>(*w->app, "project_info")->text(), expected[row]);
        }
        // Row 1 is "kurz", which has no rows. Its preview must still be closed properly: the note,
        // an empty line and the rule of 90 equals signs, with no line break after it.
        select_row(*w->app, 1);
        QVERIFY(named<user_export::PreviewView>(*w->app, "preview")
                    ->toPlainText()
                    .endsWith(QStringLiteral("  (keine Punkte)\n\n") + QString(90, QLatin1Char('='))));
    }

    void preview_per_choice_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("line");  // a line the preview must hold
        QTest::newRow("txt m std") << "Human Readable"
                                   << "m"
                                   << "ID Standard"
                                   << "TXT  ·  Einheit: m  ·  ID: Std"
                                   << "  Einheit    : m  |  ID-Format: Standard";
        // The same point appears in the "csv cm rc" row, which shows how the formats differ: the
        // text table pads lengths to four decimals and rounds latitude and longitude to six
        // (48.1371234 becomes 48.137123), while CSV drops trailing zeros (450.0000 becomes 450)
        // and keeps all seven. The family comes second in the table but last in CSV.
        QTest::newRow("txt cm rc") << "Human Readable"
                                   << "cm"
                                   << "ID RealityCapture"
                                   << "TXT  ·  Einheit: cm  ·  ID: RC"
                                   << "  36h11:01A     36h11        1234.5600      450.0000       75.0000     "
                                      "48.137123     11.575432     519.4";
        QTest::newRow("txt mm std") << "Human Readable"
                                    << "mm"
                                    << "ID Standard"
                                    << "TXT  ·  Einheit: mm  ·  ID: Std"
                                    << "  Projekt    : Halle 3  [mm]";
        QTest::newRow("csv cm rc") << "CSV"
                                   << "cm"
                                   << "ID RealityCapture"
                                   << "CSV  ·  Einheit: cm  ·  ID: RC"
                                   << "36h11:01A;1234.56;450;75;48.1371234;11.5754321;519.4;36h11";
        // The chosen unit stands in the heads of X, Y and Z only; the altitude stays in metres
        // whatever the choice.
        QTest::newRow("csv mm std") << "CSV"
                                    << "mm"
                                    << "ID Standard"
                                    << "CSV  ·  Einheit: mm  ·  ID: Std"
                                    << "ID;X[mm];Y[mm];Z[mm];Lat;Lon;Alt[m];Fam";
        // Missing values leave their fields empty but keep the separators. Read against the header
        // ID;X;Y;Z;Lat;Lon;Alt;Fam this is ID 27, X 1, no Y, Z -0.25, no latitude or longitude,
        // altitude 12.5 and no family: eight fields, as in a full line.
        QTest::newRow("csv m std") << "CSV"
                                   << "m"
                                   << "ID Standard"
                                   << "CSV  ·  Einheit: m  ·  ID: Std"
                                   << "27;1;;-0.25;;;12.5;";
    }
    // Runs once for each data row. All three drop-downs are set one after the other, so the final
    // preview has to combine the three choices and not just follow the last one.
    void preview_per_choice() {
        QFETCH(QString, format);
        QFETCH(QString, unit);
        QFETCH(QString, id);
        QFETCH(QString, info);
        QFETCH(QString, line);
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        auto w = open_window(*backend_, halle3_mapping());
        sign_in(*w->app, kUser, kPassword);
        choose(named<QComboBox>(*w->app, "format"), format);
        choose(named<QComboBox>(*w->app, "unit"), unit);
        choose(named<QComboBox>(*w->app, "id_format"), id);
        QCOMPARE(named<QLabel>(*w->app, "preview_info")->text(), info);
        // Split into lines because contains() on the list compares whole entries: padding,
        // separators and line ends must match exactly, where a search in the full text would
        // accept a part of a longer line.
        const QStringList lines = named<user_export::PreviewView>(*w->app, "preview")->toPlainText().split('\n');
        QVERIFY2(lines.contains(line), qPrintable(named<user_export::PreviewView>(*w->app, "preview")->toPlainText()));
        // CSV opens with a comment line that names both the stored unit, m, and the export unit.
        // It writes "Standard" in full where the label above the preview says "Std".
        if (format == QLatin1String("CSV")) {
            QCOMPARE(lines.first(), QStringLiteral("# Projekt: Halle 3  [gespeichert: m, export: %1, ID: %2]")
                                        .arg(unit, id == QLatin1String("ID Standard") ? "Standard" : "RC"));
        }
    }

    void drop_downs_rebuild_only_the_preview() {
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 100));
        auto w = open_window(*backend_, halle3_mapping());
        sign_in(*w->app, kUser, kPassword);
        // A planted text the program would not write itself: if a drop-down caused a reload or set
        // the status in any other way, it would be overwritten and the check below would fail.
        named<QLabel>(*w->app, "status")->setText(QStringLiteral("unverändert"));
        // Forgets the requests of the sign-in, so that the log afterwards holds only what the
        // drop-downs and the new selection cause.
        backend_->server.clear_requests();
        choose(named<QComboBox>(*w->app, "unit"), QStringLiteral("mm"));
        choose(named<QComboBox>(*w->app, "format"), QStringLiteral("CSV"));
        choose(named<QComboBox>(*w->app, "id_format"), QStringLiteral("ID RealityCapture"));
        QCOMPARE(backend_->server.requests().size(), std::size_t{0});
        QCOMPARE(named<QLabel>(*w->app, "status")->text(), QStringLiteral("unverändert"));
        QCOMPARE(strip_photos(*w->app).size(), std::size_t{1});
        QCOMPARE(named<QLabel>(*w->app, "preview_info")->text(), QStringLiteral("CSV  ·  Einheit: mm  ·  ID: RC"));

        // A new selection, also of the same project, reloads the photo strip.
        select_row(*w->app, -1);
        // Row 0 was current before, so only the detour through -1 makes the list report a change.
        // Exactly two requests must follow; deselecting must not load anything either.
        select_row(*w->app, 0);
        QCOMPARE(requests_to(backend_->server.requests(), "/v0/b/"), 2);  // listing and one photo
    }

    // Signing in selects "A", the starting point for the key steps further down.
    void keyboard_moves_through_the_projects() {
        json docs = json::array();
        for (const char* name : {"A", "B", "C", "D"}) {
            docs.push_back(project_doc(name, {{"rows", fs_array(json::array({fs_map({{"id", fs_int(1)}})}))}}));
        }
        backend_->add_user(kUser, kUid, kPassword, docs);
        auto w = open_window(*backend_);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        QCOMPARE(chosen_project(app), QStringLiteral("A"));

        // Tab from the control bar backwards, or a click, gives the list the focus.
        named<QComboBox>(app, "format")->setFocus(Qt::OtherFocusReason);
        // Shift+Tab from the first control must lead to the list, which depends on the window's
        // tab order.
        QTest::keyClick(named<QComboBox>(app, "format"), Qt::Key_Backtab);
        QVERIFY(named<QListWidget>(app, "projects")->hasFocus());
        // Takes the focus away from the list again; otherwise the check after the click would pass
        // without the click doing anything.
        named<QPushButton>(app, "sign_out")->setFocus(Qt::OtherFocusReason);
        // Item rectangles are in viewport coordinates and the viewport is what receives the mouse,
        // so the click goes there and not to the list itself. It hits item 0, which leaves "A"
        // selected for the keys.
        QTest::mouseClick(
            named<QListWidget>(app, "projects")->viewport(), Qt::LeftButton, {},
            named<QListWidget>(app, "projects")->visualItemRect(named<QListWidget>(app, "projects")->item(0)).center());
        QVERIFY(named<QListWidget>(app, "projects")->hasFocus());

        // Each key runs the selection handler: the preview follows.
        const QList<QPair<Qt::Key, QString>> steps = {
            {Qt::Key_Down, "B"}, {Qt::Key_Down, "C"}, {Qt::Key_End, "D"}, {Qt::Key_Up, "C"}, {Qt::Key_Home, "A"}};
        // Each step starts where the one before ended: A, down to B, down to C, End to D, up to C,
        // Home to A. There is no waiting in between, so the preview must be rebuilt within the key
        // press. The name is checked together with the unit that follows it, so that it matches as
        // a whole.
        for (const auto& [key, project] : steps) {
            QTest::keyClick(named<QListWidget>(app, "projects"), key);
            QCOMPARE(chosen_project(app), project);
            QVERIFY(named<user_export::PreviewView>(app, "preview")
                        ->toPlainText()
                        .contains("Projekt    : " + project + "  [m]"));
        }
    }

    void selection_of_nothing_changes_nothing() {
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), project_doc("Zweig", json::object())}));
        auto w = open_window(*backend_);
        sign_in(*w->app, kUser, kPassword);
        const QString preview = named<user_export::PreviewView>(*w->app, "preview")->toPlainText();
        // clearSelection() deselects the item but leaves the list's current item alone. The
        // program must then keep the chosen project and its preview instead of taking the empty
        // selection for a choice.
        named<QListWidget>(*w->app, "projects")->clearSelection();
        QCOMPARE(chosen_project(*w->app), QStringLiteral("Halle 3"));
        QCOMPARE(named<user_export::PreviewView>(*w->app, "preview")->toPlainText(), preview);
    }

    void user_without_projects() {
        backend_->add_user(kUser, kUid, kPassword, json::array());
        auto w = open_window(*backend_);
        sign_in(*w->app, kUser, kPassword);
        QCOMPARE(named<QLabel>(*w->app, "status")->text(),
                 QStringLiteral("0 Projekt(e)  ·  0 Kontrollpunkt(e) geladen."));
        QCOMPARE(named<QListWidget>(*w->app, "projects")->count(), 0);
        // With an empty list nothing gets selected, and the drop-down used next runs its handler
        // without a project: it has to show the placeholder and an empty info label.
        QVERIFY(!project_browser(*w->app).selected());
        choose(named<QComboBox>(*w->app, "unit"), QStringLiteral("cm"));
        QCOMPARE(named<user_export::PreviewView>(*w->app, "preview")->toPlainText(),
                 QStringLiteral("(kein Projekt ausgewählt)"));
        QCOMPARE(named<QLabel>(*w->app, "preview_info")->text(), QString());
    }

    void failing_load_is_reported() {
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        // Only the document requests fail, with a status of 500 and a body that is not JSON, so
        // the error must be worded from the status alone. Signing in is not affected, which is why
        // the main screen is expected below.
        backend_->server.add_fault({{"path", "/v1/projects/"}, {"status", 500}, {"not_json", true}});
        auto w = open_window(*backend_);
        sign_in(*w->app, kUser, kPassword);
        QVERIFY(named<QFrame>(*w->app, "main_screen")->isVisible());
        QVERIFY(named<QLabel>(*w->app, "status")->text().startsWith(QStringLiteral("Fehler: HTTP-Fehler 500")));
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->dialogs.shown[0].kind, QStringLiteral("error"));
        QCOMPARE(w->dialogs.shown[0].title, QStringLiteral("Fehler"));
        // The box and the status line must carry the same message; the line only puts "Fehler: "
        // in front, which the box has as its title.
        QCOMPARE(QStringLiteral("Fehler: ") + w->dialogs.shown[0].text, named<QLabel>(*w->app, "status")->text());
        QCOMPARE(named<QListWidget>(*w->app, "projects")->count(), 0);
        QVERIFY(project_browser(*w->app).projects().empty());
    }

    // A 404 of the listing means no such cloud project: named, not taken for no projects.
    void wrong_project_id_is_named() {
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        // Starts from the server's own settings so that requests still reach it, and changes
        // nothing but the project ID; the user can sign in and it is the listing that fails.
        cloud::CloudSettings settings = backend_->server.settings();
        settings.PROJECT_ID = "demo-projekt";
        auto w = open_window(settings);
        sign_in(*w->app, kUser, kPassword);
        const QString line = QStringLiteral(
            "Dokumentenspeicher: Projekt-ID „demo-projekt“ nicht gefunden – Einstellung project_id prüfen.");
        QCOMPARE(named<QLabel>(*w->app, "status")->text(), QStringLiteral("Fehler: ") + line);
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->dialogs.shown[0].kind, QStringLiteral("error"));
        QCOMPARE(w->dialogs.shown[0].title, QStringLiteral("Fehler"));
        QCOMPARE(w->dialogs.shown[0].text, line);
        QCOMPARE(named<QListWidget>(*w->app, "projects")->count(), 0);
    }

    void failing_export_clears_the_preview() {
        // A row with an x value, used in a project whose unit is "ft". The project loads and can
        // be selected; the failure comes only when its export is built, and the message must name
        // the unit.
        json bad_rows = fs_array(json::array({fs_map({{"id", fs_int(5)}, {"x", fs_double(1.0)}})}));
        backend_->add_user(kUser, kUid, kPassword,
                           json::array({halle3_doc(),
                                        project_doc("Zoll", {{"unit", fs_text("ft")}, {"rows", bad_rows}})}));
        auto w = open_window(*backend_);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        // Shows that the first project was exported without trouble, so the empty preview further
        // down is the work of the new selection.
        QVERIFY(export_preview(app).built());
        select_row(app, 1);
        QCOMPARE(chosen_project(app), QStringLiteral("Zoll"));
        QCOMPARE(named<user_export::PreviewView>(app, "preview")->toPlainText(), QStringLiteral("(keine Daten)"));
        QCOMPARE(named<QLabel>(app, "preview_info")->text(), QString());
        QVERIFY2(named<QLabel>(app, "status")->text().startsWith(QStringLiteral("Fehler: ")) &&
                     named<QLabel>(app, "status")->text().contains("ft"),
                 qPrintable(named<QLabel>(app, "status")->text()));
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->dialogs.shown[0].title, QStringLiteral("Fehler"));

        // Saving now would write another project's text: it is refused.
        w->dialogs.clear();
        // Both kinds of box are told apart here: the failed export gave an error, the refused save
        // gives a warning.
        QTest::mouseClick(named<QPushButton>(app, "save"), Qt::LeftButton);
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->dialogs.shown[0].kind, QStringLiteral("warning"));

        // Back on a good project everything works again, and the old error is gone.
        select_row(app, 0);
        // The failure must not stick: the same window builds the next preview, and the status no
        // longer starts with the error.
        QVERIFY(export_preview(app).built());
        QCOMPARE(named<QLabel>(app, "preview_info")->text(), QStringLiteral("TXT  ·  Einheit: m  ·  ID: Std"));
        QVERIFY2(!named<QLabel>(app, "status")->text().startsWith(QStringLiteral("Fehler: ")),
                 qPrintable(named<QLabel>(app, "status")->text()));
    }

    // A long list narrowed by a part of the name, in any case; the chosen project stays.
    void filter_of_2000_projects() {
        json docs = json::array();
        for (int i = 0; i < 2000; ++i) {
            char name[32];
            // The four padded digits make the order by code point the same as the order by number,
            // so row 42 is "Projekt-0042". A name has 12 characters and fits the buffer with its
            // end mark.
            std::snprintf(name, sizeof name, "Projekt-%04d", i);
            docs.push_back(project_doc(name, json::object()));
        }
        backend_->add_user(kUser, kUid, kPassword, docs);
        auto w = open_window(*backend_);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        const QString loaded = named<QLabel>(app, "status")->text();
        QCOMPARE(loaded, QStringLiteral("2000 Projekt(e)  ·  0 Kontrollpunkt(e) geladen."));
        QCOMPARE(named<QLineEdit>(app, "project_filter")->placeholderText(), QStringLiteral("Filter…"));
        select_row(app, 42);
        const QString preview = named<user_export::PreviewView>(app, "preview")->toPlainText();
        // Reads the list as the user sees it. The filter hides items and does not remove them, so
        // count() stays at 2000 and row numbers keep their meaning while a filter is set.
        const auto visible = [&] {
            QStringList names;
            for (int i = 0; i < named<QListWidget>(app, "projects")->count(); ++i) {
                if (!named<QListWidget>(app, "projects")->item(i)->isHidden())
                    names << named<QListWidget>(app, "projects")->item(i)->text();
            }
            return names;
        };

        struct Case {
            QString typed;
            int shown;
            QString first;
        };
        // The typed text may match anywhere in the name: "projekt-004" leaves 0040 to 0049,
        // "PROJEKT-00" leaves 0000 to 0099, and "t-0042" matches from the middle. "Halle" matches
        // nothing, and value(0) of the empty list then gives the empty text expected as the first
        // name.
        const QList<Case> cases = {
            {QStringLiteral("1999"), 1, QStringLiteral("Projekt-1999")},
            {QStringLiteral("projekt-004"), 10, QStringLiteral("Projekt-0040")},  // any case
            {QStringLiteral("PROJEKT-00"), 100, QStringLiteral("Projekt-0000")},
            {QStringLiteral("t-0042"), 1, QStringLiteral("Projekt-0042")},
            {QStringLiteral("Halle"), 0, QString()},
        };
        backend_->server.clear_requests();
        for (const Case& c : cases) {
            named<QLineEdit>(app, "project_filter")->clear();
            // Sends one key after the other, so the filter also passes through every shorter
            // beginning of the text before the result is checked.
            QTest::keyClicks(named<QLineEdit>(app, "project_filter"), c.typed);
            const QStringList names = visible();
            QCOMPARE(names.size(), c.shown);
            QCOMPARE(names.value(0), c.first);
            QCOMPARE(named<QLabel>(app, "status")->text(), QStringLiteral("%1 von 2000 Projekt(e)").arg(c.shown));
            // Typing changes neither the selection nor the preview, and loads nothing.
            QCOMPARE(chosen_project(app), QStringLiteral("Projekt-0042"));
            // Holds even where the chosen row itself is hidden, as with "1999": hiding must not
            // move the current row to a visible neighbour.
            QCOMPARE(named<QListWidget>(app, "projects")->currentRow(), 42);
            QCOMPARE(named<user_export::PreviewView>(app, "preview")->toPlainText(), preview);
        }
        // Covers all five cases together, since the log was cleared before the first.
        QVERIFY(backend_->server.requests().empty());

        // Escape empties the field: all projects again, and the count as loaded.
        QTest::keyClick(named<QLineEdit>(app, "project_filter"), Qt::Key_Escape);
        QCOMPARE(named<QLineEdit>(app, "project_filter")->text(), QString());
        QCOMPARE(visible().size(), 2000);
        QCOMPARE(named<QLabel>(app, "status")->text(), loaded);

        // Ctrl+F puts the cursor into the field from anywhere in the window.
        app.activateWindow();
        // hasFocus() is true only in the active window, and window shortcuts need it as well, so
        // the test has to wait until the activation has taken effect.
        QVERIFY(QTest::qWaitForWindowActive(&app));
        // Puts the focus elsewhere first, as the field still has it from the typing.
        named<QListWidget>(app, "projects")->setFocus();
        QTest::keyClick(&app, Qt::Key_F, Qt::ControlModifier);
        QVERIFY(named<QLineEdit>(app, "project_filter")->hasFocus());
    }

    // Projects that come later, as the pages of a listing would, take their places in the
    // list and in the filter; the chosen one stays chosen, and nothing is loaded or built
    // again for them.
    void later_projects_take_their_places() {
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), project_doc("Nord", json::object())}));
        auto w = open_window(*backend_);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        // Chooses "Nord", which the filter "h" then hides: the chosen project is out of sight when
        // the new ones arrive, the case in which a selection is most easily lost.
        select_row(app, 1);
        QTest::keyClicks(named<QLineEdit>(app, "project_filter"), QStringLiteral("h"));
        const QString preview = named<user_export::PreviewView>(app, "preview")->toPlainText();
        backend_->server.clear_requests();

        shared::ProjectMap more;
        for (const char* name : {"Zeche", "Aachen", "Mitte"}) more.insert_or_assign(name, shared::ProjectRecord{});
        // Handed over directly and not through the server, so any request in the log would come
        // from the browser reacting to the new names.
        project_browser(app).add_projects(more);

        auto* list = named<QListWidget>(app, "projects");
        QStringList listed, shown;
        for (int row = 0; row < list->count(); ++row) {
            listed << list->item(row)->text();
            if (!list->item(row)->isHidden()) shown << list->item(row)->text();
        }
        // The new names are sorted in between the old ones, which moves "Nord" from row 1 to row
        // 3. The filter applies to them at once: "Aachen" and "Zeche" contain an h and are shown,
        // "Mitte" does not and is hidden.
        QCOMPARE(listed, (QStringList{"Aachen", "Halle 3", "Mitte", "Nord", "Zeche"}));
        QCOMPARE(shown, (QStringList{"Aachen", "Halle 3", "Zeche"}));
        // Selection and current item must follow the project and not its old row number, where
        // "Halle 3" stands now.
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->text(), QStringLiteral("Nord"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("Nord"));
        QCOMPARE(chosen_project(app), QStringLiteral("Nord"));
        QCOMPARE(named<user_export::PreviewView>(app, "preview")->toPlainText(), preview);
        QVERIFY(backend_->server.requests().empty());
    }

    // Nothing of the project selected before stands behind the box about the new one.
    void export_error_box_over_an_empty_strip() {
        json bad_rows = fs_array(json::array({fs_map({{"id", fs_int(5)}, {"x", fs_double(1.0)}})}));
        backend_->add_user(kUser, kUid, kPassword,
                           json::array({halle3_doc(),
                                        project_doc("Zoll", {{"unit", fs_text("ft")}, {"rows", bad_rows}})}));
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(64, 48));
        backend_->put_photo(kUid, "Halle 3", "b.jpg", jpeg(64, 48, 2));
        auto w = open_window(*backend_);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        // The strip must hold photos before the switch, or finding it empty behind the box would
        // prove nothing.
        QCOMPARE(strip_photos(app).size(), std::size_t(2));

        struct Behind {
            // Starts with values no check expects, so the test fails if no box is ever shown and
            // the hook below never runs.
            std::size_t photos = 99;
            int cells = 99;
            QString count;
            QString preview;
        } behind;
        // Runs at the moment a box comes up and takes a copy of what the window shows behind it.
        // Reading the widgets after select_row would be too late, because by then the new
        // project's photos have been dealt with.
        w->dialogs.on_shown = [&](const testing_support::Shown&) {
            behind = {strip_photos(app).size(), named<QWidget>(app, "photo_inner")->layout()->count(),
                      named<QLabel>(app, "photo_count")->text(),
                      named<user_export::PreviewView>(app, "preview")->toPlainText()};
        };
        select_row(app, 1);
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->dialogs.shown[0].kind, QStringLiteral("error"));
        QCOMPARE(behind.photos, std::size_t(0));
        // Counts the layout's own entries as well, so that a cell left in the strip is noticed
        // even if the list of photos is already empty.
        QCOMPARE(behind.cells, 0);
        QCOMPARE(behind.count, QString());
        QCOMPARE(behind.preview, QStringLiteral("(keine Daten)"));
        // After the box the strip shows the new project's own photos: it has none.
        QCOMPARE(named<QLabel>(app, "photo_count")->text(), QStringLiteral("Keine Fotos"));
    }
};

QT_TEST_IN_PROGRAM(ProjectBrowserTest);
#include "project_browser_test.moc"

// The project listing and the strip's photos arrive while the window takes input: the
// first project is shown at once, the list grows in its order with the choice kept,
// "Abbrechen" and Escape keep what arrived, a failure mid-way keeps it too, and another
// project can be chosen while the strip of the first still loads.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "qt_test_program.h"
#include "window/photo_viewer.h"

#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// Every request waits this long; the listing's second page is held up longer still, once,
// so that the first is seen alone however long a busy machine takes to show it.
constexpr const char* kLatencyMs = "300";
constexpr int kSecondPageHeldMs = 2000;
constexpr int kPage = 300;  // the documents the program asks for per page

// Two pages: names from "M000" on first, then names from "A000" on, which sort before them.
json two_pages() {
    const json fields = halle3_doc()["fields"];
    json documents = json::array();
    for (const char* lead : {"M", "A"}) {
        for (int i = 0; i < kPage; ++i) {
            char name[8];
            std::snprintf(name, sizeof name, "%s%03d", lead, i);
            documents.push_back(project_doc(name, fields));
        }
    }
    return documents;
}

QString status_text(const App& app) { return named<QLabel>(app, "status")->text(); }

void click_sign_in(App& app) {
    named<QLineEdit>(app, "user")->setText(QString::fromLatin1(kUser));
    named<QLineEdit>(app, "password")->setText(QString::fromLatin1(kPassword));
    QTest::mouseClick(named<QPushButton>(app, "sign_in"), Qt::LeftButton);
}

// The two pages behind a slow line, the window open and its sign-in clicked.
struct SlowSignIn {
    SlowSignIn() {
        backend.add_user(kUser, kUid, kPassword, two_pages());
        backend.server.add_fault({{"path", "/documents/users/"},
                                  {"regex", true},
                                  {"query", "pageToken"},
                                  {"delay_ms", kSecondPageHeldMs},
                                  {"times", 1}});
        window = open_window(backend);
        click_sign_in(app());
    }
    App& app() { return *window->app; }

    Backend backend{{"--latency-ms", kLatencyMs}};
    std::unique_ptr<testing_support::Window> window;
};

// Lets the window run until the first project's preview is there.
void wait_for_first_preview(const App& app) {
    while (export_preview(app).text().isEmpty() && project_stream(app).loading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// Lets the window run until the listing's first page has been listed; the second is held up.
void wait_for_first_page(const App& app) {
    while (named<QListWidget>(app, "projects")->count() < kPage && project_stream(app).loading()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void click_row(App& app, const QString& project) {
    auto* list = named<QListWidget>(app, "projects");
    const auto found = list->findItems(project, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(project));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
}

user_export::PhotoViewer* shown_viewer() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* v = qobject_cast<user_export::PhotoViewer*>(w); v && v->isVisible()) return v;
    }
    return nullptr;
}

}  // namespace

class StreamingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void first_project_at_once_and_the_list_grows_with_the_choice_kept() {
        SlowSignIn slow;
        App& app = slow.app();
        wait_for_first_preview(app);
        // Before the last page, as soon as the first project had arrived: it is chosen and
        // shown, with what arrived beside it listed and counted.
        QVERIFY(project_stream(app).loading());
        const int listed = named<QListWidget>(app, "projects")->count();
        QVERIFY2(listed >= 1 && listed <= kPage, qPrintable(QString::number(listed)));
        QCOMPARE(chosen_project(app), QStringLiteral("M000"));
        QVERIFY(!export_preview(app).text().isEmpty());
        QCOMPARE(status_text(app), QStringLiteral("Lade Projekte… %1 geladen").arg(listed));
        QVERIFY(named<QPushButton>(app, "cancel")->isVisible());

        wait_for_loads(app);
        // The later names sort before the chosen one, which stays chosen on its line.
        auto* list = named<QListWidget>(app, "projects");
        QCOMPARE(list->count(), 2 * kPage);
        QCOMPARE(list->item(0)->text(), QStringLiteral("A000"));
        QCOMPARE(chosen_project(app), QStringLiteral("M000"));
        QCOMPARE(list->currentItem()->text(), QStringLiteral("M000"));
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(status_text(app), project_browser(app).list_status());
        QVERIFY(status_text(app).startsWith(QStringLiteral("600 Projekt(e)  ·  ")));
        QVERIFY(!named<QPushButton>(app, "cancel")->isVisible());
    }

    void a_project_can_be_chosen_while_the_rest_arrives() {
        SlowSignIn slow;
        App& app = slow.app();
        wait_for_first_page(app);
        QVERIFY(project_stream(app).loading());
        click_row(app, QStringLiteral("M007"));
        QCOMPARE(chosen_project(app), QStringLiteral("M007"));
        QVERIFY(export_preview(app).built());
        wait_for_loads(app);
        QCOMPARE(chosen_project(app), QStringLiteral("M007"));
        QCOMPARE(named<QListWidget>(app, "projects")->currentItem()->text(), QStringLiteral("M007"));
    }

    void cancelling_keeps_what_arrived_data() {
        QTest::addColumn<bool>("by_escape");
        QTest::addRow("Abbrechen") << false;
        QTest::addRow("Escape") << true;
    }
    void cancelling_keeps_what_arrived() {
        QFETCH(bool, by_escape);
        SlowSignIn slow;
        App& app = slow.app();
        wait_for_first_page(app);
        QVERIFY(project_stream(app).loading());
        if (by_escape) {
            QTest::keyClick(&app, Qt::Key_Escape);
        } else {
            QTest::mouseClick(named<QPushButton>(app, "cancel"), Qt::LeftButton);
        }
        wait_for_loads(app);
        QVERIFY(named<QFrame>(app, "main_screen")->isVisible());
        QCOMPARE(named<QListWidget>(app, "projects")->count(), kPage);
        QCOMPARE(chosen_project(app), QStringLiteral("M000"));
        QCOMPARE(status_text(app), QStringLiteral("Abgebrochen – 300 Projekt(e) geladen, die übrigen nicht."));
        QVERIFY(slow.window->dialogs.shown.empty());
        // The next reload is not cancelled.
        QTest::keyClick(named<QListWidget>(app, "projects"), Qt::Key_F5);
        wait_for_loads(app);
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 2 * kPage);
        QCOMPARE(chosen_project(app), QStringLiteral("M000"));
    }

    // F5 while the listing arrives reads it anew from the start, the choice kept.
    void reloading_during_the_load() {
        SlowSignIn slow;
        App& app = slow.app();
        wait_for_first_page(app);
        QVERIFY(project_stream(app).loading());
        QTest::keyClick(named<QListWidget>(app, "projects"), Qt::Key_F5);
        wait_for_loads(app);
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 2 * kPage);
        QCOMPARE(chosen_project(app), QStringLiteral("M000"));
        QVERIFY(status_text(app).startsWith(QStringLiteral("600 Projekt(e)  ·  ")));
        QVERIFY(slow.window->dialogs.shown.empty());
    }

    void a_failure_mid_way_keeps_what_arrived() {
        Backend backend({"--latency-ms", "50"});
        backend.add_user(kUser, kUid, kPassword, two_pages());
        backend.server.add_fault({{"path", "/documents/users/"},
                                  {"regex", true},
                                  {"query", "pageToken"},
                                  {"status", 503},
                                  {"not_json", true}});
        auto w = open_window(backend);
        App& app = *w->app;
        sign_in(app, kUser, kPassword);
        QCOMPARE(named<QListWidget>(app, "projects")->count(), kPage);
        QCOMPARE(chosen_project(app), QStringLiteral("M000"));
        QVERIFY2(status_text(app).startsWith(QStringLiteral("Fehler: HTTP-Fehler 503")), qPrintable(status_text(app)));
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->dialogs.shown.first().kind, QStringLiteral("error"));
    }

    void signing_out_during_the_load_ends_it() {
        SlowSignIn slow;
        App& app = slow.app();
        wait_for_first_preview(app);
        QTest::mouseClick(named<QPushButton>(app, "sign_out"), Qt::LeftButton);
        QVERIFY(!project_stream(app).loading());
        QVERIFY(nobody_signed_in(app));
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 0);
        QTest::qWait(kSecondPageHeldMs + 300);  // nothing of the old load comes after
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 0);
        sign_in(app, kUser, kPassword);
        QCOMPARE(named<QListWidget>(app, "projects")->count(), 2 * kPage);
    }

    // While one project's photos are held up, a click on another chooses it at once and
    // its photos come without waiting for the first's.
    void another_project_while_the_strip_loads() {
        Backend backend;
        backend.add_user(kUser, kUid, kPassword,
                         json::array({project_doc("Alpha", halle3_doc()["fields"]),
                                      project_doc("Beta", halle3_doc()["fields"])}));
        backend.put_photo(kUid, "Alpha", "alpha.jpg", jpeg(200, 100, 1));
        backend.put_photo(kUid, "Beta", "beta.jpg", jpeg(200, 100, 2));
        backend.server.add_fault({{"path", "alpha\\.jpg$"}, {"regex", true}, {"delay_ms", 5000}});
        auto w = open_window(backend);
        App& app = *w->app;
        click_sign_in(app);
        while (project_stream(app).loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCOMPARE(chosen_project(app), QStringLiteral("Alpha"));
        QTest::qWait(800);
        QVERIFY(strip_model(app).loading());
        click_row(app, QStringLiteral("Beta"));
        QCOMPARE(chosen_project(app), QStringLiteral("Beta"));
        QCOMPARE(named<QListWidget>(app, "projects")->currentItem()->text(), QStringLiteral("Beta"));
        // Before Alpha's photo would have come: the first load does not hold up the second.
        QTRY_COMPARE_WITH_TIMEOUT(strip_photos(app).size(), std::size_t{1}, 4000);
        QCOMPARE(strip_photos(app)[0].file_name, QStringLiteral("beta.jpg"));
        wait_for_loads(app);
        QCOMPARE(strip_photos(app).size(), std::size_t{1});
        QCOMPARE(strip_photos(app)[0].file_name, QStringLiteral("beta.jpg"));
    }

    // While the last photo is held up, the strip scrolls and a photo that has arrived opens.
    void the_strip_takes_input_while_it_loads() {
        Backend backend;
        backend.add_user(kUser, kUid, kPassword, json::array({halle3_doc()}));
        for (int i = 0; i < 12; ++i) {
            backend.put_photo(kUid, "Halle 3", "p" + std::to_string(10 + i) + ".jpg", jpeg(200, 100, unsigned(i) + 1));
        }
        backend.server.add_fault({{"path", "p21\\.jpg$"}, {"regex", true}, {"delay_ms", 5000}});
        auto w = open_window(backend);
        App& app = *w->app;
        click_sign_in(app);
        while (project_stream(app).loading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QTRY_COMPARE_WITH_TIMEOUT(strip_photos(app).size(), std::size_t{11}, 4000);
        QVERIFY(strip_model(app).loading());
        QScrollBar* bar = named<QScrollArea>(app, "photo_canvas")->horizontalScrollBar();
        QVERIFY(bar->isEnabled());
        QVERIFY(bar->maximum() > 0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 40, bar->height() / 2));  // a page on
        QVERIFY(bar->value() > 0);
        photo_strip(app)._open_photo_popup(1);  // as a click on its cell
        user_export::PhotoViewer* viewer = shown_viewer();
        QVERIFY(viewer);
        QVERIFY(!viewer->photo().isNull());
        viewer->close();
        wait_for_loads(app);
        QCOMPARE(strip_photos(app).size(), std::size_t{12});
    }
};

QT_TEST_IN_PROGRAM(StreamingTest);
#include "streaming_test.moc"

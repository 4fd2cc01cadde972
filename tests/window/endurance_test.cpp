// Many whole sessions in one window: sign in, load the projects, select every project,
// go through every format, unit and ID format, load the photo strips, sign out. Counted,
// not timed. What a session leaves behind shows as a growing number of objects in the
// window, as growing resident memory, or, in the AddressSanitizer build, as a leak
// reported when the program ends.

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>
#include <cstdio>
#include <fstream>
#include <string>

#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

#ifdef __SANITIZE_ADDRESS__
// AddressSanitizer's allocator keeps freed memory aside for a while: resident memory
// says nothing there and is only reported.
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kCycles = 200;
constexpr int kFirstMeasure = 10;

// Resident memory of this process in kB, from /proc/self/status.
long resident_kb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);  // as the user's pick does
}

// Between two actions of a user the event loop runs: new widgets are shown and polished,
// finished animations delete themselves. Without it they pile up, in a way no session
// at a person's pace could make them.
void between_actions() { QTest::qWait(1); }

}  // namespace

class EnduranceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sessions() {
        Backend backend;
        json nord_rows = json::array();
        for (int i = 1; i <= 40; ++i) {
            nord_rows.push_back(fs_map({{"id", fs_int(i)},
                                        {"x", fs_double(i * 1.5)},
                                        {"y", fs_double(-i * 0.25)},
                                        {"z", fs_double(100 + i)}}));
        }
        backend.add_user(kUser, kUid, kPassword,
                         json::array({halle3_doc(),
                                      project_doc("Nord", {{"unit", fs_text("cm")}, {"rows", fs_array(nord_rows)}}),
                                      project_doc("Leer", json::object())}));
        for (unsigned i = 1; i <= 3; ++i) {
            backend.put_photo(kUid, "Halle 3", "IMG_000" + std::to_string(i) + ".jpg", jpeg(400, 300, i));
        }
        auto w = open_window(backend, halle3_mapping());
        App& app = *w->app;

        long rss_first = 0;
        qsizetype objects_first = 0;
        qsizetype windows_first = 0;
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            sign_in(app, kUser, kPassword);
            between_actions();
            QVERIFY2(named<QFrame>(app, "main_screen")->isVisible(), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
            QCOMPARE(named<QLabel>(app, "status")->text(),
                     QStringLiteral("3 Projekt(e)  ·  42 Kontrollpunkt(e) geladen."));
            QCOMPARE(named<QListWidget>(app, "projects")->count(), 3);

            // "Halle 3" comes first and is selected by the load; every other one, then back.
            for (int row : {1, 2, 0}) {
                named<QListWidget>(app, "projects")->setCurrentRow(row);
                wait_for_loads(app);
                between_actions();
                QCOMPARE(strip_photos(app).size(), std::size_t(row == 0 ? 3 : 0));
                for (int id = 0; id < named<QComboBox>(app, "id_format")->count(); ++id) {
                    choose(named<QComboBox>(app, "id_format"), id);
                    for (int fmt = 0; fmt < named<QComboBox>(app, "format")->count(); ++fmt) {
                        choose(named<QComboBox>(app, "format"), fmt);
                        for (int unit = 0; unit < named<QComboBox>(app, "unit")->count(); ++unit)
                            choose(named<QComboBox>(app, "unit"), unit);
                    }
                }
                QVERIFY(export_preview(app).built());
            }

            QTest::mouseClick(named<QPushButton>(app, "sign_out"), Qt::LeftButton);
            QVERIFY(named<QFrame>(app, "sign_in_card")->isVisible());
            QVERIFY(strip_photos(app).empty());
            QVERIFY(w->dialogs.shown.isEmpty());
            between_actions();

            if (cycle == kFirstMeasure) {
                rss_first = resident_kb();
                objects_first = app.findChildren<QObject*>().size();
                windows_first = QApplication::topLevelWidgets().size();
            }
        }
        const long rss_last = resident_kb();
        const double growth = 100.0 * double(rss_last - rss_first) / double(rss_first);
        std::printf("Endurance: %d sessions%s. VmRSS after session %d: %ld kB, after session %d: %ld kB (%+.1f %%)\n",
                    kCycles, kSanitized ? " (AddressSanitizer build: resident memory only reported)" : "",
                    kFirstMeasure, rss_first, kCycles, rss_last, growth);
        std::fflush(stdout);

        // Every cell, viewer and label of a session is gone with it.
        QCOMPARE(app.findChildren<QObject*>().size(), objects_first);
        QCOMPARE(QApplication::topLevelWidgets().size(), windows_first);
        QVERIFY(rss_first > 0 && rss_last > 0);
        if (!kSanitized) QVERIFY2(growth < 5.0, qPrintable(QStringLiteral("resident memory grew by %1 %").arg(growth)));
    }
};

QT_TEST_IN_PROGRAM(EnduranceTest);
#include "endurance_test.moc"

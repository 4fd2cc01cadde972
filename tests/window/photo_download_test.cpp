// Downloading a project's photos into "fotos": progress, names, the first failure, refusals.

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "window_fixture.h"

using namespace window_testing;
using user_export::App;

namespace {

QStringList files_in(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class PhotoDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend;
    std::unique_ptr<Window> w;
    QTemporaryDir dir;
    QString target;

    void press() { QTest::mouseClick(w->app->_btn_photos, Qt::LeftButton); }
    const user_export::testing::Shown& last_box() { return w->dialogs.shown.last(); }

private Q_SLOTS:
    void init() {
        backend = std::make_unique<Backend>();
        backend->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), project_doc("Leer", json::object())}));
        // No decodable photos needed here: the download writes bytes as they are.
        backend->put_photo(kUid, "Halle 3", "a.jpg", "AAA");
        backend->put_photo(kUid, "Halle 3", "b.jpg", "BBB");
        backend->put_photo(kUid, "Halle 3", "c.jpg", "CCC");
        w = open_window(*backend);
        sign_in(*w->app, kUser, kPassword);
        w->dialogs.clear();
        target = dir.filePath(QStringLiteral("ziel"));
        QDir().mkpath(target);
        QDir(target + "/fotos").removeRecursively();
    }
    void cleanup() {
        w.reset();
        backend.reset();
    }

    void all_photos_with_progress() {
        w->dialogs.answers.push_back(target);
        LabelTexts seen(w->app->_status);
        press();
        const QString folder = QDir::toNativeSeparators(target + "/fotos");
        QCOMPARE(files_in(folder), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(read_all(folder + "/b.jpg"), QByteArray("BBB"));
        QCOMPARE(w->dialogs.shown[0].kind, QStringLiteral("folder"));
        QCOMPARE(w->dialogs.shown[0].title, QStringLiteral("Zielordner für Fotos wählen"));
        QCOMPARE(seen.all(), (QStringList{"2 Projekt(e)  ·  2 Kontrollpunkt(e) geladen.", "Lade Foto-Liste…",
                                          "Lade Foto 1/3: a.jpg", "Lade Foto 2/3: b.jpg", "Lade Foto 3/3: c.jpg",
                                          "3 Foto(s) gespeichert in: " + folder}));
        QCOMPARE(last_box().kind, QStringLiteral("information"));
        QCOMPARE(last_box().title, QStringLiteral("Fotos exportiert"));
        QCOMPARE(last_box().text, "3 Foto(s) für 'Halle 3':\n" + folder);
    }

    void first_failure_stops_the_download() {
        // The second photo fails late, so that the third has arrived by then; it must still
        // not be written.
        backend->server.add_fault({{"path", "b.jpg$"}, {"regex", true}, {"status", 403}, {"delay_ms", 800},
                                   {"body", R"({"error": {"code": 403, "message": "Permission denied."}})"}});
        backend->server.clear_requests();
        w->dialogs.answers.push_back(target);
        press();
        const QString folder = target + "/fotos";
        QCOMPARE(files_in(folder), QStringList{"a.jpg"});
        bool third_fetched = false;
        for (const json& r : backend->server.requests()) third_fetched |= r["path"].get<std::string>().ends_with("c.jpg");
        QVERIFY(third_fetched);
        QVERIFY(w->app->_status->text().startsWith(QStringLiteral("Fehler: HTTP-Fehler 403")));
        QCOMPARE(last_box().kind, QStringLiteral("error"));
        QCOMPARE(last_box().title, QStringLiteral("Fehler beim Foto-Export"));
        QCOMPARE("Fehler: " + last_box().text, w->app->_status->text());
    }

    void a_photo_that_cannot_be_written_stops_the_download() {
        const QString folder = target + "/fotos";
        QDir().mkpath(folder + "/b.jpg");  // a folder where b.jpg would go
        QFile old(folder + "/c.jpg");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        w->dialogs.answers.push_back(target);
        LabelTexts seen(w->app->_status);
        press();
        // c.jpg may have been fetched and written aside meanwhile: it replaces nothing.
        QCOMPARE(files_in(folder), (QStringList{"a.jpg", "c.jpg"}));
        QCOMPARE(read_all(folder + "/a.jpg"), QByteArray("AAA"));
        QCOMPARE(read_all(folder + "/c.jpg"), QByteArray("alt"));
        QVERIFY(!seen.all().contains(QStringLiteral("Lade Foto 3/3: c.jpg")));
        QVERIFY(w->app->_status->text().startsWith(
            "Fehler: " + QDir::toNativeSeparators(folder + "/b.jpg") + " konnte nicht geschrieben werden: "));
        QCOMPARE(last_box().title, QStringLiteral("Fehler beim Foto-Export"));
    }

    void reused_folder_and_repeated_names() {
        const QString folder = target + "/fotos";
        QDir().mkpath(folder);
        QFile keep(folder + "/eigene.txt");
        QVERIFY(keep.open(QIODevice::WriteOnly));
        keep.write("bleibt");
        keep.close();
        QFile old(folder + "/a.jpg");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        // A second a.jpg in a sub-folder must not overwrite the first one of this download.
        backend->server.put_object(std::string("users/") + kUid + "/Halle_3/scan_photos/x/a.jpg", "XA");
        w->dialogs.answers.push_back(target);
        press();
        QCOMPARE(files_in(folder), (QStringList{"a (2).jpg", "a.jpg", "b.jpg", "c.jpg", "eigene.txt"}));
        QCOMPARE(read_all(folder + "/a.jpg"), QByteArray("AAA"));
        QCOMPARE(read_all(folder + "/a (2).jpg"), QByteArray("XA"));
        QCOMPARE(read_all(folder + "/eigene.txt"), QByteArray("bleibt"));
        QVERIFY(w->app->_status->text().startsWith(QStringLiteral("4 Foto(s) gespeichert in: ")));
    }

    void names_that_leave_the_folder_are_skipped() {
        // A listing with objects whose last segment is empty or "..".
        const std::string folder = std::string("users/") + kUid + "/Halle_3/scan_photos/";
        json items = json::array();
        for (const char* f : {"a.jpg", "unter/", "b.jpg", "..", "c.jpg"}) items.push_back({{"name", folder + f}});
        backend->server.add_fault({{"path", "/o$"}, {"regex", true}, {"body", json{{"items", items}}.dump()}});
        w->dialogs.answers.push_back(target);
        LabelTexts seen(w->app->_status);
        press();
        QCOMPARE(files_in(target + "/fotos"), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        QVERIFY(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{"fotos"});
        // Progress counts listing positions; skipped objects show none.
        QStringList progress;
        for (const QString& t : seen.all()) {
            if (t.startsWith(QStringLiteral("Lade Foto "))) progress << t;
        }
        QCOMPARE(progress, (QStringList{"Lade Foto 1/5: a.jpg", "Lade Foto 3/5: b.jpg", "Lade Foto 5/5: c.jpg"}));
        QVERIFY(w->app->_status->text().startsWith(QStringLiteral("3 Foto(s) gespeichert in: ")));
    }

    void no_photos_leaves_an_empty_folder() {
        w->app->_lb_proj->setCurrentRow(1);
        w->dialogs.clear();
        w->dialogs.answers.push_back(target);
        press();
        QVERIFY(QDir(target + "/fotos").exists());
        QVERIFY(files_in(target + "/fotos").isEmpty());
        QCOMPARE(last_box().kind, QStringLiteral("information"));
        QCOMPARE(last_box().title, QStringLiteral("Fotos"));
        QCOMPARE(last_box().text, QStringLiteral("Keine Fotos für dieses Projekt gefunden."));
        QCOMPARE(w->app->_status->text(), QStringLiteral("Keine Fotos vorhanden."));
    }

    void failed_listing_is_reported_after_the_folder_exists() {
        backend->server.add_fault({{"path", "/v0/b/"}, {"status", 500}, {"not_json", true}});
        w->dialogs.answers.push_back(target);
        press();
        QVERIFY(QDir(target + "/fotos").exists());
        QCOMPARE(last_box().title, QStringLiteral("Fehler beim Foto-Export"));
        QVERIFY(w->app->_status->text().startsWith(QStringLiteral("Fehler: ")));
    }

    void refusals_and_cancel() {
        const QString before = w->app->_status->text();
        press();  // no answer scripted: the chooser is cancelled
        QCOMPARE(w->dialogs.shown.size(), 1);
        QCOMPARE(w->app->_status->text(), before);
        QVERIFY(!QDir(target + "/fotos").exists());

        w->app->_sel_proj.reset();
        press();
        QCOMPARE(last_box().title, QStringLiteral("Kein Projekt"));
        QCOMPARE(last_box().text, QStringLiteral("Bitte zuerst ein Projekt auswählen."));

        w->app->_token.reset();
        press();
        QCOMPARE(last_box().kind, QStringLiteral("warning"));
        QCOMPARE(last_box().title, QStringLiteral("Nicht angemeldet"));
        QCOMPARE(last_box().text, QStringLiteral("Bitte zuerst anmelden."));
    }
};

QTEST_MAIN(PhotoDownloadTest)
#include "photo_download_test.moc"

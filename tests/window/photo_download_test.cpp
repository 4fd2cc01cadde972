// Downloading a project's photos into "fotos": progress, names, the first failure, refusals.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// Runs the photo download through the real window against a test backend and checks three results:
// the files in "fotos", the status label and the dialogs shown. A test sets the scene with server
// faults, files or links in the way and a scripted folder choice, then presses the button and
// looks at the outcome. Together the tests pin an order: a linked "fotos" is refused before any
// request, the listing comes before the folder is made, and the folder before the first photo is
// fetched. Several photos may be in flight at once, but they are stored and announced in listing
// order.
QStringList files_in(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

}  // namespace

// Qt Test calls init() and cleanup() around each test function and again around each row of its
// data, so backend and window are new every time. The temporary folder is a member and lives as
// long as the test object: what one test leaves there is visible to the next unless it is removed.
class PhotoDownloadTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    // Declared after the backend, so that it is also destroyed first should cleanup() not have
    // run.
    std::unique_ptr<Window> w_;
    // Shared by all tests of the class. Files placed beside "ziel" are not covered by init(), so
    // the tests that need a clean place there remove them themselves.
    QTemporaryDir dir_;
    QString target_;

    // The tests check files, label and dialogs directly after this call, so they rely on the click
    // returning only when the download has ended, well or badly.
    void press() { QTest::mouseClick(named<QPushButton>(*w_->app, "photos"), Qt::LeftButton); }
    // Needs at least one dialog since the last clear(), because last() must not be called on an
    // empty list. The reference points into that list: read it before the next press().
    const testing_support::Shown& last_box() { return w_->dialogs.shown.last(); }

private Q_SLOTS:
    // Project 0 is "Halle 3" with three photos, project 1 is "Leer" with none. The contents differ
    // from photo to photo, so a test can tell which one ended up under which name.
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), project_doc("Leer", json::object())}));
        // No decodable photos needed here: the download writes bytes as they are.
        backend_->put_photo(kUid, "Halle 3", "a.jpg", "AAA");
        backend_->put_photo(kUid, "Halle 3", "b.jpg", "BBB");
        backend_->put_photo(kUid, "Halle 3", "c.jpg", "CCC");
        // The window is opened after the backend is filled, and the dialogs of the sign-in are
        // dropped, so that shown[0] in a test is the first dialog of the download itself.
        w_ = open_window(*backend_);
        sign_in(*w_->app, kUser, kPassword);
        w_->dialogs.clear();
        target_ = dir_.filePath(QStringLiteral("ziel"));
        QDir().mkpath(target_);
        // Two steps, since an earlier test may have left different things here: the first removes
        // a real folder with its contents, the second a plain file or a symbolic link, even one
        // that points to nothing.
        QDir(target_ + "/fotos").removeRecursively();
        QFile::remove(target_ + "/fotos");
    }
    // The window goes first, while the backend it talks to still exists.
    void cleanup() {
        w_.reset();
        backend_.reset();
    }

    void all_photos_with_progress() {
        // The scripted answer for the folder chooser. It names the parent; the download adds
        // "fotos" below it.
        w_->dialogs.answers.push_back(target_);
        // Set up before the press, since the label's final text alone would not show the steps in
        // between.
        LabelTexts seen(named<QLabel>(*w_->app, "status"));
        press();
        const QString folder = QDir::toNativeSeparators(target_ + "/fotos");
        QCOMPARE(files_in(folder), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(read_all(folder + "/b.jpg"), QByteArray("BBB"));
        QCOMPARE(w_->dialogs.shown[0].kind, QStringLiteral("folder"));
        QCOMPARE(w_->dialogs.shown[0].title, QStringLiteral("Zielordner für Fotos wählen"));
        // The first entry is the text left by the sign-in in init(). The full list is compared, so
        // a missing, repeated or reordered progress step fails too.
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
        backend_->server.add_fault({{"path", "b.jpg$"},
                                    {"regex", true},
                                    {"status", 403},
                                    {"delay_ms", 800},
                                    {"body", R"({"error": {"code": 403, "message": "Permission denied."}})"}});
        // Forgets the requests of the sign-in, so that the search for c.jpg below sees this
        // download alone.
        backend_->server.clear_requests();
        w_->dialogs.answers.push_back(target_);
        press();
        const QString folder = target_ + "/fotos";
        // Photos are stored in listing order: a.jpg precedes the failure and stays, c.jpg follows
        // it and is dropped although it was fetched.
        QCOMPARE(files_in(folder), QStringList{"a.jpg"});
        bool third_fetched = false;
        for (const json& r : backend_->server.requests())
            third_fetched |= r["path"].get<std::string>().ends_with("c.jpg");
        // Guards the test itself: had c.jpg never been requested, its absence from the folder
        // would prove nothing.
        QVERIFY(third_fetched);
        QCOMPARE(
            named<QLabel>(*w_->app, "status")->text(),
            QStringLiteral(
                "Fehler: Fotospeicher: Zugriff verweigert – dieses Konto darf die Fotos nicht lesen; die Sicherheitsregeln des Cloud-Projekts prüfen."));
        QCOMPARE(last_box().kind, QStringLiteral("error"));
        QCOMPARE(last_box().title, QStringLiteral("Fehler beim Foto-Export"));
        // Label and box carry the same reason; the label merely puts "Fehler: " in front.
        QCOMPARE("Fehler: " + last_box().text, named<QLabel>(*w_->app, "status")->text());
    }

    void nothing_requested_after_the_first_failure() {
        // Ten photos: a.jpg slow, b.jpg refused at once, the rest arriving soon after, while
        // the download still waits for a.jpg.
        const std::string names = "defghij";
        // Adds seven photos, d.jpg to j.jpg, to the three from init().
        for (const char n : names) backend_->put_photo(kUid, "Halle 3", std::string(1, n) + ".jpg", "XXX");
        backend_->server.add_fault({{"path", "%2Fa\\.jpg$"}, {"regex", true}, {"delay_ms", 1500}});
        backend_->server.add_fault({{"path", "%2Fb\\.jpg$"}, {"regex", true}, {"status", 403}, {"body", "{}"}});
        // The delays leave room for a mistake to show: at 300 ms each, about five rounds of
        // requests would fit into the 1500 ms spent on a.jpg, enough to reach g.jpg even one at a
        // time.
        backend_->server.add_fault({{"path", "scan_photos%2F[c-j]\\.jpg$"}, {"regex", true}, {"delay_ms", 300}});
        backend_->server.clear_requests();
        w_->dialogs.answers.push_back(target_);
        press();
        // a.jpg comes before the refused b.jpg in the listing, so it is still waited for and
        // written, though the refusal arrives long before it.
        QCOMPARE(files_in(target_ + "/fotos"), QStringList{"a.jpg"});
        QCOMPARE(
            named<QLabel>(*w_->app, "status")->text(),
            QStringLiteral(
                "Fehler: Fotospeicher: Zugriff verweigert – dieses Konto darf die Fotos nicht lesen; die Sicherheitsregeln des Cloud-Projekts prüfen."));
        // What was requested before the refusal came back may have been; nothing after it.
        QStringList requested;
        for (const json& r : backend_->server.requests()) {
            const QString path = QString::fromStdString(r["path"].get<std::string>());
            // Object names are percent-encoded in the path, so the part after the last %2F is the
            // file name: "…scan_photos%2Fa.jpg" gives "a.jpg". The listing request has no such
            // part and is left out.
            if (path.contains("scan_photos%2F")) requested << path.section("%2F", -1);
        }
        requested.sort();
        // c.jpg to f.jpg are not checked, because they may already have been under way when the
        // refusal came back.
        for (const char* late : {"g.jpg", "h.jpg", "i.jpg", "j.jpg"}) {
            QVERIFY2(!requested.contains(late), qPrintable(requested.join(' ')));
        }
        // Without this, a wrong path filter would leave the list empty and let the loop above
        // pass.
        QVERIFY(requested.contains("a.jpg") && requested.contains("b.jpg"));
    }

    void a_photo_that_cannot_be_written_stops_the_download() {
        const QString folder = target_ + "/fotos";
        // Makes the write fail for b.jpg alone, the second of three, so that there is one photo
        // before the failure and one after it. files_in() lists no folders, hence b.jpg is not in
        // the expected names.
        QDir().mkpath(folder + "/b.jpg");  // a folder where b.jpg would go
        QFile old(folder + "/c.jpg");
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("alt");
        old.close();
        w_->dialogs.answers.push_back(target_);
        LabelTexts seen(named<QLabel>(*w_->app, "status"));
        press();
        // c.jpg may have been fetched and written aside meanwhile: it replaces nothing.
        QCOMPARE(files_in(folder), (QStringList{"a.jpg", "c.jpg"}));
        QCOMPARE(read_all(folder + "/a.jpg"), QByteArray("AAA"));
        QCOMPARE(read_all(folder + "/c.jpg"), QByteArray("alt"));
        // A photo is announced when its turn to be stored comes, not when it is fetched, so the
        // third one must never appear in the label.
        QVERIFY(!seen.all().contains(QStringLiteral("Lade Foto 3/3: c.jpg")));
        // The file named, the system's reason in German.
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(),
                 "Fehler: " + QDir::toNativeSeparators(folder + "/b.jpg") +
                     " konnte nicht geschrieben werden: An dieser Stelle liegt ein Ordner");
        QCOMPARE(last_box().title, QStringLiteral("Fehler beim Foto-Export"));
    }

    // Tells two cases of a taken name apart: a file from before this download is replaced, while a
    // name already used within this download gets a number.
    void reused_folder_and_repeated_names() {
        const QString folder = target_ + "/fotos";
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
        backend_->server.put_object(std::string("users/") + kUid + "/Halle_3/scan_photos/x/a.jpg", "XA");
        w_->dialogs.answers.push_back(target_);
        press();
        // Sorted by character code: the space in "a (2).jpg" comes before the dot in "a.jpg".
        QCOMPARE(files_in(folder), (QStringList{"a (2).jpg", "a.jpg", "b.jpg", "c.jpg", "eigene.txt"}));
        QCOMPARE(read_all(folder + "/a.jpg"), QByteArray("AAA"));
        QCOMPARE(read_all(folder + "/a (2).jpg"), QByteArray("XA"));
        QCOMPARE(read_all(folder + "/eigene.txt"), QByteArray("bleibt"));
        // Four are the photos of this download; eigene.txt, which was there before, is not
        // counted.
        QVERIFY(named<QLabel>(*w_->app, "status")->text().startsWith(QStringLiteral("4 Foto(s) gespeichert in: ")));
    }

    void names_differing_in_case_are_kept_apart() {
        // On a USB stick or a network share, A.JPG and a.jpg are one file.
        backend_->server.put_object(std::string("users/") + kUid + "/Halle_3/scan_photos/A.JPG", "GROSS");
        backend_->server.put_object(std::string("users/") + kUid + "/Halle_3/scan_photos/x/B.jpg", "XB");
        w_->dialogs.answers.push_back(target_);
        press();
        const QString folder = target_ + "/fotos";
        // Listed by name: A.JPG before a.jpg, b.jpg before x/B.jpg.
        QCOMPARE(files_in(folder), (QStringList{"A.JPG", "B (2).jpg", "a (2).jpg", "b.jpg", "c.jpg"}));
        QCOMPARE(read_all(folder + "/A.JPG"), QByteArray("GROSS"));
        QCOMPARE(read_all(folder + "/a (2).jpg"), QByteArray("AAA"));
        QCOMPARE(read_all(folder + "/B (2).jpg"), QByteArray("XB"));
    }

    void links_in_the_folder_are_replaced_data() {
        QTest::addColumn<QString>("points_to");
        QTest::newRow("a file outside") << QStringLiteral("draussen.jpg");
        QTest::newRow("a folder outside") << QStringLiteral("draussen");
        // Opening such a link for writing would create the file it points to, outside the chosen
        // folder.
        QTest::newRow("nothing") << QStringLiteral("gibt-es-nicht.jpg");
    }

    void links_in_the_folder_are_replaced() {
        QFETCH(QString, points_to);
        const QString folder = target_ + "/fotos";
        QDir().mkpath(folder);
        QDir().mkpath(dir_.filePath("draussen"));
        QFile outside(dir_.filePath("draussen.jpg"));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("bleibt");
        outside.close();
        // The first argument is where the link points, the second is the link itself, placed where
        // b.jpg will be written.
        QVERIFY(QFile::link(dir_.filePath(points_to), folder + "/b.jpg"));
        w_->dialogs.answers.push_back(target_);
        press();
        QVERIFY(named<QLabel>(*w_->app, "status")->text().startsWith(QStringLiteral("3 Foto(s) gespeichert in: ")));
        // The photo is a file of its own in the folder; nothing was written through the link.
        QVERIFY(!QFileInfo(folder + "/b.jpg").isSymLink());
        QCOMPARE(read_all(folder + "/b.jpg"), QByteArray("BBB"));
        QCOMPARE(read_all(dir_.filePath("draussen.jpg")), QByteArray("bleibt"));
        QVERIFY(QDir(dir_.filePath("draussen")).isEmpty());
        QVERIFY(!QFile::exists(dir_.filePath("gibt-es-nicht.jpg")));
        // It lies beside "ziel", where init() does not clean up.
        QDir(dir_.filePath("draussen")).removeRecursively();
    }

    void a_linked_fotos_folder_is_refused_data() {
        QTest::addColumn<QString>("points_to");
        QTest::newRow("a folder outside") << QStringLiteral("draussen");
        QTest::newRow("nothing") << QStringLiteral("gibt-es-nicht");
    }

    // Unlike a link in place of a single photo, a link in place of the whole folder is not
    // replaced: the download stops with an error and leaves the link as it was.
    void a_linked_fotos_folder_is_refused() {
        QFETCH(QString, points_to);
        QDir().mkpath(dir_.filePath("draussen"));
        QVERIFY(QFile::link(dir_.filePath(points_to), target_ + "/fotos"));
        backend_->server.clear_requests();
        w_->dialogs.answers.push_back(target_);
        press();
        const QString message = "Ordner " + QDir::toNativeSeparators(target_ + "/fotos") +
                                " ist eine symbolische Verknüpfung; dorthin wird nichts geschrieben.";
        QCOMPARE(last_box().kind, QStringLiteral("error"));
        QCOMPARE(last_box().text, message);
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(), "Fehler: " + message);
        // isSymLink() looks at the link itself and so also holds for the one that points to
        // nothing, whereas exists() below follows a link to its target.
        QVERIFY(QFileInfo(target_ + "/fotos").isSymLink());
        QVERIFY(QDir(dir_.filePath("draussen")).isEmpty());
        QVERIFY(!QFileInfo::exists(dir_.filePath("gibt-es-nicht")));
        // Shows that the link is noticed before the listing is even asked for.
        QVERIFY(backend_->server.requests().empty());
        QDir(dir_.filePath("draussen")).removeRecursively();
    }

    void a_folder_that_cannot_be_made_is_reported_data() {
        QTest::addColumn<QString>("in_the_way");  // a file at this place below the chosen folder
        QTest::addColumn<QString>("chosen");      // below the temporary folder
        QTest::addColumn<QString>("reason");
        QTest::newRow("a file named fotos") << "ziel/fotos"
                                            << "ziel"
                                            << "Ein Teil des Pfades ist kein Ordner";
        QTest::newRow("the chosen folder is a file") << "datei"
                                                     << "datei"
                                                     << "Ein Teil des Pfades ist kein Ordner";
        QTest::newRow("a read-only folder") << ""
                                            << "nur-lesen"
                                            << "Zugriff verweigert";
    }

    // Rows with a file in the way create that file; the remaining row makes the chosen folder
    // read-only instead.
    void a_folder_that_cannot_be_made_is_reported() {
        QFETCH(QString, in_the_way);
        QFETCH(QString, chosen);
        QFETCH(QString, reason);
        const QString path = dir_.filePath(chosen);
        if (!in_the_way.isEmpty()) {
            QFile file(dir_.filePath(in_the_way));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
        } else {
            // Permission bits do not stop the superuser, so the folder would be made and the
            // expected error would not come. Skips this row only.
            if (geteuid() == 0) QSKIP("the superuser may write anywhere");
            QDir().mkpath(path);
            // The owner may still list and enter the folder, but creating "fotos" in it is denied.
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
        backend_->server.clear_requests();
        w_->dialogs.answers.push_back(path);
        press();
        const QString folder = QDir::toNativeSeparators(path + "/fotos");
        const QString message = "Ordner " + folder + " konnte nicht angelegt werden: " + reason;
        QCOMPARE(last_box().kind, QStringLiteral("error"));
        QCOMPARE(last_box().title, QStringLiteral("Fehler"));
        QCOMPARE(last_box().text, message);
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(), "Fehler: " + message);
        for (const json& r : backend_->server.requests()) {  // listed, but nothing fetched
            // "alt=media" in the query marks a request for a photo's contents, in contrast to the
            // listing.
            QVERIFY2(r["query"].get<std::string>().find("alt=media") == std::string::npos, r.dump().c_str());
        }
        // Undoes the row's changes: write permission comes back, and the file in the way is
        // removed, since init() would not clear one beside "ziel".
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::remove(dir_.filePath(in_the_way));
    }

    void names_that_leave_the_folder_are_skipped() {
        // A listing with objects whose last segment is empty or "..".
        const std::string folder = std::string("users/") + kUid + "/Halle_3/scan_photos/";
        json items = json::array();
        for (const char* f : {"a.jpg", "unter/", "b.jpg", "..", "c.jpg"}) items.push_back({{"name", folder + f}});
        // Replaces the answer to the listing alone, whose path ends in "/o". The photos themselves
        // still come from the backend, where init() put them.
        backend_->server.add_fault({{"path", "/o$"}, {"regex", true}, {"body", json{{"items", items}}.dump()}});
        w_->dialogs.answers.push_back(target_);
        LabelTexts seen(named<QLabel>(*w_->app, "status"));
        press();
        QCOMPARE(files_in(target_ + "/fotos"), (QStringList{"a.jpg", "b.jpg", "c.jpg"}));
        // Joined to the folder, ".." would mean "ziel" itself, so nothing but "fotos" may have
        // appeared there.
        QVERIFY(QDir(target_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot) == QStringList{"fotos"});
        // Progress counts listing positions; skipped objects show none.
        QStringList progress;
        for (const QString& t : seen.all()) {
            if (t.startsWith(QStringLiteral("Lade Foto "))) progress << t;
        }
        // Five objects are listed, and positions 2 and 4 are the skipped ones, which leaves 1, 3
        // and 5 of 5.
        QCOMPARE(progress, (QStringList{"Lade Foto 1/5: a.jpg", "Lade Foto 3/5: b.jpg", "Lade Foto 5/5: c.jpg"}));
        QVERIFY(named<QLabel>(*w_->app, "status")->text().startsWith(QStringLiteral("3 Foto(s) gespeichert in: ")));
    }

    void no_photos_makes_no_folder() {
        // Row 1 is "Leer", the project without photos. Dialogs are cleared after the selection, so
        // that only those of the press are left.
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(1);
        w_->dialogs.clear();
        w_->dialogs.answers.push_back(target_);
        press();
        QVERIFY(!QFileInfo::exists(target_ + "/fotos"));
        QCOMPARE(last_box().kind, QStringLiteral("information"));
        QCOMPARE(last_box().title, QStringLiteral("Fotos"));
        QCOMPARE(last_box().text, QStringLiteral("Keine Fotos für dieses Projekt gefunden."));
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(), QStringLiteral("Keine Fotos vorhanden."));
    }

    void failed_listing_is_reported_and_makes_no_folder() {
        backend_->server.add_fault({{"path", "/v0/b/"}, {"status", 500}, {"not_json", true}});
        w_->dialogs.answers.push_back(target_);
        press();
        QVERIFY(!QFileInfo::exists(target_ + "/fotos"));
        QCOMPARE(last_box().title, QStringLiteral("Fehler beim Foto-Export"));
        // Compares the beginning only; the wording of the reason is left open here.
        QVERIFY(named<QLabel>(*w_->app, "status")->text().startsWith(QStringLiteral("Fehler: ")));
    }

    // The three parts build on each other: each takes away one more condition, and the window is
    // not set up again in between.
    void refusals_and_cancel() {
        const QString before = named<QLabel>(*w_->app, "status")->text();
        press();  // no answer scripted: the chooser is cancelled
        // The chooser is the one dialog shown: cancelling is no error, so no box follows and the
        // label keeps its text.
        QCOMPARE(w_->dialogs.shown.size(), 1);
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(), before);
        QVERIFY(!QDir(target_ + "/fotos").exists());

        project_browser(*w_->app).clear_selection();
        press();
        QCOMPARE(last_box().title, QStringLiteral("Kein Projekt"));
        QCOMPARE(last_box().text, QStringLiteral("Bitte zuerst ein Projekt auswählen."));

        // No project is selected at this point either, so the expected box also shows that the
        // sign-in is checked before the selection.
        signed_in_state(*w_->app).sign_out();
        press();
        QCOMPARE(last_box().kind, QStringLiteral("warning"));
        QCOMPARE(last_box().title, QStringLiteral("Nicht angemeldet"));
        QCOMPARE(last_box().text, QStringLiteral("Bitte zuerst anmelden."));
    }
};

// The Q_OBJECT class is defined in this source file rather than a header, so its moc output has to
// be included here, after the class.
QT_TEST_IN_PROGRAM(PhotoDownloadTest);
#include "photo_download_test.moc"

// The batch as an archive kept night after night in one folder: a photo or an export once
// written is never lost, renamed away or written over by another, whatever the storage,
// a filtered run, the file system or the user does meanwhile; and a run killed at any
// moment leaves a record that agrees with the files.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <map>
#include <set>

#include "batch_test_files.h"
#include "qt_test_program.h"
#include "core/mirror_store.h"
#include "window_fixture.h"

using namespace testing_support;

namespace {

constexpr const char* kArchiveUser = "archiv";
constexpr const char* kArchiveUid = "uid-archiv";

struct BatchResult {
    int status = -1;
    QStringList lines;  // standard error, without the times
    QString out;
};

QByteArray md5_of(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toBase64();
}

}  // namespace

class MirrorTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    std::unique_ptr<Backend> backend_;
    QString settings_;
    int runs_ = 0;

    QString fresh_folder() { return tmp_.filePath(QStringLiteral("lauf-%1").arg(++runs_)); }

    QProcess* start_batch(const QStringList& args, const QString& settings = {}) {
        auto* p = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), settings.isEmpty() ? settings_ : settings);
        env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), QString::fromLatin1(kPassword));
        env.insert(QStringLiteral("USER_EXPORT_RETRY_UNIT_MS"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        p->setChildProcessModifier([] { ::setsid(); });
        p->start(QStringLiteral(BATCH_PATH),
                 QStringList{QStringLiteral("--user"), QString::fromLatin1(kArchiveUser)} + args);
        return p;
    }

    BatchResult run_batch(const QStringList& args) {
        std::unique_ptr<QProcess> p(start_batch(args));
        BatchResult r;
        if (!p->waitForStarted(10000) || !p->waitForFinished(120000)) {
            qWarning("batch did not finish");
            return r;
        }
        r.status = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
        for (QString line : QString::fromUtf8(p->readAllStandardError()).split('\n', Qt::SkipEmptyParts)) {
            r.lines << line.remove(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ")));
        }
        r.out = QString::fromUtf8(p->readAllStandardOutput());
        return r;
    }

    // Halle 3's photos into `folder`.
    BatchResult mirror(const QString& folder, const QStringList& more = {}) {
        return run_batch(QStringList{QStringLiteral("--project"), QStringLiteral("Halle 3"), QStringLiteral("--photos"),
                                     QStringLiteral("--quiet"), QStringLiteral("--out"), folder} +
                         more);
    }

    std::filesystem::path stored(const std::string& file) const {
        return backend_->server.data() / "storage" / DevServerProcess::kBucket / "users" / kArchiveUid / "Halle_3" /
               "scan_photos" / file;
    }
    void put(const std::string& file, const std::string& bytes) {
        backend_->put_photo(kArchiveUid, "Halle 3", file, bytes);
    }
    void remove_stored(const std::string& file) { std::filesystem::remove(stored(file)); }

    static QString photos_of(const QString& folder) {
        return QDir(folder).filePath(QStringLiteral("Halle_3_archiv/fotos"));
    }

    static QString summary_line(const BatchResult& r) {
        for (const QString& line : r.lines) {
            if (line.startsWith(QStringLiteral("Fertig: ")) || line.startsWith(QStringLiteral("Probelauf, ")))
                return line;
        }
        return {};
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kArchiveUser, kArchiveUid, kPassword, json::array({halle3_doc()}));
        settings_ = tmp_.filePath(QStringLiteral("user_export.ini"));
        QVERIFY(write_settings(settings_, *backend_));
    }

    void init() {
        backend_->server.set_projects(kArchiveUid, json::array({halle3_doc()}));
        std::filesystem::remove_all(stored(""));
        backend_->server.clear_faults();
        backend_->server.clear_requests();
    }

    // Two photos of one name become "x.jpg" and "x (2).jpg". The one deleted in storage
    // keeps its file, and no later night gives its name to the other.
    void deleted_photo_keeps_its_file() {
        put("a/x.jpg", "erstes x");
        put("b/x.jpg", "zweites x");
        const QString folder = fresh_folder();
        QCOMPARE(mirror(folder).status, 0);
        remove_stored("a/x.jpg");
        for (int night = 0; night < 2; ++night) {
            const BatchResult r = mirror(folder);
            QCOMPARE(r.status, 0);
            QCOMPARE(summary_line(r),
                     QStringLiteral("Fertig: 1 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 1 Foto(s) "
                                    "unverändert, 1 Foto(s) im Speicher gelöscht, behalten, 0 Foto(s) "
                                    "fehlgeschlagen, 0 Fehler."));
            QCOMPARE(files_below(photos_of(folder)),
                     (QMap<QString, QByteArray>{{QStringLiteral("x.jpg"), "erstes x"},
                                                {QStringLiteral("x (2).jpg"), "zweites x"}}));
        }
        // A new photo of that name does not take it either.
        put("c/x.jpg", "drittes x");
        QCOMPARE(mirror(folder).status, 0);
        QCOMPARE(files_below(photos_of(folder)).value(QStringLiteral("x (3).jpg")), QByteArray("drittes x"));
        QCOMPARE(files_below(photos_of(folder)).value(QStringLiteral("x.jpg")), QByteArray("erstes x"));
    }

    // Names one file system or another takes for the same file: letter case (USB sticks,
    // SMB), trailing dots and blanks (FAT, exFAT, SMB), composed and decomposed accents
    // (macOS shares). The second gets a number, and keeps its file when the first is
    // deleted in storage.
    void names_of_the_same_file_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("second_file");
        QTest::newRow("letter case") << "IMG_1.JPG"
                                     << "img_1.jpg"
                                     << "img_1 (2).jpg";
        QTest::newRow("trailing dot") << "p.jpg"
                                      << "p.jpg."
                                      << "p.jpg (2).";
        QTest::newRow("trailing blank") << "q.jpg"
                                        << "q.jpg "
                                        << "q (2).jpg ";
        QTest::newRow("decomposed umlaut") << QStringLiteral("K\u00e4se.jpg") << QStringLiteral("Ka\u0308se.jpg")
                                           << QStringLiteral("Ka\u0308se (2).jpg");
    }
    void names_of_the_same_file() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, second_file);
        put("1/" + first.toStdString(), "eins");
        put("2/" + second.toStdString(), "zwei");
        const QString folder = fresh_folder();
        QCOMPARE(mirror(folder).status, 0);
        remove_stored("1/" + first.toStdString());
        const BatchResult r = mirror(folder);
        QCOMPARE(r.status, 0);
        QCOMPARE(files_below(photos_of(folder)), (QMap<QString, QByteArray>{{first, "eins"}, {second_file, "zwei"}}));
    }

    // "A B" and "A_B" propose the same file name. A filtered run writes A_B's points into
    // A_B's file, not into the full run's file for "A B"; a project that sorts earlier and
    // comes later does not take a name either.
    void exports_keep_their_names() {
        const auto projects = [&](std::initializer_list<const char*> names) {
            json documents = json::array();
            for (const char* name : names) documents.push_back(project_doc(name, json::object()));
            backend_->server.set_projects(kArchiveUid, documents);
        };
        const QString folder = fresh_folder();
        const QStringList whole{QStringLiteral("--quiet"), QStringLiteral("--out"), folder};
        projects({"A_B", "Z"});
        QCOMPARE(run_batch(whole).status, 0);
        projects({"A B", "A_B"});
        QCOMPARE(run_batch(whole).status, 0);
        QCOMPARE(run_batch(QStringList{QStringLiteral("--project"), QStringLiteral("A_B")} + whole).status, 0);
        const auto files = files_below(folder);
        QCOMPARE(files.keys(), (QStringList{QStringLiteral("A_B_archiv (2).txt"), QStringLiteral("A_B_archiv.txt"),
                                            QStringLiteral("Z_archiv.txt")}));
        QVERIFY(files[QStringLiteral("A_B_archiv.txt")].contains("  Projekt    : A_B  [m]"));
        QVERIFY(files[QStringLiteral("A_B_archiv (2).txt")].contains("  Projekt    : A B  [m]"));
    }

    // A file the user changed (its content, not only its time) stays as it is; the new
    // version goes beside it and the log says so. A file only touched is not fetched again.
    void the_users_changes_survive() {
        put("x.jpg", "vom Speicher");
        const QString folder = fresh_folder();
        QCOMPARE(mirror(folder).status, 0);
        const QString photo = QDir(photos_of(folder)).filePath(QStringLiteral("x.jpg"));
        const QString report = QDir(folder).filePath(QStringLiteral("Halle_3_archiv.txt"));

        // Touched only: the same bytes, another time. Read once, not fetched.
        QFile(photo).setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
        backend_->server.clear_requests();
        BatchResult r = mirror(folder);
        QCOMPARE(r.status, 0);
        for (const auto& request : backend_->server.requests()) {
            QVERIFY2(request["query"] != "alt=media", "an unchanged photo was fetched");
        }

        QVERIFY(write_file(photo, "vom Benutzer"));
        QVERIFY(write_file(report, "meine Notizen"));
        r = mirror(folder);
        QCOMPARE(r.status, 0);
        QVERIFY2(r.lines.contains(QStringLiteral("Foto x.jpg von „Halle 3“: x.jpg wurde hier verändert und bleibt; die "
                                                 "neue Fassung steht in x (2).jpg.")),
                 qPrintable(r.lines.join('\n')));
        QVERIFY2(r.lines.contains(QStringLiteral("Halle_3_archiv.txt wurde hier verändert und bleibt; die neue Fassung "
                                                 "steht in Halle_3_archiv (2).txt.")),
                 qPrintable(r.lines.join('\n')));
        const auto files = files_below(folder);
        QCOMPARE(files.value(QStringLiteral("Halle_3_archiv/fotos/x.jpg")), QByteArray("vom Benutzer"));
        QCOMPARE(files.value(QStringLiteral("Halle_3_archiv/fotos/x (2).jpg")), QByteArray("vom Speicher"));
        QCOMPARE(files.value(QStringLiteral("Halle_3_archiv.txt")), QByteArray("meine Notizen"));
        QVERIFY(files.value(QStringLiteral("Halle_3_archiv (2).txt")).contains("  Projekt    : Halle 3  [m]"));

        // From now on the mirror keeps its new files up to date, and leaves the user's alone.
        put("x.jpg", "neu im Speicher");
        QCOMPARE(mirror(folder).status, 0);
        QCOMPARE(files_below(folder).value(QStringLiteral("Halle_3_archiv/fotos/x (2).jpg")),
                 QByteArray("neu im Speicher"));
        QCOMPARE(files_below(folder).value(QStringLiteral("Halle_3_archiv/fotos/x.jpg")), QByteArray("vom Benutzer"));
    }

    // Without the record (lost, or from a version before it), the run takes over only files
    // that hold exactly what it would write; any other file keeps its bytes and its name.
    void a_lost_record_is_rebuilt_carefully() {
        put("x.jpg", "x im Speicher");
        put("y.jpg", "y im Speicher");
        const QString folder = fresh_folder();
        QCOMPARE(mirror(folder).status, 0);
        QVERIFY(write_file(QDir(photos_of(folder)).filePath(QStringLiteral("y.jpg")), "fremd"));
        for (const QString& damage : {QStringLiteral("gone"), QStringLiteral("damaged")}) {
            QFile::remove(QDir(folder).filePath(QString::fromLatin1(user_export::kMirrorRecordName)));
            if (damage == QLatin1String("damaged")) {
                QVERIFY(write_file(QDir(folder).filePath(QString::fromLatin1(user_export::kMirrorRecordName)),
                                   "{kaputt"));
            }
            backend_->server.clear_requests();
            const BatchResult r = mirror(folder);
            QCOMPARE(r.status, 0);
            if (damage == QLatin1String("damaged")) {
                QVERIFY2(r.lines.value(0).startsWith(QStringLiteral("Das Protokoll des Spiegels in ")),
                         qPrintable(r.lines.join('\n')));
            }
            QCOMPARE(files_below(folder).keys(),
                     (QStringList{QStringLiteral("Halle_3_archiv.txt"), QStringLiteral("Halle_3_archiv/fotos/x.jpg"),
                                  QStringLiteral("Halle_3_archiv/fotos/y (2).jpg"),
                                  QStringLiteral("Halle_3_archiv/fotos/y.jpg")}));
            QCOMPARE(files_below(photos_of(folder)).value(QStringLiteral("y.jpg")), QByteArray("fremd"));
            QCOMPARE(files_below(photos_of(folder)).value(QStringLiteral("y (2).jpg")), QByteArray("y im Speicher"));
        }
    }

    // A file that cannot be replaced fails that photo or that project, named with the
    // system's reason; the rest of the night is written, and the run ends with 1.
    void one_locked_file_fails_alone() {
        put("x.jpg", "x eins");
        put("y.jpg", "y eins");
        const QString folder = fresh_folder();
        QCOMPARE(mirror(folder).status, 0);
        const QString report = QDir(folder).filePath(QStringLiteral("Halle_3_archiv.txt"));
        const QString photo = QDir(photos_of(folder)).filePath(QStringLiteral("x.jpg"));
        const auto immutable = [](const QString& path, bool on) {
            return QProcess::execute(QStringLiteral("chattr"),
                                     {on ? QStringLiteral("+i") : QStringLiteral("-i"), path}) == 0;
        };
        if (!immutable(report, true)) QSKIP("chattr +i is not available here");
        QVERIFY(immutable(photo, true));
        put("x.jpg", "x zwei");
        put("y.jpg", "y zwei");
        const BatchResult r = mirror(folder);
        immutable(report, false);
        immutable(photo, false);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.lines.contains(QStringLiteral("%1 konnte nicht geschrieben werden: Zugriff verweigert").arg(report)),
                 qPrintable(r.lines.join('\n')));
        QVERIFY2(
            r.lines.contains(QStringLiteral("Foto x.jpg von „Halle 3“: Fehler: %1 konnte nicht geschrieben werden: "
                                            "Zugriff verweigert")
                                 .arg(photo)),
            qPrintable(r.lines.join('\n')));
        QCOMPARE(files_below(photos_of(folder)),
                 (QMap<QString, QByteArray>{{QStringLiteral("x.jpg"), "x eins"}, {QStringLiteral("y.jpg"), "y zwei"}}));
    }

    // A dry run says what it would write, fetch and keep, and writes nothing: no file, no
    // folder, not the record.
    void dry_run_writes_nothing() {
        put("x.jpg", "x eins");
        put("y.jpg", "y eins");
        const QString untouched = fresh_folder();
        BatchResult r = mirror(untouched, {QStringLiteral("--dry-run")});
        QCOMPARE(r.status, 0);
        QVERIFY(!QFileInfo::exists(untouched));
        QCOMPARE(summary_line(r), QStringLiteral("Probelauf, nichts geschrieben: 1 Projekt(e) würden geschrieben, 2 "
                                                 "Foto(s) würden geladen, 0 Foto(s) unverändert, 0 Foto(s) im Speicher "
                                                 "gelöscht, behalten, 0 Foto(s) fehlgeschlagen, 0 Fehler."));

        const QString folder = fresh_folder();
        QCOMPARE(mirror(folder).status, 0);
        put("x.jpg", "x zwei");
        remove_stored("y.jpg");
        put("z.jpg", "z eins");
        const QMap<QString, QByteArray> before = files_below(folder);
        const QByteArray record = read_all(QDir(folder).filePath(QString::fromLatin1(user_export::kMirrorRecordName)));
        backend_->server.clear_requests();
        r = mirror(folder, {QStringLiteral("--dry-run")});
        QCOMPARE(r.status, 0);
        QCOMPARE(files_below(folder), before);
        QCOMPARE(read_all(QDir(folder).filePath(QString::fromLatin1(user_export::kMirrorRecordName))), record);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QString::fromLatin1(user_export::kMirrorJournalName))));
        for (const auto& request : backend_->server.requests()) QVERIFY(request["query"] != "alt=media");
        for (const QString& line :
             {QStringLiteral("  würde ersetzen (im Speicher geändert): x.jpg"), QStringLiteral("  würde laden: z.jpg"),
              QStringLiteral("  behält (im Speicher gelöscht): y.jpg")}) {
            QVERIFY2(r.lines.contains(line), qPrintable(line + '\n' + r.lines.join('\n')));
        }
    }

    // --plan puts the site plan beside each export, named after the export's file and kept
    // in the record like it.
    void plans_beside_the_exports() {
        const QString folder = fresh_folder();
        for (const char* type : {"svg", "pdf"}) {
            const BatchResult r = run_batch({QStringLiteral("--plan"), QString::fromLatin1(type),
                                             QStringLiteral("--quiet"), QStringLiteral("--out"), folder});
            QVERIFY2(r.status == 0, qPrintable(r.lines.join('\n')));
        }
        const auto files = files_below(folder);
        QCOMPARE(files.keys(),
                 (QStringList{QStringLiteral("Halle_3_archiv.txt"), QStringLiteral("Halle_3_archiv_lageplan.pdf"),
                              QStringLiteral("Halle_3_archiv_lageplan.svg")}));
        // Of Halle 3's two points one has a place, drawn under its exported ID.
        const QByteArray svg = files[QStringLiteral("Halle_3_archiv_lageplan.svg")];
        QCOMPARE(svg.count("class=\"punkt\""), 1);
        QVERIFY(svg.contains("data-id=\"131\""));
        QVERIFY(files[QStringLiteral("Halle_3_archiv_lageplan.pdf")].startsWith("%PDF-"));
        // The second night writes them anew under their names.
        QCOMPARE(run_batch({QStringLiteral("--plan"), QStringLiteral("svg"), QStringLiteral("--quiet"),
                            QStringLiteral("--out"), folder})
                     .status,
                 0);
        QCOMPARE(files_below(folder).keys(), files.keys());
        // A dry run names the plan it would write, as it names the export.
        const BatchResult dry = run_batch({QStringLiteral("--plan"), QStringLiteral("svg"), QStringLiteral("--dry-run"),
                                           QStringLiteral("--out"), fresh_folder()});
        QVERIFY2(dry.lines.contains(
                     QStringLiteral("  Lageplan → Halle_3_archiv_lageplan.svg (Probelauf: würde geschrieben)")),
                 qPrintable(dry.lines.join('\n')));
    }

    // Two runs into one folder at once would each take the other's files for the user's:
    // the second refuses, writes nothing and says why.
    void a_folder_in_use_is_left_alone() {
        const QString folder = fresh_folder();
        QVERIFY(QDir().mkpath(folder));
        QLockFile other(QDir(folder).filePath(QStringLiteral(".kontrollziele-spiegel.lock")));
        QVERIFY(other.tryLock(0));
        const BatchResult r = mirror(folder);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.lines.join('\n').contains(
                     QStringLiteral(" wird gerade von einem anderen Lauf beschrieben; dieser Lauf schreibt nichts.")),
                 qPrintable(r.lines.join('\n')));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral(".kontrollziele-spiegel.lock")});
        other.unlock();
        QCOMPARE(mirror(folder).status, 0);
    }

    // A whole account is written as it arrives: the first projects' exports are on disk
    // while the listing's last page is still on its way.
    void exports_are_written_as_the_projects_arrive() {
        Backend paged({"--page-size", "1"});
        paged.add_user(kArchiveUser, kArchiveUid, kPassword,
                       json::array({project_doc("A", json::object()), project_doc("B", json::object()),
                                    project_doc("C", json::object())}));
        const QString settings = tmp_.filePath(QStringLiteral("seitenweise.ini"));
        QVERIFY(write_settings(settings, paged));
        paged.server.add_fault(
            {{"path", "/projects$"}, {"regex", true}, {"query", "pageToken=documents-after-2"}, {"delay_ms", 5000}});
        const QString folder = fresh_folder();
        std::unique_ptr<QProcess> p(start_batch({QStringLiteral("--quiet"), QStringLiteral("--out"), folder},
                                                settings));
        QVERIFY(p->waitForStarted(10000));
        const auto written = [&] {
            return QFileInfo::exists(QDir(folder).filePath(QStringLiteral("A_archiv.txt"))) &&
                   QFileInfo::exists(QDir(folder).filePath(QStringLiteral("B_archiv.txt")));
        };
        QTRY_VERIFY_WITH_TIMEOUT(written(), 20000);
        QCOMPARE(p->state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("C_archiv.txt"))));
        QVERIFY(p->waitForFinished(30000));
        QCOMPARE(p->exitCode(), 0);
        QVERIFY(QFileInfo::exists(QDir(folder).filePath(QStringLiteral("C_archiv.txt"))));
    }

    // The project list is the output: a device that takes none of it is a failure.
    void list_to_a_full_device_fails() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), settings_);
        env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), QString::fromLatin1(kPassword));
        p.setProcessEnvironment(env);
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(BATCH_PATH),
                {QStringLiteral("--user"), QString::fromLatin1(kArchiveUser), QStringLiteral("--list")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(QString::fromUtf8(p.readAllStandardError())
                    .contains(QStringLiteral("Die Projektliste konnte nicht ausgegeben werden.")));
    }

    // After five failures in a row from the photo service the project's photos end with
    // one line; the rest is not asked for.
    void five_failures_in_a_row_end_the_project() {
        // More than the transfers that run ahead of the one taken: those already under way
        // end as they end, no further one is started.
        constexpr int kPhotos = 40;
        for (int i = 0; i < kPhotos; ++i) put("p" + std::to_string(10 + i) + ".jpg", "foto " + std::to_string(i));
        backend_->server.add_fault({{"path", "\\.jpg$"}, {"regex", true}, {"status", 404}});
        const QString folder = fresh_folder();
        backend_->server.clear_requests();
        const BatchResult r = mirror(folder);
        QCOMPARE(r.status, 1);
        QVERIFY2(
            r.lines.contains(QStringLiteral("Fotos von „Halle 3“: 5 Fehler in Folge vom Fotospeicher – die übrigen "
                                            "Fotos des Projekts werden in diesem Lauf nicht geladen.")),
            qPrintable(r.lines.join('\n')));
        int asked = 0;
        for (const auto& request : backend_->server.requests()) {
            asked += QString::fromStdString(request["path"].get<std::string>()).endsWith(QStringLiteral(".jpg"));
        }
        QVERIFY2(asked < kPhotos / 2, qPrintable(QString::number(asked)));
        QVERIFY2(summary_line(r).contains(QStringLiteral("%1 Foto(s) fehlgeschlagen").arg(kPhotos)),
                 qPrintable(summary_line(r)));
    }

    // The waiting between tries has a total for the whole run: once it is used up, a
    // failure that may pass counts at once, and the log says so once.
    void retries_have_a_total_for_the_run() {
        json documents = json::array();
        for (int i = 1; i <= 8; ++i) documents.push_back(project_doc("P" + std::to_string(i), json::object()));
        backend_->server.set_projects(kArchiveUid, documents);
        backend_->server.add_fault(
            {{"path", "/o$"}, {"regex", true}, {"status", 429}, {"headers", {{"Retry-After", "30"}}}});
        const BatchResult r = run_batch({QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--out"),
                                         fresh_folder()});
        QCOMPARE(r.status, 1);
        int tries = 0;
        for (const QString& line : r.lines) tries += line.startsWith(QStringLiteral("Wiederholung ")) ? 1 : 0;
        // 30 s a try, 600 s in all: six projects with three tries each, two for the seventh.
        QCOMPARE(tries, 20);
        QCOMPARE(r.lines.count(QStringLiteral("Keine weiteren Wiederholungen in diesem Lauf: die Wartezeit dafür "
                                              "(10 min) ist aufgebraucht.")),
                 1);
    }

    // A photo whose bytes arrive damaged (its MD5 is not the one the reply states) is
    // asked for once more; damaged again, it fails, named, and no file holds the damage.
    void damaged_photos_are_not_kept() {
        put("x.jpg", "x heil");
        put("y.jpg", "y heil");
        backend_->server.add_fault(
            {{"path", "x\\.jpg$"}, {"regex", true}, {"query", "alt=media"}, {"corrupt_byte", 2}});
        const QString folder = fresh_folder();
        const BatchResult r = mirror(folder);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.lines.contains(QStringLiteral("Foto x.jpg von „Halle 3“: Fehler: Foto x.jpg kam beschädigt an (MD5 "
                                                 "stimmt nicht).")),
                 qPrintable(r.lines.join('\n')));
        QCOMPARE(files_below(photos_of(folder)), (QMap<QString, QByteArray>{{QStringLiteral("y.jpg"), "y heil"}}));
    }

    // Killed at any moment, twenty times: afterwards every file the record names is there
    // and holds its object's bytes, and no file holds another object's; the next whole
    // run leaves each object once, under a name of its own.
    void killed_runs_leave_record_and_files_agreeing() {
        std::map<std::string, QByteArray> objects;
        for (int i = 0; i < 24; ++i) {
            const std::string name = (i % 3 == 0   ? "a/"
                                      : i % 3 == 1 ? "b/"
                                                   : "") +
                                     std::string("p") + std::to_string(i % 8) + ".jpg";
            if (objects.count(name)) continue;
            objects[name] = QByteArray(40 * 1024 + i * 997, char('A' + i));
            put(name, objects[name].toStdString());
        }
        // By the MD5 of its bytes, each object's full name in the storage.
        std::map<QByteArray, std::string> by_md5;
        for (const auto& [name, bytes] : objects) {
            by_md5[md5_of(bytes)] = std::string("users/") + kArchiveUid + "/Halle_3/scan_photos/" + name;
        }
        // Slow enough that a kill meets every step of a run.
        backend_->server.add_fault({{"path", "\\.jpg$"}, {"regex", true}, {"delay_ms", 40}});
        const QString folder = fresh_folder();
        for (int run = 0; run < 20; ++run) {
            std::unique_ptr<QProcess> p(start_batch({QStringLiteral("--project"), QStringLiteral("Halle 3"),
                                                     QStringLiteral("--photos"), QStringLiteral("--quiet"),
                                                     QStringLiteral("--out"), folder}));
            QVERIFY(p->waitForStarted(10000));
            const pid_t pid = pid_t(p->processId());
            QVERIFY(pid > 0);
            QTest::qWait(int(QRandomGenerator::global()->bounded(50, 1500)));
            // Only while it runs: the pid of a process already reaped may be another's.
            if (p->state() == QProcess::Running) ::kill(pid, SIGKILL);
            p->waitForFinished(10000);
            check_record_agrees(folder, by_md5);
        }
        backend_->server.clear_faults();
        QCOMPARE(mirror(folder).status, 0);
        check_record_agrees(folder, by_md5);
        // Each object once: as many files as objects, each holding a different one.
        const auto files = files_below(photos_of(folder));
        QCOMPARE(std::size_t(files.size()), objects.size());
        std::set<QByteArray> held;
        for (const QByteArray& bytes : files) held.insert(md5_of(bytes));
        QCOMPARE(held.size(), objects.size());
    }

private:
    void check_record_agrees(const QString& folder, const std::map<QByteArray, std::string>& by_md5) {
        user_export::MirrorStore store(folder, false);
        QVERIFY(store.open() != user_export::MirrorStore::Found::damaged);
        const QString photos = QStringLiteral("Halle_3_archiv/fotos");
        for (const std::string& object : store.record().objects_in(photos)) {
            const user_export::MirroredPhoto* entry = store.record().find(user_export::PhotoKey{photos, object});
            const QString path = QDir(folder).filePath(entry->file);
            if (!entry->written && !QFileInfo::exists(path)) continue;  // a write begun, nothing there yet
            QVERIFY2(QFileInfo::exists(path), qPrintable(entry->file));
            const QByteArray md5 = md5_of(read_all(path));
            // Not yet written over: the file may still hold nothing of it (a new name's
            // file from an earlier, killed write is adopted by the next run).
            QVERIFY2(by_md5.count(md5), qPrintable(entry->file));
            QVERIFY2(by_md5.at(md5) == object,
                     qPrintable(QStringLiteral("%1 holds %2, recorded for %3 (%4)")
                                    .arg(entry->file, QString::fromStdString(by_md5.at(md5)),
                                         QString::fromStdString(object),
                                         entry->written ? QStringLiteral("written") : QStringLiteral("begun"))));
        }
        // No file in the folder holds bytes that are no object's.
        const QMap<QString, QByteArray> files = files_below(QDir(folder).filePath(photos));
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            QVERIFY2(by_md5.count(md5_of(it.value())), qPrintable(it.key()));
        }
    }
};

QT_TEST_IN_PROGRAM(MirrorTest);
#include "mirror_test.moc"

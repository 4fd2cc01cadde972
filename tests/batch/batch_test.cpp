// The batch export against a devserver: its files byte for byte what the window saves,
// the choice of projects, the combined file, photos, failures, sign-in refusals, and the
// password kept out of everything it writes.

#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>

#include "batch_test_files.h"
#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;

namespace {

// An RC mapping file that gives 131 -> 36h11:01A, as halle3_mapping() does.
constexpr const char* kMappingFile = R"({"26": 131})";

// QComboBox emits activated() only for a choice the user makes, so setCurrentIndex() alone would
// not reach a slot connected to that signal, and it is emitted by hand. For a text the list lacks,
// findText() gives -1. QVERIFY2 then records the failure and leaves only this function, so the
// calling test runs on with the old choice.
void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

json rows(const json& list) { return fs_array(list); }
json point(const json& fields) { return fs_map(fields); }

// Stored in cm, families on some points, a text ID and a coordinate that overflows its
// column in mm, no stored time.
json bruecke_doc() {
    // The three points differ in what they lack: 201 has all its fields, "P-1" has only an x,
    // stored as text, and 131 has only a y and no family. 131 is also the ID that the mapping file
    // translates. As the project is stored in cm, its report under the default "[m]" heading needs
    // a conversion.
    return project_doc("Brücke Süd 2",
                       {{"unit", fs_text("cm")},
                        {"rows", rows(json::array({point({{"id", fs_int(201)},
                                                          {"family", fs_text("tag36h11")},
                                                          {"x", fs_double(123456789.1)},
                                                          {"y", fs_double(-4.25)},
                                                          {"z", fs_double(0.5)}}),
                                                   point({{"id", fs_text("P-1")}, {"x", fs_text("7.5")}}),
                                                   point({{"id", fs_int(131)}, {"y", fs_double(1.0)}})}))}});
}

// Stored in feet: its export fails once a point has a coordinate.
json zollhof_doc() {
    // One point with an x is enough to make the export fail. The document therefore belongs to the
    // mixed account alone, where one project has to fail while its neighbours are still written,
    // and the error line is expected to name "ft".
    return project_doc("Zollhof Altbau",
                       {{"unit", fs_text("ft")},
                        {"rows", rows(json::array({point({{"id", fs_int(1)}, {"x", fs_double(3.0)}})}))}});
}

// Equal, apart from the export time of a text report when the two were built in
// different minutes.
bool same_export(const QByteArray& a, const QByteArray& b) {
    // Identical bytes settle it at once. Otherwise only the third line may differ, and only if it
    // has the exact form of the export time on both sides: reports built at 08:59 and 09:00 are
    // equal once that line is copied across, while any other difference remains and fails the last
    // comparison. The size check comes first because la[2] and lb[2] need three lines. A CSV file
    // has no such line, so it must match byte for byte.
    if (a == b) return true;
    QList<QByteArray> la = a.split('\n');
    QList<QByteArray> lb = b.split('\n');
    const QRegularExpression time(QStringLiteral("^  Exportiert : \\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d$"));
    if (la.size() < 3 || lb.size() < 3 || !time.match(QString::fromUtf8(la[2])).hasMatch() ||
        !time.match(QString::fromUtf8(lb[2])).hasMatch()) {
        return false;
    }
    la[2] = lb[2];
    return la == lb;
}

// A status of -1 stands for a run that did not start, did not finish in time or crashed. The tests
// expect 0, 1 or 2, so such a run cannot pass for a result. err is standard error with the leading
// time of each line removed, which lets tests compare whole lines; out is left as raw bytes.
struct BatchResult {
    int status = -1;
    QString err;
    QByteArray out;
};

}  // namespace

// One backend, started in initTestCase(), serves nearly all tests, so its faults and its request
// log are shared state: a test that adds faults has to clear them, and one that counts requests
// empties the log first. Output is kept apart by giving each run its own folder. Exit status 0
// means everything was written, 1 that the run went through but something failed, and 2 that it
// was refused before anything was written.
class BatchTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString program_;       // a copy with the mapping file beside it
    QString bare_program_;  // a copy without
    std::unique_ptr<Backend> backend_;
    QString settings_;
    int runs_ = 0;

    static constexpr const char* kPhotoUser = "fotograf";
    static constexpr const char* kPhotoUid = "uid-fotograf";
    static constexpr const char* kMixedUser = "gemischt";
    static constexpr const char* kMixedUid = "uid-gemischt";
    static constexpr const char* kSecretUser = "geheim";
    static constexpr const char* kSecretUid = "uid-geheim";
    // A distinctive text, so that finding it in output, in files or in arguments can only mean
    // that the password got there. It has an account of its own because the other accounts share
    // kPassword.
    static constexpr const char* kSecretPassword = "PASSWORT-MARKER-b47c";

    // Only names a folder, the first being "lauf-1", and does not create it. Tests of refused runs
    // depend on this: they check that the folder still does not exist afterwards. Whoever needs it
    // beforehand calls mkpath().
    QString fresh_folder() { return tmp_.filePath(QStringLiteral("lauf-%1").arg(++runs_)); }

    // The modifier runs in the child between fork and exec, where only async-signal-safe calls
    // such as setsid() are allowed. The new session has no controlling terminal, so the batch has
    // no terminal to ask for a password on. It takes effect only if set before start().
    static void no_controlling_terminal(QProcess& p) {
        // Never the terminal of whoever runs the tests: the password comes from the variable.
        p.setChildProcessModifier([] { ::setsid(); });
    }

    // An empty program or settings argument selects the shared one. The password has three cases:
    // left out it is kPassword, given it is used as it stands, and nullopt takes the variable out
    // of the environment altogether, which is not the same as setting it to an empty text.
    BatchResult run_batch(const QStringList& args,
                          const std::optional<QString>& password = QString::fromLatin1(kPassword),
                          const QString& program = {}, const QString& settings = {}) {
        QProcess p;
        // The child starts from the environment of the test run, so the variables that steer the
        // batch have to be set or removed explicitly. A USER_EXPORT_PASSWORD left over in the
        // shell would otherwise reach the run that is meant to have none.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), settings.isEmpty() ? settings_ : settings);
        if (password) {
            env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), *password);
        } else {
            env.remove(QStringLiteral("USER_EXPORT_PASSWORD"));
        }
        // Pauses between tries of a millisecond per second.
        env.insert(QStringLiteral("USER_EXPORT_RETRY_UNIT_MS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        no_controlling_terminal(p);
        p.start(program.isEmpty() ? program_ : program, args);
        BatchResult r;
        // While it waits, QProcess keeps reading both pipes, so a batch with much output does not
        // block on a full one. After 10 s without a start or 120 s without an end, the result
        // keeps its status of -1 and empty texts, and the destructor of p kills a process that is
        // still running.
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
            qWarning("batch did not finish");
            return r;
        }
        // After a crash exitCode() has no meaning, so it is read only for a normal exit. A batch
        // that was ended by a signal thus reports -1 and not a number that might equal an expected
        // status.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Through a pipe every line begins with the time, which is not what these tests compare.
        r.err = QString::fromUtf8(p.readAllStandardError())
                    .remove(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "),
                                               QRegularExpression::MultilineOption));
        r.out = p.readAllStandardOutput();
        return r;
    }

    // The photo account's projects and photos into `folder`, quietly.
    BatchResult run_photo_batch(const QString& folder) {
        // --quiet keeps progress lines out of standard error, so the callers can compare what
        // remains line by line: the failures, the summary and the list of what failed.
        return run_batch({QStringLiteral("--user"), QString::fromLatin1(kPhotoUser), QStringLiteral("--photos"),
                          QStringLiteral("--quiet"), QStringLiteral("--out"), folder});
    }

    // Saves every project of the list through the window's save handler, under the name
    // the window proposes, into `folder`.
    QStringList save_with_window(const QString& user, const QString& password, const QString& folder,
                                 const QString& format, const QString& unit, const QString& id) {
        // The reference the batch is measured against. Format, unit and ID format are chosen once,
        // before the loop, and hold for every project. The returned list has the window's order
        // and includes projects whose export fails and which therefore leave no file.
        auto w = open_window(*backend_, halle3_mapping());
        sign_in(*w->app, user, password);
        choose(named<QComboBox>(*w->app, "format"), format);
        choose(named<QComboBox>(*w->app, "unit"), unit);
        choose(named<QComboBox>(*w->app, "id_format"), id);
        QDir().mkpath(folder);
        QStringList listed;
        for (int row = 0; row < named<QListWidget>(*w->app, "projects")->count(); ++row) {
            // Selecting the row comes first, because the preview checked below and the click on
            // "save" both concern the current project.
            named<QListWidget>(*w->app, "projects")->setCurrentRow(row);
            listed << named<QListWidget>(*w->app, "projects")->item(row)->text();
            if (!export_preview(*w->app).built()) continue;  // its export fails: the window saves nothing
            // The proposed name is known only once the dialog has been shown, but the dialog's
            // answer has to be queued before the click opens it. The file is therefore saved under
            // a scratch name and then renamed to the proposal. QFile::rename() does not overwrite,
            // so a name proposed twice ends in the warning and does not silently replace the
            // earlier file.
            const QString scratch = QDir(folder).filePath(QStringLiteral(".gespeichert"));
            w->dialogs.answers.push_back(scratch);
            QTest::mouseClick(named<QPushButton>(*w->app, "save"), Qt::LeftButton);
            const QString proposed = w->dialogs.shown.last().text;
            if (!QFile::rename(scratch, QDir(folder).filePath(proposed)))
                qWarning("window did not save %s", qPrintable(proposed));
        }
        return listed;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        // Both paths contain a space, so every run also shows that the program finds the files
        // beside it in such a folder. The two copies differ in their surroundings: only the first
        // gets a mapping file and a settings template.
        program_ = tmp_.filePath(QStringLiteral("Kontrollziele Export/user_export_batch"));
        bare_program_ = tmp_.filePath(QStringLiteral("ohne Zuordnung/user_export_batch"));
        for (const QString& copy : {program_, bare_program_}) {
            // QFile::copy() does not create missing folders, so the path has to exist first. It
            // does carry over the permissions, which leaves the copy executable.
            QDir().mkpath(QFileInfo(copy).path());
            QVERIFY(QFile::copy(QStringLiteral(BATCH_PATH), copy));
        }
        QVERIFY(write_file(tmp_.filePath(QStringLiteral("Kontrollziele Export/36h11 rc/rc_to_standard_mapping.json")),
                           kMappingFile));
        QVERIFY(write_file(tmp_.filePath(QStringLiteral("Kontrollziele Export/user_export.ini.example")),
                           "[cloud]\napi_key =\n"));

        backend_ = std::make_unique<Backend>();
        // The names exercise sorting and file naming: leading, double and trailing spaces, umlauts
        // and a lower-case initial. They are added in an order other than the listed one, so that
        // the list order checked in combined_file() cannot come from the order of creation. The
        // three projects made from an empty object have no stored fields and must still give a
        // file each.
        backend_->add_user(kUser, kUid, kPassword,
                           json::array({halle3_doc(), bruecke_doc(), project_doc("  zwei  Leer ", json::object()),
                                        project_doc("alpha", json::object()), project_doc("Zürich", json::object())}));
        backend_->add_user(kPhotoUser, kPhotoUid, kPassword, json::array({halle3_doc()}));
        // Two files share the name x.jpg in different folders, which is what makes the "(2)" name
        // necessary. The last argument of jpeg() differs for each: 7 + 97 = 104 for "a/x.jpg", 7 +
        // 98 = 105 for "b/x.jpg" and 5 + 121 = 126 for "y.jpg".
        for (const char* file : {"a/x.jpg", "b/x.jpg", "y.jpg"}) {
            backend_->put_photo(kPhotoUid, "Halle 3", file, jpeg(64, 48, unsigned(std::strlen(file) + file[0])));
        }
        // The failing project stands between two good ones, so the run has to carry on past it for
        // the third to be written.
        backend_->add_user(kMixedUser, kMixedUid, kPassword, json::array({halle3_doc(), zollhof_doc(), bruecke_doc()}));
        for (const char* file : {"1.jpg", "2.jpg", "3.jpg"}) {
            backend_->put_photo(kMixedUid, "Halle 3", file, jpeg(40, 30, unsigned(file[0])));
        }
        // The final true makes this the disabled account, which refused_sign_in() expects to be
        // turned away although its password is right.
        backend_->add_user("gesperrt", "uid-gesperrt", kPassword, json::array({halle3_doc()}), true);
        backend_->add_user(kSecretUser, kSecretUid, kSecretPassword, json::array({halle3_doc()}));
        backend_->put_photo(kSecretUid, "Halle 3", "p.jpg", jpeg(40, 30));

        settings_ = tmp_.filePath(QStringLiteral("user_export.ini"));
        QVERIFY(write_settings(settings_, *backend_));
    }

    void cleanupTestCase() { backend_.reset(); }

    // Every format, unit and ID format: the same files, the same names, the same bytes.
    void files_are_what_the_window_saves_data() {
        // Two formats, three units and two ID formats give 12 rows, named after their values, such
        // as "csv mm rc". The values are the words of the batch options; the window's own labels
        // are looked up in the test.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("id");
        for (const char* format : {"txt", "csv"}) {
            for (const char* unit : {"m", "cm", "mm"}) {
                for (const char* id : {"standard", "rc"}) {
                    QTest::addRow("%s %s %s", format, unit, id) << format << unit << id;
                }
            }
        }
    }
    void files_are_what_the_window_saves() {
        QFETCH(QString, format);
        QFETCH(QString, unit);
        QFETCH(QString, id);
        const QString batch_folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser),
                                         QStringLiteral("--format"), format, QStringLiteral("--unit"), unit,
                                         QStringLiteral("--id"), id, QStringLiteral("--out"), batch_folder});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Without --photos the summary has its short form, with no counts of unchanged, deleted or
        // failed photos. endsWith() is used because this run is not quiet and other lines come
        // before the summary.
        QVERIFY2(r.err.endsWith(QStringLiteral("Fertig: 5 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 0 Fehler.\n")),
                 qPrintable(r.err));

        const QString window_folder = fresh_folder();
        save_with_window(QString::fromLatin1(kUser), QString::fromLatin1(kPassword), window_folder,
                         format == QLatin1String("txt") ? QStringLiteral("Human Readable") : QStringLiteral("CSV"),
                         unit,
                         id == QLatin1String("rc") ? QStringLiteral("ID RealityCapture")
                                                   : QStringLiteral("ID Standard"));
        const auto batch_files = files_below(batch_folder);
        const auto window_files = files_below(window_folder);
        // The names are compared before the contents, so each lookup in the loop finds its file.
        // The fixed count of 5 is needed as well: two empty folders would also be equal.
        QCOMPARE(batch_files.keys(), window_files.keys());
        QCOMPARE(batch_files.size(), 5);
        for (const QString& name : window_files.keys()) {
            QVERIFY2(same_export(batch_files[name], window_files[name]), qPrintable(name));
        }
        // Comparing the two sides is not enough here, as they would also agree if neither had
        // translated any ID. The translated ID is therefore looked for directly. The names show
        // the rule: a text file carries no unit, as in "Halle_3_messtrupp2_rc.txt", while a CSV
        // file does, as in "Halle_3_messtrupp2_mm_rc.csv".
        if (id == QLatin1String("rc")) {
            QVERIFY(batch_files
                        .value(format == QLatin1String("txt") ? QStringLiteral("Halle_3_messtrupp2_rc.txt")
                                                              : "Halle_3_messtrupp2_" + unit + "_rc.csv")
                        .contains("36h11:01A"));
        }
    }

    // Named projects only; an unknown name stops the run before anything is written.
    void chosen_projects_and_unknown_names() {
        const QString folder = fresh_folder();
        // Covers both spellings of the option, "--project X" and "--project=X", and a project
        // named twice, which must still give one file. The spaces of "  zwei  Leer " have to
        // survive the command line, since the name is matched exactly.
        BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--project"),
                                   QStringLiteral("  zwei  Leer "), QStringLiteral("--project=Halle 3"),
                                   QStringLiteral("--project"), QStringLiteral("Halle 3"), QStringLiteral("--out"),
                                   folder});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Each space becomes an underscore and none is trimmed or merged: two in front, two in the
        // middle, and one at the end followed by the underscore before the user name, which gives
        // "__zwei__Leer__messtrupp2.txt". The keys are sorted, and "H" comes before "_".
        QCOMPARE(files_below(folder).keys(), (QStringList{QStringLiteral("Halle_3_messtrupp2.txt"),
                                                          QStringLiteral("__zwei__Leer__messtrupp2.txt")}));

        const QString untouched = fresh_folder();
        // "halle 3" differs from a real project only in its first letter, so this also fixes that
        // names are case-sensitive. The valid name beside it must not be exported either: one
        // unknown name stops the whole run, before the output folder is created.
        r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--project"),
                       QStringLiteral("Halle 3"), QStringLiteral("--project"), QStringLiteral("halle 3"),
                       QStringLiteral("--out"), untouched, QStringLiteral("--photos")});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(QStringLiteral("Unbekanntes Projekt: „halle 3“")), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(untouched));
    }

    // One file with every chosen project in list order: for CSV exactly the window's
    // files of those projects, one after the other.
    void combined_file() {
        const QString folder = fresh_folder();
        BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--format"),
                                   QStringLiteral("csv"), QStringLiteral("--unit"), QStringLiteral("mm"),
                                   QStringLiteral("--combined"), QStringLiteral("--out"), folder});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const auto files = files_below(folder);
        QCOMPARE(files.keys(), QStringList{QStringLiteral("Sammelexport_messtrupp2_mm.csv")});

        const QString window_folder = fresh_folder();
        const QStringList listed = save_with_window(QString::fromLatin1(kUser), QString::fromLatin1(kPassword),
                                                    window_folder, QStringLiteral("CSV"), QStringLiteral("mm"),
                                                    QStringLiteral("ID Standard"));
        // The list order follows the character codes: the space first, then B, H and Z, and the
        // lower-case a last. The sections below are put together in this order, so it is checked
        // before it is relied on.
        QCOMPARE(listed, (QStringList{QStringLiteral("  zwei  Leer "), QStringLiteral("Brücke Süd 2"),
                                      QStringLiteral("Halle 3"), QStringLiteral("Zürich"), QStringLiteral("alpha")}));
        QByteArrayList sections;
        for (const QString& project : listed) {
            // For these names, replacing spaces is the whole rule; umlauts stay, as in
            // "Brücke_Süd_2_messtrupp2_mm.csv".
            QString name = project;
            name.replace(' ', '_');
            sections << read_all(QDir(window_folder).filePath(name + QStringLiteral("_messtrupp2_mm.csv")));
        }
        // One newline stands between neighbouring sections, with none added before the first or
        // after the last. The comparison is exact, as CSV files carry no export time.
        QCOMPARE(files.first(), sections.join('\n'));

        // The text report of several projects: one head, the blocks in list order.
        r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--combined"),
                       QStringLiteral("--project"), QStringLiteral("Halle 3"), QStringLiteral("--project"),
                       QStringLiteral("Brücke Süd 2"), QStringLiteral("--out"), folder});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString report =
            QString::fromUtf8(read_all(QDir(folder).filePath(QStringLiteral("Sammelexport_messtrupp2.txt"))));
        // Exactly one head, although two projects are in the report: a plain joining of two single
        // reports would repeat it.
        QCOMPARE(report.count(QStringLiteral("Kontrollziele — Benutzer: messtrupp2")), 1);
        const qsizetype bruecke = report.indexOf(QStringLiteral("Projekt    : Brücke Süd 2  [m]"));
        const qsizetype halle = report.indexOf(QStringLiteral("Projekt    : Halle 3  [m]"));
        // The options named Halle 3 first, so finding Brücke Süd 2 ahead of it shows that the list
        // decides the order and not the command line. indexOf() gives -1 for a missing heading:
        // bruecke > 0 rules that out for the first, and being greater than bruecke rules it out
        // for the second.
        QVERIFY(bruecke > 0 && halle > bruecke);
    }

    // The window's photo rules: the same files with the same bytes as its download, a
    // repeated name as "x (2).jpg".
    void photos_as_the_window_downloads_them() {
        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kPhotoUser),
                                         QStringLiteral("--photos"), QStringLiteral("--out"), folder});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("3 Foto(s) geschrieben")), qPrintable(r.err));
        const QString photos = QDir(folder).filePath(QStringLiteral("Halle_3_fotograf/fotos"));
        const auto batch_photos = files_below(photos);
        // The keys are sorted by character, and the space in "x (2).jpg" comes before the dot in
        // "x.jpg". With the three names fixed here, the comparison with the window at the end
        // cannot pass on two empty folders.
        QCOMPARE(batch_photos.keys(),
                 (QStringList{QStringLiteral("x (2).jpg"), QStringLiteral("x.jpg"), QStringLiteral("y.jpg")}));

        auto w = open_window(*backend_);
        sign_in(*w->app, QString::fromLatin1(kPhotoUser), QString::fromLatin1(kPassword));
        const QString chosen = fresh_folder();
        QDir().mkpath(chosen);
        // The answer is queued before the click, since the click opens the folder dialog. The
        // window puts its pictures into a "fotos" folder below the chosen one, just as the batch
        // does below its project folder.
        w->dialogs.answers.push_back(chosen);
        QTest::mouseClick(named<QPushButton>(*w->app, "photos"), Qt::LeftButton);
        const auto window_photos = files_below(QDir(chosen).filePath(QStringLiteral("fotos")));
        QCOMPARE(batch_photos, window_photos);
    }

    // Nothing is written through a symbolic link, and no link is replaced: a link at a
    // file's place is someone's doing and stays, the file goes beside it; a photo folder of
    // the run that is a link is refused with nothing written there.
    void no_link_is_followed_data() {
        QTest::addColumn<QString>("link");       // below the output folder
        QTest::addColumn<QString>("points_to");  // below a folder outside it
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("written");  // regular files below the output folder
        // The photos as they are written when no link is in their way. The lists in the rows have
        // to be in sorted order, because the test sorts what it finds: a space comes before a dot,
        // and a dot before a slash.
        const QStringList photos{"Halle_3_fotograf/fotos/x (2).jpg", "Halle_3_fotograf/fotos/x.jpg",
                                 "Halle_3_fotograf/fotos/y.jpg"};
        QTest::newRow("photo to a file outside")
            << "Halle_3_fotograf/fotos/y.jpg"
            << "ziel.jpg" << false
            << QStringList{"Halle_3_fotograf.txt", "Halle_3_fotograf/fotos/x (2).jpg", "Halle_3_fotograf/fotos/x.jpg",
                           "Halle_3_fotograf/fotos/y (2).jpg"};
        // The link has taken the name x.jpg even though it points to nothing. The two photos of
        // that name therefore move on to "x (2).jpg" and "x (3).jpg", and neu.jpg must not come
        // into being outside.
        QTest::newRow("photo to nothing")
            << "Halle_3_fotograf/fotos/x.jpg"
            << "neu.jpg" << false
            << QStringList{"Halle_3_fotograf.txt", "Halle_3_fotograf/fotos/x (2).jpg",
                           "Halle_3_fotograf/fotos/x (3).jpg", "Halle_3_fotograf/fotos/y.jpg"};
        QTest::newRow("export file to a file outside")
            << "Halle_3_fotograf.txt"
            << "ziel.jpg" << false << QStringList{"Halle_3_fotograf (2).txt"} + photos;
        // Here "." makes the link point to the outside folder itself. The photos are refused,
        // while the export file, which lies above the linked folder, is still written.
        QTest::newRow("fotos folder") << "Halle_3_fotograf/fotos"
                                      << "." << true << QStringList{"Halle_3_fotograf.txt"};
        QTest::newRow("fotos folder to nothing") << "Halle_3_fotograf/fotos"
                                                 << "fehlt" << true << QStringList{"Halle_3_fotograf.txt"};
        // A linked project folder is treated like a linked file: the photos go into a new
        // "Halle_3_fotograf (2)" beside it and the run counts as a success. Only a link at "fotos"
        // itself is refused.
        QTest::newRow("project folder") << "Halle_3_fotograf"
                                        << "." << false
                                        << QStringList{"Halle_3_fotograf (2)/fotos/x (2).jpg",
                                                       "Halle_3_fotograf (2)/fotos/x.jpg",
                                                       "Halle_3_fotograf (2)/fotos/y.jpg", "Halle_3_fotograf.txt"};
    }
    void no_link_is_followed() {
        QFETCH(QString, link);
        QFETCH(QString, points_to);
        QFETCH(bool, refused);
        QFETCH(QStringList, written);
        const QString folder = fresh_folder();
        const QString outside = fresh_folder();
        QVERIFY(write_file(QDir(outside).filePath(QStringLiteral("ziel.jpg")), "bleibt"));
        const QString at = QDir(folder).filePath(link);
        // Creates the folder the link is to lie in, along with those above it. For a link at the
        // top level that is the output folder itself, which fresh_folder() has only named.
        QDir().mkpath(QFileInfo(at).path());
        QVERIFY(QFile::link(QDir(outside).filePath(points_to), at));

        const BatchResult r = run_photo_batch(folder);
        // The outside folder must hold its one file with its old content and nothing else. This
        // catches a file overwritten through a link as well as a new one created through a link
        // that pointed to nothing.
        QCOMPARE(files_below(outside), (QMap<QString, QByteArray>{{QStringLiteral("ziel.jpg"), "bleibt"}}));
        // Checked separately because files_below() lists files: an empty folder created at the
        // missing target would not show there.
        QVERIFY(!QFileInfo::exists(QDir(outside).filePath(QStringLiteral("fehlt"))));
        QVERIFY(QFileInfo(at).isSymLink());
        QStringList regular;
        // Links are filtered out, and QDirIterator does not descend into linked folders unless
        // told to follow them. So only what really lies in the output folder is listed, and the
        // outside file cannot appear under a link's path.
        QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (!is_mirror_record(path)) regular << QDir(folder).relativeFilePath(path);
        }
        regular.sort();
        QCOMPARE(regular, written);
        if (refused) {
            // The status is 1 and not 2, as the sign-in and the export itself went through. The
            // message gives the full path of the link, so the user can see which folder to look
            // at.
            QCOMPARE(r.status, 1);
            const QString line = QStringLiteral(
                                     "Fotos von „Halle 3“: Ordner %1 ist eine symbolische Verknüpfung; "
                                     "dorthin wird nichts geschrieben.\n")
                                     .arg(QDir::toNativeSeparators(at));
            QVERIFY2(r.err.startsWith(line), qPrintable(r.err));
        } else {
            QVERIFY2(r.status == 0, qPrintable(r.err));
        }
    }

    // A project that cannot be exported and a photo that cannot be fetched are named;
    // everything else is still written, and the status says that something failed.
    void failures_are_named_and_the_rest_written() {
        // The pattern meets the path in its encoded form, where the slash before the file name is
        // %2F. It names 2.jpg only, so the two other photos still come through. With no "times"
        // the fault lasts until it is cleared, and the repeated tries fail as well.
        backend_->server.add_fault({{"path", "scan_photos%2F2\\.jpg"}, {"regex", true}, {"status", 500}});
        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kMixedUser),
                                         QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--out"),
                                         folder});
        // The faults are removed before the first check, because a failing QCOMPARE leaves the
        // function at once and would pass them on to the next test.
        backend_->server.clear_faults();
        QCOMPARE(r.status, 1);
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        // Seven lines: three repeated tries, the photo given up, the project that cannot be
        // exported, the summary and the list of failures. The announced pauses double from 1 to 2
        // to 4 s, written as 1 << i, while the run itself waits only milliseconds because of the
        // retry unit.
        QCOMPARE(lines.size(), 7);
        // A 500 may pass: tried three times more before it counts.
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(
                lines[i].startsWith(
                    QStringLiteral("Wiederholung %1/3 in %2 s – Foto 2.jpg von „Halle 3“: ").arg(i + 1).arg(1 << i)),
                qPrintable(lines[i]));
        }
        QVERIFY2(lines[3].startsWith(QStringLiteral("Foto 2.jpg von „Halle 3“: Fehler: ")), qPrintable(lines[3]));
        // Written as they arrive, in the listing's order: Zollhof Altbau second.
        QVERIFY2(lines[4].startsWith(QStringLiteral("[2] „Zollhof Altbau“: Fehler: ")) && lines[4].contains("ft"),
                 qPrintable(lines[4]));
        // The two errors are the photos of Halle 3, counted once as a group, and Zollhof Altbau.
        // Single photos have a count of their own, here one.
        QCOMPARE(lines[5],
                 QStringLiteral(
                     "Fertig: 2 Projekt(e) geschrieben, 2 Foto(s) geschrieben, 0 Foto(s) "
                     "unverändert, 0 Foto(s) im Speicher gelöscht, behalten, 1 Foto(s) fehlgeschlagen, 2 Fehler."));
        QCOMPARE(lines[6], QStringLiteral("Fehlgeschlagen: Fotos von „Halle 3“, „Zollhof Altbau“"));
        QCOMPARE(files_below(folder).keys(),
                 (QStringList{QStringLiteral("Brücke_Süd_2_gemischt.txt"), QStringLiteral("Halle_3_gemischt.txt"),
                              QStringLiteral("Halle_3_gemischt/fotos/1.jpg"),
                              QStringLiteral("Halle_3_gemischt/fotos/3.jpg")}));
    }

    // A photo listing that names no photos: its items without a name are one line with
    // their number, however many; beyond a million items the listing ends, and the run
    // takes no more memory than that million (the 32 MiB reply once took gigabytes).
    void photo_listing_totals_data() {
        // An aborted listing leaves no known number of missing photos, so its row expects 0 failed
        // photos, while the five nameless items each count as one. Both are a single error in the
        // summary. 1 << 24 is 16777216, far beyond the limit of a million.
        QTest::addColumn<qulonglong>("items");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("failed_photos");
        QTest::newRow("five without a name")
            << qulonglong{5}
            << QStringLiteral(
                   "Fotos von „Halle 3“: Fehler: Die Fotoliste enthält 5 Einträge ohne "
                   "gültigen \"name\".")
            << 5;
        QTest::newRow("sixteen million")
            << (qulonglong{1} << 24)
            << QStringLiteral(
                   "Fotos von „Halle 3“: Fehler: Der Fotospeicher liefert mehr als 1000000 "
                   "Fotos für ein Projekt; die Liste wurde abgebrochen.")
            << 0;
    }
    void photo_listing_totals() {
        QFETCH(qulonglong, items);
        QFETCH(QString, line);
        QFETCH(int, failed_photos);
        // The pattern ends at "/o", so it replaces only the reply to the listing and leaves
        // requests for single photos alone.
        backend_->server.add_fault({{"path", "/o$"}, {"regex", true}, {"item_count", items}});
        const QString folder = fresh_folder();
        const BatchResult r = run_photo_batch(folder);
        backend_->server.clear_faults();
        // RUSAGE_CHILDREN covers children that have ended and been waited for, which run_batch()
        // has seen to by now. ru_maxrss is the largest single child and not a sum, so an earlier,
        // larger run would raise it too. The limit of 512 * 1024 KiB is 512 MiB.
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        QCOMPARE(r.status, 1);
        QCOMPARE(r.err.split('\n', Qt::SkipEmptyParts),
                 (QStringList{
                     line,
                     QStringLiteral(
                         "Fertig: 1 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 0 Foto(s) "
                         "unverändert, 0 Foto(s) im Speicher gelöscht, behalten, %1 Foto(s) fehlgeschlagen, 1 Fehler.")
                         .arg(failed_photos),
                     QStringLiteral("Fehlgeschlagen: Fotos von „Halle 3“")}));
        // The largest batch run of this test so far, in KiB.
        QVERIFY2(children.ru_maxrss < 512 * 1024, qPrintable(QString::number(children.ru_maxrss)));
    }

    // A renewal that fails for a passing reason is tried again like a read: the photos,
    // refused with 401, wait for one renewal together; when it keeps failing, one line
    // names the sign-in service, not a photo.
    void renewal_failing_for_a_moment_is_tried_again_data() {
        QTest::addColumn<int>("failing_renewals");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines");  // the last lines of standard error
        const QString summary = QStringLiteral(
            "Fertig: 1 Projekt(e) geschrieben, %1 Foto(s) geschrieben, 0 Foto(s) unverändert, 0 Foto(s) im Speicher "
            "gelöscht, behalten, %2 Foto(s) fehlgeschlagen, %3 Fehler.");
        // Two failures leave the third try to succeed, so all photos arrive with no error. With
        // 100 failures in the other row, the fault outlasts every try that is made.
        QTest::newRow("comes back at the third try") << 2 << 0 << QStringList{summary.arg(3).arg(0).arg(0)};
        QTest::newRow("stays away")
            << 100 << 1
            << QStringList{QStringLiteral("Fotos von „Halle 3“: Fehler: Der Anmeldedienst hat die Sitzung nicht "
                                          "verlängert: HTTP-Fehler 503: Dienst nicht verfügbar"),
                           summary.arg(0).arg(3).arg(1), QStringLiteral("Fehlgeschlagen: Fotos von „Halle 3“")};
    }
    void renewal_failing_for_a_moment_is_tried_again() {
        QFETCH(int, failing_renewals);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        // Empties the request log, so the count of renewals further down belongs to this run
        // alone.
        backend_->server.clear_requests();
        backend_->server.add_fault(
            {{"path", "/v1/token$"}, {"regex", true}, {"times", failing_renewals}, {"status", 503}});
        // Three refusals are one for each of the account's three photos. Once the token is renewed
        // the same requests go through, which makes the outcome depend on the renewal only.
        backend_->server.add_fault(
            {{"path", "\\.jpg$"}, {"regex", true}, {"times", 3}, {"status", 401}, {"body", "{}"}});
        const QString folder = fresh_folder();
        const BatchResult r = run_photo_batch(folder);
        backend_->server.clear_faults();
        // Each comparison adds 0 or 1. Two failing renewals should give min(2 + 1, 4) = 3
        // requests, the last of them successful; a hundred give min(101, 4) = 4, the first try and
        // three more. Photos that renewed one by one would push the number higher.
        int renewals = 0;
        for (const auto& request : backend_->server.requests()) renewals += request["path"] == "/v1/token";
        QCOMPARE(r.status, status);
        QStringList err = r.err.split('\n', Qt::SkipEmptyParts);
        // The expected lines are the end of the output, and the difference in size is the number
        // of retry lines before them: two in the first row and three in the second. Fewer lines
        // than expected would make that difference negative, so this is ruled out first.
        QVERIFY2(err.size() >= lines.size(), qPrintable(r.err));
        // Before them, one line for each try of the renewal.
        for (int i = 0; i < err.size() - lines.size(); ++i) {
            QVERIFY2(err[i].startsWith(QStringLiteral("Wiederholung %1/3").arg(i + 1)) &&
                         err[i].contains(QStringLiteral("Verlängerung der Anmeldung")),
                     qPrintable(err[i]));
        }
        QCOMPARE(err.mid(err.size() - lines.size()), lines);
        // Refused together, renewed together: once, and once for each try again.
        QCOMPARE(renewals, std::min(failing_renewals + 1, 4));
    }

    // A photo waiting for another try when the session ends has failed with it: the first
    // photo meets a passing fault, the next ones a refused token whose renewal is refused.
    void a_photo_waiting_for_a_retry_fails_with_the_session() {
        // The first photo meets a 503, which counts as passing and is worth another try, while
        // b/x.jpg and y.jpg get a 401 and ask for a renewal. That renewal is answered with
        // USER_DISABLED, a final refusal, so the session ends while the first photo is still
        // waiting.
        backend_->server.add_fault({{"path", "a%2Fx\\.jpg$"}, {"regex", true}, {"status", 503}});
        backend_->server.add_fault({{"path", "(b%2Fx|y)\\.jpg$"}, {"regex", true}, {"status", 401}, {"body", "{}"}});
        backend_->server.add_fault({{"path", "/v1/token$"},
                                    {"regex", true},
                                    {"status", 400},
                                    {"body", R"({"error": {"code": 400, "message": "USER_DISABLED"}})"}});
        const QString folder = fresh_folder();
        const BatchResult r = run_photo_batch(folder);
        backend_->server.clear_faults();
        QCOMPARE(r.status, 1);
        // All three photos count as failed, but under one error that names the session. No line
        // speaks of the 503, as the waiting photo did not get to use up its tries.
        QCOMPARE(r.err.split('\n', Qt::SkipEmptyParts),
                 (QStringList{
                     QStringLiteral("Fotos von „Halle 3“: Sitzung abgelaufen \u2013 bitte neu anmelden."),
                     QStringLiteral(
                         "Fertig: 1 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 0 Foto(s) "
                         "unverändert, 0 Foto(s) im Speicher gelöscht, behalten, 3 Foto(s) fehlgeschlagen, 1 Fehler."),
                     QStringLiteral("Fehlgeschlagen: Fotos von „Halle 3“")}));
    }

    // A run that outlasts the ID token: every photo is slow, the token lives eight seconds.
    // The session renews it (at the token endpoint of the settings file) and every
    // project's photos still come; a fixed token would have them refused with 401. When
    // the renewal is refused, the project that met it and each later one with photos to
    // list ("Ost" has no photos) are named, and every export file is still written.
    void photos_outlast_the_token_data() {
        QTest::addColumn<bool>("renewal_refused");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QStringList>("photos");
        QTest::newRow("renewed")
            << false << 0
            << QStringLiteral(
                   "Fertig: 3 Projekt(e) geschrieben, 4 Foto(s) geschrieben, 0 Foto(s) "
                   "unverändert, 0 Foto(s) im Speicher gelöscht, behalten, 0 Foto(s) fehlgeschlagen, 0 Fehler.\n")
            << QStringList{"Halle_3_fotograf/fotos/a.jpg", "Halle_3_fotograf/fotos/b.jpg", "Nord_fotograf/fotos/c.jpg",
                           "Nord_fotograf/fotos/d.jpg"};
        QTest::newRow("renewal refused")
            << true << 1
            << QStringLiteral(
                   "Fotos von „Nord“: Sitzung abgelaufen \u2013 bitte neu anmelden.\n"
                   "Fotos von „Ost“: Sitzung abgelaufen \u2013 bitte neu anmelden.\n"
                   "Fertig: 3 Projekt(e) geschrieben, 2 Foto(s) geschrieben, 0 Foto(s) "
                   "unverändert, 0 Foto(s) im Speicher gelöscht, behalten, 2 Foto(s) fehlgeschlagen, 2 Fehler.\n"
                   "Fehlgeschlagen: Fotos von „Nord“, Fotos von „Ost“\n")
            << QStringList{"Halle_3_fotograf/fotos/a.jpg", "Halle_3_fotograf/fotos/b.jpg"};
    }
    void photos_outlast_the_token() {
        QFETCH(bool, renewal_refused);
        QFETCH(int, status);
        QFETCH(QString, err);
        QFETCH(QStringList, photos);
        // The token runs out between Halle 3's photos (metadata, then content, 2.5 s each)
        // and Nord's.
        Backend short_lived({"--token-lifetime", "8"});
        short_lived.add_user(kPhotoUser, kPhotoUid, kPassword,
                             json::array({halle3_doc(), project_doc("Nord", json::object()),
                                          project_doc("Ost", json::object())}));
        QMap<QString, QByteArray> stored;
        // Raised before each use, so the four pictures are made with 2, 3, 4 and 5. They are kept
        // in stored under the path the batch should write them to, which ties each file to its own
        // content.
        unsigned seed = 1;
        for (const auto& [project, file] : std::vector<std::pair<std::string, std::string>>{
                 {"Halle 3", "a.jpg"}, {"Halle 3", "b.jpg"}, {"Nord", "c.jpg"}, {"Nord", "d.jpg"}}) {
            const std::string bytes = jpeg(40, 30, ++seed);
            short_lived.put_photo(kPhotoUid, project, file, bytes);
            QString folder = QString::fromStdString(project);
            folder.replace(' ', '_');
            stored.insert(folder + QStringLiteral("_fotograf/fotos/") + QString::fromStdString(file),
                          QByteArray::fromStdString(bytes));
        }
        // Matches the requests for single photos, whose path goes on after "/o/", and not the
        // listing. Only the photos are slow, so the time the run takes comes from them.
        short_lived.server.add_fault({{"path", "/o/users%2F"}, {"regex", true}, {"delay_ms", 2500}});
        if (renewal_refused) {
            short_lived.server.add_fault({{"path", "/v1/token"},
                                          {"status", 400},
                                          {"body", R"({"error": {"code": 400, "message": "USER_DISABLED"}})"}});
        }
        // This backend is a server of its own, so the batch needs a settings file that leads
        // there. Its faults need no clearing, since they end with the server when the test
        // returns.
        const QString settings = tmp_.filePath(QStringLiteral("kurz.ini"));
        QVERIFY(write_settings(settings, short_lived));

        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kPhotoUser),
                                         QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--out"),
                                         folder},
                                        QString::fromLatin1(kPassword), {}, settings);
        // The complete text is compared, which also rules out a line about a repeated try or a
        // single refused photo. Standing before the status, a mismatch shows what the batch
        // reported.
        QCOMPARE(r.err, err);
        QCOMPARE(r.status, status);
        QMap<QString, QByteArray> written = files_below(folder);
        for (const char* name : {"Halle_3_fotograf.txt", "Nord_fotograf.txt", "Ost_fotograf.txt"}) {
            // remove() returns the number of entries it took out, so this both demands each export
            // file and leaves only the photos for the comparison below.
            QVERIFY2(written.remove(QString::fromLatin1(name)) == 1, name);
        }
        QCOMPARE(written.keys(), photos);
        for (const QString& photo : photos) QCOMPARE(written[photo], stored[photo]);
        // How often a token of eight seconds is renewed depends on timing, so a successful renewal
        // only needs to have happened at least once. A refusal is final, and there the count is
        // exact.
        int renewals = 0;
        for (const auto& request : short_lived.server.requests()) renewals += request["path"] == "/v1/token";
        // Refused: asked once, later projects fail without asking again.
        if (renewal_refused) {
            QCOMPARE(renewals, 1);
        } else {
            QVERIFY2(renewals >= 1, "the token was never renewed");
        }
    }

    // Refusals in the window's words, and nothing written.
    void refused_sign_in_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        // A wrong password and an unknown name get the same message, so the text does not tell
        // whether an account exists.
        QTest::newRow("wrong password") << QString::fromLatin1(kUser) << "falsch"
                                        << "Benutzername oder Passwort falsch.";
        QTest::newRow("unknown user") << "niemand"
                                      << "x"
                                      << "Benutzername oder Passwort falsch.";
        QTest::newRow("disabled") << "gesperrt" << QString::fromLatin1(kPassword) << "Account deaktiviert.";
    }
    void refused_sign_in() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), user, QStringLiteral("--out"), folder}, password);
        QCOMPARE(r.status, 2);
        // The whole output is the message and a newline: before the sign-in has succeeded there is
        // no summary. Exit status 2 and a missing output folder go with it.
        QCOMPARE(r.err, message + '\n');
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Refusals of the sign-in service that only an administrator can lift, named with what
    // to do: exit status 2, nothing written.
    void sign_in_refusals_for_the_administrator_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("password sign-in disabled")
            << 400 << R"({"error": {"code": 400, "message": "PASSWORD_LOGIN_DISABLED"}})"
            << "Die Anmeldung mit Passwort ist in den Einstellungen des Cloud-Projekts abgeschaltet – ein "
               "Administrator muss sie in der Firebase-Konsole (Authentication, Anbieter „E-Mail/Passwort“) wieder "
               "einschalten.";
        // The service answers 200 here, yet the reply holds a pending second factor in place of a
        // token. A status in the success range must therefore not be taken for a completed
        // sign-in.
        QTest::newRow("second factor")
            << 200 << R"({"localId": "uid", "mfaPendingCredential": "AAAA"})"
            << "Für dieses Konto ist eine Anmeldung mit zweitem Faktor eingerichtet, die das "
               "Programm nicht unterstützt – ein Administrator kann den zweiten Faktor "
               "für dieses Konto abschalten.";
    }
    void sign_in_refusals_for_the_administrator() {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, message);
        // The prepared answer is given once, for the single sign-in request of the run. The
        // password sent is the right one, so the message can only come from this reply.
        backend_->server.add_fault({{"path", "/v1/accounts:signInWithPassword"},
                                    {"times", 1},
                                    {"status", status},
                                    {"body", body.toStdString()}});
        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--out"),
                                         folder});
        backend_->server.clear_faults();
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, message + '\n');
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A setting the services do not accept is named, with what to do: exit status 2,
    // nothing written. A project ID the store does not know is no empty account.
    void wrong_setting_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        // The sign-in refused: nothing after the message. Signed in, the listing refused:
        // the summary follows, as on every path after the sign-in.
        QTest::newRow("api_key") << "api_key"
                                 << "Der API-Schlüssel wird nicht angenommen – Einstellung api_key prüfen.";
        QTest::newRow("project_id") << "project_id"
                                    << "Fehler: Dokumentenspeicher: Projekt-ID „demo-projekt“ nicht gefunden – "
                                       "Einstellung project_id prüfen.\n"
                                       "Fertig: 0 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 1 Fehler.\n"
                                       "Fehlgeschlagen: Projektliste";
    }
    void wrong_setting() {
        QFETCH(QString, key);
        QFETCH(QString, message);
        // Works on a copy of the valid settings and replaces one of the two values, so the other
        // cannot be the cause of the refusal. The shared settings file stays as it is, since each
        // row writes its own.
        cloud::CloudSettings s = backend_->server.settings();
        (key == "api_key" ? s.API_KEY : s.PROJECT_ID) = key == "api_key" ? "AIzaFalscherSchluessel" : "demo-projekt";
        const QString settings = tmp_.filePath(QStringLiteral("falsch-%1.ini").arg(key));
        QVERIFY(write_settings(settings, s));
        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--out"),
                                         folder},
                                        QString::fromLatin1(kPassword), {}, settings);
        QCOMPARE(r.status, 2);
        QCOMPARE(r.err, message + '\n');
        // For project_id the sign-in has already succeeded and the listing is what fails. Even
        // then the output folder must not have been created.
        QVERIFY(!QFileInfo::exists(folder));
    }

    // Mistakes the program can find by itself: it has to stop with status 2 before sending a
    // single request. An empty settings value makes run_batch() use the shared file. Only the
    // start of the output is compared, so a row may give just the beginning of a message.
    void refused_before_signing_in_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("with_password");
        QTest::addColumn<QString>("settings");
        QTest::addColumn<QString>("message");
        const QStringList user{QStringLiteral("--user"), QString::fromLatin1(kUser)};
        QTest::newRow("no user") << QStringList{} << true << QString() << "user_export_batch: --user NAME fehlt.";
        QTest::newRow("bad unit") << (user + QStringList{"--unit", "ft"}) << true << QString()
                                  << "user_export_batch: Ungültiger Wert für --unit: „ft“ (erlaubt: m, cm, mm).";
        QTest::newRow("password argument")
            << (user + QStringList{"--password=x"}) << true << QString()
            << "user_export_batch: Das Passwort wird nicht auf der Befehlszeile angenommen";
        QTest::newRow("unknown option") << (user + QStringList{"--alles"}) << true << QString()
                                        << "user_export_batch: Unbekannte Angabe: „--alles“.";
        // The template beside the program is named as the file to copy.
        QTest::newRow("no settings") << user << true << "/nirgends/user_export.ini"
                                     << "Einstellungsdatei nicht gefunden: /nirgends/user_export.ini\nVorlage: " +
                                            tmp_.filePath(
                                                QStringLiteral("Kontrollziele Export/user_export.ini.example")) +
                                            '\n';
        // With the variable removed and no controlling terminal, there is neither a password nor
        // anyone to ask, so the run ends with this message and does not wait for input.
        QTest::newRow("no password") << user << false << QString()
                                     << "Kein Passwort: USER_EXPORT_PASSWORD ist nicht gesetzt";
    }
    void refused_before_signing_in() {
        QFETCH(QStringList, args);
        QFETCH(bool, with_password);
        QFETCH(QString, settings);
        QFETCH(QString, message);
        // The log also holds the requests of earlier tests. Only after clearing it does the empty
        // log at the end show that this run never contacted the server.
        backend_->server.clear_requests();
        const BatchResult r = run_batch(
            args, with_password ? std::optional<QString>(QString::fromLatin1(kPassword)) : std::nullopt, {}, settings);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith(message), qPrintable(r.err));
        QVERIFY(backend_->server.requests().empty());
    }

    // RC IDs need the mapping file beside the program, as the window does.
    void rc_ids_without_a_mapping_file() {
        // Uses the copy of the program with no mapping file beside it. The user and password are
        // valid, and the path in the message has to be the one beside that copy, which shows where
        // the program looked.
        const BatchResult r = run_batch({QStringLiteral("--user"), QString::fromLatin1(kUser), QStringLiteral("--id"),
                                         QStringLiteral("rc"), QStringLiteral("--out"), fresh_folder()},
                                        QString::fromLatin1(kPassword), bare_program_);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.startsWith(QStringLiteral("--id rc: keine lesbare Zuordnungsdatei ")) &&
                     r.err.contains(QStringLiteral("ohne Zuordnung/36h11 rc/rc_to_standard_mapping.json")),
                 qPrintable(r.err));
    }

    // The password from the variable shows nowhere: not on standard error or output, not
    // in a written file, not in the process's arguments.
    void password_from_the_variable_stays_secret() {
        const QByteArray marker(kSecretPassword);
        // Holds the replies to the sign-in back for 400 ms. The batch is then still running when
        // its arguments are read from /proc, which is no longer possible once it has ended.
        backend_->server.add_fault({{"path", "/v1/accounts"}, {"delay_ms", 400}});
        const QString folder = fresh_folder();
        // Started here and not through run_batch(), which returns only after the process has
        // ended, when its arguments can no longer be inspected.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), settings_);
        env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), QString::fromLatin1(marker));
        p.setProcessEnvironment(env);
        no_controlling_terminal(p);
        p.start(program_, {QStringLiteral("--user"), QString::fromLatin1(kSecretUser), QStringLiteral("--photos"),
                           QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("--out"), folder});
        QVERIFY(p.waitForStarted(10000));
        // The kernel closes the start pipe before it lays out the new program's
        // arguments, so the first reads may still find them empty.
        const auto program_arguments = [&p] {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(p.processId()));
            return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll() : QByteArray();
        };
        QByteArray arguments;
        // Waiting for "--photos" proves that the real arguments have been read. Without it the
        // next check would pass on an empty text as well. The macro evaluates the expression again
        // until it holds, and each time the assignment keeps the latest reading for that check.
        QTRY_VERIFY_WITH_TIMEOUT((arguments = program_arguments()).contains("--photos"), 10000);
        QVERIFY(!arguments.contains(marker));
        QVERIFY(p.waitForFinished(60000));
        backend_->server.clear_faults();
        QCOMPARE(p.exitCode(), 0);
        const QByteArray err = p.readAllStandardError();
        QVERIFY(!err.contains(marker));
        QVERIFY(!p.readAllStandardOutput().contains(marker));
        const auto files = files_below(folder);
        // The CSV file and the account's one photo. The count makes sure that the loop after it
        // really has files to search.
        QCOMPARE(files.size(), 2);
        for (const QByteArray& bytes : files) QVERIFY(!bytes.contains(marker));
    }

    // Asked on the terminal: the question shows, what is typed is not echoed, and the
    // sign-in succeeds with it.
    void password_asked_on_the_terminal_without_echo() {
        const QString folder = fresh_folder();
        // These byte arrays are made before the fork, so the child only passes on their pointers.
        // putenv() stores the pointer itself and no copy, which is why the text must live until
        // execl() has replaced the process.
        const QByteArray settings_env = "USER_EXPORT_SETTINGS=" + settings_.toUtf8();
        const QByteArray path = program_.toUtf8();
        const QByteArray out_arg = folder.toUtf8();
        int master = -1;
        // Gives the child a new pseudo-terminal as its controlling terminal and as its standard
        // input, output and error. The parent plays the user at the other end, through master.
        // This is the opposite of the other runs, which have no terminal at all.
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // With the variable set, the program would take the password from there and not ask.
            unsetenv("USER_EXPORT_PASSWORD");
            putenv(const_cast<char*>(settings_env.constData()));
            execl(path.constData(), path.constData(), "--user", kSecretUser, "--out", out_arg.constData(),
                  static_cast<char*>(nullptr));
            // Reached only if execl() fails. _exit() ends the forked copy without running exit
            // handlers or flushing buffers that belong to the test program, and 127 then fails the
            // check of the exit status.
            _exit(127);
        }
        QByteArray seen;
        // Returns false on a timeout, an error or the end of the output. On Linux, reading from
        // the master side fails once the child has closed its side, which is how the end of the
        // program shows. What was read is added to seen, so that the whole session can be searched
        // later.
        const auto read_some = [&](int wait_ms) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, wait_ms) <= 0) return false;
            char buffer[512];
            const ssize_t n = read(master, buffer, sizeof buffer);
            if (n <= 0) return false;
            seen.append(buffer, n);
            return true;
        };
        // At most 200 waits of 100 ms, so about 20 s. The password may be typed only after the
        // question has appeared: before the program has switched the echo off, the terminal itself
        // would repeat the text and the check for it would fail.
        for (int i = 0; i < 200 && !seen.contains("Passwort für geheim: "); ++i) read_some(100);
        QVERIFY2(seen.contains("Passwort für geheim: "), seen.constData());
        const QByteArray typed = QByteArray(kSecretPassword) + '\n';
        QCOMPARE(write(master, typed.constData(), std::size_t(typed.size())), ssize_t(typed.size()));
        // Reads until the program closes the terminal or stays silent for 20 s. Emptying the
        // terminal keeps the program from blocking on its output, and the later checks need the
        // session in full.
        while (read_some(20000)) {
        }
        // Closing the master side hangs up the terminal. A program still running then receives
        // SIGHUP, which ends it by default, so waitpid() does not wait for one that is stuck.
        close(master);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, seen.constData());
        // seen holds what the program wrote and what the terminal echoed, so one search covers
        // both ways the password could have become visible.
        QVERIFY2(!seen.contains(kSecretPassword), seen.constData());
        QVERIFY2(seen.contains("Fertig: 1 Projekt(e) geschrieben"), seen.constData());
        QCOMPARE(files_below(folder).keys(), QStringList{QStringLiteral("Halle_3_geheim.txt")});
    }
};

QT_TEST_IN_PROGRAM(BatchTest);
#include "batch_test.moc"

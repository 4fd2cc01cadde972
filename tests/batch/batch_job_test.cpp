// The batch as a nightly job against a devserver: a photo mirror that fetches only what
// changed, the choice of projects, a log with times, retried reads, and a target that
// takes no more files.

#include <pty.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

#include "batch_test_files.h"
#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;

namespace {

constexpr const char* kJobUser = "nachtlauf";
constexpr const char* kJobUid = "uid-nachtlauf";
// Ends with the blank after the time, so that lines() leaves exactly the message when it removes
// the match.
constexpr const char* kStamp = "^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ";

// Stored in feet: its export fails once a point has a coordinate.
json zollhof_doc() {
    // "ft" is not among the units that unit_factor knows. With one point that has an x, the
    // project can be listed and its photos fetched, while its export fails.
    return project_doc("Zollhof Altbau",
                       {{"unit", fs_text("ft")},
                        {"rows", fs_array(json::array({fs_map({{"id", fs_int(1)}, {"x", fs_double(3.0)}})}))}});
}

// Requests for a photo's bytes in the devserver's log.
QStringList media_requests(const json& log) {
    // Paths come out in the order of the log, repeats included, so a comparison with a list checks
    // both which photos were fetched and how often. Requests for listings lack "alt=media" and are
    // left out.
    QStringList paths;
    for (const auto& request : log) {
        if (request["query"].get<std::string>().find("alt=media") != std::string::npos) {
            paths << QString::fromStdString(request["path"].get<std::string>());
        }
    }
    return paths;
}

// A status of -1 means that the program did not start, did not finish in time or crashed; no test
// expects it.
struct BatchResult {
    int status = -1;
    QString err;  // as written, times included
    QString out;
    // The lines of standard error without their leading time.
    QStringList lines() const {
        QStringList result;
        // A copy of each line, because remove changes the string in place.
        for (QString line : err.split('\n', Qt::SkipEmptyParts)) {
            result << line.remove(QRegularExpression(QString::fromLatin1(kStamp)));
        }
        return result;
    }
};

// A small file system that is full after `bytes`, unmounted again however the test ends.
struct SmallDisk {
    // Mounting needs rights the test may not have. The constructor only records the outcome in
    // mounted, and the test decides whether to skip.
    explicit SmallDisk(const QString& folder, const char* size) : path(folder.toStdString()) {
        QDir().mkpath(folder);
        mounted = ::mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
    }
    ~SmallDisk() {
        // Unmounts only what this object mounted. The mount has to be gone before the temporary
        // folder around it can be deleted.
        if (mounted) ::umount(path.c_str());
    }
    std::string path;
    bool mounted = false;
};

// A folder nobody may write in, root included; writable again however the test ends.
struct ImmutableFolder {
    // The immutable flag binds root too, which plain permission bits do not. execute returns the
    // exit code, or a negative number if chattr cannot be started, so 0 alone counts as made.
    explicit ImmutableFolder(const QString& folder) : path(folder) {
        QDir().mkpath(folder);
        made = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
    }
    ~ImmutableFolder() {
        // With the flag still set, the temporary folder could not be deleted at the end.
        if (made) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
    }
    QString path;
    bool made = false;
};

}  // namespace

// Runs the real batch program against one devserver that the tests share. initTestCase sets up the
// user, the projects and the settings file once; init puts Halle 3's photos, the faults and the
// request log back to a known state before each test or data row. A test then starts the program,
// mostly through run_batch, and compares exit status, log lines, requests and files on disk. The
// exit statuses expected are 0 for success, 1 for a run with failures and 2 for one that could not
// begin its work.
class BatchJobTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    std::unique_ptr<Backend> backend_;
    QString settings_;
    int runs_ = 0;
    QMap<QString, std::string> stored_;  // Halle 3's photos: name in the photo folder -> bytes

    // Only names the folder and does not create it, so a test can check that a run left nothing
    // behind. The counter keeps runs from finding each other's files.
    QString fresh_folder() { return tmp_.filePath(QStringLiteral("lauf-%1").arg(++runs_)); }

    // Settings and password travel in the environment; the user name is put before the given
    // arguments.
    BatchResult run_batch(const QStringList& args, const QString& password = QString::fromLatin1(kPassword)) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), settings_);
        env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), password);
        // Pauses between tries of a millisecond per second.
        env.insert(QStringLiteral("USER_EXPORT_RETRY_UNIT_MS"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        // In a session of its own the child has no controlling terminal. Otherwise, with the tests
        // started from a shell, it could still open /dev/tty and wait there for input. The
        // modifier runs between fork and exec, where only calls like setsid are allowed.
        p.setChildProcessModifier([] { ::setsid(); });
        p.start(QStringLiteral(BATCH_PATH),
                QStringList{QStringLiteral("--user"), QString::fromLatin1(kJobUser)} + args);
        BatchResult r;
        // On a timeout the result keeps status -1 and empty texts, and the destructor of p kills
        // the child.
        if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
            qWarning("batch did not finish");
            return r;
        }
        // exitCode means nothing after a crash, so a crash is reported as -1.
        r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = QString::fromUtf8(p.readAllStandardError());
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        return r;
    }

    // Stores a photo on the server and notes in stored_ the name and bytes expected in the photo
    // folder. Putting the same file again replaces the bytes under the same name, as the mirror
    // test does with y.jpg.
    void put_halle3(const QString& file, const std::string& bytes) {
        backend_->put_photo(kJobUid, "Halle 3", file.toStdString(), bytes);
        // The second of two photos of the same name is saved as "name (2).jpg".
        QString name = file.section('/', -1);
        // Depends on the order of the calls: a/x.jpg must be put before b/x.jpg, so that "x.jpg"
        // is already taken and the second becomes "x (2).jpg".
        if (file.contains('/') && stored_.contains(name) && file.startsWith(QLatin1String("b/"))) {
            name.insert(name.lastIndexOf('.'), QStringLiteral(" (2)"));
        }
        stored_[name] = bytes;
    }
    // The place of a photo in the devserver's own storage, for changes made behind the server's
    // back. An empty name gives the folder itself, which init removes. The project name has an
    // underscore here, unlike in the database.
    std::filesystem::path stored_path(const std::string& file) const {
        return backend_->server.data() / "storage" / DevServerProcess::kBucket / "users" / kJobUid / "Halle_3" /
               "scan_photos" / file;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        // Comes before the settings file, which is written from the running backend.
        backend_ = std::make_unique<Backend>();
        // One project that exports, one whose unit makes its export fail, and one without points.
        // They are not in alphabetical order, so the sorted output in choosing_projects is the
        // program's own work.
        backend_->add_user(kJobUser, kJobUid, kPassword,
                           json::array({halle3_doc(), zollhof_doc(), project_doc("Neubau Lager", json::object())}));
        settings_ = tmp_.filePath(QStringLiteral("user_export.ini"));
        QVERIFY(write_settings(settings_, *backend_));
        // init clears only Halle 3's photos, so this one stays for the whole run.
        backend_->put_photo(kJobUid, "Zollhof Altbau", "fassade.jpg", "fassade");
    }

    void init() {
        // Halle 3: two photos of the same name in sub-folders ("x.jpg", "x (2).jpg").
        stored_.clear();
        // Also clears photos that a test added, such as the large ones of full_disk_ends_the_run.
        // A folder that does not exist yet is no error.
        std::filesystem::remove_all(stored_path(""));
        put_halle3(QStringLiteral("a/x.jpg"), "erstes x");
        put_halle3(QStringLiteral("b/x.jpg"), "zweites x");
        put_halle3(QStringLiteral("y.jpg"), "ypsilon");
        put_halle3(QStringLiteral("z.jpg"), "zett");
        // A fault that was not used up would otherwise strike in the next test, and old requests
        // would spoil its counts.
        backend_->server.clear_faults();
        backend_->server.clear_requests();
    }

    // The second run fetches nothing; a photo changed in the store (same size, other
    // bytes) is fetched again and replaced; one gone from the store stays on disk; the
    // repeated name keeps its number.
    void mirror_fetches_only_what_changed() {
        const QString folder = fresh_folder();
        const QStringList args{QStringLiteral("--project"), QStringLiteral("Halle 3"), QStringLiteral("--photos"),
                               QStringLiteral("--out"), folder};
        const QString photos = QDir(folder).filePath(QStringLiteral("Halle_3_nachtlauf/fotos"));
        BatchResult r = run_batch(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // One request for each of the four photos; the later runs are measured against this.
        QCOMPARE(media_requests(backend_->server.requests()).size(), 4);
        const QMap<QString, QByteArray> first = files_below(photos);
        QCOMPARE(first.value(QStringLiteral("x.jpg")), QByteArray("erstes x"));
        QCOMPARE(first.value(QStringLiteral("x (2).jpg")), QByteArray("zweites x"));

        backend_->server.clear_requests();
        r = run_batch(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The second run has to recognise the files without asking for their bytes.
        QCOMPARE(media_requests(backend_->server.requests()), QStringList());
        QVERIFY2(r.lines().contains(
                     QStringLiteral("Fertig: 1 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 4 Foto(s) unverändert, "
                                    "0 Foto(s) im Speicher gelöscht, behalten, 0 Foto(s) fehlgeschlagen, 0 Fehler.")),
                 qPrintable(r.err));
        QVERIFY2(
            r.err.contains(QStringLiteral(
                "Fotos: 0 geschrieben (0 neu, 0 geändert), 4 unverändert, 0 im Speicher gelöscht, behalten, 0 fehlgeschlagen")),
            qPrintable(r.err));
        // Compares names and contents, so a file rewritten with other bytes or saved under a new
        // number would show.
        QCOMPARE(files_below(photos), first);

        // Seven bytes like "ypsilon" before it, so a comparison of sizes alone would miss the
        // change.
        put_halle3(QStringLiteral("y.jpg"), "YPSILON");
        // Deleted straight from the storage folder, not through the program.
        std::filesystem::remove(stored_path("z.jpg"));
        backend_->server.clear_requests();
        r = run_batch(args);
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // The slashes of the object's name are escaped as %2F, so the whole name is one path
        // segment. The exact list shows that y.jpg was fetched once and nothing else was.
        QCOMPARE(media_requests(backend_->server.requests()),
                 QStringList{QStringLiteral("/v0/b/") + QString::fromLatin1(DevServerProcess::kBucket) +
                             QStringLiteral("/o/users%2F") + QString::fromLatin1(kJobUid) +
                             QStringLiteral("%2FHalle_3%2Fscan_photos%2Fy.jpg")});
        // The four known photos add up: y.jpg changed, the two named x unchanged, z.jpg gone from
        // the store but kept.
        QVERIFY2(
            r.err.contains(QStringLiteral(
                "Fotos: 1 geschrieben (0 neu, 1 geändert), 2 unverändert, 1 im Speicher gelöscht, behalten, 0 fehlgeschlagen")),
            qPrintable(r.err));
        // z.jpg stays in the expected files, as the mirror does not delete.
        QMap<QString, QByteArray> expected = first;
        expected[QStringLiteral("y.jpg")] = "YPSILON";
        QCOMPARE(files_below(photos), expected);
    }

    // --list names the projects as the window's project info shows them and writes
    // nothing; --exclude leaves projects out; an unknown name lists the valid ones; a
    // project whose export fails still gets its photos.
    void choosing_projects() {
        const QString untouched = fresh_folder();
        // --out is given as well, so that the run has a folder it could wrongly create.
        BatchResult r = run_batch({QStringLiteral("--list"), QStringLiteral("--out"), untouched});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // Sorted by name; projects without a stored date end after the number of points.
        QCOMPARE(r.out, QStringLiteral("Halle 3  ·  2 Punkt(e)  ·  2025-03-01\n"
                                       "Neubau Lager  ·  0 Punkt(e)\n"
                                       "Zollhof Altbau  ·  1 Punkt(e)\n"));
        QVERIFY(!QFileInfo::exists(untouched));
        QCOMPARE(media_requests(backend_->server.requests()), QStringList());

        const QString folder = fresh_folder();
        // Uses both spellings of an option's value, as a separate argument and after "=".
        r = run_batch({QStringLiteral("--exclude"), QStringLiteral("Halle 3"), QStringLiteral("--exclude=Neubau Lager"),
                       QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--out"), folder});
        // A failed export makes the status 1 although the photo was saved.
        QCOMPARE(r.status, 1);
        // The photo is the only file: the failed export leaves no report, not even a partial one.
        QCOMPARE(files_below(folder).keys(), QStringList{QStringLiteral("Zollhof_Altbau_nachtlauf/fotos/fassade.jpg")});
        const QStringList lines = r.lines();
        // With --quiet three lines remain: the error, the summary and the list of what failed.
        QCOMPARE(lines.size(), 3);
        QVERIFY2(lines[0].startsWith(QStringLiteral("[1/1] „Zollhof Altbau“: Fehler: ")), qPrintable(lines[0]));
        QCOMPARE(lines[1],
                 QStringLiteral(
                     "Fertig: 0 Projekt(e) geschrieben, 1 Foto(s) geschrieben, 0 Foto(s) "
                     "unverändert, 0 Foto(s) im Speicher gelöscht, behalten, 0 Foto(s) fehlgeschlagen, 1 Fehler."));
        QCOMPARE(lines[2], QStringLiteral("Fehlgeschlagen: „Zollhof Altbau“"));

        // --exclude must refuse an unknown name just as --project does; a mistyped exclusion would
        // otherwise export the project it was meant to leave out.
        for (const QString& option : {QStringLiteral("--exclude"), QStringLiteral("--project")}) {
            const QString nothing = fresh_folder();
            // "Halle 3" is valid and must not be reported. "Halle_3" is the form used for folders,
            // which does not count as a project name.
            r = run_batch({option, QStringLiteral("Halle 3"), option, QStringLiteral("Halle_3"),
                           QStringLiteral("--quiet"), QStringLiteral("--out"), nothing});
            QCOMPARE(r.status, 2);
            QCOMPARE(r.lines().mid(0, 5),
                     (QStringList{QStringLiteral("Unbekanntes Projekt: „Halle_3“"),
                                  QStringLiteral("Vorhandene Projekte:"), QStringLiteral("  „Halle 3“"),
                                  QStringLiteral("  „Neubau Lager“"), QStringLiteral("  „Zollhof Altbau“")}));
            // The choice is checked before the target folder is created.
            QVERIFY(!QFileInfo::exists(nothing));
            QCOMPARE(r.lines().last(), QStringLiteral("Fehlgeschlagen: Projektauswahl"));
        }
    }

    // Through a pipe every line carries the local time; a summary follows also when the
    // project listing failed, and names it.
    void log_lines_carry_the_time() {
        // The 403 strikes the project listing; a refusal is not retried, so the run fails at once.
        backend_->server.add_fault({{"path", "/v1/projects/"}, {"status", 403}});
        const BatchResult r = run_batch({QStringLiteral("--out"), fresh_folder()});
        QCOMPARE(r.status, 1);
        const QStringList raw = r.err.split('\n', Qt::SkipEmptyParts);
        // Checked first, because raw.last() and the last two lines below need them to exist.
        QVERIFY2(raw.size() >= 3, qPrintable(r.err));
        const QRegularExpression stamp(QString::fromLatin1(kStamp));
        for (const QString& line : raw) QVERIFY2(stamp.match(line).hasMatch(), qPrintable(line));
        // The first 19 characters are the date and time without the blank after them.
        const QDateTime logged = QDateTime::fromString(raw.last().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Ten minutes leave room for a slow machine, yet expose a time written in UTC wherever the
        // local zone is an hour or more away from it.
        QVERIFY(qAbs(logged.secsTo(QDateTime::currentDateTime())) < 600);
        const QStringList lines = r.lines();
        // Without --photos the summary has no counts of unchanged or deleted photos.
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{QStringLiteral("Fertig: 0 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 1 Fehler."),
                              QStringLiteral("Fehlgeschlagen: Projektliste")}));
    }

    // On a terminal the lines stay as they are.
    void terminal_lines_carry_no_time() {
        // The strings are built before the fork, so that the child only has to pass on pointers.
        const QByteArray settings_env = "USER_EXPORT_SETTINGS=" + settings_.toUtf8();
        const QByteArray password_env = QByteArray("USER_EXPORT_PASSWORD=") + kPassword;
        const QByteArray out_arg = fresh_folder().toUtf8();
        int master = -1;
        // The child gets the new terminal as its input, output and error output, so both outputs
        // arrive mixed in one stream at master.
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // putenv keeps the pointer instead of copying, so the arrays must live until execl has
            // replaced the process.
            putenv(const_cast<char*>(settings_env.constData()));
            putenv(const_cast<char*>(password_env.constData()));
            // The argument list ends with a null that needs the cast: in a variadic call a bare
            // nullptr or 0 is not sure to be passed as a char pointer.
            execl(BATCH_PATH, BATCH_PATH, "--user", kJobUser, "--project", "Halle 3", "--out", out_arg.constData(),
                  static_cast<char*>(nullptr));
            // Reached only if execl failed. _exit skips the exit handlers and buffers that the
            // child inherited from the test program.
            _exit(127);
        }
        QByteArray seen;
        char buffer[512];
        // On Linux, read fails with EIO once the child has closed its side, so the loop ends on an
        // error as well as on 0. Reading must come before waitpid: a child blocked on a full
        // terminal buffer would never exit.
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) seen.append(buffer, n);
        close(master);
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0, seen.constData());
        QVERIFY2(seen.startsWith("3 Projekt(e)"), seen.constData());
        // The terminal turns "\n" into "\r\n". Matching the line break too shows that nothing
        // stands before "Fertig".
        QVERIFY2(seen.contains("\r\nFertig: 1 Projekt(e) geschrieben"), seen.constData());
        QVERIFY(!QString::fromUtf8(seen).contains(QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"))));
    }

    void empty_password_variable() {
        // The variable is set but holds nothing, which the program must tell the user instead of
        // trying to sign in with it.
        const BatchResult r = run_batch({QStringLiteral("--out"), fresh_folder()}, QString());
        QCOMPARE(r.status, 2);
        // value(0) gives an empty string when there are no lines, so the check fails with a
        // message and does not read out of range.
        QVERIFY2(r.lines().value(0).startsWith(QStringLiteral("Kein Passwort: USER_EXPORT_PASSWORD ist leer,")),
                 qPrintable(r.err));
    }

    // Reads that fail for a moment are tried again up to three times, each try named;
    // what fails a fourth time counts, and a refusal is not tried again.
    void passing_failures_are_tried_again_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("times");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("retry_after");
        QTest::addColumn<bool>("drop");          // the connection breaks off instead of a status
        QTest::addColumn<QStringList>("tries");  // the retry lines, up to their " – "
        QTest::addColumn<int>("exit_status");
        QTest::addColumn<QString>("failure");  // a line that must be there, or none
        const QString listing = QStringLiteral("/v0/b/%1/o").arg(QString::fromLatin1(DevServerProcess::kBucket));
        // The waits double: 1, 2 and 4 seconds in the log, while USER_EXPORT_RETRY_UNIT_MS makes
        // each second last a millisecond.
        const QStringList two{QStringLiteral("Wiederholung 1/3 in 1 s"), QStringLiteral("Wiederholung 2/3 in 2 s")};
        const QStringList three = two + QStringList{QStringLiteral("Wiederholung 3/3 in 4 s")};
        // Two failures leave a third attempt that succeeds, so the run ends with 0. Four failures
        // use up the first attempt and its three retries.
        QTest::newRow("listing 503 twice") << listing << 2 << 503 << QString() << false << two << 0 << QString();
        QTest::newRow("listing 503 four times")
            << listing << 4 << 503 << QString() << false << three << 1
            << QStringLiteral("Fotos von „Halle 3“: Fehler: HTTP-Fehler 503: Dienst nicht verfügbar");
        QTest::newRow("photo 502 twice") << QStringLiteral("y.jpg") << 2 << 502 << QString() << false << two << 0
                                         << QString();
        QTest::newRow("photo 504 four times")
            << QStringLiteral("y.jpg") << 4 << 504 << QString() << false << three << 1
            << QStringLiteral("Foto y.jpg von „Halle 3“: Fehler: HTTP-Fehler 504: Zeitüberschreitung am Gateway");
        QTest::newRow("project listing 500 once")
            << QStringLiteral("/v1/projects/") << 1 << 500 << QString() << false
            << QStringList{QStringLiteral("Wiederholung 1/3 in 1 s")} << 0 << QString();
        // The server asks for 100 seconds; the wait is cut to 30, and the doubling does not apply.
        QTest::newRow("429 waits as asked, at most 30 s")
            << listing << 2 << 429 << QStringLiteral("100") << false
            << QStringList{QStringLiteral("Wiederholung 1/3 in 30 s"), QStringLiteral("Wiederholung 2/3 in 30 s")} << 0
            << QString();
        // The status 0 is a filler, since drop decides which fault is sent.
        QTest::newRow("photo connection broken twice")
            << QStringLiteral("y.jpg") << 2 << 0 << QString() << true << two << 0 << QString();
        // One fault is enough here: a retry would succeed and turn the expected failure into a
        // success.
        QTest::newRow("404 is no passing failure")
            << QStringLiteral("y.jpg") << 1 << 404 << QString() << false << QStringList{} << 1
            << QStringLiteral("Foto y.jpg von „Halle 3“: Fehler: HTTP-Fehler 404: Nicht gefunden");
    }
    void passing_failures_are_tried_again() {
        QFETCH(QString, path);
        QFETCH(int, times);
        QFETCH(int, status);
        QFETCH(QString, retry_after);
        QFETCH(bool, drop);
        QFETCH(QStringList, tries);
        QFETCH(int, exit_status);
        QFETCH(QString, failure);
        // times limits how often the fault strikes; later requests are answered normally, which
        // lets a retried read succeed.
        json fault = {{"path", path.toStdString()}, {"regex", true}, {"times", times}};
        // A fault either breaks the connection or sends a status, not both.
        if (drop) {
            fault["drop_after_bytes"] = 1;
        } else {
            fault["status"] = status;
        }
        if (!retry_after.isEmpty()) fault["headers"] = {{"Retry-After", retry_after.toStdString()}};
        backend_->server.add_fault(fault);
        const QString folder = fresh_folder();
        const BatchResult r = run_batch({QStringLiteral("--project"), QStringLiteral("Halle 3"),
                                         QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--out"),
                                         folder});
        QCOMPARE(r.status, exit_status);
        QStringList seen;
        for (const QString& line : r.lines()) {
            // Keeps the part before the dash, which has the number of the try and the wait; the
            // rest of the line is not compared.
            if (line.startsWith(QStringLiteral("Wiederholung"))) seen << line.section(QStringLiteral(" – "), 0, 0);
        }
        QCOMPARE(seen, tries);
        if (!failure.isEmpty()) QVERIFY2(r.lines().contains(failure), qPrintable(r.err));
        // Four photos and the text report: after successful retries nothing may be missing or left
        // over.
        if (exit_status == 0) QCOMPARE(files_below(folder).size(), 5);
    }

    // A full disk ends the run at its first sign with one message naming the folder, and
    // leaves no cut or temporary file behind.
    void full_disk_ends_the_run() {
        const QString folder = fresh_folder();
        // Mounted before the run, so that the program finds the folder in place and writes to the
        // small disk.
        SmallDisk disk(folder, "200k");
        if (!disk.mounted) QSKIP("mounting a tmpfs is not permitted here (needs root)");
        for (const char* name : {"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"}) {
            // Each photo has 92160 bytes and the disk 204800, so two fit at most and a third must
            // fail. The digit from the name fills the photo, which gives each one different bytes.
            put_halle3(QString::fromLatin1(name), std::string(90 * 1024, name[1]));
        }
        const BatchResult r = run_batch({QStringLiteral("--project"), QStringLiteral("Halle 3"),
                                         QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--out"),
                                         folder});
        QCOMPARE(r.status, 1);
        const QStringList lines = r.lines();
        // One message for the folder, the summary and the list of failures; a separate error for
        // each remaining photo would add lines.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("Abgebrochen: Ordner %1/Halle_3_nachtlauf/fotos nimmt keine Dateien mehr an: "
                                          "Kein Speicherplatz mehr")
                               .arg(folder));
        QVERIFY2(lines[2] == QStringLiteral("Fehlgeschlagen: Zielordner"), qPrintable(r.err));
        const auto written = files_below(folder);
        // The report is small and written before the photos, so it is there although the disk
        // filled up later.
        QVERIFY(written.contains(QStringLiteral("Halle_3_nachtlauf.txt")));
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (it.key() == QLatin1String("Halle_3_nachtlauf.txt")) continue;
            const QString name = it.key().section('/', -1);
            // A temporary file would have a name that stored_ does not know, and a cut one would
            // differ in the comparison of bytes below.
            QVERIFY2(stored_.contains(name), qPrintable(it.key()));
            QCOMPARE(it.value(), QByteArray::fromStdString(stored_[name]));
        }
        // Nine would be the report and all eight photos, so fewer proves that the disk did fill
        // up.
        QVERIFY(written.size() < 9);
    }

    // A target folder that cannot be made or written stops the run before signing in.
    void unwritable_target_before_signing_in() {
        const QString locked = tmp_.filePath(QStringLiteral("gesperrt"));
        // Must outlive the loop and the last check, because its destructor makes the folder
        // writable again.
        ImmutableFolder guard(locked);
        if (!guard.made) QSKIP("chattr +i is not available here");
        const QString file = tmp_.filePath(QStringLiteral("eine Datei"));
        QFile f(file);
        // Creates an empty plain file; a path that continues below it cannot be made into a
        // folder.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // Three ways to fail: the folder exists but takes no files, its missing subfolders cannot
        // be made, and a part of the path is a file.
        for (const auto& [out, reason] :
             {std::pair{locked, QStringLiteral("Zugriff verweigert")},
              std::pair{QDir(locked).filePath(QStringLiteral("neu/tiefer")), QStringLiteral("Zugriff verweigert")},
              std::pair{QDir(file).filePath(QStringLiteral("neu")),
                        QStringLiteral("Ein Teil des Pfades ist kein Ordner")}}) {
            backend_->server.clear_requests();
            const BatchResult r = run_batch({QStringLiteral("--out"), out});
            QCOMPARE(r.status, 2);
            QCOMPARE(r.lines(),
                     QStringList{QStringLiteral("Zielordner %1 ist nicht beschreibbar: %2").arg(out, reason)});
            // An empty request log shows that the target was tested before the password was sent
            // anywhere.
            QVERIFY(backend_->server.requests().empty());
        }
        // Hidden entries are included, so a probe file or a half-made folder left behind would be
        // noticed.
        QCOMPARE(QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

QT_TEST_IN_PROGRAM(BatchJobTest);
#include "batch_job_test.moc"

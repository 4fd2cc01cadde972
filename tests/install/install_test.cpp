// The install as a new user meets it: "cmake --install" into a temporary folder, the
// demo data served by a devserver, the settings file beside the installed program.
// The installed program is started offscreen; the window is then driven from here over
// the installed folder (its settings file and its "36h11 rc" folder), since the program
// itself takes no commands.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

#include "core/settings_file.h"
#include "demo_account.h"
#include "scripted_dialogs.h"
#include "shared/rc_mapping.h"
#include "window/app.h"
#include "window/photo_decoding.h"
#include "window/preview_view.h"
#include "window_controls.h"
#include "window_models.h"

using namespace user_export;
using testing_support::chosen_project;
using testing_support::export_preview;
using testing_support::named;
using testing_support::strip_photos;

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. The checks that
// look for a text in the result, such as the one for the icon, then fail by themselves.
QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a command to its end; fails the test on a non-zero exit.
bool run(const QString& program, const QStringList& args, QString* output = nullptr) {
    // Reports a failure through its return value and a warning; the test itself fails only because
    // callers wrap the call in QVERIFY.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A process still running after 240 seconds counts as failed, and the destructor of QProcess
    // then kills it.
    if (!p.waitForStarted(10000) || !p.waitForFinished(240000)) {
        qWarning("%s did not finish", qPrintable(program));
        return false;
    }
    const QString out = QString::fromUtf8(p.readAll());
    if (output) *output = out;
    // The exit code means something only after a normal exit, so a crash is asked for first.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s failed:\n%s", qPrintable(program), qPrintable(args.join(' ')), qPrintable(out));
        return false;
    }
    return true;
}

// "key=value" lines of a desktop entry.
QMap<QString, QString> desktop_entry(const QString& path) {
    QMap<QString, QString> keys;
    for (const QString& line : QString::fromUtf8(read_all(path)).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        // The first "=" divides the line, so a value may contain more of them. Group heads such as
        // [Desktop Entry] have none and drop out, as do comments. A key that occurs twice keeps
        // its last value.
        if (eq > 0 && !line.startsWith('#')) keys[line.left(eq)] = line.mid(eq + 1);
    }
    return keys;
}

}  // namespace

// Tests one installation from its creation to its use. Qt Test runs the private slots in the order
// of their declaration, and that order counts: installed_tree() looks at the mapping folder before
// install_demo_mapping() may put a file there. The folder and the devserver are shared by all
// slots, while each slot that needs a window builds its own. tmp_ is the first member and is
// therefore destroyed last, after the server process that reads from it.
class InstallTest : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString prefix_;  // with a blank, as folders of real users often have
    QString data_;
    QProcess devserver_;
    // Stands in for the real dialogs: it records what would have been shown and hands out the
    // answers queued before. It outlives the windows, so each test that opens one clears it first.
    testing_support::ScriptedDialogs dialogs_;

    QString installed(const QString& relative) const { return prefix_ + '/' + relative; }

    // The window over the installed folder, as start-up builds it there.
    std::unique_ptr<App> start_window() {
        // The base folder has to be set before the mapping is loaded, because load_rc_mapping()
        // takes no path and looks below that folder.
        shared::set_base_folder(prefix_.toStdString());
        shared::RcMapping mapping = shared::load_rc_mapping();
        LoadedSettings settings = load_settings(installed("user_export.ini"));
        // Only a warning, since the window takes the loaded settings together with their problem.
        // The test then fails at its own check, with this line in the log.
        if (!settings.settings) qWarning("settings: %s", qPrintable(settings.problem));
        auto app = std::make_unique<App>(Startup{std::move(mapping), std::move(settings),
                                                 probe_image_decoding("install_test"), &dialogs_});
        app->show();
        // QVERIFY cannot stand here: it returns without a value, and this function has to return a
        // window.
        if (!QTest::qWaitForWindowExposed(app.get())) qFatal("window not shown");
        return app;
    }

    // Types into the window as a user would and submits with Return in the password field. It does
    // not check whether the sign-in worked; the callers do that by looking at main_screen.
    static void sign_in(App& app, const QString& user, const QString& password) {
        named<QLineEdit>(app, "user")->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(named<QLineEdit>(app, "user"), user);
        named<QLineEdit>(app, "password")->setFocus();
        QCoreApplication::processEvents();
        QTest::keyClicks(named<QLineEdit>(app, "password"), password);
        QTest::keyClick(named<QLineEdit>(app, "password"), Qt::Key_Return);
        wait_for_loads(app);
    }

    // The projects and the strip's photos arrive while the window runs; each load's end
    // comes as an event.
    static void wait_for_loads(const App& app) {
        while (testing_support::project_stream(app).loading() || testing_support::strip_model(app).loading()) {
            // Sleeps until an event comes instead of spinning. The call after the loop handles
            // what the end of the last load has queued, such as updates of labels.
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        QCoreApplication::processEvents();
    }

    static void choose(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        // QVERIFY2 leaves only this helper when it fails. The test is marked as failed, but the
        // caller goes on with the old choice, so later messages may just follow from this one.
        QVERIFY2(index >= 0, qPrintable(text));
        combo->setCurrentIndex(index);
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. Emitting it by hand completes the imitation of a click.
        Q_EMIT combo->activated(index);
    }

    // Without a configured mapping, the demo's own goes where an installer puts one.
    void install_demo_mapping() const {
        const QString mapping = installed("36h11 rc/rc_to_standard_mapping.json");
        // A mapping that is already there stays, whether it came with the installation or from an
        // earlier test, so the call can be repeated. QFile::copy() would fail on an existing file
        // anyway.
        if (!QFileInfo::exists(mapping)) {
            QVERIFY(QFile::copy(QStringLiteral(SOURCE_TREE "/tools/demo_data/rc_to_standard_mapping.json"), mapping));
        }
    }

    static void select(App& app, const QString& project) {
        const auto found = named<QListWidget>(app, "projects")->findItems(project, Qt::MatchExactly);
        // Exactly one hit is needed: first() on an empty list would be invalid, and a name that
        // occurs twice would leave open which project is tested.
        QCOMPARE(found.size(), 1);
        named<QListWidget>(app, "projects")->setCurrentItem(found.first());
        wait_for_loads(app);
        QCOMPARE(chosen_project(app), project);
    }

private Q_SLOTS:
    // Prepares everything in the order the parts depend on each other: the installed folder, the
    // demo data, the server that reads them, and last the settings file, which needs the server's
    // port. If a step fails, no test function runs.
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        prefix_ = tmp_.filePath(QStringLiteral("Kontrollziele Export"));
        data_ = tmp_.filePath(QStringLiteral("demo-data"));

        // "cmake --install" only copies what has been built, so the build tree has to be complete
        // before this test starts.
        QVERIFY(run(QStringLiteral(CMAKE_COMMAND_PATH),
                    {QStringLiteral("--install"), QStringLiteral(BUILD_TREE), QStringLiteral("--prefix"), prefix_}));
        QVERIFY(run(QStringLiteral(DEMO_DATA_PATH), {QStringLiteral("--data"), data_, QStringLiteral("--small")}));

        // The server's error messages go straight to the test's own, while its standard output
        // stays readable here for the port line.
        devserver_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        devserver_.start(QStringLiteral(DEVSERVER_PATH), {QStringLiteral("--data"), data_});
        QVERIFY(devserver_.waitForStarted(10000));
        // No port is given to the server, so its first line is the only place to learn it. The
        // line may arrive in pieces, hence the loop up to the line break. If the server ends or
        // stays silent for 20 seconds, the loop stops and the match below fails, showing what came
        // so far.
        QByteArray line;
        while (!line.contains('\n') && devserver_.waitForReadyRead(20000)) line += devserver_.readAll();
        const auto match = QRegularExpression(QStringLiteral("^PORT (\\d+)\n")).match(QString::fromLatin1(line));
        QVERIFY2(match.hasMatch(), line.constData());
        QVERIFY(run(QStringLiteral(DEMO_DATA_PATH), {QStringLiteral("--ini"), installed("user_export.ini"),
                                                     QStringLiteral("--port"), match.captured(1)}));
        // The demo's settings renew the sign-in at the devserver too, not at the real service.
        const LoadedSettings demo = load_settings(installed("user_export.ini"));
        QVERIFY2(demo.settings, qPrintable(demo.problem));
        // token_endpoint is optional and falls back to the public service, so load_settings()
        // would not complain if the demo file lacked it. Only this comparison notices.
        QCOMPARE(QString::fromStdString(demo.settings->token_endpoint), "http://127.0.0.1:" + match.captured(1));
    }

    void cleanupTestCase() {
        // The server runs until it is stopped. Waiting for its end makes sure that it no longer
        // uses the data folder when tmp_ deletes it.
        devserver_.kill();
        devserver_.waitForFinished(5000);
    }

    void installed_tree() {
        const QFileInfo program(installed("user_export"));
        QVERIFY(program.isFile() && program.isExecutable());
        const QFileInfo batch(installed("user_export_batch"));
        QVERIFY(batch.isFile() && batch.isExecutable());
        QVERIFY(QFileInfo(installed("36h11 rc")).isDir());

        const QString mapping = installed("36h11 rc/rc_to_standard_mapping.json");
        // Fixed when the build is configured. Empty means that no mapping was chosen, and then
        // none may be installed; otherwise the installed file must equal the chosen one byte for
        // byte.
        const QString configured = QStringLiteral(CONFIGURED_MAPPING_FILE);
        if (configured.isEmpty()) {
            QVERIFY2(!QFileInfo::exists(mapping), "a mapping file was installed though none was configured");
        } else {
            QCOMPARE(read_all(mapping), read_all(configured));
        }

        QVERIFY(QFileInfo(installed("user_export.ini.example")).isFile());
        QVERIFY(read_all(installed("user_export.svg")).contains("<svg"));

        // The menu entry starts the installed program by its absolute, quoted path.
        const auto entry = desktop_entry(installed("user_export.desktop"));
        QCOMPARE(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        // Exec is a command line in which a blank separates arguments, and the prefix contains
        // one, so the path needs quotes. TryExec is a plain path and must not have them.
        QCOMPARE(entry.value(QStringLiteral("Exec")), '"' + program.absoluteFilePath() + '"');
        QCOMPARE(entry.value(QStringLiteral("TryExec")), program.absoluteFilePath());
        QVERIFY(QFileInfo(entry.value(QStringLiteral("Icon"))).isFile());
    }

    // Copied and filled in, the example is a complete settings file for the cloud.
    void settings_example_is_a_starting_point() {
        const QString example = installed("user_export.ini.example");
        const LoadedSettings untouched = load_settings(example);
        QVERIFY(!untouched.settings);
        // The message has to list the four keys that the user fills in, and in this order. The
        // endpoints already have values in the example, so the next check makes sure that none of
        // them is named as missing.
        QVERIFY2(untouched.problem.contains(QStringLiteral("(api_key, project_id, bucket, account_domain)")),
                 qPrintable(untouched.problem));
        QVERIFY2(!untouched.problem.contains(QStringLiteral("endpoint")), qPrintable(untouched.problem));

        QString text = QString::fromUtf8(read_all(example));
        const QList<std::pair<QString, QString>> values = {
            {QStringLiteral("api_key"), QStringLiteral("AIzaSyA-example-example-example-exampl")},
            {QStringLiteral("project_id"), QStringLiteral("vermessung-kontrollziele")},
            {QStringLiteral("bucket"), QStringLiteral("vermessung-kontrollziele.appspot.com")},
            {QStringLiteral("account_domain"), QStringLiteral("vermessung.example")},
        };
        for (const auto& [key, value] : values) {
            // (?m) lets ^ and $ match at every line. The count of 1 proves that the key stands in
            // the example once and without a value, so the replacement hits that line and no
            // other.
            const QRegularExpression empty_line(QStringLiteral("(?m)^%1 =\\s*$").arg(key));
            QCOMPARE(text.count(empty_line), 1);
            text.replace(empty_line, key + QStringLiteral(" = ") + value);
        }
        const QString filled = tmp_.filePath(QStringLiteral("filled.ini"));
        QFile out(filled);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        // Closed by hand because the file object lives on to the end of the test; until then part
        // of the text could still sit in its buffer when load_settings() reads the file.
        out.close();

        const LoadedSettings loaded = load_settings(filled);
        QVERIFY2(loaded.settings, qPrintable(loaded.problem));
        QCOMPARE(QString::fromStdString(loaded.settings->PROJECT_ID), QStringLiteral("vermessung-kontrollziele"));
        // The endpoints were not touched above, so these values come from the example itself.
        QCOMPARE(QString::fromStdString(loaded.settings->auth_endpoint),
                 QStringLiteral("https://identitytoolkit.googleapis.com"));
        QCOMPARE(QString::fromStdString(loaded.settings->firestore_endpoint),
                 QStringLiteral("https://firestore.googleapis.com"));
        QCOMPARE(QString::fromStdString(loaded.settings->storage_endpoint),
                 QStringLiteral("https://firebasestorage.googleapis.com"));
        QCOMPARE(QString::fromStdString(loaded.settings->token_endpoint),
                 QStringLiteral("https://securetoken.googleapis.com"));
        // The one optional key may go; its value is then the same.
        text.remove(QRegularExpression(QStringLiteral("(?m)^token_endpoint =.*$")));
        QFile without(filled);
        QVERIFY(without.open(QIODevice::WriteOnly | QIODevice::Truncate));
        without.write(text.toUtf8());
        without.close();
        // With the line gone, the built-in default must step in, and it must be the same address
        // as in the example. A settings file without this key therefore keeps working.
        const LoadedSettings older = load_settings(filled);
        QVERIFY2(older.settings, qPrintable(older.problem));
        QCOMPARE(QString::fromStdString(older.settings->token_endpoint),
                 QStringLiteral("https://securetoken.googleapis.com"));
    }

    // The installed executable starts on its own, away from the build tree, and stays up.
    void installed_program_starts() {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A variable set in the developer's own shell would otherwise point the program at another
        // settings file.
        env.remove(QStringLiteral("USER_EXPORT_SETTINGS"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(tmp_.path());
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.start(installed("user_export"), {});
        QVERIFY(program.waitForStarted(10000));
        // Here the time limit is the good case: waitForFinished() returns false when the program
        // is still running after 3 seconds. If it quits or crashes earlier, the call returns true
        // and the message shows its output.
        QVERIFY2(!program.waitForFinished(3000), program.readAll().constData());
        program.kill();
        program.waitForFinished(5000);
    }

    // The installed program finds its settings file and its mapping folder beside itself,
    // not in the working folder: started from an empty folder, with no variable pointing
    // at the settings, it signs in with the demo account. A probe preloaded into it types
    // into its window and reports what the window shows.
    void installed_program_signs_in_from_another_folder() {
        // Needed for the "rc" line below, which must read "on".
        install_demo_mapping();
        const QString elsewhere = tmp_.filePath(QStringLiteral("anderswo"));
        QVERIFY(QDir().mkpath(elsewhere));
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("USER_EXPORT_SETTINGS"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The dynamic loader loads the probe into the program's process ahead of its other
        // libraries, so the installed executable is tested unchanged.
        env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(SIGN_IN_PROBE_PATH));
        // In the sanitizer build the probe comes before the sanitizer's run-time library.
        const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
        // Appended to options that are already set: "detect_leaks=0" becomes
        // "detect_leaks=0:verify_asan_link_order=0". The added option turns off the check that
        // would stop the program because the sanitizer's library is not first.
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   (asan.isEmpty() ? QString() : asan + ':') + QStringLiteral("verify_asan_link_order=0"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(elsewhere);
        program.start(installed("user_export"), {});
        QVERIFY(program.waitForStarted(10000));
        // Unlike in the test before, the program is expected to end by itself and with status 0,
        // once the probe has reported.
        if (!program.waitForFinished(120000)) program.kill();
        const QString out = QString::fromUtf8(program.readAllStandardOutput());
        const QString err = QString::fromUtf8(program.readAllStandardError());
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
                 qPrintable(out + err.right(2000)));
        QMap<QString, QString> shown;
        for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
            // Only the first ": " divides key and value, so a status text that contains another
            // one stays whole.
            shown[line.section(QStringLiteral(": "), 0, 0)] = line.section(QStringLiteral(": "), 1);
        }
        // On failure the card says why (the settings file not found, say).
        QVERIFY2(shown.value(QStringLiteral("status")).startsWith(QStringLiteral("6 Projekt(e)  ·  ")),
                 qPrintable(out));
        QCOMPARE(shown.value(QStringLiteral("projects")), QStringLiteral("6"));
        QCOMPARE(shown.value(QStringLiteral("rc")), QStringLiteral("on"));
        // The program ran with this folder as its working folder and must not have left a file in
        // it.
        QVERIFY(QDir(elsewhere).isEmpty());
    }

    // The demo account signs in; its projects load and the first one shows its preview
    // and its photos, the one that is no picture left out.
    void demo_sign_in_and_first_preview() {
        dialogs_.clear();
        auto app = start_window();
        sign_in(*app, QString::fromLatin1(demo_data::kUserName), QString::fromLatin1(demo_data::kPassword));

        // On failure the sign-in card is still showing, and its message tells why.
        QVERIFY2(named<QFrame>(*app, "main_screen")->isVisible(),
                 qPrintable(named<QLabel>(*app, "sign_in_message")->text()));
        QVERIFY2(named<QLabel>(*app, "status")->text().startsWith(QStringLiteral("6 Projekt(e)  ·  ")),
                 qPrintable(named<QLabel>(*app, "status")->text()));
        QCOMPARE(named<QListWidget>(*app, "projects")->count(), 6);
        // The test has not chosen a project, so the window must have selected the first one of the
        // list by itself.
        QCOMPARE(named<QListWidget>(*app, "projects")->currentItem()->text(), QStringLiteral("Brücke Süd 2"));
        const QString preview = named<user_export::PreviewView>(*app, "preview")->toPlainText();
        QVERIFY2(preview.contains(QStringLiteral("Projekt    : Brücke Süd 2  [m]")), qPrintable(preview.left(600)));
        QVERIFY(preview.count('\n') > 36);
        QCOMPARE(named<QLabel>(*app, "photo_count")->text(), QStringLiteral("5 Foto(s)"));
        // The label counts the stored photos, the strip holds those that could be decoded: five
        // against four, because one of the files is no picture.
        QCOMPARE(strip_photos(*app).size(), std::size_t(4));
        // value(0) gives an empty entry for an empty list, where first() would be invalid.
        // QVERIFY2 may build its message even when the check holds.
        QVERIFY2(dialogs_.shown.isEmpty(), qPrintable(dialogs_.shown.value(0).text));
    }

    // Each demo project shows what it is there for.
    void demo_projects_show_their_features() {
        // Has to come before start_window(), which reads the mapping once while it builds the
        // window. Without a mapping the choice of ID format is disabled, which the check below
        // would report.
        install_demo_mapping();
        dialogs_.clear();
        auto app = start_window();
        QVERIFY2(named<QComboBox>(*app, "id_format")->isEnabled(), "the installed mapping was not found");
        sign_in(*app, QString::fromLatin1(demo_data::kUserName), QString::fromLatin1(demo_data::kPassword));
        QVERIFY(named<QFrame>(*app, "main_screen")->isVisible());

        choose(named<QComboBox>(*app, "format"), QStringLiteral("CSV"));
        const auto header = [&] {
            return named<user_export::PreviewView>(*app, "preview")->toPlainText().section('\n', 1, 1);
        };

        select(*app, QStringLiteral("Halle 3"));
        QCOMPARE(header(), QStringLiteral("ID;X[m];Y[m];Z[m];Lat;Lon;Alt[m];Fam"));
        QCOMPARE(strip_photos(*app).size(), std::size_t(4));  // the tiny one among them
        choose(named<QComboBox>(*app, "id_format"), QStringLiteral("ID RealityCapture"));
        // Counts the lines that begin with a translated ID. Twenty or more show that the mapping
        // was applied to the rows, not just that the choice could be made.
        QVERIFY(named<user_export::PreviewView>(*app, "preview")
                    ->toPlainText()
                    .count(QRegularExpression(QStringLiteral("(?m)^36h11:0"))) >= 20);
        // The choice belongs to the window and not to the project, so it is set back before the
        // next project is selected.
        choose(named<QComboBox>(*app, "id_format"), QStringLiteral("ID Standard"));

        select(*app, QStringLiteral("Kanal Ost"));
        // Same window, same choices, but no GPS and family columns: which columns appear depends
        // on the project. The project line still names the stored unit mm although the columns are
        // in m.
        QCOMPARE(header(), QStringLiteral("ID;X[m];Y[m];Z[m]"));
        QVERIFY(named<user_export::PreviewView>(*app, "preview")
                    ->toPlainText()
                    .contains(QStringLiteral("gespeichert: mm")));

        select(*app, QStringLiteral("Neubau Lager"));
        QCOMPARE(named<QLabel>(*app, "project_info")->text().section('\n', 0, 0), QStringLiteral("0 Punkt(e)"));
        QCOMPARE(named<QLabel>(*app, "photo_count")->text(), QStringLiteral("Keine Fotos"));

        select(*app, QStringLiteral("Werksgelände Gesamt"));
        // The large project: the preview has to hold all its lines and not just a beginning.
        QVERIFY(named<user_export::PreviewView>(*app, "preview")->toPlainText().count('\n') >= 4000);
        QCOMPARE(strip_photos(*app).size(), std::size_t(2));
        // No dialog may have appeared so far. This also prepares the next check, which expects
        // exactly one after the last project is selected.
        QVERIFY2(dialogs_.shown.isEmpty(), qPrintable(dialogs_.shown.value(0).text));

        // Stored in feet: the export refuses with a message that names the unit.
        select(*app, QStringLiteral("Zollhof Altbau"));
        // Selecting the project is enough to bring the message, since the preview is built at once
        // and meets the unit that cannot be converted.
        QCOMPARE(dialogs_.shown.size(), 1);
        QCOMPARE(dialogs_.shown.first().kind, QStringLiteral("error"));
        QVERIFY2(dialogs_.shown.first().text.contains(QStringLiteral("ft")), qPrintable(dialogs_.shown.first().text));
    }

    // The batch export in the README's form: every demo project as CSV in mm, each file
    // byte for byte what the window over the same installed folder saves for it.
    void installed_batch_exports_what_the_window_saves() {
        const QString out = tmp_.filePath(QStringLiteral("exporte"));
        QProcess batch;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("USER_EXPORT_SETTINGS"));
        env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), QString::fromLatin1(demo_data::kPassword));
        batch.setProcessEnvironment(env);
        // The modifier runs in the child between fork and exec, where only async-signal-safe calls
        // such as setsid() are allowed. In its own session the process has no controlling
        // terminal, so a prompt for the password cannot reach the one of the test.
        batch.setChildProcessModifier([] { ::setsid(); });  // never asks on the test's terminal
        batch.setWorkingDirectory(tmp_.path());
        // No project is named on the command line, so the batch takes all six of them.
        batch.start(installed("user_export_batch"),
                    {QStringLiteral("--user"), QString::fromLatin1(demo_data::kUserName), QStringLiteral("--format"),
                     QStringLiteral("csv"), QStringLiteral("--unit"), QStringLiteral("mm"), QStringLiteral("--out"),
                     out});
        QVERIFY(batch.waitForStarted(10000));
        QVERIFY(batch.waitForFinished(120000));
        const QString err = QString::fromUtf8(batch.readAllStandardError());
        // Zollhof Altbau is stored in feet: named, skipped, and the status says so.
        QCOMPARE(batch.exitCode(), 1);
        QVERIFY2(err.contains(QStringLiteral("„Zollhof Altbau“: Fehler: ")), qPrintable(err));
        // Six projects make five written files and one error. The names of the failed ones must
        // close the output, hence endsWith().
        QVERIFY2(
            err.contains(QStringLiteral(" Fertig: 5 Projekt(e) geschrieben, 0 Foto(s) geschrieben, 1 Fehler.\n")) &&
                err.endsWith(QStringLiteral(" Fehlgeschlagen: „Zollhof Altbau“\n")),
            qPrintable(err));

        dialogs_.clear();
        auto app = start_window();
        sign_in(*app, QString::fromLatin1(demo_data::kUserName), QString::fromLatin1(demo_data::kPassword));
        QVERIFY(named<QFrame>(*app, "main_screen")->isVisible());
        choose(named<QComboBox>(*app, "format"), QStringLiteral("CSV"));
        // The window has to match the batch's arguments, CSV in mm, before files are saved. The ID
        // format is left at its default on both sides.
        choose(named<QComboBox>(*app, "unit"), QStringLiteral("mm"));
        QStringList saved;
        for (int row = 0; row < named<QListWidget>(*app, "projects")->count(); ++row) {
            named<QListWidget>(*app, "projects")->setCurrentRow(row);
            wait_for_loads(*app);
            // Zollhof Altbau has no preview to save because of its unit. It is passed over here
            // just as the batch skips it.
            if (!export_preview(*app).built()) continue;
            const QString path = tmp_.filePath(QStringLiteral("fenster-%1.csv").arg(row));
            // The answer must be queued before the click, because the save dialog asks for it
            // while the click is handled.
            dialogs_.answers.push_back(path);
            QTest::mouseClick(named<QPushButton>(*app, "save"), Qt::LeftButton);
            // The window's file is saved under a name of the test's own, but compared by the name
            // the dialog proposed. That name must be the one the batch gave its file, or
            // read_all() finds nothing to compare with.
            const QString proposed = dialogs_.shown.last().text;
            saved << proposed;
            QCOMPARE(read_all(QDir(out).filePath(proposed)), read_all(path));
        }
        saved.sort();
        QStringList written = QDir(out).entryList(QDir::Files);
        written.sort();
        // Equal sorted lists mean that the batch wrote no file too few and none too many. The
        // count after it rules out that both lists are equal because they are empty.
        QCOMPARE(written, saved);
        QCOMPARE(saved.size(), 5);
    }

    // The README's nightly job: the installed batch mirrors the demo's photos into one
    // folder; run again at once it fetches none of them.
    void installed_batch_mirrors_photos() {
        const QString out = tmp_.filePath(QStringLiteral("spiegel"));
        // Returns the error output of a good run, a null string if the batch did not run to its
        // end, and a text with the exit code if it failed. Neither of the last two matches the
        // summary pattern, so one check covers every outcome. Zollhof Altbau is excluded because
        // its unit alone would make the exit code 1.
        const auto run_batch = [&] {
            QProcess batch;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("USER_EXPORT_SETTINGS"));
            env.insert(QStringLiteral("USER_EXPORT_PASSWORD"), QString::fromLatin1(demo_data::kPassword));
            batch.setProcessEnvironment(env);
            batch.setChildProcessModifier([] { ::setsid(); });
            batch.start(installed("user_export_batch"),
                        {QStringLiteral("--user"), QString::fromLatin1(demo_data::kUserName),
                         QStringLiteral("--photos"), QStringLiteral("--quiet"), QStringLiteral("--exclude"),
                         QStringLiteral("Zollhof Altbau"), QStringLiteral("--out"), out});
            if (!batch.waitForStarted(10000) || !batch.waitForFinished(300000)) return QString();
            const QString err = QString::fromUtf8(batch.readAllStandardError());
            return batch.exitCode() == 0 ? err : QStringLiteral("Rückgabewert %1: %2").arg(batch.exitCode()).arg(err);
        };
        // The two captured numbers are the photos written and the photos left unchanged. The kinds
        // of failure are fixed at 0 in the pattern, so a single failed photo prevents the match.
        const QRegularExpression summary(QStringLiteral(
            " Fertig: 5 Projekt\\(e\\) geschrieben, (\\d+) Foto\\(s\\) geschrieben, (\\d+) Foto\\(s\\) unverändert, "
            "0 Foto\\(s\\) im Speicher gelöscht, behalten, 0 Foto\\(s\\) fehlgeschlagen, 0 Fehler\\.\n$"));
        const QString first = run_batch();
        const auto first_counts = summary.match(first);
        QVERIFY2(first_counts.hasMatch() && first_counts.captured(1).toInt() > 0 && first_counts.captured(2) == "0",
                 qPrintable(first));
        const QString second = run_batch();
        const auto second_counts = summary.match(second);
        // The two runs must mirror each other: if the first wrote 12 photos and left 0 unchanged,
        // the second has to write 0 and leave 12.
        QVERIFY2(second_counts.hasMatch() && second_counts.captured(1) == "0" &&
                     second_counts.captured(2) == first_counts.captured(1),
                 qPrintable(second));
    }

    // Without a display the demo says so at once instead of building for minutes first.
    void run_demo_needs_a_display() {
        QProcess script;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables must go, since either an X11 or a Wayland display would be enough for the
        // demo to carry on.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        script.setProcessEnvironment(env);
        script.start(QStringLiteral("bash"), {QStringLiteral(SOURCE_TREE "/tools/run-demo.sh")});
        // The limit of 20 seconds is part of the test: a script that started to build first would
        // run into it.
        QVERIFY(script.waitForFinished(20000));
        QCOMPARE(script.exitCode(), 1);
        QVERIFY(script.readAllStandardError().contains("Kein Display gefunden"));
    }
};

// QTEST_MAIN creates the QApplication that the windows need before any slot runs. The moc output
// is included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(InstallTest)
#include "install_test.moc"

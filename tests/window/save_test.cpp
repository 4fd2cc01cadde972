// Saving the preview: the proposed names, the bytes on disk, cancelling and failing writes.

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>

#include "qt_test_program.h"
#include "window/preview_view.h"
#include "window_fixture.h"

using namespace testing_support;
using user_export::App;

namespace {

// Picks an entry the way a user would. setCurrentIndex alone does not emit activated, which Qt
// reserves for user interaction, so it is emitted by hand for slots connected to that signal. The
// text must match an entry: findText returns -1 otherwise, which would clear the combo box.
void choose(QComboBox* combo, const QString& text) {
    const int index = combo->findText(text);
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
}

// One point in a national grid (easting, northing in metres), as surveyors store it.
json grid_doc() {
    // The coordinates carry four decimals on large numbers: y has eleven significant digits, more
    // than a float or a default six-digit format can hold.
    json point = {{"id", fs_text("GP1")},
                  {"x", fs_double(691234.5678)},
                  {"y", fs_double(5334123.4567)},
                  {"z", fs_double(522.0031)}};
    return project_doc("Landesnetz", {{"unit", fs_text("m")}, {"rows", fs_array(json::array({fs_map(point)}))}});
}

}  // namespace

// Each test selects a project row, scripts the path the save dialog will return, clicks the save
// button and then checks the recorded dialogs, the status label and the bytes on disk. A click
// without a scripted answer counts as cancelling. Window and backend are new for each test, but
// the temporary folder is shared by them all, so files left by one test or data row are still
// there for the next.
class SaveTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    // Declared after the backend so that the window is also destroyed first when the members go
    // out of scope.
    std::unique_ptr<Window> w_;
    QTemporaryDir dir_;

    // The click is handled synchronously and the scripted dialogs return at once, so callers can
    // check the result on the next line.
    void press_save() { QTest::mouseClick(named<QPushButton>(*w_->app, "save"), Qt::LeftButton); }

private Q_SLOTS:
    // Runs before each test and again before each data row. The list does not keep the order given
    // here: the tests find the project with the blanks in row 0, Halle 3 in row 1 and Landesnetz
    // in row 2.
    void init() {
        backend_ = std::make_unique<Backend>();
        backend_->add_user(kUser, kUid, kPassword,
                           json::array({halle3_doc(), project_doc("  zwei  Leer ", json::object()), grid_doc()}));
        w_ = open_window(*backend_, halle3_mapping());
        sign_in(*w_->app, kUser, kPassword);
        // A marker text: a test that still finds it after pressing save knows that the status was
        // not touched.
        named<QLabel>(*w_->app, "status")->setText(QStringLiteral("vorher"));
        // Drops the dialogs recorded so far, so that counts in the tests start at zero. Scripted
        // answers are not affected.
        w_->dialogs.clear();
    }
    // The window goes before the backend it talks to.
    void cleanup() {
        w_.reset();
        backend_.reset();
    }

    void proposed_names_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("types");
        // The name is project, underscore, user, then optional suffixes. Blanks in "Halle 3"
        // become underscores, while cm and the standard ID add nothing. The last column is the
        // dialog's default suffix followed by one "|label pattern" part for each file type.
        QTest::newRow("txt std") << 1 << "Human Readable"
                                 << "cm"
                                 << "ID Standard"
                                 << "Halle_3_messtrupp2.txt"
                                 << ".txt|Textdateien *.txt|Alle Dateien *.*";
        // Here both suffixes appear, the unit before the ID format: _mm, then _rc.
        QTest::newRow("csv mm rc") << 1 << "CSV"
                                   << "mm"
                                   << "ID RealityCapture"
                                   << "Halle_3_messtrupp2_mm_rc.csv"
                                   << ".csv|CSV-Dateien *.csv|Alle Dateien *.*";
        // Each blank gives its own underscore, with no trimming or merging: two in front, two in
        // the middle and one at the end, which together with the separator makes the double
        // underscore before the user name. The text format in m adds no unit suffix.
        QTest::newRow("blanks") << 0 << "Human Readable"
                                << "m"
                                << "ID RealityCapture"
                                << "__zwei__Leer__messtrupp2_rc.txt"
                                << ".txt|Textdateien *.txt|Alle Dateien *.*";
    }
    void proposed_names() {
        QFETCH(int, row);
        QFETCH(QString, format);
        QFETCH(QString, unit);
        QFETCH(QString, id);
        QFETCH(QString, proposed);
        QFETCH(QString, types);
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(row);
        choose(named<QComboBox>(*w_->app, "format"), format);
        choose(named<QComboBox>(*w_->app, "unit"), unit);
        choose(named<QComboBox>(*w_->app, "id_format"), id);
        // Only dialogs from the click below may count towards the size check.
        w_->dialogs.clear();
        press_save();  // cancelled: no answer scripted
        QCOMPARE(w_->dialogs.shown.size(), 1);
        QCOMPARE(w_->dialogs.shown[0].kind, QStringLiteral("save"));
        QCOMPARE(w_->dialogs.shown[0].title, QStringLiteral("Datei speichern"));
        QCOMPARE(w_->dialogs.shown[0].text, proposed);
        QCOMPARE(w_->dialogs.shown[0].extra, types);
        // Cancelling leaves the earlier status text in place.
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(), QStringLiteral("vorher"));
    }

    void saved_file_is_the_preview_without_a_final_line_end() {
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(1);
        // Both rounds save to the same path, so the second one also replaces the file of the
        // first.
        for (const QString& format : {QStringLiteral("Human Readable"), QStringLiteral("CSV")}) {
            choose(named<QComboBox>(*w_->app, "format"), format);
            const QString path = dir_.filePath(QStringLiteral("export.out"));
            w_->dialogs.answers.push_back(path);
            press_save();
            const QByteArray bytes = read_all(path);
            QCOMPARE(bytes, named<user_export::PreviewView>(*w_->app, "preview")->toPlainText().toUtf8());
            // Comparing with the preview would not catch this, because the preview text could
            // itself end in a line feed.
            QVERIFY(!bytes.endsWith('\n'));
            QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
            // Writing in text mode on Windows would turn each line feed into a carriage return and
            // line feed.
            QVERIFY(!bytes.contains('\r'));
            QCOMPARE(named<QLabel>(*w_->app, "status")->text(), QStringLiteral("Gespeichert: export.out"));
        }
        // The text report ends right after the closing rule: one line end fewer than the
        // preview has lines, each a single line feed.
        choose(named<QComboBox>(*w_->app, "format"), QStringLiteral("Human Readable"));
        w_->dialogs.answers.push_back(dir_.filePath(QStringLiteral("bericht.txt")));
        press_save();
        const QByteArray report = read_all(dir_.filePath(QStringLiteral("bericht.txt")));
        QVERIFY(report.endsWith(QByteArray(90, '=')));
        QCOMPARE(report.count('\n'), qsizetype(named<user_export::PreviewView>(*w_->app, "preview")->lineCount() - 1));
        // UTF-8 without a byte-order mark: the em dash as its three bytes.
        QVERIFY(report.contains("Kontrollziele \xE2\x80\x94 Benutzer: messtrupp2"));
    }

    void saved_csv_keeps_every_digit_of_grid_coordinates() {
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(2);
        choose(named<QComboBox>(*w_->app, "format"), QStringLiteral("CSV"));
        choose(named<QComboBox>(*w_->app, "unit"), QStringLiteral("m"));
        choose(named<QComboBox>(*w_->app, "id_format"), QStringLiteral("ID Standard"));
        const QString path = dir_.filePath(QStringLiteral("landesnetz.csv"));
        w_->dialogs.answers.push_back(path);
        press_save();
        // Stored and exported unit are both m, so the numbers must come out unscaled and
        // unrounded. With six significant digits, 5334123.4567 would shrink to 5.33412e+06.
        QCOMPARE(read_all(path), QByteArray("# Projekt: Landesnetz  [gespeichert: m, export: m, ID: Standard]\n"
                                            "ID;X[m];Y[m];Z[m]\n"
                                            "GP1;691234.5678;5334123.4567;522.0031"));
    }

    void no_project_or_no_preview_is_refused() {
        project_browser(*w_->app).clear_selection();
        press_save();
        // Exactly one box means that the refusal comes before the file dialog, since a save dialog
        // is recorded even when it is cancelled.
        QCOMPARE(w_->dialogs.shown.size(), 1);
        QCOMPARE(w_->dialogs.shown[0].kind, QStringLiteral("warning"));
        QCOMPARE(w_->dialogs.shown[0].title, QStringLiteral("Kein Projekt"));
        QCOMPARE(w_->dialogs.shown[0].text, QStringLiteral("Bitte zuerst ein Projekt auswählen."));
    }

    void failing_write_is_reported_and_keeps_the_old_file() {
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(1);
        // A folder cannot be replaced by a file.
        const QString taken = dir_.filePath(QStringLiteral("ordner.txt"));
        QDir().mkpath(taken);
        w_->dialogs.answers.push_back(taken);
        press_save();
        // The save dialog is recorded first, so the error box is the last entry.
        QCOMPARE(w_->dialogs.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(w_->dialogs.shown.last().title, QStringLiteral("Fehler beim Speichern"));
        // The system's reason, in German.
        QCOMPARE(w_->dialogs.shown.last().text,
                 QDir::toNativeSeparators(taken) +
                     " konnte nicht gespeichert werden: An dieser Stelle liegt ein Ordner");
        // The failure is reported in the box alone.
        QCOMPARE(named<QLabel>(*w_->app, "status")->text(), QStringLiteral("vorher"));

        // A missing folder: nothing is created, the message names the path.
        const QString nowhere = dir_.filePath(QStringLiteral("fehlt/export.txt"));
        w_->dialogs.answers.push_back(nowhere);
        press_save();
        QCOMPARE(w_->dialogs.shown.last().title, QStringLiteral("Fehler beim Speichern"));
        QCOMPARE(w_->dialogs.shown.last().text,
                 QDir::toNativeSeparators(nowhere) +
                     " konnte nicht gespeichert werden: Datei oder Ordner nicht gefunden");
        // Saving must not create the missing parent folder to make the path work.
        QVERIFY(!QFile::exists(nowhere));
    }

    void a_link_at_the_chosen_path_is_replaced_data() {
        QTest::addColumn<QString>("points_to");
        // The two rows cover a link to an existing file and a dangling one.
        QTest::newRow("a file outside") << QStringLiteral("draussen/liste.txt");
        QTest::newRow("nothing") << QStringLiteral("draussen/fehlt.txt");
    }

    void a_link_at_the_chosen_path_is_replaced() {
        QFETCH(QString, points_to);
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(1);
        QDir().mkpath(dir_.filePath(QStringLiteral("draussen")));
        QFile outside(dir_.filePath(QStringLiteral("draussen/liste.txt")));
        QVERIFY(outside.open(QIODevice::WriteOnly));
        outside.write("bleibt");
        outside.close();
        const QString path = dir_.filePath(QStringLiteral("export.txt"));
        // QFile::link fails if the name is taken, and the folder is shared between data rows.
        QFile::remove(path);
        QVERIFY(QFile::link(dir_.filePath(points_to), path));
        w_->dialogs.answers.push_back(path);
        press_save();
        // The export is a file of its own; nothing was written through the link.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(read_all(path), named<user_export::PreviewView>(*w_->app, "preview")->toPlainText().toUtf8());
        // Writing through the link would have overwritten this content.
        QCOMPARE(read_all(dir_.filePath(QStringLiteral("draussen/liste.txt"))), QByteArray("bleibt"));
        // Following the dangling link would have created its target.
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("draussen/fehlt.txt"))));
        QFile::remove(path);
    }

    void saving_twice_overwrites() {
        named<QListWidget>(*w_->app, "projects")->setCurrentRow(1);
        const QString path = dir_.filePath(QStringLiteral("zweimal.csv"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A long old content, so that a file not cut to its new length would show leftover x bytes
        // at the end.
        old.write(QByteArray(100000, 'x'));
        old.close();
        choose(named<QComboBox>(*w_->app, "format"), QStringLiteral("CSV"));
        w_->dialogs.answers.push_back(path);
        press_save();
        QCOMPARE(read_all(path), named<user_export::PreviewView>(*w_->app, "preview")->toPlainText().toUtf8());
    }

    // The first dialog of a session opens in the documents folder, not where the program
    // was started; every later one where the user last chose a place, in either dialog.
    void dialogs_open_where_the_user_last_chose() {
        const QString started_in = QDir::currentPath();
        // Makes the working directory differ from the documents folder, so that a dialog opening
        // in the wrong one of the two is noticed.
        QVERIFY(QDir::setCurrent(dir_.path()));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(!documents.isEmpty() && documents != QDir::currentPath());
        QDir(dir_.path()).mkpath(QStringLiteral("eins"));
        QDir(dir_.path()).mkpath(QStringLiteral("zwei"));
        const QString one = dir_.filePath(QStringLiteral("eins"));
        const QString two = dir_.filePath(QStringLiteral("zwei"));

        press_save();  // cancelled: nothing chosen
        w_->dialogs.answers.push_back(one + QStringLiteral("/a.txt"));
        press_save();
        w_->dialogs.answers.push_back(two);
        QTest::mouseClick(named<QPushButton>(*w_->app, "photos"), Qt::LeftButton);
        press_save();

        QStringList opened;
        for (const auto& shown : w_->dialogs.shown) {
            // Message boxes raised along the way have no place in the list of opened folders.
            if (shown.kind == QLatin1String("save") || shown.kind == QLatin1String("folder")) {
                opened << shown.kind + QLatin1Char(' ') + shown.folder;
            }
        }
        // The working directory belongs to the whole process, and a failing QCOMPARE returns at
        // once, so it is restored before the comparison.
        QDir::setCurrent(started_in);
        // The cancelled first save changes nothing, so the second opens in documents too. Saving
        // eins/a.txt makes the photo dialog open in eins, and choosing zwei there moves the last
        // save to zwei.
        QCOMPARE(opened, (QStringList{"save " + documents, "save " + documents, "folder " + one, "save " + two}));
    }
};

QT_TEST_IN_PROGRAM(SaveTest);
#include "save_test.moc"

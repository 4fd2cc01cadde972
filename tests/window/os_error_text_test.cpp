// The operating system's reasons reach the user in German, however Qt words them.

#include <QtTest>
#include <cerrno>

#include "qt_test_program.h"
#include "core/os_error_text.h"

using user_export::german_file_error;
using user_export::german_os_error;

class OsErrorTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reasons_data() {
        QTest::addColumn<int>("error_number");
        QTest::addColumn<QString>("german");
        // Qt words the first four itself; the others come from the C library.
        QTest::newRow("not found") << ENOENT << "Datei oder Ordner nicht gefunden";
        QTest::newRow("denied") << EACCES << "Zugriff verweigert";
        QTest::newRow("disk full") << ENOSPC << "Kein Speicherplatz mehr";
        QTest::newRow("too many files") << EMFILE << "Zu viele geöffnete Dateien";
        QTest::newRow("not permitted") << EPERM << "Zugriff verweigert";
        QTest::newRow("read-only medium") << EROFS << "Datenträger ist schreibgeschützt";
        QTest::newRow("quota") << EDQUOT << "Speicherkontingent erschöpft";
        QTest::newRow("file too large") << EFBIG << "Datei zu groß";
        QTest::newRow("not a folder") << ENOTDIR << "Ein Teil des Pfades ist kein Ordner";
        QTest::newRow("name too long") << ENAMETOOLONG << "Name zu lang";
        QTest::newRow("disk error") << EIO << "Ein-/Ausgabefehler des Datenträgers";
    }

    void reasons() {
        QFETCH(int, error_number);
        QFETCH(QString, german);
        QCOMPARE(german_os_error(error_number), german);
        // As a file class reports it, with or without a line end.
        QCOMPARE(german_file_error(qt_error_string(error_number)), german);
        QCOMPARE(german_file_error(qt_error_string(error_number) + "\n"), german);
    }

    void save_file_reasons() {
        QCOMPARE(german_file_error(QStringLiteral("Filename refers to a directory")),
                 QStringLiteral("An dieser Stelle liegt ein Ordner"));
        QCOMPARE(german_file_error(QStringLiteral("Existing file /daten/a.jpg is not writable")),
                 QStringLiteral("Zugriff verweigert"));
        // A reason without a German text stays as it is.
        QCOMPARE(german_file_error(QStringLiteral("Etwas anderes")), QStringLiteral("Etwas anderes"));
    }
};

QT_TEST_IN_PROGRAM(OsErrorTextTest);
#include "os_error_text_test.moc"

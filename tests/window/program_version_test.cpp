// Both programs answer --version with their name and the project's version and end,
// the window without opening one: the run has a display platform that cannot start, so
// an application object made before the answer would end the run with an error.

#include <QProcess>
#include <QtTest>

#include "qt_test_program.h"

class ProgramVersionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void answers_version_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        const QString window = QStringLiteral("user_export " PROGRAM_VERSION "\n");
        const QString batch = QStringLiteral("user_export_batch " PROGRAM_VERSION "\n");
        QTest::newRow("window") << QStringLiteral(WINDOW_PATH) << QStringList{"--version"} << window;
        QTest::newRow("window, among Qt's options")
            << QStringLiteral(WINDOW_PATH) << QStringList{"-platform", "kein-display", "--version"} << window;
        QTest::newRow("batch") << QStringLiteral(BATCH_PATH) << QStringList{"--version"} << batch;
        QTest::newRow("batch, after other options")
            << QStringLiteral(BATCH_PATH) << QStringList{"--user", "demo", "--format", "csv", "--version"} << batch;
    }
    void answers_version() {
        QFETCH(QString, program);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("kein-display"));
        // Without settings and password: the answer needs neither.
        env.insert(QStringLiteral("USER_EXPORT_SETTINGS"), QStringLiteral("/nirgends/user_export.ini"));
        env.remove(QStringLiteral("USER_EXPORT_PASSWORD"));
        p.setProcessEnvironment(env);
        p.setStandardInputFile(QProcess::nullDevice());
        p.start(program, args);
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(p.waitForFinished(60000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, qPrintable(err));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), expected);
        QCOMPARE(err, QString());
    }
};

QT_GUILESS_TEST_IN_PROGRAM(ProgramVersionTest);
#include "program_version_test.moc"

// Reading the cloud settings file: what is missing or refused is named with the path.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "qt_test_program.h"
#include "core/settings_file.h"

using namespace user_export;

namespace {

const char* kComplete =
    "; comment\n"
    "[other]\napi_key = wrong\n"
    "[cloud]\n"
    "api_key = AIzaSyA-0123456789abcdefghijklmnopqrstu\n"
    "project_id = demo-project\n"
    "bucket = demo-project.appspot.com\n"
    "account_domain = vermessung.example\n"
    "auth_endpoint = http://127.0.0.1:9099/identitytoolkit.googleapis.com/\n"
    "firestore_endpoint = https://firestore.googleapis.com\n"
    "storage_endpoint = http://localhost:8080\n";

}  // namespace

class SettingsFileTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString write(const QByteArray& content) {
        const QString path = dir_.filePath(QStringLiteral("user_export.ini"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

private Q_SLOTS:
    void complete_file() {
        const LoadedSettings s = load_settings(write(kComplete));
        QVERIFY2(s.problem.isEmpty(), qPrintable(s.problem));
        QVERIFY(s.settings);
        QCOMPARE(QString::fromStdString(s.settings->API_KEY),
                 QStringLiteral("AIzaSyA-0123456789abcdefghijklmnopqrstu"));
        QCOMPARE(QString::fromStdString(s.settings->BUCKET), QStringLiteral("demo-project.appspot.com"));
        // A trailing "/" of an endpoint does not double the one the requests add.
        QCOMPARE(QString::fromStdString(s.settings->AUTH_URL()),
                 QStringLiteral("http://127.0.0.1:9099/identitytoolkit.googleapis.com/v1/"
                                "accounts:signInWithPassword?key=AIzaSyA-0123456789abcdefghijklmnopqrstu"));
        QCOMPARE(
            QString::fromStdString(s.settings->FS_BASE()),
            QStringLiteral("https://firestore.googleapis.com/v1/projects/demo-project/databases/(default)/documents"));
        // Written before the token endpoint was a setting: the secure-token service.
        QCOMPARE(
            QString::fromStdString(s.settings->TOKEN_URL()),
            QStringLiteral("https://securetoken.googleapis.com/v1/token?key=AIzaSyA-0123456789abcdefghijklmnopqrstu"));
    }

    void token_endpoint_follows_the_endpoint_rules() {
        QByteArray content(kComplete);
        content += "token_endpoint = http://127.0.0.1:9099/securetoken.googleapis.com/\n";
        const LoadedSettings local = load_settings(write(content));
        QVERIFY2(local.settings, qPrintable(local.problem));
        QCOMPARE(QString::fromStdString(local.settings->TOKEN_URL()),
                 QStringLiteral("http://127.0.0.1:9099/securetoken.googleapis.com/v1/token?key="
                                "AIzaSyA-0123456789abcdefghijklmnopqrstu"));

        content.replace("http://127.0.0.1:9099/securetoken", "http://tokens.example/securetoken");
        const LoadedSettings remote = load_settings(write(content));
        QVERIFY(!remote.settings);
        QVERIFY2(remote.problem.contains(QStringLiteral("token_endpoint")), qPrintable(remote.problem));
    }

    void missing_file_names_the_path() {
        const LoadedSettings s = load_settings(dir_.filePath(QStringLiteral("nirgends.ini")));
        QVERIFY(!s.settings);
        QVERIFY(s.problem.contains(QStringLiteral("nicht gefunden")));
        QVERIFY(s.problem.contains(QStringLiteral("nirgends.ini")));
    }

    // A missing file names the template to copy, when the template is there to copy.
    void missing_file_names_the_template_data() {
        QTest::addColumn<QString>("template_name");
        QTest::addColumn<bool>("template_exists");
        QTest::addColumn<bool>("named");
        QTest::newRow("template beside the program") << "user_export.ini.example" << true << true;
        QTest::newRow("no template installed") << "fehlt.ini.example" << false << false;
        QTest::newRow("a folder in its place") << "ordner.ini.example" << false << false;
    }
    void missing_file_names_the_template() {
        QFETCH(QString, template_name);
        QFETCH(bool, template_exists);
        QFETCH(bool, named);
        const QString template_path = dir_.filePath(template_name);
        if (template_exists) {
            QFile f(template_path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[cloud]\napi_key =\n");
        } else if (template_name.startsWith(QLatin1String("ordner"))) {
            QVERIFY(QDir().mkpath(template_path));
        }
        const QString missing = dir_.filePath(QStringLiteral("gibt-es-nicht/user_export.ini"));
        const LoadedSettings s = load_settings(missing, template_path);
        QVERIFY(!s.settings);
        QString expected = QStringLiteral("Einstellungsdatei nicht gefunden: ") + missing;
        if (named) expected += QStringLiteral("\nVorlage: ") + template_path;
        QCOMPARE(s.problem, expected);
    }

    // An existing file with gaps is reported as such; the template is no help there.
    void template_not_named_for_a_present_file() {
        const QString template_path = dir_.filePath(QStringLiteral("user_export.ini.example"));
        QFile f(template_path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QByteArray content(kComplete);
        content.replace("bucket = demo-project.appspot.com\n", "");
        const LoadedSettings s = load_settings(write(content), template_path);
        QVERIFY(!s.settings);
        QVERIFY2(!s.problem.contains(QStringLiteral("Vorlage")), qPrintable(s.problem));
    }

    void missing_keys_are_listed() {
        QByteArray content(kComplete);
        content.replace("bucket = demo-project.appspot.com\n", "bucket =\n");
        content.replace("account_domain = vermessung.example\n", "");
        const LoadedSettings s = load_settings(write(content));
        QVERIFY(!s.settings);
        QVERIFY2(s.problem.contains(QStringLiteral("bucket, account_domain")), qPrintable(s.problem));
        QVERIFY(s.problem.contains(QStringLiteral("user_export.ini")));
    }

    void plain_http_only_on_loopback() {
        QByteArray content(kComplete);
        content.replace("https://firestore.googleapis.com", "http://firestore.googleapis.com");
        const LoadedSettings s = load_settings(write(content));
        QVERIFY(!s.settings);
        QVERIFY2(s.problem.contains(QStringLiteral("firestore_endpoint")), qPrintable(s.problem));
    }
};

QT_GUILESS_TEST_IN_PROGRAM(SettingsFileTest);
#include "settings_file_test.moc"

// A third front end, written on the front-end core and the cloud layer alone
// (preview_printer.cpp), against a devserver: it signs in, loads the projects and prints
// one project's preview as the window shows it.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "devserver_process.h"
#include "qstring_printer.h"

namespace third_front_end_test {

using testing_support::DevServerProcess;
using testing_support::json;

// Firestore's REST form wraps a value in an object whose key names the type. A double stays a
// number there, while an integer is written as a string, as in the IDs below.
json number(double d) { return {{"doubleValue", d}}; }

// Halle 3: stored in m, two rows, one of them with GPS and a family.
json halle3() {
    json first = {{"id", {{"integerValue", "131"}}},
                  {"family", {{"stringValue", "tag36h11"}}},
                  {"x", number(12.3456)},
                  {"y", number(4.5)},
                  {"z", number(0.75)},
                  {"lat", number(48.1371234)},
                  {"lon", number(11.5754321)},
                  {"alt", number(519.4)}};
    // This row leaves out Y, family, latitude and longitude altogether, so the printed CSV must
    // show empty fields for them and still keep Z and Alt in their columns.
    json second = {{"id", {{"integerValue", "27"}}}, {"x", number(1.0)}, {"z", number(-0.25)}, {"alt", number(12.5)}};
    json rows = {
        {"arrayValue",
         {{"values", json::array({{{"mapValue", {{"fields", first}}}}, {{"mapValue", {{"fields", second}}}}})}}}};
    return {{"name", "Halle 3"}, {"fields", {{"unit", {{"stringValue", "m"}}}, {"rows", rows}}}};
}

struct Printed {
    int status;
    QString out;
    QString err;
};

class ThirdFrontEnd : public testing::Test {
protected:
    // One server serves the whole suite; the tests only read from it, so their order does not
    // matter. The account is stored under its full address, yet the tests sign in with the bare
    // name, in small letters and in mixed case, and must reach it both ways. "Leer" has neither
    // unit nor rows and has to load beside the full project.
    static void SetUpTestSuite() {
        server = std::make_unique<DevServerProcess>();
        server->add_account("messtrupp2@vermessung.example", "geheim", "uid-printer");
        server->set_projects("uid-printer", json::array({halle3(), {{"name", "Leer"}, {"fields", json::object()}}}));
    }
    // Ends the server with the suite instead of leaving it to the destruction of static objects
    // after main().
    static void TearDownTestSuite() { server.reset(); }

    // The settings file the printer reads, pointing at the devserver.
    QString settings_file() {
        const cloud::CloudSettings s = server->settings();
        const QString path = dir_.filePath(QStringLiteral("user_export.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // This form of arg() fills all eight places in one pass, so a percent sign within a value
        // is not taken for another place. The file is flushed and closed when it goes out of
        // scope, which is before print() starts the printer.
        file.write(QStringLiteral("[cloud]\napi_key = %1\nproject_id = %2\nbucket = %3\naccount_domain = %4\n"
                                  "auth_endpoint = %5\nfirestore_endpoint = %6\nstorage_endpoint = %7\n"
                                  "token_endpoint = %8\n")
                       .arg(QString::fromStdString(s.API_KEY), QString::fromStdString(s.PROJECT_ID),
                            QString::fromStdString(s.BUCKET), QString::fromStdString(s.ACCOUNT_DOMAIN),
                            QString::fromStdString(s.auth_endpoint), QString::fromStdString(s.firestore_endpoint),
                            QString::fromStdString(s.storage_endpoint), QString::fromStdString(s.token_endpoint))
                       .toUtf8());
        return path;
    }

    // Runs the printer once, with the settings file as first argument and user, project, format
    // and unit after it. The password travels in the environment and so stays out of the argument
    // list.
    Printed print(const QString& password, const QStringList& args) {
        QProcess printer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PREVIEW_PASSWORD"), password);
        printer.setProcessEnvironment(env);
        printer.start(QStringLiteral(PREVIEW_PRINTER_PATH), QStringList{settings_file()} + args);
        // The exit code and the complete output are there only after the process has ended.
        EXPECT_TRUE(printer.waitForFinished(60000));
        return {printer.exitCode(), QString::fromUtf8(printer.readAllStandardOutput()),
                QString::fromUtf8(printer.readAllStandardError())};
    }

    static std::unique_ptr<DevServerProcess> server;
    // Made anew for each test, since GoogleTest builds a fresh fixture object, whereas the server
    // is static and shared.
    QTemporaryDir dir_;
};
std::unique_ptr<DevServerProcess> ThirdFrontEnd::server;

TEST_F(ThirdFrontEnd, PrintsTheProjectAsTheWindowPreviewsIt) {
    const Printed csv = print(QStringLiteral("geheim"), {"messtrupp2", "Halle 3", "csv", "mm"});
    EXPECT_EQ(csv.status, 0) << csv.err.toStdString();
    // The first line is the preview's heading, the rest the export itself. X, Y and Z are
    // converted, 12.3456 m to 12345.6 mm, but Alt stays in metres. The family tag36h11 is
    // shortened to 36h11, and each missing value leaves its field empty.
    EXPECT_EQ(csv.out, QStringLiteral("CSV  ·  Einheit: mm  ·  ID: Std\n"
                                      "# Projekt: Halle 3  [gespeichert: m, export: mm, ID: Standard]\n"
                                      "ID;X[mm];Y[mm];Z[mm];Lat;Lon;Alt[m];Fam\n"
                                      "131;12345.6;4500;750;48.1371234;11.5754321;519.4;36h11\n"
                                      "27;1000;;-250;;;12.5;\n"));

    // The report names the user as typed.
    const Printed report = print(QStringLiteral("geheim"), {"MessTrupp2", "Halle 3", "txt", "m"});
    EXPECT_EQ(report.status, 0) << report.err.toStdString();
    EXPECT_TRUE(report.out.startsWith(QStringLiteral("TXT  ·  Einheit: m  ·  ID: Std\n"))) << report.out.toStdString();
    EXPECT_TRUE(report.out.contains(QStringLiteral("Kontrollziele — Benutzer: MessTrupp2\n")));
    EXPECT_TRUE(report.out.contains(QStringLiteral("Projekt    : Halle 3  [m]\n")));
}

TEST_F(ThirdFrontEnd, FailuresInTheProgramsOwnWords) {
    struct Case {
        const char* what;
        const char* password;
        const char* project;
        const char* said;
    };
    // The first case stops at the sign-in, the second gets past it and fails on the project's
    // name.
    const std::vector<Case> cases = {
        {"wrong password", "falsch", "Halle 3", "Benutzername oder Passwort falsch.\n"},
        {"no such project", "geheim", "Halle 9", "Fehler: kein Projekt „Halle 9“\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Printed printed = print(QString::fromUtf8(c.password),
                                      {"messtrupp2", QString::fromUtf8(c.project), "csv", "m"});
        EXPECT_EQ(printed.status, 1);
        // Messages go to the error channel alone, so redirected output holds a preview or nothing.
        EXPECT_EQ(printed.out, QString());
        EXPECT_EQ(printed.err, QString::fromUtf8(c.said));
    }
}

}  // namespace third_front_end_test

// A signed-in window keeps working after its ID token has run out: the strip, the
// download and a later session each renew once. A refused renewal tells the user to
// sign in again where the action reports its errors, instead of "Keine Fotos".
// The devserver's tokens live a few seconds here; renewals are counted in its log.

#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "qt_test_program.h"
#include "window_fixture.h"

using namespace testing_support;

namespace {

constexpr int kLifetimeSeconds = 4;
const QString kExpired = QStringLiteral("Sitzung abgelaufen \u2013 bitte neu anmelden.");

void wait_past_expiry() { QTest::qWait(kLifetimeSeconds * 1000 + 200); }

void choose_row(user_export::App& app, const QString& project) {
    const auto found = named<QListWidget>(app, "projects")->findItems(project, Qt::MatchExactly);
    QVERIFY2(found.size() == 1, qPrintable(project));
    named<QListWidget>(app, "projects")->setCurrentItem(found.first());
    wait_for_loads(app);  // the strip's photos
}

}  // namespace

class SessionRenewalTest : public QObject {
    Q_OBJECT

    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Window> w_;
    QTemporaryDir dir_;

    user_export::App& app() { return *w_->app; }

    // The bodies of the renewal requests, in order.
    QStringList renewals() {
        QStringList out;
        for (const auto& r : backend_->server.requests()) {
            if (r["path"] == "/v1/token") {
                out << QString::fromStdString(testing_support::base64_decode(r["body_base64"]));
            }
        }
        return out;
    }

    QStringList strip_names() {
        QStringList names;
        for (const auto& p : strip_photos(app())) names << p.file_name;
        return names;
    }

    void sign_in_and_wait_past_expiry() {
        sign_in(app(), kUser, kPassword);
        QVERIFY(named<QFrame>(app(), "main_screen")->isVisible());
        QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg"}));
        backend_->server.clear_requests();
        wait_past_expiry();
    }

    void reload_strip() {
        choose_row(app(), QStringLiteral("Leer"));
        choose_row(app(), QStringLiteral("Halle 3"));
    }

private Q_SLOTS:
    void init() {
        backend_ = std::make_unique<Backend>(std::vector<std::string>{"--token-lifetime",
                                                                      std::to_string(kLifetimeSeconds)});
        backend_->add_user(kUser, kUid, kPassword, json::array({halle3_doc(), project_doc("Leer", json::object())}));
        backend_->put_photo(kUid, "Halle 3", "a.jpg", jpeg(200, 150, 1));
        backend_->put_photo(kUid, "Halle 3", "b.jpg", jpeg(200, 150, 2));
        w_ = open_window(*backend_);
    }

    void cleanup() {
        w_.reset();
        backend_.reset();
    }

    void strip_load_after_expiry_renews_once() {
        sign_in_and_wait_past_expiry();
        reload_strip();
        QCOMPARE(named<QLabel>(app(), "photo_count")->text(), QStringLiteral("2 Foto(s)"));
        QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(renewals().size(), 1);
    }

    void download_after_expiry_renews_once() {
        sign_in_and_wait_past_expiry();
        w_->dialogs.answers.push_back(dir_.path());
        QTest::mouseClick(named<QPushButton>(app(), "photos"), Qt::LeftButton);
        const QString fotos = QDir::toNativeSeparators(dir_.filePath(QStringLiteral("fotos")));
        QCOMPARE(named<QLabel>(app(), "status")->text(), "2 Foto(s) gespeichert in: " + fotos);
        QCOMPARE(read_all(dir_.filePath(QStringLiteral("fotos/b.jpg"))), QByteArray::fromStdString(jpeg(200, 150, 2)));
        QCOMPARE(renewals().size(), 1);
    }

    // Each session renews with its own refresh token; sign-out leaves nothing behind.
    void second_sign_in_renews_with_its_own_refresh_token() {
        sign_in_and_wait_past_expiry();
        reload_strip();
        QTest::mouseClick(named<QPushButton>(app(), "sign_out"), Qt::LeftButton);
        QVERIFY(!signed_in_state(app()).session());

        backend_->server.clear_requests();
        sign_in(app(), kUser, kPassword);
        QCOMPARE(named<QLabel>(app(), "status")->text(),
                 QStringLiteral("2 Projekt(e)  ·  2 Kontrollpunkt(e) geladen."));
        QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg"}));
        QVERIFY(renewals().isEmpty());  // a fresh sign-in needs none

        wait_past_expiry();
        reload_strip();
        QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg"}));
        const QStringList second = renewals();
        QCOMPARE(second.size(), 1);
        backend_->server.clear_requests();
        QTest::mouseClick(named<QPushButton>(app(), "sign_out"), Qt::LeftButton);
        sign_in(app(), kUser, kPassword);
        wait_past_expiry();
        reload_strip();
        const QStringList third = renewals();
        QCOMPARE(third.size(), 1);
        QVERIFY2(second.first() != third.first(), qPrintable(second.first()));
    }

    // A disabled account cannot renew: strip and download both say so.
    void refused_renewal_asks_to_sign_in_again() {
        sign_in_and_wait_past_expiry();
        backend_->server.set_disabled(email_of(kUser), true);

        reload_strip();
        QCOMPARE(named<QLabel>(app(), "status")->text(), kExpired);
        QVERIFY2(named<QLabel>(app(), "photo_count")->text() != QStringLiteral("Keine Fotos"),
                 qPrintable(named<QLabel>(app(), "photo_count")->text()));
        QVERIFY(strip_photos(app()).empty());

        w_->dialogs.clear();
        named<QLabel>(app(), "status")->clear();
        w_->dialogs.answers.push_back(dir_.path());
        QTest::mouseClick(named<QPushButton>(app(), "photos"), Qt::LeftButton);
        QCOMPARE(named<QLabel>(app(), "status")->text(), kExpired);
        QCOMPARE(w_->dialogs.shown.size(), 2);  // the folder chooser, then the box
        QCOMPARE(w_->dialogs.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(w_->dialogs.shown.last().title, QStringLiteral("Fehler beim Foto-Export"));
        QCOMPARE(w_->dialogs.shown.last().text, kExpired);
        // Asked once; later actions fail at once.
        QCOMPARE(renewals().size(), 1);
    }

    // A token service that does not answer: the download that needs a new token ends with
    // a message naming the sign-in service, having asked once for all its photos, and no
    // photo is blamed; the next action asks again.
    void hanging_token_service_ends_the_action_once() {
        sign_in(app(), kUser, kPassword);
        QVERIFY(named<QFrame>(app(), "main_screen")->isVisible());
        backend_->server.clear_requests();
        backend_->server.add_fault({{"path", "/v1/token$"}, {"regex", true}, {"delay_ms", 1'000'000'000}});
        backend_->server.add_fault({{"path", "\\.jpg$"}, {"regex", true}, {"status", 401}, {"body", "{}"}});
        const QString target = dir_.filePath(QStringLiteral("ohne-verlaengerung"));
        QVERIFY(QDir().mkpath(target));
        w_->dialogs.answers.push_back(target);
        QTest::mouseClick(named<QPushButton>(app(), "photos"), Qt::LeftButton);
        const QString failed = QStringLiteral(
                                   "Der Anmeldedienst hat die Sitzung nicht verlängert: Zeitüberschreitung: "
                                   "127.0.0.1:%1 hat 30 s lang keine Daten gesendet.")
                                   .arg(backend_->server.port());
        QCOMPARE(named<QLabel>(app(), "status")->text(), "Fehler: " + failed);
        QCOMPARE(w_->dialogs.shown.last().kind, QStringLiteral("error"));
        QCOMPARE(w_->dialogs.shown.last().text, failed);
        QCOMPARE(renewals().size(), 1);
        QVERIFY(!QFileInfo::exists(target + QStringLiteral("/fotos/a.jpg")));

        backend_->server.clear_faults();
        reload_strip();
        QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(renewals().size(), 2);
    }

    // The services refuse a token with 401 before it is due: renewed and asked again.
    void refusal_with_401_is_renewed_and_repeated() {
        sign_in(app(), kUser, kPassword);
        backend_->server.clear_requests();
        backend_->server.add_fault({{"path", "/o$"}, {"regex", true}, {"times", 1}, {"status", 401}, {"body", "{}"}});
        backend_->server.add_fault(
            {{"path", "a\\.jpg$"}, {"regex", true}, {"times", 1}, {"status", 401}, {"body", "{}"}});
        reload_strip();
        QCOMPARE(strip_names(), (QStringList{"a.jpg", "b.jpg"}));
        QCOMPARE(renewals().size(), 2);
    }
};

QT_TEST_IN_PROGRAM(SessionRenewalTest);
#include "session_renewal_test.moc"

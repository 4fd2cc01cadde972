// Signing in and out.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "cloud/cancellation.h"
#include "cloud/sign_in.h"
#include "core/failure_text.h"
#include "window/app.h"
#include "window/service_wait.h"

namespace user_export {
void App::_login() {
    const QString username = _e_user->text();
    const QString password = _e_pass->text();
    if (username.isEmpty()) {
        _set_login_message(QStringLiteral("Bitte Benutzername eingeben."));
        return;
    }
    if (password.isEmpty()) {
        _set_login_message(QStringLiteral("Bitte Passwort eingeben."));
        return;
    }
    if (!_settings.settings) {
        // Nothing is sent without complete settings; the card says what is missing.
        _set_login_message(_settings.problem, LoginMessage::whole);
        return;
    }
    cloud::clear_cancel();
    _set_login_message(QStringLiteral("Bitte warten…"));
    _flush_display();

    cloud::SignIn result;
    try {
        result = while_drawn([&, user = username.toStdString(), pass = password.toStdString()] {
            return cloud::login_firebase(*_settings.settings, user, pass);
        });
    } catch (const cloud::ServiceError& e) {
        // A refusal is the program's own words, with the service's code quoted and
        // bounded: shown whole.
        const bool refusal = dynamic_cast<const cloud::ServiceRefusal*>(&e) != nullptr;
        _set_login_message(sign_in_failure(e), refusal ? LoginMessage::whole : LoginMessage::at_most_three_lines);
        return;
    }

    _uid = QString::fromStdString(result.uid);
    _session = std::make_unique<cloud::Session>(*_settings.settings, std::move(result));
    _username = username;
    _login_frame->hide();
    _main_frame->show();
    _lbl_user->setText(QStringLiteral("Angemeldet als: %1").arg(username));
    _status->setText(QStringLiteral("Lade Projekte…"));
    _flush_display();
    _load_data();
}

void App::_logout() {
    _session.reset();
    _uid.reset();
    _username.reset();
    _projects = shared::ProjectMap{};
    _sel_proj.reset();
    {
        const QSignalBlocker quiet(_lb_proj);
        _lb_proj->clear();
    }
    {
        const QSignalBlocker quiet(_proj_filter);
        _proj_filter->clear();
    }
    _loaded_status.clear();
    _photo_imgs.clear();
    _clear_photo_cells();
    _photo_data.clear();
    _main_frame->hide();
    _set_preview(QString());
    // Nothing of the previous user stays for the next one to see.
    _lbl_proj_info->clear();
    _lbl_info->clear();
    _lbl_photo_count->clear();
    _status->clear();
    _e_pass->clear();
    // The card comes back without the message of the last sign-in ("Bitte warten…").
    _login_err->clear();
    _login_frame->show();
    _login_frame->raise();
    _place_login_card();
}

}  // namespace user_export

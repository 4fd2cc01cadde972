#pragma once
// The sign-in card, centred over the window while nobody is signed in: user name,
// password, "  Anmelden  ", the message line, and "Abbrechen" below it while the
// sign-in waits longer than a second.

#include <QFrame>
#include <QString>

#include "core/settings_file.h"
#include "core/signed_in_state.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace user_export {

class SignInCard : public QFrame {
    Q_OBJECT

public:
    // Placed over `parent`, whose resizing it follows. Without usable settings the
    // message line says what is missing from the start.
    SignInCard(SignedInState& signed_in, const LoadedSettings& settings, QWidget* parent);

    // The sign-in up to the main screen: checks what was typed, asks the sign-in service
    // and, when it agrees, stores who is signed in. False when the user stays signed out;
    // the message line says why.
    bool sign_in();

    // A service's text is cut to three lines; the program's own (the settings file's
    // problems with the paths to look at, a refusal's line with its bounded code) is
    // shown whole.
    enum class Message { at_most_three_lines, whole };
    void set_message(const QString& text, Message shown = Message::at_most_three_lines);

    // Back after sign-out, centred: the user name kept, the password and the message of
    // the last sign-in ("Bitte warten…") gone.
    void come_back();

Q_SIGNALS:
    // "  Anmelden  ", or Return in the password entry.
    void sign_in_requested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_inner();
    void place();

    SignedInState& signed_in_;
    const LoadedSettings& settings_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QPushButton* button_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace user_export

#include "window/sign_in_card.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "cloud/cancellation.h"
#include "cloud/sign_in.h"
#include "core/failure_text.h"
#include "window/elided_text.h"
#include "window/flat_widgets.h"
#include "window/service_wait.h"
#include "window/theme.h"

namespace user_export {
namespace {

constexpr int kCardWidth = 340;
// A service's long reply must not push the entries and the button off the card.
constexpr int kMaxMessageLines = 3;

// A label that wraps at its maximum width. The card's layout asks for its height at the
// width of the whole card row, which is wider; the answer must be the height of the text
// as it is drawn, or a message that just needs a second line shows only its first.
class MessageLine : public QLabel {
public:
    using QLabel::QLabel;
    int heightForWidth(int width) const override { return QLabel::heightForWidth(std::min(width, maximumWidth())); }
};

// The placeholder is Qt's own: it is drawn only while the entry is empty and is never
// its text, so a name or password that happens to read like it is taken as typed.
QLineEdit* entry(QWidget* parent, const QString& name, const QString& placeholder) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    e->setFont(UI_FONT());
    e->setFrame(false);
    return e;
}

QLabel* message_line(QWidget* parent) {
    auto* line = new MessageLine(parent);
    line->setObjectName(QStringLiteral("sign_in_message"));
    line->setTextFormat(Qt::PlainText);  // refusal codes come from the service
    line->setStyleSheet(colours(BG_CARD, DANGER));
    line->setFont(UI_FONT());
    line->setWordWrap(true);
    line->setMaximumWidth(280);  // lines wrap at 280 pixels
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return line;
}

}  // namespace

SignInCard::SignInCard(SignedInState& signed_in, const LoadedSettings& settings, QWidget* parent)
    : QFrame(parent), signed_in_(signed_in), settings_(settings) {
    setObjectName(QStringLiteral("sign_in_card"));
    QVBoxLayout* column = make_bordered(this, BG_CARD);
    column->addWidget(stripe(this, ACCENT, 2));
    column->addWidget(build_inner());

    connect(user_, &QLineEdit::returnPressed, this, [this] { password_->setFocus(Qt::OtherFocusReason); });
    connect(password_, &QLineEdit::returnPressed, this, &SignInCard::sign_in_requested);
    connect(button_, &QPushButton::clicked, this, &SignInCard::sign_in_requested);
    connect(cancel_, &QPushButton::clicked, this, [] { cloud::request_cancel(); });
    add_cancel_button(cancel_);
    parent->installEventFilter(this);

    raise();
    show();
    place();
    if (settings_.settings == std::nullopt) set_message(settings_.problem, Message::whole);
}

QWidget* SignInCard::build_inner() {
    QWidget* inner = plain_area(this, BG_CARD);
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(24, 20, 24, 20);
    col->setSpacing(0);
    col->addWidget(plain_label(inner, QStringLiteral("Kontrollziele  ·  Export"), FG_MAIN, BG_CARD, ui_font(11, true)));
    col->addSpacing(2);
    QLabel* hint = plain_label(inner, QStringLiteral("Bitte mit Benutzername und Passwort anmelden."), FG_SUB, BG_CARD,
                               UI_FONT());
    hint->setWordWrap(true);  // a wider fallback face must not cut it off
    col->addWidget(hint);
    col->addSpacing(14 + 3);
    user_ = entry(inner, QStringLiteral("user"), QStringLiteral("Benutzername"));
    col->addWidget(user_);
    col->addSpacing(3 + 3);
    password_ = entry(inner, QStringLiteral("password"), QStringLiteral("Passwort"));
    password_->setEchoMode(QLineEdit::Password);
    col->addWidget(password_);
    col->addSpacing(3 + 6);
    button_ = new QPushButton(QStringLiteral("  Anmelden  "), inner);
    button_->setObjectName(QStringLiteral("sign_in"));
    button_->setFont(ui_font(9, true));
    col->addWidget(button_);
    col->addSpacing(6);
    message_ = message_line(inner);
    col->addWidget(message_);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), inner);
    cancel_->setObjectName(QStringLiteral("sign_in_cancel"));
    cancel_->hide();
    col->addWidget(cancel_, 0, Qt::AlignLeft);
    return inner;
}

bool SignInCard::sign_in() {
    const QString username = user_->text();
    const QString password = password_->text();
    if (username.isEmpty()) {
        set_message(QStringLiteral("Bitte Benutzername eingeben."));
        return false;
    }
    if (password.isEmpty()) {
        set_message(QStringLiteral("Bitte Passwort eingeben."));
        return false;
    }
    if (!settings_.settings) {
        // Nothing is sent without complete settings; the card says what is missing.
        set_message(settings_.problem, Message::whole);
        return false;
    }
    cloud::clear_cancel();
    set_message(QStringLiteral("Bitte warten…"));
    flush_display();

    cloud::SignIn result;
    try {
        result = while_drawn([&, user = username.toStdString(), pass = password.toStdString()] {
            return cloud::login_firebase(*settings_.settings, user, pass);
        });
    } catch (const cloud::ServiceError& e) {
        // A refusal is the program's own words, with the service's code quoted and
        // bounded: shown whole.
        const bool refusal = dynamic_cast<const cloud::ServiceRefusal*>(&e) != nullptr;
        set_message(sign_in_failure(e), refusal ? Message::whole : Message::at_most_three_lines);
        return false;
    }
    signed_in_.sign_in(std::make_unique<cloud::Session>(*settings_.settings, std::move(result)), username);
    return true;
}

void SignInCard::set_message(const QString& text, Message shown) {
    message_->setText(shown == Message::whole
                          ? text
                          : elided_lines(text, message_->font(), message_->maximumWidth(), kMaxMessageLines));
    place();
}

void SignInCard::come_back() {
    password_->clear();
    message_->clear();
    show();
    raise();
    place();
}

bool SignInCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) place();
    return QFrame::eventFilter(watched, event);
}

void SignInCard::place() {
    QWidget* area = parentWidget();
    // The message line may have just changed its number of lines, the cancel button come
    // or gone; the card's layout keeps the inner area's old height until that area asks anew.
    message_->parentWidget()->layout()->invalidate();
    message_->parentWidget()->updateGeometry();
    const int height = hasHeightForWidth() ? heightForWidth(kCardWidth) : sizeHint().height();
    setGeometry((area->width() - kCardWidth) / 2, (area->height() - height) / 2, kCardWidth, height);
}

}  // namespace user_export

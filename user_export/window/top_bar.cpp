/*
 * Lays out a label, a stretch and a button in one row; the label stays empty until show_user()
 * fills it, and a click on the button leaves as the sign_out_requested signal.
 */
#include "window/top_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "window/flat_widgets.h"
#include "window/theme.h"

namespace user_export {

TopBar::TopBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("top_bar"));
    make_bordered(this, BG_PANEL)->addWidget(stripe(this, ACCENT, 2));
    QHBoxLayout* row = add_row(this, BG_PANEL, 14, 8);
    user_ = plain_label(this, QString(), ACCENT, BG_PANEL, ui_font(9, true));
    user_->setObjectName(QStringLiteral("signed_in_as"));
    row->addWidget(user_);
    // The stretch takes the spare width, which keeps label and button at opposite ends.
    row->addStretch(1);
    auto* sign_out = new QPushButton(QStringLiteral("Abmelden"), this);
    sign_out->setObjectName(QStringLiteral("sign_out"));
    row->addWidget(sign_out);
    connect(sign_out, &QPushButton::clicked, this, &TopBar::sign_out_requested);
}

void TopBar::show_user(const QString& username) { user_->setText(QStringLiteral("Angemeldet als: %1").arg(username)); }

}  // namespace user_export

/*
 * Shows one line of text and keeps its kind in shown_, so a failure or a note can be withdrawn
 * without wiping a line that has replaced it since. Text and kind are set together in show_as; the
 * cancel button is shown and hidden independently of them.
 */
#include "window/status_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "cloud/cancellation.h"
#include "window/flat_widgets.h"
#include "window/service_wait.h"
#include "window/theme.h"

namespace user_export {

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("status_bar"));
    QVBoxLayout* column = make_bordered(this, BG_PANEL);
    line_ = plain_label(this, QString(), FG_SUB, BG_PANEL, UI_FONT());
    line_->setObjectName(QStringLiteral("status"));
    line_->setContentsMargins(14, 4, 14, 4);
    line_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 8, 0);
    row->addWidget(line_, 1);
    cancel_ = new QPushButton(QStringLiteral("Abbrechen"), this);
    cancel_->setObjectName(QStringLiteral("cancel"));
    cancel_->hide();
    row->addWidget(cancel_);
    column->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        // The request is made before the signal, so receivers find it already in place.
        cloud::request_cancel();
        Q_EMIT cancel_clicked();
    });
    add_cancel_button(cancel_);
}

void StatusBar::show_text(const QString& text) { show_line({text, false}); }

void StatusBar::show_line(const StatusLine& line) { show_as(line.text, line.failure ? Shown::failure : Shown::plain); }

void StatusBar::show_failure(const QString& message) { show_line({failure_line(message), true}); }

void StatusBar::clear_failure() {
    if (shown_ == Shown::failure) clear();
}

void StatusBar::show_note(const QString& text) {
    if (text.isEmpty()) {
        // An empty note must not go to show_as, which would wipe a failure or plain line standing
        // there.
        clear_note();
    } else {
        show_as(text, Shown::note);
    }
}

void StatusBar::clear_note() {
    if (shown_ == Shown::note) clear();
}

void StatusBar::show_as(const QString& text, Shown kind) {
    line_->setText(text);
    shown_ = kind;
}

// Also sets the kind back to plain, so a later clear_failure or clear_note finds nothing to
// remove.
void StatusBar::clear() { show_text(QString()); }

void StatusBar::offer_cancel(bool offered) { cancel_->setVisible(offered); }

}  // namespace user_export

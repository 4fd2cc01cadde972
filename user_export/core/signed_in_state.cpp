/*
 * Holds the session, user ID and user name in one optional, so a sign-in sets them and a sign-out
 * drops them in a single step. Each accessor tests that optional first and signed out gives null
 * or an empty text.
 */
#include "core/signed_in_state.h"

#include <stdexcept>

namespace user_export {

SignedInState::SignedInState(QObject* parent) : QObject(parent) {}

SignedInState::~SignedInState() = default;

void SignedInState::sign_in(std::unique_ptr<cloud::Session> session, const QString& username) {
    if (!session) throw std::invalid_argument("sign_in without a session");
    // Read before the session is moved into `Current`, after which the pointer here is null.
    const QString uid = QString::fromStdString(session->uid());
    current_.emplace(Current{std::move(session), uid, username});
    Q_EMIT changed();
}

void SignedInState::sign_out() {
    // Drops only this object's share: a load holding `shared_session()` keeps the session alive.
    current_.reset();
    Q_EMIT changed();
}

bool SignedInState::signed_in() const {
    return current_ && !current_->uid.isEmpty() && !current_->session->current_id_token().empty();
}

cloud::Session* SignedInState::session() const { return current_ ? current_->session.get() : nullptr; }

std::shared_ptr<cloud::Session> SignedInState::shared_session() const { return current_ ? current_->session : nullptr; }

QString SignedInState::uid() const { return current_ ? current_->uid : QString(); }

QString SignedInState::username() const { return current_ ? current_->username : QString(); }

}  // namespace user_export

#pragma once
// Who is signed in: the session, the user ID it was given and the user name as typed.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "cloud/session.h"

namespace user_export {

// The three are present together, from a successful sign-in until sign-out, or absent
// together. The session holds the ID token, renews it when it runs out, and keeps the
// refresh token in memory only: signing out drops it.
class SignedInState : public QObject {
    Q_OBJECT

public:
    explicit SignedInState(QObject* parent = nullptr);
    ~SignedInState() override;

    // Signed in with `session`, whose user ID it takes, under the user name exactly as
    // typed (blanks and capitals kept). Throws std::invalid_argument without a session.
    void sign_in(std::unique_ptr<cloud::Session> session, const QString& username);
    void sign_out();

    // Whether requests can be made: a user ID and an ID token are at hand.
    bool signed_in() const;
    // None while signed out.
    cloud::Session* session() const;
    // The same for a load on a thread of its own, which holds it until it ends, also
    // past a sign-out.
    std::shared_ptr<cloud::Session> shared_session() const;
    // Empty while signed out.
    QString uid() const;
    QString username() const;

Q_SIGNALS:
    void changed();

private:
    struct Current {
        std::shared_ptr<cloud::Session> session;
        QString uid;
        QString username;
    };
    std::optional<Current> current_;
};

}  // namespace user_export

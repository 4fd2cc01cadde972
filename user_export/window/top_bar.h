#pragma once
// The bar along the top of the main screen: who is signed in, and "Abmelden".

#include <QFrame>
#include <QString>

class QLabel;

namespace user_export {

class TopBar : public QFrame {
    Q_OBJECT

public:
    explicit TopBar(QWidget* parent = nullptr);

    // "Angemeldet als: {username}", the name as typed.
    void show_user(const QString& username);

Q_SIGNALS:
    void sign_out_requested();

private:
    QLabel* user_ = nullptr;
};

}  // namespace user_export

#pragma once
// The status line along the bottom of the main screen, with "Abbrechen" beside it while a
// wait for a service lasts longer than a second, or while the project listing arrives.

#include <QFrame>
#include <QString>

#include "core/failure_text.h"

class QLabel;
class QPushButton;

namespace user_export {

class StatusBar : public QFrame {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);

    void show_text(const QString& text);
    void show_line(const StatusLine& line);
    // "Fehler: {message}"
    void show_failure(const QString& message);
    // Takes a failure's line away: it says nothing about what the user chose since.
    // Any other line stays.
    void clear_failure();
    void clear();
    // "Abbrechen" shown while a load goes on without a wait, such as the project listing.
    void offer_cancel(bool offered);

Q_SIGNALS:
    // "Abbrechen" was clicked; every transfer has been asked to stop already.
    void cancel_clicked();

private:
    QLabel* line_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool failure_shown_ = false;
};

}  // namespace user_export

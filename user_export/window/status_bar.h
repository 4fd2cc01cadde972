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
    // A note on the view shown (the site plan's points without a position or far from the
    // rest); an empty one takes the note away.
    void show_note(const QString& text);
    // Takes the note away when the line shows it; any other line stays.
    void clear_note();
    void clear();
    // "Abbrechen" shown while a load goes on without a wait, such as the project listing.
    void offer_cancel(bool offered);

Q_SIGNALS:
    // "Abbrechen" was clicked; every transfer has been asked to stop already.
    void cancel_clicked();

private:
    enum class Shown { plain, failure, note };
    void show_as(const QString& text, Shown kind);

    QLabel* line_ = nullptr;
    QPushButton* cancel_ = nullptr;
    Shown shown_ = Shown::plain;
};

}  // namespace user_export

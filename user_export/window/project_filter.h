#pragma once
// Narrowing the project list to the names that contain a typed text.

#include <QString>

class QListWidget;

namespace user_export {

// Hides every line of `list` whose text does not contain `text`, ignoring case, and
// shows the others; an empty text shows all. Returns the number of lines shown.
int show_matching(QListWidget* list, const QString& text);

// The status line while the list is narrowed: "{shown} von {total} Projekt(e)".
QString filtered_count_text(int shown, int total);

}  // namespace user_export

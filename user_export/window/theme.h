#pragma once
// The one flat, dark look of the program: colours, fonts and the style sheet built from them.

#include <QFont>
#include <QString>

class QWidget;

namespace user_export {

inline const QString BG_BASE = "#141414";
inline const QString BG_CARD = "#1c1c1c";
inline const QString BG_PANEL = "#252525";
inline const QString BG_INPUT = "#2e2e2e";
inline const QString BG_CODE = "#1e1e1e";
inline const QString FG_MAIN = "#d4d4d4";
inline const QString FG_SUB = "#6a6a6a";
inline const QString FG_LABEL = "#9a9a9a";
inline const QString ACCENT = "#0d9488";
inline const QString ACCENT_HV = "#14b8a6";
inline const QString DANGER = "#e05252";
inline const QString BORDER = "#3a3a3a";
inline const QString BUTTON_TEXT = "#ffffff";
inline const QString SELECTED_TEXT = "#fff";
inline const QString PREVIEW_TEXT = "#c8c8b8";

// "Segoe UI" at `points`, falling back to the system's sans-serif face.
QFont ui_font(int points, bool bold = false);
inline QFont UI_FONT() { return ui_font(9); }
// "Consolas" 10, falling back to the system's fixed-pitch face so the report's columns
// stay aligned on every system.
QFont MONO_FONT();

// Loads Qt's own German texts (standard buttons, file and folder dialogs) whatever the
// system's language; once per run. False when they are not installed.
bool install_qt_translations();

// The application-wide style sheet: drop-downs, buttons, scroll bars, entries, lists.
QString build_style_sheet();

// Background and text colour as style-sheet declarations.
QString colours(const QString& background, const QString& foreground = QString());

// Gives `widget` alone (not its children) this background and text colour.
void paint(QWidget* widget, const QString& background, const QString& foreground = QString());

}  // namespace user_export

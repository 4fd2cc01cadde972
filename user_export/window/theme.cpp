/*
 * Turns the header's colour constants into one application-wide style sheet and into small sheets
 * for single widgets, and supplies the fonts and Qt's German texts. The big sheet is a template
 * whose named markers, such as %ACCENT%, are swapped for the constants at the end, so a colour is
 * changed in the header rather than in the rules. paint() gets its declarations from colours() and
 * sets them on one widget, where they take precedence over the application's sheet.
 */
#include "window/theme.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QStringList>
#include <QTranslator>
#include <QWidget>

// The arrow images live in a resource of this static library; it must be registered
// explicitly or the linker may drop it.
static void register_theme_resources() { Q_INIT_RESOURCE(icons); }

namespace user_export {

QFont ui_font(int points, bool bold) {
    QFont f(QStringLiteral("Segoe UI"), points, bold ? QFont::Bold : QFont::Normal);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

// Needs an existing QGuiApplication, because it asks QFontDatabase for the system's fixed font.
QFont MONO_FONT() {
    QFont f;
    // Qt tries the families in this order, so a machine without Consolas gets its own configured
    // fixed font before the last name is considered.
    f.setFamilies({QStringLiteral("Consolas"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family(),
                   QStringLiteral("DejaVu Sans Mono")});
    f.setPointSize(10);
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

// The flag records success only. A call before the application object exists, or one that finds no
// file, returns false and leaves it unset, so a later call tries again; after a success no second
// translator is installed.
bool install_qt_translations() {
    static bool installed = false;
    if (installed || QCoreApplication::instance() == nullptr) return installed;
    // Qt keeps only a pointer to an installed translator, so it must outlive this function; as its
    // parent, the application deletes it.
    auto* translator = new QTranslator(QCoreApplication::instance());
    // Nothing is installed yet at this point, so a translator that failed to load can be deleted
    // at once.
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    installed = QCoreApplication::installTranslator(translator);
    return installed;
}

// With "#141414" and "#d4d4d4" this gives "background-color: #141414; color: #d4d4d4;". An empty
// foreground leaves out the second declaration, so the text colour is decided by other rules.
QString colours(const QString& background, const QString& foreground) {
    QString s = QStringLiteral("background-color: %1;").arg(background);
    if (!foreground.isEmpty()) s += QStringLiteral(" color: %1;").arg(foreground);
    return s;
}

// Replaces any style sheet the widget had, so a second call does not add to the first. The
// selector holds the object name of this moment: after a rename the sheet would still ask for the
// old one.
void paint(QWidget* widget, const QString& background, const QString& foreground) {
    // A selector keeps the colours from reaching the widget's children.
    if (widget->objectName().isEmpty()) widget->setObjectName(QStringLiteral("painted"));
    // Without this attribute a plain QWidget subclass does not draw the background its style sheet
    // names.
    widget->setAttribute(Qt::WA_StyledBackground, true);
    // One arg() call fills both places in a single pass, so a "%2" inside the object name is not
    // taken for a marker.
    widget->setStyleSheet(
        QStringLiteral("QWidget#%1 { %2 }").arg(widget->objectName(), colours(background, foreground)));
}

// Every rule of the look in one sheet (long: a style sheet, not logic).
QString build_style_sheet() {
    // The arrow images must be registered before the sheet's url(:/arrows/...) entries are
    // resolved. Rule order matters below: between selectors of equal weight the later wins, so
    // QListWidget, placed after QAbstractItemView, loses the border given there. The closing
    // percent sign keeps the replacement of %ACCENT% from hitting %ACCENT_HV%. A new marker needs
    // its own replace() call, or it stays in the sheet as text.
    register_theme_resources();
    // Object names select the few widgets whose look differs from their kind's. Every
    // list, also those of Qt's file dialogs and completers, and every popup menu draws on
    // the dark background: the light text on a light platform background could not be
    // read. Disabled entries are dimmed.
    return QStringLiteral(R"(
QWidget { color: %FG_MAIN%; }
QMainWindow, QDialog { background-color: %BG_BASE%; }
QToolTip { background-color: %BG_PANEL%; color: %FG_MAIN%; border: 1px solid %BORDER%; }

QPushButton {
  background-color: %ACCENT%; color: %BUTTON_TEXT%; font-weight: bold;
  border: 0px; padding: 6px 10px;
}
QPushButton:hover { background-color: %ACCENT_HV%; }
QPushButton:disabled { background-color: %BG_INPUT%; color: %FG_SUB%; }

QComboBox {
  background-color: %BG_INPUT%; color: %FG_MAIN%; border: 1px solid %BORDER%;
  padding: 3px 4px 3px 6px; selection-background-color: %ACCENT%;
}
QComboBox:disabled { background-color: %BG_INPUT%; color: %FG_SUB%; }
QComboBox::drop-down { border: 0px; width: 18px; subcontrol-origin: border; subcontrol-position: top right; }
QComboBox::down-arrow { image: url(:/arrows/down.png); width: 9px; height: 9px; }
QComboBox QAbstractItemView {
  background-color: %BG_INPUT%; color: %FG_MAIN%; border: 1px solid %BORDER%;
  selection-background-color: %ACCENT%; selection-color: %SELECTED_TEXT%; outline: 0px;
}

QLineEdit {
  background-color: %BG_INPUT%; color: %FG_MAIN%; border: 1px solid %BORDER%;
  padding: 5px 8px; selection-background-color: %ACCENT%;
  lineedit-password-character: 42;
}
QLineEdit:focus { border: 1px solid %ACCENT%; }
QLineEdit:disabled { color: %FG_SUB%; }

QAbstractItemView {
  background-color: %BG_INPUT%; color: %FG_MAIN%; alternate-background-color: %BG_PANEL%;
  border: 1px solid %BORDER%; selection-background-color: %ACCENT%; selection-color: %SELECTED_TEXT%;
}
QAbstractItemView:disabled { color: %FG_SUB%; }
QHeaderView::section { background-color: %BG_PANEL%; color: %FG_LABEL%; border: 0px; padding: 3px 6px; }

QListWidget {
  background-color: %BG_INPUT%; color: %FG_MAIN%; border: 0px; outline: 0px;
}
QListWidget::item:selected { background-color: %ACCENT%; color: %SELECTED_TEXT%; }
QListWidget::item:focus { border: 0px; }

#preview {
  background-color: %BG_CODE%; color: %PREVIEW_TEXT%; border: 0px; padding: 12px 16px;
  selection-background-color: %ACCENT%; selection-color: %SELECTED_TEXT%;
}

QScrollArea#photo_canvas { background-color: %BG_CODE%; border: 0px; }
QWidget#photo_inner { background-color: %BG_CODE%; }

QSplitter { background-color: %BG_BASE%; }
QSplitter::handle { background-color: %BG_BASE%; }

QScrollBar:vertical { background: %BG_CODE%; width: 14px; margin: 14px 0px 14px 0px; border: 0px; }
QScrollBar:horizontal { background: %BG_CODE%; height: 14px; margin: 0px 14px 0px 14px; border: 0px; }
QScrollBar::handle { background: %BG_PANEL%; border: 0px; }
QScrollBar::handle:vertical { min-height: 20px; }
QScrollBar::handle:horizontal { min-width: 20px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollBar::add-line, QScrollBar::sub-line { background: %BG_PANEL%; border: 0px; }
QScrollBar::add-line:vertical { height: 14px; subcontrol-position: bottom; subcontrol-origin: margin; }
QScrollBar::sub-line:vertical { height: 14px; subcontrol-position: top; subcontrol-origin: margin; }
QScrollBar::add-line:horizontal { width: 14px; subcontrol-position: right; subcontrol-origin: margin; }
QScrollBar::sub-line:horizontal { width: 14px; subcontrol-position: left; subcontrol-origin: margin; }
QScrollBar::up-arrow { image: url(:/arrows/up.png); width: 9px; height: 9px; }
QScrollBar::down-arrow { image: url(:/arrows/down.png); width: 9px; height: 9px; }
QScrollBar::left-arrow { image: url(:/arrows/left.png); width: 9px; height: 9px; }
QScrollBar::right-arrow { image: url(:/arrows/right.png); width: 9px; height: 9px; }

QMessageBox { background-color: %BG_CARD%; }
QMessageBox QLabel { color: %FG_MAIN%; }

QMenu { background-color: %BG_PANEL%; color: %FG_MAIN%; border: 1px solid %BORDER%; padding: 2px 0px; }
QMenu::item { background-color: transparent; padding: 4px 24px 4px 16px; }
QMenu::item:selected { background-color: %ACCENT%; color: %SELECTED_TEXT%; }
QMenu::item:disabled { color: %FG_SUB%; }
QMenu::item:disabled:selected { background-color: %BG_INPUT%; color: %FG_SUB%; }
QMenu::separator { height: 1px; background-color: %BORDER%; margin: 3px 8px; }

QFileDialog { background-color: %BG_CARD%; }
QToolButton { background-color: %BG_INPUT%; color: %FG_MAIN%; border: 1px solid %BORDER%; padding: 2px; }
QToolButton:hover { border: 1px solid %ACCENT%; }
QToolButton:disabled { background-color: %BG_CARD%; color: %FG_SUB%; }
QCheckBox, QRadioButton { color: %FG_MAIN%; }
QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled { color: %FG_SUB%; }
)")
        .replace(QStringLiteral("%BG_BASE%"), BG_BASE)
        .replace(QStringLiteral("%BG_CARD%"), BG_CARD)
        .replace(QStringLiteral("%BG_PANEL%"), BG_PANEL)
        .replace(QStringLiteral("%BG_INPUT%"), BG_INPUT)
        .replace(QStringLiteral("%BG_CODE%"), BG_CODE)
        .replace(QStringLiteral("%FG_MAIN%"), FG_MAIN)
        .replace(QStringLiteral("%FG_SUB%"), FG_SUB)
        .replace(QStringLiteral("%FG_LABEL%"), FG_LABEL)
        .replace(QStringLiteral("%ACCENT_HV%"), ACCENT_HV)
        .replace(QStringLiteral("%ACCENT%"), ACCENT)
        .replace(QStringLiteral("%BORDER%"), BORDER)
        .replace(QStringLiteral("%BUTTON_TEXT%"), BUTTON_TEXT)
        .replace(QStringLiteral("%SELECTED_TEXT%"), SELECTED_TEXT)
        .replace(QStringLiteral("%PREVIEW_TEXT%"), PREVIEW_TEXT);
}

}  // namespace user_export

/*
 * Turns modal Qt boxes and dialogs into plain return values: a cancelled or empty choice comes
 * back as nullopt, anything else as a path, with the index of a file type where one is asked for.
 * The save dialogs share one set-up and run through exec, so the caller waits until they close.
 * The index comes from the path's extension in the base class and from the selected filter in the
 * native one, and is 0 when nothing matches.
 */
#include "window/dialogs.h"

#include "window/elided_text.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <algorithm>

namespace user_export {

namespace {

// Message texts carry names and messages from outside: shown as plain text, never as
// markup (the static QMessageBox helpers guess the format from the text).
void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    // Called without a limit, elided_characters cuts at kMaxBoxCharacters; the title is passed on
    // whole.
    QMessageBox box(icon, title, elided_characters(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Keeps the order of `types`, so a filter's place in this list is also its place there; the native
// save_file_of_type relies on that to turn a filter back into an index. "Textdateien" with "*.txt"
// gives "Textdateien (*.txt)".
QStringList name_filters(const QList<FileType>& types) {
    QStringList filters;
    // Both values go into one arg call, so a "%2" inside a label is left as it is.
    for (const FileType& t : types) filters << QStringLiteral("%1 (%2)").arg(t.label, t.pattern);
    return filters;
}

// "*.svg" -> "svg"
QString suffix_of(const QString& pattern) {
    // A pattern of any other form gives an empty string, meaning no suffix.
    return pattern.startsWith(QStringLiteral("*.")) ? pattern.mid(2) : QString();
}

// A save dialog offering `types`, opened at `proposed_name`.
void set_up_save_dialog(QFileDialog& dialog, const QString& proposed_name, const QString& default_suffix,
                        const QList<FileType>& types) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog appends this to a name typed without an extension.
    dialog.setDefaultSuffix(default_suffix.startsWith('.') ? default_suffix.mid(1) : default_suffix);
    dialog.setNameFilters(name_filters(types));
    dialog.selectFile(proposed_name);
}

}  // namespace

std::optional<ChosenFile> Dialogs::save_file_of_type(QWidget* parent, const QString& title, const QString& start_folder,
                                                     const QString& proposed_name, const QString& default_suffix,
                                                     const QList<FileType>& types) {
    const std::optional<QString> path = save_file(parent, title, start_folder, proposed_name, default_suffix, types);
    if (!path) return std::nullopt;
    // Type 0 stands unless a pattern matches; when two types share an extension, the earlier one
    // wins.
    ChosenFile chosen{*path, 0};
    for (int i = 0; i < types.size(); ++i) {
        const QString suffix = suffix_of(types[i].pattern);
        // Compares only what follows the path's last dot, ignoring case: "plan.SVG" matches
        // "*.svg". Without the check for empty, a path with no extension would match a pattern
        // that yields no suffix.
        if (!suffix.isEmpty() && QFileInfo(*path).suffix().compare(suffix, Qt::CaseInsensitive) == 0) {
            chosen.type = i;
            break;
        }
    }
    return chosen;
}

void NativeDialogs::warning(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Warning, title, text);
}

void NativeDialogs::information(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Information, title, text);
}

void NativeDialogs::error(QWidget* parent, const QString& title, const QString& text) {
    show_box(parent, QMessageBox::Critical, title, text);
}

std::optional<QString> NativeDialogs::save_file(QWidget* parent, const QString& title, const QString& start_folder,
                                                const QString& proposed_name, const QString& default_suffix,
                                                const QList<FileType>& types) {
    QFileDialog dialog(parent, title, start_folder);
    set_up_save_dialog(dialog, proposed_name, default_suffix, types);
    // An accepted dialog with nothing selected counts as cancelled, so first() below never meets
    // an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<ChosenFile> NativeDialogs::save_file_of_type(QWidget* parent, const QString& title,
                                                           const QString& start_folder, const QString& proposed_name,
                                                           const QString& default_suffix,
                                                           const QList<FileType>& types) {
    QFileDialog dialog(parent, title, start_folder);
    set_up_save_dialog(dialog, proposed_name, default_suffix, types);
    // A name typed without an extension gets the one of the type chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &types](const QString& filter) {
        // The signal carries the filter's text, not its index, so the text is looked up in a list
        // built the same way. An unknown text leaves the default suffix unchanged.
        const qsizetype type = name_filters(types).indexOf(filter);
        if (type >= 0) dialog.setDefaultSuffix(suffix_of(types[type].pattern));
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const qsizetype type = name_filters(types).indexOf(dialog.selectedNameFilter());
    // The selected filter decides, not the typed extension: "plan.png" saved under the second
    // filter "*.svg" gives type 1. A filter that is not found gives -1, which max raises to 0.
    return ChosenFile{dialog.selectedFiles().first(), int(std::max<qsizetype>(type, 0))};
}

std::optional<QString> NativeDialogs::choose_folder(QWidget* parent, const QString& title,
                                                    const QString& start_folder) {
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start_folder);
    // Qt returns an empty string when the user cancels.
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

}  // namespace user_export

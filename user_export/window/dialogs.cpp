#include "window/dialogs.h"

#include "window/elided_text.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

namespace user_export {

namespace {

// Message texts carry names and messages from outside: shown as plain text, never as
// markup (the static QMessageBox helpers guess the format from the text).
void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, elided_characters(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace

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
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog appends this to a name typed without an extension.
    dialog.setDefaultSuffix(default_suffix.startsWith('.') ? default_suffix.mid(1) : default_suffix);
    QStringList filters;
    for (const FileType& t : types) filters << QStringLiteral("%1 (%2)").arg(t.label, t.pattern);
    dialog.setNameFilters(filters);
    dialog.selectFile(proposed_name);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> NativeDialogs::choose_folder(QWidget* parent, const QString& title,
                                                    const QString& start_folder) {
    const QString folder = QFileDialog::getExistingDirectory(parent, title, start_folder);
    if (folder.isEmpty()) return std::nullopt;
    return folder;
}

}  // namespace user_export

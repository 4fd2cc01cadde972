#pragma once
// Every message box and file dialog of the window goes through this seam, so that
// tests can answer them without a display.

#include <QList>
#include <QString>
#include <optional>

class QWidget;

namespace user_export {

struct FileType {
    QString label;    // "Textdateien"
    QString pattern;  // "*.txt"
};

// A file picked in a save dialog, and the file type picked with it: its place in the
// types the dialog offered.
struct ChosenFile {
    QString path;
    int type = 0;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void warning(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void error(QWidget* parent, const QString& title, const QString& text) = 0;
    // The chosen path, or none when the user cancelled. Both dialogs open in `start_folder`.
    virtual std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& start_folder,
                                             const QString& proposed_name, const QString& default_suffix,
                                             const QList<FileType>& types) = 0;
    // The same for a file that can be written in several types, the first the default:
    // also which type the user chose. Without a dialog of its own, the type whose pattern
    // the path's extension matches, or else the first.
    virtual std::optional<ChosenFile> save_file_of_type(QWidget* parent, const QString& title,
                                                        const QString& start_folder, const QString& proposed_name,
                                                        const QString& default_suffix, const QList<FileType>& types);
    virtual std::optional<QString> choose_folder(QWidget* parent, const QString& title,
                                                 const QString& start_folder) = 0;
};

// The platform's own boxes and dialogs.
class NativeDialogs final : public Dialogs {
public:
    void warning(QWidget* parent, const QString& title, const QString& text) override;
    void information(QWidget* parent, const QString& title, const QString& text) override;
    void error(QWidget* parent, const QString& title, const QString& text) override;
    std::optional<QString> save_file(QWidget* parent, const QString& title, const QString& start_folder,
                                     const QString& proposed_name, const QString& default_suffix,
                                     const QList<FileType>& types) override;
    std::optional<ChosenFile> save_file_of_type(QWidget* parent, const QString& title, const QString& start_folder,
                                                const QString& proposed_name, const QString& default_suffix,
                                                const QList<FileType>& types) override;
    std::optional<QString> choose_folder(QWidget* parent, const QString& title, const QString& start_folder) override;
};

}  // namespace user_export

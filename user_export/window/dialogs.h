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
    std::optional<QString> choose_folder(QWidget* parent, const QString& title, const QString& start_folder) override;
};

}  // namespace user_export

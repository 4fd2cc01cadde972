#pragma once
// Answers the window's dialogs from a script and records every box it was asked to show.

#include <QList>
#include <QString>
#include <deque>
#include <optional>

#include "window/dialogs.h"

namespace user_export::testing {

struct Shown {
    QString kind;  // "warning", "information", "error", "save", "folder"
    QString title;
    QString text;   // message text, or the proposed file name of a save dialog
    QString extra;  // save dialog: default suffix and file types
};

class ScriptedDialogs final : public Dialogs {
public:
    void warning(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({QStringLiteral("warning"), title, text, {}});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({QStringLiteral("information"), title, text, {}});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({QStringLiteral("error"), title, text, {}});
    }
    std::optional<QString> save_file(QWidget*, const QString& title, const QString& proposed_name,
                                     const QString& default_suffix, const QList<FileType>& types) override {
        QString extra = default_suffix;
        for (const FileType& t : types) extra += QStringLiteral("|%1 %2").arg(t.label, t.pattern);
        shown.push_back({QStringLiteral("save"), title, proposed_name, extra});
        return next_answer();
    }
    std::optional<QString> choose_folder(QWidget*, const QString& title) override {
        shown.push_back({QStringLiteral("folder"), title, {}, {}});
        return next_answer();
    }

    // Answers for the next save or folder dialogs; none left means the user cancels.
    std::deque<std::optional<QString>> answers;
    QList<Shown> shown;

    void clear() { shown.clear(); }

private:
    std::optional<QString> next_answer() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace user_export::testing

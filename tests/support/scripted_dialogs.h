#pragma once
// Answers the window's dialogs from a script and records every box it was asked to show.

#include <QList>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

#include "window/dialogs.h"

namespace testing_support {

struct Shown {
    QString kind;  // "warning", "information", "error", "save", "folder"
    QString title;
    QString text;    // message text, or the proposed file name of a save dialog
    QString extra;   // save dialog: default suffix and file types
    QString folder;  // save and folder dialogs: the folder they open in
};

class ScriptedDialogs final : public user_export::Dialogs {
public:
    void warning(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("warning"), title, text, {}, {}});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("information"), title, text, {}, {}});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        record({QStringLiteral("error"), title, text, {}, {}});
    }
    std::optional<QString> save_file(QWidget*, const QString& title, const QString& start_folder,
                                     const QString& proposed_name, const QString& default_suffix,
                                     const QList<user_export::FileType>& types) override {
        QString extra = default_suffix;
        for (const user_export::FileType& t : types) extra += QStringLiteral("|%1 %2").arg(t.label, t.pattern);
        record({QStringLiteral("save"), title, proposed_name, extra, start_folder});
        return next_answer();
    }
    std::optional<user_export::ChosenFile> save_file_of_type(QWidget* parent, const QString& title,
                                                             const QString& start_folder, const QString& proposed_name,
                                                             const QString& default_suffix,
                                                             const QList<user_export::FileType>& types) override {
        const std::optional<QString> path = save_file(parent, title, start_folder, proposed_name, default_suffix,
                                                      types);
        int type = 0;
        if (!chosen_types.empty()) {
            type = chosen_types.front();
            chosen_types.pop_front();
        }
        if (!path) return std::nullopt;
        return user_export::ChosenFile{*path, type};
    }
    std::optional<QString> choose_folder(QWidget*, const QString& title, const QString& start_folder) override {
        record({QStringLiteral("folder"), title, {}, {}, start_folder});
        return next_answer();
    }

    // Answers for the next save or folder dialogs; none left means the user cancels.
    std::deque<std::optional<QString>> answers;
    // The file types chosen in the next dialogs that offer a choice (their places in the
    // types offered); none left means the first, the default.
    std::deque<int> chosen_types;
    QList<Shown> shown;
    // Called as each box or dialog opens, to look at the window behind it.
    std::function<void(const Shown&)> on_shown;

    void clear() { shown.clear(); }

private:
    void record(const Shown& box) {
        shown.push_back(box);
        if (on_shown) on_shown(box);
    }
    std::optional<QString> next_answer() {
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.pop_front();
        return a;
    }
};

}  // namespace testing_support

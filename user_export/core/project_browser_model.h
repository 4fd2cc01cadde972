#pragma once
// The signed-in user's projects as the project panel offers them, and the export choice
// of the control bar.

#include <QObject>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "core/export_choice.h"
#include "shared/records.h"

namespace user_export {

// Every project name in code point order (capitals first, umlauts after z), narrowed by a
// filter, one of them chosen. Projects may come in batches, as the pages of a listing
// arrive: each name takes its place in the order and the chosen project stays chosen.
// The export choice stays from one sign-in to the next.
class ProjectBrowserModel : public QObject {
    Q_OBJECT

public:
    explicit ProjectBrowserModel(QObject* parent = nullptr);

    // The projects of a load, in place of those before. The chosen project stays chosen
    // while it is among them; otherwise the first is chosen, or none when there are none.
    // The filter stays.
    void set_projects(shared::ProjectMap projects);
    // More projects: a name seen before keeps its place and gets the new record. The
    // chosen project stays chosen, and none stays none. The records are moved in.
    void add_projects(shared::ProjectMap more);
    // Signed out: no projects, none chosen, no filter. The export choice stays.
    void clear();

    const shared::ProjectMap& projects() const { return projects_; }
    int count() const { return static_cast<int>(names_.size()); }
    QString name_at(int row) const;
    // The row of `name`; -1 when it is not listed.
    int row_of(const QString& name) const;

    // The chosen project: a listed name. It stays when the list's own selection is
    // emptied; only the choice of another project, a load without it, or sign-out
    // change it.
    void select(const QString& name);
    void clear_selection();
    const std::optional<QString>& selected() const { return selected_; }
    int selected_row() const;
    // The chosen project's record; none without a choice or when it is not loaded.
    const shared::ProjectRecord* selected_record() const;

    // Narrows the list to the names containing `text`, in any letter case; the empty
    // text shows all. The chosen project stays chosen, also when it is not shown.
    void set_filter(const QString& text);
    const QString& filter() const { return filter_; }
    bool shown(int row) const;
    int shown_count() const { return shown_count_; }
    // The status line about the list: after a load the totals, while narrowed how many of
    // all are shown; empty before the first load.
    QString list_status() const;

    const ExportChoice& choice() const { return choice_; }
    void set_choice(const ExportChoice& choice) { choice_ = choice; }

Q_SIGNALS:
    // The list is new as a whole: names, what is shown, the chosen row.
    void names_reset();
    // A name came at `row`; the rows from there on moved down by one.
    void name_inserted(int row);
    // Which rows are shown changed.
    void filter_changed();

private:
    bool matches(const QString& name) const;
    void keep_or_choose_first();

    shared::ProjectMap projects_;
    std::vector<std::string> names_;  // UTF-8, whose byte order is code point order
    std::vector<QString> texts_;      // the same names as the list shows them
    std::vector<char> shown_;         // one flag per row
    int shown_count_ = 0;
    std::optional<QString> selected_;
    QString filter_;
    bool loaded_ = false;
    ExportChoice choice_;
};

}  // namespace user_export

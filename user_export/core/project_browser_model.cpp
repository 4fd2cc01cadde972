/*
 * Keeps a sorted list of project names in step with the map of their records and tells the list
 * view what changed. `names_`, `texts_` and `shown_` run in parallel, one entry per row, so
 * whatever adds or removes a row must touch all three and `shown_count_`. A whole load rebuilds
 * them and may move the choice; a batch inserts row by row and leaves the choice alone. Signals go
 * out once the state they report is in place, so a slot can query the model at once.
 */
#include "core/project_browser_model.h"

#include <algorithm>
#include <utility>

#include "core/project_summary.h"

namespace user_export {

ProjectBrowserModel::ProjectBrowserModel(QObject* parent) : QObject(parent) {}

void ProjectBrowserModel::set_projects(shared::ProjectMap projects) {
    projects_ = std::move(projects);
    names_ = listed_project_names(projects_);
    texts_.clear();
    shown_.clear();
    shown_count_ = 0;
    for (const std::string& name : names_) {
        texts_.push_back(QString::fromStdString(name));
        // Stored as exactly 1 or 0, because the flags are added up into `shown_count_`.
        shown_.push_back(matches(texts_.back()) ? 1 : 0);
        shown_count_ += shown_.back();
    }
    loaded_ = true;
    // Needs the rebuilt names, as it looks the old choice up among them.
    keep_or_choose_first();
    Q_EMIT names_reset();
}

void ProjectBrowserModel::add_projects(shared::ProjectMap more) {
    // Even an empty batch counts as a load, so an unfiltered status line then gives totals of zero
    // instead of staying empty.
    loaded_ = true;
    for (const auto& [name, record] : more) {
        // Asked before the record goes in, since afterwards the name would be found in any case.
        const bool known = projects_.find(name) != nullptr;
        // Not copied: a batch may hold most of a large account.
        projects_.insert_or_assign(name, std::move(*more.find(name)));
        if (known) continue;
        const auto at = std::lower_bound(names_.begin(), names_.end(), name);
        // Kept as an index because the insertion invalidates `at`. With A and C listed, a new B
        // stops at C, gets row 1 and moves C to row 2.
        const auto row = at - names_.begin();
        names_.insert(at, name);
        texts_.insert(texts_.begin() + row, QString::fromStdString(name));
        shown_.insert(shown_.begin() + row, matches(texts_[std::size_t(row)]) ? 1 : 0);
        shown_count_ += shown_[std::size_t(row)];
        Q_EMIT name_inserted(static_cast<int>(row));
    }
}

void ProjectBrowserModel::clear() {
    projects_ = shared::ProjectMap{};
    names_.clear();
    texts_.clear();
    shown_.clear();
    shown_count_ = 0;
    selected_.reset();
    filter_.clear();
    loaded_ = false;
    Q_EMIT names_reset();
}

QString ProjectBrowserModel::name_at(int row) const {
    return row >= 0 && row < count() ? texts_[std::size_t(row)] : QString();
}

int ProjectBrowserModel::row_of(const QString& name) const {
    const std::string key = name.toStdString();
    const auto at = std::lower_bound(names_.begin(), names_.end(), key);
    // For an unlisted name the search ends on its successor or at the end, hence both tests.
    return at != names_.end() && *at == key ? static_cast<int>(at - names_.begin()) : -1;
}

void ProjectBrowserModel::select(const QString& name) { selected_ = name; }

void ProjectBrowserModel::clear_selection() { selected_.reset(); }

int ProjectBrowserModel::selected_row() const { return selected_ ? row_of(*selected_) : -1; }

const shared::ProjectRecord* ProjectBrowserModel::selected_record() const {
    return selected_ ? projects_.find(selected_->toStdString()) : nullptr;
}

void ProjectBrowserModel::set_filter(const QString& text) {
    filter_ = text;
    shown_count_ = 0;
    for (std::size_t row = 0; row < texts_.size(); ++row) {
        shown_[row] = matches(texts_[row]) ? 1 : 0;
        shown_count_ += shown_[row];
    }
    Q_EMIT filter_changed();
}

bool ProjectBrowserModel::shown(int row) const { return row >= 0 && row < count() && shown_[std::size_t(row)]; }

QString ProjectBrowserModel::list_status() const {
    if (!loaded_) return QString();
    return filter_.isEmpty() ? loaded_summary(projects_) : filtered_count_text(shown_count_, names_.size());
}

bool ProjectBrowserModel::matches(const QString& name) const {
    return filter_.isEmpty() || name.contains(filter_, Qt::CaseInsensitive);
}

void ProjectBrowserModel::keep_or_choose_first() {
    if (selected_ && row_of(*selected_) >= 0) return;
    // Row 0 is taken even when the filter hides it.
    selected_ = names_.empty() ? std::nullopt : std::optional<QString>(texts_.front());
}

}  // namespace user_export

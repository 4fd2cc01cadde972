// Loading the projects after sign-in, the project list and the preview.

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <algorithm>
#include <exception>
#include <vector>

#include "cloud/cancellation.h"
#include "cloud/project_documents.h"
#include "core/export_choice.h"
#include "core/failure_text.h"
#include "core/project_summary.h"
#include "shared/export_error.h"
#include "window/app.h"
#include "window/dialogs.h"
#include "window/memory_tuning.h"
#include "window/project_filter.h"
#include "window/service_wait.h"

namespace user_export {

void App::_load_data() {
    try {
        _projects = while_drawn([&session = *_session] { return cloud::load_projects(session); });

        _loaded_status = loaded_summary(_projects);
        _status->setText(_loaded_status);

        const std::vector<std::string> names = listed_project_names(_projects);
        // A reload stays on the project selected before, while it is still there.
        const auto kept = _sel_proj ? std::lower_bound(names.begin(), names.end(), _sel_proj->toStdString())
                                    : names.end();
        const int row = kept != names.end() && *kept == _sel_proj->toStdString()
                            ? static_cast<int>(kept - names.begin())
                            : 0;
        {
            const QSignalBlocker quiet(_lb_proj);
            _lb_proj->clear();
            for (const std::string& name : names) _lb_proj->addItem(QString::fromStdString(name));
        }
        if (!_proj_filter->text().isEmpty()) _filter_projects();
        if (!names.empty()) {
            {
                const QSignalBlocker quiet(_lb_proj);
                _lb_proj->setCurrentRow(row);
            }
            _on_proj_select();
        } else if (_sel_proj) {
            // Reloaded, and the list came back empty: nothing of the old selection stays.
            _sel_proj.reset();
            _refresh_preview();
            _clear_photo_cells();
            _photo_imgs.clear();
            _photo_data.clear();
            _lbl_photo_count->clear();
        }
        release_freed_memory();
    } catch (const cloud::Cancelled& e) {
        // Back where the user was before signing in.
        _logout();
        _set_login_message(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        _status->setText(status_failure(e));
        _dialogs->error(this, QStringLiteral("Fehler"), QString::fromStdString(e.what()));
    }
}

// The sign-in stays; the projects are read anew.
void App::_reload_projects() {
    if (!_signed_in()) return;
    _status->setText(QStringLiteral("Lade Projekte…"));
    _flush_display();
    _load_data();
}

// Typing narrows the list; nothing is loaded and the selection stays. A selected project
// that no longer matches stays selected (and in the preview) until another is chosen.
void App::_filter_projects() {
    const QString text = _proj_filter->text();
    const int shown = show_matching(_lb_proj, text);
    _status->setText(text.isEmpty() ? _loaded_status : filtered_count_text(shown, _lb_proj->count()));
    if (QListWidgetItem* current = _lb_proj->currentItem(); current && !current->isHidden()) {
        _lb_proj->scrollToItem(current);
    }
}

void App::_on_proj_select() {
    const QList<QListWidgetItem*> selected = _lb_proj->selectedItems();
    if (selected.isEmpty()) return;
    const QString name = selected.first()->text();
    _sel_proj = name;
    // The failure of an earlier choice says nothing about this one.
    if (_status->text().startsWith(QStringLiteral("Fehler: "))) _status->clear();

    const shared::ProjectRecord* found = _projects.find(name.toStdString());
    QString info = point_count_text(found ? found->rows.size() : 0);
    if (found && !found->updated.empty()) info += QLatin1Char('\n') + saved_date_text(*found);
    _lbl_proj_info->setText(info);

    // The previous project's photos go before anything else is shown: a box about this
    // project must not stand in front of another project's strip.
    _clear_photo_cells();
    _photo_imgs.clear();
    _photo_data.clear();
    _lbl_photo_count->clear();
    _refresh_preview();
    _load_proj_photos(name);
}

ExportChoice App::_export_choice() const {
    // The variables hold the drop-downs' texts, which always name a choice.
    return choice_from_labels(_fmt_var, _unit_var, _id_var).value_or(ExportChoice{});
}

const shared::RcMapping* App::_get_rc_mapping() const {
    return _export_choice().id_format == IdFormat::reality_capture ? &_rc_mapping : nullptr;
}

void App::_refresh_preview() {
    const shared::ProjectRecord* record = _sel_proj ? _projects.find(_sel_proj->toStdString()) : nullptr;
    if (!_sel_proj || _sel_proj->isEmpty() || record == nullptr) {
        _preview_built = false;
        _set_preview(QStringLiteral("(kein Projekt ausgewählt)"));
        return;
    }
    const ExportChoice choice = _export_choice();
    const shared::RcMapping* mapping = _get_rc_mapping();
    const QString id_label = mapping && !mapping->empty() ? QStringLiteral("RC") : QStringLiteral("Std");
    const bool report = choice.format == ExportFormat::text_report;

    std::string text;
    try {
        const std::string name = _sel_proj->toStdString();
        const shared::ProjectView project{name, *record};
        text = build_export_text(choice, _username ? _username->toStdString() : std::string(), {&project, 1},
                                 _rc_mapping);
    } catch (const shared::ExportError& e) {
        // A stale preview under new choices would be saved under the wrong name: clear it.
        const QString message = QString::fromStdString(e.what());
        _preview_built = false;
        _lbl_info->clear();
        _set_preview(QString());
        _status->setText(QStringLiteral("Fehler: %1").arg(message));
        _dialogs->error(this, QStringLiteral("Fehler"), message);
        return;
    }
    _lbl_info->setText(QStringLiteral("%1  ·  Einheit: %2  ·  ID: %3")
                           .arg(report ? QStringLiteral("TXT") : QStringLiteral("CSV"), _unit_var, id_label));
    _set_preview(QString::fromStdString(text));
    _preview_built = true;
}

void App::_set_preview(const QString& text) {
    _preview_text = text.isEmpty() ? QStringLiteral("(keine Daten)") : text;
    _preview->setPlainText(_preview_text);
}

}  // namespace user_export

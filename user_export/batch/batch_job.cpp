#include "batch/batch_job.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <map>
#include <set>

#include "batch/exit_status.h"
#include "batch/log_line.h"
#include "batch/project_feed.h"
#include "batch/project_list.h"
#include "batch/project_photos.h"
#include "core/outside_text.h"
#include "batch/target_failure.h"
#include "cloud/project_documents.h"
#include "core/export_choice.h"
#include "core/export_file.h"
#include "core/failure_text.h"
#include "core/photo_file_names.h"
#include "core/photo_folder.h"
#include "core/project_summary.h"
#include "core/site_plan_file.h"
#include "core/whole_file.h"

namespace user_export::batch {
namespace {

// "Fehler: {e}"; a refused renewal as its own request to sign in again.
QString failure_text(const std::exception& e) { return plain_text(status_failure(e), kMaxFailureChars); }

// The export of several projects, under a name that says so; its key names no project.
ExportKey combined_key(const QString& username, const ExportChoice& choice) {
    return ExportKey{std::string(), proposed_export_name(QStringLiteral("Sammelexport"), username, choice)};
}

}  // namespace

BatchJob::BatchJob(Options options, shared::RcMapping mapping, cloud::Session& session)
    : options_(std::move(options)),
      mapping_(std::move(mapping)),
      session_(session),
      progress_(options_.quiet),
      retries_([this](const QString& text) { progress_.always(text); }, Retries::unit_from_environment()) {}

std::string BatchJob::export_text(std::span<const shared::ProjectView> projects) const {
    return build_export_text(options_.choice, options_.user.toStdString(), projects, mapping_);
}

void BatchJob::failed(const QString& text, const QString& what) {
    ++failures_;
    progress_.failure(text);
    if (!failed_items_.contains(what)) failed_items_ << what;
}

int BatchJob::run() {
    if (options_.list) return list_projects();
    // A whole account is written as it arrives; a choice of projects, or one file of
    // several, waits for the whole list.
    if (options_.projects.isEmpty() && options_.excluded.isEmpty() && !options_.combined) return write_as_they_arrive();
    return write_chosen();
}

// The account's projects through `on_project`, the listing tried again after a failure
// that may pass; the exit status when it failed for good.
std::optional<int> BatchJob::read_projects(const std::function<void()>& start_over,
                                           const cloud::OnProject& on_project) {
    try {
        retries_.run(QStringLiteral("Projektliste"), [&] {
            start_over();
            cloud::stream_projects(session_, on_project);
        });
        return std::nullopt;
    } catch (const cloud::ServiceRefusal& e) {
        failed(failure_text(e), QStringLiteral("Projektliste"));
        // A setting to correct is no passing failure: the run is refused as a whole.
        return e.setting().empty() ? kSomeFailed : kRefused;
    } catch (const std::exception& e) {
        failed(failure_text(e), QStringLiteral("Projektliste"));
        return kSomeFailed;
    }
}

int BatchJob::list_projects() {
    // The list is the program's output, for a reader or a script; nothing is written. Its
    // lines are kept, in the window's order, not the projects.
    std::map<std::string, QByteArray> lines;
    const auto start_over = [&] { lines.clear(); };
    if (const std::optional<int> failed_status = read_projects(start_over, [&](std::string name,
                                                                               shared::ProjectRecord record) {
            lines[name] = project_list_line(name, record).toUtf8() + '\n';
        })) {
        return finish(*failed_status);
    }
    QByteArray listed;
    for (const auto& [name, line] : lines) listed += line;
    if (!write_standard_output(listed)) {
        progress_.always(QStringLiteral("Die Projektliste konnte nicht ausgegeben werden."));
        return kSomeFailed;
    }
    return output_failed() ? kSomeFailed : kAllWritten;
}

int BatchJob::write_chosen() {
    std::vector<std::string> names;
    shared::ProjectMap chosen;  // only the projects that are written
    std::size_t points = 0;
    const auto wanted = [&](const std::string& name) {
        const QString n = QString::fromStdString(name);
        return (options_.projects.isEmpty() || options_.projects.contains(n)) && !options_.excluded.contains(n);
    };
    const auto start_over = [&] {
        names.clear();
        chosen = shared::ProjectMap();
        points = 0;
    };
    if (const std::optional<int> failed_status = read_projects(start_over, [&](std::string name,
                                                                               shared::ProjectRecord record) {
            points += record.rows.size();
            names.push_back(name);
            if (wanted(name)) chosen.insert_or_assign(std::move(name), std::move(record));
        })) {
        return finish(*failed_status);
    }
    std::sort(names.begin(), names.end());
    progress_.line(loaded_summary(names.size(), points));
    // Named projects are checked before anything is written; they keep the list order.
    if (!choose_projects(names)) return finish(kRefused);
    if (const std::optional<int> refused = open_target()) return finish(*refused);
    return finish(write_guarded([&] { write_projects(chosen, names); }));
}

int BatchJob::write_as_they_arrive() {
    std::set<std::string> written;  // by an earlier try of the listing as well
    std::size_t points = 0;
    std::optional<int> refused;
    const int status = write_guarded([&] {
        for (int retry = 1;; ++retry) {
            try {
                ProjectFeed feed(session_, written);
                while (std::optional<FedProject> project = feed.next()) {
                    if (!exports_ && (refused = open_target())) return;
                    points += project->record.rows.size();
                    const shared::ProjectView view{project->name, project->record};
                    write_project(QStringLiteral("[%1]").arg(QString::number(written.size() + 1)), view);
                    written.insert(std::move(project->name));
                }
                break;
            } catch (const TargetUnwritable&) {
                throw;
            } catch (...) {
                if (!try_listing_again(std::current_exception(), retry, refused)) return;
            }
        }
        progress_.line(loaded_summary(written.size(), points));
    });
    return finish(refused ? *refused : status);
}

// After the listing failed with `failure`: true once the pause before another try has
// passed; false when the failure stands, which is then named.
bool BatchJob::try_listing_again(const std::exception_ptr& failure, int retry, std::optional<int>& refused) {
    if (const auto pause = retries_.pause_before(failure, retry)) {
        retries_.announce_and_wait(QStringLiteral("Projektliste"), failure, retry, *pause);
        return true;
    }
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::ServiceRefusal& e) {
        failed(failure_text(e), QStringLiteral("Projektliste"));
        if (!e.setting().empty() && !exports_) refused = kRefused;  // nothing written yet
    } catch (const std::exception& e) {
        failed(failure_text(e), QStringLiteral("Projektliste"));
    }
    return false;
}

// Writes through `write`, then the record; a device that takes no more files ends it with
// one line. The exit status, before the summary.
int BatchJob::write_guarded(const std::function<void()>& write) {
    try {
        write();
        if (store_) save_record();
    } catch (const TargetUnwritable& e) {
        // The device takes no more files: one message instead of one per file.
        ++failures_;
        failed_items_ << QStringLiteral("Zielordner");
        progress_.always(QStringLiteral("Abgebrochen: Ordner %1 nimmt keine Dateien mehr an: %2")
                             .arg(shown_path(e.folder()), plain_text(e.reason())));
        return kSomeFailed;
    }
    return failures_ == 0 ? kAllWritten : kSomeFailed;
}

bool BatchJob::choose_projects(std::vector<std::string>& names) {
    QStringList unknown;
    const auto known = [&](const QString& name) {
        return std::find(names.begin(), names.end(), name.toStdString()) != names.end();
    };
    for (const QString& name : options_.projects + options_.excluded) {
        if (!known(name) && !unknown.contains(name)) unknown << name;
    }
    if (!unknown.isEmpty()) {
        refuse_unknown(unknown, names);
        return false;
    }
    std::erase_if(names, [&](const std::string& n) {
        const QString name = QString::fromStdString(n);
        return (!options_.projects.isEmpty() && !options_.projects.contains(name)) || options_.excluded.contains(name);
    });
    return true;
}

void BatchJob::refuse_unknown(const QStringList& unknown, const std::vector<std::string>& names) {
    for (const QString& name : unknown) {
        progress_.always(QStringLiteral("Unbekanntes Projekt: %1").arg(quoted_name(name.toStdString())));
    }
    // The valid names, in list order, to copy from.
    progress_.always(QStringLiteral("Vorhandene Projekte:"));
    for (const std::string& name : names) progress_.always(QStringLiteral("  ") + quoted_name(name));
    if (names.empty()) progress_.always(QStringLiteral("  (keine)"));
    progress_.always(QStringLiteral("Nichts geschrieben."));
    ++failures_;
    failed_items_ << QStringLiteral("Projektauswahl");
}

// The target folder, its lock against a second run writing into it at the same time, and
// its record. A dry run makes nothing and reads what is there.
std::optional<int> BatchJob::open_target() {
    const QString out = options_.out;
    if (!options_.dry_run) {
        if (const QString reason = make_folder(out); !reason.isEmpty()) {
            progress_.always(QStringLiteral("Zielordner %1 konnte nicht angelegt werden: %2")
                                 .arg(shown_path(out), plain_text(reason)));
            return kRefused;
        }
        lock_ = std::make_unique<QLockFile>(QDir(out).filePath(QStringLiteral(".kontrollziele-spiegel.lock")));
        lock_->setStaleLockTime(0);
        if (!lock_->tryLock(0)) {
            progress_.always(QStringLiteral("Zielordner %1 wird gerade von einem anderen Lauf beschrieben; dieser "
                                            "Lauf schreibt nichts.")
                                 .arg(shown_path(out)));
            return kRefused;
        }
    }
    store_ = std::make_unique<MirrorStore>(out, !options_.dry_run);
    if (store_->open() == MirrorStore::Found::damaged) {
        progress_.always(QStringLiteral("Das Protokoll des Spiegels in %1 ist beschädigt und wird neu aufgebaut; "
                                        "keine Datei, die nicht nachweislich von diesem Spiegel stammt, wird "
                                        "überschrieben.")
                             .arg(shown_path(out)));
    }
    exports_ = std::make_unique<ExportFiles>(*store_, out, progress_, options_.dry_run);
    return std::nullopt;
}

void BatchJob::save_record() {
    if (const auto failure = store_->save()) throw TargetUnwritable(options_.out, failure->reason);
}

void BatchJob::write_projects(const shared::ProjectMap& projects, const std::vector<std::string>& names) {
    // The combined file's name is given before any project's, as it always was.
    if (const ExportKey key = combined_key(options_.user, options_.choice);
        options_.combined && is_safe_file_name(key.proposed)) {
        exports_->place(key, ExportFiles::Kind::combined_export);
    }
    std::vector<shared::ProjectView> combined;
    const std::size_t total = names.size();
    for (std::size_t i = 0; i < total; ++i) {
        const shared::ProjectView project{names[i], *projects.find(names[i])};
        const QString position = QStringLiteral("[%1/%2]").arg(QString::number(i + 1), QString::number(total));
        if (write_project(position, project)) combined.push_back(project);
    }
    if (options_.combined && !combined.empty()) write_combined(combined);
}

bool BatchJob::write_project(const QString& position, const shared::ProjectView& project) {
    const std::string name(project.name);
    const ExportKey key{name, proposed_export_name(QString::fromStdString(name), options_.user, options_.choice)};
    // The window hands this name to a dialog; here it names a file or a photo folder in
    // the target folder, and must stay there. In a combined export the project still
    // counts, under the combined file's name.
    const bool name_usable = is_safe_file_name(key.proposed);
    if (!name_usable && !options_.combined) {
        failed(QStringLiteral("%1 %2: kein gültiger Dateiname: %3")
                   .arg(position, quoted_name(name), plain_text(key.proposed)),
               quoted_name(name));
        return false;
    }
    // Given whether or not the export succeeds, so that the photo folder keeps its name.
    const QString photo_folder = name_usable ? exports_->place(key).photo_folder : QString();
    std::optional<std::string> text;
    try {
        text = export_text({&project, 1});
    } catch (const std::exception& e) {
        failed(QStringLiteral("%1 %2: %3").arg(position, quoted_name(name), failure_line(exception_text(e))),
               quoted_name(name));
    }
    const bool combine = text && options_.combined;
    if (combine) {
        progress_.line(QStringLiteral("%1 %2").arg(position, quoted_name(name)));
    } else if (text && write_export(key, *text)) {
        ++projects_written_;
        progress_.line(QStringLiteral("%1 %2 → %3%4")
                           .arg(position, quoted_name(name), plain_text(exports_->file_of(key)),
                                options_.dry_run ? QStringLiteral(" (Probelauf: würde geschrieben)") : QString()));
    }
    if (text && name_usable && options_.plan) write_plan(project, key);
    // A project whose export failed still gets its photos, as the window would fetch them.
    if (options_.photos) {
        if (name_usable) {
            mirror_photos(name, photo_folder);
        } else {
            const QString what = QStringLiteral("Fotos von %1").arg(quoted_name(name));
            failed(QStringLiteral("%1: kein gültiger Ordnername: %2").arg(what, plain_text(key.proposed)), what);
        }
    }
    return combine;
}

// The project's site plan beside its export, named after the export's file.
void BatchJob::write_plan(const shared::ProjectView& project, const ExportKey& export_key) {
    const std::string name(project.name);
    const ExportKey key{name, plan_file_name(export_key.proposed, *options_.plan)};
    QByteArray bytes;
    try {
        bytes = plan_file_bytes(project.name, project.record, options_.choice, mapping_, *options_.plan);
    } catch (const std::exception& e) {
        failed(QStringLiteral("Lageplan von %1: %2").arg(quoted_name(name), failure_line(exception_text(e))),
               quoted_name(name));
        return;
    }
    exports_->place(key, ExportFiles::Kind::site_plan, plan_file_name(exports_->file_of(export_key), *options_.plan));
    if (const auto failure = exports_->write(key, bytes)) {
        if (failure->whole_device) throw TargetUnwritable(options_.out, failure->reason);
        failed(plain_text(failure->message, kMaxFailureChars), plain_text(exports_->file_of(key)));
        return;
    }
    progress_.line(QStringLiteral("  Lageplan → %1%2")
                       .arg(plain_text(exports_->file_of(key)),
                            options_.dry_run ? QStringLiteral(" (Probelauf: würde geschrieben)") : QString()));
}

void BatchJob::write_combined(std::span<const shared::ProjectView> projects) {
    const ExportKey key = combined_key(options_.user, options_.choice);
    if (!is_safe_file_name(key.proposed)) {
        failed(QStringLiteral("Kein gültiger Dateiname: %1").arg(plain_text(key.proposed)), plain_text(key.proposed));
        return;
    }
    std::string text;
    try {
        text = export_text(projects);
    } catch (const std::exception& e) {
        failed(QStringLiteral("%1: %2").arg(plain_text(key.proposed), failure_line(exception_text(e))),
               plain_text(key.proposed));
        return;
    }
    if (write_export(key, text)) {
        projects_written_ += projects.size();
        progress_.line(QStringLiteral("%1 Projekt(e) → %2")
                           .arg(QString::number(projects.size()), plain_text(exports_->file_of(key))));
    }
}

bool BatchJob::write_export(const ExportKey& key, const std::string& text) {
    const auto failure = exports_->write(key, export_file_bytes(QString::fromStdString(text)));
    if (!failure) return true;
    if (failure->whole_device) throw TargetUnwritable(options_.out, failure->reason);
    failed(plain_text(failure->message, kMaxFailureChars), plain_text(exports_->file_of(key)));
    return false;
}

void BatchJob::mirror_photos(const std::string& project, const QString& photo_folder) {
    const QString relative = photo_folder + QStringLiteral("/fotos");
    const PhotoFolder folder(QDir(options_.out).filePath(relative), 2);
    const QString what = QStringLiteral("Fotos von %1").arg(quoted_name(project));
    ProjectPhotos photos({session_, *store_, progress_, retries_, storage_pace_, options_.dry_run},
                         [&](const QString& text) { failed(text, what); });
    photos_ += photos.mirror(project, folder, relative);
}

QString BatchJob::summary() const {
    const auto n = [](std::size_t count) { return QString::number(count); };
    QString line = options_.dry_run ? QStringLiteral(
                                          "Probelauf, nichts geschrieben: %1 Projekt(e) würden geschrieben, "
                                          "%2 Foto(s) würden geladen, ")
                                          .arg(n(projects_written_), n(photos_.written()))
                                    : QStringLiteral("Fertig: %1 Projekt(e) geschrieben, %2 Foto(s) geschrieben, ")
                                          .arg(n(projects_written_), n(photos_.written()));
    if (options_.photos) {
        line += QStringLiteral(
                    "%1 Foto(s) unverändert, %2 Foto(s) im Speicher gelöscht, behalten, %3 Foto(s) "
                    "fehlgeschlagen, ")
                    .arg(n(photos_.unchanged), n(photos_.deleted_kept), n(photos_.failed));
    }
    return line + QStringLiteral("%1 Fehler.").arg(n(failures_));
}

int BatchJob::finish(int status) {
    progress_.always(summary());
    if (!failed_items_.isEmpty()) {
        constexpr qsizetype kMostNamed = 20;
        QString items = failed_items_.mid(0, kMostNamed).join(QStringLiteral(", "));
        if (failed_items_.size() > kMostNamed) items += QStringLiteral(", …");
        progress_.always(QStringLiteral("Fehlgeschlagen: %1").arg(items));
    }
    // A log that could not take every line is a failure of the run, as a file would be.
    if (status == kAllWritten && output_failed()) return kSomeFailed;
    return status;
}

}  // namespace user_export::batch

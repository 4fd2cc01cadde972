#include "batch/batch_run.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/log_line.h"
#include "batch/out_folder.h"
#include "batch/progress.h"
#include "batch/project_list.h"
#include "batch/project_photos.h"
#include "batch/quoted_name.h"
#include "batch/retry.h"
#include "batch/target_failure.h"
#include "batch/terminal_password.h"
#include "cloud/firebase_request.h"
#include "cloud/project_documents.h"
#include "cloud/session.h"
#include "cloud/sign_in.h"
#include "core/export_choice.h"
#include "core/export_file.h"
#include "core/failure_text.h"
#include "core/photo_file_names.h"
#include "core/project_summary.h"
#include "core/settings_file.h"
#include "core/whole_file.h"
#include "shared/rc_mapping.h"

namespace user_export::batch {

namespace {

constexpr int kAllWritten = 0;
constexpr int kSomeFailed = 1;
constexpr int kRefused = 2;

QString error_text(const std::exception& e) { return plain_text(QString::fromStdString(e.what()), 1000); }

// "Fehler: {e}"; a refused renewal as its own request to sign in again.
QString failure_text(const std::exception& e) { return plain_text(status_failure(e), 1000); }

// The export of several projects, under a name that says so.
QString combined_export_name(const QString& username, const ExportChoice& choice) {
    return proposed_export_name(QStringLiteral("Sammelexport"), username, choice);
}

class BatchRun {
public:
    // Every request goes through `session`, which renews the ID token when it runs out,
    // so that a long run with photos outlasts it.
    BatchRun(Options options, shared::RcMapping mapping, cloud::Session& session)
        : o_(std::move(options)),
          mapping_(std::move(mapping)),
          session_(session),
          progress_(o_.quiet),
          retries_([this](const QString& text) { progress_.always(text); }, Retries::unit_from_environment()) {}

    int run();

private:
    // The export text as the window previews and saves it for these projects.
    std::string export_text(std::span<const shared::ProjectView> projects) const {
        return build_export_text(o_.choice, o_.user.toStdString(), projects, mapping_);
    }
    // The steps of a run, in their order. The account's projects into `projects`; on
    // failure, the run's exit status.
    std::optional<int> load_projects(shared::ProjectMap& projects);
    int list_projects(const shared::ProjectMap& projects, const std::vector<std::string>& names);
    // Checks the names of --project and --exclude; leaves in `names` the chosen ones.
    bool choose_projects(std::vector<std::string>& names);
    // Creates the target folder when missing.
    bool open_target();
    // Each chosen project's export and photos, then the combined export.
    void write_projects(const shared::ProjectMap& projects, const std::vector<std::string>& names);
    // True when the project's text goes into the combined export rather than a file of its own.
    bool write_project(const QString& position, const shared::ProjectView& project, UniqueNames& taken);
    void write_combined(const QString& file_name, std::span<const shared::ProjectView> projects);

    bool write_export(const QString& file_name, const std::string& text);
    void download_photos(const std::string& project, const QString& folder_name);
    void failed(const QString& text, const QString& what) {
        ++failures_;
        progress_.failure(text);
        if (!failed_items_.contains(what)) failed_items_ << what;
    }
    int finish(int status);

    Options o_;
    shared::RcMapping mapping_;
    cloud::Session& session_;
    Progress progress_;
    Retries retries_;
    QDir out_;
    std::size_t projects_written_ = 0;
    PhotoCounts photos_;
    std::size_t failures_ = 0;
    QStringList failed_items_;  // what failed, for the summary
};

bool BatchRun::write_export(const QString& file_name, const std::string& text) {
    const QByteArray bytes = export_file_bytes(QString::fromStdString(text));
    const QString path = out_.filePath(file_name);
    const QString failure = write_whole_file(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!failure.isEmpty()) {
        if (fails_every_later_write(failure)) throw TargetUnwritable(out_.path(), failure);
        failed(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                   .arg(plain_text(QDir::toNativeSeparators(path), 400), plain_text(failure)),
               plain_text(file_name));
        return false;
    }
    return true;
}

void BatchRun::download_photos(const std::string& project, const QString& folder_name) {
    const QString folder = QDir::toNativeSeparators(out_.filePath(folder_name + QStringLiteral("/fotos")));
    const QString what = QStringLiteral("Fotos von %1").arg(quoted(project));
    ProjectPhotos photos(session_, progress_, retries_, [&](const QString& text) { failed(text, what); });
    const PhotoCounts counts = photos.mirror(project, folder);
    photos_.written += counts.written;
    photos_.unchanged += counts.unchanged;
    photos_.failed += counts.failed;
}

bool BatchRun::choose_projects(std::vector<std::string>& names) {
    QStringList unknown;
    std::vector<std::string> wanted;
    std::vector<std::string> left_out;
    const auto known = [&](const std::string& name) {
        return std::find(names.begin(), names.end(), name) != names.end();
    };
    for (const QString& name : o_.projects) {
        const std::string key = name.toStdString();
        if (!known(key)) {
            if (!unknown.contains(name)) unknown << name;
        } else {
            wanted.push_back(key);
        }
    }
    for (const QString& name : o_.excluded) {
        const std::string key = name.toStdString();
        if (!known(key)) {
            if (!unknown.contains(name)) unknown << name;
        } else {
            left_out.push_back(key);
        }
    }
    if (!unknown.isEmpty()) {
        for (const QString& name : unknown) {
            progress_.always(QStringLiteral("Unbekanntes Projekt: %1").arg(quoted(name.toStdString())));
        }
        // The valid names, in list order, to copy from.
        progress_.always(QStringLiteral("Vorhandene Projekte:"));
        for (const std::string& name : names) progress_.always(QStringLiteral("  ") + quoted(name));
        if (names.empty()) progress_.always(QStringLiteral("  (keine)"));
        progress_.always(QStringLiteral("Nichts geschrieben."));
        ++failures_;
        failed_items_ << QStringLiteral("Projektauswahl");
        return false;
    }
    const auto contains = [](const std::vector<std::string>& list, const std::string& n) {
        return std::find(list.begin(), list.end(), n) != list.end();
    };
    std::erase_if(names, [&](const std::string& n) {
        return (!o_.projects.isEmpty() && !contains(wanted, n)) || contains(left_out, n);
    });
    return true;
}

int BatchRun::finish(int status) {
    QString summary = QStringLiteral("Fertig: %1 Projekt(e) geschrieben, %2 Foto(s) geschrieben, ")
                          .arg(projects_written_)
                          .arg(photos_.written);
    if (o_.photos) {
        summary += QStringLiteral("%1 Foto(s) unverändert, %2 Foto(s) fehlgeschlagen, ")
                       .arg(photos_.unchanged)
                       .arg(photos_.failed);
    }
    progress_.always(summary + QStringLiteral("%1 Fehler.").arg(failures_));
    if (!failed_items_.isEmpty()) {
        constexpr qsizetype kMostNamed = 20;
        QString items = failed_items_.mid(0, kMostNamed).join(QStringLiteral(", "));
        if (failed_items_.size() > kMostNamed) items += QStringLiteral(", …");
        progress_.always(QStringLiteral("Fehlgeschlagen: %1").arg(items));
    }
    return status;
}

int BatchRun::run() {
    shared::ProjectMap projects;
    if (const std::optional<int> failed_status = load_projects(projects)) return finish(*failed_status);
    std::vector<std::string> names = listed_project_names(projects);
    if (o_.list) return list_projects(projects, names);
    progress_.line(loaded_summary(projects));

    // Named projects are checked before anything is written; they keep the list order.
    if (!choose_projects(names)) return finish(kRefused);
    if (!open_target()) return finish(kRefused);
    try {
        write_projects(projects, names);
    } catch (const TargetUnwritable& e) {
        // The disk or the folder takes no more files: one message instead of one per file.
        ++failures_;
        failed_items_ << QStringLiteral("Zielordner");
        progress_.always(QStringLiteral("Abgebrochen: Ordner %1 nimmt keine Dateien mehr an: %2")
                             .arg(plain_text(QDir::toNativeSeparators(e.folder()), 400), plain_text(e.reason())));
        return finish(kSomeFailed);
    }
    return finish(failures_ == 0 ? kAllWritten : kSomeFailed);
}

std::optional<int> BatchRun::load_projects(shared::ProjectMap& projects) {
    try {
        projects = retries_.run(QStringLiteral("Projektliste"), [&] { return cloud::load_projects(session_); });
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

int BatchRun::list_projects(const shared::ProjectMap& projects, const std::vector<std::string>& names) {
    // The list is the program's output, for a reader or a script; nothing is written.
    QByteArray listed;
    for (const std::string& name : names) listed += project_list_line(name, *projects.find(name)).toUtf8() + '\n';
    std::fwrite(listed.constData(), 1, std::size_t(listed.size()), stdout);
    std::fflush(stdout);
    return kAllWritten;
}

bool BatchRun::open_target() {
    if (const QString failure = make_folder(o_.out); !failure.isEmpty()) {
        progress_.always(QStringLiteral("Zielordner %1 konnte nicht angelegt werden: %2")
                             .arg(plain_text(QDir::toNativeSeparators(o_.out), 400), plain_text(failure)));
        return false;
    }
    out_ = QDir(o_.out);
    return true;
}

void BatchRun::write_projects(const shared::ProjectMap& projects, const std::vector<std::string>& names) {
    UniqueNames taken;
    const QString combined_name = combined_export_name(o_.user, o_.choice);
    if (o_.combined) taken.claim(combined_name);
    std::vector<shared::ProjectView> combined;
    const std::size_t total = names.size();
    for (std::size_t i = 0; i < total; ++i) {
        const shared::ProjectView project{names[i], *projects.find(names[i])};
        const QString position = QStringLiteral("[%1/%2]").arg(i + 1).arg(total);
        if (write_project(position, project, taken)) combined.push_back(project);
    }
    if (o_.combined && !combined.empty()) write_combined(combined_name, combined);
}

bool BatchRun::write_project(const QString& position, const shared::ProjectView& project, UniqueNames& taken) {
    const std::string name(project.name);
    const QString proposed = proposed_export_name(QString::fromStdString(name), o_.user, o_.choice);
    // The window hands this name to a dialog; here it names a file or a photo folder in
    // the target folder, and must stay there. In a combined export the project still
    // counts, under the combined file's name.
    const bool name_usable = is_safe_file_name(proposed);
    if (!name_usable && !o_.combined) {
        failed(QStringLiteral("%1 %2: kein gültiger Dateiname: %3").arg(position, quoted(name), plain_text(proposed)),
               quoted(name));
        return false;
    }
    // The file name is claimed whether or not the export succeeds, so that the photo
    // folder keeps its name from one run to the next.
    const QString file_name = name_usable ? taken.claim(proposed) : QString();
    std::optional<std::string> text;
    try {
        text = export_text({&project, 1});
    } catch (const std::exception& e) {
        failed(QStringLiteral("%1 %2: Fehler: %3").arg(position, quoted(name), error_text(e)), quoted(name));
    }
    const bool combine = text && o_.combined;
    if (combine) {
        progress_.line(QStringLiteral("%1 %2").arg(position, quoted(name)));
    } else if (text && write_export(file_name, *text)) {
        ++projects_written_;
        progress_.line(QStringLiteral("%1 %2 → %3").arg(position, quoted(name), plain_text(file_name)));
    }
    // A project whose export failed still gets its photos, as the window would fetch them.
    if (o_.photos) {
        if (name_usable) {
            download_photos(name, file_name.chopped(export_extension(o_.choice.format).size()));
        } else {
            const QString what = QStringLiteral("Fotos von %1").arg(quoted(name));
            failed(QStringLiteral("%1: kein gültiger Ordnername: %2").arg(what, plain_text(proposed)), what);
        }
    }
    return combine;
}

void BatchRun::write_combined(const QString& file_name, std::span<const shared::ProjectView> projects) {
    if (!is_safe_file_name(file_name)) {
        failed(QStringLiteral("Kein gültiger Dateiname: %1").arg(plain_text(file_name)), plain_text(file_name));
        return;
    }
    std::string text;
    try {
        text = export_text(projects);
    } catch (const std::exception& e) {
        failed(QStringLiteral("%1: Fehler: %2").arg(plain_text(file_name), error_text(e)), plain_text(file_name));
        return;
    }
    if (write_export(file_name, text)) {
        projects_written_ += projects.size();
        progress_.line(QStringLiteral("%1 Projekt(e) → %2").arg(projects.size()).arg(plain_text(file_name)));
    }
}

void say(const QString& text) { write_error_output(text + QLatin1Char('\n')); }

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const ParsedCommandLine parsed = parse_command_line(QCoreApplication::arguments().mid(1));
    if (parsed.help) {
        const QByteArray usage = usage_text().toUtf8();
        std::fwrite(usage.constData(), 1, std::size_t(usage.size()), stdout);
        return kAllWritten;
    }
    if (!parsed.options) {
        say(QStringLiteral("user_export_batch: %1").arg(plain_text(parsed.error, 400)));
        say(usage_text().section(QLatin1Char('\n'), 0, 3));
        say(QStringLiteral("Mehr mit: user_export_batch --help"));
        return kRefused;
    }
    const Options& options = *parsed.options;

    shared::RcMapping mapping;
    if (options.choice.id_format == IdFormat::reality_capture) {
        mapping = shared::load_rc_mapping();
        if (mapping.empty()) {
            const auto file = shared::base_folder() / "36h11 rc" / "rc_to_standard_mapping.json";
            say(QStringLiteral("--id rc: keine lesbare Zuordnungsdatei %1; ohne sie gibt es nur ID Standard.")
                    .arg(plain_text(QDir::toNativeSeparators(QString::fromStdString(file.string())), 400)));
            return kRefused;
        }
    }

    const LoadedSettings settings = load_settings(settings_path());
    if (!settings.settings) {
        for (const QString& problem : settings.problem.split(QLatin1Char('\n'))) say(plain_text(problem, 1000));
        return kRefused;
    }

    // Before signing in: a target that cannot take the files stops the run at once.
    if (!options.list) {
        if (const QString problem = out_folder_problem(options.out); !problem.isEmpty()) {
            say(QStringLiteral("Zielordner %1 ist nicht beschreibbar: %2")
                    .arg(plain_text(QDir::toNativeSeparators(options.out), 400), plain_text(problem)));
            return kRefused;
        }
    }

    const std::string user = options.user.toStdString();
    PasswordSource source = obtain_password(user);
    if (!source.password) {
        say(QString::fromStdString(source.problem));
        return kRefused;
    }
    std::unique_ptr<cloud::Session> session;
    try {
        session = std::make_unique<cloud::Session>(*settings.settings,
                                                   cloud::login_firebase(*settings.settings, user, *source.password));
    } catch (const cloud::ServiceError& e) {
        forget_password(*source.password);
        say(sign_in_failure(e, error_text(e)));
        return kRefused;
    }
    forget_password(*source.password);

    BatchRun batch(options, std::move(mapping), *session);
    return batch.run();
}

}  // namespace user_export::batch

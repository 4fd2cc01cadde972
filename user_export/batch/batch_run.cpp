#include "batch/batch_run.h"

#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/progress.h"
#include "batch/terminal_password.h"
#include "cloud/firebase_request.h"
#include "cloud/photo_fetch.h"
#include "cloud/photo_storage.h"
#include "cloud/project_documents.h"
#include "cloud/session.h"
#include "cloud/sign_in.h"
#include "shared/csv_export.h"
#include "shared/rc_mapping.h"
#include "shared/text_report.h"
#include "window/export_file.h"
#include "window/failure_text.h"
#include "window/photo_file_names.h"
#include "window/settings_file.h"
#include "window/sign_in_refusal.h"
#include "window/whole_file.h"

namespace user_export::batch {

namespace {

constexpr int kAllWritten = 0;
constexpr int kSomeFailed = 1;
constexpr int kRefused = 2;

QString quoted(const std::string& name) { return QStringLiteral("„%1“").arg(plain_text(QString::fromStdString(name))); }

QString error_text(const std::exception& e) { return plain_text(QString::fromStdString(e.what()), 1000); }

// "Fehler: {e}"; a refused renewal as its own request to sign in again.
QString failure_text(const std::exception& e) { return plain_text(status_failure(e), 1000); }

// The export of several projects, under a name that says so.
QString combined_export_name(const QString& username, bool text_report, const QString& unit, bool rc_ids) {
    return proposed_export_name(QStringLiteral("Sammelexport"), username, text_report, unit, rc_ids);
}

class BatchRun {
public:
    // Every request goes through `session`, which renews the ID token when it runs out,
    // so that a long run with photos outlasts it.
    BatchRun(Options options, shared::RcMapping mapping, cloud::Session& session)
        : o_(std::move(options)), mapping_(std::move(mapping)), session_(session), progress_(o_.quiet) {}

    int run();

private:
    // The export text as the window previews and saves it for this map.
    std::string export_text(const shared::ProjectMap& projects) const {
        const shared::RcMapping* mapping = o_.rc_ids ? &mapping_ : nullptr;
        const std::string unit = o_.unit.toStdString();
        return o_.text_report ? shared::build_txt_content(o_.user.toStdString(), projects, unit, mapping)
                              : shared::build_csv_content(projects, unit, mapping);
    }
    bool write_export(const QString& file_name, const std::string& text);
    void download_photos(const std::string& project, const QString& folder_name);
    void failed(const QString& text) {
        ++failures_;
        progress_.failure(text);
    }

    Options o_;
    shared::RcMapping mapping_;
    cloud::Session& session_;
    Progress progress_;
    QDir out_;
    std::size_t projects_written_ = 0;
    std::size_t photos_written_ = 0;
    std::size_t failures_ = 0;
};

bool BatchRun::write_export(const QString& file_name, const std::string& text) {
    const QByteArray bytes = export_file_bytes(QString::fromStdString(text));
    const QString path = out_.filePath(file_name);
    const QString failure = write_whole_file(path, std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!failure.isEmpty()) {
        failed(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                   .arg(plain_text(QDir::toNativeSeparators(path), 400), plain_text(failure)));
        return false;
    }
    return true;
}

void BatchRun::download_photos(const std::string& project, const QString& folder_name) {
    const QString project_folder = QDir::toNativeSeparators(out_.filePath(folder_name));
    const QString folder = QDir::toNativeSeparators(out_.filePath(folder_name + QStringLiteral("/fotos")));
    // A folder of ours that is a symbolic link would carry the photos wherever it points.
    const auto refused_link = [&] {
        for (const QString& own : {project_folder, folder}) {
            if (!is_symbolic_link(own)) continue;
            failed(QStringLiteral("Fotos von %1: Ordner %2 ist eine symbolische Verknüpfung; dorthin wird nichts "
                                  "geschrieben.")
                       .arg(quoted(project), plain_text(own, 400)));
            return true;
        }
        return false;
    };
    if (refused_link()) return;
    cloud::PhotoListing listing;
    try {
        listing = cloud::list_scan_photos(session_, project, cloud::PhotoListingUse::download,
                                          cloud::kRequestTimeoutSeconds);
    } catch (const std::exception& e) {
        // Once a renewal was refused this comes at once, without a request, for every
        // later project: each of them is named, their export files are still written.
        failed(QStringLiteral("Fotos von %1: %2").arg(quoted(project), failure_text(e)));
        return;
    }

    // The window's rules: names that stay inside the folder only, repeats as "name (2)".
    std::vector<std::string> names;
    std::vector<QString> paths;
    std::vector<QString> shown_names;
    UniqueNames taken;
    const QDir target(folder);
    // Items without a name are named once, with their number, not once each.
    if (const std::string unnamed = listing.unnamed_text(); !unnamed.empty()) {
        failed(QStringLiteral("Fotos von %1: Fehler: %2").arg(quoted(project), QString::fromStdString(unnamed)));
    }
    for (cloud::ListedPhoto& item : listing.items) {
        if (item.problem != cloud::NameProblem::none) continue;
        std::string object_name = std::move(item.name);
        const QString file_name = photo_file_name(object_name);
        if (!is_safe_file_name(file_name)) {
            progress_.line(QStringLiteral("  übersprungen (kein Dateiname im Ordner): %1")
                               .arg(plain_text(QString::fromStdString(object_name), 300)));
            continue;
        }
        const QString claimed = taken.claim(file_name);
        names.push_back(std::move(object_name));
        paths.push_back(target.filePath(claimed));
        shown_names.push_back(plain_text(claimed));
    }
    if (names.empty()) {
        progress_.line(QStringLiteral("  Keine Fotos vorhanden."));
        return;
    }
    // Made only once there are photos to put in it.
    if (!QDir().mkpath(folder)) {
        failed(QStringLiteral("Fotos von %1: Ordner %2 konnte nicht angelegt werden.")
                   .arg(quoted(project), plain_text(folder, 400)));
        return;
    }
    if (refused_link()) return;

    // Each photo goes in place whole as soon as it is written; one that fails is named
    // and the others still come.
    std::vector<std::uint64_t> sizes(names.size(), 0);
    std::size_t written = 0;
    std::uint64_t bytes = 0;
    progress_.photos_started(names.size());
    cloud::PhotoSteps steps;
    steps.prepare = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        sizes[index] = photo.bytes.size();
        const QString failure = write_whole_file(paths[index], photo.bytes);
        if (!failure.isEmpty()) {
            throw std::runtime_error(QStringLiteral("%1 konnte nicht geschrieben werden: %2")
                                         .arg(QDir::toNativeSeparators(paths[index]), failure)
                                         .toStdString());
        }
        std::string().swap(photo.bytes);
    };
    steps.take = [&](std::size_t index, cloud::FetchedPhoto& photo) {
        if (photo.error) {
            try {
                std::rethrow_exception(photo.error);
            } catch (const cloud::SessionFailure& e) {
                // Every later photo would fail the same way: named once, for the project.
                failed(QStringLiteral("Fotos von %1: %2").arg(quoted(project), failure_text(e)));
                return false;
            } catch (const std::exception& e) {
                failed(QStringLiteral("Foto %1 von %2: Fehler: %3")
                           .arg(shown_names[index], quoted(project), error_text(e)));
            } catch (...) {
                failed(QStringLiteral("Foto %1 von %2: Fehler").arg(shown_names[index], quoted(project)));
            }
        } else {
            ++written;
            bytes += sizes[index];
        }
        progress_.photo_done(index + 1, bytes);
        return true;
    };
    try {
        cloud::download_scan_photos(session_, names, cloud::kRequestTimeoutSeconds, steps);
    } catch (const std::exception& e) {
        failed(QStringLiteral("Fotos von %1: %2").arg(quoted(project), failure_text(e)));
    }
    photos_written_ += written;
    progress_.photos_finished(written, names.size(), bytes);
}

int BatchRun::run() {
    shared::ProjectMap projects;
    try {
        projects = cloud::load_projects(session_);
    } catch (const std::exception& e) {
        progress_.always(failure_text(e));
        return kSomeFailed;
    }
    std::size_t points = 0;
    std::vector<std::string> names;
    for (const auto& [name, record] : projects) {
        points += record.rows.size();
        names.push_back(name);
    }
    progress_.line(QStringLiteral("%1 Projekt(e)  ·  %2 Kontrollpunkt(e) geladen.").arg(projects.size()).arg(points));
    // The window's list order: code point order, which UTF-8 byte order is.
    std::sort(names.begin(), names.end());

    // Named projects are checked before anything is written; they keep the list order.
    if (!o_.projects.isEmpty()) {
        QStringList unknown;
        std::vector<std::string> wanted;
        for (const QString& name : o_.projects) {
            const std::string key = name.toStdString();
            if (projects.find(key) == nullptr) {
                if (!unknown.contains(name)) unknown << name;
            } else {
                wanted.push_back(key);
            }
        }
        if (!unknown.isEmpty()) {
            for (const QString& name : unknown) {
                progress_.always(QStringLiteral("Unbekanntes Projekt: %1").arg(quoted(name.toStdString())));
            }
            progress_.always(QStringLiteral("Nichts geschrieben."));
            return kRefused;
        }
        std::erase_if(names,
                      [&](const std::string& n) { return std::find(wanted.begin(), wanted.end(), n) == wanted.end(); });
    }

    if (!QDir().mkpath(o_.out)) {
        progress_.always(QStringLiteral("Zielordner %1 konnte nicht angelegt werden.")
                             .arg(plain_text(QDir::toNativeSeparators(o_.out), 400)));
        return kRefused;
    }
    out_ = QDir(o_.out);

    UniqueNames taken;
    const QString combined_name = combined_export_name(o_.user, o_.text_report, o_.unit, o_.rc_ids);
    if (o_.combined) taken.claim(combined_name);
    shared::ProjectMap combined;
    const std::size_t total = names.size();
    for (std::size_t i = 0; i < total; ++i) {
        const std::string& name = names[i];
        const QString position = QStringLiteral("[%1/%2]").arg(i + 1).arg(total);
        const QString proposed = proposed_export_name(QString::fromStdString(name), o_.user, o_.text_report, o_.unit,
                                                      o_.rc_ids);
        // The window hands this name to a dialog; here it names a file or a photo folder
        // in the target folder, and must stay there.
        const bool name_usable = is_safe_file_name(proposed);
        if (!name_usable && !o_.combined) {
            failed(
                QStringLiteral("%1 %2: kein gültiger Dateiname: %3").arg(position, quoted(name), plain_text(proposed)));
            continue;
        }
        shared::ProjectMap one;
        one.insert_or_assign(name, *projects.find(name));
        std::string text;
        try {
            text = export_text(one);
        } catch (const std::exception& e) {
            failed(QStringLiteral("%1 %2: Fehler: %3").arg(position, quoted(name), error_text(e)));
            continue;
        }
        const QString file_name = name_usable ? taken.claim(proposed) : QString();
        if (o_.combined) {
            combined.insert_or_assign(name, *projects.find(name));
            progress_.line(QStringLiteral("%1 %2").arg(position, quoted(name)));
        } else {
            if (!write_export(file_name, text)) continue;
            ++projects_written_;
            progress_.line(QStringLiteral("%1 %2 → %3").arg(position, quoted(name), plain_text(file_name)));
        }
        if (!o_.photos) continue;
        if (name_usable) {
            download_photos(name, file_name.chopped(4));
        } else {
            failed(
                QStringLiteral("Fotos von %1: kein gültiger Ordnername: %2").arg(quoted(name), plain_text(proposed)));
        }
    }

    if (o_.combined && !combined.empty()) {
        std::string text;
        if (!is_safe_file_name(combined_name)) {
            failed(QStringLiteral("Kein gültiger Dateiname: %1").arg(plain_text(combined_name)));
        } else {
            try {
                text = export_text(combined);
            } catch (const std::exception& e) {
                failed(QStringLiteral("%1: Fehler: %2").arg(plain_text(combined_name), error_text(e)));
            }
        }
        if (!text.empty() && write_export(combined_name, text)) {
            projects_written_ += combined.size();
            progress_.line(QStringLiteral("%1 Projekt(e) → %2").arg(combined.size()).arg(plain_text(combined_name)));
        }
    }

    progress_.always(QStringLiteral("Fertig: %1 Projekt(e) geschrieben, %2 Foto(s) geschrieben, %3 Fehler.")
                         .arg(projects_written_)
                         .arg(photos_written_)
                         .arg(failures_));
    return failures_ == 0 ? kAllWritten : kSomeFailed;
}

void say(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stderr);
}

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
        say(usage_text().section(QLatin1Char('\n'), 0, 1));
        say(QStringLiteral("Mehr mit: user_export_batch --help"));
        return kRefused;
    }
    const Options& options = *parsed.options;

    shared::RcMapping mapping;
    if (options.rc_ids) {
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
    } catch (const cloud::HttpError& e) {
        forget_password(*source.password);
        const auto code = cloud::sign_in_refusal_code(e.body());
        say(plain_text(code ? refusal_text(*code) : QStringLiteral("Fehler: %1").arg(QString::fromStdString(e.what())),
                       1000));
        return kRefused;
    } catch (const cloud::ServiceError& e) {
        forget_password(*source.password);
        say(QStringLiteral("Verbindungsfehler: %1").arg(error_text(e)));
        return kRefused;
    }
    forget_password(*source.password);

    BatchRun batch(options, std::move(mapping), *session);
    return batch.run();
}

}  // namespace user_export::batch

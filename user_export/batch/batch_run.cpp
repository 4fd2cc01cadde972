/*
 * Takes a batch run from the command line to its exit status through steps that can each end it.
 * Arguments, ID mapping, settings and target folder are checked before the password is obtained
 * and the sign-in made, and only a session leads to a BatchJob, whose status is returned. The
 * mapping, target and sign-in helpers print their own reason and hand back an empty result, which
 * run turns into kRefused.
 */
#include "batch/batch_run.h"

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <memory>
#include <optional>

#include "batch/batch_job.h"
#include "batch/batch_options.h"
#include "batch/exit_status.h"
#include "batch/log_line.h"
#include "batch/out_folder.h"
#include "batch/progress.h"
#include "batch/terminal_password.h"
#include "cloud/session.h"
#include "cloud/sign_in.h"
#include "core/failure_text.h"
#include "core/settings_file.h"
#include "shared/rc_mapping.h"

namespace user_export::batch {
namespace {

void say(const QString& text) { write_error_output(text + QLatin1Char('\n')); }

// The mapping the choice needs: none for standard IDs; for RC IDs the file beside the
// program, or the refusal when it cannot be read.
std::optional<shared::RcMapping> mapping_for(const Options& options) {
    // An empty mapping is a valid answer here, while std::nullopt means stop, so the caller has to
    // test the optional and not whether the mapping is empty.
    if (options.choice.id_format != IdFormat::reality_capture) return shared::RcMapping();
    shared::RcMapping mapping = shared::load_rc_mapping();
    if (!mapping.empty()) return mapping;
    const auto file = shared::base_folder() / "36h11 rc" / "rc_to_standard_mapping.json";
    say(QStringLiteral("--id rc: keine lesbare Zuordnungsdatei %1; ohne sie gibt es nur ID Standard.")
            .arg(shown_path(QString::fromStdString(file.string()))));
    return std::nullopt;
}

// Before signing in: a target that cannot take the files stops the run at once. A dry
// run writes nothing, not even a test file.
bool target_usable(const Options& options) {
    if (options.list || options.dry_run) return true;
    const QString problem = out_folder_problem(options.out);
    if (problem.isEmpty()) return true;
    say(QStringLiteral("Zielordner %1 ist nicht beschreibbar: %2").arg(shown_path(options.out), plain_text(problem)));
    return false;
}

std::unique_ptr<cloud::Session> signed_in(const cloud::CloudSettings& settings, const std::string& user) {
    PasswordSource source = obtain_password(user);
    if (!source.password) {
        say(QString::fromStdString(source.problem));
        return nullptr;
    }
    std::unique_ptr<cloud::Session> session;
    try {
        session = std::make_unique<cloud::Session>(settings, cloud::login_firebase(settings, user, *source.password));
    } catch (const cloud::ServiceError& e) {
        say(sign_in_failure(e, plain_text(QString::fromStdString(e.what()), kMaxFailureChars)));
    }
    // The catch block does not return, so this line is reached after a successful sign-in and
    // after a ServiceError alike; in the second case `session` is still null.
    forget_password(*source.password);
    return session;
}

// The parsed options, or the exit status when the command line says to stop.
std::optional<int> refused_command_line(const ParsedCommandLine& parsed) {
    if (parsed.help) {
        // Requested help is the run's output, so failing to write it counts as a failed run, with
        // status 1.
        return write_standard_output(usage_text().toUtf8()) ? kAllWritten : kSomeFailed;
    }
    if (parsed.options) return std::nullopt;
    say(QStringLiteral("user_export_batch: %1").arg(plain_text(parsed.error, kMaxPathChars)));
    say(usage_text().section(QLatin1Char('\n'), 0, 3));
    say(QStringLiteral("Mehr mit: user_export_batch --help"));
    return kRefused;
}

}  // namespace

int run(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // QCoreApplication::arguments() needs the application object above; mid(1) drops the program's
    // name.
    const ParsedCommandLine parsed = parse_command_line(QCoreApplication::arguments().mid(1));
    if (const std::optional<int> status = refused_command_line(parsed)) return *status;
    const Options& options = *parsed.options;

    std::optional<shared::RcMapping> mapping = mapping_for(options);
    if (!mapping) return kRefused;
    const LoadedSettings settings = load_settings(settings_path());
    if (!settings.settings) {
        // The problem text may hold several lines; each is cleaned and printed on its own.
        for (const QString& problem : settings.problem.split(QLatin1Char('\n'))) {
            say(plain_text(problem, kMaxFailureChars));
        }
        return kRefused;
    }
    if (!target_usable(options)) return kRefused;
    const std::unique_ptr<cloud::Session> session = signed_in(*settings.settings, options.user.toStdString());
    if (!session) return kRefused;
    // The job copies the options but keeps only a reference to the session, which therefore has to
    // outlive it.
    BatchJob job(options, std::move(*mapping), *session);
    return job.run();
}

}  // namespace user_export::batch

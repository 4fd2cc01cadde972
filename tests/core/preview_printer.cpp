// A third front end on the front-end core and the cloud layer alone, as a newcomer would
// write one: it signs in, loads the projects and prints one project's preview, the line
// that names the choice first.
//
//   preview_printer SETTINGS_FILE USER PROJECT txt|csv m|cm|mm
//
// The password comes from PREVIEW_PASSWORD. Exit status 0 when printed, 1 when the
// sign-in, the load or the export failed (said on standard error), 2 for a wrong call.
#include <QByteArray>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "cloud/curl_global.h"
#include "cloud/project_documents.h"
#include "cloud/sign_in.h"
#include "core/export_preview.h"
#include "core/failure_text.h"
#include "core/project_browser_model.h"
#include "core/settings_file.h"
#include "core/signed_in_state.h"

namespace {

int fail(const QString& line, int status = 1) {
    std::fprintf(stderr, "%s\n", line.toUtf8().constData());
    return status;
}

std::optional<user_export::ExportChoice> choice_of(const std::string& format, const std::string& unit) {
    using namespace user_export;
    ExportChoice choice;
    if (format == "csv") choice.format = ExportFormat::csv;
    else if (format != "txt") return std::nullopt;
    if (unit == "cm") choice.unit = ExportUnit::cm;
    else if (unit == "mm") choice.unit = ExportUnit::mm;
    else if (unit != "m") return std::nullopt;
    return choice;
}

int print_preview(int argc, char** argv) {
    using namespace user_export;
    const char* password = std::getenv("PREVIEW_PASSWORD");
    const auto choice = argc == 6 ? choice_of(argv[4], argv[5]) : std::nullopt;
    if (!choice || password == nullptr) {
        return fail(QStringLiteral("usage: preview_printer SETTINGS USER PROJECT txt|csv m|cm|mm"), 2);
    }
    const LoadedSettings loaded = load_settings(QString::fromLocal8Bit(argv[1]), QString());
    if (!loaded.settings) return fail(loaded.problem);

    SignedInState signed_in;
    try {
        cloud::SignIn result = cloud::login_firebase(*loaded.settings, argv[2], password);
        signed_in.sign_in(std::make_unique<cloud::Session>(*loaded.settings, std::move(result)),
                          QString::fromLocal8Bit(argv[2]));
    } catch (const std::exception& e) {
        return fail(sign_in_failure(e));
    }
    ProjectBrowserModel browser;
    try {
        browser.set_projects(cloud::load_projects(*signed_in.session()));
    } catch (const std::exception& e) {
        return fail(status_failure(e));
    }
    const QString project = QString::fromLocal8Bit(argv[3]);
    if (browser.row_of(project) < 0)
        return fail(failure_line(QStringLiteral("kein Projekt %1").arg(quoted_name(project))));
    browser.select(project);
    browser.set_choice(*choice);

    ExportPreview preview;
    if (const auto failure = preview.refresh(browser, signed_in.username(), {})) return fail(failure_line(*failure));
    std::printf("%s\n%s\n", preview.info().toUtf8().constData(), preview.text().toUtf8().constData());
    return 0;
}

}  // namespace

int main(int argc, char** argv) { return cloud::run_with_curl("preview_printer", print_preview, argc, argv); }

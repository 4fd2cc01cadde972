/*
 * Saves the site plan on view as an SVG or a PDF file. Project and plan are checked before the
 * dialog opens, each with its own warning. The file type is settled only afterwards, from the path
 * and the type the dialog returns, and the plan is turned into bytes of that type and written in
 * one call.
 */
#include "window/save_plan.h"

#include <QDir>
#include <QFileInfo>
#include <string_view>

#include "core/export_file.h"
#include "core/site_plan_file.h"
#include "core/whole_file.h"
#include "window/dialogs.h"
#include "window/site_plan_view.h"
#include "window/status_bar.h"

namespace user_export {
namespace {

// The dialog's file types, in the order of PlanFileType.
const QList<FileType>& plan_file_types() {
    // type_to_write() relies on this order: index 0 is SVG, index 1 is PDF. A type added or moved
    // here needs a change there too.
    static const QList<FileType> types = {{QStringLiteral("SVG-Grafik"), QStringLiteral("*.svg")},
                                          {QStringLiteral("PDF-Dokument"), QStringLiteral("*.pdf")}};
    return types;
}

// The extension names the type; a name without one of ours gets the type chosen in the dialog.
PlanFileType type_to_write(const ChosenFile& chosen) {
    // "plan.pdf" is written as PDF even with SVG chosen in the dialog. For a plain "plan" the
    // index decides: 1 gives PDF, any other value SVG.
    return plan_file_type_of(chosen.path).value_or(chosen.type == 1 ? PlanFileType::pdf : PlanFileType::svg);
}

}  // namespace

void SavePlan::save_plan() {
    const std::optional<QString>& project = parts_.browser.selected();
    if (!project || project->isEmpty()) {
        parts_.dialogs.warning(parts_.owner, QStringLiteral("Kein Projekt"),
                               QStringLiteral("Bitte zuerst ein Projekt auswählen."));
        return;
    }
    if (!parts_.plan.has_plan()) {
        parts_.dialogs.warning(parts_.owner, QStringLiteral("Kein Lageplan"),
                               QStringLiteral("Für die aktuelle Auswahl konnte kein Lageplan erstellt werden; "
                                              "es gibt nichts zu speichern."));
        return;
    }
    const QString export_name = proposed_export_name(*project, parts_.signed_in.username(), parts_.browser.choice());
    // The proposal is an SVG name; the user gets a PDF by typing that extension, or by choosing
    // the type for a name without a known one.
    const std::optional<ChosenFile> chosen = parts_.dialogs.save_file_of_type(
        parts_.owner, QStringLiteral("Lageplan speichern"), parts_.start_folder.path(),
        plan_file_name(export_name, PlanFileType::svg), QStringLiteral(".svg"), plan_file_types());
    // A cancelled dialog or an empty path ends the save without a message.
    if (!chosen || chosen->path.isEmpty()) return;
    parts_.start_folder.remember(QFileInfo(chosen->path).absolutePath());

    const QByteArray bytes = plan_file_bytes(parts_.plan.plan(), type_to_write(*chosen));
    // The size is passed explicitly because the bytes may contain zeros, at which a view made from
    // the pointer alone would stop.
    const QString failure = write_whole_file(chosen->path,
                                             std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!failure.isEmpty()) {
        parts_.dialogs.error(parts_.owner, QStringLiteral("Fehler beim Speichern"),
                             QStringLiteral("%1 konnte nicht gespeichert werden: %2")
                                 .arg(QDir::toNativeSeparators(chosen->path), failure));
        return;
    }
    parts_.status.show_text(QStringLiteral("Gespeichert: %1").arg(QFileInfo(chosen->path).fileName()));
}

}  // namespace user_export

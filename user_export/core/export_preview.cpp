/*
 * Holds the export text on display together with its info line, a built flag and the last failure.
 * refresh takes project and choice from the browser model and has build_export_text produce the
 * text; clear empties the display. Both store their result through show, which signals the change.
 */
#include "core/export_preview.h"

#include <string>

#include "core/export_choice.h"
#include "shared/export_error.h"

namespace user_export {
namespace {

const QString kNoData = QStringLiteral("(keine Daten)");

// "RC" needs a mapping with entries: with the RC format chosen but an empty mapping the line says
// "Std".
QString info_line(const ExportChoice& choice, const shared::RcMapping& rc_mapping) {
    const shared::RcMapping* mapping = applied_rc_mapping(choice, rc_mapping);
    const std::string_view unit = unit_text(choice.unit);
    return QStringLiteral("%1  ·  Einheit: %2  ·  ID: %3")
        .arg(choice.format == ExportFormat::text_report ? QStringLiteral("TXT") : QStringLiteral("CSV"),
             QLatin1String(unit.data(), qsizetype(unit.size())),
             mapping && !mapping->empty() ? QStringLiteral("RC") : QStringLiteral("Std"));
}

}  // namespace

ExportPreview::ExportPreview(QObject* parent) : QObject(parent) {}

std::optional<QString> ExportPreview::refresh(const ProjectBrowserModel& browser, const QString& username,
                                              const shared::RcMapping& rc_mapping) {
    const shared::ProjectRecord* record = browser.selected_record();
    // The selection is checked here because it is dereferenced below.
    if (!browser.selected() || browser.selected()->isEmpty() || record == nullptr) {
        show(QStringLiteral("(kein Projekt ausgewählt)"), info_, false);
        return std::nullopt;
    }
    std::string text;
    try {
        const std::string name = browser.selected()->toStdString();
        const shared::ProjectView project{name, *record};
        // The single project is passed as a span of length one; `name` and `project` live until
        // the text is built.
        text = build_export_text(browser.choice(), username.toStdString(), {&project, 1}, rc_mapping);
    } catch (const shared::ExportError& e) {
        const QString failure = QString::fromStdString(e.what());
        show(kNoData, QString(), false, failure);
        return failure;
    }
    show(text.empty() ? kNoData : QString::fromStdString(text), info_line(browser.choice(), rc_mapping), true);
    return std::nullopt;
}

void ExportPreview::clear() { show(kNoData, QString(), false); }

// The four fields are set before the signal, so a slot reads a consistent state. Without a
// `failure` argument an older message is erased.
void ExportPreview::show(const QString& text, const QString& info, bool built, const QString& failure) {
    text_ = text;
    info_ = info;
    built_ = built;
    failure_ = failure;
    Q_EMIT changed();
}

}  // namespace user_export

#pragma once
// What is exported: the format, the unit and the ID format, as the window's drop-downs
// show them and the batch's options name them, and the export text they give.

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "shared/rc_mapping.h"
#include "shared/records.h"

namespace user_export {

enum class ExportFormat { text_report, csv };
enum class ExportUnit { m, cm, mm };
enum class IdFormat { standard, reality_capture };

struct ExportChoice {
    ExportFormat format = ExportFormat::text_report;
    ExportUnit unit = ExportUnit::m;
    IdFormat id_format = IdFormat::standard;

    bool operator==(const ExportChoice&) const = default;
};

// "m", "cm", "mm": the unit as the exports write it.
std::string_view unit_text(ExportUnit unit);

// The drop-downs' texts, in the order they list them: "Human Readable", "CSV"; "m", "cm",
// "mm"; "ID Standard", "ID RealityCapture".
QStringList format_labels();
QStringList unit_labels();
QStringList id_format_labels();

// The choice the drop-downs' texts stand for; none when a text is none of theirs.
std::optional<ExportChoice> choice_from_labels(const QString& format, const QString& unit, const QString& id_format);

// The export text of the projects, in the order given, as the preview shows it and a save
// writes it. The mapping gives the RC IDs and is read only for them. Throws
// shared::ExportError.
std::string build_export_text(const ExportChoice& choice, std::string_view username,
                              std::span<const shared::ProjectView> projects, const shared::RcMapping& rc_mapping);

}  // namespace user_export

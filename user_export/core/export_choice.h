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

// One drop-down by the kind of its values (ExportFormat, ExportUnit or IdFormat): its
// texts in their order, the value at a place in it (the first for a place outside it),
// and a value's place.
template <class Value>
QStringList labels_of();
template <class Value>
Value value_at(int index);
template <class Value>
int index_of(Value value);

// The mapping an export under `choice` reads its RC IDs from: `rc_mapping` for the RC ID
// format, none for standard IDs.
const shared::RcMapping* applied_rc_mapping(const ExportChoice& choice, const shared::RcMapping& rc_mapping);

// The export text of the projects, in the order given, as the preview shows it and a save
// writes it. The mapping gives the RC IDs and is read only for them. Throws
// shared::ExportError.
std::string build_export_text(const ExportChoice& choice, std::string_view username,
                              std::span<const shared::ProjectView> projects, const shared::RcMapping& rc_mapping);

}  // namespace user_export

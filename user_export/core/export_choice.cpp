#include "core/export_choice.h"

#include <array>

#include "shared/csv_export.h"
#include "shared/text_report.h"

namespace user_export {
namespace {

template <class Value>
struct Labelled {
    Value value;
    const char* label;
};

// Each drop-down's items in their order; the only place where their texts are compared.
constexpr std::array<Labelled<ExportFormat>, 2> kFormats{{
    {ExportFormat::text_report, "Human Readable"},
    {ExportFormat::csv, "CSV"},
}};
constexpr std::array<Labelled<ExportUnit>, 3> kUnits{{
    {ExportUnit::m, "m"},
    {ExportUnit::cm, "cm"},
    {ExportUnit::mm, "mm"},
}};
constexpr std::array<Labelled<IdFormat>, 2> kIdFormats{{
    {IdFormat::standard, "ID Standard"},
    {IdFormat::reality_capture, "ID RealityCapture"},
}};

template <class Value, std::size_t N>
QStringList labels_of(const std::array<Labelled<Value>, N>& items) {
    QStringList labels;
    for (const auto& item : items) labels << QString::fromUtf8(item.label);
    return labels;
}

template <class Value, std::size_t N>
std::optional<Value> value_of(const std::array<Labelled<Value>, N>& items, const QString& label) {
    for (const auto& item : items) {
        if (label == QLatin1String(item.label)) return item.value;
    }
    return std::nullopt;
}

}  // namespace

std::string_view unit_text(ExportUnit unit) {
    switch (unit) {
        case ExportUnit::cm: return "cm";
        case ExportUnit::mm: return "mm";
        case ExportUnit::m: break;
    }
    return "m";
}

QStringList format_labels() { return labels_of(kFormats); }
QStringList unit_labels() { return labels_of(kUnits); }
QStringList id_format_labels() { return labels_of(kIdFormats); }

std::optional<ExportChoice> choice_from_labels(const QString& format, const QString& unit, const QString& id_format) {
    const auto f = value_of(kFormats, format);
    const auto u = value_of(kUnits, unit);
    const auto i = value_of(kIdFormats, id_format);
    if (!f || !u || !i) return std::nullopt;
    return ExportChoice{*f, *u, *i};
}

std::string build_export_text(const ExportChoice& choice, std::string_view username,
                              std::span<const shared::ProjectView> projects, const shared::RcMapping& rc_mapping) {
    const shared::RcMapping* mapping = choice.id_format == IdFormat::reality_capture ? &rc_mapping : nullptr;
    const std::string_view unit = unit_text(choice.unit);
    return choice.format == ExportFormat::text_report ? shared::build_txt_content(username, projects, unit, mapping)
                                                      : shared::build_csv_content(projects, unit, mapping);
}

}  // namespace user_export

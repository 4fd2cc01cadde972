/*
 * Keeps one table per kind of choice, pairing each enum value with its drop-down text, and builds
 * the export text from a complete choice. The templates reach their table through Items<Value>, so
 * labels, positions and values come from the same order. choice_from_labels turns three texts back
 * into an ExportChoice, which build_export_text then hands to the text report or CSV builder.
 */
#include "core/export_choice.h"

#include <array>

#include "shared/csv_export.h"
#include "shared/text_report.h"

namespace user_export {
namespace {

// Labels must stay ASCII: labels_of decodes them as UTF-8 and value_of as Latin-1, so any other
// character would be shown in a form that value_of no longer finds.
template <class Value>
struct Labelled {
    Value value;
    const char* label;
};

// Each drop-down's items in their order; the only place where their texts are written.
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

// The table of each kind of value.
template <class Value>
struct Items;
template <>
struct Items<ExportFormat> {
    static constexpr const auto& table = kFormats;
};
template <>
struct Items<ExportUnit> {
    static constexpr const auto& table = kUnits;
};
template <>
struct Items<IdFormat> {
    static constexpr const auto& table = kIdFormats;
};

// The match is exact, including case: "CSV" is found, "csv" is not.
template <class Value>
std::optional<Value> value_of(const QString& label) {
    for (const auto& item : Items<Value>::table) {
        if (label == QLatin1String(item.label)) return item.value;
    }
    return std::nullopt;
}

}  // namespace

// The view points to a string literal, so it stays valid for the whole run. A value outside the
// enum also ends at "m".
std::string_view unit_text(ExportUnit unit) {
    switch (unit) {
        case ExportUnit::cm: return "cm";
        case ExportUnit::mm: return "mm";
        case ExportUnit::m: break;
    }
    return "m";
}

template <class Value>
QStringList labels_of() {
    QStringList labels;
    for (const auto& item : Items<Value>::table) labels << QString::fromUtf8(item.label);
    return labels;
}

// An index outside the table, such as the -1 Qt's combo boxes give without a selection, yields the
// first item.
template <class Value>
Value value_at(int index) {
    const auto& items = Items<Value>::table;
    // The sign is tested before the cast, since a negative index would become a huge unsigned one.
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < items.size();
    return inside ? items[static_cast<std::size_t>(index)].value : items.front().value;
}

// A value missing from the table gives 0, the same as the first item, so the result alone does not
// tell the two apart.
template <class Value>
int index_of(Value value) {
    const auto& items = Items<Value>::table;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].value == value) return static_cast<int>(i);
    }
    return 0;
}

// The header only declares these templates, so other source files link against the instances made
// here. A new kind of value needs its own three instances as well as a table and an Items
// specialisation.
template QStringList labels_of<ExportFormat>();
template QStringList labels_of<ExportUnit>();
template QStringList labels_of<IdFormat>();
template ExportFormat value_at<ExportFormat>(int);
template ExportUnit value_at<ExportUnit>(int);
template IdFormat value_at<IdFormat>(int);
template int index_of<ExportFormat>(ExportFormat);
template int index_of<ExportUnit>(ExportUnit);
template int index_of<IdFormat>(IdFormat);

QStringList format_labels() { return labels_of<ExportFormat>(); }
QStringList unit_labels() { return labels_of<ExportUnit>(); }
QStringList id_format_labels() { return labels_of<IdFormat>(); }

std::optional<ExportChoice> choice_from_labels(const QString& format, const QString& unit, const QString& id_format) {
    const auto f = value_of<ExportFormat>(format);
    const auto u = value_of<ExportUnit>(unit);
    const auto i = value_of<IdFormat>(id_format);
    // One unknown text discards the whole choice; no default fills the gap.
    if (!f || !u || !i) return std::nullopt;
    return ExportChoice{*f, *u, *i};
}

// The pointer refers to the caller's mapping and must not outlive it.
const shared::RcMapping* applied_rc_mapping(const ExportChoice& choice, const shared::RcMapping& rc_mapping) {
    return choice.id_format == IdFormat::reality_capture ? &rc_mapping : nullptr;
}

std::string build_export_text(const ExportChoice& choice, std::string_view username,
                              std::span<const shared::ProjectView> projects, const shared::RcMapping& rc_mapping) {
    const shared::RcMapping* mapping = applied_rc_mapping(choice, rc_mapping);
    const std::string_view unit = unit_text(choice.unit);
    return choice.format == ExportFormat::text_report ? shared::build_txt_content(username, projects, unit, mapping)
                                                      : shared::build_csv_content(projects, unit, mapping);
}

}  // namespace user_export

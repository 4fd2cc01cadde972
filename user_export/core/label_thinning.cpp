/*
 * Keeps labels apart with two uniform grids. LabelThinner files the index of each kept box under
 * the cells it reaches, and place compares a new box only with those; CoverGrid stores just a mark
 * per cell. They treat the outside differently: the first pulls such boxes into its edge cells,
 * the second ignores them. thin_labels runs a whole list through a LabelThinner sized from the
 * boxes themselves.
 */
#include "core/label_thinning.h"

#include <algorithm>
#include <cmath>

namespace user_export {
namespace {

// Enough cells for a page or a screen of labels; a larger area gets larger cells.
constexpr double kMostCells = 1 << 18;

// Clamping keeps the order of positions, so two boxes that overlap still share a cell even when
// both lie outside the area. The bounds are checked on the double, because converting one beyond
// int's range is undefined.
int clamped_index(double position, double origin, double cell, int count) {
    const double index = std::floor((position - origin) / cell);
    if (!(index > 0)) return 0;  // also NaN
    return index >= count ? count - 1 : static_cast<int>(index);
}

}  // namespace

bool overlap(const LabelBox& a, const LabelBox& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

LabelThinner::LabelThinner(const LabelBox& area, double cell_width, double cell_height) : area_(area) {
    // The lower bounds avoid a division by zero for a flat area and hold each axis to about 4096
    // cells before the total is checked.
    const double width = std::max(area.right - area.left, 1e-9);
    const double height = std::max(area.bottom - area.top, 1e-9);
    cell_width_ = std::max(cell_width, width / 4096);
    cell_height_ = std::max(cell_height, height / 4096);
    const double cells = std::ceil(width / cell_width_) * std::ceil(height / cell_height_);
    if (cells > kMostCells) {
        // Both sides grow by the root of the excess, so the count falls by the excess itself: 4096
        // by 4096 cells are 64 times the limit, `grow` is 8, and 512 by 512 remain.
        const double grow = std::sqrt(cells / kMostCells);
        cell_width_ *= grow;
        cell_height_ *= grow;
    }
    columns_ = std::max(1, static_cast<int>(std::ceil(width / cell_width_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(height / cell_height_)));
    cells_.resize(std::size_t(columns_) * std::size_t(rows_));
}

// Cells hold indices into kept_, so both have to be emptied together.
void LabelThinner::clear() {
    for (auto& cell : cells_) cell.clear();
    kept_.clear();
}

LabelThinner::CellRange LabelThinner::cells_of(const LabelBox& box) const {
    return {clamped_index(box.left, area_.left, cell_width_, columns_),
            clamped_index(box.right, area_.left, cell_width_, columns_),
            clamped_index(box.top, area_.top, cell_height_, rows_),
            clamped_index(box.bottom, area_.top, cell_height_, rows_)};
}

// Looks through the covered cells before anything is stored, so a rejected box leaves no trace. A
// neighbour listed in several shared cells may be compared more than once, which does not change
// the answer.
bool LabelThinner::place(const LabelBox& box) {
    const CellRange range = cells_of(box);
    for (int row = range.first_row; row <= range.last_row; ++row) {
        for (int column = range.first_column; column <= range.last_column; ++column) {
            for (std::uint32_t other : cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)]) {
                if (overlap(box, kept_[other])) return false;
            }
        }
    }
    const auto index = static_cast<std::uint32_t>(kept_.size());
    kept_.push_back(box);
    for (int row = range.first_row; row <= range.last_row; ++row) {
        for (int column = range.first_column; column <= range.last_column; ++column) {
            cells_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)].push_back(index);
        }
    }
    return true;
}

CoverGrid::CoverGrid(const LabelBox& area, double cell) : area_(area), cell_(cell) {
    const double width = std::max(area.right - area.left, 0.0), height = std::max(area.bottom - area.top, 0.0);
    // Never more than about four million cells, whatever the caller asks for.
    cell_ = std::max({cell, width / 2048, height / 2048, 1e-9});
    columns_ = std::max(1, static_cast<int>(std::ceil(width / cell_)));
    rows_ = std::max(1, static_cast<int>(std::ceil(height / cell_)));
    marked_.assign(std::size_t(columns_) * std::size_t(rows_), 0);
}

void CoverGrid::clear() { std::fill(marked_.begin(), marked_.end(), std::uint8_t{0}); }

CoverGrid::Span CoverGrid::span_of(const LabelBox& box) const {
    const auto index = [this](double position, double origin, int count) {
        const double cell = std::floor((position - origin) / cell_);
        // Bounded while still a double, NaN included, so that the conversion to int below is
        // defined.
        return std::isnan(cell) ? -1.0 : std::clamp(cell, -1.0, double(count));
    };
    Span span{int(index(box.left, area_.left, columns_)), int(index(box.right, area_.left, columns_)),
              int(index(box.top, area_.top, rows_)), int(index(box.bottom, area_.top, rows_))};
    // Only the first index is raised and only the last lowered, so a box wholly outside stays
    // empty: with 10 columns, one to the right gets first 10 and last 9, one to the left first 0
    // and last -1.
    span.first_column = std::max(span.first_column, 0);
    span.first_row = std::max(span.first_row, 0);
    span.last_column = std::min(span.last_column, columns_ - 1);
    span.last_row = std::min(span.last_row, rows_ - 1);
    return span;
}

void CoverGrid::mark(const LabelBox& box) {
    const Span span = span_of(box);
    for (int row = span.first_row; row <= span.last_row; ++row) {
        for (int column = span.first_column; column <= span.last_column; ++column) {
            marked_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)] = 1;
        }
    }
}

bool CoverGrid::covers(const LabelBox& box) const {
    const Span span = span_of(box);
    for (int row = span.first_row; row <= span.last_row; ++row) {
        for (int column = span.first_column; column <= span.last_column; ++column) {
            if (marked_[std::size_t(row) * std::size_t(columns_) + std::size_t(column)]) return true;
        }
    }
    return false;
}

std::vector<std::size_t> thin_labels(std::span<const LabelBox> boxes) {
    if (boxes.empty()) return {};
    LabelBox area = boxes.front();
    double widths = 0, heights = 0;
    for (const LabelBox& box : boxes) {
        area = {std::min(area.left, box.left), std::min(area.top, box.top), std::max(area.right, box.right),
                std::max(area.bottom, box.bottom)};
        widths += box.right - box.left;
        heights += box.bottom - box.top;
    }
    const double count = static_cast<double>(boxes.size());
    // With the average size as cell size, a typical label reaches only a few cells.
    LabelThinner thinner(area, widths / count, heights / count);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (thinner.place(boxes[i])) kept.push_back(i);
    }
    return kept;
}

}  // namespace user_export

#pragma once
// Thinning of point labels: labels are tried one after the other, in the caller's order of
// importance, and a label is kept only when it overlaps none kept before it. So no two
// kept labels overlap, and the same boxes in the same order keep the same labels.
//
// Kept labels sit in a grid of cells about a label's size, each listing the kept labels
// that reach into it; a label is checked only against those of the cells it covers. A try
// costs a few comparisons however many labels were tried before, so thinning the labels
// of 100 000 points is linear in their number.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace user_export {

// A label's box in drawing units, left < right and top < bottom. Boxes that only touch do
// not overlap.
struct LabelBox {
    double left = 0, top = 0, right = 0, bottom = 0;
};

bool overlap(const LabelBox& a, const LabelBox& b);

class LabelThinner {
public:
    // `area` is where labels are expected; boxes beyond it are kept apart all the same,
    // only less quickly. `cell_width` and `cell_height` are about a label's size.
    LabelThinner(const LabelBox& area, double cell_width, double cell_height);

    // Starts over with no label kept, keeping the cells' memory.
    void clear();
    // Keeps `box` unless it overlaps a label kept before; true when kept.
    bool place(const LabelBox& box);
    const std::vector<LabelBox>& kept() const { return kept_; }

private:
    struct CellRange {
        int first_column, last_column, first_row, last_row;
    };
    CellRange cells_of(const LabelBox& box) const;

    LabelBox area_;
    double cell_width_, cell_height_;
    int columns_, rows_;
    std::vector<std::vector<std::uint32_t>> cells_;  // indices into kept_
    std::vector<LabelBox> kept_;
};

// Where the dots are, so that no label covers one: a grid of small cells over an area, a
// cell marked when a dot's box reaches into it. Coarse on purpose: a label is kept off a
// dot by up to a cell more than needed, and marking or asking costs the cells a box
// covers, however many dots there are.
class CoverGrid {
public:
    CoverGrid(const LabelBox& area, double cell);

    void clear();
    void mark(const LabelBox& box);
    // Whether `box` reaches into a marked cell. The part of a box beyond the area is free.
    bool covers(const LabelBox& box) const;

private:
    // The cells a box reaches into, clipped to the area; empty (first > last) beyond it.
    struct Span {
        int first_column, last_column, first_row, last_row;
    };
    Span span_of(const LabelBox& box) const;

    LabelBox area_;
    double cell_;
    int columns_, rows_;
    std::vector<std::uint8_t> marked_;
};

// Every box tried in the order given; the positions of the kept ones, ascending.
std::vector<std::size_t> thin_labels(std::span<const LabelBox> boxes);

}  // namespace user_export

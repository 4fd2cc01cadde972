// Label thinning: kept labels never overlap, a label is dropped only for one kept before
// it, and the same boxes in the same order keep the same labels.
#include "core/label_thinning.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace user_export {
namespace label_thinning_test {

// What thinning must give, by comparing each box with every box kept before it.
std::vector<std::size_t> thinned_by_hand(const std::vector<LabelBox>& boxes) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        bool free = true;
        for (std::size_t k : kept) free = free && !overlap(boxes[i], boxes[k]);
        if (free) kept.push_back(i);
    }
    return kept;
}

// Labels of IDs one to twelve characters long at 6 points, around points spread over a
// page; some far larger (a long project ID), some beyond the page.
std::vector<LabelBox> page_of_labels(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(-40, 880), y(-40, 640), chars(1, 12), big(0, 1);
    std::vector<LabelBox> boxes;
    for (int i = 0; i < count; ++i) {
        const double left = x(random), top = y(random);
        const double width = big(random) < 0.01 ? 300 : 3.3 * chars(random);
        boxes.push_back({left, top, left + width, top + 6});
    }
    return boxes;
}

TEST(LabelThinning, OverlapAndTouching) {
    const LabelBox box{0, 0, 10, 10};
    struct Case {
        LabelBox other;
        bool overlaps;
    };
    const std::vector<Case> cases = {
        {{10, 0, 20, 10}, false},                            // touching on the right
        {{0, 10, 10, 20}, false},                            // touching below
        {{-5, -5, 0, 0}, false},                             // touching at a corner
        {{9.99, 9.99, 20, 20}, true}, {{2, 2, 3, 3}, true},  // inside
        {{-5, -5, 15, 15}, true},                            // around
        {{3, 11, 7, 12}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.other.left << "," << c.other.top);
        EXPECT_EQ(overlap(box, c.other), c.overlaps);
        EXPECT_EQ(overlap(c.other, box), c.overlaps);
    }
}

TEST(LabelThinning, KeepsWhatComparingEveryPairKeeps) {
    for (unsigned seed : {1u, 2u, 3u}) {
        const std::vector<LabelBox> boxes = page_of_labels(4000, seed);
        const std::vector<std::size_t> kept = thin_labels(boxes);
        EXPECT_EQ(kept, thinned_by_hand(boxes)) << "seed " << seed;
        EXPECT_GT(kept.size(), 100u);
        EXPECT_LT(kept.size(), boxes.size());
    }
}

TEST(LabelThinning, TheFirstOfEqualBoxesIsKept) {
    const std::vector<LabelBox> boxes(5, LabelBox{1, 1, 30, 7});
    EXPECT_EQ(thin_labels(boxes), (std::vector<std::size_t>{0}));
    EXPECT_TRUE(thin_labels({}).empty());
}

// A small area for the index: labels far outside it are kept apart all the same.
TEST(LabelThinning, BeyondTheAreaLabelsAreKeptApartToo) {
    LabelThinner thinner({0, 0, 100, 100}, 20, 6);
    EXPECT_TRUE(thinner.place({-500, -500, -470, -494}));
    EXPECT_FALSE(thinner.place({-480, -497, -450, -491}));
    EXPECT_TRUE(thinner.place({5000, 20, 5030, 26}));
    EXPECT_FALSE(thinner.place({4990, 22, 5010, 28}));
    EXPECT_TRUE(thinner.place({10, 10, 40, 16}));
    EXPECT_EQ(thinner.kept().size(), 3u);

    thinner.clear();
    EXPECT_TRUE(thinner.kept().empty());
    EXPECT_TRUE(thinner.place({-480, -497, -450, -491}));
}

// Cells much smaller than the labels: every cell a label covers is checked.
TEST(LabelThinning, CellsSmallerThanTheLabels) {
    const std::vector<LabelBox> boxes = page_of_labels(2000, 9);
    LabelThinner thinner({0, 0, 840, 600}, 0.5, 0.5);
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (thinner.place(boxes[i])) kept.push_back(i);
    }
    EXPECT_EQ(kept, thinned_by_hand(boxes));
}

// Labels keep clear of the dots: a box is free unless it reaches into a cell a dot reaches
// into; beyond the grid's area nothing is marked.
TEST(CoverGrid, MarkedCellsCoverBoxes) {
    CoverGrid dots({0, 0, 100, 50}, 2);
    dots.mark({10, 10, 13, 13});      // cells 5 and 6 each way
    dots.mark({-20, -20, -10, -10});  // beyond the area: nothing
    dots.mark({98, 48, 130, 70});     // partly beyond: its corner cell
    struct Case {
        LabelBox box;
        bool covered;
    };
    const std::vector<Case> cases = {
        {{13.5, 10, 30, 16}, true},  // clear of the dot, but in its cell: a cell's slack
        {{14, 10, 30, 16}, false},   {{0, 0, 9.9, 9.9}, false}, {{11, 11, 12, 12}, true},  // inside the dot
        {{-30, -30, -5, -5}, false}, {{97, 47, 99, 49}, true},  {{0, 20, 100, 21}, false},
        {{0, 0, 100, 50}, true},  // over everything
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box.left << "," << c.box.top << " – " << c.box.right << ","
                                        << c.box.bottom);
        EXPECT_EQ(dots.covers(c.box), c.covered);
    }
    dots.clear();
    EXPECT_FALSE(dots.covers({0, 0, 100, 50}));
}

}  // namespace label_thinning_test
}  // namespace user_export

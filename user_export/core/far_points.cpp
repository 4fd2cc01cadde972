/*
 * Finds stray points by distance: medians give a centre, the median distance from it gives a
 * scale, and positions beyond a multiple of that scale are returned unless they are too many.
 * Order matters, because a returned position indexes the caller's spans.
 */
#include "core/far_points.h"

#include <algorithm>
#include <cmath>

namespace user_export {
namespace {

// The median; the mean of the middle two for an even count. Reorders `values`.
double median_of(std::vector<double>& values) {
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(middle), values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1) return upper;
    // nth_element leaves nothing larger than `upper` in front of it, so the greatest there is the
    // lower middle value: 4, 1, 3, 2 gives 3 and 2, hence 2.5.
    const double lower = *std::max_element(values.begin(), values.begin() + std::ptrdiff_t(middle));
    return lower + (upper - lower) / 2;
}

double median_of(std::span<const double> values) {
    std::vector<double> copy(values.begin(), values.end());
    return median_of(copy);
}

}  // namespace

std::vector<std::size_t> far_points(std::span<const double> xs, std::span<const double> ys, double min_scale) {
    if (xs.size() < 3 || xs.size() != ys.size()) return {};  // two points are each other's rest
    const double centre_x = median_of(xs);
    const double centre_y = median_of(ys);
    std::vector<double> distances(xs.size());
    for (std::size_t i = 0; i < xs.size(); ++i) distances[i] = std::hypot(xs[i] - centre_x, ys[i] - centre_y);

    // A copy, since median_of reorders it and the loop below needs the distances in point order.
    std::vector<double> sorted_out = distances;
    const double scale = std::max(median_of(sorted_out), min_scale);
    const double limit = kFarFactor * scale;
    std::vector<std::size_t> far;
    for (std::size_t i = 0; i < distances.size(); ++i) {
        if (distances[i] > limit) far.push_back(i);
    }
    // 3 to 7 points allow one far point, 8 allow two.
    const std::size_t most = std::max<std::size_t>(1, xs.size() / 4);
    if (far.size() > most) far.clear();
    return far;
}

}  // namespace user_export

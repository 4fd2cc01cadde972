#pragma once
// Round steps of the plan: the grid's spacing, the scale bar's length and how their
// multiples are written. A round step is 1, 2 or 5 × 10ⁿ in the plan's unit.

#include <QString>

namespace user_export {

// The smallest round step that crosses `extent` in at most `target_lines` steps. An extent
// that is not a positive finite number, or fewer than one line, gives 1.
double grid_spacing(double extent, int target_lines);

// The longest round length that is no longer than `longest`; 1 for a length that is not
// a positive finite number.
double round_length_at_most(double longest);

// The decimals that multiples of a round step need: 0 for 1, 20 or 500; 1 for 0.5;
// 3 for 0.002.
int step_decimals(double step);

// `value` with the step's decimals and the point as separator ("-12.5", "1200").
QString step_value_text(double value, double step);

}  // namespace user_export

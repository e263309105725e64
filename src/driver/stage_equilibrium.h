// The outside loop's equilibrium test of a converged column: each stage's
// liquid at its bubble point by the rigorous K-values its models were fitted
// to. The outside error measures how far the models moved, not whether the
// stages satisfy them: a stage whose temperature the inside loop cannot move
// (a base K-value slope capped at 0, a temperature held at a limit) keeps its
// models, and the loop once accepted a column with one stage 16 % off its
// bubble point as converged.
#pragma once

#include <cstdint>
#include <span>

namespace ducol::driver {

/// The largest distance of a stage's sum of rigorous K-values times its
/// liquid mole fractions from 1 that a converged column may show: 1 %, or,
/// at a looser outside tolerance `tolerance`, as far as the stage test lets
/// a stage's ln Kb move in the last refit (`stage_allowance` times the
/// tolerance over the NC + 3 change terms of `components` components).
double bubble_sum_tolerance(double tolerance, double stage_allowance, std::int64_t components);

/// A stage off its bubble point: its number (0: none) and its sum.
struct OffBubblePoint {
    std::int64_t stage = 0;
    double sum = 0.0;
};

/// The stage whose sum (stage order; NaN: not measured) lies farthest from 1
/// beyond `limit`, or stage 0 when every measured one is within it.
OffBubblePoint stage_off_bubble_point(std::span<const double> sums, double limit);

/// Names the stage on the message chain: the column stopped with it off its
/// bubble point.
void report_off_bubble_point(const OffBubblePoint& off);

}  // namespace ducol::driver

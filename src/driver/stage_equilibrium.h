// The outside loop's equilibrium test of a converged column: each stage's
// liquid at its bubble point by the rigorous K-values its models were fitted
// to. The outside error measures how far the models moved, not whether the
// stages satisfy them: a stage whose temperature the inside loop cannot move
// (a base K-value slope capped at 0, a temperature held at a limit) keeps its
// models, and the loop once accepted a column with one stage 16 % off its
// bubble point as converged. Nor does either see a component scarce on a
// stage: its volatility weighs in the stage's change as it weighs in the
// base K-value, and its K-value hardly moves the bubble sum. A column was
// reported converged with its front stage's methanol, 4e-5 of the liquid,
// 10 % off its rigorous K-value (a stage frozen before the front reached it;
// the refit now refits such a stage). Each component on each measured stage
// is therefore held to equilibrium too.
//
// Nor do the inside loop's measures see a stage whose flows are small
// against the column's: its energy row is scaled by the feed like every
// other, so it weighs in the inside error as its flows weigh against the
// feed. A column held by a purity and its reflux ratio was reported
// converged at a distillate of 0.005 kmol/h of its 100 fed, the boil-up all
// but gone, with one stage's energy balance 0.7 % open on its own flows
// while the inside error met the tolerance. Each stage's energy balance is
// therefore judged on the stage's own flow as well.
#pragma once

#include <cstdint>
#include <span>

#include "inside/energy_residuals.h"

namespace ducol::driver {

/// The largest distance of a stage's sum of rigorous K-values times its
/// liquid mole fractions from 1 that a converged column may show: 1 %, or,
/// at a looser outside tolerance `tolerance`, as far as the stage test lets
/// a stage's ln Kb move in the last refit (`stage_allowance` times the
/// tolerance over the NC + 3 change terms of `components` components).
double bubble_sum_tolerance(double tolerance, double stage_allowance, std::int64_t components);

/// A stage that fails one of the tests: its number (0: none) and the value
/// the test measured on it (its bubble sum, or its largest |ln(K x / y)|).
struct OffStage {
    std::int64_t stage = 0;
    double value = 0.0;
};
using OffBubblePoint = OffStage;
using OffEquilibrium = OffStage;

/// The stage whose sum (stage order; NaN: not measured) lies farthest from 1
/// beyond `limit`, or stage 0 when every measured one is within it.
OffBubblePoint stage_off_bubble_point(std::span<const double> sums, double limit);

/// Names the stage on the message chain: the column stopped with it off its
/// bubble point.
void report_off_bubble_point(const OffBubblePoint& off);

/// The largest |ln(K_i x_i / y_i)| of a component that a converged column
/// may show on a measured stage: what the bubble sum allows (1 %, or more
/// at a loose outside tolerance `tolerance`), but no more than 1000
/// tolerances, so that at the tight tolerances a column is checked at the
/// components meet equilibrium as closely as the stage test holds the models
/// (1e-4 at a tolerance of 1e-7); never below what the stage test lets a
/// component's ln ALPHA move in the last refit.
double equilibrium_tolerance(double tolerance, double stage_allowance, std::int64_t components);

/// The stage whose misfit (stage order, FitMeasures::equilibrium_misfits;
/// NaN: not measured) is largest beyond `limit`, or stage 0 when every
/// measured one is within it.
OffEquilibrium stage_off_equilibrium(std::span<const double> misfits, double limit);

/// Names the stage on the message chain: the column stopped with a component
/// on it off equilibrium.
void report_off_equilibrium(const OffEquilibrium& off);

/// The largest imbalance a converged column may leave in a stage's energy
/// row over the flow through the stage: what one of the inside loop's `rows`
/// rows may carry while their root mean square meets the tolerance
/// `tolerance`, sqrt(rows) tolerances.
double energy_balance_tolerance(double tolerance, std::int64_t rows);

/// The least flow a stage's energy imbalance is judged on, as a share of the
/// column's feed: a stage whose flows vanish with a product is judged on
/// this share, not on its own flows, so that a row met to rounding on a
/// stage that carries almost nothing does not count as open. Under it a
/// product has all but vanished.
inline constexpr double kLeastJudgedFlowShare = 1.0e-3;

/// The stage whose energy row (stage_energy_imbalances), over the larger of
/// its flow and `least_flow`, lies farthest beyond `limit`, with that value;
/// stage 0 when every stage is within it.
OffStage stage_energy_open(std::span<const StageEnergyImbalance> rows, double least_flow, double limit);

/// Names the stage on the message chain: the solve's errors met the
/// tolerance with its energy balance open, and the state was not taken.
/// `feed_share` is the flow through the stage over the column's feed: the
/// inside error weighs the stage's rows by it, which is how they met it.
void report_energy_open(const OffStage& off, double feed_share);

}  // namespace ducol::driver

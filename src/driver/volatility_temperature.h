// The volatilities' move with the stage temperatures inside an outside
// iteration. The inside loop holds each stage's volatilities fixed, while
// the rigorous ones move with temperature: measured on the table's columns,
// that move made most of the models' misfit after the second outside
// iteration, three to fifteen times the misfit that the compositions' move
// made, and the outside step cannot foresee it (the stage temperatures do
// not move by geometric steps). The outside loop therefore takes the
// volatilities at the inside answer's temperatures, by the temperature
// slopes the last fit measured, and runs the inside loop again on them.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace ducol::driver {

/// Sets ALPHA(j, i) (column-major, `nst` rows) to exp(ln_base(j, i) +
/// slope(j, i) (1/t(j) - 1/fit_t(j))), held within [1e-25, 1e25], for every
/// stage with a positive fit and current temperature and every component
/// with a slope other than 0; the others keep their value. `ln_base` and
/// `slope` are stage-major (NC per stage), `fit_t` and `t` per stage.
/// Returns the largest change of a ln ALPHA; 0 when the sizes disagree.
double volatilities_at_temperatures(std::int64_t nst, std::int64_t nc,
                                    std::span<const double> ln_base,
                                    std::span<const double> slope,
                                    std::span<const double> fit_t, std::span<const double> t,
                                    double* alpha);

/// Each run again takes a share of the volatilities' move (in ln ALPHA),
/// from 1 down to this. Where stage temperatures turn on the volatilities,
/// as through the pinch of an absorber short of lean oil, the whole move
/// overshoots: the next loop's temperatures swing back further (moves of
/// 1.5, 0.6 and 1.3 in turn), the outside loop follows the swings, and the
/// column diverged.
inline constexpr double kLeastVolatilityShare = 0.5;

/// The share of a move to take, from two moves in turn: their swing's gain g
/// is the later move projected on the earlier, over the earlier's square;
/// where g is negative the share is 1 / (1 - g), which settles a linear
/// swing in one run, held within [kLeastVolatilityShare, 1]; where g is not
/// negative, 1. Returns `share` unchanged when there is no earlier move (an
/// empty span or one of all zeros) or the two sizes differ.
double swing_share(std::span<const double> earlier, std::span<const double> later, double share);

/// The volatilities the outside step set, followed to the inside answers'
/// temperatures run after run. `take` records the outside step's
/// volatilities and forgets the last move; the share of a move is kept, and
/// carries to the next outside iteration's first run.
class VolatilityRuns {
public:
    /// Takes ALPHA (column-major, `nst` rows) as the outside step set it.
    void take(std::int64_t nst, std::int64_t nc, const double* alpha);

    /// Moves ALPHA the share of the way from its value to the volatilities
    /// at the temperatures `t` (volatilities_at_temperatures from the taken
    /// ones); the share first follows the swing of this move against the
    /// last one. Returns the largest change of a ln ALPHA taken.
    double follow_temperatures(std::int64_t nst, std::int64_t nc, std::span<const double> slope,
                               std::span<const double> fit_t, std::span<const double> t,
                               double* alpha);

    double share() const { return share_; }

private:
    std::vector<double> ln_alpha_, last_move_;  // ln_alpha_ stage-major
    double share_ = 1.0;
};

}  // namespace ducol::driver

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
#include <limits>
#include <span>
#include <vector>

#include "models/column_fit.h"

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

/// The volatilities' move with the stage liquids while the outside loop
/// takes direct steps. Across a composition front a stage's volatilities
/// change tenfold between the sides (methanol-water: the ratio 48 on a
/// water-rich stage, 1.4 on a methanol-rich one), and the inside loop,
/// holding them, moved the front about a stage every four outside
/// iterations. Each fit measures how a stage's K-values move with its
/// liquid, along the way to the next stage's liquid (FitMeasures), and the
/// runs again add that move to the volatilities at the inside answer's
/// liquid. What it needs: those moves and changes (stage-major), each
/// stage's state as that fit took it (T, then the liquid; NC + 1 per stage)
/// and the inside answer's liquid fractions (column-major, NST rows); with
/// three components also the second measured moves and their changes
/// (stage-major; empty or 0 where there are none).
struct CompositionMoves {
    std::span<const double> moves, changes, fitted_states, x;
    std::span<const double> moves2 = {}, changes2 = {};
};

/// The largest change of a ln ALPHA that a stage's liquid makes in one run.
inline constexpr double kLargestCompositionMove = 2.3;
/// With more than two components the liquids move the volatilities only in
/// a run where some stage's ln ALPHA would move by this much: a front
/// crossing the stages. Below it the one-direction measure (a binary's is
/// whole) gains nothing, and where it was taken for every small move it
/// cost columns with partial condensers an outside iteration or two (3 to
/// 4, 5 to 7). Once a front has travelled in a solve, a stage whose measure
/// is whole (a three-component liquid's two moves) follows its liquid on
/// every run, as a binary's does: the front's stages still move by small
/// steps, and held there they crawled it a stage in several iterations. A
/// column where no front travels is left as it was.
inline constexpr double kLeastFrontMove = 0.1;
/// The least cosine between a stage liquid's move and the measured move (or
/// its projection on the plane of two) for the measure to be used: it is
/// one direction's slope, or two's, sound for a move along them (a binary's
/// always is; a travelling front's nearly is).
inline constexpr double kAlongMeasuredMove = 0.999;

/// Each stage's length of move in measured moves: the inside liquid's move
/// from the fitted liquid projected on the measured move, where the two lie
/// within kAlongMeasuredMove of one direction, held within the next stage's
/// liquid (1 / kLiquidProbeShare); on a stage with a second measured move,
/// the move's first coordinate in the plane of the two, where the move lies
/// within kAlongMeasuredMove of that plane. NaN on a stage without a
/// measured move or whose liquid moved off it. Only those stages' changes
/// are read. Empty when the sizes disagree.
std::vector<double> liquid_move_shares(std::int64_t nst, std::int64_t nc,
                                       const CompositionMoves& moves);

/// Sets ALPHA(j, i) (column-major, `nst` rows) of each stage whose inside
/// liquid moved from its fitted liquid along the measured move (or in the
/// plane of the two) to exp(ln_base(j, i) + slope(j, i) (1/t(j) - 1/fit_t(j))
/// + c): c is the measured change of ln K_i times the move's length in
/// measured moves (the sum over the two, the move's coordinates in them),
/// each length held within the next stage's liquid (1 / kLiquidProbeShare)
/// and c within kLargestCompositionMove, and the whole within [1e-25,
/// 1e25]. Components without a measured change keep their value. With more
/// than two components no stage is set when no c reaches kLeastFrontMove,
/// unless `front_travelled` (an earlier run's front): then the stages with
/// two measured moves are. Returns the number of stages set; 0 when the
/// sizes disagree.
std::int64_t volatilities_with_liquids(std::int64_t nst, std::int64_t nc,
                                       std::span<const double> ln_base,
                                       std::span<const double> slope,
                                       std::span<const double> fit_t, std::span<const double> t,
                                       const CompositionMoves& moves, double* alpha,
                                       bool front_travelled = false);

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
///
/// Where the swing is measured above `noise` (the noise of the inside
/// answers the two moves lead to, in ln ALPHA; VolatilityRuns), the earlier
/// move's share s counts. The runs seek the volatilities that the inside
/// answer on them reproduces, a fixed point taken by relaxed steps; where the
/// map's slope f along the move is negative the answer's volatilities swing
/// back past the ones the run started on. A move taken at the share s leaves
/// g = 1 + s (f - 1), so f is 1 - (1 - g) / s and the share 1 / (1 - f) =
/// s / (1 - g) settles a linear swing in one run (read as 1 / (1 - g), a
/// swing after a move taken at less than whole looks milder than it is, and
/// every run overshoots): that share, held within [kLeastVolatilityShare,
/// 1]. The answer's swing back along the earlier move, -s f times its
/// length, is (1 - s - g) times it; the share counts s only where that swing
/// is larger than `noise` (by default, never). Where it is not, a linear map
/// gives no share below 1 that the answers resolve.
double swing_share(std::span<const double> earlier, std::span<const double> later, double share,
                   double noise = std::numeric_limits<double>::infinity());

/// The volatilities the outside step set, followed to the inside answers'
/// temperatures run after run. `take` records the outside step's
/// volatilities and forgets the last move; the share of a move is kept, and
/// carries to the next outside iteration's first run.
///
/// A swing counts the earlier move's share (swing_share) only where it is
/// measured above the noise of the inside answers it is read from. Each run
/// starts from an inside loop that ended once its error fell below the inside
/// tolerance: it took that error from its first value e1 to below tol while
/// its answer's volatilities (ln ALPHA at the answer) moved by D from the
/// last run's answer (the first run's: by its whole move). To first order the
/// answer moves in proportion to the error the loop removes, so the error the
/// tolerance lets it leave stands for up to |D| tol / e1 of ALPHA (more than
/// |D| where the loop began within its tolerance): that answer's noise, and a
/// swing's is the sum of its two answers'. Near the answer of a tight
/// tolerance the runs' moves are of that size (a 30-stage absorber at 1e-7:
/// moves of 1e-4 in ln ALPHA from loops that began at three times their
/// tolerance, g jumping between -1.1 and +0.9 from run to run), and a share
/// read from them with its memory wandered at 0.5-0.9 where the whole move
/// was right; there the share is read from g alone.
class VolatilityRuns {
public:
    /// Takes ALPHA (column-major, `nst` rows) as the outside step set it.
    void take(std::int64_t nst, std::int64_t nc, const double* alpha);

    /// Moves ALPHA the share of the way from its value to the volatilities
    /// at the temperatures `t` (volatilities_at_temperatures from the taken
    /// ones), and with `liquids` also at the inside answer's liquids
    /// (volatilities_with_liquids, with the front this solve's runs have
    /// seen); the share first follows the swing of this move against the
    /// last one. `unresolved` is the share of its move that the inside loop
    /// whose answer `t` is left undetermined: the inside tolerance over the
    /// loop's first inside error (above 1 where the loop began within its
    /// tolerance; 1, the default, where it is not known: no swing is then
    /// measured). Returns the largest change of a ln ALPHA taken.
    double follow_temperatures(std::int64_t nst, std::int64_t nc, std::span<const double> slope,
                               std::span<const double> fit_t, std::span<const double> t,
                               double* alpha, const CompositionMoves* liquids = nullptr,
                               double unresolved = 1.0);

    double share() const { return share_; }

private:
    std::vector<double> ln_alpha_, last_move_;  // ln_alpha_ stage-major
    std::vector<double> last_answer_;           // ln ALPHA at the last run's answer
    double last_noise_ = 0.0;                   // that answer's noise
    double share_ = 1.0;
    bool front_travelled_ = false;  // a run's liquids set some stage's volatilities
};

}  // namespace ducol::driver

// A top or bottom temperature target in place of a product rate, held back
// while the models are still those of the start.
//
// A temperature target at an end of the column takes the place of the
// distillate or bottoms rate: its design-spec row stands where the rate's
// row would, and the rate's own row is switched off (a negative basis) with
// the start's estimate in it. Where the key components boil within a few
// kelvin the end temperature moves by hundredths of a kelvin per kmol/h of
// product, while the models fitted to the start's temperature profile can be
// tenths of a kelvin off: with them the target may be out of reach, the first
// inside loop fails, and the loops after it carry the rate towards zero,
// where the end temperature stops moving with it. A propylene-propane
// column at 16 bar whose top target is met at a distillate of 50 kmol/h so
// ended -6 with 0.002 kmol/h.
//
// A purity of the distillate or the bottoms in place of the rate is met
// twice at a fixed reflux ratio: at the answer, and again near a product of
// zero, where the boil-up vanishes and the rectifying stages alone enrich
// the feed stage's vapour. On the start's models a purity far off carried
// benzene-toluene-xylene and side-drawn alcohol and butane columns there,
// to end -6 or -4 with a dry stripping section.
//
// So an inside loop that fails having carried the product rate to less
// than half or more than twice its value at the loop's start (for a purity,
// and the boil-up below a twentieth of its own: a loop that leaves a start
// estimate far from the answer on its way there is no run-away) is undone:
// the next outside iteration starts its inside loop again from the inside
// variables the failed one started from, and holds the rate on its start
// value. A held loop that fails starts no hold; a solve holds at most three
// times. The block model gives the rate a varied-quantity record with the
// start's estimate as its start value, marked to hold only after a run-away: the
// hold is the start-value hold of the design specs (varied_bounds.h), and
// ends with theirs after the inside loop. The models are refitted to the
// held iteration's profile, which balances at a rate of the start's and no
// longer at the one the failed loop ran to, and the target takes its row
// back from the outside iteration after it. That column and a
// hexane-benzene-cyclohexane one so converge.
// Held from the first outside iteration on, as a design spec's quantity is,
// the rate cost easy close-boiling columns two outside iterations and lost
// some that converge without it.
#pragma once

#include <vector>

#include "common/views.h"
#include "driver/driver_arguments.h"

namespace ducol::driver {

class EndTemperatureHold {
public:
    /// A new solve: nothing held.
    void reset();

    /// Before an outside iteration's inside loop, on the flows it starts
    /// from: after a run-away, holds the rate on its start value in this
    /// iteration. True when it does.
    bool begin_outside_iteration(const ColumnArguments& a);

    /// After the inside loop, on the flows it ended with: whether it
    /// converged. A failed loop that carried the rate away has the next
    /// iteration start again from that loop's start and hold the rate, at
    /// most three times in a solve.
    void end_inside_loop(const ColumnArguments& a, bool converged);

private:
    bool hold_next_ = false, holding_ = false;
    int holds_ = 0;
    double loop_rate_ = 0.0, loop_boilup_ = 0.0;
    std::vector<double> loop_start_, held_start_;
};

/// The design spec (from 1) whose row is a top or bottom temperature target
/// and whose varied quantity is the distillate or bottoms rate of the
/// column's first section, 0 when there is none or more than one.
Index end_temperature_target(const ColumnArguments& a);

}  // namespace ducol::driver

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
// So an inside loop that fails having carried the product rate to less
// than half or more than twice its value at the loop's start has the next
// outside iteration hold the rate at the value of the solve's first inside
// pass (the start's), once in a solve. The models are refitted to that
// iteration's profile, which balances at a rate of the start's and no
// longer at the one the failed loop ran to, and the target takes its row
// back from the outside iteration after it. That column and a
// hexane-benzene-cyclohexane one so converge in 5 and 7 outside iterations;
// on the convergence table, which has no such run-away, the hold never acts.
#pragma once

#include "common/views.h"
#include "driver/driver_arguments.h"

namespace ducol::driver {

class EndTemperatureHold {
public:
    /// A new solve: nothing held, no start rate yet.
    void reset();

    /// Before an outside iteration's inside loop, on the flows it starts
    /// from. True when the rate is held in it.
    bool begin_outside_iteration(const ColumnArguments& a);

    /// After the inside loop, on the flows it ended with: whether it
    /// converged. True when a held loop converged: the target's row comes
    /// back and the next loop needs a new Jacobian (a failed loop builds
    /// one anyway).
    bool end_inside_loop(const ColumnArguments& a, bool converged);

    /// Whether the rate is held in the current outside iteration.
    bool holding() const { return holding_; }

    /// In an inside pass, after the design-spec rows FIL(FIRST + i), i <=
    /// ROOM: records the start rate on the solve's first pass, and while
    /// holding writes the held row (q - q0) / q0 in place of the target's.
    void rows(const ColumnArguments& a, double* fil, Index first, Index room);

private:
    bool holding_ = false, hold_next_ = false, held_once_ = false;
    bool started_ = false;
    double start_rate_ = 0.0, loop_rate_ = 0.0;
};

/// The design spec (from 1) whose row is a top or bottom temperature target
/// standing in for the distillate or bottoms rate of the column's first
/// section, 0 when there is none or more than one; RATE receives that
/// product rate on the current flows.
Index end_temperature_in_place_of_rate(const ColumnArguments& a, double& rate);

}  // namespace ducol::driver

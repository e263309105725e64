// The bounds of the quantities the design specifications vary, held in the
// inside loop: a quantity that an inside loop carries beyond one of its
// bounds is held on that bound from then on, its design spec's row giving
// way to the quantity's distance from the bound. A column whose target can
// only be met beyond the bounds so ends on the bound, the target not met,
// never with an answer outside them.
//
// The block model describes each design spec's varied quantity at IW from
// word 74 of DU_MFRC11 (its kind, its stage or attached stream, the bound it
// is held on, and when its start value holds it; the kinds and words in
// blocks/driver.h) and its bounds
// and start value at RW from word 75 (lower, upper, start; RMISS for none), in
// the units of the solver's flows. A kind the inside loop does not hold (0)
// leaves the design spec to its row alone.
//
// The first outside iteration holds each design spec's varied quantity on
// its start value (the value the case gives the specification it replaces),
// its row giving way to the distance from that value: the models of the start profile can
// be far from the column's, and a design spec's row on them (a purity a
// hundred times off) drove the first inside loop to a column with a dry
// reboiler, from which the column's own loop never recovered. Once the
// models are fitted to a solved column, the design spec's row takes over.
// A record marked kStartUntilAColumn (a design spec's) stays held on its
// start until an inside loop ends at a column: converged, or failed with its
// rows within kNearAColumn. Models refitted where a loop failed far from any
// column are no column's: a stage temperature target released on them ran
// its distillate to a dry bottom stage, and was met only by whole solves.
//
// Far from the answer, a quantity that an inside loop leaves beyond a bound
// is held on that bound for the next outside iteration only: the models are
// then refitted to a column within the bounds. Refitted where a loop had
// carried the distillate to nothing, they put the purity target there, and
// the own loop never came back to the answer within the bounds.
//
// A record marked kStartAfterRunAway is held on its start value only on
// request (hold_at_start with its spec number): the product rate a top or
// bottom temperature target replaces, after an inside loop carried it away
// (end_temperature_hold.h).
#pragma once

#include <cstdint>
#include <optional>

#include "common/views.h"
#include "driver/driver_arguments.h"

namespace ducol::driver {

/// The varied quantity of design spec I (1-based) on the current stage
/// flows; nullopt for a kind the inside loop does not hold, an index outside
/// the column, or a spec number outside 1 .. NSPEC.
std::optional<double> varied_quantity(const ColumnArguments& a, Index i);

/// Clears every hold and the values recorded at a column: a solve starts
/// with its varied quantities free.
void release_varied_quantities(const ColumnArguments& a);

/// After an outside iteration that ended near a column (its inside loop
/// converged on models its refit then moved by little): each varied
/// quantity of a kind the inside loop holds is recorded at its value there
/// (word 4 of its real record), for a caller that meets the design specs by
/// whole solves once the solve's own loop has failed. A loop that holds its
/// quantities on trial values passes columns on its way that exist where the
/// start the case gives has none (a distillate below the rate under which
/// the fixed reflux ratio leaves the reboiler no duty).
void record_column_values(const ColumnArguments& a);

/// The kind (VariedKind) of design spec I's varied quantity; kVariedNone
/// for a spec number outside 1 .. NSPEC or no record.
Index varied_kind(const ColumnArguments& a, Index i);

/// The start value of design spec I's varied quantity; nullopt for none.
std::optional<double> start_value(const ColumnArguments& a, Index i);

/// At the start of a solve: every quantity of a kind the inside loop holds,
/// with a start value that holds it from the first outside iteration, is
/// held on that value.
void hold_at_start(const ColumnArguments& a);

/// Holds design spec I's quantity on its start value, when it has one and is
/// not held on a bound (whenever its start value holds it). True when it is
/// now held on its start value.
bool hold_at_start(const ColumnArguments& a, Index i);

/// The RMS inside error within which a failed inside loop still ended at a
/// column. Loops on the start's models that end beyond it end with rows off
/// by their own size or more (errors of 4 to 2000 were traced).
inline constexpr double kNearAColumn = 0.5;

/// Whether design spec I's quantity is held (on its start value, a bound or
/// a trial value).
bool held(const ColumnArguments& a, Index i);

/// After an inside loop: the holds on start values end, the design specs'
/// rows take over; those marked kStartUntilAColumn only when AT_A_COLUMN
/// (the loop converged, or failed within kNearAColumn). True when one ended.
bool release_start_holds(const ColumnArguments& a, bool at_a_column);

/// After an inside loop: every free varied quantity found beyond one of its
/// bounds is held on that bound from now on. True when one began to be held.
bool hold_varied_quantities(const ColumnArguments& a);

/// After an inside loop, while the column is still far from its answer:
/// every free varied quantity found beyond one of its bounds is held on that
/// bound for the next outside iteration only. True when one began.
bool hold_on_bounds_once(const ColumnArguments& a);

/// After the inside loop of such an iteration: those holds end, the design
/// specs' rows take over again. True when one ended.
bool release_bound_holds(const ColumnArguments& a);

/// The lower and upper bounds of design spec I's varied quantity; nullopt
/// for none (or no record).
std::optional<double> lower_bound(const ColumnArguments& a, Index i);
std::optional<double> upper_bound(const ColumnArguments& a, Index i);

/// Holds design spec I's quantity on trial value X (the one-dimensional
/// search's, varied_search.h) until release_trial. False when it has no
/// record of a kind the inside loop holds, or is held otherwise.
bool hold_on_trial(const ColumnArguments& a, Index i, double x);

/// Ends design spec I's hold on a trial value; true when it was so held.
bool release_trial(const ColumnArguments& a, Index i);

/// In an inside pass, after the design-spec rows: the row of design spec i,
/// FIL(FIRST + i) for i <= ROOM, of a held quantity q on bound (or start
/// value, or trial value) b becomes (q - b) / |b| (or q - b for b = 0).
void held_rows(const ColumnArguments& a, double* fil, Index first, Index room);

/// The first design spec whose quantity is held on a bound, 0 for none; BOUND receives
/// the bound and UPPER whether it is the upper one.
Index first_held(const ColumnArguments& a, double& bound, bool& upper);

}  // namespace ducol::driver

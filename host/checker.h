// An independent check of a converged column state.
//
// Given a case and a solved profile, the checker evaluates, with the engine's
// rigorous properties (the case's method) and nothing of the solver:
//   - every stage's component balance and energy balance, each feed flashed
//     at its own temperature (or vapour fraction) and pressure and entering
//     its stage whole (a feed whose flow a design spec varies at the found
//     flow of the results);
//   - equilibrium on every stage, y(i) = K(i)(T, P, x, y) x(i), as
//     |ln(y(i) / (K(i) x(i)))| over the components with x(i) and y(i) above
//     a trace level;
//   - the mole-fraction sums of every stage;
//   - the overall balance, feeds against everything that leaves the column;
//   - every operating and design spec against its target (an operating
//     spec that a design spec varies is listed, not evaluated).
// The engine must be set up for the case (set_up_engine) before the call.
//
// Stream routing follows result.h: L(j) goes to the next stage of its
// section, V(j) to the stage above; a section's top vapour leaves the column
// (the main section) or returns to its side stripper's return stage, and a
// section's bottom liquid leaves the column; a pass-on carries a section's
// top vapour or bottom liquid to its stage instead. Side draws leave the column.
// Attached streams go from their stage to theirs, carrying their duty. A duty
// named "furnace" among the results is heated into the furnace's feed, and
// the furnace's own target is checked the other way round: the feed heated by
// that duty and flashed at the furnace pressure must reach the furnace
// temperature, the given duty or the overflash's vapour fraction. Free
// water is a third phase of pure liquid water at the stage's conditions:
// decanted from a stage it leaves the column, carried with the liquid it goes
// to the next stage (or leaves with the bottom liquid) beside the liquid x,
// which is the liquid in equilibrium and holds no free water. In a column
// with free water, water's K-value is the engine water monitor's: the
// pure-water K-value over water's solubility in the liquid x, so that
// dissolved water at saturation is in equilibrium with the free water. With
// free water allowed on every stage, a stage without free water must not hold
// more water in its liquid than the liquid dissolves.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "host/case.h"
#include "host/result.h"

namespace ducol::host {

struct CheckTolerances {
    double component_balance = 1.0e-6;  // relative to the stage's total inflow
    double energy_balance = 1.0e-6;     // relative to the stage's enthalpy flows and duty
    double equilibrium = 1.0e-4;        // on |ln(y / (K x))|
    double summation = 1.0e-6;          // on |sum x - 1| and |sum y - 1|
    double overall = 1.0e-6;            // per component, relative to the total feed
    double spec = 1.0e-6;      // relative to the target
    double trace = 1.0e-6;              // fractions below it are not tested for equilibrium
};

// The worst value of one kind of residual and where it is.
struct Worst {
    double value = 0;
    int stage = 0;       // global stage, 0 when none
    int component = 0;   // from 1, 0 when none
    void take(double v, int j, int i);
};

struct SpecCheck {
    std::string name;
    double target = 0, actual = 0, relative_error = 0;
    bool evaluated = true;  // false when the checker cannot evaluate the kind, or the spec is varied
};

struct CheckReport {
    Worst component_balance, energy_balance, equilibrium, summation;
    Worst overall;                     // stage 0; the component
    // With free water allowed on every stage: how far a stage that holds no
    // free water has more water in its liquid than the liquid dissolves,
    // relative to the solubility (such a liquid would split).
    Worst supersaturation;
    // With free water allowed on every stage: how far the liquid beside a
    // stage's free water holds more or less water than it dissolves,
    // relative to the solubility (beside free water it is saturated).
    Worst saturation_beside_free_water;
    // Stages whose liquid and vapour are one fluid: both of one composition
    // and every K-value 1, the trivial root above the mixture's critical
    // point. Such a stage satisfies y = K x and its balances, but holds no
    // two phases: the state is no column's answer.
    std::vector<int> one_fluid_stages;
    std::vector<SpecCheck> specifications;
    std::optional<SpecCheck> furnace;  // the furnace's target, when the case has a furnace
    std::vector<std::string> bound_violations;  // varied quantities outside their design spec's bounds
    std::vector<std::string> property_errors;  // failed property calls or feed flashes

    // One line for each test that exceeds its tolerance (empty: passed).
    std::vector<std::string> failures(const CheckTolerances& tol) const;
    bool passed(const CheckTolerances& tol) const { return failures(tol).empty(); }
    std::string summary() const;
};

CheckReport check_converged_state(const Case& c, const ColumnResult& r,
                                  double trace = CheckTolerances{}.trace);

// A target's achieved value in a solved column, evaluated as the check
// evaluates it (the feeds' totals from the case).
SpecCheck evaluate_target(const Case& c, const ColumnResult& r, const ColumnSpec& s);

// The solved value of the quantity called `vary` that a design spec
// varies (the reflux ratio, a reflux or product rate on mole basis, a
// heater's, the condenser's or the reboiler's duty, a side draw's or
// pumparound's rate), in internal units,
// and the unit its bounds are given in (none for a ratio); nullopt for
// another quantity.
std::optional<double> varied_value(const Case& c, const ColumnResult& r, const std::string& vary,
                                   const Unit** unit = nullptr);

// The quantities the design specs vary (the reflux ratio, a reflux or
// product rate on mole basis, a heater's duty, a side draw's or pumparound's
// rate) that the solved column leaves outside the design spec's
// bounds, one line each. The bounds are in the case file's units. The
// library solves a design spec without bounds; the host tells.
std::vector<std::string> varied_outside_bounds(const Case& c, const ColumnResult& r);

}  // namespace ducol::host

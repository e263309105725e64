// Design targets met by whole column solves, each with its varied quantities
// held at trial values within their bounds.
//
// The column solver meets design targets inside its own loops, where nothing
// holds a varied quantity in range: a reflux ratio or product rate that the
// first steps drive far out can stall the solve or end it outside the
// bounds the case gives. Here the varied quantities are the unknowns of a
// small outer iteration instead: each trial solves the column with them fixed
// as ordinary specifications (a reflux ratio, a product or draw rate, a
// heater's duty, a feed's flow), the achieved targets are read from the
// solved profile, and a Newton step with a Broyden update moves the varied
// quantities, clipped to their bounds. A target that its quantity cannot
// reach within the bounds leaves the quantity on the bound and is reported.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/case.h"
#include "host/result.h"
#include "host/units.h"

namespace ducol::host {

// The quantity a design spec varies, as a slot of a case.
struct VariedSlot {
    double* value = nullptr;       // internal units
    const Unit* unit = nullptr;    // of the bounds in the case file; none for a ratio
    bool positive = true;          // a flow or ratio: kept above zero
};

// The quantity a spec's value is in (a flow on its basis, a duty, a
// temperature); none for a ratio or fraction.
std::optional<Quantity> spec_quantity(const ColumnSpec& s);

// The unit of the case file that a spec's value is given in; none for a
// ratio or fraction.
const Unit* spec_unit(const UnitSet& u, const ColumnSpec& s);

// The slot of the quantity called `name` in c: an operating spec's value, a
// heater's duty, a side draw's or pumparound's rate, a side stripper's
// product rate, or a feed's flow.
std::optional<VariedSlot> varied_slot(Case& c, const std::string& name);

// A design target's result in the case file's units: the target and
// achieved value in its kind's unit, the found varied quantity in the unit
// its bounds are given in (empty unit names for ratios and fractions).
struct DesignInUnits {
    double target = 0, achieved = 0, found = 0;
    std::string target_unit, found_unit;
    // The whole solves' spans (DesignResult), in the same units.
    double tried_low = 0, tried_high = 0, achieved_low = 0, achieved_high = 0;
};
DesignInUnits design_in_units(const Case& c, const DesignSpecification& spec, const DesignResult& d);

// Whether a design spec of c varies a feed's flow, a side stripper's
// product rate, or the value of an operating specification other than the
// reflux, a product rate or an end duty (a boil-up, a temperature, a
// vapour fraction, a target a design-spec row holds), or aims at the reflux
// or bottoms rate: the column's own loops hold these quantities fixed or
// have no design-spec row for such a target, so the design specs are met by
// whole solves only.
bool varied_by_whole_solves_only(const Case& c);

// The case with its design specs dropped and their varied quantities set to
// u (internal units, in the order of the design specs).
Case with_varied(const Case& c, const std::vector<double>& u);

// Solves one trial case; returns the solved column (its status tells
// whether it converged).
using TrialSolve = std::function<ColumnResult(const Case&)>;

// Meets the design targets of c by trial solves. The result is the trial's
// column that met them (else the best trial's), with `design` filled; status
// -20 when a target is not met (its quantity held on a bound, with one
// quantity only once the other bound the case gives was tried too, or no
// trial converged near it). A target is met when its relative error is
// within the case's tolerance; each trial solve converges to a hundredth of
// it, not below 1e-9 (nor above the case's own), with twice the case's
// outside iterations for it. `column_start`, when not empty, holds varied
// values (internal units, in the order of the design specs) at which a
// column is known to exist: the column solver's own loop ended near one
// there on its way. When the first trial, at the case's own
// values, finds no column, the trials start again from there.
ColumnResult solve_by_varying(const Case& c, const TrialSolve& solve, const std::vector<double>& column_start = {});

}  // namespace ducol::host

// The column's targets as the solver takes them.
//
// The main column has one free end duty for each end stage whose duty the
// solver computes (a condenser or reboiler without a given duty), and each
// free duty is fixed by one target. The reflux ratio or rate fixes the head,
// the distillate or bottoms rate the product split; these have rows of their
// own in the inside loop (the flow-target rows). Every other target kind is
// held by a design-spec row of the solver, which takes the place of one of
// those rows:
//
//   kind                         design-spec row
//   mole_fraction                mole fraction of a component group (1)
//   recovery                     recovery of a group in a product (9)
//   product_rate                 molar or mass flow of a product (12, 13)
//   boilup_rate                  vapour leaving the reboiler (12, 13)
//   boilup_ratio                 that vapour over the bottoms (15)
//   stage_temperature,
//   top_temperature,
//   bottom_temperature           temperature of the stage (18)
//   component_flow               flow of a group in a product or in what a
//                                stage sends on (12, 13)
//   flow_ratio                   that flow over a base: what another stage
//                                sends on, products or feeds (15-17)
//   duty, duty_ratio             a stage's or attached stream's duty (4, 5)
//   product_feed_ratio           the liquid a stage sends on, or a liquid
//                                attached stream, over feeds (19-21)
//   property kinds               property-set values (6-8)
//   curve_point, curve_gap       distillation-curve points and 5-95 gaps
//                                (22-30, 39-42)
//   petroleum kinds              flash and pour points, Watson factor,
//                                pseudo-critical temperature, Reid vapour
//                                pressure, gravities, molar density (31-38)
//
// Such an operating target first takes the place of the product rate (its
// row is switched off by a negative basis, and an estimate of the rate
// starts the initialisation), then that of the reflux ratio (the same, with
// an estimated ratio). A design target takes the row of the quantity it
// varies: the reflux ratio, the distillate, bottoms or reflux rate, or the
// rate of a side draw or pumparound, or a heater's, the condenser's or the
// reboiler's duty; the given value starts the solve. A varied duty's stage
// has duty code 2: the initialisation's energy step keeps the stage's
// balance at the start duty, the inside loop drops it and computes the duty
// that closes it. Feed flows are varied by whole solves only (varied.h).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/case.h"
#include "host/result.h"

namespace ducol::host {

struct BlockModel;

// The operating specifications of the main column, sorted by what they
// hold. A slot filled by a target kind without a row of its own points to
// a start value the block model owns (`started`), whose row is off.
struct HeadAndBottom {
    const ColumnSpec* reflux_ratio = nullptr;
    const ColumnSpec* reflux_rate = nullptr;
    const ColumnSpec* distillate = nullptr;
    const ColumnSpec* bottoms = nullptr;
    const ColumnSpec* condenser_duty = nullptr;
    const ColumnSpec* reboiler_duty = nullptr;
    const ColumnSpec* vapour_fraction = nullptr;
    bool vapour_distillate = false;  // the distillate rate is that of a vapour top product
    // The target that holds the product rate in place of the distillate or
    // bottoms, when one does.
    const ColumnSpec* target = nullptr;
    // The target that holds the reflux ratio's row, when one does.
    const ColumnSpec* head_target = nullptr;
    // Rows switched off: their value starts the solve, a design-spec row
    // holds them.
    bool reflux_ratio_free = false, reflux_rate_free = false;
    bool distillate_free = false, bottoms_free = false;
    std::vector<std::string> varied_rates;  // side draws and pumparounds
    std::vector<std::string> varied_heaters;  // their stage's duty is found by the solve
    // A design spec varies the condenser's or reboiler's given duty: the
    // given value starts the solve, the end stage's duty is found by it.
    bool condenser_duty_free = false, reboiler_duty_free = false;
    // Every target held by a design-spec row, in the order of the records.
    std::vector<const ColumnSpec*> rows;
    // The start values that fill slots: an estimated product rate (in
    // `distillate` or `bottoms`) and reflux ratio (in `reflux_ratio`), which
    // the block model sets once the feeds are known.
    std::vector<std::unique_ptr<ColumnSpec>> started;
    ColumnSpec* product_start = nullptr;
    ColumnSpec* reflux_start = nullptr;
    // The product rate's start holds it in the first outside iteration, not
    // only after an inside loop that carried it away (the block model sets it
    // where a short-cut column gives the start).
    bool product_start_held = false;

    bool target_on_distillate() const { return target != nullptr && target_side_distillate(*target); }
    bool distillate_fixed() const { return distillate != nullptr; }
    bool bottoms_fixed() const { return bottoms != nullptr; }
    bool varies_rate(const std::string& name) const;
    // Whether a target is laid on the distillate's side of the split.
    static bool target_side_distillate(const ColumnSpec& s);
};

// Sorts the case's operating targets and design targets into the slots of
// the main column. Throws BlockModelError for a target the solver cannot
// hold, naming it.
HeadAndBottom sort_specifications(const Case& c);

// Throws BlockModelError for a target that takes a flow a stage sends on
// where the stage sends none on: a section's bottom liquid or top vapour,
// which leave the section as products; and for a product-to-feed ratio whose
// attached stream is not a liquid draw, or not the one stream of the
// column's product-to-feed ratios.
void check_stage_draws(const Case& c, const ColumnSpec& s);

// The section type of the main column from its end duties and targets.
std::int64_t main_section_type(const Case& c, const HeadAndBottom& h);

// The entries each design-spec record needs in its stream list and base
// record (both lists every component or feed).
std::int64_t design_row_entries(const Case& c);

// Writes the design-spec records of h.rows into the laid-out column. vftop
// is the top product's vapour fraction.
void write_design_rows(const Case& c, const HeadAndBottom& h, double vftop, BlockModel& m);

// Each design target's varied quantity (in the order of c's design specs,
// in internal units) where the column solver's own loop last ended near a
// column, as the solve just ended on the laid-out column left it; empty
// when one of them has no such value.
std::vector<double> varied_at_last_column(const Case& c);

// The achieved values of targets in a solved column, formed by the column
// solver's own design-spec evaluation from the column's stage quantities,
// as the whole-solve loop reads them (the converged-state check evaluates
// them its own way). None for a target the evaluation has no record for or
// cannot form. Needs the engine set up for the case.
std::vector<std::optional<double>> solver_target_values(const Case& c, const ColumnResult& r,
                                                       const std::vector<const ColumnSpec*>& targets);

// The names of the targets held by design-spec rows (operating targets
// without a row of their own, and the design targets) whose value the
// column solver's evaluation cannot form at the solved column: the solver
// leaves such a row out on every inside iteration, without a word. Needs the
// engine set up for the case.
std::vector<std::string> unevaluated_specifications(const Case& c, const ColumnResult& r);

}  // namespace ducol::host

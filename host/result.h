// The result of a column solve, and the results file.
//
// Stages are in global order (section 1's stages first, see case.h), flows in
// kmol/s, temperatures in K, pressures in Pa, duties in W (heat added to the
// column positive). The flow convention is that of the solver: L(j) and V(j)
// are the liquid leaving stage j downwards and the vapour leaving it upwards,
// both net of the side draws WL(j) and WV(j); a section's top-stage vapour and
// bottom-stage liquid leave the section.
#pragma once

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "host/case.h"

namespace ducol::host {

struct StageResult {
    double t = 0, p = 0;
    double l = 0, v = 0;    // liquid and vapour leaving the stage (net of side draws)
    double wl = 0, wv = 0;  // liquid and vapour side draws, products of the column
    double q = 0;           // heat added to the stage
    double free_water = 0;  // free (pure) water decanted from the stage, a product
    std::vector<double> x, y;      // x: the liquid in equilibrium, without free water
    double liquid_free_water = 0;  // free (pure) water that goes on with the liquid l, part of it
    // The liquid l without its free water: at the top stage the reflux that
    // the reflux specifications count.
    double organic_liquid() const { return l - liquid_free_water; }
};

struct ProductResult {
    std::string name;
    int stage = 0;          // global stage
    Phase phase = Phase::liquid;
    double flow = 0, t = 0, p = 0;
    std::vector<double> composition;
};

struct DutyResult {
    std::string name;
    int stage = 0;
    double value = 0;
};

// A stream drawn from one stage and returned to another (or leaving): its
// composition is that of its phase on the stage it is drawn from; `duty` is
// the heat added to it on its way.
struct AttachedResult {
    std::string name;
    int from = 0;
    std::optional<int> to;
    Phase phase = Phase::liquid;
    double rate = 0;
    double duty = 0;
};

// The rating of one stage of a section of trays or packing.
struct StageRatingResult {
    int stage = 0;                  // global stage
    double flood_fraction = 0;      // vapour load over its flood limit
    double pressure_drop = 0;       // Pa, across the tray or the stage's packed height
    double downcomer_backup = 0;    // trays: froth backup / (tray spacing + weir height)
    double drop_per_height = 0;     // packing: Pa/m
    double weir_crest = 0;          // trays: height of clear liquid over the weir, m
    double tray_froth_density = 0;       // trays: clear liquid / froth on the tray
    double downcomer_froth_density = 0;  // trays: clear liquid / froth in the downcomer
    double system_limit_approach = 0;    // trays: vapour load over the system limit's
};

// A section of trays or packing after the solve: its diameter (found by
// sizing to the design fraction of flood when `sized`) and its stages' ratings.
struct InternalsResult {
    std::string name;
    bool packed = false;
    int first_stage = 0, last_stage = 0;   // global stages
    double diameter = 0;                   // m
    bool sized = false;
    double design_flood_fraction = 0;
    double height = 0;                     // m: packed height, or trays times their spacing
    int status = 0;                        // the rating service's: 0 rated, 1 flooded, -1 not rated
    std::vector<StageRatingResult> stages;
};

// A column specification at the converged answer: its target and the value
// the column reaches, and, for a design specification, the quantity it varies
// and the value the solve found for it. Values in internal units of
// `quantity` (none: a ratio or fraction).
struct SpecificationResult {
    std::string name;
    std::string kind;
    std::optional<Quantity> quantity;
    double target = 0;
    std::optional<double> achieved;   // none: not evaluated (a varied start value)
    std::string varied;               // design specifications: the varied quantity
    std::optional<Quantity> varied_quantity;
    std::optional<double> found;
};

// A feed or product stream: where it enters or leaves, its state and flows.
struct StreamSummary {
    std::string name;
    int stage = 0;                  // global stage
    double vapour_fraction = 0;     // moles of vapour per mole
    double t = 0, p = 0;
    double flow = 0, mass_flow = 0; // kmol/s, kg/s
    std::vector<double> composition;   // mole fractions
    std::optional<double> enthalpy;    // J/kmol; none when the property call failed
};

// The overall balance of the column: what the feeds bring in against what
// the products take out, per component (kmol/s), as mass (kg/s) and as
// energy (W: feed enthalpy and duties in, product enthalpy out).
struct BalanceClosure {
    std::vector<double> component_in, component_out;
    double mass_in = 0, mass_out = 0;
    std::optional<double> energy_in, energy_out;
    // Relative closures: the largest component imbalance over the total
    // feed, the mass imbalance over the mass fed, the energy imbalance over
    // the larger of the energy in and the sum of the absolute duties.
    double component = 0, mass = 0;
    std::optional<double> energy;
};

struct ColumnSummary {
    std::vector<SpecificationResult> specifications;
    std::optional<double> reflux_ratio;   // L(1) over the distillate
    std::optional<double> boilup_ratio;   // vapour leaving the bottom stage over the bottoms
    std::optional<double> condenser_duty, reboiler_duty;   // W
    std::vector<StreamSummary> feeds, products;   // products in the order of ColumnResult::products
    BalanceClosure balance;
};

// A design target at the end of the solve: its target and achieved value
// (internal units of the target's kind) and the found value of the quantity
// it varies (internal units).
struct DesignResult {
    std::string name, vary;
    double target = 0, achieved = 0, found = 0;
    // Over the whole solves that met their tolerance (none: NaN): the least
    // and greatest varied value tried, and the least and greatest value of
    // the target there.
    double tried_low = std::numeric_limits<double>::quiet_NaN(), tried_high = tried_low;
    double achieved_low = tried_low, achieved_high = tried_low;
};

struct ColumnResult {
    int status = 0;               // the column status word (0 = converged)
    std::string message;          // what the status means
    int outside_iterations = 0;
    int inside_iterations = 0;    // over the whole solve
    std::vector<int> inside_per_outside;   // the inside iterations of each outside iteration
    double solve_time = 0;        // s, as the library measured it
    std::vector<StageResult> stages;
    std::vector<ProductResult> products;
    std::vector<DutyResult> duties;
    std::vector<AttachedResult> attached;
    // The furnace's own stage, laid out as a one-stage section linked to the
    // flash zone: its outlet (T, P, the liquid L and vapour V it passes on, x,
    // y and its duty Q). None without a furnace.
    std::optional<StageResult> furnace;
    // What the caller should know of a converged column: a quantity a design
    // spec varies that ended outside the spec's bounds, a warning of the
    // packed-section checks.
    std::vector<std::string> notes;
    std::vector<InternalsResult> internals;   // trays and packings rated or sized
    // The stage hydraulics the last rating read, per stage: the temperature
    // and flow of the vapour to the stage, ML, MV, QL, QV, RHOL, RHOV, MUL,
    // MUV, SIGMA, FLOW PARAM and QR (13 vectors; empty without internals).
    std::vector<std::vector<double>> stage_hydraulics;
    // The summary the outputs lead with; none until the host forms it.
    std::optional<ColumnSummary> summary;
    std::vector<DesignResult> design;
    // What to try after a failed solve where its notes point at it; empty:
    // the closing line's advice by status.
    std::string advice;
    int trial_solves = 0;  // column solves of the outer iteration on the varied quantities; 0: none
    // The design specs' varied quantities (internal units, in the case's
    // order) where the solver's own loop last ended near a column on its
    // way; empty: none.
    std::vector<double> varied_at_column;
    // The stage the solver found off its bubble point when that kept the
    // column from converging (its number over the whole column; 0: none),
    // and its sum of rigorous K-values times liquid fractions.
    int off_bubble_stage = 0;
    double off_bubble_sum = 0;
    // The last stage the solver found with its energy balance open on its own
    // flows where its errors met the tolerance (0: none), and the share of
    // the heat its flows carry that was left open: that state was not taken
    // as converged.
    int open_energy_stage = 0;
    double open_energy_share = 0;
    // That stage's flow over the column's feed (NaN: not known).
    double open_energy_flow_share = std::numeric_limits<double>::quiet_NaN();
    // The stage the solver found with its liquid and vapour one fluid at the
    // end (the column's stage number; 0: none), and its temperature.
    int one_fluid_stage = 0;
    double one_fluid_t = 0;
    // The outside error over the tolerance after each outside iteration (the
    // progress lines' Err/Tol), and the last inside loop's error over it.
    std::vector<double> outside_error_ratios;
    double inside_error_ratio = 0;
    // After status -11, the insensitive equation's place among the
    // specification rows, from 1; 0: a stage's equation.
    int insensitive_spec_row = 0;
};

// The one line a solve ends with on the terminal: converged in N outside
// and M inside iterations and the solve time, or the failure and what to try.
std::string closing_line(const ColumnResult& r);

// The legend of the solver's iteration table, one line.
inline constexpr const char* kIterationLegend =
    "         (OL outside iteration, IL its inside iterations, Err/Tol outside error over the tolerance: "
    "below 1 converged)";

// The results file text (JSON) in the case's declared units; the file names
// its units in "units".
std::string results_json(const Case& c, const ColumnResult& r);
// Writes it; throws std::runtime_error when the file cannot be written.
void write_results_file(const Case& c, const ColumnResult& r, const std::string& file);

// The stage profiles as CSV, one row per stage in global order: the stage
// within its section, the section's name, T, P, L, V (the case's units,
// named in the header row), then x, y and K of each component. `k` holds
// the K-values by stage and component (RMISS or empty: left blank).
std::string profile_csv(const Case& c, const ColumnResult& r, const std::vector<std::vector<double>>& k);
// Writes it; throws std::runtime_error when the file cannot be written.
void write_profile_csv(const Case& c, const ColumnResult& r, const std::vector<std::vector<double>>& k,
                       const std::string& file);

// Reads results text written by results_json (or by hand in that layout)
// back for a case. Throws std::runtime_error naming what does not fit.
ColumnResult parse_results(const Case& c, const std::string& text);

}  // namespace ducol::host

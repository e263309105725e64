// The output files of a solved column beyond the results file: the results
// summary, the report pages and the profile plots. Each works from the
// ColumnResult of the solve, with the engine still set up for the case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "host/case.h"
#include "host/plot_svg.h"
#include "host/result.h"

namespace ducol::host {

// Per stage and component, what the pages and plots show besides the
// result: the K-values and phase enthalpies at the stage's conditions
// (rigorous properties; a failed evaluation gives RMISS), and the feeds and
// products entering and leaving each stage (kmol/s).
struct StageProfiles {
    std::vector<std::vector<double>> k;   // [stage][component]
    std::vector<double> hl, hv;           // J/kmol
    std::vector<double> feed_liquid, feed_vapour, product_liquid, product_vapour;
};
StageProfiles stage_profiles(const Case& c, const ColumnResult& r);

// The summary a solved column's outputs lead with: each specification's
// target and achieved value (and a design specification's found varied
// value), the reflux and boilup ratios, the end duties, the feeds and
// products with their mole and mass flows, and the overall component, mass
// and energy balance. Feeds are flashed at their own conditions, products
// take the state of their stage; enthalpies from the engine's rigorous
// properties.
ColumnSummary summarise(const Case& c, const ColumnResult& r);

// Writes the column's results summary to `path` (the profile blocks of a
// single column). False when the file cannot be written or the summary
// writer refuses the result.
bool write_summary(const Case& c, const ColumnResult& r, const StageProfiles& s, const std::string& path);

// Writes the column profile report pages (stage tables of temperature,
// pressure, enthalpies, duty, flows, compositions and K-values) to `path`
// (the report unit is routed there for the pages and closed after them).
// The first page leads with the column's title, case file (`case_file`),
// method, components, feeds, products, specifications, ratios, end duties
// and overall balance (from r.summary, when formed); every section's stage
// tables follow on pages of their own, its stages numbered from its top.
void write_report(const Case& c, const ColumnResult& r, const StageProfiles& s, const std::string& path,
                  const std::string& case_file = "");

// An empty plot by stage (x: the stages 1 to `stages`).
engine::PlotEntry stage_plot(std::int64_t type, const std::string& title, const std::string& description,
                             std::size_t stages);

// The files write_solved_outputs wrote.
struct SolvedOutputs {
    std::string report, summary, plots;   // DIR/<stem>.rep, .summary, .plots
    bool summary_written = false;
    std::vector<std::string> pictures;    // the plots' SVGs (none without gnuplot)
};

// After a converged solve: the report pages, the results summary, and the
// profile plots of the column, drawn section by section through the profile
// plot driver into the plot file and rendered as SVGs (plot_svg.h), into `dir` with the
// case's file stem `stem`. What goes wrong is said on `note`.
SolvedOutputs write_solved_outputs(const Case& c, const ColumnResult& r, const std::string& dir,
                                   const std::string& stem, std::ostream& note, const std::string& case_file = "");

// Removes from `dir` every file a solve of the case file stem `stem` writes
// (DIR/<stem>.diag, .rep, .results.json, .profile.csv, .summary, .plots and
// the plots' pictures <stem>_<n>.svg), so that nothing an earlier solve left
// there can be read as this solve's. False, with why on `note`, when one
// cannot be removed.
bool remove_solve_outputs(const std::string& dir, const std::string& stem, std::ostream& note);

// The report of a column that was not solved to convergence, written to
// `path` in place of the profile pages: the column's title, case file, the
// status line `status` and the lines that say why (the failure's notes).
void write_unconverged_report(const Case& c, const std::string& path, const std::string& case_file,
                              const std::string& status, const std::vector<std::string>& why);

}  // namespace ducol::host

#include "host/solve.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <chrono>
#include <cstdint>
#include <string>

#include "engine/engine.h"
#include "host/block_model.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/hydraulics.h"
#include "blocks/driver.h"
#include "host/targets.h"
#include "host/varied.h"
#include "host/validation.h"
#include "services/dms.h"

namespace ducol::host {
namespace {

const ColumnSpec* spec_named(const Case& c, const std::string& name) {
    for (const ColumnSpec& s : c.specifications)
        if (s.name == name) return &s;
    for (const DesignSpecification& d : c.design_specifications)
        if (d.target.name == name) return &d.target;
    return nullptr;
}

}  // namespace

std::vector<std::string> failure_notes(const Case& c, const ColumnResult& r) {
    std::vector<std::string> out;
    std::vector<SpecCheck> specs;
    if (static_cast<int>(r.stages.size()) == total_stages(c)) {
        try {
            for (const SpecCheck& s : check_converged_state(c, r).specifications)
                if (s.evaluated && std::isfinite(s.actual) && std::isfinite(s.relative_error)) specs.push_back(s);
        } catch (const std::exception&) {
            specs.clear();  // a profile the properties cannot evaluate: no values to show
        }
    }
    std::stable_sort(specs.begin(), specs.end(),
                     [](const SpecCheck& a, const SpecCheck& b) { return a.relative_error > b.relative_error; });
    if (specs.size() > 3) specs.resize(3);
    for (const SpecCheck& s : specs) {
        const ColumnSpec* cs = spec_named(c, s.name);
        if (cs == nullptr) continue;
        out.push_back("\"" + s.name + "\" (" + to_string(cs->kind) + "): target " + spec_in_units(c, *cs, s.target) +
                      ", " + spec_in_units(c, *cs, s.actual) + " on the last iteration");
    }
    if (!out.empty()) out.insert(out.begin(), "the specifications furthest from their targets:");
    return out;
}

namespace {

// The inside iterations of each outside iteration. The solver counts the
// inside iterations of the running outside iteration only; it marks the
// start of each outside iteration with a property-iteration call, after the
// outside count has advanced and before the inside count is cleared, so
// that the count then standing belongs to the outside iteration before.
class InsideCounts {
public:
    void at_iteration_start() {
        const auto outside = DU_MFRAC1.outside_iteration;
        if (outside != seen_ + 1) return;   // not the loop's next outside iteration
        if (seen_ >= 1) counts_.push_back(static_cast<int>(DU_MFRAC1.inside_iteration));
        seen_ = outside;
    }
    // The counts, the last outside iteration's included.
    std::vector<int> finish() {
        if (seen_ >= 1 && DU_MFRAC1.outside_iteration == seen_)
            counts_.push_back(static_cast<int>(DU_MFRAC1.inside_iteration));
        return counts_;
    }

private:
    std::int64_t seen_ = 0;
    std::vector<int> counts_;
};

// One column solve of the case as the block model lays it out.
SolveOutcome solve_column(const Case& c, const SolveFiles& files, const ProgressSink& progress) {
    SolveOutcome out;
    set_up_engine(c);
    engine::route_unit_to_file(engine::kDiagnosticUnit, files.diagnostic);
    engine::route_unit_to_file(engine::kReportUnit, files.report);
    // A column whose layout or scratch the engine's data area cannot hold is
    // refused as one the block model cannot lay out.
    const auto too_large = [&](const engine::DataAreaExhausted& e) {
        out.error = "the column does not fit the engine's data area (" + std::to_string(e.asked) +
                    " words asked, " + std::to_string(std::max<std::int64_t>(e.free, 0)) + " free)";
        return out;
    };
    BlockModel m;
    try {
        m = validate_case(c);
    } catch (const CaseRefused& e) {
        out.error = e.what();
        out.refused = true;
        return out;
    }
    const auto start = std::chrono::steady_clock::now();
    // A run that shows its progress is an interactive one: the solver then
    // writes its iteration lines to the terminal from print level 4 on.
    if (progress) DMS_GLOBAL.terminal_mode = 1;
    engine::set_terminal_sink(progress);
    InsideCounts counts;
    engine::set_property_iteration_hook([&counts] { counts.at_iteration_start(); });
    const auto unhook = [] {
        engine::set_terminal_sink({});
        engine::set_property_iteration_hook({});
    };
    try {
        call_column_solver(m);
    } catch (const engine::DataAreaExhausted& e) {
        unhook();
        return too_large(e);
    } catch (...) {
        unhook();
        throw;
    }
    unhook();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    out.result = read_back(c, m, took.count());
    out.result.inside_per_outside = counts.finish();
    out.result.inside_iterations = 0;
    for (const int n : out.result.inside_per_outside) out.result.inside_iterations += n;
    out.result.message = status_meaning(out.result.status);
    rate_and_size(c, m, out.result);
    if (out.result.status != 0) out.result.notes = failure_notes(c, out.result);
    out.ran = true;
    return out;
}

// Each design target's target, achieved value (as the column solver
// evaluates it) and found varied value.
void record_design(const Case& c, ColumnResult& r) {
    r.design.clear();
    std::vector<const ColumnSpec*> targets;
    for (const DesignSpecification& d : c.design_specifications) targets.push_back(&d.target);
    const std::vector<std::optional<double>> achieved = solver_target_values(c, r, targets);
    for (std::size_t k = 0; k < targets.size(); ++k) {
        const DesignSpecification& d = c.design_specifications[k];
        DesignResult dr{d.target.name, d.vary, d.target.value, achieved[k].value_or(0.0), 0};
        if (const auto v = varied_value(c, r, d.vary)) dr.found = *v;
        r.design.push_back(dr);
    }
}

// One solve of the case; a case whose sections are sized while their drops
// set the pressures is solved again at the diameters found.
SolveOutcome solve_sized(const Case& c, const SolveFiles& files, const ProgressSink& progress) {
    SolveOutcome out = solve_column(c, files, progress);
    // Sections sized while their drops set the pressures: the first solve
    // rates them at a start diameter without moving the pressures and sizes
    // them on its converged profile; the column is solved again at the
    // diameters found, the pressures following all the sections' drops.
    const auto& sections = c.internals.sections;
    const bool sized_inside =
        c.internals.rating == RatingMode::inside_solve &&
        std::any_of(sections.begin(), sections.end(), [](const InternalsSection& s) { return !s.diameter; });
    if (!sized_inside || !out.ran || out.result.status != 0 || out.result.internals.size() != sections.size())
        return out;
    Case sized = c;
    for (std::size_t k = 0; k < sections.size(); ++k)
        if (!sections[k].diameter) sized.internals.sections[k].diameter = out.result.internals[k].diameter;
    SolveOutcome again = solve_column(sized, files, progress);
    for (std::size_t k = 0; k < again.result.internals.size(); ++k)
        again.result.internals[k].sized = !sections[k].diameter;
    return again;
}

}  // namespace

SolveOutcome solve_case(const Case& c, const SolveFiles& files, const ProgressSink& progress) {
    // A feed's flow and a side stripper's product rate are varied by whole
    // solves only: the column's own loops keep them fixed.
    const bool whole_solves_only = varied_by_whole_solves_only(c);
    SolveOutcome out;
    // A case the checks refuse before any layout (its design targets among
    // them) is refused, whatever the whole-solve loop could do.
    set_up_engine(c);
    try {
        check_case(c);
    } catch (const CaseRefused& e) {
        out.error = e.what();
        out.refused = true;
        return out;
    }
    if (!whole_solves_only) {
        out = solve_sized(c, files, progress);
        if (out.ran) record_design(c, out.result);
        if (c.design_specifications.empty() || (out.ran && out.result.status == 0 && out.result.notes.empty()))
            return out;
    }
    // The column's own loops did not meet the design targets within the
    // bounds: meet them by whole solves with the varied quantities fixed.
    double seconds = out.ran ? out.result.solve_time : 0.0;
    std::string refused;
    ColumnResult r = solve_by_varying(c, [&](const Case& t) {
        SolveOutcome o = solve_sized(t, files, progress);
        if (!o.ran) {
            refused = o.error;
            ColumnResult x;
            x.status = -20;
            return x;
        }
        seconds += o.result.solve_time;
        return o.result;
    });
    // A column the block model refuses with its design specs (a quantity
    // its loops cannot vary) and also without them: the first refusal stands.
    if (!refused.empty() && r.stages.empty()) {
        out.ran = false;
        if (out.error.empty()) out.error = refused;
        return out;
    }
    r.solve_time = seconds;
    if (r.status != -20) r.message = status_meaning(r.status);
    r.notes = varied_outside_bounds(c, r);
    if (r.status != 0 && !r.stages.empty()) {
        const std::vector<std::string> failed = failure_notes(c, r);
        r.notes.insert(r.notes.end(), failed.begin(), failed.end());
    }
    out.result = std::move(r);
    out.ran = true;
    out.refused = false;  // a refusal of the column's own loops, which the whole solves passed by
    out.error.clear();
    return out;
}

std::string status_meaning(int status) {
    switch (status) {
        case 0: return "converged";
        case -1: return "profile initialisation failed (a flash failed)";
        case -3: return "not converged: the iteration limit was reached with the errors above the tolerance";
        case -4: return "stagnation: the inside step kept stopping at a bound";
        case -5: return "the sparse factorisation of the energy-balance step failed";
        case -6: return "the inside loop diverged";
        case -7: return "a side section has neither a bottom product nor a product flow of its last stage given";
        case -8: return "the product split leaves a bottom product of zero or less";
        case -9: return "the vapour-fraction iteration of the top product failed";
        case -11: return "an inside-loop equation is insensitive to all inside variables";
        case -12: return "the loop ended while the component balances were not converged";
        case -14: return "a design spec or side item has no value";
        case -20: return "a design spec is not met with its varied quantity within its bounds";
        case -9998: return "the solve was stopped on request";
        default: return "unknown column status " + std::to_string(status);
    }
}

}  // namespace ducol::host

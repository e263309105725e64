#include "driver/solver_driver.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/averages.h"
#include "common/data_area.h"
#include "common/debug_print.h"
#include "common/fortran_format.h"
#include "common/literals.h"
#include "common/output.h"
#include "common/scratch.h"
#include "common/views.h"
#include "driver/attached_spec_codes.h"
#include "driver/broyden.h"
#include "driver/driver_arguments.h"
#include "driver/end_temperature_hold.h"
#include "driver/estimate_dump.h"
#include "driver/initialisation_driver.h"
#include "driver/inside_bounds.h"
#include "driver/inside_step.h"
#include "driver/one_fluid.h"
#include "driver/outside_accelerators.h"
#include "driver/outside_vector.h"
#include "driver/partition.h"
#include "driver/perturbation_jacobian.h"
#include "driver/solver_routines.h"
#include "driver/stage_change.h"
#include "driver/stage_equilibrium.h"
#include "driver/stalled_loops.h"
#include "driver/varied_bounds.h"
#include "driver/varied_search.h"
#include "driver/volatility_temperature.h"
#include "inside/column_terms.h"
#include "inside/component_balance.h"
#include "inside/energy_changes.h"
#include "inside/energy_post_step.h"
#include "inside/energy_residuals.h"
#include "models/column_fit.h"
#include "models/stage_model.h"
#include "services/dms.h"
#include "services/pp.h"
#include "services/tpsr.h"
#include "services/uu.h"
#include "services/zmth.h"

namespace ducol {
namespace {

using driver::ColumnArguments;
using driver::SolverArguments;

// The driver's loop state, kept between the steps of a solve. Every set-up
// starts it afresh, except KSTART, which is written before it is read.
struct SolverState {
    // Method and limits.
    Index method = 1;              // 1 the bounded Broyden step, 2 the nonlinear solver
    Index stagnation_limit = 3;
    Logical fact = kTrue;          // the perturbation Jacobian is inverted (method 1)
    Index nmax = 0;
    double tole = 0.0, tolfloor = 0.0, tole2 = 0.0;
    std::int64_t irel = 0;
    std::int64_t entry_nil = 0;
    std::int64_t work_length = 0;
    // Jacobian and inside step.
    Logical perturb = kFalse, update = kFalse, backoff = kFalse;
    Logical backoff_enable = kTrue, always_true = kTrue;
    std::int64_t nback = 0;
    double refrms = 0.0, xsave = 0.0, hstep = 0.0;
    Index npert = 0, nonimp = 0;
    // The wet stages of a column with free water allowed on every stage, as
    // the balances last decided them, whether an inside loop holds them, and
    // how often this loop decided them again at an answer.
    std::vector<std::int64_t> wet_set;
    bool hold_wet = false;
    Index wet_redecisions = 0;
    double efirst = 0.0, ebest = 0.0;
    double loop_first_error = 0.0;  // the inside error of the last loop's first pass
    int loop_steps = 0, loop_cut_steps = 0;
    // The inside vector of the last pass the bounded Broyden step measured:
    // the point an inside loop hands on.
    std::vector<double> evaluated;
    // The nonlinear solver's loop failed and the bounded step took over; it
    // failed in turn and started again from the solve's start.
    bool handed_over = false, restarted = false;
    // The solve went back to its start with the nonlinear solver, which now
    // hands over only when its failed loops stall (continue_with_bounded_step).
    bool second_newton = false;
    // The nonlinear solver's inside loops that failed in a row.
    Index failed_loops = 0;
    // The point a failed loop's last step left, for the next loop's start.
    std::vector<double> standing;
    // The inside iterations of the outside iteration before the nonlinear
    // solver's running solve began: each solve has the inside limit to itself.
    std::int64_t run_start = 0;
    std::int64_t nsolve_status = 1;
    std::int64_t lastpr = 0;
    std::int64_t control41 = 0, control42 = 10;
    std::int64_t nsq = 0;
    double slo = 0.0, shi = 0.0;
    // Outside loop.
    Logical bndfirst = kTrue;
    std::int64_t modflag = 0;
    bool profflag = false;
    bool broy = false;
    // The design specs' rows ran free of the start holds in an earlier
    // outside iteration: a varied quantity beyond a bound may be held there.
    bool design_rows_settled = false;
    // Holds on a bound for one outside iteration begun so far in the solve.
    Index bound_holds_once = 0;
    // The one-dimensional search of a design spec's varied quantity: the
    // spec it searches (0 none), whether it has run in this solve, and the
    // design-spec rows of the last inside pass and of the last measured one,
    // before the holds replace them.
    driver::VariedSearch search;
    driver::JointStepWatch joint_step;
    Index search_spec = 0;
    std::uint64_t searched = 0;  // bit i-1: design spec i has been searched
    // The search was begun on a crawling loop (early), that loop's inside
    // error, and a crawl has begun a search in this solve.
    bool search_early = false;
    double crawl_error = 0.0;
    bool crawl_spent = false;
    std::vector<double> design_rows_pass, design_rows_measured;
    // What the search's same-model trials (same_model_trials) pass on.
    struct SameModelRecord {
        static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        // The trial they left measured on the last outside iteration's
        // models, and its error there.
        double x = kNone, row = kNone;
        // How far a refit then moved the error at such a trial.
        double refit_move = kNone;
        // The trial and error of the outside iteration's first measured loop.
        double first_x = kNone, first_row = kNone;
    } same_model;
    std::int64_t kstart = 0;
    std::int64_t nact = 0;
    Logical qnstep = kFalse;
    std::int64_t nxtra = 0, nxtra_fit = 0, nst_nc = 0;
    Index divergence = 0;
    // The least outside error of the bounded-step run (see the divergence test).
    double divergence_best = std::numeric_limits<double>::infinity();
    std::int64_t last_limit = 0;
    // The outside error of the outside iteration before, and whether the
    // outside step taken from there was the first of a Broyden run (the
    // direct step on the identity).
    double last_outside_error = std::numeric_limits<double>::infinity();
    bool first_broyden_step = false;
    // The outside iteration at which the last Broyden run started afresh
    // because its forerunner's direct step raised the outside error, and
    // whether that rise was by half or less.
    std::int64_t afresh_after_direct_rise = -1;
    bool afresh_after_moderate_rise = false;
    // The least outside error the direct outside steps have reached, and how
    // many outside iterations in a row have not gone below it.
    double least_direct_error = std::numeric_limits<double>::infinity();
    Index direct_steps_since_least = 0;
    bool rloop = false;
    std::int64_t t1mode = 0;
    // The errors failed inside loops ended at, and how many in a row repeat.
    driver::StalledLoops stalled;
    driver::EndTemperatureHold end_hold;
    // What the solve's fits measured: the stages' bubble sums and the
    // volatilities' temperature slopes.
    FitMeasures fit;
    // The outside error has come within the Broyden switch level: the
    // volatility runs no longer follow the liquids (follow_temperatures).
    bool fronts_arrived = false;
    // The stages' energy rows at the point the last inside loop measured
    // (stage_energy_imbalances).
    std::vector<StageEnergyImbalance> energy_rows;
};
SolverState st;

std::function<void(const InsideJacobianProbe&)> jacobian_probe;

void reset_state() {
    const std::int64_t kstart = st.kstart;
    st = SolverState{};
    st.kstart = kstart;
}

// The next inside pass builds a new inside Jacobian by perturbation, backs
// off a step that raises the error, and updates the Jacobian after each step.
void request_new_jacobian() {
    st.perturb = st.backoff_enable = st.update = kTrue;
    DU_MFRAC9.new_jacobian = kTrue;
}

struct Gates {
    bool term, termx, diag, det;
};

Gates print_gates() {
    const std::int64_t lvl = TPSR_MFRAC4.solver_driver, term_lvl = TPSR_MFRAC4.terminal;
    Gates g{};
    g.term = term_lvl > 4 || (term_lvl > 3 && DMS_GLOBAL.terminal_mode == 1);
    g.termx = g.term && term_lvl > 7;
    g.diag = lvl > 4 || UU_MFRAC6.diagnostic_level > 5;
    g.det = lvl > 6 || (g.term && term_lvl > 6);
    return g;
}

const TextWord kTitle[2] = {TextWord::of("UDL0"), TextWord::of("9M")};

void to_terminal(std::string_view format, std::initializer_list<FormatItem> items) {
    write_terminal(format_records(format, items));
}

void missing_routine(const char* what) {
    if (message_wanted("UDL09M", Severity::input_error, 1))
        write_message({std::string("      ") + what + " IS NOT AVAILABLE IN THIS BUILD",
                       "      THE COLUMN CANNOT BE SOLVED"});
}

// Design specs the search can take, in the order of the case.
constexpr Index kSearchableSpecs = 64;

// The design spec the search takes: the first not yet searched in this
// solve whose quantity is of a kind the inside loop holds, and free (with
// several, the others' rows stay in the joint step, and the next is searched
// where the solve would end failed again); with the bounded Broyden step.
Index searchable_spec(const ColumnArguments& a) {
    if (st.method != 1) return 0;
    const Index n = std::min<Index>(DU_MFRC10.design_spec_count, kSearchableSpecs);
    for (Index i = 1; i <= n; ++i) {
        if ((st.searched >> (i - 1)) & 1U) continue;
        if (driver::varied_kind(a, i) == kVariedNone) continue;
        const std::optional<double> q = driver::varied_quantity(a, i);
        if (q && std::isfinite(*q)) return i;
    }
    return 0;
}

// A varied quantity within this share of one of its bounds lies next to it.
constexpr double kNextToABound = 1e-3;

bool next_to_a_bound(const ColumnArguments& a, Index i, double q) {
    const double near = kNextToABound * std::max(std::abs(q), 1e-12);
    const std::optional<double> lo = driver::lower_bound(a, i), hi = driver::upper_bound(a, i);
    return (lo && q - *lo <= near) || (hi && *hi - q <= near);
}

// A varied quantity beyond one of its bounds by more than the share that
// counts as next to it.
bool beyond_its_bounds(const ColumnArguments& a, Index i, double q) {
    const double near = kNextToABound * std::max(std::abs(q), 1e-12);
    const std::optional<double> lo = driver::lower_bound(a, i), hi = driver::upper_bound(a, i);
    return (lo && *lo - q > near) || (hi && q - *hi > near);
}

// A design spec's error within which the quantity the joint step reached is
// near the answer: the search starts there.
constexpr double kNearTarget = 1e-2;

// The value the search of design spec I would begin its quantity on.
double search_start(const ColumnArguments& a, Index i) {
    const double q = *driver::varied_quantity(a, i);
    const std::optional<double> start = driver::start_value(a, i);
    const auto k = static_cast<std::size_t>(i - 1);
    const bool near = k < st.design_rows_measured.size() && std::abs(st.design_rows_measured[k]) <= kNearTarget;
    return near || !start ? q : *start;
}

// Hands the design spec's varied quantity to the search, held first where
// the joint step carried it when its error there was small, otherwise on
// the value the case gives it (the one the column was started on), the
// first move towards where the joint step had carried it. The stall and
// divergence tests count afresh.
bool begin_search(const ColumnArguments& a, bool early = false) {
    const Index i = searchable_spec(a);
    if (i == 0) return false;
    const double q = *driver::varied_quantity(a, i);
    st.search.begin(search_start(a, i), driver::lower_bound(a, i), driver::upper_bound(a, i), q);
    if (!driver::hold_on_trial(a, i, st.search.trial())) {
        st.search.end();
        return false;
    }
    st.search_spec = i;
    st.searched |= std::uint64_t{1} << (i - 1);
    st.search_early = early;
    if (early) {
        st.crawl_spent = true;
        st.crawl_error = DU_MFRERR.inside_error;
        st.search.failed_before(DU_MFRERR.inside_error);
    }
    st.same_model = {};
    st.stalled = driver::StalledLoops(st.stagnation_limit);
    st.divergence = 0;
    UU_MFRAC6.stagnation_count = 0;
    return true;
}

// The search ends; the design spec's row takes over again.
void end_search(const ColumnArguments& a) {
    driver::release_trial(a, st.search_spec);
    st.search.end();
    st.search_spec = 0;
}

// A search begun on a crawling loop starts on models of an early outside
// iteration, on the bet that the value it begins on lies nearer the answer
// than the one the joint step carried the quantity to. Where its first trial
// shows otherwise, or the refits move its error at one trial by more than
// the tolerance (the models, not the trials, decide what it measures), it
// hands the quantity back to the joint step, which moves the quantity and
// the models together, from where the last loop left it: near the carried
// value after a loop that failed at the trial (it did not get there), at
// the trial after a converged one. The solve's failure tests count afresh,
// and a later one may still begin a search.
void hand_back(const ColumnArguments& a) {
    const Index i = st.search_spec;
    end_search(a);
    st.searched &= ~(std::uint64_t{1} << (i - 1));
    st.stalled = driver::StalledLoops(st.stagnation_limit);
    st.divergence = 0;
    UU_MFRAC6.stagnation_count = 0;
}

// The design spec's error of the search, measured on the last inside loop.
double searched_row() {
    const auto i = static_cast<std::size_t>(st.search_spec - 1);
    return st.search_spec > 0 && i < st.design_rows_measured.size() ? st.design_rows_measured[i]
                                                                     : std::numeric_limits<double>::quiet_NaN();
}

// After an inside loop, while the search runs: its next trial. True when
// the loop's answer is not the column's (a new trial, or a loop that failed
// at the trial); HELD_NOW is set when the search ends and the design spec's
// row takes over again.
bool search_step(const ColumnArguments& a, bool failed, bool& held_now) {
    if (!st.search.on()) return false;
    // A search begun on a crawl hands the quantity back (hand_back) on a
    // loop at its first trial that fails without halving the crawling loop's
    // inside error (a loop that did halve it and a later one that fails again
    // nearer the column are on their way there), on a converged one there
    // that leaves the design spec as far off as a crawl counts (kCrawlRow),
    // and on an error a refit moved at an unchanged trial by more than the
    // tolerance.
    if (failed) {
        if (st.search_early && !st.search.measured() && !(DU_MFRERR.inside_error < 0.5 * st.crawl_error)) {
            hand_back(a);
            held_now = true;
            return true;
        }
        if (st.search.failed_loop(DU_MFRERR.inside_error)) {
            end_search(a);
            held_now = true;
        }
        return true;
    }
    const double f = searched_row();
    const bool off_at_start = !st.search.measured() && std::abs(f) > driver::JointStepWatch::kCrawlRow;
    if (st.search_early && (off_at_start || st.search.settling(f, st.tole))) {
        hand_back(a);
        held_now = true;
        return true;
    }
    switch (st.search.take(f, st.tole)) {
        case driver::VariedSearch::Next::met: return false;
        case driver::VariedSearch::Next::moved:
            driver::hold_on_trial(a, st.search_spec, st.search.trial());
            return true;
        case driver::VariedSearch::Next::exhausted: break;
    }
    end_search(a);
    held_now = true;
    return true;
}

// A solve that converged with a design spec's varied quantity held on one
// of its bounds has not met that design spec: the column status says so.
void design_target_on_a_bound(const ColumnArguments& a) {
    double bound = 0.0;
    bool upper = false;
    const Index i = driver::first_held(a, bound, upper);
    if (i == 0) return;
    UU_MFRAC6.column_status = -20;
    if (message_wanted("UDL09M", Severity::warning, 3))
        write_message({"      DESIGN SPEC " + std::to_string(i) +
                           " IS NOT MET WITH ITS VARIED QUANTITY WITHIN ITS BOUNDS:",
                       std::string("      THE QUANTITY IS HELD ON ITS ") + (upper ? "UPPER" : "LOWER") +
                           " BOUND, " + format_records("(1PG14.6)", {bound}).front()});
}

// The profile dumps of the start and the end of the solve.
void write_profiles(const ColumnArguments& a, const char* title) {
    const Index nst = a.stages(), nc = a.components();
    const std::int32_t u = diagnostic_unit();
    write_formatted(u, std::string("(/,/,6X,'UDL09M - ") + title + " PROFILES')", {});
    write_formatted(u, "(/,/,6X,'  N',6X,'F',12X,'UF',11X,'WL',11X,'WV',11X,'Q',/)", {});
    const Vec<const double> f(a.f, nst), uf(a.uf, nst), wl(a.wl, nst), wv(a.wv, nst),
        q(a.q, nst), t(a.t, nst), p(a.p, nst), l(a.l, nst), v(a.v, nst);
    for (Index j = 1; j <= nst; ++j)
        write_formatted(u, "(6X,I3,6G13.5)", {j, f(j), uf(j), wl(j), wv(j), q(j)});
    write_formatted(u, "(/,/,6X,'  N',6X,'T',12X,'P',12X,'L',12X,'V',/)", {});
    for (Index j = 1; j <= nst; ++j)
        write_formatted(u, "(6X,I3,6G13.5)", {j, t(j), p(j), l(j), v(j)});
    DU_ASFPRT(kTitle, a.x, nst, nc, 1);
    DU_ASFPRT(kTitle, a.y, nst, nc, 2);
}

// Stripping-factor bounds of a fresh start.
struct Range {
    double low, high;
};
Range fresh_range(double s, double g) {
    return Range{std::min(0.001 / g, std::max(0.5 * s, 1e-5 / g)),
                 std::max(1000.0 / g, std::min(2.0 * s, 1e5 / g))};
}

void clip_fresh_start(const ColumnArguments& a) {
    const Index nst = a.stages();
    const Vec<double> s(a.s, nst), smin(a.smin, nst), smax(a.smax, nst);
    for (Index j = 2; j <= nst; ++j) {
        const Range r = fresh_range(s(j), 1.0);
        s(j) = std::max(std::min(s(j), r.high), r.low);
        smin(j) = r.low;
        smax(j) = r.high;
    }
    if (nst < 1) return;
    if (zero_tolerance() > DU_MFRAC7.top_vapour_fraction_spec) {
        const Range r = fresh_range(s(1), DU_MFRAC7.total_feed_flow);
        s(1) = std::max(std::min(s(1), r.high), r.low);
        smin(1) = r.low;
        smax(1) = r.high;
    } else {
        const Range r = fresh_range(s(1), 1.0);
        smin(1) = r.low;
        smax(1) = r.high;
    }
}

// Each stage's base K-value by its current models at its temperature.
std::vector<double> stage_base_k_values(const ColumnArguments& a) {
    const Index nst = a.stages();
    const Vec<const double> t(a.t, nst), kba(a.kba, nst), kbb(a.kbb, nst), tref(a.tref, nst);
    std::vector<double> kb(static_cast<std::size_t>(std::max<Index>(nst, 0)));
    for (Index j = 1; j <= nst; ++j)
        kb[static_cast<std::size_t>(j - 1)] = base_k_value(kba(j), kbb(j), tref(j), t(j));
    return kb;
}

// The stripping factors the first inside loop starts from must belong to the
// models it starts with. A stage's factor is its base K-value times its
// vapour over its liquid. The initialisation's last pass formed the factors
// from its own fit and then balanced the components, which moves the
// compositions; the solve's first fit, at the balanced compositions, gives
// each stage another base K-value at the same temperature. Each factor is
// scaled by the new base K-value over the old, so that the first loop
// starts from the start's flows and temperatures read through its own
// models. Where the balance moves the compositions a long way (a stripper
// fed cold on its top stage: the flash of the whole feed gave every stage a
// vapour of 45 % of the light gas, the balance stage 1 one of 80 % and the
// stages below nearly water), the old factors were 12 times too small on
// stage 1 and 25 times too large below it, and the first loop sent the
// whole feed over the top.
void follow_the_first_fit(const ColumnArguments& a, const std::vector<double>& before) {
    const Index nst = a.stages();
    const Vec<double> s(a.s, nst);
    const std::vector<double> now = stage_base_k_values(a);
    for (Index j = 1; j <= nst; ++j) {
        const auto k = static_cast<std::size_t>(j - 1);
        const double ratio = now[k] / before[k];
        if (now[k] > 0.0 && before[k] > 0.0 && std::isfinite(ratio)) s(j) *= ratio;
    }
    clip_fresh_start(a);
    driver::pack_inside_vector(a, true);
}

// A continuing start recomputes the stripping factors from the converged
// profiles. A stage without vapour or liquid would give a factor of 0 or an
// infinite one, which the unpack of XIL does not clamp: the factor is held
// in the fresh start's range first, and its bounds are taken from the held
// value.
void continuing_stripping_factors(const ColumnArguments& a) {
    const Index nst = a.stages();
    const Vec<double> s(a.s, nst), smin(a.smin, nst), smax(a.smax, nst);
    const Vec<const double> kb(a.kb, nst), l(a.l, nst), v(a.v, nst);
    const bool all_liquid = zero_tolerance() > DU_MFRAC7.top_vapour_fraction_spec;
    for (Index j = 1; j <= nst; ++j) {
        double g = 1.0, sj = kb(j) * v(j) / l(j);
        if (j == 1 && all_liquid) {
            g = DU_MFRAC7.total_feed_flow > 0.0 ? DU_MFRAC7.total_feed_flow : 1.0;
            sj = kb(1) / l(1);
        }
        if (std::isnan(sj)) sj = 1.0 / g;
        sj = std::max(std::min(sj, 1e5 / g), 1e-5 / g);
        s(j) = sj;
        smin(j) = 0.5 * sj;
        smax(j) = 2.0 * sj;
    }
}

double* rws(const ColumnArguments& a, const partition::Slice& s) { return a.rw_at(s.start); }
std::int16_t* idx16(const ColumnArguments& a, const partition::Slice& s) {
    return a.index16 + (s.start - 1);
}

// The models' refit of an outside iteration (SMODUP) or of the profile
// formulation (UPDTMF): both take the same arguments, and both answer in
// MODFLAG whether the inside Jacobian must be rebuilt.
template <class Refit>
void refit_models(Refit refit, const SolverArguments& sa) {
    const ColumnArguments& a = sa.column;
    const Mfrc11Block& b11 = DU_MFRC11;
    const MfquenBlock& bq = DU_MFQUEN;
    const auto& w = sa.scratch.fit_work;
    const auto* kinds = reinterpret_cast<const double*>(a.iw2_at(b11.attached_kinds));
    std::int64_t split_change = 0;
    refit(*a.nc, *a.nst, DU_MFRAC1.outside_iteration, a.p, a.t, a.tref, a.x, a.y, a.weights,
          a.list_section(1), a.idx, a.opts, a.alpha, a.kb, a.kba, a.kbb, a.hla, a.hlb, a.hva,
          a.hvb, a.per_stage_out, DU_MFRERR.outside_error, rws(a, w[0]), rws(a, w[1]),
          rws(a, w[2]), rws(a, w[3]), DU_MFRC10.attached_count, a.iw2_at(b11.attached_spec_codes),
          a.rw2_at(b11.attached_temperatures), a.rw2_at(b11.attached_temperature_changes),
          a.iw_at(b11.attached_stages), a.iw2_at(b11.attached_parameter_slots), rws(a, w[4]),
          rws(a, w[5]), rws(a, w[6]), rws(a, w[7]), rws(a, w[8]), *a.nsect, a.nstg,
          a.rw_at(DU_MFRC19.section_temperatures), a.rw_at(DU_MFRC19.section_subcooling),
          a.iw_at(DU_MFRC19.section_flags), a.xtop, a.rw_at(DU_MFRC22.fixed_temperatures),
          a.rw_at(DU_MFRC23.efficiencies), a.rw2_at(bq.water_free_compositions),
          a.rw2_at(bq.non_water_fractions), a.iw2_at(bq.water_free_columns),
          a.rw_at(bq.water_free_departure_a), a.rw_at(bq.water_free_departure_b),
          a.rw_at(bq.log_water_targets), a.rw_at(bq.extra_real_vector_a),
          a.rw2_at(bq.water_pass_on_fractions), a.rw_at(bq.extra_real_vector_b),
          a.rw_at(bq.extra_compositions), a.rw_at(bq.extra_stage_values),
          a.iw_at(bq.extra_variable_flags), st.nxtra_fit, split_change, a.arg70, rws(a, w[9]),
          *a.nfeed, a.list_section(2), a.list_section(3), a.list_section(4), a.list_section(5),
          a.iw_at(b11.attachment_pointers), a.iw_at(b11.attachment_list), kinds,
          a.rw2_at(b11.attached_flows), a.rw2_at(b11.attached_duties), a.fvstg, a.fvf, a.fxv,
          a.fflow, a.v, a.rv, rws(a, w[10]));
    st.modflag = split_change;
}

// The outside vector of the standard formulation in one of its modes.
void outside_vector(const SolverArguments& sa, bool pack, bool unpack, bool func) {
    const ColumnArguments& a = sa.column;
    const MfquenBlock& bq = DU_MFQUEN;
    std::int64_t qdrop = 0;
    DU_FXOLSF(*a.nc, *a.nst, DU_MFRAC1.outside_vars, Logical::of(pack), Logical::of(unpack),
              Logical::of(func), sa.xol, sa.fol, a.alpha, a.hla, a.hva, a.kba,
              DU_MFRC10.attached_count, a.iw2_at(DU_MFRC11.attached_spec_codes),
              a.iw2_at(DU_MFRC11.attached_parameter_slots), *a.nsect,
              a.rw_at(DU_MFRC19.section_temperatures), a.rw_at(DU_MFRC19.section_subcooling),
              nullptr, a.iw2_at(bq.water_free_columns), a.rw2_at(bq.non_water_fractions),
              a.rw2_at(bq.water_pass_on_fractions), a.rw_at(bq.water_free_departure_a),
              bq.start_vector_mode, a.rw_at(bq.extra_compositions), a.rw_at(bq.extra_stage_values),
              a.iw_at(bq.extra_variable_flags), st.nxtra, qdrop, a.rw_at(bq.log_water_targets));
    if (qdrop != 0) st.modflag = 1;
}

void profile_vector(const SolverArguments& sa, bool pack, bool unpack, bool func) {
    const ColumnArguments& a = sa.column;
    double err = 0.0;
    GTXSCL(Logical::of(pack), Logical::of(unpack), Logical::of(func), kFalse, *a.nc, *a.nst, a.t,
           a.p, a.x, a.y, sa.xol, sa.fol, func ? DU_MFRERR.outside_error : err,
           rws(a, sa.scratch.fit_work[0]));
}

enum class InsideEnd { converged, bad, insensitive, side_item_failed, unavailable };

InsideEnd spec_and_item_rows(const SolverArguments& sa);

// The arrays of the energy rows, for their changes from a Jacobian's base pass.
EnergyChangeColumn energy_change_column(const SolverArguments& sa) {
    const ColumnArguments& a = sa.column;
    const MfquenBlock& bq = DU_MFQUEN;
    return EnergyChangeColumn{
        .nstg = *a.nst, .nc = *a.nc, .nss = a.nstg,
        .sectyp = a.iw2_at(DU_MFRC11.section_bottom_codes),
        .iqcal = a.iw_at(DU_MFRC11.stage_duty_codes), .idx = a.idx,
        .iwd = a.iw2_at(bq.water_free_columns), .nofeed = a.flag_section(3),
        .kwl = a.flag_section(1), .kwv = a.flag_section(2), .f = a.f, .fc = a.fc, .kb = a.kb,
        .kba = a.kba, .kbb = a.kbb, .tref = a.tref, .hla = a.hla, .hlb = a.hlb, .hva = a.hva,
        .hvb = a.hvb, .x = a.x, .y = a.y, .l = a.l, .v = a.v, .rl = a.rl, .rv = a.rv,
        .iwork = a.iw, .rwork = a.rw, .t = a.t, .wl = a.wl, .wv = a.wv,
        .ncnt = {a.list_section(2), a.list_section(3), a.list_section(4), a.list_section(5)},
        .ptr = a.iw_at(DU_MFRC11.attachment_pointers), .list = a.iw_at(DU_MFRC11.attachment_list),
        .map = a.iw_at(DU_MFRC11.attached_stages), .kind = a.iw2_at(DU_MFRC11.attached_spec_codes),
        .dtype = a.iw2_at(DU_MFRC11.attached_kinds), .ispc = a.iw_at(DU_MFRC27.recode_flags),
        .frac = a.rw2_at(DU_MFRC27.attached_fractions), .qatt = a.rw2_at(DU_MFRC11.attached_duties),
        .ts = a.rw2_at(DU_MFRC11.attached_temperatures),
        .dts = a.rw2_at(DU_MFRC11.attached_temperature_changes),
        .rw = a.rw2_at(bq.non_water_fractions), .fatt = a.rw2_at(DU_MFRC11.attached_flows)};
}

// One evaluation of FIL at the current XIL.
InsideEnd inside_pass(const SolverArguments& sa, bool count_iteration) {
    const ColumnArguments& a = sa.column;
    const Mfrc11Block& b11 = DU_MFRC11;
    const MfquenBlock& bq = DU_MFQUEN;
    const partition::SolverScratch& w = sa.scratch;
    if (st.method == 1 && count_iteration && !bool(st.backoff)) ++DU_MFRAC1.inside_iteration;
    if (bool(st.perturb)) DU_MFRAC9.new_jacobian = kTrue;
    driver::pack_inside_vector(a, false);

    driver::select_attached_values(a, rws(a, w.stream_values));

    // A Jacobian's base pass holds its balance factors and its stage
    // enthalpies; the columns of the stripping factors, which XIL holds
    // first, are solved from the factors, and those that were take their
    // stage ideal-gas enthalpies from the base's too. Not the enthalpies in
    // the profile formulation: near the corner of its free-water rows its
    // inside loops turn on differences in the Jacobian far below the
    // truncation error (a wet stabiliser converged or diverged with them).
    const bool profile = bool(DU_MFRC13.profile_formulation);
    const std::int64_t columns_from_held = balances_from_held();
    if (bool(st.perturb)) {
        if (st.npert == 0) {
            if (!profile) request_held_enthalpies(HeldEnthalpies::hold);
            request_held_balances(HeldBalances::hold);
        } else if (st.npert <= *a.nst &&
                   a.iw_at(DU_MFRC26.inside_variable_codes)[st.npert - 1] == 0) {
            request_held_balances(HeldBalances::column, st.npert);
        }
    }
    // Every stage the case allows free water on may hold it, whether or not
    // the last fit found two liquids there: the balances decide.
    if (profile && bq.start_vector_mode == 3) {
        st.wet_set.resize(static_cast<std::size_t>(*a.nst));
        request_wet_stages({a.rw_at(bq.extra_compositions), a.rw_at(bq.extra_stage_values),
                            a.arg70, st.wet_set.data(), st.hold_wet});
    }
    CMBMFR(*a.arg5, a.fc, a.flag_section(3), a.list_section(2), a.list_section(3),
           a.list_section(4), a.list_section(5), a.flag_section(1), a.flag_section(2), a.nstg,
           a.alpha, a.v, a.wl, a.wv, a.rl, a.rv, *a.nc, *a.nst, *a.nsect,
           DU_MFRAC1.connection_count, a.smax, a.s, a.arg31, a.li, a.vi, a.x, a.y, a.arg15,
           rws(a, w.balance[0]), rws(a, w.balance[1]), rws(a, w.balance[2]),
           rws(a, w.balance[3]), a.arg58, rws(a, w.balance[4]), nullptr, rws(a, w.sweep), a.kb,
           a.kba, a.kbb, a.tref, a.q, a.rw_at(b11.liquid_draw_targets), a.t, a.uf, a.hla, a.hlb,
           a.hva, a.hvb, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
           nullptr, a.iw_at(b11.attached_stages), a.iw_at(b11.attachment_list),
           a.iw_at(b11.attachment_pointers), nullptr, rws(a, w.stream_values),
           a.iw2_at(b11.attached_spec_codes), a.l, a.rw2_at(DU_MFRC27.attached_fractions),
           a.rw2_at(bq.non_water_fractions), a.iw2_at(bq.water_free_columns),
           a.rw2_at(bq.water_pass_on_fractions), a.rw2_at(bq.decanted_water),
           a.rw2_at(bq.water_free_compositions), profile ? kIntTwo : kIntOne, nullptr, nullptr,
           nullptr);
    driver::set_top_liquid(a);
    // A stripping-factor column of a column whose energy rows are the plain
    // stage balances forms them as changes from the base pass
    // (energy_changes.h); its base pass holds what they need.
    const EnergyChangeColumn change_column = energy_change_column(sa);
    const bool held_column = !profile && balances_from_held() > columns_from_held;
    const bool stripping_column =
        held_column && bool(st.perturb) && st.npert >= 1 && st.npert <= *a.nst &&
        a.iw_at(DU_MFRC26.inside_variable_codes)[st.npert - 1] == 0;
    if (stripping_column &&
        energy_rows_from_base(change_column, sa.fil, DU_MFRAC1.function_rows))
        return spec_and_item_rows(sa);
    if (held_column) request_held_enthalpies(HeldEnthalpies::linear);

    EMBMFR(*a.nst, *a.nc, a.nstg, a.f, a.fc, a.flag_section(3), a.uf, a.q, a.wl, a.wv,
           a.flag_section(1), a.flag_section(2), a.list_section(2), a.list_section(3),
           a.list_section(4), a.list_section(5), a.kb, a.kba, a.kbb, a.tref, a.hla, a.hlb, a.hva,
           a.hvb, a.x, a.y, a.t, a.l, a.v, a.rl, a.rv, rws(a, w.hl_departures),
           rws(a, w.hv_departures), rws(a, w.ideal_gas), rws(a, w.triplets), rws(a, w.flows),
           idx16(a, w.triplet_rows), idx16(a, w.triplet_columns), rws(a, w.energy_rhs), a.xtop,
           a.idx, a.iw2_at(b11.section_bottom_codes), a.iw_at(b11.stage_duty_codes),
           a.iw_at(b11.attached_stages), a.iw_at(b11.attachment_list),
           a.iw_at(b11.attachment_pointers), a.rw2_at(b11.attached_flows),
           a.rw2_at(b11.attached_duties), a.rw2_at(b11.attached_temperatures),
           a.rw2_at(b11.attached_temperature_changes), a.iw2_at(b11.attached_spec_codes),
           a.iw2_at(b11.attached_kinds), sa.fil, DU_MFRAC1.function_rows,
           a.rw2_at(DU_MFRC27.attached_fractions), a.iw_at(DU_MFRC27.recode_flags),
           a.rw2_at(bq.non_water_fractions), a.iw2_at(bq.water_free_columns), nullptr,
           a.rw2_at(bq.decanted_water), a.rw2_at(bq.water_free_compositions),
           a.rw_at(bq.water_free_departure_a), a.rw_at(bq.water_free_departure_b),
           a.rw_at(bq.water_free_enthalpies), bq.start_vector_mode,
           a.rw_at(bq.log_water_targets), a.rw_at(bq.extra_compositions),
           a.rw_at(bq.extra_stage_values), a.iw_at(bq.extra_variable_flags), a.iw, a.rw,
           Logical::of(st.profflag), sa.fhcold);
    EMBMFP(*a.nst, *a.nc, a.nstg, a.f, a.fc, a.flag_section(3), a.uf, a.q, a.wl, a.wv,
           a.flag_section(1), a.flag_section(2), a.list_section(2), a.list_section(3),
           a.list_section(4), a.list_section(5), a.tref, a.hla, a.hlb, a.hva, a.hvb, a.x, a.y,
           a.t, a.l, a.v, a.rl, a.rv, rws(a, w.hl_departures), rws(a, w.hv_departures),
           rws(a, w.ideal_gas), a.xtop, a.idx, a.iw2_at(b11.section_bottom_codes),
           a.iw_at(b11.stage_duty_codes), a.iw_at(b11.attached_stages),
           a.iw_at(b11.attachment_list), a.iw_at(b11.attachment_pointers),
           a.rw2_at(b11.attached_flows), a.rw2_at(b11.attached_duties),
           a.rw2_at(b11.attached_temperatures), a.rw2_at(b11.attached_temperature_changes),
           a.iw2_at(b11.attached_spec_codes), a.iw2_at(b11.attached_kinds),
           a.rw2_at(DU_MFRC27.attached_fractions), a.rw2_at(bq.non_water_fractions),
           a.iw2_at(bq.water_free_columns), nullptr, nullptr,
           a.rw2_at(bq.water_free_compositions), nullptr, nullptr,
           a.rw_at(bq.water_free_enthalpies), a.iw, a.rw);
    if (bool(st.perturb) && st.npert == 0)
        hold_energy_base(change_column, rws(a, w.hl_departures), rws(a, w.hv_departures),
                         rws(a, w.ideal_gas), sa.fil, DU_MFRAC1.function_rows);
    return spec_and_item_rows(sa);
}

// The spec rows and the side-item rows of a pass, after its energy rows.
InsideEnd spec_and_item_rows(const SolverArguments& sa) {
    const ColumnArguments& a = sa.column;
    const driver::SolverRoutines& r = driver::solver_routines();
    if (!r.spec_rows(sa, st.t1mode)) {
        missing_routine("THE SPEC ROWS OF THE INSIDE LOOP");
        return InsideEnd::unavailable;
    }
    if (DU_MFRC10.side_item_count > 0) {
        const Index first = DU_MFRAC1.function_rows;
        if (!r.side_item_rows(sa)) {
            missing_routine("THE SIDE-ITEM ROWS OF THE INSIDE LOOP");
            return InsideEnd::unavailable;
        }
        if (sa.specerr[0] > 0) return InsideEnd::side_item_failed;
        const Index room = std::max<Index>(DU_MFRAC1.inside_vars - first, 0);
        const Index rows = std::min<Index>(DU_MFRC10.design_spec_count, room);
        st.design_rows_pass.assign(sa.fil + first, sa.fil + first + rows);
        driver::held_rows(a, sa.fil, first, room);
    }
    if (TPSR_MFRAC4.solver_driver > 9) {
        if (bool(st.perturb)) DU_VPRINT(kTitle, a.xil, DU_MFRAC1.inside_vars, 24);
        DU_VPRINT(kTitle, sa.fil, DU_MFRAC1.inside_vars, 26);
    }
    return InsideEnd::converged;
}

void nonlinear_step(const SolverArguments& sa) {
    const ColumnArguments& a = sa.column;
    const std::int64_t imiss = DMS_GLOBAL.imiss;
    const UnitWord unit{DMS_GLOBAL.diagnostic_unit, DMS_GLOBAL.word5_rest};
    const std::int64_t ic = DMS_INITV.integer_cell;
    const double rc = DMS_INITV.real_cell;
    const double limit = 1e10, control32 = 0.1, zero = 0.0;
    const std::int64_t five = 5, two = 2, method_word = 2;
    ZMTH_NSOLVE(DU_MFRAC1.inside_vars, st.nsq, kIntZero, kIntZero, kIntZero, a.xil, sa.xub,
                sa.xlb, sa.dxil, sa.xbase, sa.fil, ic, ic, sa.hinv, ic, ic, ic, ic, ic, ic, rc, rc,
                rc, sa.work76, sa.work77, sa.work77, sa.work78, sa.work78,
                DU_MFRAC7.inside_tolerance, limit, st.tole2, control32, DU_MFRERR.inside_error,
                zero, DMS_RGLOB, st.work_length, DU_MFRAC2.inside_limit + st.run_start, five, five,
                DU_MFRAC1.inside_iteration, st.control41, st.control42, kIntZero, kIntZero,
                kIntOne, kIntZero, two, method_word, kIntZero, kIntZero, two, imiss, unit, imiss,
                st.nsolve_status);
}

// A varied quantity that an inside loop left beyond a bound, whether the
// loop converged or failed, is held on that bound for the next outside
// iteration only, so that the models are refitted to a column within the
// bounds; the holds of the iteration just ended are released first. Only
// kBoundHoldsOnce such holds are taken in a solve: a target beyond its
// bounds would trade them with free iterations for ever, and after them the
// lasting hold near the answer decides alone.
constexpr Index kBoundHoldsOnce = 2;

struct OnceHolds {
    bool began = false, released = false;
};

OnceHolds one_iteration_bound_holds(const ColumnArguments& a) {
    OnceHolds h;
    h.released = driver::release_bound_holds(a);
    if (st.bound_holds_once < kBoundHoldsOnce && driver::hold_on_bounds_once(a)) {
        ++st.bound_holds_once;
        h.began = true;
    }
    return h;
}

// Hands the Jacobian just built to the probe, with full passes at the
// points it asks for; XIL, FIL and the profiles of the base pass are put
// back afterwards.
void probe_jacobian(const SolverArguments& sa, bool inverted) {
    const ColumnArguments& a = sa.column;
    const Index nil = DU_MFRAC1.inside_vars;
    const std::vector<double> x0(a.xil, a.xil + nil), f0(sa.fil, sa.fil + nil);
    const auto evaluate = [&](const double* x, double* f) {
        std::copy_n(x, nil, a.xil);
        inside_pass(sa, false);
        std::copy_n(sa.fil, nil, f);
    };
    jacobian_probe(InsideJacobianProbe{
        .nil = nil, .jacobian = sa.hinv, .inverted = inverted, .xil = x0.data(),
        .fil = f0.data(),
        .step = [&](std::int64_t k) { return perturbation_step(k, x0[k - 1], *a.nst, st.irel); },
        .evaluate = evaluate});
    std::vector<double> f(f0.size());
    evaluate(x0.data(), f.data());
    std::copy(f0.begin(), f0.end(), sa.fil);
}

// The water-free shares R of the stages that may hold free water, made to
// agree with the water the balances leave before an inside loop starts. The
// refit splits each stage's liquid at its new temperature and hands the
// inside loop shares that the balances, on the refitted models, may contradict:
// in a wet stabiliser at 15 bar, twelve stages kept shares of 0.85 to 0.99
// where the balances left them dry, every full step then took the whole
// column wet, and the inside loops stalled until the solve ended "the inside
// loop diverged". One balance pass at the loop's start point gives each
// stage its water fraction x; the share that puts the rest of that water at
// its solubility xs = AF / AO is (1 - x) / (1 - xs), and 1 where the liquid
// dissolves it all, so that each share's row starts at 0.
//
// That pass also decides the wet stages the loop then holds (see
// wet_stages_agree): a column without items, stepped by the bounded Broyden
// step, holds them. One whose sections items couple (pumparounds, side
// strippers) decides them in every pass: held there, columns fed 30 % water
// whose start is wet and whose answer is dry ended their first loops on the
// start's set, and two of 54 such columns that converge were lost.
void consistent_shares(const SolverArguments& sa) {
    const ColumnArguments& a = sa.column;
    const MfquenBlock& bq = DU_MFQUEN;
    const Index nst = *a.nst, nc = *a.nc;
    const Index iw = DU_MFRC14.free_water_position;
    st.hold_wet = false;
    st.wet_redecisions = 0;
    if (iw < 1 || iw > nc) return;
    if (inside_pass(sa, false) != InsideEnd::converged) return;
    st.hold_wet = st.method == 1 && DU_MFRAC1.connection_count == 0;
    const Vec<const std::int64_t> iqf(a.iw_at(bq.extra_variable_flags), nst);
    const Vec<double> fhc(a.rw2_at(bq.non_water_fractions), nst);
    const Vec<const double> af(a.rw_at(bq.extra_stage_values), nst);
    const Mat<const double> ao(a.rw_at(bq.extra_compositions), nc, nst), x(a.x, nst, nc);
    for (Index j = 1; j <= nst; ++j) {
        if (iqf(j) == 0 || !(ao(iw, j) > 0.0)) continue;
        const double xs = af(j) / ao(iw, j);
        if (!(xs < 1.0)) continue;
        const double r = (1.0 - x(j, iw)) / (1.0 - xs);
        if (r > 0.0) fhc(j) = std::min(1.0, r);
    }
    driver::pack_inside_vector(a, true);
}

// The wet stages a loop held, checked at its answer. Where the water's
// vapour is the lesser of its dry and wet forms, a pass that decides the wet
// stages itself is a function with a kink at every stage that turns: in a
// wet stabiliser whose top vapour carries about all the water fed, a full
// step on a Jacobian of one set of wet stages lands on another (all stages
// wet, the error 4 times the base's), the back-offs and updates mix the
// two, and loops stall. Held through a loop, the set gives a smooth
// function whose answer Newton's steps reach; at that answer one pass
// decides again. The answer stands when the set is the same; otherwise the
// loop goes on from there, holding the new set, on a new Jacobian. After
// kWetRedecisions new sets the loop decides in every pass for the rest of
// it. Returns true when the answer stands.
constexpr Index kWetRedecisions = 4;

bool wet_stages_agree(const SolverArguments& sa) {
    if (!st.hold_wet) return true;
    const std::vector<std::int64_t> held = st.wet_set;
    st.hold_wet = false;
    inside_pass(sa, false);
    if (st.wet_set == held) {
        st.hold_wet = true;
        return true;
    }
    st.hold_wet = ++st.wet_redecisions <= kWetRedecisions;
    request_new_jacobian();
    st.npert = 0;
    st.nonimp = 0;
    return false;
}

// Every step of the bounded Broyden method leaves XIL one step (or a
// back-off) beyond the pass it measured, a point whose functions nobody has
// seen. An inside loop that ends there puts XIL back on the pass whose
// functions it judged, which is also where the profiles, the refit and the
// volatility runs stand: the next loop starts from a column it knows.
void back_to_evaluated(const SolverArguments& sa) {
    const Index nil = DU_MFRAC1.inside_vars;
    if (st.method != 1 || static_cast<Index>(st.evaluated.size()) != nil) return;
    std::copy(st.evaluated.begin(), st.evaluated.end(), sa.column.xil);
}

// The inside tolerance follows the outside error down, a tenth of it. An
// outside step cuts the error by up to thirty times, so from within this many
// tolerances the next outside iteration may meet the tolerance: its inside
// loop is then held to half the tolerance, since the solve converges only
// when the inside error meets the tolerance too. A tenth of an outside error
// of 12 tolerances let the inside loop stop at 1.1 tolerances, and the
// converged models waited one more outside iteration for it.
constexpr double kNearConvergedOutside = 30.0;
constexpr double kNearConvergedInside = 0.5;

// An outside iteration whose inside loop converged on models that its
// refit then moved by less than this (or the tolerance, where looser) ended
// near a column at its varied quantities' values: a solve at those values
// converges. A loop that held its distillate on trial values ended so at
// 6e-5 and 4e-4, its solve's tolerance 1e-4 or 1e-7 alike.
constexpr double kColumnOutsideError = 1.0e-3;

// A run again starts a loop from the point the last one handed on, on new
// volatilities: no back-off of a step that point never took, no update of
// the Jacobian from functions of other volatilities, and no error of those
// volatilities to compare against.
void fresh_inside_start() {
    st.nonimp = 0;
    st.ebest = std::numeric_limits<double>::infinity();
    st.backoff = kFalse;
    st.nback = 0;
    st.update = kFalse;
    st.refrms = std::numeric_limits<double>::infinity();
}

// The passes and steps of one inside loop (see inside_loop).
InsideEnd inside_iterations(const SolverArguments& sa, const Gates& g, bool& bad) {
    const ColumnArguments& a = sa.column;
    bad = false;
    bool count = true;
    // The last pass met the tolerance. The loop does not end there: the
    // step from it is measured first, and the loop ends on that pass when it
    // meets the tolerance too. The inside tolerance follows the outside
    // error down, so early in a solve a pass that meets it is still far from
    // the loop's answer, and the Newton step from it, which the refit used to
    // see only as an untried change of XIL, takes most of what is left: ended
    // before it, the next outside iteration started from a column a step
    // short, and absorbers took two outside iterations more.
    bool met = false;
    bool first_pass = true;
    st.evaluated.clear();
    // The measured point of least error so far: a loop that stops improving
    // builds its new Jacobian there (below).
    std::vector<double> best;
    double best_error = std::numeric_limits<double>::infinity();
    // The organic-share misfit of the measured pass (organic_share_misfit).
    double share_misfit = 0.0;
    for (;;) {
        const InsideEnd pass = inside_pass(sa, count);
        if (pass != InsideEnd::converged) return pass;
        count = true;
        const std::int64_t nil = DU_MFRAC1.inside_vars;
        // Every pass but a Jacobian's perturbations is measured; the last
        // perturbation puts XIL back on the pass it perturbed.
        if (!bool(st.perturb) || st.npert == 0) {
            st.evaluated.assign(a.xil, a.xil + nil);
            st.design_rows_measured = st.design_rows_pass;
            share_misfit = organic_share_misfit();
            st.energy_rows = stage_energy_imbalances();
        }
        if (bool(st.perturb)) {
            const Vec<const double> fil(sa.fil, nil);
            double sum = 0.0;
            for (Index i = 1; i <= nil; ++i) sum += fil(i) * fil(i);
            const double rms = nil > 0 ? std::sqrt(sum / static_cast<double>(nil)) : 0.0;
            const char* line = "(10X,'*** PERTURBATION ***',I5,G13.5)";
            if (g.diag) write_formatted(diagnostic_unit(), line, {st.npert, rms});
            if (TPSR_MFRAC4.solver_driver > 6 || g.termx) to_terminal(line, {st.npert, rms});
            std::int64_t irow = 0;
            const auto jac = [&](std::int64_t mode) {
                JACFD(nil, *a.nst, mode, st.npert, a.xil, st.xsave, sa.fil, sa.filold, sa.hinv,
                      st.hstep, st.perturb, a.iw_at(sa.scratch.jacobian_work.start), irow,
                      st.fact, st.irel);
            };
            if (st.npert == 0) {
                st.npert = 1;
                jac(1);
                count = false;
                continue;
            }
            jac(2);
            if (bool(st.perturb)) {
                ++st.npert;
                jac(1);
                count = false;
                continue;
            }
            if (jacobian_probe) probe_jacobian(sa, bool(st.fact) && irow == 0);
            if (irow > 0) {
                const std::int64_t pos = irow - DU_MFRAC1.function_rows;
                UU_MFRAC6.step_status = pos > 0 ? pos : 0;
                return InsideEnd::insensitive;
            }
        }

        // The step.
        double step_factor = -1.0;
        if (st.method == 1) {
            BRYLIM(DU_MFRAC9.new_jacobian, st.update, st.always_true, nil, a.xil, sa.dxil,
                   sa.fil, sa.filold, sa.hinv, DU_MFRERR.inside_error,
                   rws(a, sa.scratch.step_work), st.backoff_enable, st.refrms, st.backoff,
                   st.nback, DU_MFRAC1.inside_iteration, DU_MFRAC2.inside_limit, *a.nst, a.smin,
                   a.smax, DU_MFRAC7.total_feed_flow, DU_MFRC27.limit_code, a.igrp,
                   DU_MFRAC7.top_vapour_fraction_spec, st.nxtra,
                   DU_MFRCIL.top_temperature_variable, DU_MFFMNV.feed_flow_variables,
                   DU_MFRC10.feed_count, a.iw_at(DU_MFFMNV.feed_variable_flags),
                   a.rw_at(DU_MFFMNV.feed_scales), &step_factor);
            DU_MFRAC9.new_jacobian = kFalse;
            if (step_factor >= 0.0) {
                ++st.loop_steps;
                if (step_factor < driver::JointStepWatch::kCrawlFactor) ++st.loop_cut_steps;
            }
        } else {
            nonlinear_step(sa);
            DU_MFRAC9.new_jacobian = kFalse;
            if (st.nsolve_status == 6) nonlinear_step(sa);
        }
        if (TPSR_MFRAC4.solver_driver > 9) {
            DU_VPRINT(kTitle, sa.dxil, nil, 112);
            DU_VPRINT(kTitle, a.xil, nil, 24);
        }
        const std::int64_t n = DU_MFRAC1.inside_iteration;
        const double e = DU_MFRERR.inside_error;
        if (first_pass) st.loop_first_error = e;
        first_pass = false;
        if (n > st.lastpr) {
            const char* line = "(10X,'*** INSIDE LOOP *** ',I5,G13.5)";
            if (g.diag) write_formatted(diagnostic_unit(), line, {n, e});
            if (g.det) to_terminal(line, {n, e});
        }
        // The first inside iteration of the outside iteration is the
        // reference of the divergence test, however the loop goes on.
        if (n == 1) st.efirst = st.ebest = e;
        if (st.method == 1 && e < best_error && static_cast<Index>(st.evaluated.size()) == nil) {
            best_error = e;
            best = st.evaluated;
        }

        if (st.method == 2) {
            st.lastpr = n;
            if (st.nsolve_status > 0) {
                st.update = Logical::of(e > DU_MFRAC3.jacobian_update_level);
                continue;
            }
            if (st.nsolve_status == 0) {
                st.control42 = 0;
                return InsideEnd::converged;
            }
            st.control42 = 5;
            bad = true;
            return InsideEnd::bad;
        }

        const double tol = DU_MFRAC7.inside_tolerance;
        // Near the answer the loop also holds each wet stage's organic share
        // to the tolerance on the water its organic liquid dissolves, not
        // only on the share itself: the share's row is absolute, and where
        // the liquid dissolves 2e-4 of water a share off by 3e-8 left that
        // water 1.8e-4 off its solubility in a converged column. Earlier
        // loops, whose answers the refit moves on from, are not held to it,
        // but for the solve's first: its answer is the first profile the
        // models are fitted to, and left loose there it cost the 60 columns
        // of the wet table three outside iterations in all.
        const bool near_answer = DU_MFRAC1.outside_iteration <= 1 ||
                                 st.last_outside_error < kNearConvergedOutside * st.tole;
        const bool shares_met = !near_answer || share_misfit < tol;
        if (e < tol && shares_met && (st.npert == 0 || n > 1)) {
            if (met || n >= DU_MFRAC2.inside_limit) {
                // The wet stages are decided again at the answer the loop measured.
                back_to_evaluated(sa);
                if (wet_stages_agree(sa)) return InsideEnd::converged;
                // On from that answer with a new Jacobian: a back-off the
                // step from it had begun is no longer under way.
                fresh_inside_start();
                met = false;
                continue;
            }
            met = true;
            st.update = Logical::of(e > DU_MFRAC3.jacobian_update_level);
            continue;
        }
        met = false;
        if (!(e < tol) && n > 1 && !bool(st.backoff)) {
            st.ebest = std::min(st.ebest, e);
            if (e > st.ebest) {
                if (++st.nonimp >= 2) {
                    // A loop that steps on the Jacobian of an earlier outside
                    // iteration, updated since, stalls where that Jacobian no
                    // longer fits the models: it builds a new one, once, and
                    // goes on. Ending it failed would cost a whole outside
                    // iteration, which builds that Jacobian all the same. It
                    // builds it at the best point it measured, not at the
                    // untried step the bounded Broyden step has moved XIL on
                    // to: an absorber short of lean oil that stood at 0.0078
                    // built it at 0.034, failed at 0.027, and the refit there
                    // took the outside error from 0.055 to 0.96 and on to -6.
                    if (st.npert == 0) {
                        if (static_cast<Index>(best.size()) == nil)
                            std::copy(best.begin(), best.end(), a.xil);
                        request_new_jacobian();
                        st.nonimp = 0;
                        continue;
                    }
                    bad = true;
                    return InsideEnd::bad;
                }
            } else {
                st.nonimp = 0;
            }
        }
        if (n >= DU_MFRAC2.inside_limit && !bool(st.backoff)) {
            bad = true;
            return InsideEnd::bad;
        }
        if (DU_MFRC27.limit_code != 0) {
            bad = true;
            return InsideEnd::bad;
        }
        st.update = Logical::of(e > DU_MFRAC3.jacobian_update_level);
    }
}

// The inside loop of one outside iteration. Returns how it ended; `bad`
// is the failure flag that the outside loop reads. Every loop ends on the
// last point it measured (back_to_evaluated), so that XIL is the point of
// the profiles the refit and the volatility runs take. A failed loop keeps
// the point its last step left for the next outside iteration's loop to
// start from (take_standing_step).
InsideEnd inside_loop(const SolverArguments& sa, const Gates& g, bool& bad) {
    st.loop_steps = st.loop_cut_steps = 0;
    st.standing.clear();
    const InsideEnd end = inside_iterations(sa, g, bad);
    if (end == InsideEnd::bad && st.method == 1)
        st.standing.assign(sa.column.xil, sa.column.xil + DU_MFRAC1.inside_vars);
    back_to_evaluated(sa);
    return end;
}

// A loop that failed by stalling ended where a new Jacobian's Newton step
// raised the error again and again: a kink of the inside functions (a stage
// run dry, a fraction at its bound). Started there on the refitted models,
// the next loop builds about the same Jacobian and stalls at the same point
// outside iteration after outside iteration (a two-product column stalled
// nine times in a row near one error, until the stall test ended it, and a
// column with temperature targets found a spec row flat there). It starts
// instead from the point the failed loop's last step left, measured by its
// own first pass, unless the outside step packed XIL afresh or the inside
// vector has another length now.
void take_standing_step(const SolverArguments& sa) {
    if (static_cast<Index>(st.standing.size()) != DU_MFRAC1.inside_vars) {
        st.standing.clear();
        return;
    }
    std::copy(st.standing.begin(), st.standing.end(), sa.column.xil);
    st.standing.clear();
}

// Rating inside the loop. A failed return-condition pass switches rating
// off for the rest of the solve and puts the entry pressures back.
bool rate_sections(const SolverArguments& sa) {
    const ColumnArguments& a = sa.column;
    const Index nst = a.stages(), nc = a.components();
    const driver::SolverRoutines& r = driver::solver_routines();
    std::int64_t hstat = 0;
    if (!r.connection_heat(sa, 1) || !r.rating_hydraulics(sa, hstat)) {
        missing_routine("RATING INSIDE THE LOOP");
        return false;
    }
    if (hstat < 0) {
        st.rloop = false;
        const Vec<double> p(a.p, nst);
        const Vec<const double> psave(sa.psave, nst);
        for (Index j = 1; j <= nst; ++j) p(j) = psave(j);
        DU_MFTPSR.rating_status = -3;
        return true;
    }
    const Vec<double> mwl(rws(a, sa.scratch.mw_liquid), nst + 1),
        mwv(rws(a, sa.scratch.mw_vapour), nst + 1);
    const Mat<const double> comp(a.rw_at(DU_MFRC28.stage_compositions), nc, nst);
    for (Index j = 1; j <= nst; ++j) {
        mwl(j + 1) = DU_AVMWMF(*a.nst, j, *a.nc, a.idx, a.x);
        mwv(j + 1) = PPUTL_AVEMW(*a.nc, a.idx, &comp(1, j));
    }
    if (TPSR_TPERR.hydraulics_error != 0) return true;
    MftpsrBlock& bt = DU_MFTPSR;
    const auto sec = [&](Index k) { return a.rw2_at(bt.section_data[k + 1]); };
    if (DU_MFPETR.configuration == 1)
        TPSR_TPSARM(*a.nsect, *a.nst, a.nstg, a.p, sec(1), sec(2), sec(3), sec(4), sec(5),
                    sec(6), sec(7), sec(8), sec(9), sec(10), sec(11), a.q, &DU_MFRC10.rating_word_a,
                    a.iw2, &DU_MFRC10.rating_word_b, a.rw2, a.iw_at(bt.rating_results),
                    &DU_MFRAC1.outside_iteration, &UU_MFRAC6, bt.rating_status, kIntOne,
                    a.iw_at(bt.first_kind_results), a.iw_at(bt.second_kind_results), &mwl(1),
                    &mwv(1));
    else
        TPSR_TPSARP(*a.nsect, *a.nst, a.nstg, a.p, sec(1), sec(2), sec(3), sec(4), sec(5),
                    sec(6), sec(7), sec(8), sec(9), sec(10), sec(11), a.q, &DU_MFRC10.rating_word_a,
                    a.iw2, &DU_MFRC10.rating_word_b, a.rw2, a.iw_at(bt.rating_results),
                    &DU_MFRAC1.outside_iteration, &UU_MFRAC6, bt.rating_status, kIntOne,
                    a.iw_at(bt.first_kind_results), a.iw_at(bt.second_kind_results),
                    a.iw_at(DU_PETSTR.first_kind_results), a.iw_at(DU_PETSTR.second_kind_results),
                    &mwl(1), &mwv(1));
    return true;
}

// The attached-stream codes recoded for the solve are the block model's
// again on every way out.
void give_back_attached_spec_codes(const ColumnArguments& a) {
    const Index natt = DU_MFRC10.attached_count;
    if (natt > 0) restore_attached_spec_codes(natt, a.iw2_at(DU_MFRC11.attached_spec_codes));
}

// The end of the solve: side items, the bracket, the dumps, the phase check.
void end_of_solve(const SolverArguments& sa, std::optional<PropertyBracket>& bracket,
                  bool side_items) {
    const ColumnArguments& a = sa.column;
    if (side_items && DU_MFRC10.side_item_count > 0) {
        const driver::SolverRoutines& r = driver::solver_routines();
        if (!r.connection_heat(sa, 2) || !r.final_side_item_rows(sa) ||
            !r.final_side_items(sa))
            missing_routine("THE FINAL SIDE-ITEM EVALUATION");
    }
    give_back_attached_spec_codes(a);
    bracket.reset();
    if (TPSR_MFRAC4.xy_profiles > 4) DU_PRTXYM(*a.nsect, *a.nst, *a.nc, a.nstg, a.idx, a.t, a.x, a.y);
    if (TPSR_MFRAC4.solver_driver > 7) write_profiles(a, "FINAL");
    if (st.method == 2 && DU_MFRC27.limit_code == 0 && UU_MFRAC6.column_status == 0) {
        const Index nst = a.stages();
        const Vec<const double> rl(a.rl, nst), rv(a.rv, nst);
        const double u = 1.0 + zero_tolerance();
        for (Index j = 1; j <= nst; ++j)
            if (!(rl(j) >= 0.0 && rl(j) <= u && rv(j) >= 0.0 && rv(j) <= u)) {
                DU_MFRC27.limit_code = -1000000 - j;
                UU_MFRAC6.column_status = -4;
                break;
            }
    }
    // A stage whose liquid and vapour are one fluid satisfies every stage
    // equation but holds no two phases: the solve ends -4 with the stage
    // named, recorded as -2000000 - j, whatever the inside method.
    if (UU_MFRAC6.column_status == 0) {
        const Index nst = a.stages(), nc = a.components();
        const auto n = static_cast<std::size_t>(nst), m = static_cast<std::size_t>(nst * nc);
        std::vector<double> mw(n);
        for (Index j = 1; j <= nst; ++j) mw[static_cast<std::size_t>(j - 1)] = DU_AVMWMF(*a.nst, j, *a.nc, a.idx, a.x);
        const driver::OneFluidColumn c{.stages = nst, .components = nc, .t = {a.t, n}, .l = {a.l, n},
                                       .v = {a.v, n}, .x = {a.x, m}, .y = {a.y, m}, .alpha = {a.alpha, m},
                                       .kb = {a.kb, n}, .hla = {a.hla, n}, .hlb = {a.hlb, n}, .hva = {a.hva, n},
                                       .hvb = {a.hvb, n}, .tref = {a.tref, n}, .molar_masses = mw,
                                       .gas_constant = PPUTL_PPGLOB.gas_constant};
        const driver::OneFluidStage one = driver::first_one_fluid_stage(c);
        if (one.stage != 0) {
            DU_MFRC27.limit_code = -2000000 - one.stage;
            UU_MFRAC6.column_status = -4;
            driver::report_one_fluid(one);
        }
    }
}

// The solve's start: the profiles, stripping factors and models the first
// outside iteration began from, and the inside and outside vectors packed
// from them.
struct SolveStart {
    std::vector<std::vector<double>> arrays;
    std::vector<double> xil, xol;
    FitMeasures fit;
    struct Array {
        double* at;
        bool per_component;  // stage by component, else one entry a stage
    };
    static std::vector<Array> where(const SolverArguments& sa) {
        const ColumnArguments& a = sa.column;
        return {{a.t, false},    {a.l, false},    {a.v, false},    {a.li, true},
                {a.vi, true},    {a.x, true},     {a.y, true},     {a.alpha, true},
                {a.s, false},    {a.smin, false}, {a.smax, false}, {a.rl, false},
                {a.rv, false},   {a.wl, false},   {a.wv, false},   {a.q, false},
                {a.kb, false},   {a.kba, false},  {a.kbb, false},  {a.hla, false},
                {a.hlb, false},  {a.hva, false},  {a.hvb, false},  {a.tref, false}};
    }
    void take(const SolverArguments& sa) {
        const std::vector<Array> w = where(sa);
        const auto nst = static_cast<std::size_t>(sa.column.stages());
        const auto nc = static_cast<std::size_t>(sa.column.components());
        arrays.resize(w.size());
        for (std::size_t k = 0; k < w.size(); ++k)
            arrays[k].assign(w[k].at, w[k].at + (w[k].per_component ? nst * nc : nst));
        xil.assign(sa.column.xil, sa.column.xil + DU_MFRAC1.inside_vars);
        xol.assign(sa.xol, sa.xol + DU_MFRAC1.outside_vars);
        fit = st.fit;
    }
    // Whether the vectors still have the lengths they had at the start.
    bool fits() const {
        return static_cast<std::int64_t>(xil.size()) == DU_MFRAC1.inside_vars &&
               static_cast<std::int64_t>(xol.size()) == DU_MFRAC1.outside_vars;
    }
    void put_back(const SolverArguments& sa) const {
        const std::vector<Array> w = where(sa);
        for (std::size_t k = 0; k < w.size(); ++k)
            std::copy(arrays[k].begin(), arrays[k].end(), w[k].at);
        std::copy(xil.begin(), xil.end(), sa.column.xil);
        std::copy(xol.begin(), xol.end(), sa.xol);
        st.fit = fit;
        st.fit.measure_composition = !st.fronts_arrived;
    }
};

// The bounded Broyden step from here on, its limits and tests afresh, on a
// new Jacobian.
void start_bounded_step() {
    st.method = 1;
    st.fact = kTrue;
    st.stagnation_limit = 3;
    st.stalled = driver::StalledLoops(st.stagnation_limit);
    st.divergence = 0;
    st.divergence_best = std::numeric_limits<double>::infinity();
    st.last_limit = 0;
    DU_MFRC27.limit_code = 0;
    UU_MFRAC6.stagnation_count = 0;
    request_new_jacobian();
}

void tell(const Gates& g, const char* line) {
    if (g.diag) write_formatted(diagnostic_unit(), line, {});
    if (g.det) to_terminal(line, {});
}

// A nonlinear-solver solve hands its inside loops to the bounded Broyden
// step for the rest of the solve, once, when this many of its loops in a row
// failed. On crude columns of few cuts and many stages a failed loop leaves
// a profile with a cut trapped between two sections (internal flows ten
// times the column's feed on the stages between the top pumparound and the
// first side draw); there the Newton direction from a freshly built Jacobian
// changes the functions only to second order (the error moved by 4e-5 on a
// step of 0.003 and by 4e-4 on one of 0.013), so every step is cut back to
// nothing, and each outside iteration's loop fails again while the outside
// error creeps down by 10-30 % per iteration. Waiting for the stall test
// (five failed loops ending within a per cent of each other) spent 5-60
// outside iterations there. The bounded step's back-offs and new Jacobians
// leave the profile: on 138 generated crude columns the outside iterations
// summed fall from 1699 to 1354 (and on 72 more of other sizes from 799 to
// 710), and the scaling benchmark's 25-cut column takes 13 in place of 26.
// At the first failed loop the sums fell further (1330; 8 for the 25-cut
// column), but one of the 72, which the bounded step had converged only by
// the chance of its path, was lost.
// A solve whose loops converge never switches. After the fall-back to the
// nonlinear solver from the start (below) the hand-over waits for the stall
// test instead.
constexpr Index kFailedLoopsToHandOver = 2;
void continue_with_bounded_step(const Gates& g) {
    start_bounded_step();
    st.handed_over = true;
    tell(g, "(10X,'*** THE NONLINEAR SOLVER FAILS: THE BOUNDED STEP GOES ON ***')");
}

// A bounded step that took over from the nonlinear solver and then fails in
// turn (its stall, bound or divergence test would end the solve) starts
// once more from the solve's start, once: the profile it took over can hold
// a section it cannot leave either (a stripper stage run dry, a cut trapped
// between a pumparound and a side draw), while from the start it finds the
// column. Where that fails too (one-stripper crude columns of 150 stages,
// whose first loops start at inside errors of 1e9 and more), the solve goes
// back to its start once more with the nonlinear solver, whose failed loops
// then creep to a column before they stall: the way those columns converged
// when the hand-over waited for the stall test. A solve that converges
// after the hand-over never gets here, so it is unchanged.
// Whether that start again is still left to a solve that fails now.
bool restart_left(const SolveStart& start) {
    return st.handed_over && start.fits() && !(st.restarted && st.second_newton);
}
bool restart_from_solve_start(const SolverArguments& sa, const SolveStart& start, bool fresh,
                              const Gates& g) {
    if (!restart_left(start)) return false;
    // The bounded step failed from the start too.
    const bool newton = st.restarted;
    start.put_back(sa);
    start_bounded_step();
    if (newton) {
        st.method = 2;
        st.fact = kFalse;
        st.stagnation_limit = 5;
        st.stalled = driver::StalledLoops(st.stagnation_limit);
        st.handed_over = false;
        st.second_newton = true;
    }
    st.restarted = !newton;
    st.standing.clear();
    st.evaluated.clear();
    st.bndfirst = kTrue;
    st.broy = false;
    st.last_outside_error = std::numeric_limits<double>::infinity();
    st.first_broyden_step = false;
    st.afresh_after_direct_rise = -1;
    st.afresh_after_moderate_rise = false;
    st.least_direct_error = std::numeric_limits<double>::infinity();
    st.direct_steps_since_least = 0;
    DU_MFRAC7.inside_tolerance =
        fresh ? DU_MFRAC3.fresh_inside_tolerance
              : std::max(DU_MFRAC3.adaptive_inside_factor * st.tole, st.tolfloor);
    tell(g, newton ? "(10X,'*** THE BOUNDED STEP FAILS AGAIN: THE NONLINEAR SOLVER STARTS AGAIN ***')"
                   : "(10X,'*** THE BOUNDED STEP FAILS: IT STARTS AGAIN FROM THE SOLVE START ***')");
    return true;
}

// Further trials of the search on one outside iteration's models. An error
// measured in the next outside iteration mixes the refit's change with the
// quantity's effect, so while the search has a slope or a bracket to go by,
// its next trial is solved at once on the models the last was measured on.
// A trial is taken only while it at least halves the design spec's error:
// one that does not (an error that turns, or one so flat that the models
// decide its sign) is left to the next outside iteration to measure on its
// refitted models, as every trial was before. Only a trial where the slope
// or bracket put it is followed so: not the first probe, whose direction is
// a guess, nor a move cut to the largest move or to a bound (an error too
// flat over the trials for its slope to point anywhere). Nor are trials run
// on the same models once a refit has been seen to move the error at one
// trial by more than that share of the error: the models, not the quantity,
// then decide what is left (near the answer, where a trial met on one
// iteration's models misses on the next).
constexpr int kSameModelTrials = 3;
constexpr double kSameModelFall = 0.5;

// After a converged inside loop whose error (ROW) left the search's target
// unmet: the same-model trials. Returns whether the target is still unmet;
// END and BAD are those of the last loop run.
bool same_model_trials(const SolverArguments& sa, const Gates& g, double row, InsideEnd& end, bool& bad,
                       bool& held_now) {
    if (st.same_model.refit_move > kSameModelFall * std::abs(row)) return true;
    const ColumnArguments& a = sa.column;
    bool unmet = true;
    for (int t = 0; t < kSameModelTrials && unmet && st.search.on() && st.search.guided() && !held_now; ++t) {
        const double x = st.search.trial();
        fresh_inside_start();
        end = inside_loop(sa, g, bad);
        const bool converged = !bad && end == InsideEnd::converged;
        const double now = searched_row();
        const bool kept = !converged || std::abs(now) <= kSameModelFall * std::abs(row);
        if (kept) unmet = search_step(a, !converged, held_now);
        if (!converged) break;
        if (!kept || !unmet) {
            // The trial stays where it was measured on these models.
            st.same_model.x = x, st.same_model.row = now;
            break;
        }
        row = now;
    }
    return unmet;
}

// The refit's move of the error at a trial the same-model trials left
// measured, once the next outside iteration measures it again.
void measure_refit_move(double row) {
    const double x = st.search.trial();
    if (st.search.on() && x == st.same_model.x && std::isfinite(row)) {
        st.same_model.refit_move = std::abs(row - st.same_model.row);
        // The refit moved the error more than the trials did: the search
        // goes on from the error measured an outside iteration before, as it
        // would have without the same-model trials, whose slope and bracket
        // belong to models now left behind.
        const SolverState::SameModelRecord& r = st.same_model;
        if (r.refit_move > kSameModelFall * std::abs(row) && std::isfinite(r.first_row) && r.first_x != x)
            st.search.measured_before(r.first_x, r.first_row);
    }
    st.same_model.x = st.same_model.row = SolverState::SameModelRecord::kNone;
    st.same_model.first_x = x, st.same_model.first_row = row;
}

// What a solve that its stall, bound or divergence test would end does
// instead: it starts again from the solve's start (restart_from_solve_start)
// or searches its design spec's varied quantity (begin_search), on a new
// Jacobian; where neither is left, it ends.
enum class LastResort { restarted, searching, none };
LastResort last_resort(const SolverArguments& sa, const SolveStart& start, bool fresh, const Gates& g) {
    if (restart_from_solve_start(sa, start, fresh, g)) return LastResort::restarted;
    if (!begin_search(sa.column)) return LastResort::none;
    request_new_jacobian();
    return LastResort::searching;
}

// A converged inside loop whose temperatures moved the volatilities (by
// the fitted temperature slopes) by more than the tolerance is run again on
// the volatilities at its temperatures, at most this many times.
constexpr int kVolatilityRuns = 3;
// Each run again takes a share of the volatilities' move, cut where two
// moves in turn swing (driver::VolatilityRuns). Until the outside error
// first comes within the Broyden switch level the runs also take the
// volatilities at the inside answer's liquids (a composition front crossing
// the stages). Below it they would move the volatilities the outside
// Broyden step sets on every iteration (on a methanol-water column the
// outside error then circled at 8 to 35 tolerances), and taken up again
// where the error rose past it later, they threw a 31-stage one back to
// thousands of tolerances time after time.
double follow_temperatures(driver::VolatilityRuns& runs, const ColumnArguments& a) {
    const VolatilitySlopes vs = st.fit.volatility_slopes();
    const auto ns = static_cast<std::size_t>(a.stages());
    const driver::CompositionMoves liquids{
        st.fit.alpha_composition_moves, st.fit.alpha_composition_changes, st.fit.fitted_states,
        std::span<const double>(a.x, ns * static_cast<std::size_t>(a.components())),
        st.fit.alpha_composition_moves2, st.fit.alpha_composition_changes2};
    if (DU_MFRAC1.outside_iteration > 1 && !(DU_MFRERR.outside_error > DU_MFRAC3.broyden_switch_level)) {
        st.fronts_arrived = true;
        // Nothing reads the liquids' measure from here on: the refits spare
        // its property calls.
        st.fit.measure_composition = false;
    }
    if (!st.fronts_arrived) {
        // The liquids' measure is taken for the stages that read it.
        const std::vector<double> shares = driver::liquid_move_shares(a.stages(), a.components(), liquids);
        for (std::size_t j = 0; j < shares.size(); ++j)
            if (!std::isnan(shares[j]))
                st.fit.take_composition_changes(static_cast<std::int64_t>(j + 1), a.components(), a.idx);
    }
    // The loop whose answer the runs follow took its error from its first
    // pass's down to the inside tolerance: the share of its move that the
    // tolerance leaves undetermined (VolatilityRuns).
    const double unresolved =
        st.loop_first_error > 0.0 ? DU_MFRAC7.inside_tolerance / st.loop_first_error : 1.0;
    return runs.follow_temperatures(a.stages(), a.components(), vs.slope, vs.temperature,
                                    std::span<const double>(a.t, ns), a.alpha,
                                    st.fronts_arrived ? nullptr : &liquids, unresolved);
}

// A run again of the nonlinear solver is a new solve from the converged
// inside answer, with the largest steps of the outside iteration's start and
// the inside limit to itself. Continued instead, the solver took the last
// step of the converged solve as every variable's largest step, and the run
// crept along at 0.1 % of its error per iteration to the limit it shared with
// the solve before it (the crude columns' runs, outside iteration after
// outside iteration).
void restart_nonlinear_solve(const SolverArguments& sa, const std::vector<double>& largest_steps) {
    st.run_start = DU_MFRAC1.inside_iteration;
    st.nsolve_status = 1;
    std::copy(largest_steps.begin(), largest_steps.end(), sa.dxil);
}

// The outside error is the mean square change of every stage's models, so on
// a column of many stages one stage's models can still move by several times
// the tolerance while the mean meets it; at a loose tolerance that stage's
// energy balance is left open. A stage counts as converged while its own
// change (RMSERR of the refit) is within this many tolerances.
constexpr double kStageChangeTolerances = 3.0;

// Direct outside steps that stall: after this many outside iterations in a
// row without a new least outside error, below this multiple of the Broyden
// switch level, the outside loop takes the Broyden step (see
// direct_steps_stalled).
constexpr Index kStalledDirectSteps = 4;
constexpr double kStalledDirectLevel = 10.0;

// An outside error that rose by more than this factor after the first step
// of an outside Broyden run, from within the near-converged band, has the
// step from there start the run afresh at once (see the outside step).
constexpr double kFailedFirstStepRise = 1.5;

// Whether the direct outside steps have stalled, with the outside error of
// this outside iteration counted (a failed inside loop's error is not).
// A composition front that must cross many stages to reach its place (a
// polar component whose volatility changes several times over across the
// front, which the inside model, with each stage's volatilities fixed,
// cannot move) moves about a stage every five outside iterations under the
// direct step: the outside error rises and falls about twofold with each stage
// crossed, and falls below the Broyden switch level only once the front has
// arrived. Methanol-water columns held by a distillate purity took 31 to
// 138 outside iterations so; with the Broyden step begun once the error has
// not set a new low for four iterations they take 22 to 73.
bool direct_steps_stalled(bool bad) {
    if (st.broy || bad) return false;
    if (DU_MFRERR.outside_error < st.least_direct_error) {
        st.least_direct_error = DU_MFRERR.outside_error;
        st.direct_steps_since_least = 0;
        return false;
    }
    ++st.direct_steps_since_least;
    return st.direct_steps_since_least >= kStalledDirectSteps &&
           DU_MFRERR.outside_error < kStalledDirectLevel * DU_MFRAC3.broyden_switch_level;
}

// The stages' enthalpy models before the last refit.
struct StageEnthalpyModelsBefore {
    std::vector<driver::StageEnthalpyModels> stages;
    void take(const ColumnArguments& a) {
        stages.resize(static_cast<std::size_t>(a.stages()));
        for (std::size_t k = 0; k < stages.size(); ++k)
            stages[k] = {a.hla[k], a.hlb[k], a.hva[k], a.hvb[k], a.tref[k]};
    }
};

// Whether every stage's models changed by no more than the stage allowance in
// the last refit (driver::stage_change: the stage's own change, and each of
// its enthalpy models on its own, since its energy balance rests on those
// two alone and RMSERR spreads them over NC + 3 terms: one of them moving by
// sqrt(NC + 3) times the allowance passed, and at a loose tolerance left the
// stage's energy balance open by twice the allowance). The profile
// formulation's refit does not measure stages.
bool stages_converged(const ColumnArguments& a, bool profile, const StageEnthalpyModelsBefore& before) {
    if (profile) return true;
    const Index nst = a.stages();
    const double allowance = kStageChangeTolerances * st.tole;
    const Vec<const double> change(a.per_stage_out, nst);
    for (Index j = 1; j <= nst; ++j) {
        const auto k = static_cast<std::size_t>(j - 1);
        if (k >= before.stages.size()) {
            if (!(change(j) <= allowance)) return false;
            continue;
        }
        const driver::StageEnthalpyModels after{a.hla[k], a.hlb[k], a.hva[k], a.hvb[k], a.tref[k]};
        if (!driver::stage_change(change(j), a.components(), a.t[k], before.stages[k], after).within(allowance))
            return false;
    }
    return true;
}

void progress_lines(const Gates& g) {
    const std::int64_t outer = DU_MFRAC1.outside_iteration, inner = DU_MFRAC1.inside_iteration;
    const double err = DU_MFRERR.outside_error, ratio = err / st.tole;
    const char* outside = "(/,' ','*** OUTSIDE LOOP ***',2I5,G13.5)";
    const char* row = "(6X,2I5,3X,G13.5)";
    if (TPSR_MFRAC4.solver_driver > 3) {
        if (g.diag) write_formatted(diagnostic_unit(), outside, {outer, inner, err});
        else write_formatted(diagnostic_unit(), row, {outer, inner, ratio});
    }
    if (TPSR_MFRAC4.solver_driver > 5 || g.term) {
        if (g.det) to_terminal(outside, {outer, inner, err});
        else to_terminal(row, {outer, inner, ratio});
    }
    if (g.diag) write_line(diagnostic_unit(), " ");
    if (g.det) write_terminal({" "});
}

}  // namespace

void set_inside_jacobian_probe(std::function<void(const InsideJacobianProbe&)> probe) {
    jacobian_probe = std::move(probe);
}

}  // namespace ducol

using namespace ducol;

extern "C" void DU_UDL09M(
    const std::int64_t& nsect, const std::int64_t& nst, const std::int64_t& nc,
    const std::int64_t& nfr, const std::int64_t& arg5, const std::int64_t* idx,
    const std::int64_t* arg7, double* rw, std::int64_t* iw, double* rw2, std::int64_t* iw2,
    std::int64_t* stage_lists, Logical* stage_flags, const std::int64_t* nstg,
    std::int64_t* arg15, double* rl, double* rv, double* wl, double* wv, double* uf,
    double* arg21, double* fc, double* f, double* p, double* q, double* arg26, double* s,
    double* smin, double* smax, double* arg30, double* arg31, double* l, double* v, double* t,
    double* li, double* vi, double* x, double* y, double* alpha, double* weights, double* kb,
    double* kba, double* kbb, double* hla, double* hlb, double* hva, double* hvb, double* tref,
    double* xil, double* xol, double* xold, double* fil, double* filold, double* fol,
    double* fold, double* dxil, double* hinv, double* arg58, std::int16_t* index16,
    double* per_stage, const void* arg61, double* qsec, double* xtop, const std::int64_t& ipass,
    std::int64_t* opts, std::int64_t* igrp, std::int64_t* flrec, double* psave, double* arg69,
    std::int64_t* arg70, const Word* stopw, const void*, double* xlb, double* xub,
    double* xbase, double* work76, double* work77, double* work78, double* fhcold,
    std::int64_t* specerr, const Logical& ftab) {
    Mfrc11Block& b11 = DU_MFRC11;
    Mfrc28Block& b28 = DU_MFRC28;
    const auto rwp = [&](std::int64_t start) { return rw + (start - 1); };
    const auto iwp = [&](std::int64_t start) { return iw + (start - 1); };
    const SolverArguments sa{
        driver::ColumnArguments{
            &nsect, &nst, &nc, &nfr, &arg5, idx, arg7, rw, iw, rw2, iw2, stage_lists,
            stage_flags, nstg, arg15, rl, rv, wl, wv, uf, arg21, fc, f, p, q, arg26, s, smin,
            smax, arg30, arg31, l, v, t, li, vi, x, y, alpha, weights, kb, kba, kbb, hla, hlb,
            hva, hvb, tref, xil, arg58, index16, per_stage, qsec, xtop, &ipass, opts, igrp,
            arg69, arg70, &DU_MFRC10.feed_count, iwp(b28.feed_liquid_stages),
            iwp(b28.feed_vapour_stages), rwp(b11.feed_flows), rwp(b28.feed_vapour_fractions),
            rwp(b28.feed_liquid_enthalpies), rwp(b28.feed_vapour_enthalpies),
            rwp(b28.feed_liquid_compositions), rwp(b28.feed_vapour_compositions)},
        xol, xold, fil, filold, fol, fold, dxil, hinv, flrec, psave, stopw, xlb, xub, xbase,
        work76, work77, work78, fhcold, specerr, &ftab,
        partition::solver_scratch(nst, nc, DU_MFRC10.attached_count, DU_MFRAC1.inside_vars,
                                  DU_MFRAC1.outside_vars)};
    const ColumnArguments& a = sa.column;
    const Gates g = print_gates();

    // Set-up: a clean state for this solve.
    reset_state();
    forget_attached_spec_recoding();
    const bool profile = bool(DU_MFRC13.profile_formulation);
    const MfquenBlock& bq = DU_MFQUEN;
    st.entry_nil = DU_MFRAC1.inside_vars;
    st.irel = 0;
    if (DU_MFFMNV.feed_flow_variables >= 1) {
        st.irel = st.entry_nil - DU_MFFMNV.feed_flow_variables + 1;
        if (DU_MFRCIL.top_temperature_variable == 1) ++st.irel;
    }
    {
        std::int64_t n = st.entry_nil;
        if (profile && bq.start_vector_mode == 3) n += nst;
        st.work_length = n * (2 * n + 11);
    }
    DU_MFRERR.inside_error = 0.0;
    DU_MFRC24.ideal_gas_option = 0;
    const bool init_only = bool(DU_MFRC23.initialisation_only);
    st.nmax = init_only ? DU_MFRAC2.init_only_outside_limit : DU_MFRAC2.outside_limit;
    st.tole = init_only ? DU_MFRAC3.init_only_tolerance : DU_MFRAC3.tolerance;
    st.method = DU_MFRAC2.inside_method == 4 ? 2 : 1;
    st.stagnation_limit = st.method == 2 ? 5 : 3;
    st.stalled = driver::StalledLoops(st.stagnation_limit);
    st.fact = Logical::of(st.method == 1);
    st.tole2 = std::max(0.01, st.tole);
    st.tolfloor = std::min(0.1 * DU_MFRAC3.tolerance, DU_MFRAC3.inside_floor_term);
    const bool fresh = bool(DU_MFRAC5.fresh_start);
    DU_MFRAC7.inside_tolerance =
        fresh ? DU_MFRAC3.fresh_inside_tolerance
              : std::max(DU_MFRAC3.adaptive_inside_factor * st.tole, st.tolfloor);
    UU_MFRAC6.column_status = 0;
    UU_MFRAC6.balance_not_converged = 0;
    UU_MFRAC6.stagnation_count = 0;
    DU_MFRC27.limit_code = 0;
    DU_MFRC27.stage_count = nst;
    st.profflag = fresh && profile && DU_MFRAC3.profile_flag_threshold > 3.5;
    DU_MFRAC1.outside_iteration = 0;
    DU_MFRAC5.rebuild_connections = kTrue;
    st.nxtra = (profile && bq.start_vector_mode == 2) ? bq.extra_inside_count : 0;
    st.nst_nc = nst * nc;
    st.t1mode = given(DU_MFRAC7.top_temperature_spec) ? 1 : 0;

    MftpsrBlock& bt = DU_MFTPSR;
    const bool rating_sections = bt.first_kind_sections > 0 || bt.second_kind_sections > 0 ||
                                 bt.third_kind_sections > 0 ||
                                 (DU_MFPETR.configuration != 1 &&
                                  (DU_PETSTR.first_kind_sections > 0 ||
                                   DU_PETSTR.second_kind_sections > 0 ||
                                   DU_PETSTR.third_kind_sections > 0));
    st.rloop = iw2[17] == 1 && rating_sections;
    bt.rating_status = 0;
    const auto clear = [&](std::int64_t start, std::int64_t count) {
        for (std::int64_t k = 0; k < 6 * count; ++k) iw[start - 1 + k] = 0;
    };
    if (bt.first_kind_sections > 0) clear(bt.first_kind_results, bt.first_kind_sections);
    if (bt.second_kind_sections > 0) clear(bt.second_kind_results, bt.second_kind_sections);
    if (DU_PETSTR.first_kind_sections > 0)
        clear(DU_PETSTR.first_kind_results, DU_PETSTR.first_kind_sections);
    if (DU_PETSTR.second_kind_sections > 0)
        clear(DU_PETSTR.second_kind_results, DU_PETSTR.second_kind_sections);
    {
        const Vec<const double> pv(p, nst);
        const Vec<double> ps(psave, nst);
        for (Index j = 1; j <= nst; ++j) ps(j) = pv(j);
        for (int k = 0; k < 11; ++k) specerr[k] = 0;
    }

    std::optional<PropertyBracket> bracket;
    DU_UDL09K(nsect, nst, nc, nfr, arg5, idx, arg7, rw, iw, rw2, iw2, stage_lists, stage_flags,
              nstg, arg15, rl, rv, wl, wv, uf, arg21, fc, f, p, q, arg26, s, smin, smax, arg30,
              arg31, l, v, t, li, vi, x, y, alpha, weights, kb, kba, kbb, hla, hlb, hva, hvb,
              tref, xil, xol, xold, fil, filold, fol, fold, dxil, hinv, arg58, index16, per_stage,
              arg61, qsec, xtop, ipass, opts, igrp, arg69, arg70, *a.nfeed, a.flstg, a.fvstg,
              a.fflow, a.fvf, a.fhl, a.fhv, a.fxl, a.fxv);
    if (UU_MFRAC6.column_status < 0) {
        end_of_solve(sa, bracket, false);
        return;
    }
    if (TPSR_MFRAC4.solver_driver > 7) {
        write_profiles(a, "INITIAL");
        write_formatted(diagnostic_unit(), "(/)", {});
    }
    double t1 = 0.0, t2 = 0.0;
    DMS_TIMINT(1, t1, t2);
    if (fresh) clip_fresh_start(a);
    bracket.emplace();
    DMS_PPITER();
    const bool follow = fresh && driver::initialisation_ends_with_a_balance();
    const std::vector<double> kb_start = follow ? stage_base_k_values(a) : std::vector<double>{};
    {
        double* r[10];
        for (int k = 0; k < 10; ++k) r[k] = rws(a, sa.scratch.fit_work[k]);
        driver::fit_models(a, r, st.nxtra_fit, &st.fit);
    }
    if (follow) follow_the_first_fit(a, kb_start);
    if (profile) {
        if (bq.start_vector_mode == 3) {
            st.nxtra = st.nxtra_fit;
            DU_MFRAC1.inside_vars = st.entry_nil + st.nxtra;
            // The initialisation packed XIL before this fit counted the
            // stages with free water: their fractions are packed now, so
            // that the first unpack does not read entries never written.
            if (fresh) driver::pack_inside_vector(a, true);
        }
        profile_vector(sa, true, false, false);
    } else {
        outside_vector(sa, true, false, false);
    }
    if (TPSR_MFRAC4.solver_driver > 8) DU_VPRINT(kTitle, xol, DU_MFRAC1.outside_vars, 25);
    if (!fresh) {
        continuing_stripping_factors(a);
        driver::pack_inside_vector(a, true);
    }

    // Header; an initialisation-only run without outside iterations ends here.
    const std::string title = init_only ? "Initialization iterations:" : "Convergence iterations:";
    if (init_only && DU_MFRAC2.init_only_outside_limit == 0) {
        give_back_attached_spec_codes(a);
        return;   // the bracket closes here
    }
    const std::string header = "(/,6X,'" + title + "',/,9X,'OL   IL     Err/Tol')";
    if (TPSR_MFRAC4.terminal > 3 && !g.diag) write_formatted(diagnostic_unit(), header, {});
    if ((TPSR_MFRAC4.terminal > 5 || g.term) && !g.det) write_terminal(format_records(header, {}));

    DU_MFRAC1.outside_iteration = 0;
    DU_MFRC22.duty_stage_rows = 0;
    driver::release_varied_quantities(a);
    driver::hold_at_start(a);
    st.bndfirst = kTrue;
    DU_MFRAC9.new_jacobian = kTrue;
    st.perturb = kTrue;
    st.backoff_enable = kTrue;
    st.always_true = kTrue;

    StageEnthalpyModelsBefore enthalpy_before;
    driver::VolatilityRuns volatility_runs;
    std::vector<double> largest_steps;  // the nonlinear solver's, at the outside iteration's start
    SolveStart start;
    if (st.method == 2) start.take(sa);
    for (;;) {
        ++DU_MFRAC1.outside_iteration;
        DMS_PPITER();
        st.npert = 0;
        st.backoff = kFalse;
        st.nback = 0;
        st.update = kFalse;
        st.nonimp = 0;
        DU_MFRAC1.inside_iteration = 0;
        st.nsolve_status = 1;
        st.lastpr = 0;
        st.control41 = 0;
        st.run_start = 0;
        if (st.method == 2) {
            IOVBND(DU_MFRAC1.inside_vars, nst, st.nxtra, st.nsq, xil, smin, smax, xbase, xlb, xub,
                   dxil, DU_MFRAC1.outside_iteration, kb, st.slo, st.shi,
                   DU_MFRCIL.top_temperature_variable, DU_MFFMNV.feed_flow_variables,
                   DU_MFRC10.feed_count, iwp(DU_MFFMNV.feed_variable_flags),
                   rwp(DU_MFFMNV.feed_scales), DU_MFRAC7.total_feed_flow);
            largest_steps.assign(dxil, dxil + DU_MFRAC1.inside_vars);
        }
        if (profile) {
            const Vec<const double> fhc(a.rw2_at(bq.non_water_fractions), nst);
            const Vec<double> old(fhcold, nst);
            for (Index j = 1; j <= nst; ++j) old(j) = fhc(j);
        }

        bool bad = false;
        take_standing_step(sa);
        const bool end_held = st.end_hold.begin_outside_iteration(a);
        if (profile && bq.start_vector_mode == 3) consistent_shares(sa);
        InsideEnd end = inside_loop(sa, g, bad);
        st.hold_wet = false;
        // The volatilities at the inside answer's temperatures (the profile
        // formulation's outside variables are the temperatures themselves).
        // Each run again is a fresh loop on the Jacobian it has.
        if (!profile) {
            volatility_runs.take(a.stages(), a.components(), a.alpha);
            for (int run = 0; run < kVolatilityRuns && !bad && end == InsideEnd::converged; ++run) {
                if (!(follow_temperatures(volatility_runs, a) > st.tole)) break;
                fresh_inside_start();
                if (st.method == 2) restart_nonlinear_solve(sa, largest_steps);
                end = inside_loop(sa, g, bad);
            }
        }
        st.end_hold.end_inside_loop(a, !bad && end == InsideEnd::converged);
        if (end == InsideEnd::unavailable) {
            UU_MFRAC6.column_status = -3;
            end_of_solve(sa, bracket, false);
            return;
        }
        if (end == InsideEnd::side_item_failed || end == InsideEnd::insensitive) {
            UU_MFRAC6.column_status = end == InsideEnd::insensitive ? -11 : -14;
            end_of_solve(sa, bracket, false);
            return;
        }
        // A design spec's varied quantity that the inside loop carried
        // beyond one of its bounds is held there for the next outside
        // iteration (its row changes, and with it the Jacobian, and the
        // iteration is not the last); once those holds are spent, it is held
        // on that bound from here on, once the models have settled. A lasting
        // hold never ends, and an inside loop on models still far from the
        // column's can overshoot a bound on its way to an answer within it,
        // so none begins before the outside loop takes Broyden steps with its
        // error within the near-converged band, nor in the first outside
        // iteration after a hold on the start values or for one iteration
        // ends (its models are those of the column held there): a distillate
        // whose answer lay 2 % above its lower bound was held on that bound
        // and its target left unmet. Nor does one begin where an inside loop
        // failed: its last point is no column.
        const OnceHolds once = one_iteration_bound_holds(a);
        bool held_now = once.began || once.released ||
                        (st.bound_holds_once >= kBoundHoldsOnce && st.broy && st.design_rows_settled &&
                         !bad && end == InsideEnd::converged &&
                         DU_MFRERR.outside_error < kNearConvergedOutside * st.tole &&
                         driver::hold_varied_quantities(a));
        // The first inside loop (and the one after an end temperature
        // target's run-away) held the varied quantities on their start
        // values; from here their design specs' rows take over (a new
        // Jacobian, and this iteration is not the last). A design spec's
        // quantity stays held until a loop ends at a column.
        const bool at_a_column = (!bad && end == InsideEnd::converged) ||
                                 DU_MFRERR.inside_error <= driver::kNearAColumn;
        const bool released = driver::release_start_holds(a, at_a_column);
        if (released) held_now = true;
        st.design_rows_settled = !released && !once.released;
        const bool measured = st.search.on() && !bad && end == InsideEnd::converged;
        const double searched = searched_row();
        if (measured) measure_refit_move(searched);
        bool search_unmet = search_step(a, bad || end != InsideEnd::converged, held_now);
        if (measured && search_unmet) search_unmet = same_model_trials(sa, g, searched, end, bad, held_now);
        if (st.method == 2) {
            std::int64_t ierr = 0;
            OBNDCK(DU_MFRC27.stage_count, DU_MFRAC1.inside_vars, xil, xlb, xub,
                   iwp(DU_MFRC26.inside_variable_codes), nst, ierr);
            DU_MFRC27.limit_code = ierr;
        }
        if (st.rloop && !rate_sections(sa)) {
            UU_MFRAC6.column_status = -3;
            end_of_solve(sa, bracket, false);
            return;
        }
        if (profile) profile_vector(sa, false, false, true);
        else {
            enthalpy_before.take(a);
            refit_models([](auto&&... args) { SMODUP(args..., &st.fit); }, sa);
        }
        progress_lines(g);
        // A column at the varied quantities' present values: kept for whole
        // solves that follow a failed solve (varied_bounds.h).
        if (!bad && end == InsideEnd::converged && DU_MFRERR.outside_error < std::max(st.tole, kColumnOutsideError))
            driver::record_column_values(a);

        // Stop tests.
        bool converged = st.tole > DU_MFRERR.outside_error && st.tole > DU_MFRERR.inside_error &&
                         !bad && !held_now && !search_unmet && stages_converged(a, profile, enthalpy_before);
        // Nor is an answer beyond a bound taken: the loop goes on with the
        // quantity held on it.
        if (converged && driver::hold_varied_quantities(a)) {
            converged = false;
            held_now = true;
        }
        // Nor one with a stage off its bubble point or a component off
        // equilibrium: models that stopped moving with a stage the inside
        // loop could not carry to the equilibrium they were fitted to, or
        // with a scarce component's volatility left behind. The loop goes on
        // from a new Jacobian; at its limit the column is not converged.
        const driver::OffBubblePoint off = driver::stage_off_bubble_point(
            st.fit.bubble_sums, driver::bubble_sum_tolerance(st.tole, kStageChangeTolerances, nc));
        const driver::OffEquilibrium off_eq = driver::stage_off_equilibrium(
            st.fit.equilibrium_misfits, driver::equilibrium_tolerance(st.tole, kStageChangeTolerances, nc));
        // Nor one with a stage's energy balance open on its own flows beyond
        // what one row may carry within the tolerance: the inside error
        // weighs each stage as its flows weigh against the feed.
        const driver::OffStage open = driver::stage_energy_open(
            st.energy_rows, driver::kLeastJudgedFlowShare * DU_MFRAC7.total_feed_flow,
            driver::energy_balance_tolerance(st.tole, DU_MFRAC1.inside_vars));
        // Such a state is named where it is passed over, for a solve that
        // goes on from it and fails to say where its errors met the tolerance.
        if (converged && off.stage == 0 && off_eq.stage == 0 && open.stage != 0) {
            const auto row = std::find_if(st.energy_rows.begin(), st.energy_rows.end(),
                                          [&](const StageEnergyImbalance& r) { return r.stage == open.stage; });
            const double flow = row != st.energy_rows.end() ? row->flow : NAN;
            driver::report_energy_open(open, flow / DU_MFRAC7.total_feed_flow);
        }
        const bool off_now = converged && (off.stage != 0 || off_eq.stage != 0 || open.stage != 0);
        if (off_now) converged = false;
        bool stop = DU_MFRAC1.outside_iteration >= st.nmax || converged;
        if (!stop) stop = DMS_IAPCBR(DMS_INITV.integer_cell) == 1;
        if (stop) {
            if (DMS_IAPCBR(DMS_INITV.integer_cell) == 1) {
                DMS_MAXWRK.stop_word3 = stopw[0].i;
                DMS_MAXWRK.stop_word4 = stopw[1].i;
                UU_MFRAC6.column_status = -9998;
            } else if (UU_MFRAC6.balance_not_converged != 0) {
                UU_MFRAC6.column_status = -12;
            } else if (!(DU_MFRERR.outside_error <= st.tole) || !(DU_MFRERR.inside_error <= st.tole) ||
                       !stages_converged(a, profile, enthalpy_before) || end_held || search_unmet) {
                // An error that is not a number (inside functions that could
                // not be evaluated) is above the tolerance too. So is a
                // design spec the search still has not met: its row is out
                // of the errors while the search holds the quantity, so they
                // can meet the tolerance with the target far off it.
                UU_MFRAC6.column_status = -3;
            } else if (off.stage != 0) {
                UU_MFRAC6.column_status = -3;
                driver::report_off_bubble_point(off);
            } else if (off_eq.stage != 0) {
                UU_MFRAC6.column_status = -3;
                driver::report_off_equilibrium(off_eq);
            } else if (open.stage != 0) {
                UU_MFRAC6.column_status = -3;
            }
            if (DU_MFRC27.limit_code < 0) UU_MFRAC6.column_status = -4;
            if (UU_MFRAC6.column_status == 0) design_target_on_a_bound(a);
            break;
        }

        // Stagnation and divergence. A variable pinned at its bound loop
        // after loop is stagnation: the same negative code, a bound that
        // stopped the step, from the inside loops of consecutive outside
        // iterations, more than the limit times in a row.
        const std::int64_t code = DU_MFRC27.limit_code;
        const bool bound_repeats = code < 0 && code == st.last_limit;
        if (bound_repeats) {
            if (++UU_MFRAC6.stagnation_count > st.stagnation_limit) {
                const LastResort r = last_resort(sa, start, fresh, g);
                if (r == LastResort::restarted) continue;
                if (r == LastResort::none) {
                    UU_MFRAC6.column_status = -4;
                    break;
                }
            }
        } else {
            UU_MFRAC6.stagnation_count = 0;
        }
        st.last_limit = code;
        // The divergence count runs over the whole bounded-step run, except
        // where its last resort would throw the profile away: a bounded step
        // that took over from the nonlinear solver and still reaches a new
        // least outside error is making headway, and the loops that ended
        // above their first error before that low do not count towards a
        // start again from the solve's start. Tall one-stripper crude columns
        // wander down for 20-70 outside iterations, their inside loops often
        // at their limit; counted over the whole run, the fourth such loop
        // sent them back to the start a few iterations from their answer (on
        // 40 columns of 62-88 stages two failed so; 24 of 70-110 stages took
        // 523 outside iterations in all, 453 with the count restarted at each
        // low). Where the last resort is a design spec's search, which keeps
        // the profile, or the end of the solve, the count is never reset: a
        // search begun early by the whole run's count saves iterations.
        if (st.method == 1 && DU_MFRERR.outside_error < st.divergence_best) {
            st.divergence_best = DU_MFRERR.outside_error;
            if (restart_left(start)) st.divergence = 0;
        }
        if (st.method == 1 &&
            (DU_MFRERR.inside_error > st.efirst || DU_MFRERR.inside_error > 1e5)) {
            if (++st.divergence > 3) {
                const LastResort r = last_resort(sa, start, fresh, g);
                if (r == LastResort::restarted) continue;
                if (r == LastResort::none) {
                    UU_MFRAC6.column_status = -6;
                    break;
                }
            }
        }
        // Inside loops that stall again where failed loops ended before, at
        // one error or at two in turn: as many repeats as of a bound code end
        // the solve. A loop that stopped on the same bound as the last one is
        // the bound test's. A loop that ended on a step a largest move cut to
        // nothing did not stall: its Newton step, from a nearly singular
        // Jacobian, asked a move 1e5 times its cap and more, and the refit
        // that follows changes the models the next loop's Jacobian is built
        // on. Ammonia strippers end such loops near one error for many
        // outside iterations on their way to an answer.
        const bool cut_by_a_move = code > kLargestMoveCode;
        if (st.stalled.record(bad, !bound_repeats && !cut_by_a_move, DU_MFRERR.inside_error)) {
            if (st.method == 2) {
                continue_with_bounded_step(g);
            } else {
                const LastResort r = last_resort(sa, start, fresh, g);
                if (r == LastResort::restarted) continue;
                if (r == LastResort::none) {
                    UU_MFRAC6.column_status = -4;
                    break;
                }
            }
        } else if (st.method == 2 && !st.second_newton) {
            st.failed_loops = bad ? st.failed_loops + 1 : 0;
            if (st.failed_loops >= kFailedLoopsToHandOver) continue_with_bounded_step(g);
        }
        // A joint step that shows no headway on the column's only design
        // spec (stuck, swinging, or drifting off its row) hands its varied
        // quantity to the search now, without waiting for the solve's
        // failure tests. With several design specs the search waits for
        // those tests (or a quantity beyond its bounds, below): the joint
        // steps of columns with two purity targets (methanol-water) stall
        // for a while on their way to an answer.
        // A loop counts only where the design spec's quantity was free all
        // through it: in a loop with the quantity held on its start value
        // (until a loop ends at a column) or on a bound, the hold's row
        // replaced the design spec's, and the quantity and the design spec's
        // error read where it stopped are not the joint step's doing.
        const Index watched = st.search.on() || DU_MFRC10.design_spec_count != 1 ? 0 : searchable_spec(a);
        const bool design_row_free =
            st.design_rows_settled && !held_now && watched != 0 && !driver::held(a, watched);
        const double varied = design_row_free ? *driver::varied_quantity(a, watched) : NAN;
        const bool loop_failed = bad || end != InsideEnd::converged;
        const auto row_at = static_cast<std::size_t>(watched - 1);
        const double row = design_row_free && row_at < st.design_rows_measured.size()
                               ? st.design_rows_measured[row_at]
                               : NAN;
        driver::JointStepWatch::Crawl crawl;
        crawl.first_error = st.efirst;
        crawl.cut_share = st.loop_steps > 0 ? double(st.loop_cut_steps) / st.loop_steps : 0.0;
        if (design_row_free && !st.crawl_spent) crawl.search_start = search_start(a, watched);
        const bool no_headway =
            st.joint_step.record(loop_failed, design_row_free, DU_MFRERR.inside_error, varied,
                                 design_row_free && next_to_a_bound(a, watched, varied), row, st.tole, crawl);
        // So does a failed loop that carried the quantity of the first
        // design spec not yet searched beyond its bounds once the holds on
        // them are spent, with one design spec or several: its answer lies
        // within them, and nothing holds the joint step there any more.
        const Index first_free = st.search.on() ? 0 : searchable_spec(a);
        const bool lost = first_free != 0 && st.design_rows_settled && !held_now && !driver::held(a, first_free) &&
                          loop_failed &&
                          st.bound_holds_once >= kBoundHoldsOnce &&
                          beyond_its_bounds(a, first_free, *driver::varied_quantity(a, first_free));
        if ((no_headway || lost) && begin_search(a, no_headway && st.joint_step.crawled())) request_new_jacobian();
        DMS_TIMINT(1, t1, t2);

        // Re-perturbation. Small errors spare a new Jacobian only after a
        // converged inside loop: a failed one would start the next outside
        // iteration from the inverse that failed (and below the update level
        // without even updating it), and fail the same way until the outside
        // loop gives up.
        const bool quiet = 0.1 * DU_MFRAC3.reperturb_level > DU_MFRERR.inside_error &&
                           DU_MFRAC3.reperturb_level > DU_MFRERR.outside_error;
        if (st.modflag != 0 || st.profflag || bad || held_now || off_now ||
            (DU_MFRAC2.reperturb_policy != 1 && !quiet)) {
            request_new_jacobian();
        }
        if (!st.broy) st.kstart = DU_MFRAC1.outside_iteration;

        // Broyden switch, inside tolerance and step parameters.
        const bool stalled = !profile && direct_steps_stalled(bad);
        if (bad) st.broy = false;
        else if (DU_MFRAC3.broyden_switch_level > DU_MFRERR.outside_error) st.broy = true;
        else if (stalled) {
            st.broy = true;
            st.qnstep = kTrue;
        }
        DU_MFRAC7.inside_tolerance =
            std::max(std::min(DU_MFRAC3.fresh_inside_tolerance,
                              DU_MFRAC3.adaptive_inside_factor * DU_MFRERR.outside_error),
                     st.tolfloor);
        if (DU_MFRERR.outside_error < kNearConvergedOutside * st.tole)
            DU_MFRAC7.inside_tolerance =
                std::max(std::min(DU_MFRAC7.inside_tolerance, kNearConvergedInside * st.tole),
                         st.tolfloor);
        const double qmin = (DU_MFRERR.outside_error > 0.5 || DU_MFRERR.inside_error > 0.1)
                                ? 0.5
                                : DU_MFRAC3.outside_step_normal;
        const double qmax = DU_MFRAC3.outside_step_upper;
        if (profile) {
            if ((!bad && DU_MFRAC3.profile_reperturb_level > DU_MFRERR.outside_error) ||
                DU_MFRAC1.outside_iteration >= 10)
                st.profflag = false;
            if (st.profflag) st.broy = false;
        } else {
            outside_vector(sa, false, false, true);
        }
        const std::int64_t nol = DU_MFRAC1.outside_vars;
        if (TPSR_MFRAC4.solver_driver > 8) DU_VPRINT(kTitle, fol, nol, 27);

        // Outside step. A rise of the outside error after the first step of
        // a Broyden run (the direct step on the identity):
        // - Within the near-converged band, where the models have settled and
        //   the rise is the step's own, a rise by more than half is an
        //   overshoot: the run starts afresh from this point at once (a new
        //   set, chosen on the functions here, and a direct step). Taken on,
        //   the run's second step updated the identity with the step that
        //   overshot, and a 47-stage column whose stage temperature target
        //   varies its distillate, 21 tolerances from its answer, swung about
        //   it for 30 outside iterations (35 in all; 7 so).
        // - Where the run itself was started afresh because its forerunner's
        //   direct step raised the error, the run goes on and learns from the
        //   step: started afresh once more, its next step is again a direct
        //   step, and so on. On Peng-Robinson methanol-water columns whose
        //   front still had to cross the feed stage, every step so stayed a
        //   direct step and the error grew by 1-15 % an outside iteration,
        //   for tens of iterations or until the joint solve failed. Within the
        //   band it does so after a rise by half or less; further out, where
        //   the refit moves the functions too, only where both rises were by
        //   half or less (a creep, not an overshoot): learning on from a
        //   direct step that raised the error 1.2 times at 74 tolerances
        //   right after one that doubled it, a 2-propanol-water column lost
        //   its joint solve.
        // - Any other such rise starts the run afresh at the next iteration,
        //   as any rise does (below). Learning on from a first rise, a column
        //   whose direct step left its error flat (6.16 to 6.21 tolerances)
        //   took a second step that raised it 19 times, and a third learned
        //   from both threw it back to its start's 800; a 16-stage column
        //   whose condenser duty target varies the reflux, its error risen by
        //   1.7 times at 90 tolerances, failed its joint solve learning on,
        //   and took 11 outside iterations for 8 started afresh at once.
        // A run that has learned its matrix over two steps or more takes its
        // step on it and starts afresh only at the next iteration: started
        // afresh at once, slow methanol-water columns whose errors rose by
        // 1.5-1.8 times on such a matrix crept on direct steps to the
        // iteration limit.
        const bool rose = !profile && st.broy && DU_MFRERR.outside_error > st.last_outside_error;
        const bool direct_rise = rose && st.first_broyden_step;
        const bool within_band = st.last_outside_error < kNearConvergedOutside * st.tole;
        const bool moderate_rise = !(DU_MFRERR.outside_error > kFailedFirstStepRise * st.last_outside_error);
        const bool afresh_now = direct_rise && within_band && !moderate_rise;
        const bool learn_on = direct_rise && !afresh_now && st.kstart == st.afresh_after_direct_rise &&
                              (within_band || (moderate_rise && st.afresh_after_moderate_rise));
        if (afresh_now) st.kstart = DU_MFRAC1.outside_iteration;
        st.first_broyden_step = st.broy && DU_MFRAC1.outside_iteration - st.kstart + 1 <= 1;
        if (!st.broy) {
            ZMTH_BNDWG1(DU_MFRAC1.outside_iteration, st.bndfirst, nol, xol, xold, fol, fold,
                        rws(a, sa.scratch.step_work), DU_MFRAC2.outside_step_control, qmin, qmax);
            st.bndfirst = kFalse;
        } else {
            const std::int64_t k = DU_MFRAC1.outside_iteration - st.kstart + 1;
            const std::int64_t maxn = iw2[22];
            std::int64_t* olmask = iwp(DU_MFRC22.outside_mask);
            double* work = rws(a, sa.scratch.step_work);
            if (k <= 1) {
                if (profile)
                    OLFLGS(maxn, nol, DU_MFRERR.outside_error, fol, fold, st.nact, olmask);
                else
                    select_outside_broyden_set(
                        nst, st.nst_nc, st.nact, nol, DU_MFRERR.outside_error, fol, fold, olmask, maxn,
                        bq.start_vector_mode,
                        DU_MFRERR.outside_error < DU_MFRAC3.broyden_switch_level);
            }
            DU_BWOL(k, nol, xold, xol, fold, fol, olmask, qmin, qmax);
            if (st.nact != 0) {
                if (DU_MFRAC3.broyden_switch_level > DU_MFRERR.outside_error) st.qnstep = kTrue;
                DU_BROYOL(k, st.qnstep, st.nact, nol, xol, xold, fol, fold,
                          rwp(DU_MFRC22.outside_broyden_matrix), olmask, work);
            }
        }
        // An outside Broyden step after which the outside error rose has a
        // matrix that no longer fits the models: the next outside iteration
        // starts the Broyden step afresh (a new set, the identity, a direct
        // step). Kept on, it swung absorbers short of lean oil about their
        // answer, the error rising and falling by twice to three times, for
        // tens of outside iterations, and one of them past the limit. A
        // rise learned from instead is above.
        if (rose && !learn_on) {
            st.kstart = DU_MFRAC1.outside_iteration + 1;
            if (direct_rise) {
                st.afresh_after_direct_rise = st.kstart;
                st.afresh_after_moderate_rise = moderate_rise;
            }
        }
        st.last_outside_error = DU_MFRERR.outside_error;
        if (TPSR_MFRAC4.solver_driver > 8) DU_VPRINT(kTitle, xol, nol, 25);

        // Model update.
        if (profile) {
            profile_vector(sa, false, true, false);
            refit_models([](auto&&... args) { UPDTMF(args...); }, sa);
            if (bq.start_vector_mode == 3) {
                st.nxtra = st.nxtra_fit;
                DU_MFRAC1.inside_vars = st.entry_nil + st.nxtra;
            }
        } else {
            outside_vector(sa, false, true, false);
        }
        if (st.modflag == 1) {
            request_new_jacobian();
            if (bq.start_vector_mode == 3) {
                DU_MFRAC1.inside_vars = st.entry_nil + st.nxtra;
                driver::pack_inside_vector(a, true);
                st.standing.clear();
            }
        }
    }
    end_of_solve(sa, bracket, true);
}

// End-to-end column solves: a case file laid out by the block model, solved
// by the library, and the converged state checked independently of the
// solver with the rigorous properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <cmath>
#include <cstdio>
#include <optional>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <numeric>
#include <string>
#include <utility>

#include "blocks/models.h"
#include "engine/engine.h"
#include "host/block_model.h"
#include "host/case_reader.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/result.h"
#include "host/solve.h"
#include "host/targets.h"
#include "host/validation.h"
#include "host/varied.h"
#include "driver/solver_driver.h"
#include "inside/column_terms.h"
#include "inside/component_balance.h"
#include "inside/energy_changes.h"
#include "engine/thermo/thermo.h"
#include "services/pp.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using host::Case;

// A column solved from the default start and the distillate (kmol/h) it
// must reach.
struct DistillateColumn {
    const char* name;
    double distillate;  // kmol/h
};

class ColumnSolve : public EngineTest {
protected:
    // Each column of the case folder `folder` converges, checked, to its
    // distillate within the share `within` of it.
    static void expect_distillates(const std::string& folder, std::initializer_list<DistillateColumn> columns,
                                   double within);
    // The columns of tests/host/data/purity, each with its bound on outside
    // iterations, solved with a limit of 400 and checked.
    static void solve_purity_columns(std::initializer_list<std::pair<const char*, int>> columns);
    // The case file NAME of tests/host/data as given: it converges within
    // BOUND outside iterations (in its joint solve alone when JOINT_ONLY) and
    // passes the check at a few of its tolerances.
    static void expect_solved_within(const std::string& name, int bound, bool joint_only = false);
    // A shipped example, or with `dir` a case of another folder, at the
    // tight tolerance of these tests and without printing.
    static Case read(const std::string& name, const std::string& dir = examples_dir()) {
        Case c = host::read_case_file(dir + "/" + name + ".json");
        c.solver.tolerance = 1.0e-7;
        c.solver.diagnostic_level = 0;
        c.solver.terminal_level = 0;
        return c;
    }
    // A case file as it stands, at its own tolerance, without printing.
    static Case read_as_given(const std::string& path) {
        Case c = host::read_case_file(path);
        c.solver.diagnostic_level = 0;
        c.solver.terminal_level = 0;
        return c;
    }
    // A column of tests/host/data/stalled solved by the library straight,
    // past the host's checks.
    static host::ColumnResult solve_stalled(const std::string& name) {
        const Case c = read(name, host_data_dir() + "/stalled");
        host::set_up_engine(c);
        host::BlockModel m = host::build_block_model(c);
        host::call_column_solver(m);
        return host::read_back(c, m, 0.0);
    }
};

// Outside iterations a solve of the shipped columns may take at the tight
// tolerance of these tests.
constexpr int kOutsideBound = 30;

struct Column {
    const char* name;
    bool reference;  // an answer of another solver exists
};

const Column kColumns[] = {
    {"two-product", false},
    {"partial-condenser-side-draw", false},
    {"absorber-intercooler", false},
    {"reboiled-stripper", false},
    {"side-stripper-pumparound", false},
    {"free-water-decanter", false},
    {"propylene-splitter-two-shells", false},
    {"sieve-tray-debutaniser", false},
    {"valve-tray-depropaniser", false},
    {"packed-column-sized", false},
    {"reference/two-product-total-condenser", true},
    {"reference/side-draws-30-stages", true},
    {"reference/reboiled-absorber", true},
};

// A solve and its independent check.
struct CheckedSolve {
    host::SolveOutcome out;
    host::CheckReport rep;
    bool converged = false;  // it ran and ended with status 0: the check was made
};

// Solves the case and expects what every converged column shows: status 0
// within `bound` outside iterations, and a state that passes the independent
// check. Prints the label with the status and outside iterations.
CheckedSolve solve_and_check(const Case& c, const std::string& label, int bound = kOutsideBound) {
    const host::CheckTolerances tol;
    CheckedSolve s;
    s.out = host::solve_case(c);
    EXPECT_TRUE(s.out.ran) << label << ": " << s.out.error;
    if (!s.out.ran) return s;
    const host::ColumnResult& r = s.out.result;
    std::cout << label << ": status " << r.status << ", " << r.outside_iterations << " outside iterations\n";
    EXPECT_EQ(r.status, 0) << label << ": " << r.message;
    if (r.status != 0) return s;
    EXPECT_LE(r.outside_iterations, bound) << label;
    s.rep = host::check_converged_state(c, r);
    EXPECT_TRUE(s.rep.passed(tol)) << label << ": " << ::testing::PrintToString(s.rep.failures(tol));
    s.converged = true;
    return s;
}

// The distillate (the product drawn from stage 1, kmol/s) of a column
// solved and checked by solve_and_check; empty when it did not converge.
std::optional<double> checked_distillate(const Case& c, const std::string& label) {
    const CheckedSolve solved = solve_and_check(c, label);
    if (!solved.converged) return std::nullopt;
    const host::ColumnResult& r = solved.out.result;
    const auto top = std::find_if(r.products.begin(), r.products.end(),
                                  [](const host::ProductResult& p) { return p.stage == 1; });
    EXPECT_NE(top, r.products.end()) << label;
    if (top == r.products.end()) return std::nullopt;
    return top->flow;
}

void ColumnSolve::solve_purity_columns(std::initializer_list<std::pair<const char*, int>> columns) {
    for (const auto& [name, bound] : columns) {
        SCOPED_TRACE(name);
        Case c = read(name, host_data_dir() + "/purity");
        c.solver.max_outside_iterations = 400;
        solve_and_check(c, name, bound);
    }
}

void ColumnSolve::expect_distillates(const std::string& folder, std::initializer_list<DistillateColumn> columns,
                                     double within) {
    for (const DistillateColumn& col : columns) {
        const Case c = read(col.name, host_data_dir() + "/" + folder);
        if (const std::optional<double> top = checked_distillate(c, col.name)) {
            EXPECT_NEAR(*top * 3600.0, col.distillate, within * col.distillate) << col.name;
        }
    }
}

// The answer of another solver for a reference column (its README): within
// what the reference's own property constants allow, 1e-3 relative on flows
// and duties, 0.05 K.
void expect_reference_answer(const Case& c, const host::ColumnResult& r, const std::string& name) {
    const host::ColumnResult ref = host::parse_results(
        c, file_text(host_data_dir() + "/reference/" + name + ".profile.json"));
    for (std::size_t j = 0; j < ref.stages.size(); ++j)
        EXPECT_NEAR(r.stages[j].t, ref.stages[j].t, 0.05) << "stage " << j + 1;
    for (const host::ProductResult& p : ref.products) {
        const auto mine = std::find_if(r.products.begin(), r.products.end(),
                                       [&](const host::ProductResult& q) { return q.name == p.name; });
        ASSERT_NE(mine, r.products.end()) << p.name;
        EXPECT_NEAR(mine->flow, p.flow, 1.0e-3 * p.flow) << p.name;
    }
    for (const host::DutyResult& d : ref.duties) {
        const auto mine = std::find_if(r.duties.begin(), r.duties.end(),
                                       [&](const host::DutyResult& q) { return q.name == d.name; });
        ASSERT_NE(mine, r.duties.end()) << d.name;
        EXPECT_NEAR(mine->value, d.value, 1.0e-3 * std::fabs(d.value)) << d.name;
    }
}

TEST_F(ColumnSolve, ShippedColumnsConvergeToACheckedState) {
    for (const Column& col : kColumns) {
        SCOPED_TRACE(col.name);
        const Case c = read(col.name);
        const CheckedSolve solved = solve_and_check(c, col.name);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        const host::CheckReport& rep = solved.rep;
        EXPECT_GE(r.outside_iterations, 1);
        EXPECT_EQ(rep.specifications.size(), c.specifications.size() + c.design_specifications.size());

        if (!col.reference) continue;
        expect_reference_answer(c, r, std::string(col.name).substr(std::string("reference/").size()));
    }
}

// Each refitted model constant follows the whole column, not the constant
// itself. A bounded outside step that halved a constant whose misfit had
// grown (the column still moving) left it lagging the column: a stage's
// liquid enthalpy constant still several tolerances off once its neighbours'
// had settled, and the solve spent an outside iteration or more on it. At
// the tight tolerance of these tests the stripper took 11 outside
// iterations and the packed column 8.
TEST_F(ColumnSolve, RefittedModelsTakenWholeConvergeInFewerOutsideIterations) {
    const std::pair<const char*, int> columns[] = {{"reboiled-stripper", 8}, {"packed-column-sized", 6}};
    for (const auto& [name, bound] : columns) {
        SCOPED_TRACE(name);
        solve_and_check(read(name), name, bound);
    }
}

// The inside loop holds each stage's volatilities fixed while the rigorous
// ones move with the stage temperature: before the outside loop took the
// volatilities at the inside answer's temperatures, that move made most of
// the models' misfit after the second outside iteration, and at the tight
// tolerance of these tests the absorber with its intercooler took 12 outside
// iterations and the reboiled absorber 10.
TEST_F(ColumnSolve, VolatilitiesAtTheInsideAnswersTemperaturesConvergeInFewerOutsideIterations) {
    const std::pair<const char*, int> columns[] = {{"absorber-intercooler", 7},
                                                   {"reference/reboiled-absorber", 7}};
    for (const auto& [name, bound] : columns) {
        SCOPED_TRACE(name);
        solve_and_check(read(name), name, bound);
    }
}

// Absorbers short of lean oil (about a ninth of the gas by moles, against a
// third in the shipped absorber), one plain and one with an intercooler:
// their stage temperatures swing with the volatilities, so that a run again
// on the volatilities at the last loop's temperatures swung them back
// further, and the outside loop followed until it diverged (both ended -6,
// at the table's tolerance too). Runs again on a share of the volatilities'
// move, cut where two moves in turn swing, converge them to a checked state.
// The third has a fourteenth of the gas in oil over 24 stages: its second
// inside loop stalled just above its tolerance and built its new Jacobian at
// the untried step after its last pass, far worse than where it stood; it
// failed there, and the outside loop ran away from the refit of that point
// (-6). Built at the best point the loop measured, it converges. The fourth,
// 30 stages with a sixteenth of the gas in oil, swung about its answer under
// the outside Broyden step, the outside error rising and falling by two to
// three times, until the outside loop diverged (-6 after 63 outside
// iterations at this tolerance); with the Broyden step started afresh after
// each rise it converges in 35.
TEST_F(ColumnSolve, AbsorbersShortOfLeanOilConverge) {
    const std::pair<const char*, int> columns[] = {{"absorber-short-of-oil", kOutsideBound},
                                                   {"absorber-short-of-oil-intercooled", kOutsideBound},
                                                   {"absorber-far-short-of-oil", kOutsideBound},
                                                   {"absorber-thirty-stages-short-of-oil", 40}};
    for (const auto& [name, bound] : columns) {
        SCOPED_TRACE(name);
        solve_and_check(read(name, host_data_dir() + "/lean-oil"), name, bound);
    }
}

// Methanol-water columns held by their distillate's water fraction. Across
// the composition front a stage's volatility changes about tenfold, which the
// inside loop, holding each stage's volatilities, cannot move: under the
// direct outside step the front crosses about a stage every five outside
// iterations, the outside error rising and falling with each stage crossed
// and staying above the Broyden switch level until the front has arrived.
// At this tolerance they took 45, 56 and 67 outside iterations so; with the
// Broyden step begun once the direct steps have set no new low for four
// outside iterations, 31, 44 and 51 (20, 44 and 46 since the volatilities
// also follow the liquids while the front travels).
TEST_F(ColumnSolve, CreepingCompositionFrontsTakeTheBroydenStepWhenTheDirectStepStalls) {
    solve_purity_columns({{"methanol-water-10-stages", 38},
                          {"methanol-water-18-stages", 50},
                          {"methanol-water-20-stages", 58}});
}

// Methanol-water columns of 25 to 30 stages whose start puts the front
// near the top, far above its place: each stage it crosses changes its
// volatility ratio from about 48 to 1.4. Holding them through the inside
// loop, the direct outside step moved the front a stage every four outside
// iterations (61, 83 and 81 at this tolerance). The runs again now take the
// volatilities at the inside answer's liquids, by how each stage's K-values
// moved with its liquid when it was fitted: 27, 35 and 43. With the stages'
// enthalpy constants in the outside Broyden set near the answer, 26, 34 and
// 62: the 25-stage column's Broyden steps take its path apart from the
// twelfth outside iteration on.
TEST_F(ColumnSolve, CompositionFrontsCrossStagesWithTheVolatilitiesAtTheLiquids) {
    solve_purity_columns({{"methanol-water-30-stages-r2.09", 40},
                          {"methanol-water-29-stages-r2.33", 45},
                          {"methanol-water-25-stages-r2.44", 70}});
}

// Methanol-water columns with 1 to 3 % ethanol: the water front crosses the
// column as in the binary columns above, but the ethanol piles up on the
// front's stage and moves its liquid off the one direction a stage's
// K-values were measured along, so the volatilities stayed held there (80,
// 36 and 47 outside iterations at this tolerance). With two measured moves,
// which span every move of a three-component liquid, they follow the
// liquids again once the front travels: 44, 20 and 30.
TEST_F(ColumnSolve, FrontsWithAThirdComponentFollowBothMeasuredMoves) {
    solve_purity_columns({{"methanol-ethanol-water-26-stages", 55},
                          {"methanol-ethanol-water-12-stages", 26},
                          {"methanol-ethanol-water-10-stages", 38}});
}

// Methanol-water columns whose outside error came within a few tens of
// tolerances with the front still above the feed stage: the front crosses it
// through the equation of state's two-liquid gap, each refit moving that
// stage's volatilities and liquid enthalpy a little, and each direct outside
// step raised the error by 1-15 %. Each rise restarted the Broyden step,
// whose first step is that same direct step, so the run never learned (63
// and 50 outside iterations at this tolerance); a run restarted for such a
// rise now learns on from its own direct step's rise, 50 and 44.
TEST_F(ColumnSolve, ARunRestartedForADirectStepsRiseLearnsFromItsOwn) {
    solve_purity_columns({{"methanol-water-21-stages-r2.82", 55}, {"methanol-water-29-stages-r3.95", 47}});
}

// Methanol-water columns whose composition front comes down onto stages of
// almost pure water: those stages froze (their models stopped moving while
// methanol was a trace, which weighs nothing in their change) before the
// front reached them, kept their water-pure volatilities when it did, and
// the columns were reported converged with the front stage's methanol 10 %
// and 44 % off its rigorous K-value (38 and 31 outside iterations now, 78
// and 141 then). Each must converge to an answer the check passes.
TEST_F(ColumnSolve, StagesThatFrozeBeforeAFrontReachedThemAreRefitted) {
    solve_purity_columns({{"methanol-water-26-stages-r2", 75}, {"methanol-water-26-stages-r4", 65}});
}

// A reference column held by other operating targets, each at the value
// this solver reaches under the reference's own targets, must reach the
// reference answer: the total condenser's duty in place of the reflux
// ratio, and the reboiled absorber's bottoms rate or reboiler duty in place
// of its bottoms purity. (The reference's own duties differ from ours by
// what its property constants do, and the absorber's bottoms rate moves by
// 0.3 % for the 4e-4 of its reboiler duty.) These stalled near
// convergence (an inverse Jacobian spoilt by updates after shortened steps,
// never rebuilt after a failed inside loop) or started from a top estimated
// as the cold feed mixed with the hot boilup, or from the feed vapour as the
// top product of a column whose reboiler duty was given.
TEST_F(ColumnSolve, ReferenceColumnsHeldByOtherTargetsReachTheirAnswers) {
    struct Variant {
        const char* column;
        std::size_t replaced;  // the operating target replaced
        host::SpecKind kind;
        double value;          // W, or kmol/s
        int bound;             // outside iterations
    };
    const Variant variants[] = {
        {"two-product-total-condenser", 1, host::SpecKind::condenser_duty, -529481.66, 10},
        {"reboiled-absorber", 0, host::SpecKind::bottoms_rate, 30.190568 / 3600.0, 12},
        {"reboiled-absorber", 0, host::SpecKind::reboiler_duty, 1450850.2, 12},
    };
    for (const Variant& v : variants) {
        Case c = read(std::string("reference/") + v.column);
        host::ColumnSpec& s = c.specifications.at(v.replaced);
        s = host::ColumnSpec{};
        s.kind = v.kind;
        s.name = host::to_string(v.kind);
        s.value = v.value;
        SCOPED_TRACE(std::string(v.column) + " held by " + s.name);
        const CheckedSolve solved = solve_and_check(c, std::string(v.column) + " held by " + s.name, v.bound);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        expect_reference_answer(c, r, v.column);
    }
}

// Columns whose feeds carry a few per cent of hydrogen and methane over the
// C2 to C8 hydrocarbons, solved from the default start: a partial condenser
// held at a given temperature with a vapour distillate, also at 25 bar with
// benzene among the heavies, a deethaniser of the same kind, and a
// stabiliser (a reboiled stripper fed on its top stage) held by its bottom
// temperature or by its reboiler duty. Such light ends once drove the stages
// below the condenser to the engine's lower temperature limit, started the
// stabiliser held by its duty with its top 120 K below its feed, the one
// held at a bottom of 473 K with its bottom 113 K below that, and the one
// held at 493 K with its top 86 K above the answer's.
// Hydrogen and methane cannot stay in a liquid at these conditions: all but
// a trace of them leaves with the top product.
TEST_F(ColumnSolve, LightEndsColumnsConvergeFromTheDefaultStart) {
    struct Column {
        const char* name;
        host::SpecKind kind;  // replaces the stabiliser's bottom temperature
        double value;         // K or W; 0 keeps the case's own
    };
    constexpr host::SpecKind kBottom = host::SpecKind::bottom_temperature, kDuty = host::SpecKind::reboiler_duty;
    for (const Column col : {Column{"partial-condenser", kBottom, 0}, Column{"benzene-partial-condenser", kBottom, 0},
                             Column{"deethaniser", kBottom, 0}, Column{"stabiliser", kBottom, 0},
                             Column{"stabiliser", kBottom, 473.15}, Column{"stabiliser", kBottom, 493.15},
                             Column{"stabiliser", kDuty, 500.0e3},
                             Column{"stabiliser", kDuty, 873.0e3}, Column{"stabiliser", kDuty, 1200.0e3}}) {
        const std::string name = std::string(col.name) + (col.value > 0 ? std::string(" held by ") + host::to_string(col.kind) : std::string());
        SCOPED_TRACE(name + " " + std::to_string(col.value));
        Case c = read(col.name, host_data_dir() + "/light-ends");
        if (col.value > 0) {
            c.specifications.at(0) = host::ColumnSpec{};
            c.specifications.at(0).kind = col.kind;
            c.specifications.at(0).name = host::to_string(col.kind);
            c.specifications.at(0).value = col.value;
        }
        const CheckedSolve solved = solve_and_check(c, "light ends, " + name);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        const auto top = std::find_if(r.products.begin(), r.products.end(),
                                      [](const host::ProductResult& p) { return p.stage == 1; });
        ASSERT_NE(top, r.products.end());
        for (std::size_t i : {std::size_t{0}, std::size_t{1}}) {   // H2, C1
            double fed = 0.0;
            for (const host::Feed& f : c.feeds) fed += f.flow.value * f.composition.at(i);
            EXPECT_GT(top->flow * top->composition.at(i), 0.99 * fed) << "component " << i + 1;
        }
    }
}

// Columns whose key components boil within a few kelvin, held by reflux
// ratio and an end temperature, converge from the default start to the
// split at which a column held by that split instead has that end
// temperature: the targets were read from such columns (56 % and 40 % of
// the feed as distillate), or the split from a scan of them (50.5 % and
// 40 %). The end temperature moves by some hundredths of a kelvin per per
// cent of distillate there, so the split is asked to 2 % of the feed. The
// last two once ended -6 with a distillate of 0.002 kmol/h: their first
// inside loops, on models of a start some 11 K hot above the feed, carried
// the distillate towards zero, where the top temperature stops moving with
// it (EndTemperatureHold).
TEST_F(ColumnSolve, CloseBoilingColumnsMeetTheirEndTemperature) {
    const struct {
        const char* name;
        double distillate_share;
    } columns[] = {{"propylene-splitter-top", 0.56},
                   {"xylene-splitter-bottom", 0.40},
                   {"propylene-column-top", 0.505},
                   {"benzene-cyclohexane-top", 0.40}};
    for (const auto& col : columns) {
        const Case c = read(col.name, host_data_dir() + "/close-boiling");
        if (const std::optional<double> top = checked_distillate(c, col.name)) {
            EXPECT_NEAR(*top / c.feeds.front().flow.value, col.distillate_share, 0.02) << col.name;
        }
    }
}

// Columns held by a mole fraction of their distillate in place of its rate
// (its heaviest impurity, or the purity of its main component), the
// fraction read from the same column given a distillate of 44, 48 and 30
// kmol/h, converge from the default start to that distillate (within 0.5 %:
// the fraction was read from a solve at the case files' tolerance of 1e-4).
// Their start once took the distillate at which a sharp split holds the
// target, all of the components between the keys first (65 and 66 kmol/h
// for the impurities), and all failed; the latter two failed from starts
// within 4 and 7 % of their answers too, while their first inside loop was
// driven by the target's row on the start's models rather than held on
// that start.
TEST_F(ColumnSolve, DistillateMoleFractionTargetsConvergeFromTheDefaultStart) {
    expect_distillates("purity",
                       {{"debutaniser-heaviest-impurity", 44.0},
                        {"debutaniser-pumparound-heaviest-impurity", 48.0},
                        {"paraffins-hexane-purity", 30.0}},
                       0.005);
}

// A distillate purity held with the reflux ratio is met twice: at the
// answer, and again near a distillate of zero, where the boil-up vanishes
// and the rectifying stages alone enrich the feed stage's vapour. Each of
// these columns' targets was read from the answer of the column held by
// the reflux ratio and the distillate rate given here; from the default
// start an inside loop on the start's models carried the distillate towards
// zero, and each ended -6 or -4 there, its stripping section dry of vapour
// (EndTemperatureHold). They converge to the distillate the target was read at.
TEST_F(ColumnSolve, PurityHeldColumnsConvergeAtTheAnswersDistillateNotNearZero) {
    // The distillates of the columns the targets were read from.
    expect_distillates("purity-held",
                       {{"aromatics-trace-toluene", 40.0}, {"alcohols-with-side-draw", 30.0},
                        {"butanes-with-side-draw", 51.0}},
                       0.01);
}

// An acetone-methanol-ethanol column held by the reflux ratio and the
// ethanol in its distillate, the target read from the column with a
// distillate of 30 kmol/h of its 100. At the case's tolerance of 1e-4 its
// solve once ended "converged" at a distillate of 0.005 kmol/h, the boil-up
// all but gone: the inside error met the tolerance while stage 4's energy
// balance was 0.7 % open on its own flows (the independent check found
// 7.4e-3), rows that weigh in that error as the stage's flows weigh against
// the feed. Such a state is no answer. The solve must reach a root of the
// target whose distillate has not vanished and whose stages balance, or fail
// and say first that it was drawn to that state: the stage whose balance was
// open where its errors met the tolerance, the share of the feed its flow
// carried, and the closing line's cause and advice. Its roots lie at
// distillates near 30 and 39.84 kmol/h, none near that state; started on
// top flows near the first, as the advice asks, it converges at a root.
TEST_F(ColumnSolve, StateWithAStageEnergyBalanceOpenOnItsOwnFlowsIsNotConverged) {
    Case c = read("ketone-alcohols-impurity-by-reflux", host_data_dir() + "/purity-held");
    c.solver.tolerance = 1.0e-4;
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    if (out.result.status == 0) {
        const double fed = c.feeds.front().flow.value, top = out.result.products.front().flow;
        EXPECT_GT(top, 1e-3 * fed);
        const host::CheckReport rep = host::check_converged_state(c, out.result);
        EXPECT_LE(std::abs(rep.energy_balance.value), 1.0e-3) << "stage " << rep.energy_balance.stage;
    } else {
        const host::ColumnResult& r = out.result;
        EXPECT_GT(r.open_energy_stage, 0);
        ASSERT_FALSE(r.notes.empty());
        const std::string& first = r.notes.front();
        EXPECT_NE(first.find("had its energy balance open by"), std::string::npos) << first;
        EXPECT_NE(first.find("of the feed's, and the solver weighs"), std::string::npos) << first;
        const std::string closing = host::closing_line(r);
        EXPECT_NE(closing.find("met the tolerance only with a stage's energy balance open"), std::string::npos)
            << closing;
        EXPECT_NE(closing.find("try: give estimates of stage flows near the answer"), std::string::npos) << closing;
    }
    // Reflux 90 and vapour 120 kmol/h at the top: a distillate of 30.
    Case near = read("ketone-alcohols-impurity-by-reflux", host_data_dir() + "/purity-held");
    near.estimates.liquid_flows = {host::StageEstimate{host::StageRef{1, 1}, 90.0 / 3600.0}};
    near.estimates.vapour_flows = {host::StageEstimate{host::StageRef{1, 2}, 120.0 / 3600.0}};
    const std::optional<double> top = checked_distillate(near, "started near the answer");
    ASSERT_TRUE(top.has_value());
    EXPECT_GT(*top * 3600.0, 25.0);
}

// The same column started on flow estimates that give its bottoms: the
// distillate the target holds starts at the feed less those bottoms, and is
// held there in the first outside iteration. Started at the short-cut
// column's cut (55.6 kmol/h, beyond both roots) whatever bottoms the
// estimates gave, the first inside loop met flows that contradicted its
// distillate, and every row here ended -6 after 20-29 outside iterations,
// even with the whole answer's flows given.
TEST_F(ColumnSolve, APurityHeldDistillateStartsAtTheBottomsTheFlowEstimatesGive) {
    const Case base = read("ketone-alcohols-impurity-by-reflux", host_data_dir() + "/purity-held");
    const double h = 3600.0;  // kmol/h in kmol/s
    struct Row {
        const char* what;
        std::vector<host::StageEstimate> liquid, vapour;
    };
    const Row rows[] = {
        {"the bottoms alone, between the roots", {{host::StageRef{1, 30}, 65.0 / h}}, {}},
        {"the bottoms alone, below the upper root's", {{host::StageRef{1, 30}, 55.0 / h}}, {}},
        {"the first root's top flows and bottoms",
         {{host::StageRef{1, 1}, 90.0 / h}, {host::StageRef{1, 30}, 70.0 / h}},
         {{host::StageRef{1, 2}, 120.0 / h}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Case c = base;
        c.estimates.liquid_flows = row.liquid;
        c.estimates.vapour_flows = row.vapour;
        const std::optional<double> top = checked_distillate(c, row.what);
        ASSERT_TRUE(top.has_value());
        const double d = *top * h;
        EXPECT_TRUE(std::abs(d - 29.97) < 0.1 || std::abs(d - 39.85) < 0.1) << d;
    }
}

// A tiny distillate's purity held by its rate: the stages above the feed
// carry next to nothing, so the reflux ratio alone sets the purity, and over
// the rate's bounds it moves by a millionth. This column's target was read
// from a state of the loose tolerance of 1e-4 and lies below what any
// distillate gives: held at either bound, the distillate's ethanol misses it
// by 2.9e-4. Its solve once ended "converged" at a distillate of 0.039
// kmol/h with stage 23's energy balance open; refused that, its whole solves
// ended on the upper bound with a note that the target lay beyond it, as if
// a wider bound would meet it. The notes must say the target barely moved
// with the distillate over the whole solves, in place of the bound, and
// name the state the column's own solve refused.
TEST_F(ColumnSolve, TargetThatBarelyMovesWithItsVariedQuantityIsNamedSo) {
    const Case c = read("methanol-ethanol-target-below-its-tiny-distillate-limit", host_data_dir() + "/small-distillate");
    const host::DesignSpecification& d = c.design_specifications.front();
    for (const double kmol_per_h : {*d.lower, *d.upper}) {
        SCOPED_TRACE(kmol_per_h);
        const CheckedSolve held = solve_and_check(host::with_varied(c, {kmol_per_h / 3600.0}), "held");
        ASSERT_TRUE(held.converged);
        const double ethanol = held.out.result.stages.front().x.at(1);   // the distillate's
        EXPECT_GT(ethanol, d.target.value * (1.0 + 2.5e-4));
    }
    Case loose = c;
    loose.solver.tolerance = 1.0e-4;
    const host::SolveOutcome out = host::solve_case(loose);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_EQ(out.result.status, -20);
    const auto has = [&](const char* fragment) {
        return std::any_of(out.result.notes.begin(), out.result.notes.end(),
                           [&](const std::string& n) { return n.find(fragment) != std::string::npos; });
    };
    EXPECT_TRUE(has("\"heaviest impurity\" barely moved with \"distillate_rate\"")) << ::testing::PrintToString(out.result.notes);
    EXPECT_FALSE(has("on its upper bound")) << ::testing::PrintToString(out.result.notes);
    EXPECT_TRUE(has("in the column's own solve, before the whole solves: where the solver's errors last met"));
    EXPECT_NE(out.result.advice.find("or change the target of \"heaviest impurity\""), std::string::npos)
        << out.result.advice;
}

// A distillate's heavy trace by the distillate rate: while the distillate
// takes less than the lightest component fed, the trace barely moves and
// falls a little as the rate rises (more of that component dilutes it); once
// the distillate passes what is fed of it, the trace rises a thousandfold
// within a few per cent of the feed. The whole solves' slopes over the flat
// part walked to the lower bound, and the solve ended there (-20) with its
// answer lying past the jump, within the upper bound. A trial on the other
// bound brackets the target: it is met with the distillate above the
// lightest component fed, within the bounds, and the answer passes the
// check. A target above the trace's greatest within the bounds (0.147 at 80
// kmol/h) still fails, with both ends tried.
TEST_F(ColumnSolve, ATargetFlatOverPartOfItsRangeIsFoundPastItsJump) {
    for (const char* name : {"acetone-ethanol-water", "methanol-propanol-water"}) {
        SCOPED_TRACE(name);
        const Case c = read(name, host_data_dir() + "/flat-then-jumping");
        const CheckedSolve solved = solve_and_check(c, name);
        ASSERT_TRUE(solved.converged);
        const host::ColumnResult& r = solved.out.result;
        ASSERT_EQ(r.design.size(), 1u);
        const double lightest_fed = c.feeds.front().flow.value * c.feeds.front().composition.front();
        EXPECT_GT(r.design[0].found, lightest_fed);
        EXPECT_LT(r.design[0].found * 3600.0, *c.design_specifications.front().upper);
    }
    Case beyond = read("acetone-ethanol-water", host_data_dir() + "/flat-then-jumping");
    beyond.design_specifications.front().target.value = 0.2;
    const host::SolveOutcome out = host::solve_case(beyond);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_EQ(out.result.status, -20);
    ASSERT_EQ(out.result.design.size(), 1u);
    const host::DesignSpecification& d = beyond.design_specifications.front();
    EXPECT_NEAR(out.result.design[0].tried_low * 3600.0, *d.lower, 1e-9 * *d.lower);
    EXPECT_NEAR(out.result.design[0].tried_high * 3600.0, *d.upper, 1e-9 * *d.upper);
}

// True answers with small flows: distillates of 0.05 % and 0.35 % of the
// feed, the stages above the feed carrying 0.15 % and 1 % of it. Each stage's
// energy balance is judged on its own flows there, and both converge to
// their given distillate and pass the check, at the tight tolerance the check
// is set for and at the case's own.
TEST_F(ColumnSolve, TrueAnswersWithASmallDistillateConverge) {
    const std::pair<const char*, double> columns[] = {{"acetone-methanol-tiny-distillate", 0.0476},
                                                      {"alcohols-small-distillate", 0.354}};
    for (const auto& [name, kmol_per_h] : columns) {
        SCOPED_TRACE(name);
        Case c = read(name, host_data_dir() + "/small-distillate");
        const std::optional<double> top = checked_distillate(c, name);
        ASSERT_TRUE(top.has_value());
        EXPECT_NEAR(*top * 3600.0, kmol_per_h, 1.0e-6 * kmol_per_h);
        c.solver.tolerance = 1.0e-4;
        const host::SolveOutcome loose = host::solve_case(c);
        ASSERT_TRUE(loose.ran) << loose.error;
        EXPECT_EQ(loose.result.status, 0) << loose.result.message;
    }
}

// The note's rule on a converged column's end products: under 0.1 % of the
// feed and not fixed by a rate specification; never for a failed solve.
TEST_F(ColumnSolve, VanishedProductsAreNotedOnlyOnConvergedColumnsWithoutTheirRateGiven) {
    const Case base = read("ketone-alcohols-impurity-by-reflux", host_data_dir() + "/purity-held");
    const double fed = base.feeds.front().flow.value;
    struct Row {
        const char* what;
        int status;
        double distillate_share, bottoms_share;
        std::optional<host::SpecKind> rate_given;
        std::vector<std::string> noted;  // the products named, in order
    };
    const std::vector<Row> rows = {
        {"distillate gone", 0, 5e-5, 1.0, std::nullopt, {"distillate"}},
        {"bottoms gone", 0, 0.9995, 5e-4, std::nullopt, {"bottoms"}},
        {"both above the share", 0, 2e-3, 0.998, std::nullopt, {}},
        {"failed solve", -3, 5e-5, 1.0, std::nullopt, {}},
        {"distillate rate given", 0, 5e-5, 1.0, host::SpecKind::distillate_rate, {}},
        {"bottoms rate given", 0, 0.9995, 5e-4, host::SpecKind::bottoms_rate, {}},
        {"bottoms rate given, distillate gone", 0, 5e-5, 1.0, host::SpecKind::bottoms_rate, {"distillate"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Case c = base;
        if (row.rate_given) c.specifications.back().kind = *row.rate_given;
        host::ColumnResult r;
        r.status = row.status;
        r.products = {{"distillate", 1, host::Phase::liquid, row.distillate_share * fed, 330.0, 1.1e5, {}},
                      {"bottoms", 31, host::Phase::liquid, row.bottoms_share * fed, 350.0, 1.2e5, {}}};
        const std::vector<std::string> notes = host::vanished_product_notes(c, r);
        ASSERT_EQ(notes.size(), row.noted.size()) << ::testing::PrintToString(notes);
        for (std::size_t k = 0; k < notes.size(); ++k)
            EXPECT_EQ(notes[k].rfind("the " + row.noted[k] + " has all but vanished: ", 0), 0u) << notes[k];
    }
}

// A methanol-water column held by the water in its distillate and the
// methanol in its bottoms (targets read from the column with a distillate of
// about 36.7 kmol/h of its 100). Its inside loops start beside a stage run
// dry, a stripping factor on its widest bound, and their Newton steps ask
// changes of ln S of 1e3 to 1e5: the common step factor that caps ln S held
// every variable to a hundred-thousandth of its move, and the solve ended -4
// after 18 outside iterations. Damped on the stripping factors that ask too
// much, the steps move the rest.
TEST_F(ColumnSolve, ColumnWithAStageRunDryConvergesByTheDampedStep) {
    const Case c = read("methanol-water-two-purities", host_data_dir() + "/purity");
    const CheckedSolve s = solve_and_check(c, "methanol-water, two purities", 60);
    if (s.converged) {
        EXPECT_NEAR(s.out.result.products.front().flow * 3600.0, 36.7, 0.4);
    }
}

// Ammonia-water columns whose inside loops converge from the third outside
// iteration on while the stages' energy balances settle slowly. The stages'
// enthalpy constants took the plain substitution step outside the outside
// Broyden set, and that step set the pace: the outside error fell by about
// half an iteration: at this tolerance 27 to 28 outside iterations (15 to
// 17 at the table's). With them in the set the three take 18 to 20.
TEST_F(ColumnSolve, AmmoniaWaterColumnsCloseTheirOutsideLoopWithTheEnthalpyModelsInTheBroydenSet) {
    for (const char* name : {"ammonia-water-15bar-bottoms-purity", "ammonia-water-16bar-15-stages",
                             "ammonia-water-19bar-18-stages"}) {
        SCOPED_TRACE(name);
        solve_and_check(read(name, host_data_dir() + "/ammonia-water"), name, 22);
    }
}

// Ammonia-water columns whose distillate takes 86-88 % of the ammonia fed:
// the ammonia left for the bottoms circulates in the stripping section,
// whose liquid holds about half ammonia near the top's temperature, and only
// the reboiler is hot. From the line between the sharp split's bubble points
// the first inside loop strips every trace of ammonia from the bottoms and
// its distillate rate no longer moves with any inside variable (-11 at the
// first outside iteration); the host then starts again from the top's
// temperature on both ends. Two of them now start near their pinch and
// converge in one solve (the 23 bar column in 15 outside iterations, against
// 1 + 11 over its two solves before). Each converges to a state the checker
// passes.
TEST_F(ColumnSolve, AmmoniaWaterColumnsWithNearlyAllTheAmmoniaOverheadConverge) {
    for (const auto& [name, bound] : {std::pair{"ammonia-water-5bar-nearly-all-overhead", 14},
                                      std::pair{"ammonia-water-14bar-nearly-all-overhead", 14},
                                      std::pair{"ammonia-water-23bar-nearly-all-overhead", 17}}) {
        SCOPED_TRACE(name);
        const CheckedSolve s = solve_and_check(read(name, host_data_dir() + "/ammonia-water"), name, bound);
        if (!s.converged) continue;
        // Ammonia stays below the feed: the bottoms is no pure water.
        EXPECT_GT(s.out.result.stages.back().x.front(), 0.01);
    }
}

// Ammonia-water columns whose answer keeps every stage but the bottom one or
// two within a few kelvin of the top's and the feed's bubble points: the
// distillate is nearly pure ammonia and the stripping liquid about a quarter
// ammonia. Started on the line from stage 2 down to the reboiler, the
// rectifying stages were tens of kelvin too hot, the first inside loop
// carried them 50-60 K below the condenser, and every later inside loop
// failed (-4 at the fifth outside iteration; -11 at the second for the other).
TEST_F(ColumnSolve, AmmoniaWaterColumnsPinchedAboveTheReboilerConvergeFromTheStart) {
    for (const char* name : {"ammonia-water-8bar-pinched-above-the-reboiler",
                             "ammonia-water-10bar-pinched-above-the-reboiler"}) {
        SCOPED_TRACE(name);
        const CheckedSolve s = solve_and_check(read(name, host_data_dir() + "/ammonia-water"), name, 20);
        if (!s.converged) continue;
        const host::ColumnResult& r = s.out.result;
        // Every stage at or above the condenser; only the reboiler far above it.
        for (std::size_t j = 1; j < r.stages.size(); ++j)
            EXPECT_GE(r.stages[j].t, r.stages.front().t - 0.5) << "stage " << j + 1;
        EXPECT_GT(r.stages.back().t, r.stages.front().t + 80.0);
    }
}

// Ammonia-water columns with a liquid feed and 85-95 % of the ammonia
// overhead, whose answer pinches in both sections: nearly pure ammonia at the
// condenser's temperature above the feed, the reflux and feed's liquid
// together (about half ammonia and more) a few kelvin hotter below it, and
// only the reboiler hot. Started at stage 2's temperature with the feed's
// liquid over the rectifying stages, the first inside loop carried those
// stages 50-60 K below the condenser and the stripping stages hundreds of
// kelvin above the reboiler, and both columns ended -4.
TEST_F(ColumnSolve, AmmoniaWaterColumnsPinchedInBothSectionsConvergeFromTheStart) {
    for (const char* name : {"ammonia-water-24bar-stripping-pinch", "ammonia-water-25bar-stripping-pinch"}) {
        SCOPED_TRACE(name);
        const Case c = read(name, host_data_dir() + "/ammonia-water");
        const CheckedSolve s = solve_and_check(c, name, 14);
        if (!s.converged) continue;
        const host::ColumnResult& r = s.out.result;
        // Stage 2 holds nearly pure ammonia, and the feed stage's liquid,
        // the reflux with the feed, more ammonia than the feed.
        EXPECT_GT(r.stages[1].x.front(), 0.99);
        const auto feed_stage = static_cast<std::size_t>(c.feeds.front().stage.stage);
        EXPECT_GT(r.stages[feed_stage - 1].x.front(), c.feeds.front().composition.front() + 0.2);
    }
}

// Ammonia-water columns with a liquid distillate 2-12 % larger than the
// ammonia fed: the distillate takes all the ammonia and some water, stage 2
// is where the liquid falls from the distillate's to a few per cent ammonia,
// the rectifying stages below it pinch within a few kelvin of the feed stage,
// and the bottoms is water. Started on the line from stage 2, the rectifying
// stages were far colder and richer in ammonia than that pinch, the inside
// loops swung them between dry and flooded, and each column ended -11 (after
// 2 to 17 outside iterations). Started at the dew point of the vapour up the
// rectifying stages, which carries all the ammonia fed, each converges.
TEST_F(ColumnSolve, AmmoniaWaterColumnsWithADistillateOverTheAmmoniaFedConvergeFromTheStart) {
    // Each column with its bound on outside iterations.
    const std::pair<const char*, int> columns[] = {{"ammonia-water-8bar-distillate-over-the-ammonia-fed", 32},
                                                   {"ammonia-water-11bar-distillate-over-the-ammonia-fed", 31},
                                                   {"ammonia-water-17bar-distillate-over-the-ammonia-fed", 48},
                                                   {"ammonia-water-4bar-distillate-over-the-ammonia-fed", 30}};
    for (const auto& column : columns) {
        SCOPED_TRACE(column.first);
        const Case c = read(column.first, host_data_dir() + "/ammonia-water");
        const CheckedSolve s = solve_and_check(c, column.first, column.second);
        if (!s.converged) continue;
        // Stages 3 to the feed one pinch, well above stage 2; the bottoms water.
        const auto& stages = s.out.result.stages;
        const auto feed_stage = static_cast<std::size_t>(c.feeds.front().stage.stage);
        for (std::size_t j = 2; j < feed_stage; ++j)
            EXPECT_NEAR(stages[j].t, stages[feed_stage - 1].t, 6.0) << "stage " << j + 1;
        EXPECT_LT(stages[feed_stage - 1].x.front(), 0.02);
        EXPECT_GT(stages[2].t, stages[1].t + 40.0);
        EXPECT_LT(stages.back().x.front(), 1.0e-4);
    }
}

// Ammonia-water columns with a reflux ratio and a distillate a little over
// the ammonia fed: stage 2 holds a water-rich liquid under the ammonia-rich
// reflux, and its temperature turns steeply on its water's volatility. The
// runs again on the volatilities at the inside answers' temperatures swing
// it steadily, each answer's volatilities swinging back about twice as far
// as the move the run took, from inside loops that took their errors 3 to
// 60-fold below where they began: a measured swing. Its share, read as if
// each earlier move had been whole, overshot run after run, and at this
// tolerance the 17 bar column took 41 outside iterations and the 10 bar one
// failed at the limit; counting the earlier move's share where the swing is
// measured above the answers' noise, 23 and 36.
TEST_F(ColumnSolve, AmmoniaWaterColumnsWithALiquidTopSettleTheirVolatilityRuns) {
    const std::pair<const char*, int> columns[] = {{"ammonia-water-17bar-liquid-top", 34},
                                                   {"ammonia-water-10bar-liquid-top", 40}};
    for (const auto& [name, bound] : columns) {
        SCOPED_TRACE(name);
        solve_and_check(read(name, host_data_dir() + "/ammonia-water"), name, bound);
    }
}

// Pentane, octane and dodecane, 30 kmol/h of pentane drawn overhead and an
// octane cut of 30 or 36 kmol/h from a side stripper drawing on stage 7. The
// top product is the pentane fed, so the start once took the rectifying
// stages as a pinch of pure pentane, the draw stage and the stripper with
// them: the side product started with no octane, D + P stayed pinned to the
// pentane fed, and the inside Jacobians of the next outside iterations were
// near-singular (the 36 kmol/h column took 12 outside iterations, the other
// 9). With the side product counted among the products above the feed, both
// start on the line and converge in 7 and 5. A distillate of 32 takes all the
// pentane and 2 of octane: the start once put stages 3 to the feed, the draw
// stage and the stripper at the dew point of the vapour carrying all the
// pentane, 90 % dodecane, and both columns ended -4 after 5 outside
// iterations; they too start on the line now and converge in 6.
TEST_F(ColumnSolve, SideStripperDrawingTheMiddleCutConvergesFromTheStart) {
    const std::pair<double, double> columns[] = {{30.0, 30.0}, {30.0, 36.0}, {32.0, 30.0}, {32.0, 36.0}};
    for (const auto& [distillate, rate] : columns) {
        SCOPED_TRACE(::testing::Message() << "distillate " << distillate << ", side product " << rate);
        Case c = read("side-stripper-three-cuts", host_data_dir());
        c.side_strippers[0].product_rate.value = rate / 3600.0;
        ASSERT_EQ(c.specifications[0].kind, host::SpecKind::distillate_rate);
        c.specifications[0].value = distillate / 3600.0;
        const CheckedSolve s = solve_and_check(c, "three cuts", 8);
        if (!s.converged) continue;
        const auto& products = s.out.result.products;
        const auto side = std::find_if(products.begin(), products.end(),
                                       [&](const host::ProductResult& p) { return p.stage > c.sections[0].stages; });
        ASSERT_NE(side, products.end());
        // The octane fed, less what the distillate takes past the pentane,
        // leaves with the side product.
        EXPECT_GT(side->composition[1] * side->flow, 0.9 * (60.0 - distillate) / 3600.0);
    }
}

// Columns whose failed inside loops carry stages past the mixture's critical
// point: three ammonia-water columns with the reboiler at 570-705 C, and a
// sour-water column (hydrogen sulphide and ammonia in water, partial
// condenser) with middle stages at 750-1080 C. There liquid and vapour take
// the equation of state's one root (x = y, every K-value 1, one enthalpy), a
// refit there holds at any temperature, and the solve either met its
// tolerances on that state, which is no column's answer (the ammonia-water
// columns then ended -4, the reboiler named as one fluid), or diverged (-6,
// the sour-water column). Refitted at their liquids' bubble points, the
// stages come back, and each column converges to a state the checker passes
// with every stage below water's critical temperature and no stage of one
// fluid.
TEST_F(ColumnSolve, StagesCarriedPastTheCriticalPointAreRefittedAtTheirBubblePointsAndConverge) {
    for (const auto& [name, bound] : {std::pair{"ammonia-water-5bar-one-fluid-reboiler", 24},
                                      std::pair{"ammonia-water-11bar-one-fluid-reboiler", 24},
                                      std::pair{"ammonia-water-16bar-one-fluid-reboiler", 24},
                                      std::pair{"sour-water-15bar-hot-middle-stages", 36}}) {
        SCOPED_TRACE(name);
        const CheckedSolve s = solve_and_check(read(name, host_data_dir() + "/ammonia-water"), name, bound);
        if (!s.converged) continue;
        const host::ColumnResult& r = s.out.result;
        EXPECT_EQ(r.one_fluid_stage, 0);
        for (std::size_t j = 0; j < r.stages.size(); ++j) EXPECT_LT(r.stages[j].t, 647.1) << "stage " << j + 1;
        EXPECT_TRUE(s.rep.one_fluid_stages.empty()) << ::testing::PrintToString(s.rep.one_fluid_stages);
    }
}

// Carbon dioxide or hydrogen sulphide stripped from water, a partial
// condenser sending the gas off as vapour with a little water, the water
// refluxed. The condenser's vapour is mostly the gas, whose K-value hardly
// moves with temperature, so the vapour-weighted base K-value slope is flat
// (-500 to -1600 K) while the condenser's temperature follows water's
// (-4300 to -5000 K): inverted on the flat slope, the inside loops ran the
// stages to -250 C and 350 C, and the columns failed from the default start
// (-6, -3 and -6). On the heavy components' slope each converges; its
// stages stay above water's freezing point with the condenser the coldest.
// Stage 2 sends up the distillate and the reflux together and sits 30-40 K
// above the condenser. The start put it at the dew point of that vapour only
// where the reflux ratio was given: the columns held by a reflux rate (the
// last three) started stage 2 on the line from the condenser, their first
// inside loop emptied the reflux and ran the top stages to pure gas near
// -90 C, and each ended -11. The ratio the rate and the distillate give
// places stage 2 as the given ratio does.
TEST_F(ColumnSolve, LightGasOverWaterPartialCondensersConvergeFromTheStart) {
    for (const char* name : {"co2-water-12bar-vapour-distillate", "h2s-water-17bar-vapour-distillate",
                             "h2s-water-2bar-vapour-distillate", "co2-water-13bar-reflux-rate",
                             "co2-water-2bar-reflux-rate", "h2s-water-8bar-reflux-rate"}) {
        SCOPED_TRACE(name);
        const CheckedSolve s = solve_and_check(read(name, host_data_dir() + "/light-gas-water"), name, 20);
        if (!s.converged) continue;
        const auto& stages = s.out.result.stages;
        const auto coldest = std::min_element(stages.begin(), stages.end(),
                                              [](const auto& a, const auto& b) { return a.t < b.t; });
        EXPECT_EQ(coldest - stages.begin(), 0) << "the coldest stage is not the condenser";
        EXPECT_GT(stages.front().t, 273.15);
        EXPECT_GT(stages[1].t, stages.front().t + 30.0);
    }
}

// Two-product columns with a boil-up ratio over a bottoms of 2-10 % of the
// feed (boil-up ratios of 23-222): the top product holds almost the whole
// feed and boils over a wide range, so stage 2, whose vapour the total
// condenser takes whole, sits at its dew point 50-95 K above stage 1, and
// the stages below near the bottom. Started on the line from stage 1's
// bubble point down to the reboiler, every inside loop stopped at a bound
// and each column ended -4; started with stage 2 at the top product's dew
// point, each converges to a state the checker passes.
TEST_F(ColumnSolve, BoilupOverATinyBottomsConvergesFromTheStart) {
    for (const char* name : {"boilup-and-distillate-50-stages", "boilup-and-distillate-two-feeds",
                             "boilup-and-bottoms-12-stages"}) {
        SCOPED_TRACE(name);
        const CheckedSolve s = solve_and_check(read(name, host_data_dir() + "/tiny-bottoms"), name, 10);
        if (!s.converged) continue;
        const auto& stages = s.out.result.stages;
        EXPECT_GT(stages[1].t, stages.front().t + 30.0);
    }
}

// Two-product columns with the reflux given over a bottoms of 0.7-4.4 % of
// the feed. From the line between stage 1's bubble point and the reboiler
// the 55-stage column took 13 outside iterations, the 24-stage one 12 and
// the 66-stage one 20, and the 61-stage one failed (-11: its first inside
// loop ran its bottoms dry); started with stage 2 at the top product's dew
// point and the 51-stage column failed the same way. Started with stage 2
// there and the stripping section at the bottom's temperature, each
// converges within 10 to a state the checker passes.
TEST_F(ColumnSolve, RefluxGivenOverATinyBottomsConvergesFromTheStart) {
    for (const char* name : {"boilup-and-reflux-55-stages", "boilup-and-reflux-24-stages",
                             "reflux-and-bottoms-66-stages", "reflux-and-distillate-61-stages",
                             "reflux-and-bottoms-51-stages"}) {
        SCOPED_TRACE(name);
        solve_and_check(read(name, host_data_dir() + "/tiny-bottoms"), name, 10);
    }
}

// A top temperature no distillate reaches: this propylene-propane column
// at a reflux ratio of 5 has its top at 41.875 C or above for every
// distillate from 0.01 to 70 kmol/h of its 100 (its least near 25), so 41 C
// cannot be met. The solve must not end converged, and its notes name the
// target with the top temperature the column reached, which must not read
// as the target, and how far above it that lies.
TEST_F(ColumnSolve, TopTemperatureBelowTheColumnsReachIsNamedNotConverged) {
    const Case c = read("top-temperature-below-reach", host_data_dir() + "/close-boiling");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_NE(out.result.status, 0);
    const auto note = std::find_if(out.result.notes.begin(), out.result.notes.end(), [](const std::string& n) {
        return n.find("\"top_temperature\"") != std::string::npos;
    });
    ASSERT_NE(note, out.result.notes.end()) << ::testing::PrintToString(out.result.notes);
    const double top = out.result.stages.front().t - 273.15;
    char reached[80];
    std::snprintf(reached, sizeof reached, "%.4g C when the solve stopped, %.3g C above its target 41 C", top,
                  top - 41.0);
    EXPECT_GT(top, 41.0);
    EXPECT_NE(note->find(reached), std::string::npos) << *note;
}

// A reboiled stripper of a condensate with 8.8 % methane, fed cold on its top
// stage at 23.6 bar, converges from the default start (the start's boilup:
// BlockModelTest.ReboiledStripperBoilupHoldsAsThePressureRises). At this
// test's tight tolerance its outside loop closes slowly: 34 iterations
// (13 at the case's own 1e-4).
TEST_F(ColumnSolve, HighPressureReboiledStripperConvergesFromTheDefaultStart) {
    solve_and_check(read("high-pressure-reboiled-stripper", host_data_dir()), "high-pressure reboiled stripper", 40);
}

// A deethaniser whose partial condenser and vapour distillate run from 18 to
// 28 bar: below the feed the liquid turns to butanes while the start's
// stages still hold ethane, near its critical region. The base K-value's
// slope held from the start profile (ethane's, or none at all where the
// light ends' K-values fall as T rises) sent stages above the reboiler's
// temperature, and at 20 bar left one there with a capped slope, "converged"
// off its bubble point. At 25 bar with the larger distillate the start's
// bubble point below the feed is so flat (-280 K) that its own slope sent a
// stage to 514 K, and the column cycled between two states until the limit.
TEST_F(ColumnSolve, HighPressureDeethaniserConvergesAtEveryPressure) {
    struct Row {
        double bar, distillate;  // top pressure, vapour distillate in kmol/h
    };
    const Row rows[] = {{18, 88}, {20, 88}, {22, 88}, {25, 88}, {28, 88}, {25, 95}, {28, 95}};
    for (const Row& r : rows) {
        Case c = read("high-pressure-deethaniser", host_data_dir());
        c.sections[0].top_pressure = r.bar * 1e5;
        c.specifications[1].value = r.distillate / 3600.0;
        const std::string label = "deethaniser at " + std::to_string(static_cast<int>(r.bar)) +
                                  " bar, distillate " + std::to_string(static_cast<int>(r.distillate));
        solve_and_check(c, label, 15);
    }
}

// A 48-stage column with hydrogen and methane over C2-C6 at 27 bar, a
// partial condenser with a vapour distillate, held by its reflux ratio and
// top temperature, converges at its pressure and 4e-5 either side of it.
// Its early loops carry its stripping stages to 420-441 K, near the critical
// region, and a refit there kept a falling slope of -4 K on one of them: the
// next loop moved that stage to 10 K and the solve failed at both nudged
// pressures.
TEST_F(ColumnSolve, LightEndsVapourDistillateConvergesEitherSideOfItsPressure) {
    for (const double factor : {1.0, 0.99996, 1.00004}) {
        Case c = read("vapour-distillate-27-bar", host_data_dir() + "/light-ends");
        c.sections[0].top_pressure *= factor;
        solve_and_check(c, "light-ends vapour distillate at " + std::to_string(factor) + " of its pressure", 16);
    }
}

// A side stripper and a pumparound held by operating targets, with a draw
// that leaves the column, one returned with a duty and a vapour bypass
// between two stages: every stage's balance
// counts the attached streams, the stripper's product leaves, and the feeds
// equal the products. The pumparound returns at a temperature change or at a
// temperature (its duty found by the solve); the stripper is reboiled or
// stripped by a vapour feed to its bottom stage.
TEST_F(ColumnSolve, AttachedStreamsAndSideStripperBalanceStageByStage) {
    struct Variant {
        const char* name;
        std::function<void(Case&)> change;
    };
    const Variant variants[] = {
        {"temperature change, reboiled", [](Case&) {}},
        {"return temperature",
         [](Case& c) {
             c.pumparounds[0].return_spec = host::ReturnSpec::temperature;
             c.pumparounds[0].return_value = 313.15;
         }},
        {"design target varying the pumparound rate",
         [](Case& c) {
             host::DesignSpecification d;
             d.target.name = "side product end point";
             d.target.kind = host::SpecKind::mole_fraction;
             d.target.product = "side product";
             d.target.components = {8, 9};
             d.target.value = 0.03;
             d.vary = "upper pumparound";
             c.design_specifications = {d};
         }},
        {"stripped by a vapour feed",
         [](Case& c) {
             host::Feed steam = c.feeds[0];
             steam.name = "stripping vapour";
             steam.stage = {2, 5};
             steam.flow.value = 15.0 / 3600.0;
             steam.composition.assign(c.components.size(), 0.0);
             steam.composition[2] = 1.0;  // NC5
             steam.temperature = 473.15;
             steam.pressure = 3.0e5;
             c.feeds.push_back(steam);
             c.side_strippers[0].reboiler_duty.reset();
             c.side_strippers[0].steam_feed = steam.name;
         }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Case c = read("side-stripper-attached-streams", host_data_dir());
        v.change(c);
        const CheckedSolve solved = solve_and_check(c, "side stripper, " + std::string(v.name));
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        const host::CheckReport& rep = solved.rep;

        const auto named = [](const auto& list, const std::string& name) {
            const auto it = std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.name == name; });
            EXPECT_NE(it, list.end()) << name;
            return it;
        };
        const auto product = named(r.products, "side product");
        ASSERT_NE(product, r.products.end());
        EXPECT_EQ(product->stage, 27);
        EXPECT_NEAR(product->flow, c.side_strippers[0].product_rate.value, 1e-6 * product->flow);
        for (const host::SpecCheck& sc : rep.specifications) EXPECT_TRUE(sc.evaluated) << sc.name;
        const auto pa = named(r.attached, "upper pumparound");
        ASSERT_NE(pa, r.attached.end());
        EXPECT_LT(pa->duty, 0.0);  // a cooler, found from its return condition
        const auto duty = named(r.duties, "upper pumparound");
        ASSERT_NE(duty, r.duties.end());
        EXPECT_EQ(duty->value, pa->duty);
        EXPECT_EQ(duty->stage, 4);
        const auto draw = named(r.attached, "heavy draw");
        ASSERT_NE(draw, r.attached.end());
        EXPECT_FALSE(draw->to.has_value());
    }
}

// The stabiliser started from an estimate of its top temperature alone, from
// below its converged top (359 K) to well above it: the block model
// estimates the bottom the case leaves open, and the column converges. Left
// without a hot end, it diverged from 330 K and crawled for 50 outside
// iterations from 345 K.
TEST_F(ColumnSolve, StabiliserStartedFromItsTopTemperatureAloneConverges) {
    for (const double top : {330.0, 345.0, 379.0, 420.0}) {
        SCOPED_TRACE(top);
        Case c = read("reboiled-stripper");
        c.estimates.temperatures = {{{1, 1}, top}};
        solve_and_check(c, "stabiliser from a top of " + std::to_string(static_cast<int>(top)) + " K", 12);
    }
}

// Two columns whose inside loops once took steps that raised their error:
// a splitter in two shells held by its distillate rate and reboiler duty, and
// a two-product column held by its condenser duty and distillate rate. A
// Newton step from a fresh Jacobian raised the error even at a tenth of its
// length; that tenth was taken, the failed loop ended worse than it started
// (0.072 to 0.38; 2.5 to 31), the models refitted there started the next
// inside loop at 7800 and 18, and the solves ended stagnant (-4) and
// diverged (-6). Neighbouring targets converged.
TEST_F(ColumnSolve, ColumnsWhoseInsideStepsRoseAtATenthConverge) {
    for (const char* name : {"splitter-two-shells", "condenser-duty"}) {
        SCOPED_TRACE(name);
        solve_and_check(read(name, host_data_dir() + "/rising-steps"), name, 20);
    }
}

// Reflux and distillate rates that leave 65.4 kmol/h of vapour at the top
// of a column whose saturated-vapour feed alone is 85.3 kmol/h: no boilup
// closes the balance. Every inside loop fails at the same error while the
// outside loop settles its models; the solve stops stagnant after a few
// outside iterations rather than at the outside limit (it ran all 50). The
// column goes straight to the library, past the host's checks.
TEST_F(ColumnSolve, InsideLoopFailingAtTheSameErrorStopsStagnant) {
    const host::ColumnResult r = solve_stalled("vapour-feed-above-top-vapour");
    EXPECT_EQ(r.status, -4);
    EXPECT_LE(r.outside_iterations, 10);
}

// Columns whose solve with the bounded Broyden inside step fails from the
// default start: a nonane trace in the distillate held with the reflux ratio
// (met at 51.28 kmol/h and again between 40 and 46, the trace least near 49
// and only 2.6 % below the target there; the Broyden loops ran to a
// distillate near zero, the stripping section dry, and ended -6 there), a
// butane trace in the bottoms (-4, stagnant) and an
// absorber of a gas fed mostly liquid (-3 at the outside limit). Each is
// solved again from the start with the Newton inside loop, which converges
// to the answer, checked, and says so first among the notes.
TEST_F(ColumnSolve, ColumnsTheBroydenStepFailsAreSolvedAgainWithTheNewtonInsideLoop) {
    const std::pair<const char*, double> columns[] = {{"heavy-trace-in-distillate-by-reflux", 51.28},
                                                      {"light-trace-in-bottoms-by-reflux", 50.09},
                                                      {"absorber-of-a-mostly-liquid-rich-gas", 1.42}};
    for (const auto& [name, kmol_per_h] : columns) {
        SCOPED_TRACE(name);
        const Case c = read(name, host_data_dir() + "/broyden-fails");
        const CheckedSolve s = solve_and_check(c, name, 40);
        if (!s.converged) continue;
        const host::ColumnResult& r = s.out.result;
        const auto top = std::find_if(r.products.begin(), r.products.end(),
                                      [](const host::ProductResult& p) { return p.stage == 1; });
        ASSERT_NE(top, r.products.end());
        EXPECT_NEAR(top->flow * 3600.0, kmol_per_h, 0.005 * kmol_per_h);
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.front().rfind("solved again from the start with the Newton inside loop", 0), 0U)
            << r.notes.front();
    }
}

// The main column with a side stripper and a pumparound, its inside loop
// solved by the nonlinear solver: an inside loop that fails near
// convergence gets a new Jacobian in the next outside iteration (it used to
// keep the one that failed, up to the outside limit).
TEST_F(ColumnSolve, NewtonInsideMethodRecoversFromAFailedInsideLoop) {
    Case c = read("side-stripper-pumparound");
    c.solver.inside_method = host::InsideMethod::newton;
    solve_and_check(c, "side stripper and pumparound, Newton inside", 12);
}

// Crude columns whose inside loops the nonlinear solver runs, at their own
// tolerance: each run again on the volatilities at the inside answer's
// temperatures is a new solve. Continued from the converged one instead, it
// took that solve's last, tiny step as every variable's largest step and
// crept to the inside limit, and these columns took 6 to 7 outside
// iterations.
TEST_F(ColumnSolve, NewtonRunsAgainOnFollowedVolatilitiesAsNewSolves) {
    const std::string dir = examples_dir() + "/../bench/convergence/cases";
    for (const char* name : {"petroleum-01", "petroleum-08", "petroleum-design-02", "petroleum-design-04"}) {
        SCOPED_TRACE(name);
        const Case c = read_as_given(dir + "/" + name + ".json");
        ASSERT_EQ(c.solver.inside_method, host::InsideMethod::newton);
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        EXPECT_EQ(out.result.status, 0) << out.result.message;
        EXPECT_LE(out.result.outside_iterations, 5);
    }
}

// A debutaniser in two shells linked by pass-ons: the upper shell's bottom
// liquid goes whole to the lower shell's top, the lower shell's top vapour
// whole to the upper shell's bottom, and a heater on the lower shell's bottom
// stage reboils it. It is the same column as one shell of 21 stages with
// that heater on its bottom stage: both solves agree stage by stage, and the
// checker follows the pass-ons in every stage's balances.
TEST_F(ColumnSolve, JacobianColumnsFromHeldFactorsSolveAsFullPassesDo) {
    // The side stripper and pumparound column with its design specification
    // and a liquid and a vapour side draw, by both inside methods: with the
    // stripping-factor columns of every inside Jacobian taken from the base
    // pass's factors, the solve takes the same outside and inside iterations
    // to the same profiles as with a full pass per column.
    host::Case c = host::read_case_file(examples_dir() + "/side-stripper-pumparound.json");
    c.side_draws.push_back({"light naphtha", {1, 3}, host::Phase::liquid, {8.0 / 3600}});
    c.side_draws.push_back({"vapour draw", {1, 18}, host::Phase::vapour, {6.0 / 3600}});
    for (const host::InsideMethod method : {host::InsideMethod::broyden, host::InsideMethod::newton}) {
        const char* what = method == host::InsideMethod::newton ? "newton" : "broyden";
        c.solver.inside_method = method;
        set_held_balance_columns(false);
        const std::int64_t before = balances_from_held();
        const host::SolveOutcome full = host::solve_case(c);
        set_held_balance_columns(true);
        ASSERT_EQ(balances_from_held(), before) << what;
        const host::SolveOutcome held = host::solve_case(c);
        ASSERT_TRUE(full.ran && held.ran) << what << ": " << full.error << held.error;
        ASSERT_EQ(full.result.status, 0) << what << ": " << full.result.message;
        EXPECT_GT(balances_from_held(), before) << what;
        EXPECT_EQ(held.result.status, 0) << what;
        EXPECT_EQ(held.result.outside_iterations, full.result.outside_iterations) << what;
        EXPECT_EQ(held.result.inside_per_outside, full.result.inside_per_outside) << what;
        ASSERT_EQ(held.result.stages.size(), full.result.stages.size()) << what;
        for (std::size_t j = 0; j < full.result.stages.size(); ++j) {
            const host::StageResult &h = held.result.stages[j], &f = full.result.stages[j];
            EXPECT_NEAR(h.t, f.t, 1e-8 * f.t) << what << ", stage " << j + 1;
            EXPECT_NEAR(h.l, f.l, 1e-8 * f.l) << what << ", stage " << j + 1;
            EXPECT_NEAR(h.v, f.v, 1e-8 * f.v) << what << ", stage " << j + 1;
        }
    }
}

// The inside Jacobians of a solve against central differences of full
// passes (every balance solved, every enthalpy evaluated): the columns built
// from the base pass's balance factors and stage enthalpies are as close to
// them as the full passes' own forward differences, the perturbation's
// truncation error. Columns with a side stripper, a pumparound, liquid and
// vapour attached streams with a given duty and side draws, and the water
// draw of a column with free water on every stage (whose passes evaluate
// their enthalpies), the liquid and vapour pass-ons of a column in two
// shells, a furnace's linked section and steam-stripped side strippers, and
// a purity column whose top stage's ln S passes 11.51
// (S above 1e5), and the pumparound of the first column returned at a given
// temperature rather than a change: a full pass at a Jacobian's base point gives the base pass's
// functions, so the Jacobians and the steps see one function of the inside
// variables there too. Two plain columns with side draws, a partial and a
// total condenser. The stripping-factor columns of every column but the wet
// and the purity ones form their energy rows as changes from the base pass,
// the attached items' terms among them; on every column the built Jacobian
// is the full passes' forward difference to 1e-7.
TEST_F(ColumnSolve, InsideJacobianAgreesWithCentralDifferences) {
    Case streams = read("side-stripper-attached-streams", host_data_dir());
    streams.side_draws.push_back({"light draw", {1, 3}, host::Phase::liquid, {4.0 / 3600}});
    streams.side_draws.push_back({"vapour draw", {1, 14}, host::Phase::vapour, {3.0 / 3600}});
    Case returned = streams;
    returned.pumparounds[0].return_spec = host::ReturnSpec::temperature;
    returned.pumparounds[0].return_value = 313.15;
    struct Column {
        const char* what;
        Case c;
        bool held_enthalpies, converges, beyond_limit;
        int jacobians;   // the least number of Jacobians the solve builds
        // The stripping-factor columns' energy rows are formed as changes
        // from the base pass (energy_changes.h) rather than by EMBMFR.
        bool rows_from_base;
    };
    const std::string census = examples_dir() + "/../bench/convergence/census";
    const std::string reference = examples_dir() + "/reference";
    const Column columns[] = {
        {"side stripper, pumparound and attached streams", streams, false, true, false, 2, true},
        {"the pumparound returned at a given temperature", returned, false, true, false, 2, true},
        {"free water on every stage", read("free-water-every-stage", host_data_dir()), false, true,
         false, 2, false},
        {"liquid and vapour pass-ons between two shells", read("two-shell-column", host_data_dir()),
         false, true, false, 1, true},
        {"furnace and steam-stripped side strippers",
         host::read_case_file(examples_dir() + "/petroleum-furnace.json"), false, true, false, 2,
         true},
        {"ln S of the top stage past 11.51", read("purity-30", census), true, false, true, 2, false},
        {"partial condenser and a liquid side draw",
         host::read_case_file(examples_dir() + "/partial-condenser-side-draw.json"), false, true,
         false, 1, true},
        {"total condenser, liquid and vapour side draws",
         host::read_case_file(reference + "/side-draws-30-stages.json"), false, true, false, 2,
         true}};
    constexpr double kLnSLimit = 11.51292546;
    for (auto [what, c, held_enthalpies, converges, beyond_limit, jacobians, rows_from_base] :
         columns) {
        // Newton's method keeps the Jacobian as built; the bounded Broyden step
        // (the purity column) hands on its inverse H, whose columns are
        // checked as H times the central difference against the unit vector.
        // A Newton-method solve whose loops fail twice in a row hands over to
        // the bounded step: its inverses are not counted on those columns.
        if (!beyond_limit) c.solver.inside_method = host::InsideMethod::newton;
        int probed = 0, past_limit = 0;
        double worst = 0.0, worst_forward = 0.0;
        set_inside_jacobian_probe([&](const InsideJacobianProbe& p) {
            if (!beyond_limit && p.inverted) return;
            const auto n = static_cast<std::size_t>(p.nil);
            const auto nst = static_cast<std::size_t>(host::total_stages(c));
            std::vector<bool> past_stage(n, false);
            for (std::size_t j = 0; j < std::min(n, nst); ++j)
                past_stage[j] = std::abs(p.xil[j]) > kLnSLimit + 1e-3;
            const bool past =
                std::find(past_stage.begin(), past_stage.end(), true) != past_stage.end();
            if (past && past_limit < 2) {
                ++past_limit;
            } else if (++probed > 3) {
                return;
            }
            std::vector<double> x(p.xil, p.xil + n), fp(n), fm(n);
            p.evaluate(x.data(), fp.data());
            double base = 0.0, fscale = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                base += std::pow(fp[i] - p.fil[i], 2);
                fscale += p.fil[i] * p.fil[i];
            }
            EXPECT_LE(std::sqrt(base), 1e-9 * std::sqrt(fscale) + 1e-12)
                << what << ", Jacobian " << probed << ": the base pass's functions";
            // H d for an inverse H, d itself for a Jacobian.
            const auto image = [&](const std::vector<double>& d) {
                if (!p.inverted) return d;
                std::vector<double> b(n, 0.0);
                for (std::size_t i = 0; i < n; ++i)
                    for (std::size_t m = 0; m < n; ++m) b[i] += p.jacobian[m * n + i] * d[m];
                return b;
            };
            for (std::size_t k = 0; k < n; ++k) {
                if (p.inverted && !past_stage[k]) continue;
                const double h = p.step(static_cast<std::int64_t>(k + 1));
                x[k] = p.xil[k] + h;
                p.evaluate(x.data(), fp.data());
                x[k] = p.xil[k] - h;
                p.evaluate(x.data(), fm.data());
                x[k] = p.xil[k];
                std::vector<double> central(n), error(n);
                for (std::size_t i = 0; i < n; ++i) {
                    central[i] = (fp[i] - fm[i]) / (2.0 * h);
                    error[i] = (fp[i] - p.fil[i]) / h - central[i];
                }
                // The built column's error J e_k - d, or H d - e_k against an
                // inverse, beside the forward difference's truncation error
                // in the same image.
                const std::vector<double> fwd = image(error), hd = image(central);
                double built = 0.0, forward = 0.0, scale = 0.0, off = 0.0;
                for (std::size_t i = 0; i < n; ++i) {
                    const double b = p.inverted ? hd[i] - (i == k ? 1.0 : 0.0)
                                                : p.jacobian[k * n + i] - central[i];
                    built += b * b;
                    forward += fwd[i] * fwd[i];
                    scale += central[i] * central[i];
                    if (!p.inverted) off += std::pow(b - error[i], 2);
                }
                EXPECT_LE(std::sqrt(built), 1.1 * std::sqrt(forward) + 1e-9 * std::sqrt(scale))
                    << what << ", Jacobian " << probed << ", column " << k + 1;
                worst = std::max(worst, std::sqrt(built / std::max(forward, 1e-300)));
                // Against the full passes' own forward difference.
                worst_forward = std::max(worst_forward, std::sqrt(off / std::max(scale, 1e-300)));
            }
        });
        const std::int64_t before = enthalpies_from_held();
        const std::int64_t before_rows = energy_rows_from_base_passes();
        const host::SolveOutcome out = host::solve_case(c);
        set_inside_jacobian_probe(nullptr);
        EXPECT_EQ(energy_rows_from_base_passes() > before_rows, rows_from_base) << what;
        // Each built column is the full passes' forward difference but for
        // round-off and the held enthalpies' third-order terms.
        EXPECT_LE(worst_forward, 1e-7) << what;
        ASSERT_TRUE(out.ran) << what << ": " << out.error;
        if (converges) {
            EXPECT_EQ(out.result.status, 0) << what << ": " << out.result.message;
        }
        EXPECT_GE(probed, jacobians) << what;
        EXPECT_EQ(past_limit > 0, beyond_limit) << what;
        EXPECT_EQ(enthalpies_from_held() > before, held_enthalpies) << what;
        std::cout << what << ": " << std::min(probed, 3) + past_limit
                  << " Jacobians, worst ratio " << worst << ", worst off the forward difference "
                  << worst_forward << "\n";
    }
}

// A splitter in two shells fed in the lower one: the upper shell's bottom
// is no end of the column, and the start that filled it with the feed's
// temperature (at the feed's own pressure) stopped the column at its first
// outside iteration (-11, an inside equation insensitive to every
// variable). Started from the top product's dew point held down the upper
// shell, it converges and passes the checker.
TEST_F(ColumnSolve, SplitterInTwoShellsFedInTheLowerShellConverges) {
    solve_and_check(read("two-shell-feed-in-lower-shell", host_data_dir()), "two shells, fed in the lower");
}

TEST_F(ColumnSolve, ColumnInTwoShellsLinkedByPassOnsSolvesAsOneShell) {
    const Case two = read("two-shell-column", host_data_dir());
    Case one = two;
    one.sections.resize(1);
    one.sections[0].stages = 21;
    one.attached_streams.clear();
    one.heaters[0].stage = {1, 21};

    const host::SolveOutcome a = host::solve_case(two);
    ASSERT_TRUE(a.ran) << a.error;
    const host::ColumnResult& r = a.result;
    std::cout << "two shells: status " << r.status << ", " << r.outside_iterations << " outside iterations\n";
    ASSERT_EQ(r.status, 0) << r.message;
    EXPECT_LE(r.outside_iterations, kOutsideBound);
    const host::CheckReport rep = host::check_converged_state(two, r);
    EXPECT_TRUE(rep.passed(host::CheckTolerances{})) << ::testing::PrintToString(rep.failures(host::CheckTolerances{}));

    // The upper shell has no bottoms; the lower shell's bottom liquid is the
    // column's bottom product, and each pass-on carries its stage's flow.
    std::vector<std::string> names;
    for (const host::ProductResult& p : r.products) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"distillate", "lower shell bottoms"}));
    ASSERT_EQ(r.attached.size(), 2u);
    EXPECT_EQ(r.attached[0].rate, r.stages[10].l);
    EXPECT_EQ(r.attached[0].to, 12);
    EXPECT_EQ(r.attached[1].rate, r.stages[11].v);
    EXPECT_EQ(r.attached[1].to, 11);
    // The checker routes by the case's pass-ons: sent to another stage, the
    // liquid leaves stages 12 and 13 out of balance.
    Case elsewhere = two;
    elsewhere.attached_streams[0].to = host::StageRef{2, 2};
    const host::CheckReport off = host::check_converged_state(elsewhere, r);
    EXPECT_GT(std::fabs(off.component_balance.value), 1.0e-2);

    const host::SolveOutcome b = host::solve_case(one);
    ASSERT_TRUE(b.ran) << b.error;
    ASSERT_EQ(b.result.status, 0) << b.result.message;
    ASSERT_EQ(b.result.stages.size(), r.stages.size());
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        EXPECT_NEAR(r.stages[j].t, b.result.stages[j].t, 1.0e-4) << "stage " << j + 1;
        EXPECT_NEAR(r.stages[j].l, b.result.stages[j].l, 1.0e-6 * b.result.stages[j].l) << "stage " << j + 1;
        EXPECT_NEAR(r.stages[j].v, b.result.stages[j].v, 1.0e-6 * b.result.stages[j].v + 1e-12) << "stage " << j + 1;
    }
    EXPECT_NEAR(r.products[1].flow, b.result.products[1].flow, 1.0e-6 * r.products[1].flow);
}

// A pass-on returned with heat: the liquid going down heated by a given duty,
// or the vapour going up cooled by 5 K, its duty found by the solve. Every
// stage balance counts that heat where the stream enters.
TEST_F(ColumnSolve, PassOnsReturnedWithHeat) {
    struct Variant {
        const char* name;
        std::size_t item;
        host::ReturnSpec spec;
        double value;
    };
    const Variant variants[] = {
        {"liquid heated by a duty", 0, host::ReturnSpec::duty, 2.0e5},
        {"vapour cooled by 5 K", 1, host::ReturnSpec::temperature_change, -5.0},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Case c = read("two-shell-column", host_data_dir());
        c.attached_streams[v.item].return_spec = v.spec;
        c.attached_streams[v.item].return_value = v.value;
        const CheckedSolve solved = solve_and_check(c, "two shells, " + std::string(v.name));
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        const host::AttachedResult& a = r.attached[v.item];
        if (v.spec == host::ReturnSpec::duty) EXPECT_EQ(a.duty, v.value);
        else EXPECT_LT(a.duty, 0.0);
    }
}

// The wet feed's water leaves as free water decanted from the condenser and as
// water dissolved in the products: the decanted water is a product of its
// own, the condenser liquid is saturated with water at its temperature (the
// water monitor's solubility), and the water of the feed is all accounted for.
TEST_F(ColumnSolve, FreeWaterIsDecantedFromTheCondenser) {
    const Case c = read("free-water-decanter");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    const host::ColumnResult& r = out.result;
    ASSERT_EQ(r.status, 0) << r.message;
    const int w = host::component_index(c, "H2O");
    const auto wi = static_cast<std::size_t>(w - 1);
    const host::StageResult& top = r.stages.front();
    ASSERT_GT(top.free_water, 0.0);
    for (std::size_t j = 1; j < r.stages.size(); ++j) EXPECT_EQ(r.stages[j].free_water, 0.0);

    const auto water = std::find_if(r.products.begin(), r.products.end(),
                                    [](const host::ProductResult& p) { return p.name == "free water"; });
    ASSERT_NE(water, r.products.end());
    EXPECT_EQ(water->flow, top.free_water);
    EXPECT_EQ(water->stage, 1);
    EXPECT_EQ(water->composition[wi], 1.0);

    double fed = 0, left = 0;
    for (const host::Feed& f : c.feeds) fed += f.flow.value * f.composition[wi];
    for (const host::ProductResult& p : r.products) left += p.flow * p.composition[wi];
    EXPECT_NEAR(left, fed, 1e-8 * fed);
    EXPECT_GT(top.free_water, 0.9 * fed);

    // The organic liquid of the condenser holds water at its solubility.
    std::vector<std::int64_t> idx(c.components.size());
    std::iota(idx.begin(), idx.end(), std::int64_t{1});
    const std::vector<std::int64_t> opts = host::option_set(c);
    double phil = 0, kw = 0, korg = 0, s = 0, d = 0, phiv = 0, dphiv = 0;
    std::int64_t status = 0;
    PPMON_WATMON(top.t, top.p, top.x.data(), static_cast<std::int64_t>(idx.size()), idx.data(),
                 opts.data(), opts[0], 0, 0, 0, 0, 1, 0.0, phil, kw, korg, s, 0.0, d, d, d, d, phiv,
                 dphiv, status);
    ASSERT_EQ(status, 0);
    EXPECT_NEAR(top.x[wi], s, 1e-3 * s);

    const host::CheckReport rep = host::check_converged_state(c, r);
    EXPECT_TRUE(rep.passed(host::CheckTolerances{})) << ::testing::PrintToString(rep.failures({}));
}

// Free water returned with the reflux: of the water that the condenser
// separates, the decanted share leaves and `return_ratio` times it goes on to
// stage 2 beside the reflux, where it boils up again. The feed's water still
// leaves only as decanted water and dissolved in the products; the reflux
// ratio counts the organic reflux alone; and the returned water, condensed
// once more, raises the condenser duty. Each column passes the check, which
// routes the returned water into stage 2's balances.
TEST_F(ColumnSolve, FreeWaterReturnedWithTheRefluxGoesOnToStage2) {
    const Case base = read("free-water-decanter");
    const auto wi = static_cast<std::size_t>(host::component_index(base, "H2O") - 1);
    double fed = 0;
    for (const host::Feed& f : base.feeds) fed += f.flow.value * f.composition[wi];
    double last_duty = 0;
    for (const double ratio : {0.0, 0.5, 3.0}) {
        Case c = base;
        c.free_water->return_ratio = ratio;
        const CheckedSolve s = solve_and_check(c, "return ratio " + std::to_string(ratio));
        ASSERT_TRUE(s.converged);
        const host::ColumnResult& r = s.out.result;
        const host::StageResult& top = r.stages.front();
        ASSERT_GT(top.free_water, 0.0);
        EXPECT_NEAR(top.liquid_free_water, ratio * top.free_water, 1e-12 * top.free_water);
        EXPECT_NEAR(top.organic_liquid() / (top.v + top.wl), 2.0, 1e-6);
        double left = 0;
        for (const host::ProductResult& p : r.products) left += p.flow * p.composition[wi];
        EXPECT_NEAR(left, fed, 1e-8 * fed);
        if (ratio > 0.0) {
            EXPECT_LT(top.q, last_duty) << "the condenser removes more heat";
        }
        last_duty = top.q;
    }
}

// A wet feed on the top stage of a reboiled stripper without a condenser:
// the top stage's liquid decants the free water, with free water on the
// condenser stage only or on every stage. Each column passes the
// independent check, the decanted water is a product of stage 1 alone, and
// the feed's water is all accounted for.
TEST_F(ColumnSolve, FreeWaterIsDecantedFromTheTopStageOfAColumnWithoutACondenser) {
    for (const bool every_stage : {false, true}) {
        Case c = read("wet-stripper-no-condenser", host_data_dir());
        c.free_water->every_stage = every_stage;
        const CheckedSolve s = solve_and_check(c, every_stage ? "every stage" : "top stage");
        ASSERT_TRUE(s.converged);
        const host::ColumnResult& r = s.out.result;
        const auto wi = static_cast<std::size_t>(host::component_index(c, "H2O") - 1);
        ASSERT_GT(r.stages.front().free_water, 0.0);
        for (std::size_t j = 1; j < r.stages.size(); ++j) EXPECT_EQ(r.stages[j].free_water, 0.0) << j + 1;
        const auto water = std::find_if(r.products.begin(), r.products.end(),
                                        [](const host::ProductResult& p) { return p.name == "free water"; });
        ASSERT_NE(water, r.products.end());
        EXPECT_EQ(water->stage, 1);
        double fed = 0, left = 0;
        for (const host::Feed& f : c.feeds) fed += f.flow.value * f.composition[wi];
        for (const host::ProductResult& p : r.products) left += p.flow * p.composition[wi];
        EXPECT_NEAR(left, fed, 1e-8 * fed);
        EXPECT_GT(water->flow, 0.3 * fed);
    }
}

// A reflux rate with a total condenser: the column solved from its reflux
// ratio, given instead the reflux that ratio gives (R D, on mole or mass
// basis, with the distillate or the bottoms rate), is the same column, and
// the checker finds the reflux rate met.
TEST_F(ColumnSolve, RefluxRateWithATotalCondenserFindsTheColumnOfItsRatio) {
    const Case by_ratio = read("reference/two-product-total-condenser");
    ASSERT_EQ(by_ratio.specifications[1].kind, host::SpecKind::reflux_ratio);
    const CheckedSolve a = solve_and_check(by_ratio, "reflux ratio");
    ASSERT_TRUE(a.converged);
    const host::StageResult& top = a.out.result.stages.front();
    const host::StageResult& bottom = a.out.result.stages.back();
    const double d = by_ratio.specifications[0].value, reflux = 3.64 * d;
    const std::vector<double> mm = host::component_molar_masses(by_ratio);
    double reflux_mm = 0;
    for (std::size_t i = 0; i < mm.size(); ++i) reflux_mm += top.x[i] * mm[i];
    struct Variant {
        const char* what;
        bool bottoms;
        host::FlowBasis basis;
    };
    for (const Variant& v : {Variant{"with the distillate rate", false, host::FlowBasis::mole},
                             Variant{"with the bottoms rate", true, host::FlowBasis::mole},
                             Variant{"on mass basis", false, host::FlowBasis::mass}}) {
        SCOPED_TRACE(v.what);
        Case c = by_ratio;
        host::ColumnSpec& r = c.specifications[1];
        r.kind = host::SpecKind::reflux_rate;
        r.name = "reflux_rate";
        r.basis = v.basis;
        r.value = v.basis == host::FlowBasis::mole ? reflux : reflux * reflux_mm;
        if (v.bottoms) {
            c.specifications[0].kind = host::SpecKind::bottoms_rate;
            c.specifications[0].name = "bottoms_rate";
            c.specifications[0].value = bottom.l;
        }
        const CheckedSolve b = solve_and_check(c, std::string("reflux rate, total condenser, ") + v.what);
        if (!b.converged) continue;
        const auto& rs = b.out.result.stages;
        EXPECT_NEAR(rs.front().l, reflux, 1e-6 * reflux);
        for (std::size_t j = 0; j < rs.size(); ++j) EXPECT_NEAR(rs[j].t, a.out.result.stages[j].t, 1e-3) << j + 1;
        const auto met = std::find_if(b.rep.specifications.begin(), b.rep.specifications.end(),
                                      [](const host::SpecCheck& sc) { return sc.name == "reflux_rate"; });
        ASSERT_NE(met, b.rep.specifications.end());
        EXPECT_TRUE(met->evaluated);
        EXPECT_LT(met->relative_error, 1e-6);
    }
}

// A column's answer and its iterations do not depend on the size of its
// flows: the total-condenser column with its feed and distillate scaled down
// to a laboratory column's is the same column, every flow scaled alike, in
// the same outside and inside iterations. Stage 1 of an all-liquid top
// carries the flow scale in its stripping factor (the base K-value over the
// reflux), which at a feed of 0.005 kmol/h and less lies above 1e5: the
// inside loops started from that factor cut to 1e5, a column that was not
// the profile's, and took other iterations.
TEST_F(ColumnSolve, TotalCondenserColumnIsSolvedAlikeAtEveryFlowScale) {
    Case full = read("reference/two-product-total-condenser");
    ASSERT_EQ(full.specifications[0].kind, host::SpecKind::distillate_rate);
    const CheckedSolve a = solve_and_check(full, "feed 45 kmol/h");
    ASSERT_TRUE(a.converged);
    const host::ColumnResult& ra = a.out.result;
    for (const double scale : {1e-2, 1e-4, 1e-6}) {
        SCOPED_TRACE(scale);
        Case c = full;
        c.feeds[0].flow.value *= scale;
        c.specifications[0].value *= scale;
        const CheckedSolve b = solve_and_check(c, "feed scaled by " + std::to_string(scale));
        if (!b.converged) continue;
        const host::ColumnResult& rb = b.out.result;
        EXPECT_EQ(rb.outside_iterations, ra.outside_iterations);
        EXPECT_EQ(rb.inside_iterations, ra.inside_iterations);
        ASSERT_EQ(rb.stages.size(), ra.stages.size());
        for (std::size_t j = 0; j < ra.stages.size(); ++j) {
            EXPECT_NEAR(rb.stages[j].t, ra.stages[j].t, 1e-3) << "stage " << j + 1;
            EXPECT_NEAR(rb.stages[j].l, scale * ra.stages[j].l, 1e-4 * scale * ra.stages[j].l)
                << "stage " << j + 1;
        }
    }
}

// A bottoms rate on the two-shell splitter, whose upper shell passes its
// bottom liquid on: the bottoms are the lower shell's, and the column held by
// the bottoms rate that its distillate rate leaves (100 - 69 kmol/h) is the
// column held by that distillate rate.
TEST_F(ColumnSolve, BottomsRateOfTwoShellsIsTheLowerShellsBottoms) {
    const Case by_distillate = read("propylene-splitter-two-shells");
    ASSERT_EQ(by_distillate.specifications[0].kind, host::SpecKind::distillate_rate);
    Case by_bottoms = by_distillate;
    host::ColumnSpec& s = by_bottoms.specifications[0];
    s.kind = host::SpecKind::bottoms_rate;
    s.name = "bottoms_rate";
    s.value = by_distillate.feeds[0].flow.value - s.value;
    const CheckedSolve a = solve_and_check(by_distillate, "two shells by the distillate rate");
    const CheckedSolve b = solve_and_check(by_bottoms, "two shells by the bottoms rate");
    ASSERT_TRUE(a.converged && b.converged);
    const auto& ra = a.out.result.stages;
    const auto& rb = b.out.result.stages;
    EXPECT_NEAR(rb.back().l, s.value, 1e-6 * s.value);
    EXPECT_NEAR(rb.front().wl, by_distillate.specifications[0].value, 1e-5 * s.value);
    for (std::size_t j = 0; j < ra.size(); ++j) EXPECT_NEAR(rb[j].t, ra[j].t, 1e-3) << j + 1;
}

// A column that decants free water from its condenser carries the two
// free-water model parameters (the stage-1 solubility and water enthalpy) in
// its outside vector after the stage parameters: the outside loop steps them
// with the others and no entry is left out. At convergence the outside
// function is zero, so the last two entries hold what the last fit left.
TEST_F(ColumnSolve, FreeWaterParametersRideTheOutsideVector) {
    const Case c = read("free-water-decanter");
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    const std::int64_t stage_entries = m.nst * m.nc + 3 * m.nst;
    ASSERT_EQ(m.nol, stage_entries + 2);
    host::call_column_solver(m);
    ASSERT_EQ(host::read_back(c, m, 0.0).status, 0);
    for (const engine::Message& msg : engine::messages())
        for (const std::string& line : msg.lines)
            EXPECT_EQ(line.find("OUTSIDE-LOOP VECTOR"), std::string::npos) << line;
    const double a = DU_MFRC12.stage1_solubility_a, h = DU_MFRC12.water_enthalpy_a;
    ASSERT_NE(a, 0.0);
    ASSERT_NE(h, 0.0);
    const auto at = [](std::int64_t k) { return static_cast<std::size_t>(k - 1); };
    EXPECT_NEAR(m.xol[at(stage_entries + 1)], a, 1e-4 * std::fabs(a));
    EXPECT_NEAR(m.xol[at(stage_entries + 2)], h, 1e-4 * std::fabs(h));
}

// Free water allowed on every stage (the profile formulation, whose outside
// variables are the stage temperatures and compositions) finds the same
// column as the condenser decanter when free water forms on the condenser
// only: the two formulations of one physical model agree.
TEST_F(ColumnSolve, FreeWaterOnEveryStageAgreesWithTheCondenserDecanter) {
    const Case top_only = read("free-water-decanter");
    Case every = top_only;
    every.free_water->every_stage = true;
    const host::SolveOutcome a = host::solve_case(top_only);
    const host::SolveOutcome b = host::solve_case(every);
    ASSERT_TRUE(a.ran && b.ran) << a.error << b.error;
    ASSERT_EQ(b.result.status, 0) << b.result.message;
    std::cout << "free water on every stage: " << b.result.outside_iterations << " outside iterations\n";
    EXPECT_LE(b.result.outside_iterations, kOutsideBound);
    const host::CheckReport rep = host::check_converged_state(every, b.result);
    EXPECT_TRUE(rep.passed(host::CheckTolerances{})) << ::testing::PrintToString(rep.failures({}));

    const host::StageResult& ta = a.result.stages.front();
    const host::StageResult& tb = b.result.stages.front();
    EXPECT_NEAR(tb.free_water, ta.free_water, 1e-5 * ta.free_water);
    for (std::size_t j = 0; j < a.result.stages.size(); ++j) {
        EXPECT_NEAR(b.result.stages[j].t, a.result.stages[j].t, 1e-3) << "stage " << j + 1;
        EXPECT_EQ(b.result.stages[j].liquid_free_water, 0.0) << "stage " << j + 1;
    }
    ASSERT_EQ(b.result.products.size(), a.result.products.size());
    for (std::size_t k = 0; k < a.result.products.size(); ++k) {
        EXPECT_EQ(b.result.products[k].name, a.result.products[k].name);
        EXPECT_NEAR(b.result.products[k].flow, a.result.products[k].flow, 1e-5 * a.result.products[k].flow);
    }
}

// A small wet column with free water allowed on every stage: the stages
// below the condenser start with free water in their liquid (the initial
// profile holds the feed's water everywhere) and lose it as the solve goes;
// the converged column decants the condenser's free water and passes the
// independent check.
TEST_F(ColumnSolve, SmallWetColumnWithFreeWaterOnEveryStage) {
    Case c = host::read_case_file(host_data_dir() + "/free-water-every-stage.json");
    c.solver.tolerance = 1.0e-7;
    c.solver.diagnostic_level = c.solver.terminal_level = 0;
    const CheckedSolve solved = solve_and_check(c, "small wet column");
    if (!solved.converged) return;
    const host::ColumnResult& r = solved.out.result;
    const host::CheckReport& rep = solved.rep;
    EXPECT_EQ(rep.specifications.size(), 2u);
    const double fed = 100.0 / 3600.0 * 0.1;  // kmol/s of water
    EXPECT_GT(r.stages.front().free_water, 0.95 * fed);
}

// The same column fed 30 % water: more than the top vapour can carry, so
// free water stands below the condenser and goes down with the liquid into
// the bottoms. Beside free water the vapour is saturated with water: its
// water fraction is the vapour pressure of water at the stage's temperature
// over the stage's pressure (water and the hydrocarbon liquid do not mix).
TEST_F(ColumnSolve, WetColumnCarriesFreeWaterBelowItsFeed) {
    Case c = host::read_case_file(host_data_dir() + "/free-water-every-stage.json");
    c.solver.tolerance = 1.0e-7;
    c.solver.diagnostic_level = c.solver.terminal_level = 0;
    c.feeds[0].composition = {0.3, 0.28, 0.21, 0.21};
    const CheckedSolve solved = solve_and_check(c, "wet column, 30 % water");
    if (!solved.converged) return;
    const host::ColumnResult& r = solved.out.result;
    EXPECT_GT(r.stages.front().free_water, 0.0);
    EXPECT_GT(r.stages.back().liquid_free_water, 0.0);
    // Antoine constants of water, mmHg and degrees C, to 100 C and above
    // (NIST Chemistry WebBook).
    const auto p_sat = [](double t_kelvin) {
        const double t = t_kelvin - 273.15;
        const double log10_mmhg = t < 100.0 ? 8.07131 - 1730.63 / (233.426 + t)
                                            : 8.14019 - 1810.94 / (244.485 + t);
        return std::pow(10.0, log10_mmhg) * 101325.0 / 760.0;
    };
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const host::StageResult& s = r.stages[j];
        if (!(s.free_water > 0.0 || s.liquid_free_water > 0.0)) continue;
        const double saturated = p_sat(s.t) / s.p;
        EXPECT_NEAR(s.y[0], saturated, 0.02 * saturated) << "stage " << j + 1;
    }
}

// Free water allowed on every stage of the naphtha stabiliser, with a trace
// to 2 % of water in its feed and the column at 10 or 15 bar: at the answer
// the free water forms on the condenser only and every stage below holds a
// trace of dissolved water. The stages that start with the feed's water in
// their liquid leave the free-water set as the solve goes; the column
// converges in at most 10 outside iterations (it took up to 15 while a stage
// without free water was held to a water balance that asked for a negative
// free-water share) and passes the independent check, and the decanted water
// is the water fed, less what the products dissolve.
TEST_F(ColumnSolve, TraceOfWaterBelowTheCondenserWithFreeWaterOnEveryStage) {
    for (const double water : {0.0005, 0.003, 0.01, 0.02})
        for (const double bar : {10.0, 15.0}) {
            Case c = read("free-water-decanter");
            c.free_water->every_stage = true;
            c.sections[0].top_pressure = bar * 1.0e5;
            std::vector<double>& z = c.feeds[0].composition;
            const double rest = 1.0 - z[0];
            for (std::size_t i = 1; i < z.size(); ++i) z[i] *= (1.0 - water) / rest;
            z[0] = water;
            const std::string label =
                "water " + std::to_string(water) + " at " + std::to_string(bar) + " bar";
            const CheckedSolve solved = solve_and_check(c, label, 10);
            if (!solved.converged) continue;
            const host::ColumnResult& r = solved.out.result;
            for (std::size_t j = 1; j < r.stages.size(); ++j)
                EXPECT_EQ(r.stages[j].liquid_free_water, 0.0) << label << ", stage " << j + 1;
            const double fed = c.feeds[0].flow.value * water;
            EXPECT_GT(r.stages.front().free_water, 0.5 * fed) << label;
            EXPECT_LT(r.stages.front().free_water, fed) << label;
        }
}

// The shipped wet stabiliser with free water allowed on every stage, with
// `water` in its feed (the other components in their proportions, the
// distillate rate its share of them), `bar` at the top and `stages` stages
// fed on `feed_stage`; below 5 bar the feed enters at 40 C (at 90 C it would
// bring more vapour than the reflux and the distillate take).
Case wet_stabiliser(const Case& base, double water, double bar, int stages, int feed_stage) {
    Case c = base;
    c.free_water->every_stage = true;
    c.sections[0].stages = stages;
    c.sections[0].top_pressure = bar * 1.0e5;
    c.feeds[0].stage.stage = feed_stage;
    if (bar < 5.0) c.feeds[0].temperature = 313.15;
    std::vector<double>& z = c.feeds[0].composition;
    const double dry = 1.0 - z[0];
    for (std::size_t i = 1; i < z.size(); ++i) z[i] *= (1.0 - water) / dry;
    z[0] = water;
    for (host::ColumnSpec& s : c.specifications)
        if (s.kind == host::SpecKind::distillate_rate) s.value *= (1.0 - water) / dry;
    c.solver.tolerance = 1.0e-7;
    c.solver.diagnostic_level = c.solver.terminal_level = 0;
    return c;
}

// Water's vapour pressure (Pa): Antoine constants in mmHg and degrees C, to
// 100 C and above (NIST Chemistry WebBook).
double water_vapour_pressure(double t_kelvin) {
    const double t = t_kelvin - 273.15;
    const double log10_mmhg =
        t < 100.0 ? 8.07131 - 1730.63 / (233.426 + t) : 8.14019 - 1810.94 / (244.485 + t);
    return std::pow(10.0, log10_mmhg) * 101325.0 / 760.0;
}

// Wet stabilisers whose top vapour cannot carry the water fed: the rest
// leaves with the bottoms, as free water on every stage below the top ones.
// They converge and pass the independent check (water at its solubility in
// the liquid beside free water), every wet stage's vapour holds water at its
// vapour pressure, and the bottoms carry free water. While the balances took
// a wet stage's water as dissolved in the whole liquid, they stripped it all
// to the top and these columns failed (-3, -4, -6) or converged by chance.
// The two with 6 % water at 15 bar ended "the inside loop diverged" while
// each inside loop started from water-free shares that the balances
// contradicted. The water beside free water is held to its solubility within
// 1e-5 of it, a tenth of the check's tolerance: while the last inside loops
// held each stage's organic share only to an absolute residual, the 2 %,
// 2 bar column's dissolved water came out 1.5e-5 off, and a change of the
// inside loops' path alone left it 1.8e-4 off, failing the check.
TEST_F(ColumnSolve, WetStabilisersCarryTheWaterTheTopCannotDownToTheBottoms) {
    struct Variant {
        double water, bar;
        int stages, feed_stage;
    };
    const Case base = read("free-water-decanter");
    for (const Variant& v : {Variant{0.01, 2.0, 16, 7}, Variant{0.04, 5.0, 16, 7},
                             Variant{0.04, 10.0, 10, 4}, Variant{0.02, 2.0, 24, 12},
                             Variant{0.10, 15.0, 10, 4}, Variant{0.06, 15.0, 16, 7},
                             Variant{0.06, 15.0, 24, 12}}) {
        const Case c = wet_stabiliser(base, v.water, v.bar, v.stages, v.feed_stage);
        const std::string label = "water " + std::to_string(v.water) + ", " +
                                  std::to_string(v.bar) + " bar, " + std::to_string(v.stages) +
                                  " stages";
        const CheckedSolve solved = solve_and_check(c, label);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        EXPECT_LE(std::fabs(solved.rep.saturation_beside_free_water.value), 1.0e-5)
            << label << ", stage " << solved.rep.saturation_beside_free_water.stage;
        EXPECT_GT(r.stages.back().liquid_free_water, 0.0) << label;
        int wet = 0;
        for (std::size_t j = 1; j < r.stages.size(); ++j) {
            const host::StageResult& s = r.stages[j];
            if (!(s.liquid_free_water > 0.0)) continue;
            ++wet;
            const double saturated = water_vapour_pressure(s.t) / s.p;
            EXPECT_NEAR(s.y[0], saturated, 0.02 * saturated) << label << ", stage " << j + 1;
        }
        EXPECT_GE(wet, v.stages - v.feed_stage) << label << ": free water below the feed";
    }
}

// A stabiliser with 2 % water at 2 bar, solved at the default tolerance:
// converged, its organic liquids beside free water hold the water they
// dissolve within 1 % of it. While the inside loops held each wet stage's
// organic share only to an absolute residual, the converged column's
// dissolved water was 18 % off its solubility.
TEST_F(ColumnSolve, TraceWaterAtTheDefaultToleranceDissolvesItsWater) {
    Case c = host::read_case_file(host_data_dir() + "/trace-water-2bar-24-stages.json");
    c.solver.diagnostic_level = c.solver.terminal_level = 0;
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    ASSERT_EQ(out.result.status, 0) << out.result.message;
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_LE(std::fabs(rep.saturation_beside_free_water.value), 0.01)
        << "stage " << rep.saturation_beside_free_water.stage;
}

// Wet stabilisers at 10 and 15 bar whose top vapour carries about all the
// water fed, so that the stages below turn wet or dry on a few tenths of a
// kelvin at the top. While the balances decided the wet stages in every
// pass, a step on a Jacobian of one set of wet stages landed on another, and
// these took 19, 13 and 25 outside iterations at 1e-7; with the set held
// through each inside loop and decided again at its answer, 13, 8 and 14.
TEST_F(ColumnSolve, WetStabilisersHoldTheirWetStagesThroughAnInsideLoop) {
    struct Variant {
        double water, bar;
        int stages, feed_stage, bound;
    };
    const Case base = read("free-water-decanter");
    for (const Variant& v : {Variant{0.04, 15.0, 16, 7, 16}, Variant{0.01, 10.0, 24, 12, 10},
                             Variant{0.04, 15.0, 24, 12, 18}}) {
        const Case c = wet_stabiliser(base, v.water, v.bar, v.stages, v.feed_stage);
        solve_and_check(c,
                        "water " + std::to_string(v.water) + ", " + std::to_string(v.bar) +
                            " bar, " + std::to_string(v.stages) + " stages",
                        v.bound);
    }
}

// The wet stabiliser with 6 % water at 15 bar on 16 stages: its outside
// variables are the stages' temperatures and compositions, stepped by the
// bounded Wegstein step. With the Wegstein factor bounded by 0.5 each step
// kept half of the last point while the refit kept moving, the outside error
// fell by about two an outside iteration, and the column took 17 outside
// iterations at 1e-7; with 0.4, 12.
TEST_F(ColumnSolve, WetStabiliserStepsItsProfileWithoutHalving) {
    const Case c = wet_stabiliser(read("free-water-decanter"), 0.06, 15.0, 16, 7);
    solve_and_check(c, "water 0.06, 15 bar, 16 stages", 13);
}

// Wet stabilisers whose sections are coupled by an item: a pumparound drawn
// from stage 4, or a side stripper drawn from stage 10 with its own
// reboiler. Free water stands on every stage below the condenser, and the
// pumparound and the stripper's feed carry their draw stage's share of it.
// While the balances kept the dissolved form for coupled columns, both ended
// "the inside loop diverged"; while the results sent a draw's free water on
// down the column, the check found the draw stages' water balances 1 to 6 %
// open. Checked here: the check at 1e-7, the water of every wet stage's
// vapour at water's vapour pressure (Antoine), the water fed leaving by the
// decanter and the liquid products, with free water in the bottoms and, on
// the side stripper, in its product.
TEST_F(ColumnSolve, WetColumnsCoupledByItemsKeepTheirFreeWater) {
    const std::string head = R"({"title": "coupled wet stabiliser", "units": "metric",
      "components": ["H2O", "C2", "C3", "IC4", "NC4", "NC5", "NC6", "NC7"],
      "feeds": [{"name": "wet naphtha", "stage": 7, "flow": 150.0, "temperature": 90,
                 "composition": {"H2O": 0.04, "C2": 0.019394, "C3": 0.077576, "IC4": 0.058182,
                                 "NC4": 0.126061, "NC5": 0.242424, "NC6": 0.242424, "NC7": 0.193939}}],
      "condenser": "total", "reboiler": true,
      "free_water": {"component": "H2O", "stages": "all", "decant": true},
      "specifications": [{"type": "reflux_ratio", "value": 2.0},
                         {"type": "distillate_rate", "value": 43.556}],
      "sections": [{"name": "main", "stages": 16, "top_pressure": 5.0,
                    "condenser_pressure_drop": 0.3, "pressure_drop": 0.01})";
    const std::pair<const char*, std::string> columns[] = {
        {"pumparound", head + R"(],
          "pumparounds": [{"name": "pa", "draw_stage": 4, "return_stage": 2, "rate": 40.0,
                           "temperature_change": -15}]})"},
        {"side stripper", head + R"(, {"name": "stripper", "stages": 4}],
          "side_strippers": [{"name": "side", "section": "stripper", "draw_stage": 10,
                              "return_stage": 9, "product_rate": 20.0,
                              "reboiler_duty": {"value": 150, "unit": "kW"}}]})"},
    };
    for (const auto& [label, text] : columns) {
        Case c = host::parse_case(text);
        c.solver.tolerance = 1.0e-7;
        c.solver.diagnostic_level = c.solver.terminal_level = 0;
        const CheckedSolve solved = solve_and_check(c, label);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        for (std::size_t j = 1; j < r.stages.size(); ++j) {
            const host::StageResult& s = r.stages[j];
            EXPECT_GT(s.liquid_free_water, 0.0) << label << ", stage " << j + 1;
            if (!(s.liquid_free_water > 0.0)) continue;
            const double saturated = water_vapour_pressure(s.t) / s.p;
            EXPECT_NEAR(s.y[0], saturated, 0.02 * saturated) << label << ", stage " << j + 1;
        }
        // 6 kmol/h of water fed: what the decanter does not take leaves with
        // the liquid products, each above the water its organic liquid holds.
        double out = 0.0;
        for (const host::ProductResult& p : r.products) {
            out += p.flow * p.composition[0];
            if (p.name == "bottoms" || p.name == "side") {
                const host::StageResult& s = r.stages[static_cast<std::size_t>(p.stage - 1)];
                EXPECT_GT(p.composition[0], s.x[0]) << label << ", " << p.name;
            }
        }
        EXPECT_NEAR(out, 6.0 / 3600.0, 1.0e-4 * 6.0 / 3600.0) << label;
        EXPECT_GT(r.stages.front().free_water, 0.0) << label;
    }
}

// A stabiliser on a wet naphtha, free water allowed on every stage: started
// wet throughout, the stages below the feed dry of water as the solve goes,
// their water-free shares rising to 1. While a share reaching 1 scaled the
// whole inside step (by 1e-3 and less), the inside loops failed one after
// another and the column ended "the inside loop diverged" at 2 % water.
TEST_F(ColumnSolve, WetStabiliserWithFreeWaterOnEveryStageDriesBelowTheFeed) {
    const std::string text = R"({"title": "wet stabiliser", "units": "metric",
      "components": ["H2O", "C2", "C3", "IC4", "NC4", "NC5", "NC6", "NC7"],
      "sections": [{"name": "main", "stages": 32, "top_pressure": 9.37,
                    "condenser_pressure_drop": 0.3, "pressure_drop": 0.01}],
      "condenser": "total", "reboiler": true,
      "feeds": [{"name": "naphtha", "stage": 11, "flow": 108.9, "temperature": 76.0,
                 "composition": {"H2O": 0.0211, "C2": 0.1572, "C3": 0.1007, "IC4": 0.088,
                                 "NC4": 0.1879, "NC5": 0.1809, "NC6": 0.1286, "NC7": 0.1356}}],
      "free_water": {"component": "H2O", "stages": "all", "decant": true},
      "specifications": [{"type": "reflux_ratio", "value": 1.8},
                         {"type": "distillate_rate", "value": 59.2}]})";
    for (const double water : {0.005, 0.0211}) {
        Case c = host::parse_case(text);
        c.solver.tolerance = 1.0e-7;
        c.solver.diagnostic_level = 0;
        c.solver.terminal_level = 0;
        std::vector<double>& z = c.feeds[0].composition;
        const double rest = 1.0 - z[0];
        for (std::size_t i = 1; i < z.size(); ++i) z[i] *= (1.0 - water) / rest;
        z[0] = water;
        const std::string label = "wet stabiliser, water " + std::to_string(water);
        const CheckedSolve solved = solve_and_check(c, label);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        for (std::size_t j = 11; j + 1 < r.stages.size(); ++j)
            EXPECT_EQ(r.stages[j].liquid_free_water, 0.0) << label << ", stage " << j + 1;
    }
}

// The duty of a total condenser closes the stage-1 energy balance and agrees
// with the reference.
TEST_F(ColumnSolve, TotalCondenserDutyClosesTheHeadBalance) {
    const Case c = read("reference/two-product-total-condenser");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_LT(std::fabs(rep.energy_balance.value), 1.0e-6) << rep.summary();
    EXPECT_NEAR(out.result.duties.front().value, -529452.0, 530.0);
}

// A target of a kind, named after it.
host::ColumnSpec target(host::SpecKind kind, double value, const char* product = "",
                        std::vector<int> comps = {}) {
    host::ColumnSpec s;
    s.name = std::string(host::to_string(kind)) + " target";
    s.kind = kind;
    s.value = value;
    s.product = product;
    s.components = std::move(comps);
    return s;
}

// Every target kind that a design-spec row holds, on the two-product
// column: the target takes its value from the solved base column (reflux
// ratio and distillate) and stands in for the distillate rate, the reflux
// ratio, or a design target's varied quantity. The solve finds the base
// column again, and the checker evaluates every target.
TEST_F(ColumnSolve, TargetsWithoutRowsOfTheirOwnFindTheSameColumn) {
    using host::SpecKind;
    const Case base = read("two-product");
    const host::SolveOutcome first = host::solve_case(base);
    ASSERT_TRUE(first.ran) << first.error;
    ASSERT_EQ(first.result.status, 0) << first.result.message;
    const host::ColumnResult& b = first.result;
    const host::StageResult& top = b.stages.front();
    const host::StageResult& reboiler = b.stages.back();
    const host::ProductResult& dist = b.products[0];
    const host::ProductResult& bott = b.products[1];
    double fed_nc4 = 0;
    for (const host::Feed& f : base.feeds) fed_nc4 += f.flow.value * f.composition[2];

    const host::ColumnSpec boilup_ratio = target(SpecKind::boilup_ratio, reboiler.v / reboiler.l);
    const host::ColumnSpec boilup_rate = target(SpecKind::boilup_rate, reboiler.v);
    const host::ColumnSpec nc4_recovery =
        target(SpecKind::recovery, dist.flow * dist.composition[2] / fed_nc4, "distillate", {3});
    host::ColumnSpec stage20 = target(SpecKind::stage_temperature, reboiler.t);
    stage20.stage = host::StageRef{1, 20};
    const host::ColumnSpec top_t = target(SpecKind::top_temperature, top.t);
    const host::ColumnSpec bottom_t = target(SpecKind::bottom_temperature, reboiler.t);
    const host::ColumnSpec bottoms_rate = target(SpecKind::product_rate, bott.flow, "bottoms");
    // The same flows on mass basis, kg/s.
    host::set_up_engine(base);
    const std::vector<double> mm = host::component_molar_masses(base);
    const auto kg = [&](double flow, const std::vector<double>& z) {
        return flow * std::inner_product(z.begin(), z.end(), mm.begin(), 0.0);
    };
    host::ColumnSpec bottoms_mass = target(SpecKind::product_rate, kg(bott.flow, bott.composition), "bottoms");
    bottoms_mass.basis = host::FlowBasis::mass;
    host::ColumnSpec boilup_mass = target(SpecKind::boilup_rate, kg(reboiler.v, reboiler.y));
    boilup_mass.basis = host::FlowBasis::mass;
    // Mass recovery of the butanes in the distillate and mass share of the
    // pentanes in it: kilograms of the group over kilograms fed or in the product.
    double butanes_out = 0, butanes_fed = 0, pentanes = 0;
    for (std::size_t i : {1u, 2u}) {
        butanes_out += dist.flow * dist.composition[i] * mm[i];
        for (const host::Feed& f : base.feeds) butanes_fed += f.flow.value * f.composition[i] * mm[i];
    }
    for (std::size_t i : {3u, 4u}) pentanes += dist.composition[i] * mm[i];
    host::ColumnSpec butanes_mass = target(SpecKind::recovery, butanes_out / butanes_fed, "distillate", {2, 3});
    butanes_mass.basis = host::FlowBasis::mass;
    host::ColumnSpec pentanes_mass =
        target(SpecKind::mole_fraction, pentanes / kg(1.0, dist.composition), "distillate", {4, 5});
    pentanes_mass.basis = host::FlowBasis::mass;

    struct Variant {
        const char* name;
        std::vector<host::ColumnSpec> specs;  // in place of the base's
        std::vector<host::DesignSpecification> design;
    };
    const auto ratio = base.specifications[0], distillate = base.specifications[1];
    const auto vary = [](host::ColumnSpec t, const host::ColumnSpec& varied) {
        host::DesignSpecification d;
        d.target = std::move(t);
        d.vary = varied.name;
        return d;
    };
    host::ColumnSpec ratio_start = ratio;
    ratio_start.value = 2.0;
    host::ColumnSpec distillate_start = distillate;
    distillate_start.value = 0.9 * distillate.value;
    const Variant variants[] = {
        {"boilup ratio for the distillate", {ratio, boilup_ratio}, {}},
        {"boilup rate for the distillate", {ratio, boilup_rate}, {}},
        {"boilup ratio for the reflux ratio", {distillate, boilup_ratio}, {}},
        {"recovery for the distillate", {ratio, nc4_recovery}, {}},
        {"recovery for the reflux ratio", {distillate, nc4_recovery}, {}},
        {"stage temperature at the bottom for the distillate", {ratio, stage20}, {}},
        {"top temperature for the distillate", {ratio, top_t}, {}},
        {"bottom temperature for the distillate", {ratio, bottom_t}, {}},
        {"top temperature varying the distillate", {ratio, distillate_start}, {vary(top_t, distillate_start)}},
        {"bottom temperature varying the distillate", {ratio, distillate_start}, {vary(bottom_t, distillate_start)}},
        {"boilup ratio varying the distillate", {ratio, distillate_start}, {vary(boilup_ratio, distillate_start)}},
        
        {"product rate for the distillate", {ratio, bottoms_rate}, {}},
        {"mass product rate for the distillate", {ratio, bottoms_mass}, {}},
        {"mass boilup rate for the reflux ratio", {distillate, boilup_mass}, {}},
        {"boilup ratio and recovery", {boilup_ratio, nc4_recovery}, {}},
        {"product rate varying the reflux ratio", {ratio_start, boilup_rate}, {vary(bottoms_rate, ratio_start)}},
        {"recovery varying the distillate", {ratio, distillate_start}, {vary(nc4_recovery, distillate_start)}},
        {"mass recovery varying the distillate", {ratio, distillate_start}, {vary(butanes_mass, distillate_start)}},
        {"mass fraction varying the reflux ratio", {ratio_start, distillate}, {vary(pentanes_mass, ratio_start)}},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Case c = base;
        c.specifications = v.specs;
        c.design_specifications = v.design;
        const CheckedSolve solved = solve_and_check(c, "two-product, " + std::string(v.name));
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        const host::CheckReport& rep = solved.rep;
        for (const host::SpecCheck& sc : rep.specifications) {
            const bool varied = std::any_of(v.design.begin(), v.design.end(),
                                            [&](const host::DesignSpecification& d) { return d.vary == sc.name; });
            EXPECT_EQ(sc.evaluated, !varied) << sc.name;
        }
        EXPECT_NEAR(r.products[0].flow, dist.flow, 1e-4 * dist.flow);
        EXPECT_NEAR(r.stages.front().l, top.l, 1e-4 * top.l);
    }
}

// Targets on the other shipped layouts: a reboiled stripper without
// condenser held by its boilup ratio or rate, its top or bottom temperature,
// its bottoms rate or a bottoms recovery (started from the split at which
// the estimates' heat balance, bubble or dew point meets the target), a partial
// condenser's vapour distillate replaced by a recovery in either product or
// by the boilup ratio, and the side stripper's product held by a recovery
// that varies the reflux ratio. Each takes its
// value from the solved shipped column and finds it again.
TEST_F(ColumnSolve, TargetsOnOtherLayoutsFindTheShippedColumn) {
    using host::SpecKind;
    // The recovery of components comps in a product of a solved column.
    const auto recovery = [](const host::ColumnResult& r, const std::string& product,
                             const std::vector<int>& comps) {
        // What is fed leaves in the products (a feed may be given on mass basis).
        double fed = 0, out = 0;
        for (const host::ProductResult& p : r.products)
            for (int i : comps) {
                const double flow = p.flow * p.composition[static_cast<std::size_t>(i - 1)];
                fed += flow;
                if (p.name == product) out += flow;
            }
        return target(SpecKind::recovery, out / fed, product.c_str(), comps);
    };
    using Target = std::function<host::ColumnSpec(const host::ColumnResult&)>;
    const Target boilup_ratio = [](const host::ColumnResult& r) {
        return target(SpecKind::boilup_ratio, r.stages.back().v / r.stages.back().l);
    };
    struct Variant {
        const char* column;
        const char* name;
        int replaces;    // the operating spec it takes the place of; -1: the design target's
        Target target;
    };
    const Variant variants[] = {
        {"reboiled-stripper", "boilup ratio", 0, boilup_ratio},
        {"reboiled-stripper", "boilup rate", 0,
         [](const host::ColumnResult& r) { return target(SpecKind::boilup_rate, r.stages.back().v); }},
        {"reboiled-stripper", "top temperature", 0,
         [](const host::ColumnResult& r) { return target(SpecKind::top_temperature, r.stages.front().t); }},
        {"reboiled-stripper", "bottom temperature", 0,
         [](const host::ColumnResult& r) { return target(SpecKind::bottom_temperature, r.stages.back().t); }},
        {"reboiled-stripper", "bottoms product rate", 0,
         [](const host::ColumnResult& r) { return target(SpecKind::product_rate, r.products[1].flow, "bottoms"); }},
        {"reboiled-stripper", "bottoms recovery", 0,
         [&](const host::ColumnResult& r) { return recovery(r, "bottoms", {4, 5}); }},
        {"partial-condenser-side-draw", "distillate recovery", 1,
         [&](const host::ColumnResult& r) { return recovery(r, "distillate", {1, 2}); }},
        {"partial-condenser-side-draw", "bottoms recovery", 1,
         [&](const host::ColumnResult& r) { return recovery(r, "bottoms", {2}); }},
        {"partial-condenser-side-draw", "boilup ratio", 1, boilup_ratio},
        {"side-stripper-pumparound", "side product recovery varying the reflux ratio", -1,
         [&](const host::ColumnResult& r) { return recovery(r, "side product", {8, 9}); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(std::string(v.column) + ", " + v.name);
        Case c = read(v.column);
        const host::SolveOutcome first = host::solve_case(c);
        ASSERT_TRUE(first.ran) << first.error;
        ASSERT_EQ(first.result.status, 0) << first.result.message;
        if (v.replaces >= 0) c.specifications[static_cast<std::size_t>(v.replaces)] = v.target(first.result);
        else c.design_specifications[0].target = v.target(first.result);
        const CheckedSolve solved = solve_and_check(c, std::string(v.column) + ", " + std::string(v.name));
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        for (std::size_t k = 0; k < r.products.size(); ++k)
            EXPECT_NEAR(r.products[k].flow, first.result.products[k].flow,
                        1e-4 * first.result.products[k].flow + 1e-12) << r.products[k].name;
    }
}

// A design target that varies a heater's duty: an interreboiler on the
// two-product column's stripping section found by the boilup ratio it gave,
// and an intercooler on its rectifying section found by the boilup rate,
// each started at half its duty. The heater's
// stage keeps its balance in the initialisation and has its duty computed
// in the inside loop.
TEST_F(ColumnSolve, DesignTargetVaryingAHeaterFindsItsDuty) {
    struct Variant {
        const char* name;
        host::Heater heater;
        std::function<host::ColumnSpec(const host::ColumnResult&)> target;
    };
    const Variant variants[] = {
        {"interreboiler, boilup ratio", {"interreboiler", {1, 15}, 3.0e5},
         [](const host::ColumnResult& r) {
             return target(host::SpecKind::boilup_ratio, r.stages.back().v / r.stages.back().l);
         }},
        {"intercooler, boilup rate", {"intercooler", {1, 5}, -2.0e5},
         [](const host::ColumnResult& r) { return target(host::SpecKind::boilup_rate, r.stages.back().v); }},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Case c = read("two-product");
        c.heaters = {v.heater};
        const host::SolveOutcome first = host::solve_case(c);
        ASSERT_TRUE(first.ran) << first.error;
        ASSERT_EQ(first.result.status, 0) << first.result.message;
        host::DesignSpecification d;
        d.target = v.target(first.result);
        d.target.name = "target";
        d.vary = v.heater.name;
        c.design_specifications = {d};
        c.heaters[0].duty = 0.5 * v.heater.duty;
        const CheckedSolve solved = solve_and_check(c, "two-product, " + std::string(v.name));
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        const auto duty = std::find_if(r.duties.begin(), r.duties.end(),
                                       [&](const host::DutyResult& q) { return q.name == v.heater.name; });
        ASSERT_NE(duty, r.duties.end());
        EXPECT_NEAR(duty->value, v.heater.duty, 1e-3 * std::fabs(v.heater.duty));
        EXPECT_EQ(r.stages[static_cast<std::size_t>(v.heater.stage.stage - 1)].q, duty->value);
        // The found duty held against bounds that exclude it.
        EXPECT_TRUE(host::varied_outside_bounds(c, r).empty());
        c.design_specifications[0].lower = 1.0e12;
        const std::vector<std::string> outside = host::varied_outside_bounds(c, r);
        ASSERT_EQ(outside.size(), 1u);
        EXPECT_NE(outside[0].find(v.heater.name), std::string::npos) << outside[0];
    }
}

// A stage temperature between the column's ends held by each quantity it
// may vary: the distillate, the bottoms, the reflux ratio, or a heater's
// duty (an interreboiler), and as an operating target in place of the
// distillate. Each target is the temperature the solved base column gives
// the stage, each varied quantity starts away from its base value, and the
// solve must find the base column again.
TEST_F(ColumnSolve, StageTemperatureTargetsBetweenTheEndsFindTheColumn) {
    Case base = read("two-product");
    base.heaters = {{"interreboiler", {1, 15}, 3.0e5}};
    const host::SolveOutcome first = host::solve_case(base);
    ASSERT_TRUE(first.ran) << first.error;
    ASSERT_EQ(first.result.status, 0) << first.result.message;
    const host::ColumnResult& b = first.result;
    const host::ColumnSpec ratio = base.specifications[0], distillate = base.specifications[1];
    host::ColumnSpec bottoms = distillate;
    bottoms.name = "bottoms";
    bottoms.kind = host::SpecKind::bottoms_rate;
    bottoms.value = 0.9 * b.products[1].flow;
    host::ColumnSpec ratio_start = ratio, distillate_start = distillate;
    ratio_start.value = 2.0;
    distillate_start.value = 0.9 * distillate.value;
    struct Variant {
        int stage;
        std::vector<host::ColumnSpec> specs;
        std::string vary;  // empty: an operating target
        double heater_start;
    };
    const Variant variants[] = {
        {8, {ratio, distillate_start}, distillate.name, 3.0e5},
        {15, {ratio, bottoms}, bottoms.name, 3.0e5},
        {12, {ratio_start, distillate}, ratio.name, 3.0e5},
        {17, {ratio, distillate}, "interreboiler", 1.5e5},
        {5, {ratio}, "", 3.0e5},
    };
    for (const Variant& v : variants) {
        const std::string label = "two-product, stage " + std::to_string(v.stage) + " temperature" +
                                  (v.vary.empty() ? std::string(" for the distillate") : " varying " + v.vary);
        SCOPED_TRACE(label);
        host::ColumnSpec t = target(host::SpecKind::stage_temperature,
                                    b.stages[static_cast<std::size_t>(v.stage - 1)].t);
        t.stage = host::StageRef{1, v.stage};
        Case c = base;
        c.heaters[0].duty = v.heater_start;
        c.specifications = v.specs;
        if (v.vary.empty()) {
            c.specifications.push_back(t);
        } else {
            host::DesignSpecification d;
            d.target = t;
            d.vary = v.vary;
            c.design_specifications = {d};
        }
        const CheckedSolve solved = solve_and_check(c, label);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        for (std::size_t k = 0; k < r.products.size(); ++k)
            EXPECT_NEAR(r.products[k].flow, b.products[k].flow, 1e-4 * b.products[k].flow) << r.products[k].name;
        EXPECT_NEAR(r.stages.front().l, b.stages.front().l, 1e-4 * b.stages.front().l);
    }
}

// The bounds of a varied quantity hold through the solve. A temperature
// near the top held by the reflux ratio started low (the column's own loops
// run the reflux away; whole solves with the ratio fixed find it), a feed's
// flow found by the bottoms rate it must give (a hand balance: the feed is
// the distillate plus the bottoms), and a temperature whose distillate
// lies above the upper bound: the distillate stays on its bound and the
// target is reported unmet. The results carry target, achieved and found
// values.
TEST_F(ColumnSolve, DesignTargetsKeepTheirVariedQuantitiesWithinBounds) {
    const Case base = read("two-product");
    const host::SolveOutcome first = host::solve_case(base);
    ASSERT_TRUE(first.ran) << first.error;
    ASSERT_EQ(first.result.status, 0) << first.result.message;
    const host::ColumnResult& b = first.result;
    const double distillate = base.specifications[1].value, bottoms = b.products[1].flow;
    const auto stage_t = [&](int j) {
        host::ColumnSpec t = target(host::SpecKind::stage_temperature, b.stages[static_cast<std::size_t>(j - 1)].t);
        t.stage = host::StageRef{1, j};
        return t;
    };
    const auto per_hour = [&](double v) { return host::from_internal(base.units.molar_flow, v); };
    struct Variant {
        const char* name;
        host::ColumnSpec target;
        const char* vary;
        double start;                  // internal units
        std::optional<double> lower, upper;  // file units
        double found;                  // expected, internal units; NaN: held on the bound
    };
    const double nan = std::nan("");
    const Variant variants[] = {
        {"stage 3 temperature, reflux ratio", stage_t(3), "reflux_ratio", 2.0, 0.5, 10.0,
         base.specifications[0].value},
        {"bottoms rate, feed flow", target(host::SpecKind::product_rate, bottoms, "bottoms"), "feed",
         0.9 * base.feeds[0].flow.value, 10.0, 500.0, distillate + bottoms},
        {"stage 5 temperature, distillate above its upper bound", stage_t(5), "distillate_rate",
         0.9 * distillate, std::nullopt, per_hour(0.98 * distillate), nan},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Case c = base;
        host::DesignSpecification d;
        d.target = v.target;
        d.vary = v.vary;
        d.lower = v.lower;
        d.upper = v.upper;
        c.design_specifications = {d};
        *host::varied_slot(c, v.vary)->value = v.start;
        if (std::isnan(v.found)) {
            const host::SolveOutcome out = host::solve_case(c);
            ASSERT_TRUE(out.ran) << out.error;
            EXPECT_EQ(out.result.status, -20) << out.result.message;
            ASSERT_EQ(out.result.design.size(), 1u);
            EXPECT_NEAR(out.result.design[0].found, 0.98 * distillate, 1e-9 * distillate);
            EXPECT_NEAR(out.result.products[0].flow, 0.98 * distillate, 1e-5 * distillate);
            // On its bound, not outside it; the notes name the target left open.
            for (const std::string& note : out.result.notes)
                EXPECT_EQ(note.find("outside its bounds"), std::string::npos) << note;
            continue;
        }
        const CheckedSolve solved = solve_and_check(c, std::string("two-product, ") + v.name);
        if (!solved.converged) continue;
        const host::ColumnResult& r = solved.out.result;
        ASSERT_EQ(r.design.size(), 1u);
        EXPECT_EQ(r.design[0].vary, v.vary);
        EXPECT_EQ(r.design[0].target, v.target.value);
        EXPECT_NEAR(r.design[0].achieved, v.target.value, 1e-6 * v.target.value);
        EXPECT_NEAR(r.design[0].found, v.found, 1e-4 * v.found);
        EXPECT_TRUE(r.notes.empty()) << ::testing::PrintToString(r.notes);
    }
}

// A target with two answers: n-butane at 0.45 of the debutaniser's
// distillate, reached near 34 and near 56 kmol/h of distillate (the fraction
// peaks near the 45 kmol/h of butanes and lighter fed), and bounds of 25 to
// 45 kmol/h around the first. Started at 50 kmol/h, the column's own loops
// ran to the answer above the bounds and called the column converged; they
// now either find the answer within the bounds, refitted to a column held
// on the upper bound, or end held on that bound with the target not met,
// and the whole solves find the answer within the bounds. With bounds of 46
// to 52 kmol/h neither answer lies within them: the solve ends on the
// bound, and its notes name the target, the varied quantity and the bound.
TEST_F(ColumnSolve, TargetWithTwoAnswersTakesTheOneWithinTheBounds) {
    Case c = read("two-product");
    const auto internal = [&](double per_hour) { return host::to_internal(c.units.molar_flow, per_hour); };
    c.specifications[1].value = internal(50.0);
    host::DesignSpecification d;
    d.target = target(host::SpecKind::mole_fraction, 0.45, "distillate", {3});
    d.target.name = "butane";
    d.vary = "distillate_rate";
    d.lower = 25.0;
    d.upper = 45.0;
    c.design_specifications = {d};

    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    host::call_column_solver(m);
    const host::ColumnResult own = host::read_back(c, m, 0.0);
    ASSERT_FALSE(own.products.empty());
    if (own.status == 0) {
        EXPECT_GE(own.products[0].flow, internal(25.0));
        EXPECT_LE(own.products[0].flow, internal(45.0));
    } else {
        EXPECT_EQ(own.status, -20) << own.message;
        EXPECT_NEAR(own.products[0].flow, internal(45.0), 1e-6 * internal(45.0));
    }

    const CheckedSolve solved = solve_and_check(c, "two-product, butane with two answers");
    if (solved.converged) {
        const host::ColumnResult& r = solved.out.result;
        ASSERT_EQ(r.design.size(), 1u);
        EXPECT_NEAR(r.design[0].achieved, 0.45, 1e-5);
        EXPECT_GE(r.design[0].found, internal(25.0));
        EXPECT_LE(r.design[0].found, internal(45.0));
    }

    c.design_specifications[0].lower = 46.0;
    c.design_specifications[0].upper = 52.0;
    const host::SolveOutcome none = host::solve_case(c);
    ASSERT_TRUE(none.ran) << none.error;
    EXPECT_EQ(none.result.status, -20) << none.result.message;
    const std::string bound = "with \"distillate_rate\" on its upper bound, 52 kmol/h";
    EXPECT_TRUE(std::any_of(none.result.notes.begin(), none.result.notes.end(), [&](const std::string& n) {
        return n.find("\"butane\" ends at") != std::string::npos && n.find(bound) != std::string::npos;
    })) << ::testing::PrintToString(none.result.notes);
}

// The design column of `start` aiming at target `t` by varying `vary`
// within bounds (file units), the target's value read from a sister column
// solved with `vary` fixed at `answer` (internal units); none, with a
// failure added, when the sister does not converge.
std::optional<Case> design_from_sister(const Case& start, const host::ColumnSpec& t, const char* name,
                                       const char* vary, double answer, double lower, double upper) {
    Case sister = start;
    *host::varied_slot(sister, vary)->value = answer;
    const host::SolveOutcome solved = host::solve_case(sister);
    if (!solved.ran || solved.result.status != 0) {
        ADD_FAILURE() << "the sister column: " << solved.error << solved.result.message;
        return std::nullopt;
    }
    Case c = start;
    host::DesignSpecification d;
    d.target = t;
    d.target.name = name;
    d.target.value = host::evaluate_target(sister, solved.result, t).actual;
    d.vary = vary;
    d.lower = lower;
    d.upper = upper;
    c.design_specifications = {d};
    return c;
}

// The debutaniser at a reflux ratio of 1.5 with its given start estimates
// dropped, each target read from a sister column solved at another reflux
// ratio or distillate rate, and the design column started at the first's
// values. On the models of the start profile the design spec's row drove the
// first inside loop to a column its own loop never left (stagnation), and
// whole solves met the target; the first outside iteration now holds the
// varied quantity on its start value, and the column's own loop meets each
// target in one solve, at the sister's value. A target reached only beyond
// the bounds still ends on the bound, named.
TEST_F(ColumnSolve, DesignColumnsConvergeInTheirOwnLoopFromTheStartValue) {
    Case base = read("two-product");
    base.estimates = {};
    base.feeds[0].vapour_fraction = 0.0;
    base.specifications[0].value = 1.5;
    const double distillate = base.specifications[1].value;
    const std::vector<int> heavies{4, 5, 6};
    const struct {
        const char* name;
        host::ColumnSpec target;
        const char* vary;
        double answer;  // the sister's value of the varied quantity
        double lower, upper;  // bounds, file units
        int status;  // of the column's own loop
    } rows[] = {
        {"heavies by the reflux ratio", target(host::SpecKind::mole_fraction, 0, "distillate", heavies),
         "reflux_ratio", 2.4, 0.5, 8.0, 0},
        {"stage 6 temperature by the reflux ratio", [] {
             host::ColumnSpec t = target(host::SpecKind::stage_temperature, 0);
             t.stage = host::StageRef{1, 6};
             return t;
         }(), "reflux_ratio", 1.875, 0.5, 8.0, 0},
        {"heavies by the distillate", target(host::SpecKind::mole_fraction, 0, "distillate", heavies),
         "distillate_rate", 1.0925 * distillate, 30.0, 60.0, 0},
        {"heavies by the reflux ratio, the answer above the bounds",
         target(host::SpecKind::mole_fraction, 0, "distillate", heavies), "reflux_ratio", 2.4, 0.5, 2.0, -20},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<Case> design =
            design_from_sister(base, row.target, row.name, row.vary, row.answer, row.lower, row.upper);
        if (!design) continue;
        const Case& c = *design;

        host::set_up_engine(c);
        host::BlockModel m = host::build_block_model(c);
        host::call_column_solver(m);
        const host::ColumnResult own = host::read_back(c, m, 0.0);
        EXPECT_EQ(own.status, row.status) << own.message;
        if (row.status != 0) {
            const host::SolveOutcome out = host::solve_case(c);
            ASSERT_TRUE(out.ran) << out.error;
            EXPECT_EQ(out.result.status, -20) << out.result.message;
            const std::string bound = "with \"reflux_ratio\" on its upper bound";
            EXPECT_TRUE(std::any_of(out.result.notes.begin(), out.result.notes.end(), [&](const std::string& n) {
                return n.find(bound) != std::string::npos;
            })) << ::testing::PrintToString(out.result.notes);
            continue;
        }
        const CheckedSolve checked = solve_and_check(c, std::string("debutaniser, ") + row.name);
        if (!checked.converged) continue;
        const host::ColumnResult& r = checked.out.result;
        EXPECT_EQ(r.trial_solves, 0) << "met by the column's own loop";
        ASSERT_EQ(r.design.size(), 1u);
        EXPECT_NEAR(r.design[0].found, row.answer, 1e-3 * row.answer);
    }
}

// The condenser's and reboiler's duties in the column's own loop, on the
// debutaniser of the test above: varied by a design spec (the end stage's
// duty is then found by the loop, started at the given duty), and aimed at
// as a target (the end stage's duty row). Each target is read from a sister
// column solved with the varied quantity fixed at the answer; the column's
// own loop meets it in one solve, at the sister's value. The reboiler's was
// met by whole solves alone, and the condenser duty target was refused by
// check and ended -20 in solve, its value never evaluated.
TEST_F(ColumnSolve, EndDutiesVariedAndAimedAtInTheColumnsOwnLoop) {
    Case base = read("two-product");
    base.estimates = {};
    base.feeds[0].vapour_fraction = 0.0;
    base.specifications[0].value = 1.5;
    const host::SolveOutcome first = host::solve_case(base);
    ASSERT_TRUE(first.ran) << first.error;
    ASSERT_EQ(first.result.status, 0) << first.result.message;
    const double qc = first.result.stages.front().q;
    const double qr = first.result.stages[static_cast<std::size_t>(base.sections.front().stages - 1)].q;
    const auto duty = [](host::SpecKind kind, double value) {
        host::ColumnSpec s;
        s.kind = kind;
        s.name = host::to_string(kind);
        s.value = value;
        return s;
    };
    const auto kw = [&](double w) { return host::from_internal(base.units.duty, w); };
    const std::vector<int> heavies{4, 5, 6};
    const struct {
        const char* name;
        std::optional<host::ColumnSpec> head;  // replaces the reflux ratio
        host::ColumnSpec target;
        const char* vary;
        double answer;        // the sister's value of the varied quantity, internal units
        double lower, upper;  // bounds, file units
    } rows[] = {
        {"heavies by the reboiler duty", duty(host::SpecKind::reboiler_duty, qr),
         target(host::SpecKind::mole_fraction, 0, "distillate", heavies), "reboiler_duty", 1.15 * qr,
         kw(0.3 * qr), kw(3.0 * qr)},
        {"heavies by the condenser duty", duty(host::SpecKind::condenser_duty, qc),
         target(host::SpecKind::mole_fraction, 0, "distillate", heavies), "condenser_duty", 1.15 * qc,
         kw(3.0 * qc), kw(0.3 * qc)},
        {"the condenser duty by the reflux ratio", std::nullopt, duty(host::SpecKind::condenser_duty, 0),
         "reflux_ratio", 1.875, 0.5, 8.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Case start = base;
        if (row.head) start.specifications[0] = *row.head;
        const std::optional<Case> design =
            design_from_sister(start, row.target, row.name, row.vary, row.answer, row.lower, row.upper);
        if (!design) continue;
        const Case& c = *design;
        host::set_up_engine(c);
        EXPECT_NO_THROW(host::validate_case(c));

        host::BlockModel m = host::build_block_model(c);
        host::call_column_solver(m);
        EXPECT_EQ(host::read_back(c, m, 0.0).status, 0) << "the column's own loop";
        const CheckedSolve checked = solve_and_check(c, std::string("debutaniser, ") + row.name);
        if (!checked.converged) continue;
        const host::ColumnResult& r = checked.out.result;
        EXPECT_EQ(r.trial_solves, 0) << "met by the column's own loop";
        ASSERT_EQ(r.design.size(), 1u);
        EXPECT_NEAR(r.design[0].found, row.answer, 1e-3 * std::abs(row.answer));
    }
}

// A column whose one design spec varies the distillate, solved and checked:
// the column's own loop meets the target, at the distillate (kmol/h) of the
// column the target was read from.
void expect_distillate_found_in_one_solve(const Case& c, const std::string& label, double kmol_per_hour) {
    const CheckedSolve checked = solve_and_check(c, label);
    if (!checked.converged) return;
    const host::ColumnResult& r = checked.out.result;
    EXPECT_EQ(r.trial_solves, 0) << label << ": met by the column's own loop";
    ASSERT_EQ(r.design.size(), 1u) << label;
    const double answer = host::to_internal(c.units.molar_flow, kmol_per_hour);
    EXPECT_NEAR(r.design[0].found, answer, 1e-3 * answer) << label;
}

// A purity of 7 ppm of heptane and octane in a pentane distillate, varying
// the distillate rate, its answer 2 % above the lower bound. Once the design
// spec's row took over, an inside loop stalled and left the distillate below
// its lower bound; the models refitted there put the target at a distillate
// of nothing, and the column's own loop, held on the bound at last, left the
// target to a dozen whole solves. Now a loop that leaves the distillate beyond
// a bound holds it there for one outside iteration, the models are refitted
// to a column within the bounds, and the column's own loop meets the target,
// at the distillate (73.71 kmol/h) of the column the target was read from.
TEST_F(ColumnSolve, TightPurityByTheDistillateMetInOneSolve) {
    const Case c = read("tight-heavies-by-distillate", host_data_dir());
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    host::call_column_solver(m);
    EXPECT_EQ(host::read_back(c, m, 0.0).status, 0) << "the column's own loop";
    expect_distillate_found_in_one_solve(c, "tight heavies by the distillate", 73.71);
}

// Nearly all the feed goes over the top, and a stage-8 temperature read from
// a column with a distillate of 182.3 kmol/h is held by the distillate. The
// first inside loops, on the start's models, fail far from any column; the
// design spec's row, taking over after the first, ran the distillate to a dry
// bottom stage, and whole solves met the target. Now the distillate stays on
// its start until an inside loop ends at a column, and the column's own loop
// meets the target at the distillate it was read at.
TEST_F(ColumnSolve, TemperatureByANearTotalDistillateMetInOneSolve) {
    const Case c = read("near-total-distillate-by-temperature", host_data_dir());
    expect_distillate_found_in_one_solve(c, "near-total distillate by a stage temperature", 182.3);
}

void ColumnSolve::expect_solved_within(const std::string& name, int bound, bool joint_only) {
    SCOPED_TRACE(name);
    const Case c = read_as_given(host_data_dir() + "/" + name + ".json");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    ASSERT_EQ(out.result.status, 0) << out.result.message;
    if (joint_only) {
        EXPECT_EQ(out.result.trial_solves, 0) << "met by the joint solve";
    }
    EXPECT_LE(out.result.outside_iterations, bound);
    const double loose = 3.0 * c.solver.tolerance;
    host::CheckTolerances tol;
    tol.component_balance = tol.energy_balance = tol.summation = tol.overall = tol.spec = loose;
    tol.equilibrium = std::max(tol.equilibrium, loose);
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
}

// Two-product columns at their own tolerance (1e-4), every inside loop
// converged. In the first, a 47-stage column whose stage-30 temperature is
// held by the distillate, the first step of an outside Broyden run, 21
// tolerances from the answer, nearly doubled the outside error, and the
// run's second step, which updated the identity with that step, left the
// column swinging about its answer for 30 outside iterations (35 in all):
// started afresh at once from the rise, it converges within 10. In the
// second, a 16-stage column whose condenser duty is held by the reflux, such
// a rise came at 90 tolerances, where the run's second step is kept: started
// afresh there it took 11 outside iterations for 8, and learning on from the
// rise its joint solve failed. Each passes the check at a few of its
// tolerances.
TEST_F(ColumnSolve, OutsideBroydenRunStartsAfreshAfterAFailedFirstStepNearTheAnswer) {
    const std::pair<const char*, int> columns[] = {{"stage-temperature-by-distillate-47-stages", 10},
                                                   {"condenser-duty-by-reflux-16-stages", 8}};
    for (const auto& [name, bound] : columns) expect_solved_within(name, bound, true);
}

// Heavies-in-distillate targets whose first free joint loop crawls: the
// Newton step asks the reboiler's stripping factor for a move of hundreds in
// its logarithm, the step cap cuts the common step factor below 0.01, and the
// loop ends where it began with the varied quantity carried far from its
// start (the reflux from 2.39 to 5.6 in a 17-stage column; the distillate
// from 69.3 to about 97 in a 42-stage one). Waiting for three such loops took 13
// and 14 outside iterations; the search begun on the first converges within
// 10. Each passes the check at a few of its tolerances.
TEST_F(ColumnSolve, CrawlingJointStepHandsTheDesignSpecToTheSearchAtOnce) {
    for (const char* name : {"heavies-in-distillate-by-reflux-17-stages", "heavies-in-distillate-by-distillate-42-stages"})
        expect_solved_within(name, 10);
}

// A 23-stage methanol-propanol-water column at its own tolerance (1e-4),
// whose distillate is varied to meet its water fraction. Near its answer the
// direct step of a run started afresh after its forerunner's direct step
// raised the error raised it a little again: restarted every time, every
// step stayed a direct step, the error crept from 17 to 370 tolerances, the
// joint solve failed and six whole solves met the target (35.90 kmol/h).
// Learning on from that second rise, the joint solve meets it in 30 outside
// iterations, at the same distillate. Its state passes the check at three
// tolerances but for the equilibrium, held at ten: the stop test lets a
// component's equilibrium miss by up to 1 % at this tolerance, and this
// state misses by 7.7e-4.
TEST_F(ColumnSolve, OutsideBroydenRunLearnsFromARepeatedRiseOfItsDirectStep) {
    const Case c = read_as_given(host_data_dir() + "/distillate-by-water-fraction-23-stages.json");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    ASSERT_EQ(out.result.status, 0) << out.result.message;
    EXPECT_EQ(out.result.trial_solves, 0) << "met by the joint solve";
    EXPECT_LE(out.result.outside_iterations, 33);
    ASSERT_EQ(out.result.design.size(), 1u);
    const double whole_solves = host::to_internal(c.units.molar_flow, 35.90);
    EXPECT_NEAR(out.result.design[0].found, whole_solves, 5e-3 * whole_solves);
    const double loose = 3.0 * c.solver.tolerance;
    host::CheckTolerances tol;
    tol.component_balance = tol.energy_balance = tol.summation = tol.overall = tol.spec = loose;
    tol.equilibrium = 10.0 * c.solver.tolerance;
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
}

// A distillate purity that its fixed rate nearly decides moves by parts in
// 1e5 over the whole range of the reflux ratio that a design target varies:
// the target is met when its error is within the case's tolerance (1e-4). A
// purity 1e-3 away, which no reflux ratio within the bounds reaches, fails.
TEST_F(ColumnSolve, DesignTargetIsMetToTheAccuracyOfTheSolves) {
    const Case base = host::read_case_file(host_data_dir() + "/purity-insensitive-to-reflux.json");
    ASSERT_EQ(base.solver.tolerance, 1.0e-4);
    const struct {
        double factor;  // on the target a converged sister column reached
        int status;
    } rows[] = {{1.0, 0}, {1.001, -20}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.factor);
        Case c = base;
        c.solver.diagnostic_level = 0;
        c.solver.terminal_level = 0;
        c.design_specifications[0].target.value *= row.factor;
        c.design_specifications[0].lower = 2.0;
        c.design_specifications[0].upper = 2.5;
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        EXPECT_EQ(out.result.status, row.status) << out.result.message;
        ASSERT_EQ(out.result.design.size(), 1u);
        const host::DesignResult& d = out.result.design[0];
        const double error = std::abs(d.achieved - d.target) / d.target;
        if (row.status == 0) EXPECT_LE(error, base.solver.tolerance);
        else EXPECT_GT(error, base.solver.tolerance);
    }
}

// Whole solves that meet a distillate purity the column's own loop leaves
// unmet, each trial's target read from a column converged well below the
// tolerance the target is met within. Octane in a distillate whose fixed rate
// nearly decides it is met at the case's own reflux ratio in one trial: read
// from columns converged to the tolerance itself, it scattered by several
// times that tolerance, and a second trial met it by chance. Hexane and
// heptane at 30 ppm, which fall by decades across a per cent of the
// distillate, are met in half the trials of a step on their relative error
// (16 before).
TEST_F(ColumnSolve, WholeSolvesMeetAPurityInFewTrials) {
    const struct {
        const char* name;
        double tolerance;
        int trials;  // at most
    } rows[] = {{"flat-purity-by-reflux", 1.0e-4, 1}, {"sharp-split-purity-by-distillate", 1.0e-7, 8}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Case c = read(row.name, host_data_dir());
        c.solver.tolerance = row.tolerance;
        // The whole solves themselves (the column's own loop now meets these
        // targets by its search of the varied quantity: see below).
        const host::ColumnResult r =
            host::solve_by_varying(c, [](const Case& t) { return host::solve_case(t).result; });
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_GE(r.trial_solves, 1);
        EXPECT_LE(r.trial_solves, row.trials);
        // The checker's own evaluation of the target, within the case's tolerance.
        host::CheckTolerances tol;
        tol.spec = row.tolerance;
        const host::CheckReport rep = host::check_converged_state(c, r);
        EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
    }
}

// Design targets whose joint step fails loop after loop in the column's own
// loop (a purity that hardly moves with the reflux, one that falls by decades
// across a per cent of distillate, a heavy trace whose distillate rate the
// joint step could not find within its bounds, a light recovery by the reflux
// beside a second design spec, heavies by a reflux that the joint step runs to
// hundreds of times its upper bound) are met by the own loop's one-dimensional
// search of the varied quantity, without whole solves; the answer passes the
// independent check.
TEST_F(ColumnSolve, TheOwnLoopSearchesTheVariedQuantityWhereTheJointStepFails) {
    const struct {
        const char* name;
        double tolerance;
    } rows[] = {{"flat-purity-by-reflux", 1.0e-7},
                {"sharp-split-purity-by-distillate", 1.0e-7},
                {"heavy-trace-by-distillate-two-feeds", 1.0e-7},
                {"heavies-by-reflux-run-past-its-bound", 1.0e-7},
                // Two design specs: the reflux is searched while the
                // distillate's row stays in the joint step.
                {"light-recovery-and-bottoms-trace-by-reflux-and-distillate", 1.0e-7},
                // Two design specs, the joint step running the reflux past its bound.
                {"light-recovery-and-bottoms-trace-reflux-past-its-bound", 1.0e-7}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Case c = read(row.name, host_data_dir());
        c.solver.tolerance = row.tolerance;
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        const host::ColumnResult& r = out.result;
        ASSERT_EQ(r.status, 0) << r.message;
        EXPECT_EQ(r.trial_solves, 0) << "whole solves";
        host::CheckTolerances tol;
        tol.spec = row.tolerance;
        const host::CheckReport rep = host::check_converged_state(c, r);
        EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
        EXPECT_TRUE(rep.bound_violations.empty()) << ::testing::PrintToString(rep.bound_violations);
    }
}

// A heavy trace in the distillate by the distillate rate, its error flat and
// turning near the start (a thousand times below its target, and lower again
// as the distillate falls) before it rises steeply to the answer. The search's
// secant over that flat stretch asks for more than its largest move; run at
// once on the same models, that guess failed, the search ended on other
// models, and whole solves left the distillate on a bound. Only a trial the
// slope put where it asked is run on the same models: the column's own loop
// meets the target, and the answer passes the check.
TEST_F(ColumnSolve, ADesignErrorTurningNearItsStartIsMetInTheOwnLoop) {
    const Case c = read("heavy-trace-by-distillate-turning-near-the-start", host_data_dir());
    const CheckedSolve solved = solve_and_check(c, "heavy trace turning near the start");
    ASSERT_TRUE(solved.converged);
    EXPECT_EQ(solved.out.result.trial_solves, 0) << "whole solves";
}

// A feed's flow and a side stripper's product rate are held fixed by the
// column's own loops and varied by whole solves: the check accepts such a
// design target as the solve meets it, and the solve finds the value that
// reached the target in a column solved without it.
TEST_F(ColumnSolve, TargetsOnQuantitiesTheColumnHoldsFixedAreCheckedAndMet) {
    const struct {
        const char* column;
        const char* vary;
        const char* product;
        std::vector<int> heavies;  // the target's components; none: the product's rate
    } rows[] = {
        {"two-product", "feed", "bottoms", {}},
        {"side-stripper-pumparound", "side product", "side product", {8, 9}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.column);
        Case c = read(row.column);
        c.design_specifications.clear();
        const host::SolveOutcome base = host::solve_case(c);
        ASSERT_TRUE(base.ran) << base.error;
        ASSERT_EQ(base.result.status, 0) << base.result.message;
        host::ColumnSpec t = target(row.heavies.empty() ? host::SpecKind::product_rate : host::SpecKind::mole_fraction,
                                    0.0, row.product, row.heavies);
        t.value = host::evaluate_target(c, base.result, t).actual;
        double* varied = host::varied_slot(c, row.vary)->value;
        const double found = *varied;
        *varied *= 0.85;
        host::DesignSpecification d;
        d.target = t;
        d.vary = row.vary;
        c.design_specifications = {d};
        EXPECT_NO_THROW(host::validate_case(c));
        const CheckedSolve solved = solve_and_check(c, std::string(row.column) + " varying " + row.vary);
        if (!solved.converged) continue;
        ASSERT_EQ(solved.out.result.design.size(), 1u);
        EXPECT_NEAR(solved.out.result.design[0].found, found, 1e-4 * found);
    }
}

// The ends of a solve that does not converge, and their status codes.
TEST_F(ColumnSolve, FailedSolvesGiveTheirStatus) {
    Case c = read("two-product");
    c.solver.max_outside_iterations = 1;
    host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_EQ(out.result.status, -3);
    EXPECT_EQ(out.result.outside_iterations, 1);
    EXPECT_NE(out.result.message.find("iteration limit"), std::string::npos);

    // The engine asks the solve to stop.
    c = read("two-product");
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    engine::request_stop(true);
    host::call_column_solver(m);
    engine::request_stop(false);
    const host::ColumnResult r = host::read_back(c, m, 0.0);
    EXPECT_EQ(r.status, -9998);
    EXPECT_EQ(r.outside_iterations, 1);
}

// A draw rate the library takes for missing (1e35 and above) leaves the draw
// without an inside variable while its target row stays: the design row then
// lies beyond the inside functions. It is left out with a message, and nothing
// is written past FIL (ASan watches).
TEST_F(ColumnSolve, DesignRowsBeyondTheInsideFunctionsAreLeftOut) {
    std::ifstream in(std::string(DUCOL_TEST_DATA_DIR) +
                     "/../../fuzz/reproducers/column_solve/draw-rate-read-as-missing.json");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string huge = "\"rate\": 1e+300";
    ASSERT_NE(text.find(huge), std::string::npos);
    text.replace(text.find(huge), huge.size(), "\"rate\": 50.0");
    Case c = host::parse_case(text);
    c.side_draws.at(0).rate.value = 1e300;  // past the reader, which refuses it
    // The case's validation refuses a draw above the feed; the library is
    // laid out and called past it.
    EXPECT_TRUE(host::solve_case(c).refused);
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    host::call_column_solver(m);
    bool told = false;
    for (const auto& m : engine::messages())
        told = told || (m.number == 2 && !m.lines.empty() &&
                        m.lines[0].find("DESIGN-SPEC ROWS END AT ROW") != std::string::npos);
    EXPECT_TRUE(told);
}

// A column of 200 stages and 10 components once asked for an outside Broyden
// matrix of (13 * 200)^2 words, more than the engine's data area, and the
// engine's exception ended the program. The set is held to 1000 variables
// now, so it runs to a status. (A column that still does not fit is refused
// with a message: PetroleumColumn.ColumnTooLargeForTheDataAreaIsRefused.)
TEST_F(ColumnSolve, AColumnOnceBeyondTheDataAreaRunsToAStatus) {
    Case c = host::read_case_file(std::string(DUCOL_TEST_DATA_DIR) +
                                  "/../../fuzz/reproducers/column_solve/column-beyond-the-data-area.json");
    c.solver.max_outside_iterations = 1;
    c.solver.max_inside_iterations = 1;
    host::SolveOutcome out;
    ASSERT_NO_THROW(out = host::solve_case(c));
    EXPECT_TRUE(out.ran) << out.error;

    // The engine is whole afterwards: a column that fits solves.
    out = host::solve_case(read("two-product"));
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_EQ(out.result.status, 0);
}

// With a reflux ratio of 0 and one vapour-flow estimate the inside functions
// are not a number from the first pass on, and each inside loop of the
// nonlinear solver fails; the outside error still fell below the tolerance,
// and the solve once said it was converged at its iteration limit. The
// nonlinear solver now hands over to the bounded step after two failed
// loops, which finds an inside equation insensitive to every variable and
// stops there: the solve is not converged, and says why.
TEST_F(ColumnSolve, AnInsideErrorThatIsNotANumberIsNotConverged) {
    const Case c = host::read_case_file(std::string(DUCOL_TEST_DATA_DIR) +
                                        "/../../fuzz/reproducers/column_solve/nan-inside-error-at-iteration-limit.json");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_NE(out.result.status, 0) << out.result.message;
    EXPECT_FALSE(out.result.message.empty());
}

// At a loose tolerance the outside loop stops on the change of the models: the
// mean change over all stages and each stage's own change within a few
// tolerances. On these columns the mean alone met 1e-2 while one stage's
// models were still moving, leaving its energy balance 4.5 % and 6 % open;
// now every stage closes its balances to within a few tolerances.
TEST_F(ColumnSolve, AtALooseToleranceEveryStageBalancesWithinAFewTolerances) {
    constexpr double kTolerance = 1.0e-2;
    for (const char* name : {"two-product", "partial-condenser-vapour-distillate"}) {
        SCOPED_TRACE(name);
        Case c = read(name, host_data_dir() + "/loose-tolerance");
        c.solver.tolerance = kTolerance;
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        ASSERT_EQ(out.result.status, 0) << out.result.message;
        const host::CheckReport rep = host::check_converged_state(c, out.result);
        EXPECT_LE(std::abs(rep.energy_balance.value), 3.0 * kTolerance)
            << "stage " << rep.energy_balance.stage;
    }
}

// A column at 30 bar whose first inside loop fails: the refit there weighs a
// vapour of components whose K-values hardly move with temperature, and a
// base K-value slope from that vapour (-4 against -2584 on stage 28) let the
// next inside loop take the stage to 24 K; the solve then stagnated. The
// stage keeps the slope of the initial weights and the column converges.
TEST_F(ColumnSolve, SlopeFlattenedByAFailedInsideLoopIsNotTaken) {
    solve_and_check(read("two-product", host_data_dir() + "/loose-tolerance"),
                    "30-bar two-product column");
}

// A stage whose base K-value slope is 0 keeps its temperature, and its
// models then stop moving whether or not its liquid is at its bubble point:
// the outside error alone once took such a column as converged with one stage
// 16 % off equilibrium. With the K-values at one stage's pressure made flat
// in temperature by the engine, every fit gives that stage a slope of 0 and
// the column keeps it near its start temperature; it must not be reported
// converged, and the message names the stage.
TEST_F(ColumnSolve, ColumnWithAStageOffItsBubblePointIsNotConverged) {
    constexpr std::int64_t kStuck = 6;
    Case c = read("two-product");
    c.solver.max_outside_iterations = 12;
    const host::SolveOutcome free = host::solve_case(c);
    ASSERT_TRUE(free.ran) << free.error;
    ASSERT_EQ(free.result.status, 0) << free.result.message;
    struct FlatK {
        ~FlatK() { engine::set_flat_k_pressure(0.0); }
    } flat;
    engine::set_flat_k_pressure(free.result.stages[kStuck - 1].p);
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_EQ(out.result.status, -3) << out.result.message;
    bool named = false;
    for (const engine::Message& m : engine::messages())
        for (const std::string& line : m.lines)
            named = named || line.find("STAGE " + std::to_string(kStuck) + " IS OFF ITS BUBBLE POINT") !=
                                 std::string::npos;
    EXPECT_TRUE(named);
    // The independent check agrees that the stage is off equilibrium.
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_GT(std::abs(rep.equilibrium.value), 1.0e-2);
    EXPECT_EQ(rep.equilibrium.stage, kStuck);
    // The failure notes the user reads name the stage and its sum too.
    const bool noted = std::any_of(out.result.notes.begin(), out.result.notes.end(), [&](const std::string& n) {
        return n.find("stage " + std::to_string(kStuck) + " is off its bubble point") != std::string::npos &&
               n.find("liquid fractions sum to") != std::string::npos;
    });
    EXPECT_TRUE(noted) << ::testing::PrintToString(out.result.notes);
}

// While a design spec's search holds its varied quantity, the spec's row is
// out of the outside and inside errors, so they can fall below the tolerance
// with the target still far off it. A solve stopped there by its outside
// iteration limit is not converged. The column (a stage temperature held by
// the distillate) met its errors at its twelfth outside iteration with the
// stage 3.7 K below its target, and ended "converged" when the limit was 12.
TEST_F(ColumnSolve, ADesignTargetTheSearchHasNotMetIsNotConvergedAtTheIterationLimit) {
    Case c = read_as_given(host_data_dir() + "/stage-temperature-by-distillate-45-stages.json");
    c.solver.max_outside_iterations = 12;
    const host::ColumnSpec& target = c.design_specifications.front().target;
    const auto met = [&](const host::ColumnResult& r) {
        const host::SpecCheck s = host::evaluate_target(c, r, target);
        return s.evaluated && std::abs(s.relative_error) <= c.solver.tolerance;
    };
    // The column's own solve, past the host's whole solves.
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    host::call_column_solver(m);
    const host::ColumnResult own = host::read_back(c, m, 0.0);
    EXPECT_TRUE(own.status != 0 || met(own))
        << "converged with the target unmet: " << host::evaluate_target(c, own, target).actual;
    // And the whole solve as the user runs it.
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    EXPECT_TRUE(out.result.status != 0 || met(out.result)) << "converged with the target unmet";
}

// The same column as the user runs it. Its distillate starts at 73 kmol/h,
// below the rate (near 75.5) under which the fixed reflux ratio leaves the
// reboiler no duty: no column exists there, and the whole solves that follow
// the own loop's failure found none on their first trial and stopped. The own
// loop passed columns on its way, its search holding the distillate on trial
// values (76.2, then 80 kmol/h); the whole solves start again from the last
// and meet the target near 82.8.
TEST_F(ColumnSolve, WholeSolvesStartAgainFromAColumnTheOwnLoopPassed) {
    Case c = read_as_given(host_data_dir() + "/stage-temperature-by-distillate-45-stages.json");
    c.solver.tolerance = 1.0e-7;
    const auto kmol_h = [&](double v) { return host::from_internal(c.units.molar_flow, v); };
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    host::call_column_solver(m);
    const host::ColumnResult own = host::read_back(c, m, 0.0);
    EXPECT_NE(own.status, 0);
    const std::vector<double> passed = host::varied_at_last_column(c);
    ASSERT_EQ(passed.size(), 1u);
    EXPECT_GT(kmol_h(passed[0]), 75.5);

    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    ASSERT_EQ(out.result.status, 0) << out.result.message;
    EXPECT_GT(out.result.trial_solves, 1);
    ASSERT_EQ(out.result.design.size(), 1u);
    EXPECT_NEAR(kmol_h(out.result.design[0].found), 82.8, 0.5);
    host::CheckTolerances tol;
    tol.spec = c.solver.tolerance;
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));

    // Started again at the first column the own loop passed (76.2 kmol/h),
    // the whole solves stand on the flat part of the stage's temperature
    // (within 0.1 K from 76 to 80 kmol/h), whose slope points down: their
    // step finds no column at any of its cuts. A trial on the upper bound
    // brackets the target.
    Case loose = c;
    loose.solver.tolerance = 1.0e-4;
    const host::ColumnResult r = host::solve_by_varying(
        loose, [](const Case& t) { return host::solve_case(t).result; },
        {host::to_internal(c.units.molar_flow, 76.19)});
    ASSERT_EQ(r.status, 0) << r.message;
    ASSERT_EQ(r.design.size(), 1u);
    EXPECT_NEAR(kmol_h(r.design[0].found), 82.8, 0.5);
}

// An ethanol-water column whose stage liquids lie within the liquids' own
// split (the stand-in's equation of state, every interaction parameter 0),
// its distillate's alcohol met by the reflux ratio: the outside loop wanders
// before its error falls, and held at fixed specifications the column takes
// 36 to 56 outside iterations to a hundredth of the default tolerance. The
// own loop fails, and the whole solves' first trial, at the case's own
// reflux ratio and converged to that hundredth, ran out of the case's 50
// outside iterations at 2.3 times its tolerance and left them nothing to
// step from. With room for their tighter tolerance the trials meet the
// target near the reflux ratio (2.22) at which the column held at fixed
// specifications meets it.
TEST_F(ColumnSolve, WholeSolveTrialsOfASlowColumnConvergeToTheirTighterTolerance) {
    const Case c = read_as_given(host_data_dir() + "/ethanol-water-distillate-alcohol-by-reflux.json");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    ASSERT_EQ(out.result.status, 0) << out.result.message;
    EXPECT_GT(out.result.trial_solves, 1);
    ASSERT_EQ(out.result.design.size(), 1u);
    EXPECT_NEAR(out.result.design[0].found, 2.22, 0.05);
    host::CheckTolerances tol;
    tol.spec = c.solver.tolerance;
    const host::CheckReport rep = host::check_converged_state(c, out.result);
    EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
}

// Solving the same case twice in one process gives the same results bit for
// bit: nothing of the first solve survives into the second.
TEST_F(ColumnSolve, SameSolveTwiceIsBitwiseIdentical) {
    for (const char* name : {"reference/side-draws-30-stages", "side-stripper-pumparound"}) {
        SCOPED_TRACE(name);
        const Case c = read(name);
        host::SolveOutcome a = host::solve_case(c);
        host::SolveOutcome b = host::solve_case(c);
        ASSERT_TRUE(a.ran && b.ran);
        a.result.solve_time = b.result.solve_time = 0;
        EXPECT_EQ(host::results_json(c, a.result), host::results_json(c, b.result));
    }

    // The free-water words of the first solve do not reach the second.
    for (bool every : {false, true}) {
        Case w = read("free-water-decanter");
        w.free_water->every_stage = every;
        host::SolveOutcome first = host::solve_case(w);
        host::SolveOutcome again = host::solve_case(w);
        ASSERT_TRUE(first.ran && again.ran);
        first.result.solve_time = again.result.solve_time = 0;
        EXPECT_EQ(host::results_json(w, first.result), host::results_json(w, again.result)) << every;
    }
}

}  // namespace
}  // namespace ducol::test

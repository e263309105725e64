// Petroleum columns end to end: pseudo-components set up in the engine from
// a case, and columns on them solved and checked independently of the
// solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/thermo/flash.h"
#include "engine/thermo/state.h"
#include "host/block_model.h"
#include "host/case_reader.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/solve.h"
#include "host/varied.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using host::Case;

class PetroleumColumn : public EngineTest {
protected:
    static Case read(const std::string& name) {
        Case c = host::read_case_file(host_data_dir() + "/petroleum/" + name + ".json");
        c.solver.tolerance = 1.0e-7;
        c.solver.diagnostic_level = 0;
        c.solver.terminal_level = 0;
        return c;
    }

    // Solves the case and checks the converged state; returns the result.
    static host::ColumnResult solve_and_check(const Case& c, int outside_bound) {
        const host::SolveOutcome out = host::solve_case(c);
        EXPECT_TRUE(out.ran) << out.error;
        const host::ColumnResult& r = out.result;
        std::cout << c.title << ": status " << r.status << ", " << r.outside_iterations
                  << " outside iterations\n";
        EXPECT_EQ(r.status, 0) << r.message;
        EXPECT_LE(r.outside_iterations, outside_bound);
        const host::CheckReport rep = host::check_converged_state(c, r);
        EXPECT_TRUE(rep.passed(host::CheckTolerances{})) << ::testing::PrintToString(rep.failures({}));
        EXPECT_EQ(rep.specifications.size(), c.specifications.size());
        return r;
    }

    // The stand-in's own flash of the case's furnace feed: at its own
    // temperature and pressure, then at the furnace pressure with `duty`
    // added to its enthalpy.
    static engine::thermo::FlashResult furnace_feed_heated(const Case& c, double duty) {
        namespace th = engine::thermo;
        std::vector<const th::Component*> comps;
        for (const th::Component& k : th::thermo_state().components) comps.push_back(&k);
        const auto f = std::find_if(c.feeds.begin(), c.feeds.end(),
                                    [&](const host::Feed& g) { return g.name == c.furnace->feed; });
        th::FlashInput in;
        in.method = c.method == host::Method::ideal ? engine::Method::ideal : engine::Method::peng_robinson;
        in.water_method = in.method;
        in.comps = comps;
        in.z = f->composition.data();
        in.p = *f->pressure;
        in.t = *f->temperature;
        in.t_given = true;
        in.spec = th::FlashSpec::temperature;
        const th::FlashResult inlet = th::flash(in);
        EXPECT_EQ(inlet.outcome, 0) << inlet.message;
        const double n = host::feed_moles(*f, host::component_molar_masses(c));
        in.p = c.furnace->pressure;
        in.spec = th::FlashSpec::enthalpy;
        in.enthalpy = (1 - inlet.vapour_fraction) * inlet.h_liquid + inlet.vapour_fraction * inlet.h_vapour +
                      duty / n;
        const th::FlashResult out = th::flash(in);
        EXPECT_EQ(out.outcome, 0) << out.message;
        return out;
    }

    // The furnace is a one-stage section linked to the flash zone, fed by
    // the crude alone: its stage is the crude heated by the reported furnace
    // duty and flashed at the furnace pressure, at the furnace temperature
    // when that is the furnace's target.
    static void expect_furnace_stage_is_the_heated_feed(const Case& c, const host::ColumnResult& r) {
        const auto furnace = std::find_if(r.duties.begin(), r.duties.end(),
                                          [](const host::DutyResult& d) { return d.name == "furnace"; });
        ASSERT_NE(furnace, r.duties.end());
        ASSERT_TRUE(r.furnace.has_value());
        const engine::thermo::FlashResult outlet = furnace_feed_heated(c, furnace->value);
        const host::StageResult& fs = *r.furnace;
        EXPECT_NEAR(fs.p, c.furnace->pressure, 1e-9 * c.furnace->pressure);
        EXPECT_NEAR(fs.t, outlet.t, 1e-3);
        EXPECT_NEAR(fs.v / (fs.l + fs.v), outlet.vapour_fraction, 1e-5);
        EXPECT_NEAR(fs.q, furnace->value, 1e-6 * furnace->value);
        for (std::size_t i = 0; i < fs.x.size(); ++i) {
            EXPECT_NEAR(fs.x[i], outlet.x[i], 1e-5) << "x of component " << i + 1;
            EXPECT_NEAR(fs.y[i], outlet.y[i], 1e-5) << "y of component " << i + 1;
        }
        if (c.furnace->temperature) {
            EXPECT_NEAR(fs.t, *c.furnace->temperature, 1e-3);
        }
    }
};

// The case's boiling points (in the file's units) and gravities reach the
// engine in kelvin, a given molar mass is kept, and the constants the engine
// computes with are those of the pseudo-component correlations.
TEST_F(PetroleumColumn, PseudoComponentsReachTheEngineWithTheirConstants) {
    const Case c = read("naphtha-splitter");
    host::set_up_engine(c);
    const auto& comps = engine::thermo::thermo_state().components;
    ASSERT_EQ(comps.size(), c.components.size());
    const std::vector<double> mw = host::component_molar_masses(c);
    for (std::size_t k = 0; k < comps.size(); ++k) {
        const host::CaseComponent& cc = c.components[k];
        const engine::thermo::Component& e = comps[k];
        SCOPED_TRACE(cc.id);
        EXPECT_EQ(e.entry == nullptr, cc.is_pseudo);
        EXPECT_DOUBLE_EQ(mw[k], e.molar_mass);
        if (!cc.is_pseudo) continue;
        const engine::thermo::PseudoConstants p =
            engine::thermo::estimate_pseudo(cc.normal_boiling_point, cc.specific_gravity, cc.molar_mass);
        EXPECT_DOUBLE_EQ(e.tb, cc.normal_boiling_point);
        EXPECT_DOUBLE_EQ(e.tc, p.tc);
        EXPECT_DOUBLE_EQ(e.pc, p.pc);
        EXPECT_DOUBLE_EQ(e.omega, p.omega);
        EXPECT_DOUBLE_EQ(e.molar_mass, p.molar_mass);
        // The normal boiling point is where the vapour pressure is one atmosphere.
        EXPECT_NEAR(engine::thermo::vapour_pressure(e, e.tb).value / 101325.0, 1.0, 1e-6);
        EXPECT_GT(engine::thermo::ideal_gas_cp(e, 500.0).value, 0.0);
    }
    EXPECT_NEAR(c.components[1].normal_boiling_point, 343.15, 1e-9);  // 70 C
    EXPECT_DOUBLE_EQ(comps[4].molar_mass, 125.0);                     // given in the case
}

// A plain column on pseudo-components: total condenser, reboiler, one feed.
TEST_F(PetroleumColumn, PseudoComponentSplitterConvergesToACheckedState) {
    solve_and_check(read("naphtha-splitter"), 15);
}

// A crude column of one section: the crude heated in the furnace enters the
// flash zone, steam strips the bottom, a partial condenser makes a vapour
// distillate, and there is no reboiler. The furnace is heated to a
// temperature, by a duty, or to the vapour its overflash asks for; each
// column converges to a state the checker accepts, the furnace target
// included.
TEST_F(PetroleumColumn, CrudeColumnWithFurnaceConvergesInEveryFurnaceMode) {
    struct Mode {
        const char* name;
        void (*set)(host::Furnace&);
        int outside_bound;
    };
    const Mode modes[] = {
        {"temperature", [](host::Furnace&) {}, 15},
        {"duty", [](host::Furnace& f) { f.temperature.reset(); f.duty = 30.0e6; }, 60},
        {"overflash", [](host::Furnace& f) { f.temperature.reset(); f.overflash = 0.03; }, 15},
    };
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.name);
        Case c = read("crude-furnace-one-section");
        mode.set(*c.furnace);
        const host::ColumnResult r = solve_and_check(c, mode.outside_bound);
        const host::CheckReport rep = host::check_converged_state(c, r);
        ASSERT_TRUE(rep.furnace.has_value());
        EXPECT_TRUE(rep.furnace->evaluated);
        EXPECT_LE(rep.furnace->relative_error, 1.0e-6) << rep.furnace->actual << " against " << rep.furnace->target;
        // The furnace heats the crude: its duty is reported on the feed stage.
        const auto furnace = std::find_if(r.duties.begin(), r.duties.end(),
                                          [](const host::DutyResult& d) { return d.name == "furnace"; });
        ASSERT_NE(furnace, r.duties.end());
        EXPECT_EQ(furnace->stage, 16);
        EXPECT_GT(furnace->value, 0.0);
        expect_furnace_stage_is_the_heated_feed(c, r);
        // The case's own stages keep their numbers: the furnace stage is apart.
        EXPECT_EQ(r.stages.size(), 20u);
    }
}

// The crude column with its furnace heated to an overflash of 2 to 4 %: the
// section above the flash zone carries the liquid that cools the rising
// vapour to the top, some 0.4 of the vapour at the answer. After the first
// outside iteration that liquid is already a good part of the vapour; from
// the overflash alone as the start's liquid it stood at 0.02-0.05 of the
// vapour, a nearly dry state the solve could stay in. Every column converges
// to a checked state.
TEST_F(PetroleumColumn, CrudeColumnOverflashStartsWithTheLiquidThatCoolsTheRisingVapour) {
    for (const double overflash : {0.02, 0.03, 0.035, 0.04}) {
        SCOPED_TRACE(overflash);
        Case c = read("crude-furnace-one-section");
        c.furnace->temperature.reset();
        c.furnace->overflash = overflash;
        Case first = c;
        first.solver.max_outside_iterations = 1;
        const host::SolveOutcome one = host::solve_case(first);
        ASSERT_TRUE(one.ran) << one.error;
        for (int j = 2; j <= 14; ++j) {
            const host::StageResult& s = one.result.stages[static_cast<std::size_t>(j - 1)];
            EXPECT_GT(s.l, 0.2 * s.v) << "stage " << j;
        }
        solve_and_check(c, 15);
    }
}

// The shipped crude column: furnace, bottom steam, two steam-stripped side
// strippers, two pumparounds and free water decanted at the condenser; its
// furnace heated to its temperature, by a duty, or to an overflash (whose
// products above the flash zone are the distillate and both strippers'
// products, the steam's water being decanted).
TEST_F(PetroleumColumn, ShippedCrudeColumnConvergesToACheckedStateInEveryFurnaceMode) {
    struct Mode {
        const char* name;
        void (*set)(host::Furnace&);
    };
    const Mode modes[] = {
        {"temperature", [](host::Furnace&) {}},
        {"duty", [](host::Furnace& f) { f.temperature.reset(); f.duty = 40.0e6; }},
        {"overflash", [](host::Furnace& f) { f.temperature.reset(); f.overflash = 0.03; }},
    };
    // Without the case's temperature estimates the petroleum initialiser
    // builds the first profiles, its furnace flash on the linked stage.
    for (const Mode& mode : modes)
        for (const bool estimates : {true, false}) {
            SCOPED_TRACE(std::string(mode.name) + (estimates ? "" : ", no estimates"));
            Case c = host::read_case_file(examples_dir() + "/petroleum-furnace.json");
            c.solver.tolerance = 1.0e-7;
            c.solver.diagnostic_level = 0;
            c.solver.terminal_level = 0;
            if (!estimates) c.estimates = {};
            mode.set(*c.furnace);
            const host::ColumnResult r = solve_and_check(c, 60);
            const host::CheckReport rep = host::check_converged_state(c, r);
            ASSERT_TRUE(rep.furnace.has_value());
            EXPECT_LE(rep.furnace->relative_error, 1.0e-6);
            expect_furnace_stage_is_the_heated_feed(c, r);
        }
}

// A crude column with three steam-stripped side strippers (kerosene, diesel
// and gas oil) on 25 cuts and 50 main-column stages, from the petroleum
// initialiser's start: it converges to a state the checker accepts, and each
// stripper's product leaves at its rate.
TEST_F(PetroleumColumn, CrudeColumnWithThreeSideStrippersConvergesToACheckedState) {
    const Case c = read("crude-three-strippers");
    const host::ColumnResult r = solve_and_check(c, 40);
    for (const host::SideStripper& s : c.side_strippers) {
        SCOPED_TRACE(s.name);
        const auto p = std::find_if(r.products.begin(), r.products.end(),
                                    [&](const host::ProductResult& q) { return q.name == s.name; });
        ASSERT_NE(p, r.products.end());
        EXPECT_NEAR(p->flow, s.product_rate.value, 1.0e-6 * s.product_rate.value);
    }
}

// Crude columns of 15 cuts with two pumparounds, solved by the nonlinear
// inside solver: its inside loops fail again and again on a profile with a
// cut trapped between the pumparounds, and the bounded step takes over
// after the second failed loop in a row. On one stripper and 40 stages it
// carries the column from there; on three strippers and 60 stages it fails
// in turn (the kerosene stripper's stage 4 run dry) and starts again from
// the solve's start. Each column ends in a state the checker accepts, within
// a bound on the outside iterations that a hand-over waiting for the stall
// test (24 and 31 of them) exceeds.
TEST_F(PetroleumColumn, CrudeColumnWhoseNonlinearInsideLoopsStallConverges) {
    const std::pair<const char*, int> columns[] = {
        {"crude-one-stripper-15-cuts", 16},
        {"crude-three-strippers-15-cuts", 28},
    };
    for (const auto& [name, outside_bound] : columns) {
        SCOPED_TRACE(name);
        solve_and_check(read(name), outside_bound);
    }
}

// A crude column of 44 main-column stages with one stripper and two
// pumparounds, solved by the nonlinear inside solver, takes the whole
// fall-back path of a failing solve: its first two inside loops fail and the
// bounded step takes over; the bounded step stalls and starts again from the
// solve's start; it fails there too, and the nonlinear solver starts once
// more from the start, its hand-over now waiting for the stall test. The
// column converges on that last path to a state the checker accepts. The
// messages of each switch, in order, show the path was taken: without the
// last one the solve would have ended unconverged.
TEST_F(PetroleumColumn, CrudeColumnThatFailsEveryPathButTheLastConverges) {
    Case c = read("crude-one-stripper-44-stages");
    c.solver.terminal_level = 7;  // the driver's switches reach the terminal lines
    solve_and_check(c, 50);
    const char* const switches[] = {
        "THE NONLINEAR SOLVER FAILS: THE BOUNDED STEP GOES ON",
        "THE BOUNDED STEP FAILS: IT STARTS AGAIN FROM THE SOLVE START",
        "THE BOUNDED STEP FAILS AGAIN: THE NONLINEAR SOLVER STARTS AGAIN",
    };
    const std::vector<std::string>& lines = engine::terminal_lines();
    auto from = lines.begin();
    for (const char* sw : switches) {
        SCOPED_TRACE(sw);
        const auto at = std::find_if(from, lines.end(),
                                     [&](const std::string& l) { return l.find(sw) != std::string::npos; });
        ASSERT_NE(at, lines.end());
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.find(sw) != std::string::npos; }),
                  1);
        from = at + 1;
    }
}

// Tall one-stripper crude columns solved by the nonlinear inside solver: the
// bounded step takes over after two failed loops and then wanders down for
// twenty-odd outside iterations, many of its inside loops ending above their
// first error while the outside error still sets new lows. Counted over the
// whole run, the fourth such loop sent the solve back to its start a few
// iterations from its answer (the 68-stage column then took 30-50 outside
// iterations over feeds moved by 1e-10 to 1e-5; the 88-stage one failed on
// some of them). A bounded step making headway keeps its profile: each
// column converges on the bounded step it was handed, to a state the
// checker accepts.
TEST_F(PetroleumColumn, TallCrudeColumnMakingHeadwayIsNotStartedAgain) {
    for (const char* name : {"crude-one-stripper-68-stages-10-cuts", "crude-one-stripper-88-stages-8-cuts"}) {
        SCOPED_TRACE(name);
        Case c = read(name);
        c.solver.terminal_level = 7;  // the driver's switches reach the terminal lines
        solve_and_check(c, 30);
        const std::vector<std::string>& lines = engine::terminal_lines();  // this solve's
        const auto has = [&](const char* sw) {
            return std::any_of(lines.begin(), lines.end(),
                               [&](const std::string& l) { return l.find(sw) != std::string::npos; });
        };
        EXPECT_TRUE(has("THE NONLINEAR SOLVER FAILS: THE BOUNDED STEP GOES ON"));
        EXPECT_FALSE(has("STARTS AGAIN"));
    }
}

// Design targets on the crude column: the kerosene's share of its lightest
// cut held by the distillate rate and by the kerosene stripper's product
// rate, and the residue's rate held by the distillate rate. Each target is the shipped column's own value, each
// varied quantity starts away from it, and the checker evaluates the
// target in the solved column.
TEST_F(PetroleumColumn, DesignTargetsOnTheCrudeColumnConverge) {
    Case base = host::read_case_file(examples_dir() + "/petroleum-furnace.json");
    base.solver.tolerance = 1.0e-7;
    base.solver.diagnostic_level = 0;
    base.solver.terminal_level = 0;
    const host::SolveOutcome first = host::solve_case(base);
    ASSERT_TRUE(first.ran) << first.error;
    ASSERT_EQ(first.result.status, 0) << first.result.message;
    const auto product = [&](const char* name) {
        return *std::find_if(first.result.products.begin(), first.result.products.end(),
                             [&](const host::ProductResult& p) { return p.name == name; });
    };
    const int light = host::component_index(base, "NBP125");
    host::ColumnSpec kerosene_light;
    kerosene_light.name = "kerosene light end";
    kerosene_light.kind = host::SpecKind::mole_fraction;
    kerosene_light.product = "kerosene";
    kerosene_light.components = {light};
    kerosene_light.value = product("kerosene").composition[static_cast<std::size_t>(light - 1)];
    host::ColumnSpec residue;
    residue.name = "residue rate";
    residue.kind = host::SpecKind::product_rate;
    residue.product = "bottoms";
    residue.value = product("bottoms").flow;
    struct Variant {
        host::ColumnSpec target;
        const char* vary;
        double start_factor;  // of the shipped value
    };
    const Variant variants[] = {
        {kerosene_light, "distillate_rate", 0.92},
        {kerosene_light, "kerosene", 0.8},
        {residue, "distillate_rate", 0.92},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.target.name + " varying " + v.vary);
        Case c = base;
        host::DesignSpecification d;
        d.target = v.target;
        d.vary = v.vary;
        c.design_specifications = {d};
        *host::varied_slot(c, v.vary)->value *= v.start_factor;
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        std::cout << v.target.name << " varying " << v.vary << ": status " << out.result.status << ", "
                  << out.result.trial_solves << " trial solves\n";
        ASSERT_EQ(out.result.status, 0) << out.result.message;
        const host::CheckReport rep = host::check_converged_state(c, out.result);
        EXPECT_TRUE(rep.passed(host::CheckTolerances{})) << ::testing::PrintToString(rep.failures({}));
        ASSERT_EQ(rep.specifications.size(), 2u);
        EXPECT_TRUE(rep.specifications[1].evaluated);
    }
}

// The checker counts the furnace's heat: a furnace duty that is not the one
// the solve used breaks the flash zone's energy balance and misses the
// furnace temperature.
TEST_F(PetroleumColumn, CheckerCatchesAWrongFurnaceDuty) {
    const Case c = read("crude-furnace-one-section");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    ASSERT_EQ(out.result.status, 0);
    host::ColumnResult r = out.result;
    for (host::DutyResult& d : r.duties)
        if (d.name == "furnace") d.value *= 1.01;
    const host::CheckReport rep = host::check_converged_state(c, r);
    EXPECT_EQ(rep.energy_balance.stage, 16);
    EXPECT_GT(std::fabs(rep.energy_balance.value), 1.0e-4);
    ASSERT_TRUE(rep.furnace.has_value());
    EXPECT_GT(rep.furnace->actual, rep.furnace->target + 0.1);
    EXPECT_FALSE(rep.passed(host::CheckTolerances{}));
}

// An overflash asks for the products above the flash zone on molar rates:
// without them the furnace cannot be laid out, and the case is refused with
// the reason.
TEST_F(PetroleumColumn, OverflashWithoutMolarProductRatesIsRefused) {
    struct Refusal {
        const char* what;
        void (*change)(Case&);
        const char* message;
    };
    const Refusal refusals[] = {
        {"mass distillate", [](Case& c) { c.specifications[0].basis = host::FlowBasis::mass; },
         "the distillate is a mass rate"},
        {"no distillate", [](Case& c) { c.specifications[0].kind = host::SpecKind::condenser_duty;
                                        c.specifications[0].value = -20.0e6; },
         "needs the distillate rate"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        Case c = read("crude-furnace-one-section");
        c.furnace->temperature.reset();
        c.furnace->overflash = 0.03;
        r.change(c);
        const host::SolveOutcome out = host::solve_case(c);
        EXPECT_FALSE(out.ran);
        EXPECT_NE(out.error.find(r.message), std::string::npos) << out.error;
        EXPECT_EQ(out.error.rfind("furnace: ", 0), 0u) << out.error;
    }
}

// A column whose work arrays do not fit the engine's data area is refused
// with a message naming its size, and nothing is solved (it used to end the
// process with an uncaught exception); the outside Broyden matrix of a
// large column stays within its set, so that a 200-cut, 100-stage crude
// column fits.
TEST_F(PetroleumColumn, ColumnTooLargeForTheDataAreaIsRefused) {
    Case c = read("crude-furnace-one-section");
    for (int k = 0; k < 200; ++k) {
        host::CaseComponent cut;
        cut.id = "X" + std::to_string(k);
        cut.is_pseudo = true;
        cut.normal_boiling_point = 400.0 + 2.0 * k;
        cut.specific_gravity = 0.8;
        c.components.push_back(cut);
    }
    for (host::Feed& f : c.feeds) f.composition.resize(c.components.size(), 0.0);
    c.sections.front().stages = 100;
    c.feeds[0].stage.stage = 80;
    c.feeds[1].stage.stage = 100;
    host::set_up_engine(c);
    EXPECT_NO_THROW(host::build_block_model(c));

    c.sections.front().stages = 2000;
    c.feeds[0].stage.stage = 1600;
    c.feeds[1].stage.stage = 2000;
    const host::SolveOutcome out = host::solve_case(c);
    EXPECT_FALSE(out.ran);
    EXPECT_NE(out.error.find("do not fit the engine's data area"), std::string::npos) << out.error;
}

}  // namespace
}  // namespace ducol::test

// The solver driver on a small two-product column: the set-up, the
// initialisation-only run, the stripping factors of a continuing start, the
// exits of the outside and inside loops with their status codes, and the
// state a solve leaves for the next.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/attached_spec_codes.h"
#include "driver/driver_column.h"
#include "driver/solver_routines.h"
#include "models/stage_model.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using driver::SolverArguments;

// Call counts of the routines behind the table.
struct Calls {
    int spec_rows = 0, side_items = 0, heat = 0, final_items = 0, spoilt = 0;
};
Calls calls;

bool no_spec_rows(const SolverArguments&, I) {
    ++calls.spec_rows;
    return true;
}

// A column laid out again on clean blocks, for a fresh start: for tests
// that loop over cases.
void lay_out_afresh(test::DriverColumn& col) {
    test::clear_library_blocks();
    engine::reset();
    driver::solver_routines().spec_rows = no_spec_rows;
    col.set_up();
    DU_MFRAC5.fresh_start = kTrue;
}

class SolverDriver : public test::EngineTest {
protected:
    test::DriverColumn c;
    driver::SolverRoutines saved_routines{};

    void SetUp() override {
        EngineTest::SetUp();
        calls = Calls{};
        saved_routines = driver::solver_routines();
        driver::solver_routines().spec_rows = no_spec_rows;
        c.set_up();
    }
    void TearDown() override {
        driver::solver_routines() = saved_routines;
        EngineTest::TearDown();
    }
};

// The column converges; its products close the component balances and,
// with the rigorous enthalpies at their converged states, the energy balance.
TEST_F(SolverDriver, TwoProductColumnConverges) {
    c.solve();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_LT(DU_MFRERR.outside_error, DU_MFRAC3.tolerance);
    EXPECT_LT(DU_MFRERR.inside_error, DU_MFRAC3.tolerance);
    const double d = c.v[0], b = c.l[4];
    for (I k = 1; k <= c.nc; ++k) {
        const auto at = [&](const std::vector<double>& m, I j) {
            return m[static_cast<std::size_t>((k - 1) * c.nst + j - 1)];
        };
        EXPECT_NEAR(d * at(c.y, 1) + b * at(c.x, c.nst), c.fc[static_cast<std::size_t>(k - 1)],
                    1e-9)
            << "component " << k;
    }
    double hd = 0.0, hb = 0.0, dh = 0.0;
    I status = 0;
    const std::vector<double> yd = {c.y[0], c.y[5]}, xb = {c.x[4], c.x[9]};
    PPMON_ENTHV(c.t[0], c.p[0], yd.data(), c.nc, c.idx.data(), c.opts.data(), 0, 0, 1, hd, dh,
                status);
    PPMON_ENTHL(c.t[4], c.p[4], xb.data(), c.nc, c.idx.data(), c.opts.data(), 0, 0, 1, hb, dh,
                status);
    const double in = c.uf[2] + c.q[0] + c.q[4], out = d * hd + b * hb;
    EXPECT_NEAR(in, out, 1e-3 * std::fabs(c.q[0]));
    EXPECT_GT(c.t[4], c.t[0]);
    EXPECT_GT(d, 0.3);
    EXPECT_GT(b, 0.3);
}

// The ends of the outside loop and the status each leaves.
struct EndCase {
    const char* name;
    void (*arrange)(test::DriverColumn&);
    I status;
    I outside_iterations;   // 0: not checked
};

bool balance_flag_rows(const SolverArguments&, I) {
    ++calls.spec_rows;
    UU_MFRAC6.balance_not_converged = 1;
    return true;
}
bool unreachable_row(const SolverArguments& a, I) {
    ++calls.spec_rows;
    a.fil[0] += 1.0e6;   // an energy row that no step can close
    return true;
}
bool constant_row(const SolverArguments& a, I) {
    ++calls.spec_rows;
    a.fil[2] = 0.0;      // stage 3's energy row no longer depends on anything
    return true;
}

const EndCase kEnds[] = {
    {"iteration limit", [](test::DriverColumn&) { DU_MFRAC2.outside_limit = 1; }, -3, 1},
    {"no outside iteration allowed", [](test::DriverColumn&) { DU_MFRAC2.outside_limit = 0; },
     -3, 1},
    {"stop request", [](test::DriverColumn&) { engine::request_stop(true); }, -9998, 1},
    {"balances not converged",
     [](test::DriverColumn&) { driver::solver_routines().spec_rows = balance_flag_rows; }, -12,
     0},
    {"inside divergence",
     [](test::DriverColumn&) { driver::solver_routines().spec_rows = unreachable_row; }, -6, 4},
    {"insensitive equation",
     [](test::DriverColumn&) { driver::solver_routines().spec_rows = constant_row; }, -11, 1},
};

TEST_F(SolverDriver, EveryEndOfTheOutsideLoopSetsItsStatus) {
    for (const EndCase& e : kEnds) {
        SCOPED_TRACE(e.name);
        test::clear_library_blocks();
        engine::request_stop(false);
        driver::solver_routines().spec_rows = no_spec_rows;
        test::DriverColumn col;
        col.set_up();
        e.arrange(col);
        col.solve();
        EXPECT_EQ(UU_MFRAC6.column_status, e.status);
        if (e.outside_iterations > 0) {
            EXPECT_EQ(DU_MFRAC1.outside_iteration, e.outside_iterations);
        }
        EXPECT_EQ(engine::open_property_brackets(), 0);
        EXPECT_EQ(engine::property_bracket_errors(), 0);
    }
    engine::request_stop(false);
}

TEST_F(SolverDriver, StopRequestHandsTheStopWordsToTheEngine) {
    engine::request_stop(true);
    c.solve();
    engine::request_stop(false);
    EXPECT_EQ(UU_MFRAC6.column_status, -9998);
    EXPECT_EQ(DMS_MAXWRK.stop_word3, 11);
    EXPECT_EQ(DMS_MAXWRK.stop_word4, 22);
}

TEST_F(SolverDriver, InsensitiveEquationWithinTheEnergyRowsHasNoPosition) {
    driver::solver_routines().spec_rows = constant_row;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -11);
    EXPECT_EQ(UU_MFRAC6.step_status, 0);
}

bool failed_side_item(const SolverArguments& a) {
    ++calls.side_items;
    a.specerr[0] = 1;
    return true;
}
bool no_side_item_rows(const SolverArguments&) {
    ++calls.side_items;
    return true;
}
bool count_heat(const SolverArguments&, I) {
    ++calls.heat;
    return true;
}
bool count_final_items(const SolverArguments&) {
    ++calls.final_items;
    return true;
}

// One side item whose rows come from `rows`; the heat residuals and the
// final values count their calls.
void with_side_item(bool (*rows)(const SolverArguments&)) {
    DU_MFRC10.side_item_count = 1;
    driver::SolverRoutines& r = driver::solver_routines();
    r.side_item_rows = rows;
    r.final_side_item_rows = no_side_item_rows;
    r.connection_heat = count_heat;
    r.final_side_items = count_final_items;
}

// A side item without a value ends the solve at once; the end skips the
// side items.
TEST_F(SolverDriver, SideItemWithoutValueEndsTheSolve) {
    with_side_item(failed_side_item);
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -14);
    EXPECT_EQ(calls.side_items, 1);
    EXPECT_EQ(calls.heat, 0);
    EXPECT_EQ(calls.final_items, 0);
}

// With side items, the end of a converged solve runs the heat residuals in
// mode 2, the final values and the side items once more.
TEST_F(SolverDriver, ConvergedSolveEvaluatesTheSideItemsAtTheEnd) {
    with_side_item(no_side_item_rows);
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(calls.heat, 1);
    EXPECT_EQ(calls.final_items, 1);
    EXPECT_EQ(calls.side_items, calls.spec_rows + 1);
}

// With the library's own routines behind the table (the spec rows
// of this column are none) the column converges to the same products; a
// routine that is not part of the build (here the rating hydraulics, taken
// out of the table) fails the solve with a message.
TEST_F(SolverDriver, LibraryRoutinesSolveTheColumn) {
    driver::solver_routines() = driver::default_solver_routines();
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_NEAR(c.v[0], 0.518, 1e-3);
    EXPECT_TRUE(engine::messages().empty());

    test::clear_library_blocks();
    engine::reset();
    test::DriverColumn rated;
    rated.set_up();
    rated.iw2[17] = 1;
    DU_MFTPSR.first_kind_sections = 1;
    driver::solver_routines().rating_hydraulics = [](const SolverArguments&, I&) {
        return false;
    };
    rated.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -3);
    ASSERT_EQ(engine::messages().size(), 1u);
    EXPECT_EQ(engine::messages()[0].routine.substr(0, 6), "UDL09M");
    EXPECT_NE(joined(engine::messages()[0].lines).find("NOT AVAILABLE"), std::string::npos);
}

// An initialisation-only run without outside iterations returns after the
// pack of the vectors with status 0: no header, no end dumps.
TEST_F(SolverDriver, InitialisationOnlyRunReturnsAfterThePack) {
    DU_MFRC23.initialisation_only = kTrue;
    DU_MFRAC2.init_only_outside_limit = 0;
    TPSR_MFRAC4.terminal = 4;
    TPSR_MFRAC4.solver_driver = 8;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(DU_MFRAC1.outside_iteration, 0);
    EXPECT_EQ(calls.spec_rows, 0);
    const std::string diag = joined(diagnostic_lines());
    EXPECT_EQ(diag.find("iterations:"), std::string::npos);
    EXPECT_NE(diag.find("UDL09M - INITIAL PROFILES"), std::string::npos);
    EXPECT_EQ(diag.find("UDL09M - FINAL PROFILES"), std::string::npos);
    for (I j = 1; j <= c.nst; ++j)
        EXPECT_DOUBLE_EQ(c.xil[static_cast<std::size_t>(j - 1)],
                         std::log(c.s[static_cast<std::size_t>(j - 1)]));
}

TEST_F(SolverDriver, InitialisationOnlyRunWithIterationsWritesItsHeader) {
    DU_MFRC23.initialisation_only = kTrue;
    DU_MFRAC2.init_only_outside_limit = 2;
    TPSR_MFRAC4.terminal = 4;
    c.solve();
    EXPECT_LE(DU_MFRAC1.outside_iteration, 2);
    EXPECT_NE(joined(diagnostic_lines()).find("Initialization iterations:"), std::string::npos);
}

// A continuing start recomputes S = KB V / L. A stage without vapour or
// without liquid gets a factor held in the fresh start's range, and its
// bounds around the held value.
TEST_F(SolverDriver, ContinuingStartHoldsStrippingFactorsOfEmptyStages) {
    DU_MFRC23.initialisation_only = kTrue;
    DU_MFRAC2.init_only_outside_limit = 0;
    c.v[1] = 0.0;   // stage 2: no vapour
    c.l[3] = 0.0;   // stage 4: no liquid
    c.solve();
    EXPECT_DOUBLE_EQ(c.s[1], 1e-5);
    EXPECT_DOUBLE_EQ(c.smin[1], 0.5e-5);
    EXPECT_DOUBLE_EQ(c.smax[1], 2e-5);
    EXPECT_DOUBLE_EQ(c.s[3], 1e5);
    EXPECT_DOUBLE_EQ(c.smax[3], 2e5);
    for (double xv : c.xil) EXPECT_TRUE(std::isfinite(xv));
    EXPECT_DOUBLE_EQ(c.s[2], c.kb[2] * c.v[2] / c.l[2]);
}

// A fresh start whose initialisation ends with a balance of the components:
// the balance moves the compositions after the last pass formed the
// stripping factors, and the solve's first fit gives other base K-values.
// The first inside loop must start from factors of those models: each
// stage's S is its base K-value by the first fit, at its temperature, times
// V / L, whatever the number of passes.
TEST_F(SolverDriver, FreshStartFactorsBelongToTheFirstFit) {
    for (const I passes : {I{0}, I{1}}) {
        SCOPED_TRACE(passes);
        test::DriverColumn col;
        lay_out_afresh(col);
        DU_MFRAC2.extra_init_passes = passes;
        DU_MFRC23.initialisation_only = kTrue;
        DU_MFRAC2.init_only_outside_limit = 0;
        for (I j = 0; j < col.nst; ++j) col.l[j] = col.v[j] = engine::kRmiss;
        col.solve();
        ASSERT_EQ(UU_MFRAC6.column_status, 0);
        for (std::size_t j = 0; j < std::size_t{col.nst}; ++j) {
            const double kb = base_k_value(col.kba[j], col.kbb[j], col.tref[j], col.t[j]);
            EXPECT_NEAR(col.s[j] / (kb * col.v[j] / col.l[j]), 1.0, 1e-12) << "stage " << j + 1;
            EXPECT_DOUBLE_EQ(col.xil[j], std::log(col.s[j]));
        }
    }
}

// Rating inside the loop: a failed return-condition pass puts the entry
// pressures back, reports -3 to the block model and is not tried again.
int rating_calls = 0;
bool failing_rating(const SolverArguments& a, I& status) {
    ++rating_calls;
    for (I j = 0; j < *a.column.nst; ++j) a.column.p[j] *= 1.1;
    status = -1;
    return true;
}

TEST_F(SolverDriver, FailedRatingIsSwitchedOffForTheRestOfTheSolve) {
    c.iw2[17] = 1;
    DU_MFTPSR.first_kind_sections = 1;
    rating_calls = 0;
    driver::SolverRoutines& r = driver::solver_routines();
    r.connection_heat = count_heat;
    r.rating_hydraulics = failing_rating;
    const std::vector<double> entry = c.p;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(rating_calls, 1);
    EXPECT_EQ(DU_MFTPSR.rating_status, -3);
    EXPECT_EQ(c.p, entry);
    EXPECT_EQ(c.psave, entry);
}

// A solve leaves nothing in the driver that changes the next: the same
// solve before and after one that stopped while taking Broyden outside steps
// gives bitwise the same profiles.
TEST_F(SolverDriver, SameSolveTwiceGivesTheSameProfiles) {
    c.solve();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    const I outer = DU_MFRAC1.outside_iteration;
    const test::DriverColumn first = c;

    const auto fresh_column = [](test::DriverColumn& col) {
        test::clear_library_blocks();
        col.set_up();
    };
    test::DriverColumn other;
    fresh_column(other);
    DU_MFRAC3.broyden_switch_level = 1.0;   // Broyden outside steps from the first iteration
    DU_MFRAC2.outside_limit = 2;
    other.solve();
    ASSERT_EQ(UU_MFRAC6.column_status, -3);

    test::DriverColumn again;
    fresh_column(again);
    again.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(DU_MFRAC1.outside_iteration, outer);
    EXPECT_EQ(again.l, first.l);
    EXPECT_EQ(again.v, first.v);
    EXPECT_EQ(again.t, first.t);
    EXPECT_EQ(again.x, first.x);
    EXPECT_EQ(again.y, first.y);
    EXPECT_EQ(again.xol, first.xol);
}

TEST_F(SolverDriver, NonlinearSolverMethodConvergesAndChecksThePassOnRatios) {
    DU_MFRAC2.inside_method = 4;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(DU_MFRC27.limit_code, 0);
    EXPECT_NEAR(c.v[0] + c.l[4], 1.0, 1e-9);
}

// Lines of the diagnostic file that contain `text`.
std::vector<std::string> lines_with(const std::vector<std::string>& lines, const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& l : lines)
        if (l.find(text) != std::string::npos) found.push_back(l);
    return found;
}

// A fresh start without flows: the initialisation driver runs NX + 1 passes
// (each with its own model fit, the solver driver one more), the solver
// driver clips the stripping factors it packed, and the column converges to
// the products of the continuing start.
TEST_F(SolverDriver, FreshStartThroughTheInitialisationPassesConverges) {
    DU_MFRAC5.fresh_start = kTrue;
    DU_MFRAC2.extra_init_passes = 1;
    TPSR_MFRAC4.initial_fit = 6;   // each fit traces its temperatures
    for (I j = 0; j < c.nst; ++j) c.l[j] = c.v[j] = engine::kRmiss;
    c.solve();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(lines_with(diagnostic_lines(), "SMINMF").size(), 3u);
    for (I j = 0; j < c.nst; ++j) {
        EXPECT_DOUBLE_EQ(c.smin[j], 0.001);
        EXPECT_DOUBLE_EQ(c.smax[j], 1000.0);
    }
    EXPECT_NEAR(c.v[0], 0.518, 1e-3);
    EXPECT_NEAR(c.l[4], 0.482, 1e-3);
    EXPECT_EQ(engine::property_iterations(), 1 + DU_MFRAC1.outside_iteration);
}

// The choice of the profile initialiser on a fresh start, seen in the
// initialisers' profile dumps. The product-split initialisers size the
// bottom product from its flow estimate; without one (the reboiler duty is
// given) the walk runs out of components, the initialiser fails with its
// message and the solve ends before any bracket is opened.
struct Dispatch {
    const char* name;
    I method;
    bool last_temperature;   // T of the last stage given
    bool any_temperature;
    I configuration;
    I mode_at_entry;         // word 7 of DU_MFRAC2
    double bottoms;          // mole-basis bottoms flow estimate; 0: none
    const char* initialiser; // null: none is called
    bool fails;              // the initialiser fails and the solve ends
    I bottom_code = 8;       // the first section's bottom spec
};
const Dispatch kDispatch[] = {
    {"flash or profile method, both ends given", 2, true, true, 1, 0, 0, nullptr, false},
    {"both ends given, flows given at the last entry", 2, true, true, 1, 2, 0, "XYMFIN", false},
    {"an end missing, multi-column", 2, false, true, 1, 0, 0.482, "XYMF3", false},
    {"an end missing, multi-column, no bottoms", 2, false, true, 1, 0, 0, "XYMF3", true},
    {"an end missing, petroleum", 2, false, true, 2, 0, 0.482, "XYPFIN", false},
    {"an end missing, petroleum, no bottoms", 2, false, true, 2, 0, 0, "XYPFIN", false},
    {"other method, an end missing", 1, false, true, 1, 0, 0, "XYMF2", false},
    {"other method, no temperature", 1, false, false, 1, 0, 0, "XYPFIN", false},
    // The bottoms flow given and larger than the feed: the petroleum
    // initialiser fails, and its failure ends the solve here too.
    {"other method, no temperature, bottoms over the feed", 1, false, false, 1, 0, 5.0, "XYPFIN",
     true, 1},
};

TEST_F(SolverDriver, FreshStartChoosesItsInitialiser) {
    for (const Dispatch& d : kDispatch) {
        SCOPED_TRACE(d.name);
        test::DriverColumn col;
        lay_out_afresh(col);
        DU_MFRAC2.init_method = d.method;
        DU_MFRAC2.initialisation_mode = d.mode_at_entry;
        DU_MFPETR.configuration = d.configuration;
        TPSR_MFRAC4.initialisers = 8;
        if (d.bottoms > 0.0) {
            rwork(DU_MFRC17.bottoms_targets)(1) = d.bottoms;
            iwork(DU_MFRC17.bottoms_bases)(1) = 2;
        }
        col.iw2[static_cast<std::size_t>(DU_MFRC11.section_bottom_codes - 1)] = d.bottom_code;
        if (!d.last_temperature) col.t[4] = engine::kRmiss;
        if (!d.any_temperature) col.t.assign(col.t.size(), engine::kRmiss);
        col.solve();
        const std::vector<std::string>& diag = diagnostic_lines();
        const std::string called = d.initialiser ? d.initialiser : "";
        for (const std::string name : {"XYMFIN", "XYMF2 ", "XYMF3 ", "XYPFIN"})
            EXPECT_EQ(!lines_with(diag, name).empty(), !d.fails && (called + " ").find(name) == 0)
                << name;
        if (d.fails) {
            EXPECT_EQ(UU_MFRAC6.column_status, -1);
            ASSERT_EQ(engine::messages().size(), 1u);
            EXPECT_EQ(engine::messages()[0].routine.find(called), 0u);
            EXPECT_EQ(DU_MFRAC1.outside_iteration, 0);
            EXPECT_EQ(engine::property_iterations(), 0);
            EXPECT_EQ(engine::open_property_brackets(), 0);
            continue;
        }
        // Whichever initialiser starts it, the column converges to the same
        // products, and every stage ends with a temperature and a liquid
        // that sums to 1.
        EXPECT_EQ(UU_MFRAC6.column_status, 0);
        EXPECT_NEAR(col.v[0], 0.518, 1e-3);
        for (std::size_t j = 0; j < std::size_t{col.nst}; ++j) {
            EXPECT_LT(col.t[j], engine::kRmiss) << j;
            EXPECT_NEAR(col.x[j] + col.x[j + col.nst], 1.0, 1e-6) << j;
        }
    }
}

// A fresh start that follows an earlier solve with free water: the words the
// end of a pass builds XTOP from (the stage-1 liquid components and the
// water dissolved there) still hold the last solve's values. XTOP after the
// product-split initialiser is that initialiser's stage-1 liquid all the same.
TEST_F(SolverDriver, FreshStartTakesTheInitialisersTopLiquid) {
    DU_MFRAC5.fresh_start = kTrue;
    DU_MFRAC2.init_method = 2;
    DU_MFPETR.configuration = 1;
    rwork(DU_MFRC17.bottoms_targets)(1) = 0.482;
    iwork(DU_MFRC17.bottoms_bases)(1) = 2;
    c.t[4] = engine::kRmiss;
    DU_MFRC13.free_water_present = kTrue;
    DU_MFRC14.free_water_position = 1;
    DU_MFRC12.head_solubility_temperature = 310.0;
    DU_MFRC12.dissolved_water = 2.0;
    c.li[c.nst] = 2.0;  // LI(1, 2) of the earlier solve
    c.initialise();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(c.xtop[0], c.x[0]);
    EXPECT_EQ(c.xtop[1], c.x[c.nst]);
    EXPECT_NE(c.xtop[0], 0.5);
}

// The trace of the outside loop: at print level 4 one row per outside
// iteration (iteration counts and the outside error over the tolerance); at
// level 5 the OUTSIDE LOOP lines and the PERTURBATION lines of the Jacobian,
// the first with count 0.
TEST_F(SolverDriver, OutsideLoopTraceLayouts) {
    TPSR_MFRAC4.solver_driver = 4;
    TPSR_MFRAC4.terminal = 4;
    c.solve();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    const std::vector<std::string>& lines = diagnostic_lines();
    ASSERT_EQ(lines_with(lines, "Convergence iterations:").size(), 1u);
    EXPECT_EQ(lines_with(lines, "OL   IL     Err/Tol")[0], "         OL   IL     Err/Tol");
    // Outside iteration 1's row, whatever its inside count.
    const auto rows = lines_with(lines, "          1 ");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].size(), 32u);   // (6X,2I5,3X,G13.5)
    EXPECT_EQ(rows[0].substr(0, 11), "          1");

    test::clear_library_blocks();
    engine::reset();
    driver::solver_routines().spec_rows = no_spec_rows;
    test::DriverColumn col;
    col.set_up();
    TPSR_MFRAC4.solver_driver = 5;
    col.solve();
    const std::vector<std::string>& diag = diagnostic_lines();
    const auto outside = lines_with(diag, "*** OUTSIDE LOOP ***");
    EXPECT_EQ(static_cast<I>(outside.size()), DU_MFRAC1.outside_iteration);
    const auto pert = lines_with(diag, "*** PERTURBATION ***");
    ASSERT_GE(pert.size(), 6u);   // the base pass and one per variable
    EXPECT_EQ(pert[0].substr(0, 35), "          *** PERTURBATION ***    0");
    EXPECT_TRUE(lines_with(diag, "Convergence iterations:").empty());
}

// A failed factorisation of the energy step ends the initialisation at once:
// one pass's fit and no more, no component balances, no solve.
TEST_F(SolverDriver, FailedEnergyFactorisationReturnsAtOnce) {
    DU_MFRAC5.fresh_start = kTrue;
    DU_MFRAC2.extra_init_passes = 2;
    DU_MFRAC1.max_nonzeros = 3;   // the energy step's Jacobian cannot be held
    TPSR_MFRAC4.initial_fit = 6;
    const std::vector<double> xil = c.xil;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -5);
    EXPECT_EQ(lines_with(diagnostic_lines(), "SMINMF").size(), 1u);
    EXPECT_EQ(c.xil, xil);
    EXPECT_EQ(calls.spec_rows, 0);
    EXPECT_EQ(engine::property_iterations(), 0);
}

// The pass-on ratio check at the end of a solve with the nonlinear solver:
// a ratio up to 1 + the zero tolerance passes; the first stage out of range
// is recorded and turns the success into stagnation.
double forced_ratio = 0.0;
bool ratio_of_stage_3(const SolverArguments& a, I) {
    ++calls.spec_rows;
    a.column.rl[2] = forced_ratio;
    a.column.rv[3] = forced_ratio;
    return true;
}

TEST_F(SolverDriver, PassOnRatiosAreCheckedAfterTheNonlinearSolver) {
    const double u = 1.0 + zero_tolerance();
    const struct {
        double ratio;
        I status, limit_code;
    } cases[] = {{u, 0, 0}, {u * (1.0 + 1e-12), -4, -1000003}, {-1e-12, -4, -1000003}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.ratio);
        test::clear_library_blocks();
        engine::reset();
        driver::solver_routines().spec_rows = ratio_of_stage_3;
        forced_ratio = k.ratio;
        test::DriverColumn col;
        col.set_up();
        DU_MFRAC2.inside_method = 4;
        col.solve();
        EXPECT_EQ(UU_MFRAC6.column_status, k.status);
        EXPECT_EQ(DU_MFRC27.limit_code, k.limit_code);
    }
}

// Attached streams whose duty is given with their return temperature (code
// 4) are solved in the form without the duty (code 2) between the
// initialisation and the end of the solve; a stream whose code was 2 from
// the start keeps it, and every way out of the solve gives the block model
// its own codes back.
class RecodedAttachedStreams : public SolverDriver {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        calls = Calls{};
        saved_routines = driver::solver_routines();
        driver::solver_routines().spec_rows = no_spec_rows;
        c.natt = 2;
        c.nol += 2;   // the return-enthalpy parameters of streams solved by temperature
        c.set_up();
        DU_MFRC10.side_item_count = 1;
        const Mfrc11Block& b11 = DU_MFRC11;
        for (I a = 1; a <= 2; ++a) {
            iwork(b11.attached_stages)(a) = 2;
            iwork(DU_MFRC27.recode_flags)(a) = 1;
            iwork(DU_MFRC27.attached_status)(a) = 2;
            code(a) = a == 1 ? 4 : 2;
            c.rw2[static_cast<std::size_t>(b11.attached_temperatures + a - 2)] = 340.0;
            c.iw2[static_cast<std::size_t>(b11.attached_kinds + a - 2)] = 3;
        }
    }
    I& code(I a) { return c.iw2[static_cast<std::size_t>(DU_MFRC11.attached_spec_codes + a - 2)]; }
};

TEST_F(RecodedAttachedStreams, InitialisationRecodesOnlyDutyGivenStreams) {
    c.initialise();
    EXPECT_EQ(code(1), 2);
    EXPECT_EQ(code(2), 2);
    EXPECT_EQ(recoded_attached_stream_count(), 1);
    restore_attached_spec_codes(2, &code(1));
    EXPECT_EQ(code(1), 4);
    EXPECT_EQ(code(2), 2);
}

TEST_F(RecodedAttachedStreams, InitialisationOnlyRunGivesTheCodesBack) {
    DU_MFRC23.initialisation_only = kTrue;
    DU_MFRAC2.init_only_outside_limit = 0;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(code(1), 4);
    EXPECT_EQ(code(2), 2);
    EXPECT_EQ(recoded_attached_stream_count(), 0);
}

TEST_F(RecodedAttachedStreams, SideItemFailureGivesTheCodesBack) {
    with_side_item(failed_side_item);
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -14);
    EXPECT_EQ(code(1), 4);
    EXPECT_EQ(code(2), 2);
}

TEST_F(RecodedAttachedStreams, InsensitiveEquationGivesTheCodesBack) {
    driver::solver_routines().spec_rows = constant_row;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -11);
    EXPECT_EQ(code(1), 4);
    EXPECT_EQ(code(2), 2);
}

// The residual of stage 1's energy row moved by `offset`.
double offset = 0.0;
bool offset_row(const SolverArguments& a, I) {
    ++calls.spec_rows;
    a.fil[0] += offset;
    return true;
}
// A stage-1 energy row pushed away from any solution: the inside step stops
// at the stripping-factor bound of stage 1 in every outside iteration, and
// the fourth repeat of that bound code ends the solve with stagnation. (The
// bounds may widen without limit here: a factor on a bound at its limit is
// held there and stops no step.)
TEST_F(SolverDriver, RepeatedBoundCodeEndsTheSolveWithStagnation) {
    DU_MFRAC3.bound_ratio_limit = 0.0;
    offset = 1.0;
    driver::solver_routines().spec_rows = offset_row;
    c.solve();
    EXPECT_EQ(UU_MFRAC6.column_status, -4);
    EXPECT_EQ(DU_MFRC27.limit_code, -1);
    EXPECT_EQ(UU_MFRAC6.stagnation_count, 4);
}

// The inside step's inverse Jacobian spoilt at the start of the second
// outside iteration (all zero: no step moves anything), when the errors are
// already below the re-perturbation levels. The inside loop fails; the next
// outside iteration must not start from the same inverse, or it fails in
// the same way until the outside limit: it builds a new Jacobian and the
// column converges.
bool spoil_inverse_once(const SolverArguments& a, I) {
    ++calls.spec_rows;
    if (DU_MFRAC1.outside_iteration == 2 && calls.spoilt == 0) {
        calls.spoilt = 1;
        const I nil = DU_MFRAC1.inside_vars;
        for (I k = 0; k < nil * nil; ++k) a.hinv[k] = 0.0;
    }
    return true;
}

TEST_F(SolverDriver, FailedInsideLoopGetsANewJacobianEvenWhenTheErrorsAreSmall) {
    driver::solver_routines().spec_rows = spoil_inverse_once;
    DU_MFRAC3.reperturb_level = 1.0;
    DU_MFRAC2.outside_limit = 12;
    c.solve();
    EXPECT_EQ(calls.spoilt, 1);
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_LT(DU_MFRAC1.outside_iteration, 12);
}


// The point an inside loop hands on (to the refit, the volatility runs and
// the next loop) is the last one whose functions it measured: after the
// solve XIL is the XIL of the last inside pass that was not a Jacobian
// perturbation.
// Perturbation passes after it each move one variable off it. A loop that
// converges, one stopped at the inside limit, and loops failing on a row no
// step can close.
struct Pass {
    std::vector<double> x;
};
std::vector<Pass> passes;
double pushed = 0.0;
bool measuring_row(const SolverArguments& a, I) {
    ++calls.spec_rows;
    a.fil[0] += pushed;
    const auto nil = static_cast<std::size_t>(DU_MFRAC1.inside_vars);
    passes.push_back({std::vector<double>(a.column.xil, a.column.xil + nil)});
    return true;
}


std::size_t moved(const std::vector<double>& a, const std::vector<double>& b) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

struct HandOnCase {
    const char* name;
    double push;
    I inside_limit, outside_limit;   // 0: the column's
    I status;
};

TEST_F(SolverDriver, InsideLoopHandsOnTheLastPointItMeasured) {
    const HandOnCase cases[] = {
        {"converged", 0.0, 0, 0, 0},
        {"inside limit", 0.0, 2, 1, -3},
        {"unreachable row", 1.0e6, 0, 0, -6},
    };
    for (const HandOnCase& k : cases) {
        SCOPED_TRACE(k.name);
        test::clear_library_blocks();
        driver::solver_routines().spec_rows = measuring_row;
        passes.clear();
        pushed = k.push;
        test::DriverColumn col;
        col.set_up();
        if (k.inside_limit > 0) DU_MFRAC2.inside_limit = k.inside_limit;
        if (k.outside_limit > 0) DU_MFRAC2.outside_limit = k.outside_limit;
        col.solve();
        EXPECT_EQ(UU_MFRAC6.column_status, k.status);
        ASSERT_FALSE(passes.empty());
        // The last measured pass: the perturbation passes after it move one
        // variable off it, each the next one (two from the pass before).
        std::size_t base = passes.size() - 1;
        std::size_t i = base;
        while (i > 0 && moved(passes[i - 1].x, passes[i].x) == 2) --i;
        if (i > 0 && moved(passes[i - 1].x, passes[i].x) == 1) base = i - 1;
        for (std::size_t later = base + 1; later < passes.size(); ++later)
            EXPECT_EQ(moved(passes[base].x, passes[later].x), 1u) << "pass " << later;
        const auto nil = static_cast<std::size_t>(DU_MFRAC1.inside_vars);
        ASSERT_EQ(passes[base].x.size(), nil);
        EXPECT_EQ(moved(std::vector<double>(col.xil.begin(), col.xil.begin() + static_cast<std::ptrdiff_t>(nil)),
                        passes[base].x),
                  0u);
    }
    pushed = 0.0;
}

}  // namespace
}  // namespace ducol

// Trays and packings of a case: rating after and inside the solve, sizing to
// a design fraction of flood, the packed-section checks and the case-file
// input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <unistd.h>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "blocks/driver.h"
#include "engine/engine.h"
#include "host/block_model.h"
#include "services/dms.h"
#include "host/case_reader.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/outputs.h"
#include "host/hydraulics.h"
#include "host/result.h"
#include "host/sizing_records.h"
#include "host/solve.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using host::Case;
using host::ColumnResult;

constexpr double kG = 9.80665;

Case example(const std::string& name) {
    Case c = host::read_case_file(examples_dir() + "/" + name + ".json");
    c.solver.tolerance = 1.0e-7;
    c.solver.diagnostic_level = 0;
    c.solver.terminal_level = 0;
    return c;
}

// A solve through the block model, kept for its stage hydraulics.
struct Solved {
    host::BlockModel m;
    ColumnResult r;
};
Solved solve_kept(const Case& c) {
    host::set_up_engine(c);
    Solved s{host::build_block_model(c), {}};
    host::call_column_solver(s.m);
    s.r = host::read_back(c, s.m, 0.0);
    host::rate_and_size(c, s.m, s.r);
    return s;
}

// Stage j's value of the rating service's k-th input (1 ML, 2 MV, 3 QL, 4 QV,
// 5 RHOL, 6 RHOV, 7 MUL, 8 MUV, 9 SIGMA) as the stage hydraulics left it.
double stage_input(const host::BlockModel& m, int k, int j) {
    return m.rw2[static_cast<std::size_t>(DU_MFTPSR.section_data[k + 1] - 1 + j - 1)];
}

double max_flood(const host::InternalsResult& s) {
    double f = 0;
    for (const auto& st : s.stages) f = std::max(f, st.flood_fraction);
    return f;
}

class Hydraulics : public EngineTest {};

// A sieve tray of the debutaniser against a hand calculation from the
// published correlations, in their customary units where they were
// published so: Fair's flooding chart as fitted by Lygeros and Magoulas
// (C_SB = 0.0105 + 8.127e-4 TS^0.755 exp(-1.463 F_LV^0.842), TS in mm,
// Perry's 7th ed. p. 14-27), the orifice equation for the dry tray, the
// Francis weir crest in its customary form 0.48 in (gpm/in)^(2/3), the
// residual head 6 sigma / (rho_L g d_h) and the apron loss 0.03 (gpm / 100
// A_da)^2 in (Seader and Henley, Separation Process Principles, ch. 6), a
// froth of half the clear liquid's density in the downcomer. A tray of two
// passes splits its liquid in two equal streams, each over a weir as long as
// the side weir and down a downcomer of the given 12 % of the tower; the
// downcomers a tray's liquid leaves by then take 24 %, those it comes from
// as much again.
TEST_F(Hydraulics, RatedSieveTrayAgreesWithAHandCalculation) {
    for (const int passes : {1, 2}) {
        SCOPED_TRACE(passes);
        engine::reset();
        Case c = example("sieve-tray-debutaniser");
        c.internals.sections[0].trays->passes = passes;
        const double diameter = passes == 1 ? 0.9 : 1.0;
        c.internals.sections[0].diameter = diameter;
        const Solved s = solve_kept(c);
        ASSERT_EQ(s.r.status, 0) << s.r.message;
        ASSERT_EQ(s.r.internals.size(), 1u);
        const host::InternalsResult& sec = s.r.internals[0];
        ASSERT_EQ(sec.first_stage, 2);
        ASSERT_EQ(sec.stages.size(), 18u);

        for (int j : {2, 10, 19}) {
            SCOPED_TRACE(j);
            const double ml = stage_input(s.m, 1, j), mv = stage_input(s.m, 2, j);
            double ql = stage_input(s.m, 3, j);
            const double qv = stage_input(s.m, 4, j);
            const double rl = stage_input(s.m, 5, j), rv = stage_input(s.m, 6, j);
            const double sigma = stage_input(s.m, 9, j);
            ASSERT_GT(rl, rv);

            // The example's tray: D = 0.9 m (two passes: 1 m), 0.6 m spacing, A_d/A = 0.12,
            // A_h/A_a = 0.10, 5 mm holes, C0 0.75, 50 mm weir, 38 mm clearance.
            const double area = std::numbers::pi * diameter * diameter / 4.0;
            const double ad = 0.12 * area, an = area - passes * ad, aa = area - 2.0 * passes * ad, ah = 0.10 * aa;
            // Weir: the chord of the segment of 12 % of the circle; Sinnott's
            // chart (Coulson & Richardson vol. 6, fig. 11.31) reads l_w/D = 0.77.
            double theta = 2.0;
            for (int i = 0; i < 50; ++i)
                theta -= (theta - std::sin(theta) - 2.0 * std::numbers::pi * 0.12) / (1.0 - std::cos(theta));
            const double lw = diameter * std::sin(theta / 2.0);
            EXPECT_NEAR(lw / diameter, 0.77, 0.01);

            const double flv = std::clamp(ml / mv * std::sqrt(rv / rl), 0.01, 1.0);
            const double csb = (0.0105 + 8.127e-4 * std::pow(600.0, 0.755) * std::exp(-1.463 * std::pow(flv, 0.842))) *
                               std::pow(sigma / 0.020, 0.2);
            const double flood = (qv / an) / (csb * std::sqrt((rl - rv) / rv));

            const double inch = 0.0254, gpm = 3.785411784e-3 / 60.0;
            ql /= passes;   // one pass's liquid
            const double dry = std::pow(qv / ah / 0.75, 2) * rv / (2.0 * kG * rl);
            const double crest = 0.48 * std::pow((ql / gpm) / (lw / inch), 2.0 / 3.0) * inch;
            const double residual = 6.0 * sigma / (rl * kG * 0.005);
            const double head = dry + 0.05 + crest + residual;
            const double drop = rl * kG * head;
            const double apron_area = std::min(ad, lw * 0.038) / (0.3048 * 0.3048);   // ft2
            const double apron = 0.03 * std::pow((ql / gpm) / (100.0 * apron_area), 2) * inch;
            const double backup = (head + 0.05 + crest + apron) / 0.5 / (0.6 + 0.05);

            const host::StageRatingResult& st = sec.stages[static_cast<std::size_t>(j - 2)];
            EXPECT_NEAR(st.flood_fraction, flood, 1e-9 * flood);
            EXPECT_NEAR(st.pressure_drop, drop, 2e-3 * drop);
            EXPECT_NEAR(st.downcomer_backup, backup, 2e-3 * backup);
            // The dry head alone, from the rated drop less the liquid heads.
            EXPECT_NEAR(st.pressure_drop / (rl * kG) - 0.05 - crest - residual, dry, 2e-3 * head);
            EXPECT_GT(flood, 0.2);
            EXPECT_LT(flood, 1.0);
        }
    }
}

// Rating inside the solve: every stage below the top tray lies one rated
// drop under the stage above it (the reboiler under the bottom tray), so the
// profile is no longer the case's, and the column converges to a state the
// independent checker passes.
TEST_F(Hydraulics, RatingInsideTheSolveSetsThePressuresAndConverges) {
    const Case c = example("sieve-tray-debutaniser");
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    const ColumnResult& r = out.result;
    ASSERT_EQ(r.status, 0) << r.message;
    const std::vector<double> given = host::stage_pressures(c);
    ASSERT_EQ(r.internals.size(), 1u);
    double moved = 0;
    for (const host::StageRatingResult& st : r.internals[0].stages) {
        const auto j = static_cast<std::size_t>(st.stage);   // the stage below, index j
        EXPECT_NEAR(r.stages[j].p - r.stages[j - 1].p, st.pressure_drop, 1e-6 * st.pressure_drop) << j;
        moved = std::max(moved, std::fabs(r.stages[j].p - given[j]));
    }
    EXPECT_EQ(r.stages[1].p, given[1]);   // the top tray keeps its pressure
    EXPECT_GT(moved, 1000.0);             // Pa: the trays drop less than the case's 1 kPa a stage
    const host::CheckTolerances tol;
    const host::CheckReport rep = host::check_converged_state(c, r);
    EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));

    // Rated after the solve, the same column keeps the case's pressures.
    Case after = c;
    after.internals.rating = host::RatingMode::after_solve;
    const host::SolveOutcome kept = host::solve_case(after);
    ASSERT_TRUE(kept.ran);
    ASSERT_EQ(kept.result.status, 0);
    for (std::size_t j = 0; j < given.size(); ++j) EXPECT_DOUBLE_EQ(kept.result.stages[j].p, given[j]);
}

// The report file of a column with trays or packing holds the hydraulic
// parameters and each section's rating page (its rows in the report's units),
// a sized tray section's sizing page with the diameter found, the results
// summary the hydraulics records, the plot file the tray and packing plots.
// A packed bed sized to its design fraction is rated at the diameter its
// most loaded stage needs, and its page says so.
TEST_F(Hydraulics, ReportAndPlotsShowTheRatedSections) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ducol_internals_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Expect { const char* example; const char* plot; int passes; bool size_trays; const char* page; };
    const char* rating = "**** RATING PROFILES ****";
    for (const Expect e :
         {Expect{"sieve-tray-debutaniser", "TITLE Tray hydraulics", 1, false, rating},
          Expect{"sieve-tray-debutaniser", "TITLE Tray hydraulics", 2, false,
                 "**** RATING PROFILES FOR PANEL A AND SIDE DC ****"},
          Expect{"valve-tray-depropaniser", "TITLE Tray hydraulics", 1, true, rating},
          Expect{"packed-column-sized", "TITLE Packing hydraulics", 1, false,
                 "**** RATING PROFILES AT MAXIMUM COLUMN DIAMETER ****"}}) {
        SCOPED_TRACE(std::string(e.example) + " " + std::to_string(e.passes));
        engine::reset();
        Case c = example(e.example);
        if (c.internals.sections[0].trays) c.internals.sections[0].trays->passes = e.passes;
        if (e.size_trays) c.internals.sections[0].diameter.reset();
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran);
        ASSERT_EQ(out.result.status, 0);
        std::ostringstream note;
        const host::SolvedOutputs o = host::write_solved_outputs(c, out.result, dir.string(), e.example, note);
        const std::string rep = file_text(o.report);
        EXPECT_NE(rep.find("***** HYDRAULIC PARAMETERS *****"), std::string::npos);
        // A tray of two passes is drawn, its panels named, and rated panel by panel.
        const std::size_t page = rep.find(e.page);
        ASSERT_NE(page, std::string::npos);
        EXPECT_EQ(rep.find(rating) == std::string::npos, e.passes == 2 || !c.internals.sections[0].trays);
        EXPECT_EQ(rep.find("TWO-PASS TRAY") != std::string::npos, e.passes == 2);
        // Only a sized tray section has a sizing page; its rows give the
        // diameter found, in metres (the case is metric).
        const std::size_t sizing = rep.find("**** SIZING PROFILES ****");
        ASSERT_EQ(sizing != std::string::npos, e.size_trays);
        if (e.size_trays) {
            const host::InternalsResult& s = out.result.internals[0];
            ASSERT_TRUE(s.sized);
            char head[16];
            std::snprintf(head, sizeof head, "\n%11d ", s.first_stage);
            const std::size_t row = rep.find(head, sizing);
            ASSERT_NE(row, std::string::npos);
            std::istringstream fields(rep.substr(row, rep.find('\n', row + 1) - row));
            double stage = 0, diameter = 0;
            fields >> stage >> diameter;
            EXPECT_NEAR(diameter, s.diameter, 1e-4 * s.diameter);
        }
        // The first rated stage's row: its flood fraction (after the height
        // from the bed's top on a packing's row) and its pressure drop in bar
        // (the case is metric), last on a tray's row.
        const host::InternalsResult& s = out.result.internals[0];
        char head[16];
        std::snprintf(head, sizeof head, "\n%4d ", s.first_stage);
        const std::size_t row = rep.find(head, page);
        ASSERT_NE(row, std::string::npos);
        std::istringstream fields(rep.substr(row, rep.find('\n', row + 1) - row));
        std::vector<double> v;
        for (double x = 0; fields >> x;) v.push_back(x);
        ASSERT_GE(v.size(), 3u);
        EXPECT_NEAR(v[s.packed ? 2 : 1], s.stages[0].flood_fraction, 1e-4);
        const double drop = s.packed ? v[3] : v.back();
        EXPECT_NEAR(drop, s.stages[0].pressure_drop * 1e-5, 1e-3 * drop);
        // The hydraulics records of the results summary: one value a stage
        // of the section (the last section's block is the last one written).
        const auto hydraulics = engine::find_summary_block("TRAY_HYD");
        ASSERT_TRUE(hydraulics.has_value());
        EXPECT_EQ(hydraulics->reals().size(), out.result.internals.back().stages.size());
        EXPECT_NE(file_text(o.plots).find(e.plot), std::string::npos);
        EXPECT_NE(file_text(o.plots).find("TITLE Stage pressure drop"), std::string::npos);
    }
    std::filesystem::remove_all(dir);
}

// The sizing-rating records of a column with a sized sieve-tray section on
// stages 2-3 and a rated packed bed on stages 4-5, against values worked by
// hand from the rated stages.
TEST_F(Hydraulics, SizingRatingRecordsCarryTheRatedSections) {
    DMS_SUMGLB.next_set = 1;
    DMS_SUMGLB.next_link = 1;
    Case c;
    host::InternalsSection trays;
    trays.first_stage = 2;
    trays.last_stage = 3;
    trays.trays = host::TrayInput{};   // sieve, 0.6096 m spacing, 0.0508 m weir, 10 % downcomers
    host::InternalsSection bed;
    bed.first_stage = 4;
    bed.last_stage = 5;
    bed.packing = host::PackingInput{};
    bed.packing->type = 1;             // Berl saddles
    bed.diameter = 0.8;
    c.internals.sections = {trays, bed};

    ColumnResult r;
    r.stages.resize(5);
    r.stage_hydraulics.assign(13, std::vector<double>(5, 1.0));
    r.stage_hydraulics[4] = {0.0, 0.002, 0.003, 0.004, 0.005};   // liquid volume flow, m3/s
    host::InternalsResult t;
    t.first_stage = 2;
    t.last_stage = 3;
    t.diameter = 1.2;
    t.sized = true;
    t.stages = {{2, 0.60, 700.0, 0.40, 0.0}, {3, 0.75, 750.0, 0.35, 0.0}};
    host::InternalsResult p;
    p.packed = true;
    p.first_stage = 4;
    p.last_stage = 5;
    p.diameter = 0.8;
    p.height = 2.0;
    p.stages = {{4, 0.50, 200.0, 0.0, 200.0}, {5, 0.55, 220.0, 0.0, 220.0}};
    r.internals = {t, p};
    host::write_sizing_rating_summary(c, r, 7);

    const double miss = engine::kRmiss;
    const double area = std::numbers::pi * 1.2 * 1.2 / 4.0, downcomer = 0.1 * area;
    // The weir: the chord of the segment of 10 % of the circle.
    double theta = 2.0;
    for (int i = 0; i < 50; ++i)
        theta -= (theta - std::sin(theta) - 2.0 * std::numbers::pi * 0.10) / (1.0 - std::cos(theta));
    const double weir = 1.2 * std::sin(theta / 2.0), path = 1.2 * std::cos(theta / 2.0);

    // Tray rating: the largest flood fraction on stage 3, the largest backup
    // (0.40 of 0.6096 + 0.0508 m) on stage 2, the fastest downcomer on stage 3.
    const auto tr = engine::find_summary_block("TR_RES");
    ASSERT_TRUE(tr.has_value());
    EXPECT_EQ(tr->integers(), (std::vector<std::int64_t>{2, 3, 3, 2, 3}));
    const std::vector<double> want = {1.2,  miss, 0.75, miss, 0.40 * 0.6604, 0.40, miss, 0.003 / downcomer,
                                      miss, 1450.0};
    const std::vector<double> got = tr->reals();
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_NEAR(got[k], want[k], 1e-12 * std::fabs(want[k])) << k;
    EXPECT_EQ(engine::find_summary_block("TR_INP")->reals(), (std::vector<double>{1.2, 0.6096, 0.0508}));

    // Tray sizing: one pass, its diameter, flood fraction, downcomer velocity,
    // weir and flow path.
    const auto ts = engine::find_summary_block("TS_RES");
    ASSERT_TRUE(ts.has_value());
    EXPECT_EQ(ts->integers(), (std::vector<std::int64_t>{2, 3, 1}));
    const std::vector<double> sized = ts->reals();
    ASSERT_EQ(sized.size(), 13u);
    EXPECT_EQ(sized[0], 1.2);
    EXPECT_EQ(sized[1], 0.75);
    EXPECT_NEAR(sized[2], 0.003 / downcomer, 1e-12);
    EXPECT_NEAR(sized[3], weir, 1e-9);
    EXPECT_NEAR(sized[4], path, 1e-9);
    // Per stage: diameter, total, active and downcomer areas.
    std::vector<engine::SummaryRecord> profile;
    for (const auto& rec : engine::summary_records())
        if (rec.kind == engine::SummaryRecord::Kind::data && rec.key == "TSPR_1") profile.push_back(rec);
    ASSERT_EQ(profile.size(), 4u);
    EXPECT_NEAR(profile[2].reals()[0], 0.8 * area, 1e-12);
    EXPECT_NEAR(profile[3].reals()[1], downcomer, 1e-12);

    // The bed is rated, not sized: no packing-sizing records.
    EXPECT_FALSE(engine::find_summary_block("PS_RES").has_value());
    const auto pr = engine::find_summary_block("PR_RES");
    ASSERT_TRUE(pr.has_value());
    const std::vector<double> bed_values = pr->reals();
    ASSERT_EQ(bed_values.size(), 12u);
    EXPECT_EQ(bed_values[5], 0.8);            // diameter
    EXPECT_EQ(bed_values[6], 0.55);           // largest flood fraction
    EXPECT_EQ(bed_values[8], 420.0);          // the bed's pressure drop
    EXPECT_EQ(bed_values[9], 210.0);          // per metre of its 2 m
    const auto pin = engine::find_summary_block("PR_INP");
    EXPECT_EQ(pin->reals(), (std::vector<double>{0.8, 2.0, 1.0}));
    EXPECT_TRUE(engine::summary_errors().empty());

    // Two passes: each pass's downcomer takes half the liquid, the active
    // area loses four downcomers, and panel B repeats panel A.
    engine::reset();
    DMS_SUMGLB.next_set = 1;
    DMS_SUMGLB.next_link = 1;
    c.internals.sections[0].trays->passes = 2;
    host::write_sizing_rating_summary(c, r, 7);
    // The limiting stages now name their panel and downcomer: no missing
    // reals in their place, so the downcomer velocity is the fifth real.
    EXPECT_NEAR(engine::find_summary_block("TR_RES")->reals()[4], 0.003 / 2.0 / downcomer, 1e-12);
    EXPECT_EQ(engine::find_summary_block("TS_RES")->reals()[4], miss);   // no single flow path
    std::vector<std::vector<double>> panel_a, panel_b, areas;
    for (const auto& rec : engine::summary_records()) {
        if (rec.kind != engine::SummaryRecord::Kind::data) continue;
        if (rec.key == "TRPR_1") panel_a.push_back(rec.reals());
        if (rec.key == "TRPB_1") panel_b.push_back(rec.reals());
        if (rec.key == "TSPR_1") areas.push_back(rec.reals());
    }
    ASSERT_EQ(panel_b.size(), 6u);
    EXPECT_EQ(panel_b[0], (std::vector<double>{0.60, 0.75}));   // flood fractions
    EXPECT_EQ(panel_b[0], panel_a[0]);
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_NEAR(areas[2][0], 0.6 * area, 1e-12);
    EXPECT_TRUE(engine::summary_errors().empty());
}

// A section sized to its design fraction of flood, given the diameter found
// and rated again on a new solve, floods at the design fraction.
struct SizingCase {
    const char* example;
    std::size_t section;
    bool inside;
};
class Sizing : public EngineTest, public ::testing::WithParamInterface<SizingCase> {};

TEST_P(Sizing, SizedDiameterRatesAtTheDesignFraction) {
    const SizingCase& sc = GetParam();
    Case c = example(sc.example);
    c.internals.rating = sc.inside ? host::RatingMode::inside_solve : host::RatingMode::after_solve;
    host::InternalsSection& sec = c.internals.sections[sc.section];
    sec.diameter.reset();
    sec.design_flood_fraction = 0.72;
    const host::SolveOutcome sized = host::solve_case(c);
    ASSERT_TRUE(sized.ran) << sized.error;
    ASSERT_EQ(sized.result.status, 0) << sized.result.message;
    const host::InternalsResult& found = sized.result.internals[sc.section];
    EXPECT_TRUE(found.sized);
    EXPECT_GT(found.diameter, 0.2);
    EXPECT_LT(found.diameter, 5.0);

    Case again = c;
    again.internals.sections[sc.section].diameter = found.diameter;
    const host::SolveOutcome rated = host::solve_case(again);
    ASSERT_TRUE(rated.ran);
    ASSERT_EQ(rated.result.status, 0);
    const host::InternalsResult& r = rated.result.internals[sc.section];
    EXPECT_FALSE(r.sized);
    // Inside the solve the sized diameter's drops move the pressures once
    // more, which moves the flood fraction a little.
    EXPECT_NEAR(max_flood(r), 0.72, sc.inside ? 1e-2 : 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Sections, Sizing,
                         ::testing::Values(SizingCase{"packed-column-sized", 0, false},
                                           SizingCase{"packed-column-sized", 1, false},
                                           SizingCase{"valve-tray-depropaniser", 1, false},
                                           SizingCase{"sieve-tray-debutaniser", 0, true}));

// A bed of the worked example's packing (25 mm ceramic Berl saddles, whose
// constants the data bank completes from the packing's name, material and
// size) at the example's gas and liquid loads: Stichlmair, Bravo and Fair
// (Gas Sep. Purif. 3 (1989) 19-28) give 540 Pa/m and a flood gas velocity
// of 0.639 m/s at u_G = 0.4 m/s, u_L = 5e-3 m/s, rho_G = 5, rho_L = 1200
// kg/m3, mu_G = 5e-5 Pa s.
TEST_F(Hydraulics, PackedBedMatchesThePublishedWorkedExample) {
    Case c = example("packed-column-sized");
    c.internals.sections.resize(1);
    host::InternalsSection& bed = c.internals.sections[0];
    bed.diameter = 1.0;
    bed.packing->hetp = 0.5;
    host::set_up_engine(c);
    host::BlockModel m = host::build_block_model(c);
    const double area = std::numbers::pi / 4.0;
    const auto put = [&](int k, int j, double v) {
        m.rw2[static_cast<std::size_t>(DU_MFTPSR.section_data[k + 1] - 1 + j - 1)] = v;
    };
    for (int j = 1; j <= 16; ++j) {
        const double values[] = {5e-3 * area * 1200.0, 0.4 * area * 5.0, 5e-3 * area, 0.4 * area, 1200.0, 5.0,
                                 1e-3, 5e-5, 0.03};
        for (int k = 1; k <= 9; ++k) put(k, j, values[k - 1]);
        put(10, j, (values[0] / values[1]) * std::sqrt(5.0 / 1200.0));
        put(11, j, 0.4 * area * std::sqrt(5.0 / 1195.0));
    }
    ColumnResult r;
    host::rate_and_size(c, m, r);
    ASSERT_EQ(r.internals.size(), 1u);
    for (const host::StageRatingResult& st : r.internals[0].stages) {
        EXPECT_NEAR(st.drop_per_height, 540.0, 0.5);
        EXPECT_NEAR(st.pressure_drop, st.drop_per_height * 0.5, 1e-9);
        EXPECT_NEAR(st.flood_fraction, 0.4 / 0.639, 2e-3);
    }
}

// A section's efficiency reaches the solve: the column converges with y =
// E K x on the section's stages (the checker's equilibrium test) and
// separates less than at full efficiency. A packed section whose rated drops
// set the pressures keeps efficiency 1, with the packing-efficiency warning.
struct EfficiencyCase {
    const char* example;
    bool inside;
    bool ignored;
};
class Efficiency : public EngineTest, public ::testing::WithParamInterface<EfficiencyCase> {};

TEST_P(Efficiency, ReachesTheSolveOrIsIgnoredWithItsWarning) {
    const EfficiencyCase& ec = GetParam();
    Case c = example(ec.example);
    c.internals.rating = ec.inside ? host::RatingMode::inside_solve : host::RatingMode::after_solve;
    const host::SolveOutcome full = host::solve_case(c);
    ASSERT_TRUE(full.ran) << full.error;
    ASSERT_EQ(full.result.status, 0) << full.result.message;
    c.internals.sections[0].efficiency = 0.6;
    const host::SolveOutcome out = host::solve_case(c);
    ASSERT_TRUE(out.ran) << out.error;
    const ColumnResult& r = out.result;
    ASSERT_EQ(r.status, 0) << r.message;
    const host::CheckTolerances tol;
    const host::CheckReport rep = host::check_converged_state(c, r);
    EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
    const std::string warning = "EFFICIENCY FOR SOME STAGES IS IGNORED BECAUSE PACKING SIZING/RATING";
    const bool warned = std::any_of(r.notes.begin(), r.notes.end(),
                                    [&](const std::string& n) { return n.find(warning) != std::string::npos; });
    EXPECT_EQ(warned, ec.ignored) << ::testing::PrintToString(r.notes);
    // The section's top stage: the same temperature when the efficiency is
    // ignored; when it acts, its vapour holds E = 0.6 of its equilibrium
    // fractions, so sum(K x) = 1 / E: the stage runs above its liquid's
    // bubble point, hotter.
    const auto top = static_cast<std::size_t>(r.internals[0].first_stage - 1);
    const double t_full = full.result.stages[top].t, t = r.stages[top].t;
    if (ec.ignored) EXPECT_NEAR(t, t_full, 1e-6);
    else EXPECT_GT(t, t_full + 0.5);
}

INSTANTIATE_TEST_SUITE_P(Sections, Efficiency,
                         ::testing::Values(EfficiencyCase{"valve-tray-depropaniser", false, false},
                                           EfficiencyCase{"packed-column-sized", false, false},
                                           EfficiencyCase{"packed-column-sized", true, true}));

// Each fault of a packed section's input gives the packed-section checks'
// message: an error refuses the case, a warning becomes a note.
struct PackedInput {
    const char* what;
    const char* packing;     // the section's "packing" object
    int first, last;
    const char* message;
    bool refused;
};
class PackedChecks : public EngineTest, public ::testing::WithParamInterface<PackedInput> {};

TEST_P(PackedChecks, GiveTheirMessages) {
    const PackedInput& in = GetParam();
    std::string text = file_text(examples_dir() + "/packed-column-sized.json");
    const std::string::size_type at = text.find("\"internals\"");
    const std::string::size_type end = text.find("\"solver\"");
    text = text.substr(0, at) + "\"internals\": {\"sections\": [{\"name\": \"bed\", \"first_stage\": " +
           std::to_string(in.first) + ", \"last_stage\": " + std::to_string(in.last) +
           ", \"diameter\": 1.0, \"packing\": " + in.packing + "}]},\n  " + text.substr(end);
    const Case c = host::parse_case(text);
    host::set_up_engine(c);
    try {
        const host::BlockModel m = host::build_block_model(c);
        EXPECT_FALSE(in.refused) << in.what;
        const bool noted = std::any_of(m.rating_notes.begin(), m.rating_notes.end(), [&](const std::string& n) {
            return n.find(in.message) != std::string::npos;
        });
        EXPECT_TRUE(noted) << in.what << ": " << ::testing::PrintToString(m.rating_notes);
    } catch (const host::BlockModelError& e) {
        EXPECT_TRUE(in.refused) << in.what << ": " << e.what();
        EXPECT_NE(std::string(e.what()).find(in.message), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("internals.sections[0] (\"bed\")"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, PackedChecks,
    ::testing::Values(
        PackedInput{"over the condenser", R"({"type": "BERL", "hetp": 0.5})", 1, 4,
                    "PACKING CALCULATIONS MAY NOT BE PERFORMED FOR THE CONDENSER.", true},
        PackedInput{"over the reboiler", R"({"type": "BERL", "hetp": 0.5})", 10, 16,
                    "PACKING CALCULATIONS MAY NOT BE PERFORMED FOR THE REBOILER.", true},
        PackedInput{"no type", R"({"constants": {"voidage": 0.7, "specific_area": 200, "c1": 30, "c2": 6, "c3": 1}, "hetp": 0.5})",
                    2, 7, "PACKING TYPE IS REQUIRED FOR PACKING CALCULATIONS.", true},
        PackedInput{"zero constants", R"({"type": "BERL", "constants": {"voidage": 0.7, "specific_area": 200, "c1": 0, "c2": 0, "c3": 0}, "hetp": 0.5})",
                    2, 7, "ZERO-VALUE STICHLMAIR CONSTANTS ARE NOT ALLOWED", true},
        PackedInput{"constants not in the bank", R"({"type": "PALL", "material": "metal", "size": 0.025, "hetp": 0.5})",
                    2, 7, "STICH1/STICH2/STICH3 PARAMETERS ARE MISSING FOR STICHLM.", true},
        PackedInput{"no height", R"({"type": "BERL", "material": "ceramic", "size": 0.025})", 2, 7,
                    "\"HETP\" OR \"PACKHT\" SHOULD BE GIVEN FOR", false}));

// The case file's internals: defaults, units, and what is refused with the
// field named.
TEST(InternalsInput, ReadsTraysAndPackingInTheFilesUnits) {
    std::string text = file_text(examples_dir() + "/valve-tray-depropaniser.json");
    text.replace(text.find("\"units\": \"metric\""), 17, R"("units": {"set": "metric", "length": "ft"})");
    text.replace(text.find("\"diameter\": 0.9"), 15, R"("diameter": 4)");
    const Case c = host::parse_case(text);
    ASSERT_EQ(c.internals.sections.size(), 2u);
    const host::InternalsSection& s = c.internals.sections[0];
    EXPECT_EQ(c.internals.rating, host::RatingMode::after_solve);
    EXPECT_DOUBLE_EQ(*s.diameter, 4 * 0.3048);
    EXPECT_DOUBLE_EQ(s.trays->spacing, 0.6 * 0.3048);
    EXPECT_EQ(s.trays->type, host::TrayType::valve);
    EXPECT_DOUBLE_EQ(s.trays->weir_height, 0.0508);   // the default, 2 in
    EXPECT_DOUBLE_EQ(s.trays->hole_diameter, 0.039);  // a valve's orifice
    EXPECT_DOUBLE_EQ(s.design_flood_fraction, 0.8);
    EXPECT_EQ(s.first_stage, 2);
    EXPECT_EQ(s.last_stage, 11);
}

struct BadInternals {
    const char* section;   // one element of "sections"
    const char* path;
    const char* what;
};
class InternalsErrors : public ::testing::TestWithParam<BadInternals> {};

TEST_P(InternalsErrors, NameTheField) {
    const BadInternals& b = GetParam();
    std::string text = file_text(examples_dir() + "/valve-tray-depropaniser.json");
    const std::string::size_type at = text.find("\"internals\"");
    const std::string::size_type end = text.find("\"solver\"");
    text = text.substr(0, at) + R"("internals": {"sections": [{"name": "a", "first_stage": 2, "last_stage": 8, "trays": {}}, )" +
           b.section + "]},\n  " + text.substr(end);
    try {
        host::parse_case(text);
        ADD_FAILURE() << b.path << " accepted";
    } catch (const host::CaseError& e) {
        EXPECT_EQ(e.path(), b.path) << e.what();
        EXPECT_NE(std::string(e.what()).find(b.what), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InternalsErrors,
    ::testing::Values(
        BadInternals{R"({"first_stage": 8, "last_stage": 12, "trays": {}})", "internals.sections[1]", "overlap"},
        BadInternals{R"({"first_stage": 1, "last_stage": 1, "trays": {}})", "internals.sections[1]", "condenser"},
        BadInternals{R"({"first_stage": 9, "last_stage": 30, "trays": {}})", "internals.sections[1].last_stage", "24"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "trays": {"passes": 5}})", "internals.sections[1].trays.passes", "1 to 4 passes"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "trays": {"passes": 4, "downcomer_area": 0.15}})", "internals.sections[1].trays.downcomer_area", "below 0.125"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "trays": {"downcomer_area": 0.3, "passes": 2}})", "internals.sections[1].trays.downcomer_area", "2 passes would fill"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "trays": {}, "packing": {}})", "internals.sections[1]", "exactly one of trays, packing"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "diameter": "large", "trays": {}})", "internals.sections[1].diameter", "size it"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "trays": {"spacing": {"value": 2, "unit": "yd"}}})", "internals.sections[1].trays.spacing.unit", "unknown length unit"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "packing": {"type": "SPONGE"}})", "internals.sections[1].packing.type", "not a packing type"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "packing": {"type": "PALL", "size": 0.03}})", "internals.sections[1].packing.size", "nominal sizes"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "trays": {"downcomer_area": 0.6}})", "internals.sections[1].trays.downcomer_area", "fraction"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "efficiency": 0, "trays": {}})", "internals.sections[1].efficiency", "efficiency above 0"},
        BadInternals{R"({"first_stage": 9, "last_stage": 12, "efficiency": 1.2, "trays": {}})", "internals.sections[1].efficiency", "at most 1"}));

}  // namespace
}  // namespace ducol::test

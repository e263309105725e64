// The output files of a solved column: progress lines as the solve goes, the
// report pages, the results summary and the profile plots, each checked
// against the solve's own result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "engine/engine.h"
#include "host/case_reader.h"
#include "host/outputs.h"
#include "host/solve.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

class SolvedOutputs : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        c = host::read_case_file(examples_dir() + "/two-product.json");
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = std::filesystem::temp_directory_path() / ("ducol_outputs_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }
    host::SolveOutcome solve(const host::ProgressSink& progress = {}) {
        host::SolveOutcome out = host::solve_case(c, {}, progress);
        EXPECT_TRUE(out.ran) << out.error;
        EXPECT_EQ(out.result.status, 0);
        return out;
    }
    host::Case c;
    std::filesystem::path dir;
};

TEST_F(SolvedOutputs, ProgressLinesReachTheSinkAsTheSolveGoes) {
    std::vector<std::string> seen;
    const host::SolveOutcome out = solve([&](const std::string& line) { seen.push_back(line); });
    EXPECT_EQ(seen, engine::terminal_lines());
    // One iteration line per outside iteration, after the heading.
    int iteration_lines = 0;
    for (const std::string& line : seen) {
        std::istringstream s(line);
        int ol = 0, il = 0;
        double err = 0;
        if (s >> ol >> il >> err) ++iteration_lines;
    }
    EXPECT_EQ(iteration_lines, out.result.outside_iterations);
    // Without a sink the run is not interactive and writes nothing at level 4.
    engine::reset();
    solve();
    EXPECT_TRUE(engine::terminal_lines().empty());
}

TEST_F(SolvedOutputs, ReportSummaryAndPlotsHoldTheSolvedProfiles) {
    const host::SolveOutcome out = solve();
    const host::ColumnResult& r = out.result;
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, r, dir.string(), "two-product", note);

    // The stage table: one row per stage with its temperature and pressure,
    // in the case's metric units (C and bar).
    const std::string rep = file_text(o.report);
    ASSERT_NE(rep.find(" STAGE TEMPERATURE   PRESSURE"), std::string::npos) << rep.substr(0, 600);
    EXPECT_NE(rep.find("\n       C             BAR "), std::string::npos) << rep.substr(0, 600);
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        char head[32];
        std::snprintf(head, sizeof head, "\n%4zu ", j + 1);
        const std::size_t at = rep.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        double t = 0, pressure = 0;
        ASSERT_EQ(std::sscanf(rep.c_str() + at, "%*d %lf %lf", &t, &pressure), 2) << head;
        EXPECT_NEAR(t, r.stages[j].t - 273.15, 1e-2) << head;
        EXPECT_NEAR(pressure, r.stages[j].p * 1e-5, 1e-4 * pressure) << head;
    }
    // The feed enters stage 10 as liquid (100 kmol/h); the products leave
    // stages 1 and 20.
    const std::size_t flows = rep.find(" STAGE     FLOW RATE");
    ASSERT_NE(flows, std::string::npos);
    double feed_stage = 0, liquid = 0, vapour = 0, feed = 0;
    ASSERT_EQ(std::sscanf(rep.c_str() + rep.find("\n  10 ", flows), "%lf %lf %lf %lf", &feed_stage,
                          &liquid, &vapour, &feed), 4);
    EXPECT_NEAR(feed, 100.0, 1e-9);
    EXPECT_NE(rep.find("K-VALUES"), std::string::npos);

    // The results summary: the temperature profile block and the K-values.
    ASSERT_TRUE(o.summary_written) << note.str();
    std::vector<std::vector<double>> profiles;   // the stage profile blocks, in order
    for (const engine::SummaryRecord& rec : engine::summary_records())
        if (rec.key == "RAD_PRO2") profiles.push_back(rec.reals());
    ASSERT_GE(profiles.size(), 5u);
    std::vector<double> t, p, q, l, v;
    for (const host::StageResult& s : r.stages) {
        t.push_back(s.t);
        p.push_back(s.p);
        q.push_back(s.q);
        l.push_back(s.l);
        v.push_back(s.v);
    }
    EXPECT_EQ(profiles[0], t);
    EXPECT_EQ(profiles[1], p);
    EXPECT_EQ(profiles[2], q);
    EXPECT_EQ(profiles[3], l);
    EXPECT_EQ(profiles[4], v);
    const std::string summary = file_text(o.summary);
    EXPECT_NE(summary.find("BLOCK RAD_PRO2"), std::string::npos);
    EXPECT_NE(summary.find("BLOCK TRAY_X"), std::string::npos);

    // Plots: temperature, flows, then x, y and K in plots of five and one
    // for six components; the K-values are the equilibrium ratios y / x.
    const auto entries = engine::read_plot_file(o.plots);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 8u);
    EXPECT_EQ((*entries)[0].title, "Temperature profile");
    EXPECT_EQ((*entries)[1].labels, (std::vector<std::string>{"Liquid", "Vapour"}));
    EXPECT_EQ((*entries)[2].labels.size(), 5u);
    EXPECT_EQ((*entries)[3].labels, std::vector<std::string>{"NC6"});
    const engine::PlotEntry& k = (*entries)[6];
    ASSERT_EQ(k.labels.front(), "C3");
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const double ratio = r.stages[j].y[0] / r.stages[j].x[0];
        EXPECT_NEAR(k.y[0][j], ratio, 1.0e-4 * ratio) << "stage " << j + 1;
    }
}

// After the pages the report lists the products, duties and attached streams
// by name in the case's units: the side stripper's product, the stripper's
// reboiler and the pumparound's duty.
TEST_F(SolvedOutputs, TheReportNamesProductsDutiesAndAttachedStreams) {
    c = host::read_case_file(examples_dir() + "/side-stripper-pumparound.json");
    const host::SolveOutcome out = solve();
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, out.result, dir.string(), "side", note);
    const std::string rep = file_text(o.report);
    const auto line_of = [&](const std::string& head) {
        const auto at = rep.find("\n " + head);
        EXPECT_NE(at, std::string::npos) << head;
        return at == std::string::npos ? std::string() : rep.substr(at + 1, rep.find('\n', at + 1) - at - 1);
    };
    EXPECT_LT(rep.find(" STAGE TEMPERATURE"), rep.find("\n PRODUCTS"));
    std::istringstream product(line_of("side product").substr(26));
    std::string section, phase;
    int stage = 0;
    double flow = 0;
    product >> section >> stage >> phase >> flow;
    EXPECT_EQ(section, "stripper");
    EXPECT_EQ(stage, 5);
    EXPECT_EQ(phase, "LIQUID");
    EXPECT_NEAR(flow, 55.0, 1e-3);  // kmol/h
    EXPECT_NE(line_of("side product reboiler").find("600"), std::string::npos);
    std::istringstream duty(line_of("upper pumparound").substr(26));
    duty >> section >> stage >> flow;
    EXPECT_EQ(stage, 4);
    EXPECT_NEAR(flow, -600.0, 1e-6);  // kW
    EXPECT_NE(rep.find("\n ATTACHED STREAMS"), std::string::npos);
}

// A column with free water: the report lists the water decanted from the
// condenser, and the water's K-value (the water monitor's, for water
// dissolved in the liquid x) is its equilibrium ratio y / x.
TEST_F(SolvedOutputs, TheReportShowsTheDecantedWater) {
    c = host::read_case_file(examples_dir() + "/free-water-decanter.json");
    c.solver.tolerance = 1e-7;
    const host::SolveOutcome out = solve();
    const host::ColumnResult& r = out.result;
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, r, dir.string(), "free-water", note);
    const std::string rep = file_text(o.report);
    // The case is written in metric units, and so is its report: kmol/h.
    const std::size_t at = rep.find(" FREE WATER (KMOL/HR)");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(engine::report_units(), engine::UnitSet::si);  // and SI again once it is written
    char row[64];
    std::snprintf(row, sizeof row, "\n     1 %12.5E %12.5E", r.stages[0].free_water * 3600.0, 0.0);
    EXPECT_NE(rep.find(row, at), std::string::npos) << rep.substr(at);

    const auto entries = engine::read_plot_file(o.plots);
    ASSERT_TRUE(entries);
    const engine::PlotEntry& k = (*entries)[6];
    ASSERT_EQ(k.labels.front(), "H2O");
    const double ratio = r.stages[0].y[0] / r.stages[0].x[0];
    EXPECT_NEAR(k.y[0][0], ratio, 1.0e-4 * ratio);
}

TEST_F(SolvedOutputs, ThePlotFileRefusesAnEntryItCannotHold) {
    engine::PlotEntry e;
    e.x = {1, 2};
    e.y.assign(6, {0.5, 0.5});
    EXPECT_FALSE(engine::add_plot_file_entry(e));
    e.y.assign(2, {0.5});
    EXPECT_FALSE(engine::add_plot_file_entry(e));
    e.y.assign(2, {0.5, 0.5});
    EXPECT_TRUE(engine::add_plot_file_entry(e));
    EXPECT_EQ(engine::plot_file_entries().size(), 1u);
}

}  // namespace
}  // namespace ducol::test

// Cost of a petroleum column against its size: the shipped crude column
// (furnace, bottom steam, two steam-stripped side strippers, two pumparounds,
// free water decanted at the condenser) on N pseudo-components (25, 50, 100,
// 200) and S main-column stages (25, 50, 100), solved per iteration,
// reporting the solver's time per outside iteration so that the growth with
// components and with stages can be read off.
//
// The case file's light ends and water stay; its cuts are replaced by N cuts
// of boiling points 40-550 C at a Watson factor of 11.8 with a crude's share
// of each, and its main-column stages (feeds, draws and returns) are scaled
// from 25 to S. The temperature estimates are left out: the column starts
// from the petroleum initialiser.
//
// Where the time goes (perf on the 100-cut, 100-stage column): about two
// thirds in the inside loop's component balances (TRISLV, ROWELM and the
// balance sweep: per component a tridiagonal solve for the stage system and
// one for each attached-stream border column, then the border elimination),
// about a tenth in property evaluations (mostly ideal-gas enthalpies), and
// a tenth in the outside Broyden update and the dense LU of the engine's
// nonlinear solver (the inside loop's Newton method).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "bench/solve_counters.h"
#include "host/case_reader.h"
#include "host/solve.h"

namespace {

using namespace ducol::host;

constexpr double kKelvin = 273.15;

Case petroleum_column(int cuts, int stages) {
    Case c = read_case_file(std::string(DUCOL_EXAMPLES_DIR) + "/petroleum-furnace.json");
    std::vector<CaseComponent> comps;
    std::vector<std::vector<double>> compositions(c.feeds.size());
    for (std::size_t k = 0; k < c.components.size(); ++k) {
        if (c.components[k].is_pseudo) continue;
        comps.push_back(c.components[k]);
        for (std::size_t u = 0; u < c.feeds.size(); ++u) compositions[u].push_back(c.feeds[u].composition[k]);
    }
    const double light = [&] {
        double s = 0;
        for (double z : compositions[0]) s += z;
        return s;
    }();
    std::vector<double> shares;
    for (int k = 0; k < cuts; ++k) {
        const double tb_c = 40.0 + 510.0 * k / std::max(cuts - 1, 1);
        CaseComponent cut;
        cut.id = "P" + std::to_string(k + 1);
        cut.is_pseudo = true;
        cut.normal_boiling_point = tb_c + kKelvin;
        cut.specific_gravity = std::cbrt(1.8 * cut.normal_boiling_point) / 11.8;
        comps.push_back(cut);
        shares.push_back(std::exp(-std::pow((tb_c - 300.0) / 180.0, 2)));
    }
    double sum = 0;
    for (double v : shares) sum += v;
    for (std::size_t u = 0; u < c.feeds.size(); ++u)
        for (double v : shares) compositions[u].push_back(u == 0 ? (1.0 - light) * v / sum : 0.0);
    c.components = comps;
    for (std::size_t u = 0; u < c.feeds.size(); ++u) c.feeds[u].composition = compositions[u];

    // Main-column stages scaled from the case's to `stages`.
    const int n0 = c.sections.front().stages;
    const auto scaled = [&](StageRef& s) {
        if (s.section != 1) return;
        s.stage = s.stage == n0 ? stages
                                : std::clamp(static_cast<int>(std::lround(s.stage * double(stages) / n0)), 2, stages - 1);
    };
    c.sections.front().drop_per_stage *= double(n0) / stages;  // the same column height
    c.sections.front().stages = stages;
    for (Feed& f : c.feeds) scaled(f.stage);
    for (SideStripper& s : c.side_strippers) {
        scaled(s.draw);
        scaled(s.vapour_return);
    }
    for (Pumparound& p : c.pumparounds) {
        scaled(p.draw);
        scaled(p.return_stage);
    }
    c.estimates = {};
    c.solver.max_outside_iterations = 100;
    c.solver.diagnostic_level = 0;
    c.solver.terminal_level = 0;
    return c;
}

void PetroleumColumn(benchmark::State& state) {
    const Case c = petroleum_column(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    SolveOutcome out;
    double solver_time = 0;
    long outside = 0;
    for (auto _ : state) {
        out = solve_case(c);
        if (!out.ran || out.result.status != 0) break;
        solver_time += out.result.solve_time;
        outside += out.result.outside_iterations;
    }
    if (!ducol::bench::report_solve(state, out, solver_time)) return;
    state.counters["s_per_outside_iteration"] = solver_time / static_cast<double>(std::max(outside, 1L));
}

BENCHMARK(PetroleumColumn)
    ->ArgNames({"cuts", "stages"})
    ->ArgsProduct({{25, 50, 100, 200}, {25, 50, 100}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Cost of a petroleum column against its size: a crude column on N
// pseudo-components (25, 50, 100, 200) and S stages (25, 50, 100), solved
// per iteration, reporting the solver's time per outside iteration so that
// the growth with components and with stages can be read off.
//
// The column is one section: the crude, heated in a furnace to 360 C at
// 1.9 bar, enters the flash zone at 4/5 of the column; steam strips the
// bottom stage; a partial condenser makes a vapour distillate of the steam
// and 38 % of the crude; there is no reboiler. The cuts span
// boiling points of 40-550 C at a Watson factor of 11.8, with a crude's
// share of each.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/case.h"
#include "bench/solve_counters.h"
#include "host/solve.h"

namespace {

using namespace ducol::host;

constexpr double kKelvin = 273.15;

Case petroleum_column(int cuts, int stages) {
    Case c;
    c.title = "crude column, " + std::to_string(cuts) + " cuts, " + std::to_string(stages) + " stages";
    c.method = Method::peng_robinson;
    CaseComponent water;
    water.id = "H2O";
    water.databank = "H2O";
    c.components.push_back(water);
    const int nc = cuts + 1;
    Feed crude, steam;
    crude.name = "crude";
    crude.composition.assign(static_cast<std::size_t>(nc), 0.0);
    double sum = 0;
    for (int k = 0; k < cuts; ++k) {
        // Boiling points evenly spaced; a crude's distribution of the cuts,
        // heaviest in the middle distillates.
        const double tb_c = 40.0 + 510.0 * k / std::max(cuts - 1, 1);
        CaseComponent cut;
        cut.id = "C" + std::to_string(k + 1);
        cut.is_pseudo = true;
        cut.normal_boiling_point = tb_c + kKelvin;
        cut.specific_gravity = std::cbrt(1.8 * cut.normal_boiling_point) / 11.8;
        c.components.push_back(cut);
        const double share = std::exp(-std::pow((tb_c - 300.0) / 180.0, 2));
        crude.composition[static_cast<std::size_t>(k + 1)] = share;
        sum += share;
    }
    for (double& z : crude.composition) z /= sum;
    const double flow = 1000.0 / 3600.0;  // kmol/s
    crude.flow.value = flow;
    crude.temperature = 230.0 + kKelvin;
    crude.pressure = 3.0e5;
    crude.stage.stage = std::max(2, stages * 4 / 5);
    steam.name = "bottom steam";
    steam.composition.assign(static_cast<std::size_t>(nc), 0.0);
    steam.composition[0] = 1.0;
    steam.flow.value = 0.12 * flow;
    steam.temperature = 400.0 + kKelvin;
    steam.pressure = 4.0e5;
    steam.stage.stage = stages;
    c.feeds = {crude, steam};

    Section main;
    main.name = "main";
    main.stages = stages;
    main.top_pressure = 1.4e5;
    main.condenser_drop = 0.3e5;
    main.drop_per_stage = 1.0e3 * 25.0 / stages;  // the same column height
    main.has_pressure = true;
    c.sections = {main};
    c.condenser = CondenserKind::partial;
    c.reboiler = false;

    Furnace f;
    f.feed = "crude";
    f.pressure = 1.9e5;
    f.temperature = 360.0 + kKelvin;
    c.furnace = f;

    ColumnSpec d;
    d.name = "distillate";
    d.kind = SpecKind::distillate_rate;
    d.value = steam.flow.value + 0.38 * flow;
    c.specifications = {d};
    c.solver.max_outside_iterations = 100;
    c.solver.inside_method = InsideMethod::newton;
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

// Cost of the stand-in's Peng-Robinson flashes with the stability test: a TP
// flash inside the two-phase region and the bubble and dew points (vapour
// fraction 0 and 1, no temperature estimate) of five fixed mixtures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "blocks/words.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "services/flsh.h"

namespace {

using I = std::int64_t;

struct Mixture {
    std::vector<std::string> names;
    std::vector<double> z;
    double p;       // Pa
    double t_two;   // K, inside the two-phase region at p
};

// A light hydrocarbon mixture, a rich gas with nitrogen and hydrogen, a
// wide-boiling mixture from methane to n-decane, a gas condensate of
// twelve components near its cricondenbar, whose dew point lies where the
// substitution is slowest, and a liquid of hydrogen sulphide and water that
// splits into two liquids and boils on the three-phase line, where the
// vapour fraction jumps and the bubble point's search closes on the jump.
const Mixture kMixtures[] = {
    {{"ethane", "propane", "n-butane", "n-pentane"}, {0.20, 0.35, 0.30, 0.15}, 10e5, 300.0},
    {{"methane", "ethane", "propane", "n-butane", "n-pentane", "nitrogen", "hydrogen"},
     {0.711, 0.134, 0.048, 0.020, 0.005, 0.038, 0.044},
     23.13e5,
     200.0},
    {{"methane", "propane", "n-hexane", "n-octane", "n-decane"}, {0.30, 0.20, 0.20, 0.15, 0.15}, 5e5, 400.0},
    {{"methane", "ethane", "propane", "n-butane", "n-pentane", "n-hexane", "n-heptane", "n-octane", "n-decane",
      "n-dodecane", "nitrogen", "carbon dioxide"},
     {0.74, 0.07, 0.04, 0.02, 0.015, 0.015, 0.02, 0.02, 0.025, 0.015, 0.02, 0.01},
     120e5,
     300.0},
    {{"hydrogen sulfide", "water"}, {0.5, 0.5}, 8.026e5, 300.0},
};
const I kOpts[6] = {ducol::engine::kMethodPengRobinson, 0, 0, 0, 0, 0};

struct Case {
    std::vector<I> idx;
    std::vector<double> z, x, y;
    double p;
    double t_two;
};

Case set_up(std::size_t m) {
    const Mixture& mix = kMixtures[m];
    ducol::engine::reset();
    std::vector<ducol::engine::ThermoComponent> comps;
    for (const std::string& name : mix.names) comps.emplace_back(name);
    ducol::engine::set_thermo_components(comps);
    Case c;
    for (std::size_t i = 0; i < mix.names.size(); ++i) c.idx.push_back(static_cast<I>(i + 1));
    c.z = mix.z;
    c.x.assign(mix.z.size(), 0.0);
    c.y.assign(mix.z.size(), 0.0);
    c.p = mix.p;
    c.t_two = mix.t_two;
    return c;
}

// One flash of type 2 (temperature) or 3 (vapour fraction); t = 0 asks the
// flash to find its own start. Returns the status.
I xflash(Case& c, I type, double& t, double vf) {
    const I n = static_cast<I>(c.z.size()), izero = 0;
    const double rzero = 0.0;
    ducol::Word spare[20] = {};
    // No work areas: the flash keeps its own.
    const void* const work = nullptr;
    double hl = 0, hv = 0, fwl = 0, tout = 0;
    I status = 0;
    FLSH_XFLASH(n, c.idx.data(), c.z.data(), c.x.data(), c.y.data(), izero, izero, izero, rzero, izero,
                izero, izero, rzero, rzero, t, c.p, vf, rzero, hl, hv, rzero, rzero, izero, izero, kOpts,
                spare, type, rzero, izero, izero, spare, izero, izero, work, work, work, izero, work,
                izero, work, tout, status, izero, izero, fwl, spare, spare, izero, izero, rzero, izero,
                rzero);
    return status;
}

void BM_TemperatureFlash(benchmark::State& state) {
    Case c = set_up(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        double t = c.t_two;
        benchmark::DoNotOptimize(xflash(c, 2, t, 0.0));
    }
}
BENCHMARK(BM_TemperatureFlash)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void vapour_fraction_flash(benchmark::State& state, double vf) {
    Case c = set_up(static_cast<std::size_t>(state.range(0)));
    double t = 0.0;
    // A mixture without the point times the search that reports it missing.
    if (xflash(c, 3, t, vf) != 0) state.SetLabel("no such point");
    for (auto _ : state) {
        t = 0.0;
        benchmark::DoNotOptimize(xflash(c, 3, t, vf));
        benchmark::DoNotOptimize(t);
    }
}

void BM_BubblePointFlash(benchmark::State& state) { vapour_fraction_flash(state, 0.0); }
BENCHMARK(BM_BubblePointFlash)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_DewPointFlash(benchmark::State& state) { vapour_fraction_flash(state, 1.0); }
BENCHMARK(BM_DewPointFlash)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace

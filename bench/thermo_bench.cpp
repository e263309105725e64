// Cost of the stand-in's rigorous properties: a Peng-Robinson K-value call,
// flashes of a ten-component hydrocarbon mixture, the ideal-gas enthalpies
// of its components and the making of a Cp integral table.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "blocks/words.h"
#include "engine/engine.h"
#include "engine/thermo/correlations.h"
#include "engine/thermo/databank.h"
#include "engine/thermo/thermo.h"
#include "services/flsh.h"
#include "services/pp.h"

namespace {

using I = std::int64_t;

const std::vector<I> kIdx{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
const std::vector<double> kFeed{0.05, 0.08, 0.10, 0.12, 0.12, 0.12, 0.12, 0.10, 0.10, 0.09};
const I kOpts[6] = {ducol::engine::kMethodPengRobinson, 0, 0, 0, 0, 0};

void set_up() {
    ducol::engine::reset();
    ducol::engine::set_thermo_components(
        {"ethane", "propane", "isobutane", "n-butane", "isopentane", "n-pentane", "n-hexane",
         "benzene", "n-heptane", ducol::engine::ThermoComponent::pseudo("CUT1", 430.0, 0.76)});
}

struct Flash {
    I status = 0;
    double t = 0, vf = 0, hl = 0, hv = 0, fwl = 0, tout = 0;
    std::vector<double> x = std::vector<double>(10), y = std::vector<double>(10);
};

void xflash(Flash& f, I type, double p, double h) {
    const I n = 10, izero = 0;
    const double rzero = 0.0;
    ducol::Word spare[20] = {};
    // No work areas: the flash keeps its own (an area outside the engine's
    // flash work space is refused, and the flash would time only the refusal).
    const void* const work = nullptr;
    FLSH_XFLASH(n, kIdx.data(), kFeed.data(), f.x.data(), f.y.data(), izero, izero, izero, rzero,
                izero, izero, izero, rzero, rzero, f.t, p, f.vf, h, f.hl, f.hv, rzero, rzero, izero,
                izero, kOpts, spare, type, rzero, izero, izero, spare, izero, izero, work, work, work,
                izero, work, izero, work, f.tout, f.status, izero, izero, f.fwl, spare, spare, izero,
                izero, rzero, izero, rzero);
}

void BM_PengRobinsonKValues(benchmark::State& state) {
    set_up();
    const std::vector<double> x{0.01, 0.03, 0.05, 0.08, 0.10, 0.12, 0.15, 0.15, 0.16, 0.15};
    const std::vector<double> y{0.15, 0.20, 0.15, 0.15, 0.10, 0.09, 0.07, 0.04, 0.03, 0.02};
    std::vector<double> k(10), dk(10);
    const I n = 10, zero = 0, three = 3;
    I status = 0;
    for (auto _ : state) {
        PPMON_KVL(360.0, 10e5, x.data(), y.data(), n, kIdx.data(), kOpts, zero, three, k.data(),
                  dk.data(), status);
        benchmark::DoNotOptimize(k.data());
    }
}
BENCHMARK(BM_PengRobinsonKValues);

void BM_PengRobinsonTemperatureFlash(benchmark::State& state) {
    set_up();
    Flash f;
    for (auto _ : state) {
        f.t = 370.0;
        xflash(f, 2, 10e5, 0.0);
        benchmark::DoNotOptimize(f.vf);
    }
}
BENCHMARK(BM_PengRobinsonTemperatureFlash);

void BM_PengRobinsonEnthalpyFlash(benchmark::State& state) {
    set_up();
    Flash f;
    f.t = 370.0;
    xflash(f, 2, 10e5, 0.0);
    const double h = f.vf * f.hv + (1 - f.vf) * f.hl;
    for (auto _ : state) {
        f.t = 350.0;
        xflash(f, 1, 10e5, h);
        benchmark::DoNotOptimize(f.t);
    }
}
BENCHMARK(BM_PengRobinsonEnthalpyFlash);

// The ideal-gas enthalpies of the ten components in one call, as the inside
// loop asks for them stage by stage: temperatures stepping through a column's
// span, so that no call repeats the last one's.
void BM_IdealGasEnthalpies(benchmark::State& state) {
    set_up();
    std::vector<double> h(10);
    const I n = 10, zero = 0, values = 1;
    const double rzero = 0.0;
    I status = 0;
    double t = 300.0;
    for (auto _ : state) {
        t = t > 500.0 ? 300.0 : t + 7.3;
        PPBASE_IDLGAS(t, rzero, n, kIdx.data(), zero, zero, values, zero, zero, zero, zero, zero,
                      h.data(), rzero, rzero, nullptr, rzero, rzero, rzero, rzero, rzero, rzero,
                      rzero, rzero, status);
        benchmark::DoNotOptimize(h.data());
    }
}
BENCHMARK(BM_IdealGasEnthalpies);

// A Cp integral table of water's ideal-gas Cp (50 K to 1600 K) made and asked
// for the enthalpy across a column's span, 250 K to 550 K (0), or across the
// whole range (1): the cells are built as temperatures reach them, so a
// column pays for the cells it uses. Each component's table is made once in
// a process, in the engine's set-up or its first flash.
void BM_CpIntegralTable(benchmark::State& state) {
    const ducol::engine::thermo::Correlation& cp = ducol::engine::thermo::find_in_databank("water")->ideal_gas_cp;
    const double lo = state.range(0) == 0 ? 250.0 : cp.tmin, hi = state.range(0) == 0 ? 550.0 : cp.tmax;
    for (auto _ : state) {
        const ducol::engine::thermo::CpIntegralTable table(cp);
        double sum = 0.0;
        for (double t = lo; t <= hi; t += 5.0) sum += table.enthalpy(t);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CpIntegralTable)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

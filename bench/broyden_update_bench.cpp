// One damped Broyden update of an approximate inverse Jacobian, as every
// step of an inside loop makes it (and the outside loop's Broyden step on
// its set): H dF, H F, dX'H and the rank-one change of H. The orders are
// those of inside loops: a 30-stage column with side draws (64), a
// petroleum column with side strippers (160) and a long column (400).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstddef>
#include <vector>

#include "common/views.h"
#include "driver/broyden.h"

namespace {

using ducol::Index;
using ducol::Mat;
using ducol::Vec;

void update(benchmark::State& state) {
    const Index n = state.range(0);
    const auto size = static_cast<std::size_t>(n);
    std::vector<double> h0(size * size), dxs(size), df(size), f(size), w(size), u(size);
    for (Index j = 0; j < n; ++j) {
        for (Index i = 0; i < n; ++i)
            h0[static_cast<std::size_t>(j * n + i)] =
                (i == j ? -1.0 : 0.0) + 0.01 * std::sin(static_cast<double>(3 * i + 7 * j));
        dxs[static_cast<std::size_t>(j)] = 0.1 * std::cos(static_cast<double>(j));
        df[static_cast<std::size_t>(j)] = -0.1 * std::cos(static_cast<double>(j) + 0.2);
        f[static_cast<std::size_t>(j)] = 0.05 * std::sin(static_cast<double>(j));
    }
    std::vector<double> h = h0;
    for (auto _ : state) {
        // H is put back now and then so that the updates do not run it off.
        state.PauseTiming();
        h = h0;
        state.ResumeTiming();
        for (int k = 0; k < 8; ++k)
            benchmark::DoNotOptimize(ducol::damped_broyden_update(
                n, Mat<double>(h.data(), n, n), Vec<const double>(dxs.data(), n),
                Vec<const double>(df.data(), n), Vec<const double>(f.data(), n), 1.0,
                Vec<double>(w.data(), n), Vec<double>(u.data(), n),
                ducol::BroydenStep::full));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(8 * state.iterations());
}

}  // namespace

BENCHMARK(update)->Name("DampedBroydenUpdate")->Arg(64)->Arg(160)->Arg(400)
    ->Unit(benchmark::kMicrosecond);

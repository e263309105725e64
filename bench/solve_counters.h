// What the solve benchmarks report of the last solve: its outside and inside
// iteration counts and the solver's own time per solve as counters, or why
// it did not solve.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "host/solve.h"

namespace ducol::bench {

// Reports the last solve `out`; `solver_time` is the solver's time summed
// over the benchmark's iterations. Returns false (the benchmark skipped with
// the reason) when the case was not laid out or did not converge.
inline bool report_solve(benchmark::State& state, const host::SolveOutcome& out, double solver_time) {
    if (!out.ran) {
        state.SkipWithError(out.error.c_str());
        return false;
    }
    if (out.result.status != 0) {
        state.SkipWithError(("status " + std::to_string(out.result.status) + ": " + out.result.message).c_str());
        return false;
    }
    state.counters["outside_iterations"] = out.result.outside_iterations;
    state.counters["inside_iterations"] = out.result.inside_iterations;
    state.counters["solver_s"] = benchmark::Counter(solver_time, benchmark::Counter::kAvgIterations);
    return true;
}

}  // namespace ducol::bench

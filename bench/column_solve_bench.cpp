// Cost of a whole column solve: each shipped example read from its case file
// once and solved per iteration (engine set-up, layout and solve, as
// `ducol solve` does them), with its outside and inside iteration counts and
// the solver's own time per solve as counters. A case that does not solve
// (not laid out in this build, or not converged) reports why instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/case_file.h"
#include "bench/solve_counters.h"
#include "host/solve.h"

namespace {

void solve_case_file(benchmark::State& state, const std::string& file) {
    ducol::host::Case c;
    if (!ducol::bench::read_case(state, file, c)) return;
    ducol::host::SolveOutcome out;
    double solver_time = 0;
    for (auto _ : state) {
        out = ducol::host::solve_case(c);
        if (!out.ran || out.result.status != 0) break;
        solver_time += out.result.solve_time;
    }
    ducol::bench::report_solve(state, out, solver_time);
}

// One benchmark per case file of the examples folder, in name order.
int register_examples() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(DUCOL_EXAMPLES_DIR))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    const std::filesystem::path root(DUCOL_EXAMPLES_DIR);
    for (const auto& f : files) {
        const std::string name = "ColumnSolve/" + std::filesystem::relative(f, root).replace_extension().string();
        benchmark::RegisterBenchmark(name.c_str(), solve_case_file, f.string())->Unit(benchmark::kMillisecond);
    }
    return static_cast<int>(files.size());
}

const int kRegistered = register_examples();

}  // namespace

// Where a reference column's solve goes, in its two parts: the layout (the
// engine set up for the case and the block model built: the start estimates'
// border points and mixing flashes among them) and the column solver's own
// call, timed alone with its layout made outside the timing, as the results
// file's solve time counts it. The three columns of examples/reference, each
// read from its case file once, and beside them a few table columns of other
// kinds (side strippers, a petroleum column, a sour-water stripper), whose
// passes carry attached items, many components and water. A case that does
// not lay out or converge reports why instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/case_file.h"
#include "blocks/driver.h"
#include "host/block_model.h"
#include "host/engine_setup.h"
#include "host/validation.h"
#include "services/uu.h"

namespace {

using ducol::host::BlockModel;
using ducol::host::Case;

bool lay_out(benchmark::State& state, const Case& c, BlockModel& m) {
    ducol::host::set_up_engine(c);
    try {
        m = ducol::host::lay_out_case(c);
        return true;
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
}

void layout(benchmark::State& state, const std::string& file) {
    Case c;
    if (!ducol::bench::read_case(state, file, c)) return;
    for (auto _ : state) {
        BlockModel m;
        if (!lay_out(state, c, m)) break;
        benchmark::DoNotOptimize(m.t.data());
    }
}

void solver(benchmark::State& state, const std::string& file) {
    Case c;
    if (!ducol::bench::read_case(state, file, c)) return;
    for (auto _ : state) {
        state.PauseTiming();
        BlockModel m;
        const bool laid_out = lay_out(state, c, m);
        state.ResumeTiming();
        if (!laid_out) break;
        ducol::host::call_column_solver(m);
        if (UU_MFRAC6.column_status != 0) {
            state.SkipWithError(("status " + std::to_string(UU_MFRAC6.column_status)).c_str());
            break;
        }
    }
    state.counters["outside_iterations"] = static_cast<double>(DU_MFRAC1.outside_iteration);
}

void register_column(const std::string& group, const std::filesystem::path& f) {
    const std::string name = f.stem().string();
    benchmark::RegisterBenchmark((group + "Layout/" + name).c_str(), layout, f.string())
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((group + "Solver/" + name).c_str(), solver, f.string())
        ->Unit(benchmark::kMicrosecond);
}

int register_references() {
    const std::filesystem::path examples(DUCOL_EXAMPLES_DIR);
    const std::filesystem::path root = examples / "reference";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) register_column("Reference", f);
    const std::filesystem::path table = examples.parent_path() / "bench" / "convergence";
    for (const char* f : {"cases/side-stripper-01.json", "cases/petroleum-01.json",
                          "edge/sour-co2-x1.02-03.json"})
        register_column("Table", table / f);
    return static_cast<int>(files.size()) + 3;
}

const int kRegistered = register_references();

}  // namespace

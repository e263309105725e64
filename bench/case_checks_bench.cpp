// What the checks before a solve cost on the gas-water columns of the host
// tests (tests/host/data/light-gas-water): carbon dioxide or hydrogen
// sulphide with water, whose liquids split into two liquids. Their checks
// look for an azeotrope and for the split by bubble points of the pair's
// liquids, each a search for the three-phase line: the largest cost before
// such a solve. Each iteration sets the engine up and runs the checks under
// one feed-flash memo, as `ducol check` does. A case the checks refuse
// reports why instead.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/case_file.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "host/validation.h"

namespace {

void checks(benchmark::State& state, const std::string& file) {
    ducol::host::Case c;
    if (!ducol::bench::read_case(state, file, c)) return;
    std::size_t warnings = 0;
    for (auto _ : state) {
        ducol::host::set_up_engine(c);
        const ducol::host::FeedFlashMemo memo;
        try {
            warnings = ducol::host::check_case(c).size();
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
    }
    state.counters["warnings"] = static_cast<double>(warnings);
}

int register_cases() {
    const std::filesystem::path root =
        std::filesystem::path(DUCOL_EXAMPLES_DIR) / ".." / "tests" / "host" / "data" / "light-gas-water";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        if (entry.path().extension() == ".json") files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        benchmark::RegisterBenchmark(("checks/" + f.stem().string()).c_str(), checks, f.string())
            ->Unit(benchmark::kMillisecond);
    return 0;
}

const int registered = register_cases();

}  // namespace

// The census columns (bench/convergence/census: kinds and ranges the
// generated table lacks, each feasible by construction) solved from their
// default start and judged by the independent converged-state check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "host/case_reader.h"
#include "host/checker.h"
#include "host/solve.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

class Census : public EngineTest {};

// The columns that do not converge yet; the census README gives each one's
// cause. Every other column must converge; one of these that comes to
// converge must pass the check like the rest.
const std::set<std::string> kNotYetConverging = {
    "purity-30",
};

// At the tight tolerance the check's own tolerances are set for, every
// converged column closes its balances, equilibrium and targets: a solve
// reported converged that the properties contradict fails here.
TEST_F(Census, EveryColumnConvergesAndPassesTheIndependentCheck) {
    const std::filesystem::path dir = std::filesystem::path(examples_dir()) / ".." / "bench" / "convergence" / "census";
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 40u);
    const host::CheckTolerances tol;
    for (const std::filesystem::path& f : files) {
        const std::string name = f.stem().string();
        SCOPED_TRACE(name);
        host::Case c = host::read_case_file(f.string());
        c.solver.tolerance = 1.0e-7;
        c.solver.diagnostic_level = 0;
        c.solver.terminal_level = 0;
        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        if (out.result.status != 0) {
            EXPECT_TRUE(kNotYetConverging.count(name)) << "status " << out.result.status << ": " << out.result.message;
            continue;
        }
        const host::CheckReport rep = host::check_converged_state(c, out.result);
        EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
    }
}

}  // namespace
}  // namespace ducol::test

// The converged column's equilibrium and energy-balance tests: which stage
// they name, and what they allow.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "driver/stage_equilibrium.h"

namespace ducol {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(StageEquilibrium, NamesTheStageFarthestFromItsBubblePoint) {
    struct Row {
        std::vector<double> sums;
        std::int64_t stage;
    } rows[] = {
        {{1.0, 1.005, 0.995}, 0},           // all within 1 %
        {{1.0, 1.02, 0.84, 1.0}, 3},        // below and above: the farther one
        {{kNaN, 1.3, 1.0}, 2},              // an unmeasured stage is passed over
        {{kNaN, kNaN}, 0},
        {{1.0, kInf, 0.5}, 2},              // an infinite sum is off
        {{}, 0},
    };
    for (const Row& r : rows) {
        const driver::OffBubblePoint off = driver::stage_off_bubble_point(r.sums, 1.0e-2);
        EXPECT_EQ(off.stage, r.stage) << ::testing::PrintToString(r.sums);
        if (r.stage != 0) {
            EXPECT_EQ(off.value, r.sums[static_cast<std::size_t>(r.stage - 1)]);
        }
    }
}

// 1 % at the usual tolerances; at a loose one, what the stage test lets a
// stage's ln Kb move in one refit: 3 tolerances over the NC + 3 terms.
TEST(StageEquilibrium, AllowsOnePerCentOrWhatTheStageTestLetsPass) {
    EXPECT_DOUBLE_EQ(driver::bubble_sum_tolerance(1.0e-4, 3.0, 50), 1.0e-2);
    EXPECT_DOUBLE_EQ(driver::bubble_sum_tolerance(1.0e-2, 3.0, 6), 0.09);
}

TEST(StageEquilibrium, NamesTheStageWithTheComponentFarthestFromEquilibrium) {
    struct Row {
        std::vector<double> misfits;
        std::int64_t stage;
    } rows[] = {
        {{0.0, 5.0e-5, 1.0e-4}, 0},         // all within the limit
        {{2.0e-4, 0.0, 9.3e-2, 1.0e-3}, 3},  // the farthest
        {{kNaN, 0.5, 0.0}, 2},               // an unmeasured stage is passed over
        {{kInf, 0.0}, 1},                    // a K-value not positive: off by any measure
        {{}, 0},
    };
    for (const Row& r : rows) {
        const driver::OffEquilibrium off = driver::stage_off_equilibrium(r.misfits, 1.0e-4);
        EXPECT_EQ(off.stage, r.stage) << ::testing::PrintToString(r.misfits);
        if (r.stage != 0) {
            EXPECT_EQ(off.value, r.misfits[static_cast<std::size_t>(r.stage - 1)]);
        }
    }
}

// As the bubble sum at the usual and loose tolerances; 1000 tolerances at
// tight ones, never below what the stage test lets one term move.
TEST(StageEquilibrium, HoldsEachComponentAsTheTightToleranceAsks) {
    const struct {
        double tolerance;
        std::int64_t components;
        double allowed;
    } rows[] = {
        {1.0e-4, 50, 1.0e-2},
        {1.0e-2, 6, 0.09},
        {1.0e-7, 2, 1.0e-4},
        {1.0e-6, 2, 1.0e-3},
    };
    for (const auto& r : rows)
        EXPECT_DOUBLE_EQ(driver::equilibrium_tolerance(r.tolerance, 3.0, r.components), r.allowed) << r.tolerance;
}

// Each stage's energy row over its own flow, or over the least flow judged
// where its flow is less. The rows are those of a column fed 100 kmol/s:
// the least flow judged is a thousandth of it.
TEST(StageEquilibrium, NamesTheStageWhoseEnergyBalanceIsOpenOnItsOwnFlow) {
    constexpr double kLeastFlow = 0.1, kLimit = 5.0e-4;
    struct Row {
        const char* what;
        std::vector<StageEnergyImbalance> rows;
        std::int64_t stage;
        double value;
    } rows[] = {
        {"every stage within", {{1, 1.0e-5, 10.0}, {2, 4.0e-4, 1.0}}, 0, 0.0},
        // A stage whose flows all but vanished with the distillate, its row
        // 2e-5 of the feed's heat but 0.7 % of its own.
        {"small stage open", {{1, 1.0e-4, 10.0}, {4, 2.1e-3, 0.3}, {5, 1.0e-5, 100.0}}, 4, 7.0e-3},
        // Under the least flow judged: 1 % of its own flow's heat, 1e-4 of
        // the least flow's.
        {"flow below the least judged", {{1, 1.0e-5, 1.0e-3}}, 0, 0.0},
        {"the farthest of two", {{2, 1.0e-3, 1.0}, {3, 1.0e-2, 1.0}}, 3, 1.0e-2},
        {"a row that is not a number", {{1, 0.0, 1.0}, {2, kNaN, 1.0}}, 2, kNaN},
        {"no rows", {}, 0, 0.0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const driver::OffStage open = driver::stage_energy_open(r.rows, kLeastFlow, kLimit);
        EXPECT_EQ(open.stage, r.stage);
        if (std::isnan(r.value)) {
            EXPECT_TRUE(std::isnan(open.value));
        } else {
            EXPECT_NEAR(open.value, r.value, 1.0e-12);
        }
    }
}

// One row of 36 may carry six tolerances while their root mean square meets
// one.
TEST(StageEquilibrium, LetsOneEnergyRowCarryWhatTheRootMeanSquareAllows) {
    EXPECT_DOUBLE_EQ(driver::energy_balance_tolerance(1.0e-4, 36), 6.0e-4);
    EXPECT_DOUBLE_EQ(driver::energy_balance_tolerance(1.0e-2, 1), 1.0e-2);
}

}  // namespace
}  // namespace ducol

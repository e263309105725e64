// The converged column's equilibrium test: which stage it names, and the
// distance from 1 it allows.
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
            EXPECT_EQ(off.sum, r.sums[static_cast<std::size_t>(r.stage - 1)]);
        }
    }
}

// 1 % at the usual tolerances; at a loose one, what the stage test lets a
// stage's ln Kb move in one refit: 3 tolerances over the NC + 3 terms.
TEST(StageEquilibrium, AllowsOnePerCentOrWhatTheStageTestLetsPass) {
    EXPECT_DOUBLE_EQ(driver::bubble_sum_tolerance(1.0e-4, 3.0, 50), 1.0e-2);
    EXPECT_DOUBLE_EQ(driver::bubble_sum_tolerance(1.0e-2, 3.0, 6), 0.09);
}

}  // namespace
}  // namespace ducol

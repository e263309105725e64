// The outside loop's stall test on sequences of inside-loop ends: which runs
// of failed loops end the solve as stagnant, after how many outside
// iterations, and which never do.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "driver/stalled_loops.h"

namespace ducol {
namespace {

struct End {
    bool failed;
    double error;
    bool counted = true;
};

// The outside iteration (1-based) at which the test ends the solve, 0 when
// it never does.
int stops_at(const std::vector<End>& ends, std::int64_t limit = 3) {
    driver::StalledLoops s(limit);
    for (std::size_t k = 0; k < ends.size(); ++k)
        if (s.record(ends[k].failed, ends[k].counted, ends[k].error)) return static_cast<int>(k) + 1;
    return 0;
}

TEST(StalledLoops, RepeatingFailedLoopsStopTheSolveAfterTheLimit) {
    const End a{true, 0.5}, b{true, 0.03}, ok{false, 1e-7};
    struct Case {
        std::string what;
        std::vector<End> ends;
        int stop;
    };
    const std::vector<Case> cases = {
        // The first failure has nothing to repeat; four repeats pass the limit of 3.
        {"one error", {a, a, a, a, a, a}, 5},
        {"within a per cent", {a, {true, 0.504}, {true, 0.498}, {true, 0.501}, a}, 5},
        // Two failing profiles in turn: the third loop repeats the first.
        {"two errors in turn", {a, b, a, b, a, b, a}, 6},
        {"falling errors", {a, {true, 0.4}, {true, 0.3}, {true, 0.2}, {true, 0.1}, {true, 0.05}}, 0},
        {"a step of two per cent", {a, {true, 0.49}, {true, 0.48}, {true, 0.47}, {true, 0.46}}, 0},
        // A converged loop between failures breaks the run, and so does one
        // that the bound test judges.
        {"converged loop between", {a, a, a, ok, a, a, a}, 0},
        {"bound test's loop between", {a, a, a, {true, 0.5, false}, a, a, a}, 0},
        // Three errors in turn are no pair.
        {"three errors in turn", {a, b, {true, 2.0}, a, b, {true, 2.0}, a, b}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(stops_at(c.ends), c.stop);
    }
}

// The nonlinear inside method lets five repeats.
TEST(StalledLoops, LimitIsTheNumberOfRepeatsLet) {
    const End a{true, 0.5}, b{true, 0.03};
    EXPECT_EQ(stops_at({a, a, a, a, a, a, a, a}, 5), 7);
    EXPECT_EQ(stops_at({a, b, a, b, a, b, a, b}, 5), 8);
}

}  // namespace
}  // namespace ducol

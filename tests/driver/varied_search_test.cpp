// The one-dimensional search of a design spec's varied quantity: on errors of
// the shapes columns give (straight, steeply curved near a limit, flat over
// most of the range, falling), it meets the target within its bounds in few
// trials; it never leaves the bounds, and it gives up on a target beyond them
// or an error that cannot be measured.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/varied_search.h"

namespace ducol {
namespace {

using Next = driver::VariedSearch::Next;

struct Outcome {
    Next last = Next::moved;
    int trials = 0;
    double x = 0.0;
    bool within = true;  // every trial within the bounds
};

Outcome search(const std::function<double(double)>& f, double x0, std::optional<double> lo, std::optional<double> hi,
           double toward, double tol = 1e-6, int limit = 60) {
    driver::VariedSearch s;
    s.begin(x0, lo, hi, toward);
    Outcome r;
    for (r.trials = 1; r.trials <= limit; ++r.trials) {
        r.x = s.trial();
        if ((lo && r.x < *lo) || (hi && r.x > *hi)) r.within = false;
        r.last = s.take(f(r.x), tol);
        if (r.last != Next::moved) break;
    }
    return r;
}

TEST(VariedSearch, MeetsTargetsOfEveryShapeWithinTheBounds) {
    struct Case {
        std::string what;
        std::function<double(double)> f;
        double x0, lo, hi, toward, root;
        int most;  // trials at most
    };
    const std::vector<Case> cases = {
        {"straight, rising", [](double x) { return 0.3 * (x - 2.0); }, 1.5, 0.3, 8.0, 3.0, 2.0, 6},
        {"straight, falling, first move the wrong way", [](double x) { return (40.0 - x) / 40.0; }, 50.0, 10.0, 90.0,
         60.0, 40.0, 8},
        // A purity that rises steeply as the reflux falls towards its least value.
        {"steep near a limit", [](double x) { return std::log(0.02 / (0.001 + 0.05 / (x * x))); }, 3.0, 0.3, 12.0, 5.0,
         std::sqrt(0.05 / 0.019), 14},
        // An error nearly flat over most of the range, crossing late.
        {"flat, then crossing", [](double x) { return std::tanh(4.0 * (x - 6.5)) * 0.01 + 1e-4; }, 2.0, 0.6, 8.0, 2.5,
         6.5 - std::atanh(0.01) / 4.0, 30},
        {"root on the lower bound", [](double x) { return x - 1.0; }, 3.0, 1.0, 5.0, 2.0, 1.0, 8},
        {"negative quantity (a condenser duty)", [](double x) { return (x + 5.0e3) / 5.0e3; }, -4.0e3, -9.0e3,
         -1.0e3, -4.5e3, -5.0e3, 6},
    };
    for (const Case& c : cases) {
        const Outcome r = search(c.f, c.x0, c.lo, c.hi, c.toward);
        EXPECT_EQ(r.last, Next::met) << c.what;
        EXPECT_LE(r.trials, c.most) << c.what;
        EXPECT_TRUE(r.within) << c.what;
        EXPECT_NEAR(r.x, c.root, 1e-3 * std::max(1.0, std::abs(c.root))) << c.what;
    }
}

TEST(VariedSearch, GivesUpOnTargetsBeyondTheBoundsAndUnmeasurableErrors) {
    // The target needs x = 12 and the upper bound is 8: the search stops on
    // the bound, never beyond it.
    const Outcome beyond = search([](double x) { return (x - 12.0) / 12.0; }, 3.0, 0.5, 8.0, 4.0);
    EXPECT_EQ(beyond.last, Next::exhausted);
    EXPECT_TRUE(beyond.within);
    EXPECT_DOUBLE_EQ(beyond.x, 8.0);
    EXPECT_LE(beyond.trials, 10);

    const Outcome unmeasured = search([](double) { return std::nan(""); }, 3.0, 0.5, 8.0, 4.0);
    EXPECT_EQ(unmeasured.last, Next::exhausted);
    EXPECT_EQ(unmeasured.trials, 1);

    // An error that does not move with the quantity at all.
    const Outcome dead = search([](double) { return 0.2; }, 3.0, 0.5, 8.0, 4.0);
    EXPECT_EQ(dead.last, Next::exhausted);
    EXPECT_TRUE(dead.within);
}

TEST(VariedSearch, StartsWithinTheBoundsAndCountsFailedLoops) {
    driver::VariedSearch s;
    s.begin(20.0, 1.0, 10.0, 5.0);
    EXPECT_TRUE(s.on());
    EXPECT_DOUBLE_EQ(s.trial(), 10.0);
    EXPECT_FALSE(s.failed_loop());
    EXPECT_FALSE(s.failed_loop());
    EXPECT_FALSE(s.failed_loop());
    EXPECT_TRUE(s.failed_loop());
    // A measured error starts the count again.
    EXPECT_EQ(s.take(0.0, 1e-6), Next::met);
    EXPECT_FALSE(s.failed_loop());
    s.end();
    EXPECT_FALSE(s.on());
}

}  // namespace
}  // namespace ducol

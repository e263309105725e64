// The bisection that saves evaluations ends where plain bisection ends, bit
// for bit, on rising functions of the shapes an enthalpy takes against
// temperature, with fewer evaluations where the shape is smooth.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

#include "host/rising_crossing.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using RisingCrossing = test::EngineTest;

// Plain bisection as the estimates wrote it: a midpoint above zero becomes
// the upper end.
double plain_bisection(const std::function<double(double)>& f, double lo, double hi, double width, int steps) {
    for (int it = 0; it < steps && hi - lo > width; ++it) {
        const double mid = 0.5 * (lo + hi);
        (f(mid) > 0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

TEST_F(RisingCrossing, EndsWherePlainBisectionEndsWithFewerEvaluations) {
    // Plain bisection takes 14 points here; the closing adds at most 8 of
    // its own where the shape defeats it (a kink, a flat stretch), and
    // saves most of them where the shape is smooth.
    struct Row {
        const char* shape;
        std::function<double(double)> f;
        int most;  // evaluations
    };
    // From 271.6 to 369.2 K, as the top of a reboiled absorber: a straight
    // rise, a kink where a second phase appears (the slope jumps tenfold), a
    // flat stretch at zero, a crossing exactly on a midpoint, and crossings
    // beyond either end.
    const Row rows[] = {
        {"straight", [](double t) { return 4.1e5 * (t - 339.402985); }, 7},
        {"curved", [](double t) { return std::exp((t - 300.0) / 20.0) - 7.0; }, 10},
        {"kink", [](double t) { return t < 330.0 ? 2e5 * (t - 330.0) : 2e6 * (t - 330.0); }, 22},
        {"kink near crossing", [](double t) { return t < 343.27 ? 3e5 * (t - 343.2667) : 1 + 3e6 * (t - 343.27); }, 22},
        {"flat at zero", [](double t) { return t < 300.0 ? t - 300.0 : t < 310.0 ? 0.0 : t - 310.0; }, 22},
        {"on a midpoint", [](double t) { return t - 0.5 * (271.6 + 369.2); }, 14},
        {"below the range", [](double t) { return t - 200.0; }, 14},
        {"above the range", [](double t) { return t - 400.0; }, 14},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shape);
        int plain = 0, saved = 0;
        const double expected = plain_bisection([&](double t) { ++plain; return r.f(t); }, 271.6, 369.2, 0.01, 30);
        const std::optional<double> got = host::rising_crossing(
            [&](double t) -> std::optional<double> { ++saved; return r.f(t); }, 271.6, 369.2, 0.01, 30);
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, expected);
        EXPECT_EQ(plain, 14);
        EXPECT_LE(saved, r.most);
    }
}

TEST_F(RisingCrossing, AHintEndsWherePlainBisectionEnds) {
    // A hint beside the crossing (as the last pass's mix temperature), far
    // from it, at an end or outside the range leaves the answer as it was;
    // near a smooth crossing it takes no more than 6 evaluations (14
    // plainly, 7 to 10 without the hint).
    struct Row {
        const char* shape;
        std::function<double(double)> f;
        double crossing;
        double smooth_within;  // |offset| within which at most 6 evaluations; < 0: none
    };
    const Row rows[] = {
        {"straight", [](double t) { return 4.1e5 * (t - 339.402985); }, 339.402985, 25.0},
        {"curved", [](double t) { return std::exp((t - 300.0) / 20.0) - 7.0; }, 300.0 + 20.0 * std::log(7.0), 0.8},
        {"kink near crossing", [](double t) { return t < 343.27 ? 3e5 * (t - 343.2667) : 1 + 3e6 * (t - 343.27); },
         343.2667, -1.0},
        {"flat at zero", [](double t) { return t < 300.0 ? t - 300.0 : t < 310.0 ? 0.0 : t - 310.0; }, 305.0, -1.0},
        {"below the range", [](double t) { return t - 200.0; }, 200.0, -1.0},
    };
    for (const Row& r : rows) {
        const double expected = plain_bisection(r.f, 271.6, 369.2, 0.01, 30);
        for (const double offset : {0.0, 0.3, -0.8, 4.0, -25.0, 271.6 - r.crossing, 500.0}) {
            SCOPED_TRACE(std::string(r.shape) + " offset " + std::to_string(offset));
            int saved = 0;
            const std::optional<double> got = host::rising_crossing(
                [&](double t) -> std::optional<double> { ++saved; return r.f(t); }, 271.6, 369.2, 0.01, 30,
                r.crossing + offset);
            ASSERT_TRUE(got);
            EXPECT_EQ(*got, expected);
            if (std::fabs(offset) <= r.smooth_within) {
                EXPECT_LE(saved, 6);
            }
        }
    }
}

TEST_F(RisingCrossing, FailsWhenAHalvingNeedsAPointThatFails) {
    // A flash that fails about the crossing fails the search, as it failed
    // plain bisection, instead of leaving an answer from the points around it.
    const auto failing_near = [](double t) -> std::optional<double> {
        return std::fabs(t - 339.4) < 1.0 ? std::nullopt : std::optional<double>(t - 339.4);
    };
    EXPECT_FALSE(host::rising_crossing(failing_near, 271.6, 369.2, 0.01, 30));
}

}  // namespace
}  // namespace ducol

// The Raoult start's bisection to the last bit ends where plain bisection
// ends, bit for bit, on rising functions of the shapes a bubble or dew
// residual takes against temperature, with far fewer evaluations where the
// shape is smooth.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>

#include "engine/thermo/flash.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using LastBitCrossing = test::EngineTest;

// Plain bisection as the Raoult start wrote it: a midpoint above zero
// becomes the upper end, until the midpoint rounds onto an end.
double plain_bisection(const std::function<double(double)>& g, double lo, double hi) {
    for (int it = 0; it < 80; ++it) {
        const double mid = 0.5 * (lo + hi);
        if (mid == lo || mid == hi) break;
        (g(mid) > 0.0 ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

// A bubble residual sum z (K - 1) with K = exp(a - b / T) / P of three
// components (Clausius-Clapeyron), steep at the light end.
double bubble(double t) {
    const double z[] = {0.3, 0.5, 0.2}, a[] = {22.0, 21.5, 21.0}, b[] = {2000.0, 2800.0, 3600.0};
    double r = 0;
    for (int i = 0; i < 3; ++i) r += z[i] * (std::exp(a[i] - b[i] / t) / 1.0e6 - 1.0);
    return r;
}

TEST_F(LastBitCrossing, EndsWherePlainBisectionEndsWithFewerEvaluations) {
    struct Row {
        const char* shape;
        std::function<double(double)> g;
        double noise;  // where the sign of g is chance
        int most;      // evaluations, beside the two ends
    };
    // From 50 to 1000 K, the search's limits: plain bisection takes 53-58
    // points. Where the regula falsi stalls (g exactly zero on a stretch or
    // at a point, a kink) or comes within g's rounding of zero, the halvings
    // pay for the rest, at most 20 points more than plain bisection's; the
    // bracket still ends where plain bisection's does.
    const Row rows[] = {
        {"bubble residual", bubble, 0.0, 20},
        {"bubble residual with its rounding", bubble, 1e-11, 40},
        {"straight", [](double t) { return t - 339.402985; }, 0.0, 5},
        {"kink", [](double t) { return t < 330.0 ? 1e-3 * (t - 330.0) : 10.0 * (t - 330.0); }, 0.0, 80},
        {"flat at zero", [](double t) { return t < 300.0 ? t - 300.0 : t < 310.0 ? 0.0 : t - 310.0; }, 0.0, 60},
        {"on a midpoint", [](double t) { return t - 525.0; }, 0.0, 60},
        {"zero at the upper end", [](double t) { return t - 1000.0; }, 0.0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shape);
        int saved = 0;
        const double expected = plain_bisection(r.g, 50.0, 1000.0);
        const double got = engine::thermo::last_bit_crossing(
            [&](double t, double& noise) {
                ++saved;
                noise = r.noise;
                return r.g(t);
            },
            50.0, 1000.0, r.g(50.0), r.g(1000.0));
        EXPECT_EQ(got, expected);
        EXPECT_LE(saved, r.most);
    }
}

TEST_F(LastBitCrossing, APointWithinRoundingOfZeroDecidesNothing) {
    // A residual whose sign is chance within 1e-9 K of its crossing (as
    // rounding leaves it; here by a low bit of T). Taken as a bracket end, a
    // point there decides midpoints beside it that plain bisection finds of
    // the other sign, and the answer moves off plain bisection's.
    const auto g = [](double t) {
        const double v = t - 400.0;
        if (std::fabs(v) >= 1e-9) return v;
        return (std::bit_cast<std::uint64_t>(t) >> 4) % 2 == 1 ? 1e-12 : -1e-12;
    };
    for (const double hi : {1000.0, 750.0, 1234.5}) {
        SCOPED_TRACE(hi);
        const double got = engine::thermo::last_bit_crossing(
            [&](double t, double& noise) {
                noise = 1e-9;
                return g(t);
            },
            50.0, hi, g(50.0), g(hi));
        EXPECT_EQ(got, plain_bisection(g, 50.0, hi));
    }
}

}  // namespace
}  // namespace ducol

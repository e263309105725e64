// The one-variable root finder, driven as its callers drive it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>

#include "services/zmth.h"
#include "support/engine_test.h"

namespace {

using ducol::test::EngineTest;

struct Search {
    std::int64_t status = 0;
    double x = 0.0;
    double low = 0.0, high = 0.0;
    double s[11] = {};
    int evaluations = 0;

    // Calls the finder until |f| falls below `tol`, it fails, or 200 calls.
    double run(const std::function<double(double)>& f, double start, double step, double tol) {
        x = start;
        status = 0;
        for (evaluations = 1; evaluations <= 200; ++evaluations) {
            const double fx = f(x);
            if (std::abs(fx) < tol) return x;
            ZMTH_FCON(status, x, fx, low, high, s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7],
                      s[8], s[9], s[10], step);
            if (status < 0) return x;
        }
        return x;
    }
};

class RootFinder : public EngineTest {};

TEST_F(RootFinder, FindsTheRootOfMonotoneAndBadlyScaledFunctions) {
    struct Case {
        const char* what;
        std::function<double(double)> f;
        double start, root, tol;
        int most;
    };
    const Case cases[] = {
        {"cubic", [](double x) { return x * x * x + x - 1.0; }, 0.0, 0.6823278038280193, 1e-13, 15},
        {"tiny residuals, root far away",
         [](double x) { return 1e-9 * (std::exp(x / 100.0) - 20.0); }, 0.0, 100.0 * std::log(20.0),
         1e-22, 40},
        {"huge residuals, steep and flat",
         [](double x) { return 1e12 * std::tanh(x - 3.0); }, 0.0, 3.0, 1e-2, 40},
        {"decreasing", [](double x) { return 2.0 - x * x; }, 0.3, std::sqrt(2.0), 1e-13, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Search search;
        const double x = search.run(c.f, c.start, 0.1, c.tol);
        EXPECT_GE(search.status, 0);
        EXPECT_NEAR(x, c.root, 1e-9 * std::max(1.0, c.root));
        EXPECT_LE(search.evaluations, c.most);
    }
}

TEST_F(RootFinder, FailsWithoutARoot) {
    Search search;
    const double x = search.run([](double x) { return x * x + 1.0; }, 0.5, 0.1, 1e-12);
    EXPECT_EQ(search.status, ducol::kRootNoSignChange);
    EXPECT_LE(search.evaluations, 60);
    EXPECT_TRUE(std::isfinite(x));

    // A root outside the limits.
    Search limited;
    limited.low = 0.0;
    limited.high = 1.0;
    limited.run([](double x) { return x - 5.0; }, 0.5, 0.1, 1e-12);
    EXPECT_EQ(limited.status, ducol::kRootNoSignChangeInLimits);

    Search nan;
    nan.run([](double) { return std::nan(""); }, 0.5, 0.1, 1e-12);
    EXPECT_EQ(nan.status, ducol::kRootNotFinite);
}

TEST_F(RootFinder, FirstMoveStaysInsideTheLimits) {
    Search search;
    search.low = 0.0;
    search.high = 1.0;
    search.x = 0.95;
    ZMTH_FCON(search.status, search.x, 0.3, search.low, search.high, search.s[0], search.s[1],
              search.s[2], search.s[3], search.s[4], search.s[5], search.s[6], search.s[7],
              search.s[8], search.s[9], search.s[10], 0.1);
    EXPECT_EQ(search.status, ducol::kRootSearching);
    EXPECT_DOUBLE_EQ(search.x, 0.85);

    // Within the limits a root is still found from there.
    const double x = search.run([](double x) { return x - 0.25; }, 0.95, 0.1, 1e-14);
    EXPECT_NEAR(x, 0.25, 1e-12);
}

}  // namespace

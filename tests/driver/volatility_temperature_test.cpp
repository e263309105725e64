// The volatilities taken at the stage temperatures by their fitted slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "driver/volatility_temperature.h"

namespace ducol {
namespace {

// Components whose K-values follow K_i = A_i exp(-B_i / T) (the
// Clausius-Clapeyron form): relative to a base K-value of fixed weights,
// ln ALPHA_i is exactly linear in 1/T with slope -B_i + sum_k w_k B_k, so the
// volatilities taken at a new temperature must be the ratio of the K-values
// there.
constexpr double kA[] = {40.0, 12.0};
constexpr double kB[] = {3000.0, 4000.0};
constexpr double kW[] = {0.25, 0.75};

double k_value(int i, double t) { return kA[i] * std::exp(-kB[i] / t); }
double volatility(int i, double t) {
    double ln_kb = 0.0;
    for (int k = 0; k < 2; ++k) ln_kb += kW[k] * std::log(k_value(k, t));
    return k_value(i, t) / std::exp(ln_kb);
}

TEST(VolatilityTemperature, VolatilitiesFollowTheStageTemperaturesByTheirSlopes) {
    const double base_slope = kW[0] * kB[0] + kW[1] * kB[1];   // 3750 K
    // Two stages fitted at 350 and 380 K, now at 356 and 377 K.
    const std::vector<double> fit_t{350.0, 380.0}, t{356.0, 377.0};
    std::vector<double> ln_base, slope;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            ln_base.push_back(std::log(volatility(i, fit_t[j])));
            slope.push_back(-kB[i] + base_slope);
        }
    // Column-major ALPHA(stage, component), as the outside step left it.
    std::vector<double> alpha{std::exp(ln_base[0]), std::exp(ln_base[2]), std::exp(ln_base[1]),
                              std::exp(ln_base[3])};
    const double moved =
        driver::volatilities_at_temperatures(2, 2, ln_base, slope, fit_t, t, alpha.data());
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(alpha[static_cast<std::size_t>(i * 2 + j)], volatility(i, t[j]),
                        1e-12 * volatility(i, t[j]))
                << "stage " << j + 1 << ", component " << i + 1;
    // The largest move: the light component of stage 1, 750 K (1/350 - 1/356).
    EXPECT_NEAR(moved, 750.0 * (1.0 / 350.0 - 1.0 / 356.0), 1e-14);
}

TEST(VolatilityTemperature, UnmeasuredStagesAndComponentsKeepTheirVolatilities) {
    struct Row {
        const char* what;
        std::vector<double> slope, fit_t;
        double alpha;  // stage 1's after the call
    } rows[] = {
        {"no slope", {0.0}, {350.0}, 2.0},
        {"no fit temperature", {500.0}, {0.0}, 2.0},
        {"held within 1e25", {1.0e6}, {500.0}, 1.0e25},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> alpha{2.0};
        driver::volatilities_at_temperatures(1, 1, std::vector<double>{std::log(2.0)}, r.slope,
                                             r.fit_t, std::vector<double>{250.0}, alpha.data());
        EXPECT_DOUBLE_EQ(alpha[0], r.alpha);
    }
    // Slopes of another column's size change nothing.
    std::vector<double> alpha{2.0};
    EXPECT_EQ(driver::volatilities_at_temperatures(1, 1, std::vector<double>{0.0},
                                                   std::vector<double>{500.0, 1.0},
                                                   std::vector<double>{350.0},
                                                   std::vector<double>{360.0}, alpha.data()),
              0.0);
    EXPECT_EQ(alpha[0], 2.0);
}

}  // namespace
}  // namespace ducol

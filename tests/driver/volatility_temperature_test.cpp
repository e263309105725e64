// The volatilities taken at the stage temperatures by their fitted slopes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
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

// Two moves in turn of ln ALPHA over two entries. Where each whole move runs
// back by the factor g of the one before, the moves sum to d (1 + g + g^2 +
// ...) = d / (1 - g): the share 1 / (1 - g) of the first lands on that end in
// one run. A later move of minus half the earlier is g = -1/2, share 2/3.
TEST(VolatilityTemperature, AShareOfTheMoveIsTakenWhereTwoMovesSwing) {
    struct Row {
        const char* what;
        std::vector<double> earlier, later;
        double share_before, share;
    } rows[] = {
        {"a swing of gain -1/2", {1.0, 0.5}, {-0.5, -0.25}, 1.0, 2.0 / 3.0},
        {"a swing across the entries, gain -1/4", {2.0, 0.0}, {-0.5, 3.0}, 1.0, 0.8},
        {"a steady move takes it whole", {1.0, 0.5}, {0.4, 0.2}, 0.6, 1.0},
        {"a move across the last, gain 0", {1.0, 0.0}, {0.0, 1.0}, 0.6, 1.0},
        {"a swing of gain -3 is held at one half", {0.2, -0.1}, {-0.6, 0.3}, 1.0, 0.5},
        {"no earlier move keeps the share", {0.0, 0.0}, {1.0, 1.0}, 0.7, 0.7},
        {"moves of two sizes keep the share", {1.0}, {-1.0, 0.0}, 0.7, 0.7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_NEAR(driver::swing_share(r.earlier, r.later, r.share_before), r.share, 1e-15);
    }
}

// Where the swing is measured above the inside answers' noise, the earlier
// move's share s counts: a move taken at s shows the gain 1 + s (f - 1) for
// the whole move's factor f, and the share is s / (1 - g). Read from g alone
// (by default, or where the noise is larger than the answer's swing back
// along the earlier move, (1 - s - g) |earlier|), the same moves give
// 1 / (1 - g) for negative g and the whole move otherwise.
TEST(VolatilityTemperature, AMeasuredSwingCountsTheShareItsEarlierMoveWasTakenAt) {
    struct Row {
        const char* what;
        std::vector<double> earlier, later;
        double share_before, measured, from_gain_alone;
    } rows[] = {
        {"a swing of gain -1/4 after a move taken at 0.8", {1.0, 0.5}, {-0.25, -0.125}, 0.8, 0.64, 0.8},
        {"a gain of 1/5 after a move taken at 0.6", {1.0, 0.0}, {0.2, 0.0}, 0.6, 0.75, 1.0},
        {"a move across the last, gain 0, keeps 0.6", {1.0, 0.0}, {0.0, 1.0}, 0.6, 0.6, 1.0},
        {"a swing after a part move is held at one half", {1.0, 0.5}, {-0.5, -0.25}, 0.6, 0.5, 2.0 / 3.0},
        {"a gain above 1 takes it whole", {1.0, 0.0}, {1.5, 0.0}, 0.6, 1.0, 1.0},
        {"no earlier move keeps the share", {0.0, 0.0}, {1.0, 1.0}, 0.7, 0.7, 0.7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_NEAR(driver::swing_share(r.earlier, r.later, r.share_before, 0.0), r.measured, 1e-15);
        EXPECT_NEAR(driver::swing_share(r.earlier, r.later, r.share_before), r.from_gain_alone, 1e-15);
    }
    // In the first row the answer swung back 0.45 |(1, 0.5)| = 0.503: a noise
    // just under it is a measured swing, just over it not.
    const std::vector<double> earlier{1.0, 0.5}, later{-0.25, -0.125};
    EXPECT_NEAR(driver::swing_share(earlier, later, 0.8, 0.503), 0.64, 1e-15);
    EXPECT_NEAR(driver::swing_share(earlier, later, 0.8, 0.504), 0.8, 1e-15);
}

// One stage of one component fitted at 400 K with slope 1000 K: the
// volatility at t is the taken one times exp(1000 (1/t - 1/400)), so at
// 1/t = 1/400 + m/1000 ln ALPHA lies m above the taken one.
double temperature_for(double m) { return 1.0 / (1.0 / 400.0 + m / 1000.0); }

TEST(VolatilityTemperature, RunsTakeTheShareOfTheirSwingAndCarryItToTheNextIteration) {
    const std::vector<double> slope{1000.0}, fit_t{400.0};
    std::vector<double> alpha{1.0};
    driver::VolatilityRuns runs;
    runs.take(1, 1, alpha.data());
    auto run = [&](double m) {
        return runs.follow_temperatures(1, 1, slope, fit_t, std::vector<double>{temperature_for(m)},
                                        alpha.data());
    };
    // The first run moves ln ALPHA 0 -> 0.6 whole.
    EXPECT_NEAR(run(0.6), 0.6, 1e-12);
    EXPECT_NEAR(std::log(alpha[0]), 0.6, 1e-12);
    // The next answer's temperatures put it at 0.3: a move of -0.3 against
    // +0.6, gain -1/2, so 2/3 of it is taken, to 0.4.
    EXPECT_NEAR(run(0.3), 0.2, 1e-12);
    EXPECT_NEAR(std::log(alpha[0]), 0.4, 1e-12);
    EXPECT_NEAR(runs.share(), 2.0 / 3.0, 1e-15);
    // The next outside iteration's step sets ALPHA anew (ln 1.0); its first
    // run has no earlier move of its own and takes the carried 2/3 of
    // 1.0 -> 1.9.
    alpha[0] = std::exp(1.0);
    runs.take(1, 1, alpha.data());
    EXPECT_NEAR(run(0.9), 0.6, 1e-12);
    EXPECT_NEAR(std::log(alpha[0]), 1.6, 1e-12);
    // A move on in the same sense (1.6 -> 2.0 against +0.9) is steady: whole.
    EXPECT_NEAR(run(1.0), 0.4, 1e-12);
    EXPECT_NEAR(runs.share(), 1.0, 1e-15);
}

// A swing whose earlier move was taken at a share carried from the last
// outside iteration: the answers' volatilities follow the ones a run starts
// on as 1.2 - a (ln ALPHA above the taken one; factor -1, settled at 0.6).
// The first run takes the carried 2/3 of the move 0 -> 1.2, to 0.8; its
// answer asks 0.4, a move of -0.4 against the whole 1.2, gain -1/3, while the
// answer itself swung back 1.2 -> 0.4. Where each inside loop took its error
// a thousandfold below its first, the answers are known to 1e-3 of their
// moves, the swing is measured, and the share counts the 2/3: 1/2, which
// lands on 0.6. Where each loop began at only twice its tolerance, an answer
// is known to half its move (0.6 and 0.4, 1.0 together, against the swing of
// 0.8): the swing is noise, and the share is 3/4 from g alone, to 0.5.
TEST(VolatilityTemperature, OnlyASwingAboveTheInsideAnswersNoiseCountsTheEarlierShare) {
    const std::vector<double> slope{1000.0}, fit_t{400.0};
    const struct {
        const char* what;
        double unresolved, share, ln_alpha;
    } rows[] = {
        {"loops that took their error 1000-fold down", 1e-3, 0.5, 0.6},
        {"loops that began at twice their tolerance", 0.5, 0.75, 0.5},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> alpha{1.0};
        driver::VolatilityRuns runs;
        auto run = [&](double m) {
            return runs.follow_temperatures(1, 1, slope, fit_t, std::vector<double>{temperature_for(m)},
                                            alpha.data(), nullptr, r.unresolved);
        };
        // An outside iteration whose swing of gain -1/2 leaves the share 2/3.
        runs.take(1, 1, alpha.data());
        run(0.6);
        run(0.3);
        ASSERT_NEAR(runs.share(), 2.0 / 3.0, 1e-15);
        // The next one, from ln ALPHA 0.
        alpha[0] = 1.0;
        runs.take(1, 1, alpha.data());
        EXPECT_NEAR(run(1.2), 0.8, 1e-12);
        run(0.4);
        EXPECT_NEAR(runs.share(), r.share, 1e-12);
        EXPECT_NEAR(std::log(alpha[0]), r.ln_alpha, 1e-12);
    }
}

// A binary stage fitted at the liquid (0.2, 0.8) whose K-values follow
// ln K_i = a_i + b_i x_1 (b = -3 and +2 per mole fraction), its next stage's
// liquid at (0.8, 0.2): the fit measured a move of a hundredth of the way,
// (0.006, -0.006), and the changes b_i 0.006 along it. Where the inside
// liquid lies on the way, ln ALPHA must be ln K at that liquid; past the
// next stage's liquid it is held there; a liquid that hardly moved (no ln
// ALPHA moving by a tenth) leaves the volatilities as they are.
TEST(VolatilityTemperature, VolatilitiesFollowTheLiquidsAlongTheMeasuredMove) {
    const double b[] = {-3.0, 2.0};
    const double ln_k0[] = {std::log(4.0), std::log(0.5)};  // at x_1 = 0.2
    auto ln_k = [&](int i, double x1) { return ln_k0[i] + b[i] * (x1 - 0.2); };
    const std::vector<double> ln_base{ln_k0[0], ln_k0[1]}, fitted{350.0, 0.2, 0.8},
        moves{0.006, -0.006}, changes{b[0] * 0.006, b[1] * 0.006};
    struct Row {
        const char* what;
        double x1;                 // the inside liquid's first fraction
        double slope, t;           // both components' temperature slope, the stage's temperature
        double ln_alpha1, ln_alpha2;
    } rows[] = {
        {"halfway", 0.5, 0.0, 350.0, ln_k(0, 0.5), ln_k(1, 0.5)},
        {"back down", 0.1, 0.0, 350.0, ln_k(0, 0.1), ln_k(1, 0.1)},
        {"past the next stage's liquid", 0.95, 0.0, 350.0, ln_k(0, 0.8), ln_k(1, 0.8)},
        {"with the temperature's move", 0.5, 1000.0, 340.0,
         ln_k(0, 0.5) + 1000.0 * (1.0 / 340.0 - 1.0 / 350.0), ln_k(1, 0.5) + 1000.0 * (1.0 / 340.0 - 1.0 / 350.0)},
        {"a small move", 0.21, 0.0, 350.0, ln_k(0, 0.21), ln_k(1, 0.21)},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> alpha{std::exp(ln_base[0]), std::exp(ln_base[1])};
        const std::vector<double> x{r.x1, 1.0 - r.x1};
        const driver::CompositionMoves m{moves, changes, fitted, x};
        driver::volatilities_with_liquids(1, 2, ln_base, std::vector<double>{r.slope, r.slope},
                                          std::vector<double>{350.0}, std::vector<double>{r.t}, m,
                                          alpha.data());
        EXPECT_NEAR(std::log(alpha[0]), r.ln_alpha1, 1e-12);
        EXPECT_NEAR(std::log(alpha[1]), r.ln_alpha2, 1e-12);
    }
}

// With three components the measure is one direction's: a liquid that moved
// across it is left alone, and so are small moves along it (no ln ALPHA
// moving by kLeastFrontMove); one component's change is held to
// kLargestCompositionMove in one run. Sizes of another column change
// nothing.
TEST(VolatilityTemperature, LiquidsMoveOnlyAlongTheMeasureAndByABoundedStep) {
    const std::vector<double> ln_base{0.0, 0.0, 0.0}, slope{0.0, 0.0, 0.0}, fit_t{350.0}, t{350.0},
        fitted{350.0, 0.4, 0.3, 0.3}, moves{0.002, -0.002, 0.0}, changes{-0.2, 0.1, 0.0};
    const double top = driver::kLargestCompositionMove;
    struct Row {
        const char* what;
        std::vector<double> x, fitted;
        std::int64_t stages_set;
        std::vector<double> ln_alpha;
    } rows[] = {
        // Cosine 1/2 with the measured move.
        {"across the measured move", {0.45, 0.3, 0.25}, fitted, 0, {0.0, 0.0, 0.0}},
        // 0.2 measured moves: -0.04 and +0.02.
        {"along it, a small move", {0.4004, 0.2996, 0.3}, fitted, 0, {0.0, 0.0, 0.0}},
        // 100 measured moves: -20 and +10, each held to the largest move.
        {"along it, a whole stage's way", {0.6, 0.1, 0.3}, fitted, 1, {-top, top, 0.0}},
        {"sizes of another column", {0.6, 0.1, 0.3}, {350.0, 0.4}, 0, {0.0, 0.0, 0.0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> alpha{1.0, 1.0, 1.0};
        EXPECT_EQ(driver::volatilities_with_liquids(1, 3, ln_base, slope, fit_t, t,
                                                    {moves, changes, r.fitted, r.x}, alpha.data()),
                  r.stages_set);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(std::log(alpha[i]), r.ln_alpha[i], 1e-12);
    }
}

// With three components and a second measured move (orthogonal to the
// first, both moving no fraction of the total) the two span every move of
// the liquid: a move across the first follows the sum of the two measured
// changes, and only a move out of the plane (a liquid whose sum moved) is
// left alone. Small moves wait for a front, as one direction's do, until an
// earlier run has seen one; then the stages with two moves take them, and a
// stage with the first move alone still waits.
TEST(VolatilityTemperature, ThreeComponentLiquidsFollowBothMeasuredMovesOnceAFrontTravels) {
    const std::vector<double> slope{0.0, 0.0, 0.0}, fit_t{350.0}, t{350.0}, ln_base{0.0, 0.0, 0.0},
        fitted{350.0, 0.4, 0.3, 0.3}, moves{0.002, -0.002, 0.0}, changes{-0.2, 0.1, 0.0},
        moves2{0.001, 0.001, -0.002}, changes2{0.05, 0.05, -0.3};
    const double top = driver::kLargestCompositionMove;
    auto at = [&](double a, double b, double off) {
        std::vector<double> x(3);
        for (std::size_t i = 0; i < 3; ++i) x[i] = fitted[i + 1] + a * moves[i] + b * moves2[i] + off;
        return x;
    };
    struct Row {
        const char* what;
        std::vector<double> x;
        bool front_travelled;
        std::int64_t stages_set;
        std::vector<double> ln_alpha;
    } rows[] = {
        {"across the first move", at(0.0, 20.0, 0.0), false, 1, {1.0, 1.0, -top}},
        {"both moves at once", at(-4.0, 2.0, 0.0), false, 1, {0.9, -0.3, -0.6}},
        {"a small move, no front yet", at(0.2, 0.3, 0.0), false, 0, {0.0, 0.0, 0.0}},
        {"a small move after a front", at(0.2, 0.3, 0.0), true, 1, {-0.025, 0.035, -0.09}},
        {"out of the plane", at(0.0, 20.0, 0.01), true, 0, {0.0, 0.0, 0.0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<double> alpha{1.0, 1.0, 1.0};
        const driver::CompositionMoves m{moves, changes, fitted, r.x, moves2, changes2};
        EXPECT_EQ(driver::volatilities_with_liquids(1, 3, ln_base, slope, fit_t, t, m, alpha.data(),
                                                    r.front_travelled),
                  r.stages_set);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(std::log(alpha[i]), r.ln_alpha[i], 1e-9);
    }

    // Two stages after a front, the second without a second move: its small
    // move along the first waits, the first stage's is taken.
    const std::vector<double> two_ln_base(6, 0.0), two_slope(6, 0.0), two_t{350.0, 350.0},
        two_fitted{350.0, 0.4, 0.3, 0.3, 350.0, 0.4, 0.3, 0.3},
        two_moves{0.002, -0.002, 0.0, 0.002, -0.002, 0.0}, two_changes{-0.2, 0.1, 0.0, -0.2, 0.1, 0.0},
        two_moves2{0.001, 0.001, -0.002, 0.0, 0.0, 0.0}, two_changes2{0.05, 0.05, -0.3, 0.0, 0.0, 0.0};
    const std::vector<double> x1 = at(0.2, 0.3, 0.0), x2 = at(0.2, 0.0, 0.0);
    const std::vector<double> x{x1[0], x2[0], x1[1], x2[1], x1[2], x2[2]};  // column-major
    std::vector<double> alpha(6, 1.0);
    const driver::CompositionMoves m{two_moves, two_changes, two_fitted, x, two_moves2, two_changes2};
    EXPECT_EQ(driver::volatilities_with_liquids(2, 3, two_ln_base, two_slope, two_t, two_t, m, alpha.data(), true),
              1);
    EXPECT_NEAR(std::log(alpha[0]), -0.025, 1e-9);  // stage 1, component 1
    EXPECT_EQ(alpha[1], 1.0);                        // stage 2 untouched
    EXPECT_EQ(alpha[3], 1.0);
    EXPECT_EQ(alpha[5], 1.0);
    EXPECT_EQ(driver::liquid_move_shares(2, 3, m).size(), 2u);

    // The runs keep the front they saw: a small move is left alone before
    // a run that moved a stage by a front's step, and taken after it.
    driver::VolatilityRuns runs;
    std::vector<double> one(3, 1.0);
    runs.take(1, 3, one.data());
    auto run = [&](const std::vector<double>& xr) {
        const driver::CompositionMoves mr{moves, changes, fitted, xr, moves2, changes2};
        return runs.follow_temperatures(1, 3, slope, fit_t, t, one.data(), &mr);
    };
    EXPECT_EQ(run(at(0.2, 0.3, 0.0)), 0.0);
    EXPECT_GT(run(at(0.0, 20.0, 0.0)), 0.5);
    EXPECT_GT(run(at(0.2, 0.3, 0.0)), 0.0);
}

}  // namespace
}  // namespace ducol

// The bounded inside step: back-off and standing step, step factor and its
// limit codes, stripping-factor bound widening, fraction chains.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>
#include <utility>
#include <vector>

#include "blocks/driver.h"
#include "driver/inside_step.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;

// A three-variable inside vector: ln S of one stage and two free fractions,
// with HINV = -I so that every new step is FIL itself.
struct InsideStep {
    I nil = 3, nst = 1, nxtra = 0, tvar = 0, nfv = 0, nfeed = 0;
    std::vector<double> xil{0.0, 0.3, 0.5}, dxil{0.0, 0.0, 0.0}, filold{0.0, 0.0, 0.0};
    std::vector<double> hinv{-1, 0, 0, 0, -1, 0, 0, 0, -1}, work = std::vector<double>(6);
    std::vector<double> smin{0.01}, smax{100.0};
    std::vector<I> igrp{0, 0, 0}, iffv{0};
    std::vector<double> fscal{1.0};
    double rms = 0.0, refrms = 0.0, flowsc = 10.0, vftop = 1.0;
    Logical backoff = kFalse;
    I nback = 0, limcod = 0, maxit = 10;

    void call(std::vector<double> fil, I iter, bool newjac = false, bool update = false) {
        BRYLIM(Logical::of(newjac), Logical::of(update), kTrue, nil, xil.data(), dxil.data(),
               fil.data(), filold.data(), hinv.data(), rms, work.data(), kTrue, refrms, backoff,
               nback, iter, maxit, nst, smin.data(), smax.data(), flowsc, limcod, igrp.data(),
               vftop, nxtra, tvar, nfv, nfeed, iffv.data(), fscal.data());
    }
};

void expect_near(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << what << " " << i;
}

class InsideStepTest : public test::EngineTest {};

TEST_F(InsideStepTest, BacksOffTwiceThenStandsOnWhatIsLeftOfTheStep) {
    InsideStep s;
    s.call({0.1, 0.02, -0.01}, 1, true);
    expect_near(s.xil, {0.1, 0.32, 0.49}, "full step after a new Jacobian");
    const double rms1 = s.refrms;
    EXPECT_NEAR(rms1, std::sqrt((0.01 + 0.0004 + 0.0001) / 3.0), 1e-15);

    s.call({0.2, 0.04, -0.02}, 2);  // worse: take back 0.18 of the step
    EXPECT_TRUE(static_cast<bool>(s.backoff));
    EXPECT_EQ(s.nback, 1);
    expect_near(s.xil, {0.082, 0.3164, 0.4918}, "first back-off");
    EXPECT_EQ(s.refrms, rms1);
    s.call({0.2, 0.04, -0.02}, 2);  // still worse
    EXPECT_EQ(s.nback, 2);
    expect_near(s.xil, {0.064, 0.3128, 0.4936}, "second back-off");

    // Better: 0.64 of the step stands; without an update the new step is FIL.
    InsideStep at_limit = s;
    s.call({0.05, 0.01, -0.005}, 2);
    EXPECT_FALSE(static_cast<bool>(s.backoff));
    EXPECT_EQ(s.nback, 0);
    expect_near(s.dxil, {0.05, 0.01, -0.005}, "new step");
    expect_near(s.xil, {0.114, 0.3228, 0.4886}, "after the new step");

    // At the iteration limit the shortened point stays, with the standing
    // step, and HINV is not updated.
    at_limit.maxit = 2;
    at_limit.call({0.05, 0.01, -0.005}, 2, false, true);
    expect_near(at_limit.xil, {0.064, 0.3128, 0.4936}, "shortened point");
    expect_near(at_limit.dxil, {0.064, 0.0128, -0.0064}, "standing step");
    expect_near(at_limit.hinv, {-1, 0, 0, 0, -1, 0, 0, 0, -1}, "HINV");
}

// A step that stays worse is cut by 0.18 of its length five times, down to a
// tenth, and then halved until less than a thousandth of it stands (0.1 / 128);
// a still worse point then ends the back-off on what stands.
TEST_F(InsideStepTest, BackOffHalvesOnPastATenthOfTheStep) {
    InsideStep s;
    s.call({0.1, 0.02, -0.01}, 1, true);
    const std::vector<double> x0{0.0, 0.3, 0.5}, dx{0.1, 0.02, -0.01};
    const double standing[] = {0.82, 0.64, 0.46, 0.28, 0.10, 0.05, 0.025, 0.0125, 0.00625, 0.003125,
                               0.0015625, 0.00078125};
    for (int n = 1; n <= 12; ++n) {
        s.call({0.2, 0.04, -0.02}, 2);  // worse than the first point
        ASSERT_TRUE(static_cast<bool>(s.backoff)) << n;
        EXPECT_EQ(s.nback, n);
        const double p = standing[n - 1];
        expect_near(s.xil, {x0[0] + p * dx[0], x0[1] + p * dx[1], x0[2] + p * dx[2]}, "back-off");
    }
    // Still worse: the back-off ends and 1/1280 of the step stands.
    s.maxit = 2;
    s.call({0.2, 0.04, -0.02}, 2);
    EXPECT_FALSE(static_cast<bool>(s.backoff));
    expect_near(s.dxil, {0.1 / 1280, 0.02 / 1280, -0.01 / 1280}, "standing step");
}

// A stage's water-free share of its liquid sitting on 1 or on its floor and
// pushed beyond stays there while the rest of the vector steps in full; one
// pushed back into its range steps with the rest.
TEST_F(InsideStepTest, WaterFreeShareOnItsBoundStaysWhileTheRestSteps) {
    struct Case {
        double share, push, moved;
        I limcod;
    };
    // A share below 1 that the step carries past 1 lands on 1 (a stage whose
    // free water is gone) and the rest still steps in full.
    for (const Case c : {Case{1.0, 0.05, 1.0, 0}, Case{1e-6, -0.05, 1e-6, 0},
                         Case{1.0, -0.05, 0.95, 0}, Case{0.98, 0.05, 1.0, 0},
                         Case{0.98, 0.02, 1.0, 0}, Case{0.5, 0.05, 0.55, 0}}) {
        SCOPED_TRACE(c.share);
        InsideStep s;
        s.nxtra = 1;
        s.xil = {0.0, 0.3, c.share};
        s.call({0.1, 0.02, c.push}, 1, true);
        EXPECT_NEAR(s.xil[0], 0.1, 1e-15);
        EXPECT_NEAR(s.xil[1], 0.32, 1e-15);
        EXPECT_NEAR(s.xil[2], c.moved, 1e-15);
        EXPECT_EQ(s.limcod, c.limcod);
    }
}

TEST_F(InsideStepTest, NoBackOffAtTheFirstIterationOrBelowTheSmallResidual) {
    InsideStep s;
    s.refrms = 1e-9;
    s.call({0.1, 0.0, 0.0}, 1);  // first inside iteration
    EXPECT_FALSE(static_cast<bool>(s.backoff));
    s.call({0.0009, 0.0, 0.0}, 2);  // worse than 1e-9 yet below 0.001... RMS 0.00052
    EXPECT_FALSE(static_cast<bool>(s.backoff));
    s.call({0.01, 0.0, 0.0}, 3);  // worse and above 0.001
    EXPECT_TRUE(static_cast<bool>(s.backoff));
}

struct LimitCase {
    const char* what;
    std::vector<double> xil, fil;
    double sf;       // expected step factor (DXIL / FIL)
    I limcod;
};

class StepLimits : public test::EngineTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(StepLimits, StepFactorAndLimitCode) {
    const LimitCase& c = GetParam();
    InsideStep s;
    s.smin = {std::exp(-1.0)};
    s.smax = {std::exp(1.0)};
    s.xil = c.xil;
    s.call(c.fil, 1, true);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(s.dxil[i], c.sf * c.fil[i], 1e-15 + 1e-12 * std::abs(c.fil[i])) << c.what;
    EXPECT_EQ(s.limcod, c.limcod) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, StepLimits, ::testing::Values(
    LimitCase{"inside every bound: the whole step", {0.0, 0.3, 0.5}, {0.5, 0.05, -0.05}, 1.0, 0},
    LimitCase{"ln S onto its upper bound", {0.5, 0.3, 0.5}, {1.0, 0.05, 0.0}, 0.5, 0},
    LimitCase{"fraction moving by more than 0.1", {0.0, 0.3, 0.5}, {0.0, 0.4, 0.0}, 0.25, 0},
    LimitCase{"step-size limit below 1e-5 sets no code", {0.0, 0.3, 0.5}, {0.0, 1e5, 0.0}, 1e-6, 0},
    LimitCase{"fraction on its lower bound: code -(position + NIL)", {0.0, 1e-8, 0.5},
              {0.0, -0.05, 0.0}, 1e-10, -(2 + 3)},
    LimitCase{"fraction on its upper bound: code -position", {0.0, 0.3, 0.99999999},
              {0.0, 0.0, 0.05}, 1e-10, -3},
    LimitCase{"ln S reaching its lower bound from just inside: code -stage", {-0.99999999, 0.3, 0.5},
              {-0.5, 0.0, 0.0}, 1e-8 / 0.5, -1},
    LimitCase{"ln S moving by more than 1", {-0.5, 0.3, 0.5}, {1.2, 0.04, 0.0}, 1.0 / 1.2, 0}));

// The last three sections: the top temperature (position 2), one extra
// stage variable (3) and the scaled flow of feed 2 (4; flow scale 10, scale
// factor 2: bounds 2e-3 .. 2e4). A later code replaces an earlier one.
struct TailCase {
    const char* what;
    std::vector<double> xil, fil;
    double sf;
    I limcod;
};

class StepLimitsOfTheTail : public test::EngineTest, public ::testing::WithParamInterface<TailCase> {};

// A step over the last three sections, with HINV = -I (the step is FIL).
InsideStep tail_step(std::vector<double> xil) {
    InsideStep s;
    s.nil = 4;
    s.nxtra = 1;
    s.tvar = 1;
    s.nfv = 1;
    s.nfeed = 2;
    s.iffv = {0, 1};
    s.fscal = {1.0, 2.0};
    s.igrp = {0, 0, 0, 0};
    s.dxil = s.filold = {0, 0, 0, 0};
    s.hinv = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1};
    s.work.assign(8, 0.0);
    s.smin = {std::exp(-1.0)};
    s.smax = {std::exp(1.0)};
    s.xil = std::move(xil);
    return s;
}

TEST_P(StepLimitsOfTheTail, StepFactorAndLimitCode) {
    const TailCase& c = GetParam();
    InsideStep s = tail_step(c.xil);
    s.call(c.fil, 1, true);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.dxil[i], c.sf * c.fil[i], 1e-15 + 1e-12 * std::abs(c.fil[i])) << c.what;
    EXPECT_EQ(s.limcod, c.limcod) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, StepLimitsOfTheTail, ::testing::Values(
    TailCase{"top temperature moves by at most 0.2", {0.0, 3.5, 0.5, 10.0}, {0.0, 0.5, 0.0, 0.0}, 0.4, 0},
    TailCase{"extra variable reaching 1 from just inside lands on 1 and limits nothing",
             {0.0, 3.5, 1.0 - 1e-7, 10.0}, {0.0, 0.0, 0.1, 0.0}, 1e-6, 0},
    TailCase{"extra variable reaching its floor from inside", {0.0, 3.5, 0.05, 10.0}, {0.0, 0.0, -0.1, 0.0},
             (0.05 - 1e-6) / 0.1, 0},
    TailCase{"extra variable moving over 1 stops on 1", {0.0, 3.5, 0.95, 10.0}, {0.0, 0.0, 0.1, 0.0}, 0.5, 0},
    TailCase{"feed flow on its lower bound: +feed number", {0.0, 3.5, 0.5, 2e-3}, {0.0, 0.0, 0.0, -1.0}, 1e-10, 2},
    TailCase{"ln S and an extra variable: the extra variable's code stands", {-0.99999, 3.5, 1e-6 + 1e-7, 10.0},
             {-0.5, 0.0, -0.1, 0.0}, 1e-6, 3}));

// The code names the limit that set the step factor. A bound that a section
// recorded before a largest move cut the factor far below it did not stop
// the step: the step reports the move's own code (positive, apart from the
// bounds' codes), not that bound's. Whether a move-cut step reports its code
// (and ends the inside loop) does not hang on the order of the positions:
// the same bound and move in either order report it; a move with no bound
// below it on either side reports nothing. Two stages (ln S of stage 1
// within [-1, 1], of stage 2 within [-30, 30]) and two free fractions;
// HINV = -I and no new Jacobian, so that the step is FIL as it is.
TEST_F(InsideStepTest, LimitCodeNamesTheLimitThatSetTheStepFactor) {
    struct Case {
        const char* what;
        std::vector<double> xil, fil;
        double sf;
        I limcod;
    };
    const Case cases[] = {
        {"ln S bounds at 0.5 and 3e-5, then a largest move of stage 2 at 1e-6",
         {0.5, 0.0, 0.5, 0.5}, {1.0, 1e6, 0.0, 0.0}, 1e-6, kLargestMoveCode + 2},
        {"a fraction's bound at 0.5, then another fraction's largest move at 1e-6",
         {0.0, 0.0, 0.95, 0.5}, {0.0, 0.0, 0.1, 1e5}, 1e-6, kLargestMoveCode + 4},
        {"the same move and bound in the other order",
         {0.0, 0.0, 0.5, 0.95}, {0.0, 0.0, 1e5, 0.1}, 1e-6, kLargestMoveCode + 3},
        {"a largest move at 1e-7, its own bound at 5e-7 and no other bound: no code",
         {0.0, 0.0, 0.5, 0.5}, {0.0, 0.0, 1e6, 0.0}, 1e-7, 0},
        {"a largest move at 1e-3, then a fraction's bound below it: the bound's code",
         {0.0, 0.0, 0.99999999 - 1e-12, 0.5}, {0.0, 1e3, 0.05, 0.0}, 1e-10, -3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InsideStep s;
        s.nil = 4;
        s.nst = 2;
        s.igrp = {0, 0, 0, 0};
        s.dxil = s.filold = {0, 0, 0, 0};
        s.hinv = {-1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1};
        s.work.assign(8, 0.0);
        s.smin = {std::exp(-1.0), std::exp(-30.0)};
        s.smax = {std::exp(1.0), std::exp(30.0)};
        s.xil = c.xil;
        s.call(c.fil, 1);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(s.dxil[i], c.sf * c.fil[i], 1e-15 + 1e-12 * std::abs(c.fil[i])) << i;
        EXPECT_EQ(s.limcod, c.limcod);
    }
}

// The bound that limited a step is widened: SMAX by 1.5 and SMIN by 0.6667,
// within the bound-ratio limit (divided by the flow scale for stage 1 of an
// all-liquid top product). A limit word of 0 sets no limit.
TEST_F(InsideStepTest, WidensTheStrippingFactorBoundThatLimitedTheStep) {
    struct Case { double ratio, vftop, smax_after, smin_after; };
    const double e = std::exp(0.05);
    for (const Case c : {Case{0.0, 1.0, 1.5 * e, 0.6667 / e}, Case{1.2, 1.0, 1.2, 1.0 / 1.2},
                         Case{10.0, 0.0, 1.0, 0.6667 / e}}) {
        DU_MFRAC3.bound_ratio_limit = c.ratio;
        InsideStep up;
        up.vftop = c.vftop;
        up.smin = {1.0 / e};
        up.smax = {e};
        up.call({1.0, 0.0, 0.0}, 1, true);
        EXPECT_NEAR(up.smax[0], c.smax_after, 1e-12) << c.ratio;
        InsideStep down = up;
        down.xil = {0.0, 0.3, 0.5};
        down.smax = {e};
        down.call({-1.0, 0.0, 0.0}, 1, true);
        EXPECT_NEAR(down.smin[0], c.smin_after, 1e-12) << c.ratio;
        EXPECT_TRUE(std::isfinite(down.smin[0]));
    }
}

// The logarithms of the stripping-factor bounds are kept from step to step:
// a step whose bounds moved since the last one (widened, narrowed, set
// afresh for another column) is the step a first call makes with them.
TEST_F(InsideStepTest, StepAfterTheBoundsMovedIsTheStepOfAFirstCall) {
    const std::vector<std::pair<double, double>> bounds{
        {-1.0, 1.0}, {-1.0, 0.6}, {-0.4, 0.6}, {-1.0, 1.0}, {-2.0, 0.3}, {-0.2, 2.0}};
    for (const double push : {1.0, -1.0}) {
        for (const auto& [lo, hi] : bounds) {
            const auto step = [&] {
                InsideStep s;
                s.smin = {std::exp(lo)};
                s.smax = {std::exp(hi)};
                s.call({push, 0.02, -0.01}, 1, true);
                return s;
            };
            const InsideStep kept = step();  // after the calls before it
            InsideStep first;
            std::thread([&] { first = step(); }).join();  // a thread's first call
            EXPECT_EQ(kept.dxil, first.dxil) << lo << " " << hi << " " << push;
            EXPECT_EQ(kept.limcod, first.limcod) << lo << " " << hi << " " << push;
            EXPECT_EQ(kept.smin, first.smin);
            EXPECT_EQ(kept.smax, first.smax);
        }
    }
}

TEST_F(InsideStepTest, ChainOfFractionsIsBoundedAsASum) {
    // Positions 2 and 3 form a chain headed by 2.
    const std::vector<I> igrp{0, 3, 0};
    const std::vector<double> x{0.0, 0.5, 0.4};
    struct Case { std::vector<double> dx; double sf; I limidx; };
    for (const Case& c : {Case{{0.0, 0.1, 0.1}, (0.99999999 - 0.9) / 0.2, 2},
                         Case{{0.0, -0.6, -0.6}, (1e-8 - 0.9) / -1.2, 2 + 3},
                         Case{{0.0, 0.01, -0.01}, 1.0, 0}}) {
        double sf = 1.0;
        I limidx = 0;
        DU_RLVCHK(2, 3, igrp.data(), x.data(), c.dx.data(), 1e-8, 0.99999999, limidx, sf);
        EXPECT_NEAR(sf, c.sf, 1e-15);
        EXPECT_EQ(limidx, c.limidx);
    }
    // A chain that loops back on itself ends instead of running on.
    const std::vector<I> loop{0, 3, -2};
    double sf = 1.0;
    I limidx = 0;
    const std::vector<double> dx{0.0, 0.1, 0.1};
    DU_RLVCHK(2, 3, loop.data(), x.data(), dx.data(), 1e-8, 0.99999999, limidx, sf);
    EXPECT_EQ(limidx, 2);
}

// Found by the sizes fuzz target: a first member outside 1 .. N was read from
// past the arrays. It starts no chain; SF and LIMIDX stay.
TEST_F(InsideStepTest, FirstMemberOutsideTheVariablesStartsNoChain) {
    const std::vector<I> igrp{0, 3, 0};
    const std::vector<double> x{0.0, 0.5, 0.4}, dx{0.0, 0.6, 0.6};
    for (const I first : {I{0}, I{-1}, I{4}}) {
        double sf = 1.0;
        I limidx = 7;
        DU_RLVCHK(first, 3, igrp.data(), x.data(), dx.data(), 1e-8, 0.99999999, limidx, sf);
        EXPECT_EQ(sf, 1.0) << "I = " << first;
        EXPECT_EQ(limidx, 7) << "I = " << first;
    }
}

// A linear function of one ln S, F = A (x - x*), and an inverse Jacobian
// guess of -1 where the true one is 1/A: the first step (0.5) overshoots. Its
// shortened form is what the update learns from: after a back-off 0.82 of it
// stands, and an upper bound of ln S at 0.25 lets half of it through. Either
// way the updated HINV is the secant 1/A of the step taken and the next step
// lands on the root. (Formed as if the whole step had been taken, the update
// would miss it, and after the bound it would even leave HINV = 0.)
TEST_F(InsideStepTest, UpdateAfterAShortenedStepIsTheSecantOfTheStepTaken) {
    const double a = -2.2, root = 0.5 / 2.2;
    const auto f = [&](double x) { return std::vector<double>{a * (x - root)}; };
    struct Case {
        const char* what;
        double smax;
        std::vector<double> points;  // where the functions are evaluated after the first step
    };
    for (const Case& c : {Case{"back-off", 1e30, {0.5, 0.41}}, Case{"bound", std::exp(0.25), {0.25}}}) {
        InsideStep s;
        s.nil = 1;
        s.smin = {1e-30};
        s.smax = {c.smax};
        s.xil = {0.0};
        s.dxil = {0.0};
        s.filold = {0.0};
        s.hinv = {-1.0};
        s.igrp = {0};
        s.call(f(0.0), 1, true);
        for (const double x : c.points) {
            ASSERT_NEAR(s.xil[0], x, 1e-12) << c.what;
            s.call(f(x), 2, false, true);
        }
        EXPECT_FALSE(static_cast<bool>(s.backoff)) << c.what;
        EXPECT_NEAR(s.hinv[0], 1.0 / a, 1e-12) << c.what;
        EXPECT_NEAR(s.xil[0], root, 1e-12) << c.what;
    }
}

// The damped update inside the step: b = dX'(H dF - dX) = -11 a makes the
// damped denominator negative, and HINV must stay as it was (the new step is
// then -HINV F = F).
TEST_F(InsideStepTest, UpdateWithAZeroDampedDenominatorLeavesTheInverseJacobian) {
    InsideStep s;
    s.nil = 1;
    s.smin = {1e-30};
    s.smax = {1e30};
    s.xil = {0.0};
    s.dxil = {0.025};
    s.filold = {0.0};
    s.hinv = {-1.0};
    s.igrp = {0};
    s.refrms = 1.0;
    // a = 6.25e-4, dF = 0.25, b = 0.025 * (-0.25 - 0.025) = -6.875e-3:
    // theta = 0.1 and the denominator 6.25e-4 - 6.875e-4 < 0.
    s.call({0.25}, 2, false, true);
    EXPECT_EQ(s.hinv[0], -1.0);
    EXPECT_EQ(s.dxil[0], 0.25);
}

// Near a pinch the inside Jacobian is almost singular: two stages whose
// balances differ by 1e-4 in one entry give an inverse of order 1e4, and a
// residual of 0.01 asks for changes of ln S of about 100, which take the
// flows of a column beyond 1e40. The step keeps its direction and moves no ln S
// by more than 1.
TEST_F(InsideStepTest, StepNearAPinchMovesNoStrippingFactorByMoreThanOne) {
    InsideStep s;
    s.nst = 2;
    s.smin = {1e-30, 1e-30};
    s.smax = {1e30, 1e30};
    // J = [[1, 1, 0], [1, 1.0001, 0], [0, 0, 1]]; HINV = -J^-1.
    s.hinv = {-10001.0, 10000.0, 0.0, 10000.0, -10000.0, 0.0, 0.0, 0.0, -1.0};
    s.xil = {0.0, 0.0, 0.5};
    const std::vector<double> fil{0.01, 0.0, 0.001};
    s.call(fil, 1, true);
    // The Newton step -HINV F = (100.01, -100, 0.001), scaled by 1 / 100.01.
    const double sf = 1.0 / 100.01;
    expect_near(s.dxil, {100.01 * sf, -100.0 * sf, 0.001 * sf}, "step");
    expect_near(s.xil, {100.01 * sf, -100.0 * sf, 0.5 + 0.001 * sf}, "point");
    EXPECT_EQ(s.limcod, 0);
}

// A stage dry of liquid sits with its ln S on the bound-ratio cap, where the
// bound can widen no further. The step pushes it on: it stays on its bound,
// and the other variables take their whole step (a common step factor of
// 1e-10 would hold them too, outside iteration after outside iteration).
TEST_F(InsideStepTest, StrippingFactorOnItsCapStaysWhileTheRestSteps) {
    DU_MFRAC3.bound_ratio_limit = 1e4;
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign > 0 ? "upper cap" : "lower cap");
        InsideStep s;
        s.smin = {1e-4};
        s.smax = {1e4};
        s.xil = {sign * std::log(1e4), 0.3, 0.5};
        s.call({sign * 0.3, 0.05, -0.02}, 1, true);
        expect_near(s.dxil, {0.0, 0.05, -0.02}, "step");
        expect_near(s.xil, {sign * std::log(1e4), 0.35, 0.48}, "point");
        EXPECT_EQ(s.limcod, 0);
        EXPECT_NEAR(s.smax[0], 1e4, 1e-9);
        EXPECT_NEAR(s.smin[0], 1e-4, 1e-18);
    }
    // Below the cap the bound stops the step as before, and is widened.
    InsideStep s;
    s.smax = {std::exp(1.0)};
    s.xil = {1.0, 0.3, 0.5};
    s.call({0.3, 0.05, 0.0}, 1, true);
    expect_near(s.xil, {1.0 + 0.3e-10, 0.3 + 0.05e-10, 0.5}, "point below the cap");
    EXPECT_EQ(s.limcod, -1);
    EXPECT_NEAR(s.smax[0], 1.5 * std::exp(1.0), 1e-12);
}

// A step that pushes stage 1's ln S further beyond its cap, while stage 2's
// asks a move of 100, is damped on the two: the moves the penalty leaves are
// the ones along the small singular direction of their rows of HINV, about
// (+1, -1) here, so stage 2 moves by about -1 and the free fraction takes its
// whole step (undamped, stage 2's move of 100 would cut the common step
// factor, and the fraction's move with it, to a hundredth). The two rows of
// HINV are parallel to eps: from about 1e-6 their product matrix formed in
// double precision has lost the small direction, and the damped step must
// come out all the same.
TEST_F(InsideStepTest, StepBesideAPinnedStageIsDampedHoweverParallelTheRowsOfHinv) {
    DU_MFRAC3.bound_ratio_limit = 1e4;
    for (const double eps : {1e-3, 1e-6, 1e-8, 1e-11}) {
        SCOPED_TRACE(eps);
        InsideStep s;
        s.nst = 2;
        s.smin = {1e-4, 1e-4};
        s.smax = {1e4, 1e4};
        s.xil = {std::log(1e4), 0.0, 0.5};
        s.hinv = {1.0, 1.0, 0.0, 1.0, 1.0 + eps, 0.0, 0.0, 0.0, 1.0};
        // The Newton step -HINV F = (300, 100, 0.05).
        s.call({-200.0 / eps - 300.0, 200.0 / eps, -0.05}, 1, true);
        EXPECT_NEAR(s.xil[0], std::log(1e4), 1e-12);
        EXPECT_LE(s.xil[1], -0.98);
        EXPECT_GE(s.xil[1], -1.0 - 1e-9);
        EXPECT_NEAR(s.xil[2], 0.55, 1e-9);
        EXPECT_EQ(s.limcod, 0);
    }
}

// A stage whose organic fraction (an extra variable) is 1 holds no free
// water; a step that pushes it higher leaves it on 1 and moves the rest in
// full. Pushed down, it moves like any other variable.
TEST_F(InsideStepTest, OrganicFractionOnOneStaysWhileTheRestSteps) {
    InsideStep held = tail_step({0.0, 3.5, 1.0, 10.0});
    held.call({0.2, 0.1, 0.05, 1.0}, 1, true);
    expect_near(held.xil, {0.2, 3.6, 1.0, 11.0}, "pushed over 1");
    EXPECT_EQ(held.limcod, 0);
    InsideStep down = tail_step({0.0, 3.5, 1.0, 10.0});
    down.call({0.2, 0.1, -0.05, 1.0}, 1, true);
    expect_near(down.xil, {0.2, 3.6, 0.95, 11.0}, "pushed below 1");
}

}  // namespace
}  // namespace ducol

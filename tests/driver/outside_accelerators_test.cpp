// Selection of the outside Broyden set, the bounded Wegstein step and the
// damped Broyden step on the set.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "driver/outside_accelerators.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;

class OutsideAccelerators : public test::EngineTest {};

// |FOL| relative to ERR = 1: one value in each band and one outside both
// ends; the selection takes them band by band, largest first.
TEST_F(OutsideAccelerators, SelectionTakesTheBandsFromTheLargest) {
    const std::vector<double> fol{1e10, 150.0, -50.0, 5.0, 2.0, 0.9, 0.5, 0.05, 0.005, 1e-4};
    const I nol = static_cast<I>(fol.size());
    std::vector<double> w(fol.size());
    std::vector<I> mask(fol.size());
    I nact = -1;
    // Seven bands down to 1/91: positions 2 .. 8 (0.005 < 1/91 is not taken).
    DU_OLFLGM(0, 0, nact, nol, 1.0, fol.data(), w.data(), mask.data(), 0, 0);
    EXPECT_EQ(nact, 7);
    EXPECT_EQ(mask, (std::vector<I>{-1, 0, 0, 0, 0, 0, 0, 0, -1, -1}));
    // The eighth band of the profile formulation reaches 1/910.
    OLFLGS(0, nol, 1.0, fol.data(), w.data(), nact, mask.data());
    EXPECT_EQ(nact, 8);
    EXPECT_EQ(mask[8], 0);
    EXPECT_EQ(mask[9], -1);
    // MAXN = 2 stops within the second band: the largest two.
    DU_OLFLGM(0, 0, nact, nol, 1.0, fol.data(), w.data(), mask.data(), 2, 0);
    EXPECT_EQ(nact, 2);
    EXPECT_EQ(mask, (std::vector<I>{-1, 0, 0, -1, -1, -1, -1, -1, -1, -1}));
    // The first two of each stage's three entries after the offset are never
    // taken (offset NST NC = 2 here, one stage: positions 3 and 4).
    DU_OLFLGM(1, 2, nact, nol, 1.0, fol.data(), w.data(), mask.data(), 0, 0);
    EXPECT_EQ(mask[2], -1);
    EXPECT_EQ(mask[3], -1);
    EXPECT_EQ(mask[4], 0);
    EXPECT_EQ(nact, 5);
    // The solver driver's selection weighs those two as well where the set
    // can hold the whole vector; where it cannot, or the driver asks without
    // them, it leaves them out as DU_OLFLGM does.
    for (const I maxn : {I{0}, nol}) {
        select_outside_broyden_set(1, 2, nact, nol, 1.0, fol.data(), w.data(), mask.data(), maxn, 0, true);
        EXPECT_EQ(nact, 7) << maxn;
        EXPECT_EQ(mask, (std::vector<I>{-1, 0, 0, 0, 0, 0, 0, 0, -1, -1})) << maxn;
    }
    const std::vector<I> without{-1, 0, -1, -1, 0, 0, 0, 0, -1, -1};
    select_outside_broyden_set(1, 2, nact, nol, 1.0, fol.data(), w.data(), mask.data(), 5, 0, true);
    EXPECT_EQ(nact, 5);
    EXPECT_EQ(mask, without);
    select_outside_broyden_set(1, 2, nact, nol, 1.0, fol.data(), w.data(), mask.data(), 0, 0, false);
    EXPECT_EQ(nact, 5);
    EXPECT_EQ(mask, without);
}

struct WegsteinCase {
    const char* what;
    I iter;
    double xold, xol, fold, fol, step;  // step = XOL after - XOL before
};

class Wegstein : public test::EngineTest, public ::testing::WithParamInterface<WegsteinCase> {};

TEST_P(Wegstein, StepOfOneVariable) {
    const WegsteinCase& c = GetParam();
    std::vector<double> xold{c.xold}, xol{c.xol}, fold{c.fold};
    const std::vector<double> fol{c.fol};
    const std::vector<I> mask{-1};
    DU_BWOL(c.iter, 1, xold.data(), xol.data(), fold.data(), fol.data(), mask.data(), 0.2, 0.9);
    EXPECT_NEAR(xol[0] - c.xol, c.step, 1e-12) << c.what;
    EXPECT_EQ(xold[0], c.xol) << c.what;
    EXPECT_EQ(fold[0], c.fol) << c.what;
}

// QMIN 0.2, QMAX 0.9.
INSTANTIATE_TEST_SUITE_P(Cases, Wegstein, ::testing::Values(
    WegsteinCase{"first step: q = QMIN", 1, 0.0, 1.0, 0.0, 0.5, 0.8 * 0.5},
    WegsteinCase{"slope -0.5: q = -1 clamped to QMIN", 2, 1.0, 2.0, 1.0, 0.5, 0.8 * 0.5},
    WegsteinCase{"slope -5: q = 0.8 inside the band", 2, 1.0, 1.1, 1.0, 0.5, 0.2 * 0.5},
    WegsteinCase{"slope 0.005 is too flat: q = QMIN", 2, 1.0, 2.0, 0.5, 0.505, 0.8 * 0.505},
    WegsteinCase{"change below 1e-7 of XOLD: q = QMIN", 2, 1.0, 1.0 + 1e-8, 1.0, 0.5, 0.8 * 0.5},
    WegsteinCase{"sign change: q = (1 + s)/s = -2/3 within [-1, 0.9]", 2, 1.0, 2.0, 0.5, -0.1, -1.0 / 6.0},
    WegsteinCase{"sign change, slope -0.3: q = -7/3 held at -1, twice the misfit", 2, 1.0, 2.0, 0.2, -0.1, -0.2},
    WegsteinCase{"sign change, slope -20: q = 0.95 held at 0.9, a tenth of the misfit", 2, 1.0, 1.03, 0.5, -0.1, -0.01}));

TEST_F(OutsideAccelerators, BroydenSetStartsFromMinusIdentityThenUpdates) {
    // Positions 1 and 3 form the set; 2 is a Wegstein variable and is left alone.
    const std::vector<I> mask{0, -1, 0};
    std::vector<double> xol{1.0, 5.0, 2.0}, xold(3), fold(3), hol(4, 9.0), work(4);
    std::vector<double> fol{0.2, 7.0, -0.1};
    DU_BROYOL(1, kTrue, 2, 3, xol.data(), xold.data(), fol.data(), fold.data(), hol.data(),
              mask.data(), work.data());
    EXPECT_EQ(hol, (std::vector<double>{-1.0, 0.0, 0.0, -1.0}));
    EXPECT_EQ(xol, (std::vector<double>{1.2, 5.0, 1.9}));
    EXPECT_EQ(xold, (std::vector<double>{1.0, 0.0, 2.0}));

    // Second step: HOL := damped update; quasi-Newton step -HOL FOL.
    fol = {0.1, 7.0, -0.05};
    DU_BROYOL(2, kTrue, 2, 3, xol.data(), xold.data(), fol.data(), fold.data(), hol.data(),
              mask.data(), work.data());
    // dX = (0.2, -0.1), dF = (-0.1, 0.05), H = -I: H dF - dX = (-0.1, 0.05),
    // H'dX = (-0.2, 0.1), a = 0.05, b = dX'(H F) = -0.025, theta = 0.05/0.075.
    const double theta = 0.05 / 0.075, c = theta / (0.05 + theta * -0.025);
    const double h11 = -1.0 - c * (-0.1) * (-0.2), h12 = -c * (-0.1) * 0.1;
    const double h21 = -c * 0.05 * (-0.2), h22 = -1.0 - c * 0.05 * 0.1;
    EXPECT_NEAR(hol[0], h11, 1e-14);
    EXPECT_NEAR(hol[1], h21, 1e-14);
    EXPECT_NEAR(hol[2], h12, 1e-14);
    EXPECT_NEAR(hol[3], h22, 1e-14);
    EXPECT_NEAR(xol[0], 1.2 - (h11 * 0.1 + h12 * -0.05), 1e-14);
    EXPECT_NEAR(xol[2], 1.9 - (h21 * 0.1 + h22 * -0.05), 1e-14);
    EXPECT_EQ(xol[1], 5.0);

    // A zero step with b = 0 leaves HOL; without QNSTEP the step is FOL / 2.
    std::vector<double> same_x = xol, same_f = fol, h = hol;
    std::vector<double> xold2 = xol, fold2 = fol;
    const std::vector<double> zero_f{0.0, 7.0, 0.0};
    DU_BROYOL(3, kFalse, 2, 3, same_x.data(), xold2.data(), zero_f.data(), fold2.data(), h.data(),
              mask.data(), work.data());
    EXPECT_EQ(h, hol);
    EXPECT_EQ(same_x, xol);
}

// A linear F(X) = A X + c: after a half step along FOL (QNSTEP false), the
// next update must still map the change of FOL onto the step taken. The
// update is undamped here (theta = 1), so the secant condition holds exactly.
TEST_F(OutsideAccelerators, UpdateAfterAHalfStepMeetsTheSecantCondition) {
    const auto f_of = [](const std::vector<double>& x) {
        return std::vector<double>{-2.0 * x[0] - 2.0 * x[1] + 0.3, -1.5 * x[0] - 0.5 * x[1] - 0.2};
    };
    const std::vector<I> mask{0, 0};
    std::vector<double> xol{1.0, 2.0}, xold(2), fold(2), hol(4), work(4);
    DU_BROYOL(1, kTrue, 2, 2, xol.data(), xold.data(), f_of(xol).data(), fold.data(), hol.data(),
              mask.data(), work.data());
    DU_BROYOL(2, kFalse, 2, 2, xol.data(), xold.data(), f_of(xol).data(), fold.data(),
              hol.data(), mask.data(), work.data());
    const std::vector<double> x2 = xol, f1 = fold, dx{xol[0] - xold[0], xol[1] - xold[1]};
    ASSERT_NEAR(dx[0], 0.5 * f1[0], 1e-15);  // the half step
    const std::vector<double> f2 = f_of(x2);
    DU_BROYOL(3, kTrue, 2, 2, xol.data(), xold.data(), f2.data(), fold.data(), hol.data(),
              mask.data(), work.data());
    const double df0 = f2[0] - f1[0], df1 = f2[1] - f1[1];
    EXPECT_NEAR(hol[0] * df0 + hol[2] * df1, dx[0], 1e-14);
    EXPECT_NEAR(hol[1] * df0 + hol[3] * df1, dx[1], 1e-14);
}

// Found by the sizes fuzz target: a negative set size sized the work from a
// negative count. An empty set (NACT < 1) steps nothing.
TEST_F(OutsideAccelerators, EmptyBroydenSetStepsNothing) {
    const std::vector<I> mask{0, 0};
    const std::vector<double> fol{0.2, 0.3};
    for (const I nact : {I{0}, I{-2}})
        for (const I iter : {I{1}, I{2}}) {
            std::vector<double> xol{1.0, 2.0}, xold{3.0, 4.0}, fold{5.0, 6.0};
            DU_BROYOL(iter, kTrue, nact, 2, xol.data(), xold.data(), fol.data(), fold.data(),
                      nullptr, mask.data(), nullptr);
            EXPECT_EQ(xol, (std::vector<double>{1.0, 2.0})) << "NACT = " << nact;
            EXPECT_EQ(xold, (std::vector<double>{3.0, 4.0})) << "NACT = " << nact;
            EXPECT_EQ(fold, (std::vector<double>{5.0, 6.0})) << "NACT = " << nact;
        }
}

}  // namespace
}  // namespace ducol

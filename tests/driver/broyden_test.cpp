// The exported Broyden step, the shared damped update and the scaled norm.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstdint>
#include <vector>

#include "driver/broyden.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using Eigen::MatrixXd;
using Eigen::VectorXd;

// The damped update in its unscaled textbook form; H unchanged when the
// denominator is not safely positive.
MatrixXd damped_reference(const MatrixXd& h, const VectorXd& dx, const VectorXd& df,
                          const VectorXd& f) {
    const double a = dx.dot(dx);
    const double b = dx.dot(h * f);
    const double theta = b < 0.0 ? std::max(0.1, a / (a - b)) : 1.0;
    if (a + theta * b <= 1e-12 * a) return h;
    const double c = theta / (a + theta * b);
    return h - c * (h * df - dx) * (h.transpose() * dx).transpose();
}

std::vector<double> col_major(const MatrixXd& m) { return {m.data(), m.data() + m.size()}; }

class BroydenStep : public test::EngineTest {};

TEST_F(BroydenStep, FirstCallStartsFromMinusIdentity) {
    for (const bool apply : {true, false}) {
        std::vector<double> x{1.0, 2.0}, s{9.0, 9.0}, f{0.5, -0.25}, fold(2, 7.0), h(4, 3.0),
            work(4, 5.0);
        double rms = 0.0;
        DU_BROYEX(kTrue, kFalse, Logical::of(apply), 2, x.data(), s.data(), f.data(),
                  fold.data(), h.data(), work.data(), rms);
        EXPECT_EQ(h, (std::vector<double>{-1.0, 0.0, 0.0, -1.0}));
        EXPECT_EQ(s, f);
        EXPECT_EQ(fold, f);
        EXPECT_EQ(work[0], 0.0);
        EXPECT_EQ(work[1], 0.0);
        EXPECT_EQ(x, apply ? (std::vector<double>{1.5, 1.75}) : (std::vector<double>{1.0, 2.0}));
        EXPECT_NEAR(rms, std::sqrt((0.25 + 0.0625) / 2.0), 1e-15);
    }
}

// The damped form scales the step by its largest element; the result must be
// the unscaled formula, for steps above and below 1 and for both signs of
// dX'HF (theta 1, theta from the ratio, and at the smallest step theta at its
// floor with a negative denominator, where the update is skipped).
TEST_F(BroydenStep, ScaledDampedFormEqualsTheUnscaledFormula) {
    MatrixXd h(3, 3);
    h << -1.2, 0.3, 0.1, 0.2, -0.9, 0.05, -0.1, 0.4, -1.1;
    const VectorXd f0 = (VectorXd(3) << 0.4, -0.2, 0.3).finished();
    for (const double scale : {0.01, 1.0, 50.0})
        for (const double sign : {1.0, -1.0}) {
            const VectorXd dx = scale * sign * (VectorXd(3) << 0.7, -0.4, 0.2).finished();
            const VectorXd f = (VectorXd(3) << 0.1, 0.35, -0.2).finished();
            const MatrixXd expected = damped_reference(h, dx, f - f0, f);
            std::vector<double> x(3, 0.0), s(dx.data(), dx.data() + 3), fv(f.data(), f.data() + 3),
                fold(f0.data(), f0.data() + 3), hv = col_major(h), work(6);
            double rms = 0.0;
            DU_BROYEX(kFalse, kTrue, kTrue, 3, x.data(), s.data(), fv.data(), fold.data(),
                      hv.data(), work.data(), rms);
            const Eigen::Map<MatrixXd> got(hv.data(), 3, 3);
            EXPECT_LT((got - expected).norm(), 1e-12) << "scale " << scale << " sign " << sign;
            const VectorXd step = -expected * f;
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(s[k], step(k), 1e-12);
                EXPECT_NEAR(x[k], step(k), 1e-12);  // APPLY moves X by the step
            }
            EXPECT_EQ(fold, fv);
        }
}

// The update forms H'dX several columns at a time; at every order, whole
// groups and the columns left over alike, it is the textbook update, and
// each element of H'dX is the sum down its column in order, bit for bit, so
// that the inside loops' answers do not depend on how the columns are
// grouped.
TEST_F(BroydenStep, DampedUpdateAtOrdersAcrossTheColumnGroups) {
    for (const Index n : {4, 5, 6, 7, 8, 9}) {
        MatrixXd h(n, n);
        VectorXd dx(n), df(n), f(n);
        for (Index j = 0; j < n; ++j) {
            for (Index i = 0; i < n; ++i)
                h(i, j) = (i == j ? -1.0 : 0.0) + 0.1 * std::sin(static_cast<double>(3 * i + 7 * j + 1));
            dx(j) = 0.3 * std::cos(static_cast<double>(2 * j + 1));
            df(j) = -0.2 * std::cos(static_cast<double>(j) + 0.4);
            f(j) = 0.1 * std::sin(static_cast<double>(j) + 0.3);
        }
        const MatrixXd expected = damped_reference(h, dx, df, f);
        std::vector<double> hv = col_major(h), w(static_cast<std::size_t>(n)),
                            u(static_cast<std::size_t>(n));
        ASSERT_TRUE(damped_broyden_update(n, Mat<double>(hv.data(), n, n),
                                          Vec<const double>(dx.data(), n),
                                          Vec<const double>(df.data(), n),
                                          Vec<const double>(f.data(), n), 1.0,
                                          Vec<double>(w.data(), n), Vec<double>(u.data(), n),
                                          ducol::BroydenStep::full))
            << "n = " << n;
        const Eigen::Map<MatrixXd> got(hv.data(), n, n);
        EXPECT_LT((got - expected).norm(), 1e-12) << "n = " << n;
        for (Index j = 0; j < n; ++j) {
            double s = 0.0;
            for (Index i = 0; i < n; ++i) s += dx(i) * h(i, j);
            EXPECT_EQ(w[static_cast<std::size_t>(j)], s) << "n = " << n << ", column " << j + 1;
        }
    }
}

TEST_F(BroydenStep, PlainFormSkipsAZeroDenominatorAndLeavesX) {
    // dX'H dF = 0: dX = (1, 0), H = -I, dF = (0, 1).
    std::vector<double> x{3.0, 4.0}, s{1.0, 0.0}, f{1.0, 2.0}, fold{1.0, 1.0},
        h{-1.0, 0.0, 0.0, -1.0}, work(4);
    double rms = 0.0;
    DU_BROYEX(kFalse, kTrue, kFalse, 2, x.data(), s.data(), f.data(), fold.data(), h.data(),
              work.data(), rms);
    EXPECT_EQ(h, (std::vector<double>{-1.0, 0.0, 0.0, -1.0}));
    EXPECT_EQ(s, (std::vector<double>{1.0, 2.0}));
    EXPECT_EQ(x, (std::vector<double>{3.0, 4.0}));
}

// The plain update is the inverse form of Broyden's good update: the new H
// maps the change of F onto the step (the secant condition), and on every
// vector v with dX'H v = 0 it acts as the old H did. The step is -H F with
// the new H, and X stays where it is. Steps below and above 1.
TEST_F(BroydenStep, PlainUpdateMeetsTheSecantConditionAndChangesHOnlyAlongOneDirection) {
    MatrixXd h(3, 3);
    h << -1.2, 0.3, 0.1, 0.2, -0.9, 0.05, -0.1, 0.4, -1.1;
    const VectorXd f0 = (VectorXd(3) << 0.4, -0.2, 0.3).finished();
    const VectorXd f = (VectorXd(3) << 0.1, 0.35, -0.2).finished();
    for (const double scale : {0.3, 40.0}) {
        const VectorXd dx = scale * (VectorXd(3) << 0.7, -0.4, 0.2).finished();
        std::vector<double> x{5.0, 6.0, 7.0}, s(dx.data(), dx.data() + 3),
            fv(f.data(), f.data() + 3), fold(f0.data(), f0.data() + 3), hv = col_major(h),
            work(6);
        double rms = 0.0;
        DU_BROYEX(kFalse, kTrue, kFalse, 3, x.data(), s.data(), fv.data(), fold.data(), hv.data(),
                  work.data(), rms);
        const Eigen::Map<MatrixXd> got(hv.data(), 3, 3);
        EXPECT_LT((got * (f - f0) - dx).norm(), 1e-12 * scale) << scale;
        // Two vectors orthogonal to H'dX.
        const VectorXd n = h.transpose() * dx;
        const VectorXd v1 = (VectorXd(3) << n(1), -n(0), 0.0).finished();
        const VectorXd v2 = (VectorXd(3) << 0.0, n(2), -n(1)).finished();
        EXPECT_LT((got * v1 - h * v1).norm(), 1e-12 * v1.norm()) << scale;
        EXPECT_LT((got * v2 - h * v2).norm(), 1e-12 * v2.norm()) << scale;
        const VectorXd step = -got * f;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[k], step(k), 1e-12);
        EXPECT_EQ(x, (std::vector<double>{5.0, 6.0, 7.0}));
    }
}

// With theta at its floor of 0.1 the damped denominator a + 0.1 b is 0 at
// b = -10 a and negative beyond: the update is skipped, in every caller's
// shared routine.
TEST_F(BroydenStep, DampedUpdateIsSkippedWhenItsDenominatorIsNotPositive) {
    for (const double ratio : {-10.0, -40.0}) {
        // n = 1, H = h0: a = dx^2, b = dx h0 f; choose f so b = ratio a.
        const double h0 = -1.0, dx = 0.5;
        const double f = ratio * dx / h0;
        std::vector<double> h{h0}, w(1), u(1);
        const std::vector<double> dxs{dx}, df{0.3}, fv{f};
        const bool updated = damped_broyden_update(1, Mat<double>(h.data(), 1, 1),
                                                   Vec<const double>(dxs.data(), 1),
                                                   Vec<const double>(df.data(), 1),
                                                   Vec<const double>(fv.data(), 1), 1.0,
                                                   Vec<double>(w.data(), 1), Vec<double>(u.data(), 1));
        EXPECT_FALSE(updated) << ratio;
        EXPECT_EQ(h[0], h0) << ratio;
    }
    // Just inside the safe range the update is made.
    std::vector<double> h{-1.0}, w(1), u(1);
    const std::vector<double> dxs{0.5}, df{0.3}, fv{-9.0 * 0.5};
    EXPECT_TRUE(damped_broyden_update(1, Mat<double>(h.data(), 1, 1), Vec<const double>(dxs.data(), 1),
                                      Vec<const double>(df.data(), 1), Vec<const double>(fv.data(), 1),
                                      1.0, Vec<double>(w.data(), 1), Vec<double>(u.data(), 1)));
    EXPECT_NE(h[0], -1.0);
}

// Found by the sizes fuzz target: an update with N < 1 sized a vector from a
// negative count. No equations: nothing is read or written but RMS (0).
TEST_F(BroydenStep, NoEquationsDoNothing) {
    for (const I n : {I{0}, I{-3}}) {
        double rms = -1.0;
        DU_BROYEX(kFalse, kTrue, kTrue, n, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, rms);
        EXPECT_EQ(rms, 0.0) << "N = " << n;
    }
}

TEST_F(BroydenStep, ScaledNormAndDotProduct) {
    const std::vector<double> v34{3.0, 4.0}, neg{-30.0, 0.5}, small{0.3, 0.4};
    EXPECT_DOUBLE_EQ(DU_D2NMRF(v34.data(), 2), 5.0);
    EXPECT_DOUBLE_EQ(DU_D2NMRF(neg.data(), 2), std::sqrt(900.25));
    EXPECT_DOUBLE_EQ(DU_D2NMRF(small.data(), 2), 0.5);
    EXPECT_EQ(DU_D2NMRF(v34.data(), 0), 0.0);
    double dot = 1.0;
    DOTPRD(v34.data(), small.data(), dot, 2);
    EXPECT_DOUBLE_EQ(dot, 2.5);
    DOTPRD(v34.data(), small.data(), dot, -1);
    EXPECT_EQ(dot, 0.0);
}

}  // namespace
}  // namespace ducol

// The nonlinear equation solver and the bounded outside step.
#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "services/dms.h"
#include "services/zmth.h"
#include "support/engine_test.h"

namespace {

using ducol::test::EngineTest;

using Function = std::function<Eigen::VectorXd(const Eigen::VectorXd&)>;

// The arguments the solver driver hands over, with its placeholders.
struct Solver {
    std::int64_t n;
    Eigen::VectorXd x, xub, xlb, dx, xbase, f;
    Eigen::MatrixXd jacobian;
    std::vector<double> work, spare;
    double tolerance = 1e-10, limit = 1e10, tolerance2 = 0.01, cut_back = 0.1, error = -1.0;
    std::int64_t work_length, iterations = 0, status = ducol::kNonlinearStart;
    std::int64_t iteration_limit = 50, cut_backs = 5;
    ducol::UnitWord unit{ducol::engine::kDiagnosticUnit, 0};

    explicit Solver(const Eigen::VectorXd& start)
        : n(start.size()), x(start), xub(Eigen::VectorXd::Constant(n, 1e30)),
          xlb(Eigen::VectorXd::Constant(n, -1e30)), dx(Eigen::VectorXd::Zero(n)), xbase(start),
          f(n), jacobian(n, n), work(static_cast<std::size_t>(n * (2 * n + 11))), spare(4),
          work_length(n * (2 * n + 11)) {}

    void call() {
        const std::int64_t zero = 0, one = 1, two = 2, five = 5, ten = 10, imiss = -999999;
        const std::int64_t size = n * n;
        const double rzero = 0.0;
        ZMTH_NSOLVE(n, size, zero, zero, zero, x.data(), xub.data(), xlb.data(), dx.data(),
                    xbase.data(), f.data(), zero, zero, jacobian.data(), zero, zero, zero, zero,
                    zero, zero, rzero, rzero, rzero, work.data(), spare.data(), spare.data(),
                    spare.data(), spare.data(), tolerance, limit, tolerance2, cut_back, error,
                    rzero, DMS_RGLOB, work_length, iteration_limit, cut_backs, five, iterations,
                    zero, ten, zero, zero, one, zero, two, two, zero, zero, two, imiss, unit,
                    imiss, status);
    }

    // The caller's loop: evaluate F, call, until the status is not positive.
    void run(const Function& fn, const Eigen::MatrixXd& j) {
        jacobian = j;
        status = ducol::kNonlinearStart;
        for (int guard = 0; guard < 200; ++guard) {
            f = fn(x);
            call();
            if (status <= 0) return;
        }
        FAIL() << "the solver never stopped";
    }
};

Eigen::VectorXd circle(const Eigen::VectorXd& x) {
    return Eigen::Vector2d(x(0) * x(0) + x(1) * x(1) - 2.0, x(0) - x(1));
}
Eigen::MatrixXd circle_jacobian(const Eigen::VectorXd& x) {
    Eigen::Matrix2d j;
    j << 2.0 * x(0), 2.0 * x(1), 1.0, -1.0;
    return j;
}

class NonlinearSolver : public EngineTest {};

TEST_F(NonlinearSolver, LinearSystemTakesOneStep) {
    Eigen::Matrix3d a;
    a << 4.0, 1.0, 0.0, 1.0, 3.0, -1.0, 0.0, 2.0, 5.0;
    const Eigen::Vector3d root(1.0, -2.0, 0.5);
    Solver s(Eigen::Vector3d::Zero());
    s.run([&](const Eigen::VectorXd& x) { return Eigen::VectorXd(a * (x - root)); }, a);
    EXPECT_EQ(s.status, ducol::kNonlinearSolved);
    EXPECT_EQ(s.iterations, 2);       // the step, then the check at the new point
    EXPECT_LT((s.x - root).norm(), 1e-12);
    EXPECT_LT(s.error, 1e-12);
}

TEST_F(NonlinearSolver, NonlinearSystemWithAnOldJacobianAndLimits) {
    // The Jacobian of the start point only; Broyden's rule keeps it useful.
    Solver s(Eigen::Vector2d(3.0, 0.5));
    s.dx = Eigen::Vector2d(0.5, 0.5);           // largest steps
    s.xlb = Eigen::Vector2d(0.0, 0.0);
    s.xub = Eigen::Vector2d(5.0, 5.0);
    std::vector<Eigen::VectorXd> points;
    s.run([&](const Eigen::VectorXd& x) {
        points.push_back(x);
        return circle(x);
    }, circle_jacobian(s.x));
    EXPECT_EQ(s.status, ducol::kNonlinearSolved);
    EXPECT_LT((s.x - Eigen::Vector2d(1.0, 1.0)).norm(), 1e-9);
    for (std::size_t k = 1; k < points.size(); ++k) {
        EXPECT_LE((points[k] - points[k - 1]).cwiseAbs().maxCoeff(), 0.5 + 1e-12);
        EXPECT_GE(points[k].minCoeff(), 0.0);
    }
}

// A singular Jacobian has no Newton step; the solver takes the least-squares
// one, here the root of x0 + x1 = 2 nearest the start, (1, 1).
TEST_F(NonlinearSolver, SingularJacobianTakesTheLeastSquaresStep) {
    const auto twice = [](const Eigen::VectorXd& x) {
        return Eigen::VectorXd(Eigen::Vector2d(x(0) + x(1) - 2.0, x(0) + x(1) - 2.0));
    };
    Solver s(Eigen::Vector2d::Zero());
    s.run(twice, Eigen::Matrix2d::Ones());
    EXPECT_EQ(s.status, ducol::kNonlinearSolved);
    EXPECT_LT((s.x - Eigen::Vector2d(1.0, 1.0)).norm(), 1e-12);
}

TEST_F(NonlinearSolver, FailuresAreNegative) {
    struct Case { const char* what; std::function<void(Solver&)> set; std::int64_t status; };
    const Case cases[] = {
        {"iteration limit", [](Solver& s) { s.iteration_limit = 2; }, ducol::kNonlinearIterationLimit},
        {"work too short", [](Solver& s) { s.work_length = 2 * 2 + 4 * 2 + 7; }, ducol::kNonlinearBadInput},
        {"diverged", [](Solver& s) { s.limit = 1.0; }, ducol::kNonlinearDiverged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ducol::engine::clear_unit(ducol::engine::kDiagnosticUnit);
        Solver s(Eigen::Vector2d(3.0, 0.5));
        c.set(s);
        s.run(circle, circle_jacobian(s.x));
        EXPECT_EQ(s.status, c.status);
        ASSERT_EQ(diagnostic_lines().size(), 1u);
        EXPECT_NE(diagnostic_lines()[0].find("STATUS = " + std::to_string(c.status)), std::string::npos);
    }

    // A Jacobian that points the wrong way: the error never falls.
    Solver wrong(Eigen::Vector2d(3.0, 0.5));
    wrong.run(circle, -circle_jacobian(wrong.x));
    EXPECT_EQ(wrong.status, ducol::kNonlinearNoProgress);
}

class OutsideStep : public EngineTest {};

TEST_F(OutsideStep, BoundedWegsteinSteps) {
    // G(x) = 0.5 x + 1 has its fixed point at 2; FOL = G(x) - x.
    const auto fol = [](double x) { return 1.0 - 0.5 * x; };
    struct Case {
        const char* what;
        bool first;
        std::int64_t iter, ctrl;
        double qmin, qmax, expected;
    };
    // From XOLD = 0 to XOL = 1: slope s = -0.5, q = (1 + s)/s = -1.
    const Case cases[] = {
        {"first call: plain step damped by QMIN", true, 1, 1, 0.25, 0.9, 1.0 + 0.75 * 0.5},
        {"secant inside the bounds: the fixed point", false, 2, 1, -5.0, 0.9, 2.0},
        {"secant clamped to QMIN", false, 2, 1, -0.5, 0.9, 1.0 + 1.5 * 0.5},
        {"not an acceleration iteration", false, 3, 2, -0.5, 0.9, 1.0 + 1.0 * 0.5},
        {"negative QMIN alone does not accelerate", true, 1, 1, -0.5, 0.9, 1.0 + 1.0 * 0.5},
        {"QMAX below QMIN leaves QMIN", false, 2, 1, 0.5, 0.0, 1.0 + 0.5 * 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> xol = {1.0}, xold = {0.0}, f = {fol(1.0)}, fold = {fol(0.0)}, work(1);
        const ducol::Logical first = ducol::Logical::of(c.first);
        ZMTH_BNDWG1(c.iter, first, 1, xol.data(), xold.data(), f.data(), fold.data(), work.data(),
                    c.ctrl, c.qmin, c.qmax);
        EXPECT_DOUBLE_EQ(xol[0], c.expected);
        EXPECT_EQ(xold[0], 1.0);
        EXPECT_EQ(fold[0], 0.5);
    }
}

}  // namespace

// Nonlinear equation solver in reverse communication: quasi-Newton steps on
// a Jacobian that Broyden's rule keeps up to date, limited per variable and
// by bounds, cut back along the step when the error does not fall.
//
// Work: the current Jacobian B (N * N), then X and F at the point the step
// starts from, the full step, the largest steps, and the words error at the
// start point, step fraction and cut-backs in a row.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/numeric/sparse_lu.h"
#include "services/zmth.h"

namespace {

using Matrix = Eigen::MatrixXd;
using Vector = Eigen::VectorXd;
using MatrixMap = Eigen::Map<Matrix>;
using VectorMap = Eigen::Map<Vector>;
using ConstVectorMap = Eigen::Map<const Vector>;

std::int64_t required_work(std::int64_t n) { return n * n + 4 * n + 8; }

struct Work {
    MatrixMap b;
    VectorMap x0, f0, step, largest;
    double& error0;
    double& fraction;
    double& cut_backs;

    Work(double* w, std::int64_t n)
        : b(w, n, n), x0(w + n * n, n), f0(w + n * n + n, n), step(w + n * n + 2 * n, n),
          largest(w + n * n + 3 * n, n), error0(w[n * n + 4 * n]),
          fraction(w[n * n + 4 * n + 1]), cut_backs(w[n * n + 4 * n + 2]) {}
};

std::int64_t failed(std::int32_t unit, std::int64_t status, const std::string& why) {
    ducol::engine::numeric::report_line(
        unit, " ZMTH_NSOLVE: STATUS = " + std::to_string(status) + ", " + why);
    return status;
}

using Factors = Eigen::PartialPivLU<Matrix>;

// The factors by reference, as the condition estimate reads them: its
// transposed solves then work on the factors in place, where the
// decomposition's own adjoint() takes a copy of all N * N of them each time.
struct FactorsRef {
    using MatrixType = Matrix;
    using Scalar = double;
    using RealScalar = double;
    struct Transposed {
        const Factors& lu;
        // A^T = U^T L^T P: U^T c = b, then L^T x = c, then x = P^T x.
        template <class Rhs>
        Vector solve(const Eigen::MatrixBase<Rhs>& rhs) const {
            Vector c = lu.matrixLU().triangularView<Eigen::Upper>().transpose().solve(rhs);
            lu.matrixLU().triangularView<Eigen::UnitLower>().transpose().solveInPlace(c);
            return lu.permutationP().transpose() * c;
        }
    };
    const Factors& lu;
    Eigen::Index rows() const { return lu.rows(); }
    Eigen::Index cols() const { return lu.cols(); }
    template <class Rhs>
    Vector solve(const Eigen::MatrixBase<Rhs>& rhs) const { return lu.solve(rhs); }
    Transposed adjoint() const { return Transposed{lu}; }
};

// The Newton direction -B^-1 F, by an LU with partial pivoting (a fraction
// of the cost of full pivoting, paid at every step). A matrix singular or
// nearly so (a reciprocal condition estimate below N times the machine
// epsilon), or a direction that is not finite, takes the least-squares
// direction instead. No N * N block is allocated per step: one freed at
// every step is, past the allocator's threshold, handed back to the system
// at every step, and that cost more than the factorisation.
Vector newton_direction(const Matrix& b, const ConstVectorMap& f) {
    thread_local Factors lu;
    lu.compute(b);
    const double least = static_cast<double>(b.rows()) * std::numeric_limits<double>::epsilon();
    const double norm1 = b.cwiseAbs().colwise().sum().maxCoeff();
    if (Eigen::internal::rcond_estimate_helper(norm1, FactorsRef{lu}) > least) {
        Vector p = lu.solve(-f);
        if (p.allFinite()) return p;
    }
    return b.completeOrthogonalDecomposition().solve(-f);
}

// A new quasi-Newton step from X: limited by the largest steps (the whole
// step shrinks, keeping its direction) and then by the bounds.
std::int64_t newton_step(Work& w, VectorMap& x, const ConstVectorMap& f, VectorMap& dx,
                         const double* xlb, const double* xub, double error, std::int32_t unit) {
    const std::int64_t n = x.size();
    Vector p = newton_direction(w.b, f);
    double shrink = 1.0;
    for (std::int64_t i = 0; i < n; ++i)
        if (w.largest(i) > 0.0 && std::abs(p(i)) > w.largest(i))
            shrink = std::min(shrink, w.largest(i) / std::abs(p(i)));
    p *= shrink;
    for (std::int64_t i = 0; i < n; ++i)
        if (xlb[i] <= xub[i]) p(i) = std::clamp(x(i) + p(i), xlb[i], xub[i]) - x(i);
    if (!p.allFinite() || p.squaredNorm() == 0.0)
        return failed(unit, ducol::kNonlinearNoProgress, "NO STEP IS POSSIBLE FROM THIS POINT");
    w.x0 = x;
    w.f0 = f;
    w.step = p;
    w.error0 = error;
    w.fraction = 1.0;
    w.cut_backs = 0.0;
    x += p;
    dx = p;
    return ducol::kNonlinearEvaluate;
}

std::int64_t iterate(std::int64_t n, std::int64_t jacobian_size, double* x_, const double* xub,
                     const double* xlb, double* dx_, const double* f_, const double* jacobian,
                     double* work, double tolerance, double divergence_limit, double cut_back,
                     double& error, std::int64_t work_length, std::int64_t iteration_limit,
                     std::int64_t max_cut_backs, std::int64_t& iteration, std::int32_t unit,
                     std::int64_t status) {
    iteration += 1;
    if (n < 1 || jacobian_size < n * n || work_length < required_work(n))
        return failed(unit, ducol::kNonlinearBadInput, "N, THE JACOBIAN SIZE OR THE WORK LENGTH IS TOO SMALL");
    Work w(work, n);
    VectorMap x(x_, n), dx(dx_, n);
    const ConstVectorMap f(f_, n);

    error = std::sqrt(f.squaredNorm() / static_cast<double>(n));
    if (!std::isfinite(error) || error > divergence_limit)
        return failed(unit, ducol::kNonlinearDiverged, "THE ERROR EXCEEDS ITS LIMIT");
    if (error <= tolerance) return ducol::kNonlinearSolved;

    if (status != ducol::kNonlinearEvaluate) {
        // A new solve: the caller's Jacobian and largest steps.
        w.b = Eigen::Map<const Matrix>(jacobian, n, n);
        w.largest = dx;
    } else if (error < (1.0 - 1e-4 * w.fraction) * w.error0) {
        // Accepted: Broyden's update with the step and the change of F.
        const Vector s = x - w.x0;
        const double ss = s.squaredNorm();
        if (ss > 0.0) {
            const Vector u = ((f - w.f0) - w.b * s) / ss;
            w.b.noalias() += u * s.transpose();   // in place: no N * N temporary
        }
    } else {
        w.cut_backs += 1.0;
        if (w.cut_backs > static_cast<double>(std::max<std::int64_t>(max_cut_backs, 1)))
            return failed(unit, ducol::kNonlinearNoProgress, "THE ERROR DOES NOT FALL ALONG THE STEP");
        if (iteration > iteration_limit)
            return failed(unit, ducol::kNonlinearIterationLimit, "ITERATION LIMIT REACHED");
        // The minimum of a quadratic through the error at the start point,
        // its slope along a Newton step and the error here, kept within
        // [cut_back, 0.5] of the last fraction.
        const double g0 = w.error0 * w.error0, g1 = error * error, t = w.fraction;
        const double curvature = (g1 - g0 * (1.0 - 2.0 * t)) / (t * t);
        const double low = std::clamp(cut_back, 0.01, 0.5);
        const double factor = curvature > 0.0 ? std::clamp(g0 / curvature / t, low, 0.5) : low;
        w.fraction *= factor;
        x = w.x0 + w.fraction * w.step;
        dx = w.fraction * w.step;
        return ducol::kNonlinearEvaluate;
    }
    if (iteration > iteration_limit)
        return failed(unit, ducol::kNonlinearIterationLimit, "ITERATION LIMIT REACHED");
    return newton_step(w, x, f, dx, xlb, xub, error, unit);
}

}  // namespace

extern "C" void ZMTH_NSOLVE(
    const std::int64_t& n, const std::int64_t& jacobian_size, const std::int64_t&,
    const std::int64_t&, const std::int64_t&, double* x, const double* xub, const double* xlb,
    double* dx, const double*, const double* f, const std::int64_t&, const std::int64_t&,
    const double* jacobian, const std::int64_t&, const std::int64_t&, const std::int64_t&,
    const std::int64_t&, const std::int64_t&, const std::int64_t&, const double&, const double&,
    const double&, double* work, double*, double*, double*, double*, const double& tolerance,
    const double& divergence_limit, const double&, const double& cut_back, double& error,
    const double&, const ducol::DmsRglobBlock&, const std::int64_t& work_length,
    const std::int64_t& iteration_limit, const std::int64_t& max_cut_backs, const std::int64_t&,
    std::int64_t& iteration, const std::int64_t&, const std::int64_t&, const std::int64_t&,
    const std::int64_t&, const std::int64_t&, const std::int64_t&, const std::int64_t&,
    const std::int64_t&, const std::int64_t&, const std::int64_t&, const std::int64_t&,
    const std::int64_t&, const ducol::UnitWord& unit, const std::int64_t&, std::int64_t& status) {
    status = iterate(n, jacobian_size, x, xub, xlb, dx, f, jacobian, work, tolerance,
                     divergence_limit, cut_back, error, work_length, iteration_limit,
                     max_cut_backs, iteration, unit.unit, status);
}

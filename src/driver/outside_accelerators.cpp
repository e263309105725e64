#include "driver/outside_accelerators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "common/views.h"
#include "driver/broyden.h"

namespace ducol {
namespace {

// Divisors from one band's lower bound to the next band's; the first band is
// [100, 1e10) times the outside error.
constexpr std::array<double, 7> kBandDivisors{10.0, 4.0, 2.5, 1.3, 7.0, 10.0, 10.0};

// Takes the variables whose W falls in the bands, largest band first and in
// vector order within a band, until MAXN are taken (MAXN <= 0: no limit).
void select_by_bands(Index nol, double err, Vec<double> w, Vec<std::int64_t> olmask,
                     Index maxn, int bands, std::int64_t& nact) {
    Index taken = 0;
    double upper = 1e10 * err;
    double lower = 100.0 * err;
    for (int band = 0; band < bands; ++band) {
        if (band > 0) {
            upper = lower;
            lower = upper / kBandDivisors[static_cast<std::size_t>(band - 1)];
        }
        for (Index k = 1; k <= nol; ++k) {
            if (!(w(k) >= lower && w(k) < upper)) continue;
            olmask(k) = 0;
            if (++taken == maxn) {
                nact = taken;
                return;
            }
        }
    }
    nact = taken;
}

void mark_all_wegstein(Index nol, Vec<const double> fol, Vec<double> w, Vec<std::int64_t> olmask) {
    for (Index k = 1; k <= nol; ++k) {
        olmask(k) = -1;
        w(k) = std::abs(fol(k));
    }
}

// The bounds of the Wegstein factor q of a secant step across the fixed
// point: the step (1 - q) FOL is at most twice the misfit, at least a tenth.
constexpr double kLeastSecantShare = -1.0;
constexpr double kMostSecantShare = 0.9;

}  // namespace

void OLFLGS(const std::int64_t& maxn, const std::int64_t& nol, const double& err,
            const double* fol_, double* w_, std::int64_t& nact, std::int64_t* olmask_) {
    const Vec<const double> fol(fol_, nol);
    const Vec<double> w(w_, nol);
    const Vec<std::int64_t> olmask(olmask_, nol);
    mark_all_wegstein(nol, fol, w, olmask);
    select_by_bands(nol, err, w, olmask, maxn, 8, nact);
}

// The enthalpy constants of the stages (HLA and HVA of the standard
// formulation's outside vector) are left out of DU_OLFLGM's set and take the
// Wegstein step, which the block model bounds to plain substitution (QMIN =
// QMAX = 0). On columns whose energy balances settle slowly after the inside
// loops converge (ammonia-water, methanol-water) that step alone paced the
// outside loop, about half the error per iteration: ammonia-water at 15 bar
// took 15 outside iterations, 11 with them in the set. Their functions, in
// J/kmol, always fall in the first band, so where the set cannot hold the
// whole vector they would crowd the volatilities out of it (the crude
// columns, above a thousand outside variables, took more iterations so):
// there the selection is DU_OLFLGM's. The driver takes them in only for a
// Broyden run begun below its switch level, near the answer: a run begun
// early because the direct steps stalled, while a composition front still
// crosses the stages (methanol-water held by a purity), learned a matrix
// from those steps whose next step took the outside error from 0.03 to 12.
void select_outside_broyden_set(const std::int64_t& nst, const std::int64_t& ofs, std::int64_t& nact,
                                const std::int64_t& nol, const double& err, const double* fol, double* w,
                                std::int64_t* olmask, const std::int64_t& maxn, const std::int64_t& modeq,
                                bool enthalpy_constants) {
    if (!enthalpy_constants || (maxn > 0 && nol > maxn)) {
        DU_OLFLGM(nst, ofs, nact, nol, err, fol, w, olmask, maxn, modeq);
        return;
    }
    const Vec<const double> f(fol, nol);
    const Vec<double> wv(w, nol);
    const Vec<std::int64_t> mask(olmask, nol);
    mark_all_wegstein(nol, f, wv, mask);
    select_by_bands(nol, err, wv, mask, maxn, 7, nact);
}

}  // namespace ducol

using namespace ducol;

extern "C" void DU_OLFLGM(const std::int64_t& nst, const std::int64_t& ofs, std::int64_t& nact,
                          const std::int64_t& nol, const double& err, const double* fol_,
                          double* w_, std::int64_t* olmask_, const std::int64_t& maxn,
                          const std::int64_t& modeq) {
    const Vec<const double> fol(fol_, nol);
    const Vec<double> w(w_, nol);
    const Vec<std::int64_t> olmask(olmask_, nol);
    mark_all_wegstein(nol, fol, w, olmask);
    // The first two of the three per-stage entries after the offset are never
    // selected.
    const Index base = ofs + (modeq == 3 ? nst : 0);
    for (Index s = 1; s <= nst; ++s)
        for (Index e = 1; e <= 2; ++e) {
            const Index k = base + 3 * (s - 1) + e;
            if (k >= 1 && k <= nol) w(k) = 0.0;
        }
    select_by_bands(nol, err, w, olmask, maxn, 7, nact);
}

extern "C" void DU_BWOL(const std::int64_t& iter, const std::int64_t& nol, double* xold_,
                        double* xol_, double* fold_, const double* fol_,
                        const std::int64_t* olmask_, const double& qmin, const double& qmax) {
    const Vec<double> xold(xold_, nol), xol(xol_, nol), fold(fold_, nol);
    const Vec<const double> fol(fol_, nol);
    const Vec<const std::int64_t> olmask(olmask_, nol);
    for (Index k = 1; k <= nol; ++k) {
        if ((olmask(k) & 1) == 0) continue;
        double q = std::max(0.0, qmin);
        if (iter >= 2) {
            const double dx = xol(k) - xold(k);
            if (std::abs(dx) > 1e-7 * std::abs(xold(k)) && fol(k) != fold(k) &&
                std::abs(dx) >= 1e-30) {
                const double s = (fol(k) - fold(k)) / dx;
                if (std::abs(s) >= 0.01) {
                    q = (1.0 + s) / s;
                    // A function that changed sign has crossed the fixed point:
                    // the secant step is taken, but never longer than twice
                    // the misfit nor shorter than a tenth of it. Near an
                    // answer the misfits carry the inside loops' tolerance,
                    // so a very steep or very flat secant between two of them
                    // may measure that noise rather than a slope: an absorber
                    // short of lean oil that took 41 outside iterations with
                    // the secant step as it was converges in 23 so held.
                    const bool same_sign = (fol(k) >= 0.0) == (fold(k) >= 0.0);
                    if (same_sign) q = std::min(qmax, std::max(qmin, q));
                    else q = std::clamp(q, kLeastSecantShare, kMostSecantShare);
                }
            }
        }
        xold(k) = xol(k);
        fold(k) = fol(k);
        xol(k) += (1.0 - q) * fol(k);
    }
}

extern "C" void DU_BROYOL(const std::int64_t& iter, const Logical& qnstep,
                          const std::int64_t& nact, const std::int64_t& nol, double* xol_,
                          double* xold_, const double* fol_, double* fold_, double* hol_,
                          const std::int64_t* olmask_, double* work_) {
    // An empty Broyden set has nothing to step (and no work to size).
    if (nact < 1) return;
    const Vec<double> xol(xol_, nol), xold(xold_, nol), fold(fold_, nol), work(work_, 2 * nact);
    const Vec<const double> fol(fol_, nol);
    const Vec<const std::int64_t> olmask(olmask_, nol);
    const Mat<double> hol(hol_, std::max<Index>(nact, 1), nact);

    // Positions of the Broyden variables, at most NACT of them.
    std::vector<Index> set;
    for (Index k = 1; k <= nol && static_cast<Index>(set.size()) < nact; ++k)
        if ((olmask(k) & 1) == 0) set.push_back(k);
    const Index m = static_cast<Index>(set.size());
    for (Index i = 1; i <= nact; ++i) work(i) = 0.0;

    if (iter == 1) {
        // HOL starts as -I, written along its columns (its storage).
        for (Index j = 1; j <= m; ++j) {
            double* column = &hol(1, j);
            std::fill(column, column + m, 0.0);
            column[j - 1] = -1.0;
        }
        for (Index i = 1; i <= m; ++i) {
            const Index k = set[static_cast<std::size_t>(i - 1)];
            xold(k) = xol(k);
            xol(k) += fol(k);
            fold(k) = fol(k);
        }
        return;
    }

    std::vector<double> dx(static_cast<std::size_t>(m)), df(dx), f(dx), step(dx);
    for (Index i = 1; i <= m; ++i) {
        const Index k = set[static_cast<std::size_t>(i - 1)];
        dx[i - 1] = xol(k) - xold(k);
        df[i - 1] = fol(k) - fold(k);
        f[i - 1] = fol(k);
    }
    const Mat<double> h(hol_, std::max<Index>(nact, 1), m);
    // The last step may have been a half step along FOL rather than -HOL FOL:
    // only the form built from the step taken keeps the secant condition
    // HOL dF = dX after it (for a quasi-Newton step both forms agree).
    damped_broyden_update(m, h, Vec<const double>(dx.data(), m), Vec<const double>(df.data(), m),
                          Vec<const double>(f.data(), m), 1.0, Vec<double>(work.at(1), m),
                          Vec<double>(work.at(nact + 1), m), BroydenStep::any);
    if (qnstep) {
        // -HOL F along HOL's columns: each entry sums over j in order, as a
        // sum along a row of HOL does.
        for (Index j = 1; j <= m; ++j) {
            const double fj = f[j - 1];
            const double* hj = &h(1, j);
            for (Index i = 0; i < m; ++i) step[i] -= hj[i] * fj;
        }
    } else {
        for (Index i = 0; i < m; ++i) step[i] = 0.5 * f[i];
    }
    for (Index i = 1; i <= m; ++i) {
        const Index k = set[static_cast<std::size_t>(i - 1)];
        fold(k) = fol(k);
        xold(k) = xol(k);
        xol(k) += step[i - 1];
    }
}

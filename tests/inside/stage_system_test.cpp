// The tridiagonal and bordered stage-system kernels against dense solves.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "inside/stage_system.h"
#include "blocks/models.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;

// Stage-by-component arrays of a multi-section system, filled with the terms
// LTRIDG reads, and the dense matrix of each component that those terms
// describe: diagonal t + DIAG at a section's first stage and 1 + DIAG below
// it, sub-diagonal -UPPER, super-diagonal Q with LOWER(j) = DIAG(j) +
// UPPER(j + 1) Q(j). Nothing couples two sections.
struct TridiagonalSystem {
    I nstg = 0, nc = 0;
    std::vector<I> nss;
    std::vector<double> upper, diag, lower, super;

    TridiagonalSystem(std::vector<I> sections, I ncomp, std::mt19937& rng) : nc(ncomp), nss(std::move(sections)) {
        for (I n : nss) nstg += n;
        upper.assign(nstg * nc, 0.0);
        diag.assign(nstg * nc, 0.0);
        lower.assign(nstg * nc, 0.0);
        super.assign(nstg * nc, 0.0);
        std::uniform_real_distribution<double> strip(0.2, 5.0), frac(0.3, 1.0);
        for (I k = 1; k <= nc; ++k) {
            I first = 1;
            for (I n : nss) {
                const I last = first + n - 1;
                for (I j = first; j <= last; ++j) {
                    const double s = strip(rng);
                    at(diag, j, k) = 1.0 / s;
                    if (j < last) {
                        const double rl = frac(rng), rv = frac(rng);
                        at(super, j, k) = -rv;
                        at(upper, j + 1, k) = rl / s;
                        at(lower, j, k) = (1.0 - rv * rl) / s;
                    }
                }
                first = last + 1;
            }
        }
    }
    double& at(std::vector<double>& a, I j, I k) const { return a[(k - 1) * nstg + (j - 1)]; }

    Eigen::MatrixXd dense(I k, double top) {
        Eigen::MatrixXd a = Eigen::MatrixXd::Zero(nstg, nstg);
        I first = 1;
        for (std::size_t s = 0; s < nss.size(); ++s) {
            const I last = first + nss[s] - 1;
            for (I j = first; j <= last; ++j) {
                const double unit = j > first ? 1.0 : s == 0 ? top : 1.0;
                a(j - 1, j - 1) = unit + at(diag, j, k);
                if (j > first) a(j - 1, j - 2) = -at(upper, j, k);
                if (j < last) a(j - 1, j) = at(super, j, k);
            }
            first = last + 1;
        }
        return a;
    }
};

class StageSystem : public test::EngineTest {};

TEST_F(StageSystem, FactorAndSolveMatchADenseLuOnEverySection) {
    std::mt19937 rng(7);
    struct Case {
        const char* what;
        std::vector<I> nss;
        double top;
    };
    const Case cases[] = {
        {"one section, vapour top product", {5}, 1.0},
        {"three sections, no vapour product", {4, 1, 3}, 0.0},
        {"sections of one stage", {1, 1, 2}, 1.0},
    };
    for (const Case& c : cases) {
        TridiagonalSystem sys(c.nss, 3, rng);
        std::vector<double> mult = sys.upper, piv = sys.diag;   // in place, as the callers factor
        const I nsec = static_cast<I>(sys.nss.size());
        LTRIDG(sys.nc, sys.nstg, nsec, sys.nss.data(), mult.data(), piv.data(), mult.data(),
               piv.data(), sys.lower.data(), c.top, kFalse);
        for (I k = 1; k <= sys.nc; ++k) {
            const Eigen::MatrixXd a = sys.dense(k, c.top);
            Eigen::VectorXd d = Eigen::VectorXd::LinSpaced(sys.nstg, 1.0, 2.0 * k);
            const Eigen::VectorXd expected = a.partialPivLu().solve(d);
            const double* p = &mult[(k - 1) * sys.nstg];
            const double* q = &sys.super[(k - 1) * sys.nstg];
            const double* r = &piv[(k - 1) * sys.nstg];
            std::vector<double> w(sys.nstg), x(sys.nstg), inplace(d.data(), d.data() + sys.nstg);
            TRISLV(sys.nstg, p, q, r, d.data(), x.data(), w.data());
            TRISLV(sys.nstg, p, q, r, inplace.data(), inplace.data(), w.data());
            for (I j = 1; j <= sys.nstg; ++j) {
                EXPECT_NEAR(x[j - 1], expected(j - 1), 1e-12 * std::fabs(expected(j - 1)))
                    << c.what << ", component " << k << ", stage " << j;
                EXPECT_EQ(inplace[j - 1], x[j - 1]) << c.what << ": the solve in place";
            }
        }
    }
}

TEST_F(StageSystem, StrippingFactorIdentityGivesThePivotsOfTheColumnMatrix) {
    // TOP = 1, LOWER = 0, DIAG(j) = 1/sigma(j), UPPER(j + 1) = 1/sigma(j): the
    // matrix with diagonal 1 + 1/sigma(j), sub-diagonal -1/sigma(j - 1) and
    // super-diagonal -1, whose pivots a plain elimination also gives.
    const std::vector<double> sigma = {1e-6, 0.5, 3.0, 1e6, 2.0};
    const I n = 5, nc = 1, nsec = 1, nss[1] = {5};
    std::vector<double> up(n, 0.0), dg(n), lw(n, 0.0);
    for (I j = 1; j <= n; ++j) {
        dg[j - 1] = 1.0 / sigma[j - 1];
        if (j < n) up[j] = 1.0 / sigma[j - 1];
    }
    LTRIDG(nc, n, nsec, nss, up.data(), dg.data(), up.data(), dg.data(), lw.data(), 1.0, kFalse);
    // The reference recurrence subtracts nearly equal numbers where 1/sigma is
    // tiny (stage 4: u = 1 + 1e-6 - 0.33.../0.33...): it runs in extended
    // precision, which the factorisation's form does not need.
    long double u = 1.0L + 1.0L / sigma[0];
    EXPECT_NEAR(dg[0], static_cast<double>(u), 1e-15 * static_cast<double>(u));
    for (I j = 2; j <= n; ++j) {
        const long double prev = u;
        u = 1.0L + 1.0L / sigma[j - 1] - (1.0L / sigma[j - 2]) / prev;
        EXPECT_NEAR(dg[j - 1], static_cast<double>(u), 1e-12 * static_cast<double>(u)) << "stage " << j;
        EXPECT_NEAR(up[j - 1], static_cast<double>(-(1.0L / sigma[j - 2]) / prev),
                    1e-12 * std::fabs(up[j - 1])) << "multiplier " << j;
    }
}

TEST_F(StageSystem, SectionStartsAndTheComponentSelection) {
    // Two sections (2 + 2 stages), two components; component 2 is the
    // free-water component of a free-water column with free water present.
    DU_MFRC13.free_water_mode = kTrue;
    DU_MFRC13.free_water_present = kTrue;
    DU_MFRC14.free_water_position = 2;
    DU_MFRC12.free_water_return_ratio = 0.25;
    const I nc = 2, ld = 4, nss[2] = {2, 2};
    const double sentinel = -777.0;
    const std::vector<double> upper0 = {sentinel, 0.5, sentinel, 0.5, sentinel, 0.5, sentinel, 0.5};
    const std::vector<double> diag0 = {2, 2, 2, 2, 3, 3, 3, 3};
    const std::vector<double> lower(8, 0.0);
    struct Case {
        const char* what;
        I nsec;
        Logical lwater;
        double piv1, piv3;   // expected first pivots of both sections, component 1 and 2
        double piv1w, piv3w;
    };
    const Case cases[] = {
        {"no sections: nothing written", 0, kFalse, 2, 2, 3, 3},
        {"the other components start with TOP and 1", 2, kFalse, 0.5 + 2, 1 + 2, 3, 3},
        {"the water alone starts with the return ratio", 2, kTrue, 2, 2, 0.25 + 3, 1 + 3},
    };
    for (const Case& c : cases) {
        std::vector<double> up = upper0, dg = diag0;
        LTRIDG(nc, ld, c.nsec, nss, up.data(), dg.data(), up.data(), dg.data(), lower.data(), 0.5,
               c.lwater);
        EXPECT_DOUBLE_EQ(dg[0], c.piv1) << c.what;
        EXPECT_DOUBLE_EQ(dg[2], c.piv3) << c.what;
        EXPECT_DOUBLE_EQ(dg[4], c.piv1w) << c.what;
        EXPECT_DOUBLE_EQ(dg[6], c.piv3w) << c.what;
        for (I e : {0, 2, 4, 6})
            EXPECT_EQ(up[e], sentinel) << c.what << ": the multiplier of a section's first stage";
    }
    // Outside free-water mode every component is eliminated in the first pass.
    DU_MFRC13.free_water_mode = kFalse;
    std::vector<double> up = upper0, dg = diag0;
    LTRIDG(nc, ld, 2, nss, up.data(), dg.data(), up.data(), dg.data(), lower.data(), 0.5, kFalse);
    EXPECT_DOUBLE_EQ(dg[4], 0.5 + 3);
}

// Columns of each component's inverse carried outwards by the twisted
// ratios, against a long-double dense solve of the same system, for the
// right-hand sides the Jacobian's columns take (stage m's unit vector less a
// share of the next stage's within m's section), element by element: on
// stripping factors near 1 and far from it (where the elements fall by
// orders of magnitude along a column), and on systems whose liquid and
// vapour pass on whole or nearly whole, nearly singular, where ratios formed
// as differences lose their digits. Columns of several components are formed
// side by side, as the balances form them.
TEST_F(StageSystem, TwistedColumnsAgreeWithADenseSolveElementByElement) {
    std::mt19937 rng(11);
    struct Case {
        const char* what;
        std::vector<I> nss;
        double top, strip_low, strip_high, pass_low;   // pass-on fractions from pass_low to 1
        I nc;
    };
    const Case cases[] = {
        {"one stage, one component", {1}, 1.0, 0.5, 2.0, 0.3, 1},
        {"one section, vapour top product", {9}, 1.0, 0.2, 5.0, 0.3, 3},
        {"three sections, no vapour product", {6, 1, 4}, 0.0, 0.2, 5.0, 0.3, 2},
        {"factors from 1e-4 to 1e4", {12, 3}, 1.0, 1e-4, 1e4, 0.3, 4},
        {"flows passing on nearly whole", {30}, 1.0, 0.5, 2.0, 0.9999999, 3},
        {"flows passing on whole, no vapour product", {25, 5}, 0.0, 0.3, 3.0, 1.0, 2},
    };
    using LMat = Eigen::Matrix<long double, Eigen::Dynamic, Eigen::Dynamic>;
    using LVec = Eigen::Matrix<long double, Eigen::Dynamic, 1>;
    for (const Case& c : cases) {
        I n = 0;
        for (I ns : c.nss) n += ns;
        const I nsec = static_cast<I>(c.nss.size()), nc = c.nc;
        std::uniform_real_distribution<double> lg(std::log(c.strip_low), std::log(c.strip_high)),
            pass(c.pass_low, 1.0);
        // The balances' terms, as the passes lay them out, the column sums
        // from the shares that leave each column, and the dense matrices.
        std::vector<double> upper(n * nc, 0.0), diag(n * nc), lower(n * nc, 0.0),
            super(n * nc, 0.0), colsum(n * nc);
        std::vector<LMat> dense(nc, LMat::Zero(n, n));
        for (I k = 0; k < nc; ++k) {
            I first = 0;
            for (I s = 0; s < nsec; ++s) {
                const I last = first + c.nss[s] - 1;
                double rv = 0.0;   // RV of the stage, drawn with the row above
                for (I j = first; j <= last; ++j) {
                    const double strip = std::exp(lg(rng)), inv = 1.0 / strip;
                    const double unit = j > first ? 1.0 : s == 0 ? c.top : 1.0;
                    const double rl = j < last ? pass(rng) : 0.0;
                    const double rv_next = j < last ? pass(rng) : 0.0;
                    const std::size_t at = k * n + j;
                    diag[at] = inv;
                    if (j < last) {
                        super[at] = -rv_next;
                        upper[at + 1] = rl * inv;
                        lower[at] = (1.0 - rv_next * rl) * inv;
                    }
                    colsum[at] = (j > first ? 1.0 - rv : unit) + (1.0 - rl) * inv;
                    dense[k](j, j) = static_cast<long double>(unit) + inv;
                    if (j > first) dense[k](j, j - 1) = -static_cast<long double>(upper[at]);
                    if (j < last) dense[k](j, j + 1) = super[at];
                    rv = rv_next;
                }
                first = last + 1;
            }
        }
        std::vector<double> mult = upper, piv = diag;
        LTRIDG(nc, n, nsec, c.nss.data(), mult.data(), piv.data(), mult.data(), piv.data(),
               lower.data(), c.top, kFalse);
        std::vector<double> down(n * nc), up(n * nc), ginv(n * nc);
        std::vector<const double*> pd, pu, pg;
        for (I k = 0; k < nc; ++k) {
            const std::size_t at = k * n;
            ASSERT_TRUE(twisted_factors(n, &mult[at], &super[at], &piv[at], &colsum[at],
                                        &down[at], &up[at], &ginv[at]))
                << c.what << ", component " << k + 1;
            pd.push_back(&down[at]);
            pu.push_back(&up[at]);
            pg.push_back(&ginv[at]);
        }
        I first = 1;
        for (I ns : c.nss) {
            const I last = first + ns - 1;
            for (I m = first; m <= last; ++m) {
                std::vector<double> next(nc), cols(n * nc, -99.0);
                std::vector<double*> d;
                for (I k = 0; k < nc; ++k) {
                    next[k] = -0.3 * (k + 1);
                    d.push_back(&cols[k * n]);
                }
                twisted_columns(n, nc, pd.data(), pu.data(), pg.data(), next.data(), m, first,
                                last, d.data());
                for (I k = 0; k < nc; ++k) {
                    LVec b = LVec::Zero(n);
                    b(m - 1) = 1.0L;
                    if (m < last) b(m) = next[k];
                    const LVec x = dense[k].partialPivLu().solve(b);
                    for (I j = 1; j <= n; ++j) {
                        const double expected = static_cast<double>(x(j - 1));
                        EXPECT_NEAR(d[k][j - 1], expected, 1e-12 * std::fabs(expected))
                            << c.what << ", component " << k + 1 << ", column " << m
                            << ", stage " << j;
                    }
                }
            }
            first = last + 1;
        }
    }
}

// A singular system has no twisted ratios (its inverse's diagonal elements
// are infinite): the caller is told so and sweeps instead.
TEST_F(StageSystem, TwistedFactorsRefuseASingularSystem) {
    // T = [[1, 1], [1, 1]]: multiplier P(2) = 1, pivots 1 and 0.
    const double p[2] = {0.0, 1.0}, q[2] = {1.0, 0.0}, r[2] = {1.0, 0.0}, colsum[2] = {2.0, 2.0};
    double down[2], up[2], ginv[2];
    EXPECT_FALSE(twisted_factors(2, p, q, r, colsum, down, up, ginv));
}

TEST_F(StageSystem, TrislvOfOrderOne) {
    const I n = 1;
    const double p = 9, q = 9, r = 4, d = 10;
    double x = 0, w = 0;
    TRISLV(n, &p, &q, &r, &d, &x, &w);
    EXPECT_DOUBLE_EQ(x, 2.5);
}

// The bordered system: identity with the columns IPIV replaced by A.
Eigen::MatrixXd bordered(I n, const std::vector<I>& ipiv, const std::vector<double>& a) {
    Eigen::MatrixXd m = Eigen::MatrixXd::Identity(n, n);
    for (std::size_t c = 0; c < ipiv.size(); ++c)
        for (I i = 1; i <= n; ++i) m(i - 1, ipiv[c] - 1) = a[c * n + (i - 1)];
    return m;
}

TEST_F(StageSystem, RowelmMatchesADenseSolveAndReusesItsElimination) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-0.6, 0.6);
    struct Case {
        const char* what;
        I n;
        std::vector<I> ipiv;
    };
    const Case cases[] = {
        {"no replaced column: X = B", 5, {}},
        {"three columns, the last pivot row is N", 7, {2, 5, 7}},
        {"every column replaced", 4, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        const I ncol = static_cast<I>(c.ipiv.size());
        std::vector<double> a(std::max<I>(ncol, 1) * c.n);
        for (I col = 0; col < ncol; ++col)
            for (I i = 1; i <= c.n; ++i) a[col * c.n + i - 1] = (i == c.ipiv[col] ? 1.5 : 0.0) + u(rng);
        const Eigen::MatrixXd m = bordered(c.n, c.ipiv, a);
        for (int rhs = 0; rhs < 2; ++rhs) {
            Eigen::VectorXd b(c.n);
            for (I i = 0; i < c.n; ++i) b(i) = u(rng) + rhs;
            const Eigen::VectorXd expected = m.partialPivLu().solve(b);
            std::vector<double> bb(b.data(), b.data() + c.n), x(c.n, 0.0);
            DU_ROWERR.status = 99;
            // The first call eliminates A, the second reuses the elimination.
            ROWELM(c.n, ncol, c.ipiv.data(), a.data(), bb.data(), x.data(), Logical::of(rhs == 1));
            EXPECT_EQ(DU_ROWERR.status, 0) << c.what;
            for (I i = 0; i < c.n; ++i)
                EXPECT_NEAR(x[i], expected(i), 1e-12) << c.what << ", right-hand side " << rhs;
        }
    }
}

TEST_F(StageSystem, RowelmReportsAZeroPivotAndStopsThere) {
    // Column 1 (row 3) has a zero pivot; rows below it are solved first.
    const I n = 5, ncol = 2;
    const std::vector<I> ipiv = {3, 4};
    std::vector<double> a = {0.1, 0.2, 0.0, 0.3, 0.4,   0.5, 0.1, 0.2, 2.0, 0.3};
    std::vector<double> b = {1, 2, 3, 4, 5};
    std::vector<double> x(n, -1.0);
    ROWELM(n, ncol, ipiv.data(), a.data(), b.data(), x.data(), kFalse);
    EXPECT_EQ(DU_ROWERR.status, -1);
    EXPECT_EQ(x[0], -1.0) << "rows above the zero pivot are untouched";
    EXPECT_EQ(x[1], -1.0);
    EXPECT_TRUE(std::isfinite(x[2])) << "the pivot row holds its reduced right-hand side";
    EXPECT_TRUE(std::isfinite(x[3]) && std::isfinite(x[4])) << "rows below are solved";
}

// A component's balances with bordered columns, solved in one call, against
// a dense solve of T v + B v(ICON) = f assembled entry by entry.
TEST_F(StageSystem, BorderedSolveMatchesADenseSolveOfTheWholeSystem) {
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> coef(-0.45, 0.0), flow(0.0, 10.0);
    struct Case {
        const char* what;
        std::vector<I> nss;
        I nc;
        std::vector<I> icon;   // connection stages
        I nent;                // entries, at random rows and columns (repeats add up)
    };
    const Case cases[] = {
        {"one stage, one component, no connection", {1}, 1, {}, 0},
        {"one stage drawn from itself", {1}, 2, {1}, 1},
        {"one component, one section, two connections", {6}, 1, {2, 5}, 3},
        {"main column and two strippers", {10, 3, 2}, 3, {2, 4, 8, 11, 14}, 9},
        {"every stage a connection", {4}, 2, {1, 2, 3, 4}, 8},
        {"seven connections, swept four and three at a time", {12, 3, 3, 2}, 9,
         {1, 3, 5, 7, 12, 15, 18}, 14},
    };
    for (const Case& c : cases) {
        TridiagonalSystem sys(c.nss, c.nc, rng);
        const I n = sys.nstg, ncon = static_cast<I>(c.icon.size());
        // What each component's first solve left, for the block solve below.
        std::vector<std::vector<double>> zs;
        std::vector<double> mult = sys.upper, piv = sys.diag;
        LTRIDG(sys.nc, n, static_cast<I>(sys.nss.size()), sys.nss.data(), mult.data(), piv.data(),
               mult.data(), piv.data(), sys.lower.data(), 1.0, kFalse);
        for (I k = 1; k <= sys.nc; ++k) {
            std::vector<BorderEntry> entries;
            for (I e = 0; e < c.nent; ++e)
                entries.push_back({std::uniform_int_distribution<I>(1, n)(rng),
                                   std::uniform_int_distribution<I>(1, ncon)(rng), coef(rng)});
            std::sort(entries.begin(), entries.end(),
                      [](const BorderEntry& a, const BorderEntry& b) { return a.row < b.row; });
            Eigen::MatrixXd a = sys.dense(k, 1.0);
            for (const BorderEntry& e : entries) a(e.row - 1, c.icon[e.col - 1] - 1) += e.value;
            const auto lu = a.partialPivLu();

            const double* p = &mult[(k - 1) * n];
            const double* q = &sys.super[(k - 1) * n];
            const double* r = &piv[(k - 1) * n];
            std::vector<double> z(std::max<I>(ncon, 1) * n, -9.0), work(n), x(n, -1.0), b(n);
            for (double& v : b) v = flow(rng);
            const Eigen::VectorXd expected = lu.solve(Eigen::Map<Eigen::VectorXd>(b.data(), n));
            DU_ROWERR.status = 99;
            ASSERT_TRUE(solve_bordered(n, p, q, r, ncon, c.icon.data(), entries.data(),
                                       static_cast<I>(entries.size()), z.data(), b.data(), x.data(),
                                       work.data()))
                << c.what;
            EXPECT_EQ(DU_ROWERR.status, 0) << c.what;
            const double scale = expected.cwiseAbs().maxCoeff();
            for (I j = 0; j < n; ++j)
                EXPECT_NEAR(x[j], expected(j), 1e-13 * scale) << c.what << ", component " << k << ", stage " << j + 1;

            // A further right-hand side with what the first call left, solved in place.
            std::vector<double> b2(n);
            for (double& v : b2) v = flow(rng) - 5.0;
            const Eigen::VectorXd expected2 = lu.solve(Eigen::Map<Eigen::VectorXd>(b2.data(), n));
            solve_bordered_again(n, p, q, r, ncon, c.icon.data(), z.data(), b2.data(), b2.data(),
                                 work.data());
            const double scale2 = expected2.cwiseAbs().maxCoeff();
            for (I j = 0; j < n; ++j)
                EXPECT_NEAR(b2[j], expected2(j), 1e-13 * scale2) << c.what << ", again, stage " << j + 1;
            zs.push_back(z);
        }

        // Every component's swept right-hand side at once from the held
        // layout equals the single solves bit for bit.
        const std::size_t nb = zs.size();
        std::vector<std::vector<double>> zt(nb), g(nb), y(nb), x(nb), single(nb);
        std::vector<const double*> ztp, gp, yp;
        std::vector<double*> xp;
        for (std::size_t k = 0; k < nb; ++k) {
            zt[k].assign(std::max<I>(ncon * n, 1), 0.0);
            g[k].assign(std::max<I>(ncon * ncon, 1), 0.0);
            hold_coupling(n, ncon, c.icon.data(), zs[k].data(), zt[k].data(), g[k].data());
            y[k].resize(n);
            for (double& v : y[k]) v = flow(rng);
            x[k].assign(n, -7.0);
            single[k].assign(n, -8.0);
            std::vector<double> work(std::max<I>(ncon, 1));
            solve_swept(n, ncon, c.icon.data(), zs[k].data(), y[k].data(), single[k].data(),
                        work.data());
            ztp.push_back(zt[k].data());
            gp.push_back(g[k].data());
            yp.push_back(y[k].data());
            xp.push_back(x[k].data());
        }
        std::vector<double> scratch(std::max<std::size_t>(ncon * nb, 1));
        solve_swept_components(n, ncon, c.icon.data(), static_cast<I>(nb), ztp.data(), gp.data(),
                               yp.data(), xp.data(), scratch.data());
        for (std::size_t k = 0; k < nb; ++k)
            for (I j = 0; j < n; ++j)
                EXPECT_EQ(x[k][j], single[k][j]) << c.what << ", block, component " << k + 1
                                                 << ", stage " << j + 1;
    }
}

// The bordered solve as plain loops over every row's columns, the form the
// kernel's unrolled sweeps replace for a few bordered columns: it must give
// these results bit for bit, Z as much as the solution.
void plain_bordered_solve(I n, const double* p, const double* q, const double* r, I ncon,
                          const I* icon, const std::vector<BorderEntry>& entries,
                          std::vector<double>& z, std::vector<double>& b, std::vector<double>& x) {
    std::vector<double> rinv(n), xp(ncon);
    for (I i = 0; i < n; ++i) rinv[i] = 1.0 / r[i];
    std::size_t e = 0;
    for (I i = 0; i < n; ++i) {
        if (i > 0) b[i] -= p[i] * b[i - 1];
        for (I c = 0; c < ncon; ++c) z[i * ncon + c] = i > 0 ? -p[i] * z[(i - 1) * ncon + c] : 0.0;
        for (; e < entries.size() && entries[e].row == i + 1; ++e)
            z[i * ncon + entries[e].col - 1] += entries[e].value;
    }
    b[n - 1] *= rinv[n - 1];
    for (I c = 0; c < ncon; ++c) z[(n - 1) * ncon + c] *= rinv[n - 1];
    for (I i = n - 2; i >= 0; --i) {
        b[i] = (b[i] - q[i] * b[i + 1]) * rinv[i];
        for (I c = 0; c < ncon; ++c)
            z[i * ncon + c] = (z[i * ncon + c] - q[i] * z[(i + 1) * ncon + c]) * rinv[i];
    }
    const auto g = [&](I row, I c) -> double& { return z[(icon[row] - 1) * ncon + c]; };
    for (I c = 0; c < ncon; ++c) g(c, c) += 1.0;
    for (I c = 0; c < ncon; ++c)
        for (I row = c + 1; row < ncon; ++row) {
            const double m = g(row, c) *= 1.0 / g(c, c);
            if (m != 0.0)
                for (I c2 = c + 1; c2 < ncon; ++c2) g(row, c2) -= m * g(c, c2);
        }
    // The substitutions and the spread column by column: each element still
    // takes its terms in the order of the columns.
    for (I row = 0; row < ncon; ++row) xp[row] = b[icon[row] - 1];
    for (I c = 0; c < ncon; ++c)
        for (I row = c + 1; row < ncon; ++row) xp[row] -= g(row, c) * xp[c];
    for (I row = ncon - 1; row >= 0; --row) {
        for (I c = row + 1; c < ncon; ++c) xp[row] -= g(row, c) * xp[c];
        xp[row] /= g(row, row);
    }
    x = b;
    for (I c = 0; c < ncon; ++c)
        for (I i = 0; i < n; ++i) x[i] -= z[i * ncon + c] * xp[c];
    for (I c = 0; c < ncon; ++c) x[icon[c] - 1] = xp[c];
}

// Every count of bordered columns the kernels unroll (1 to 16), and counts
// beyond them.
TEST_F(StageSystem, BorderedSolveEqualsPlainLoopsForEveryCountOfColumns) {
    std::mt19937 rng(1842);
    std::uniform_real_distribution<double> coef(-0.45, 0.0), flow(0.0, 10.0);
    // Sections of each system (one stage; one section; a main column and
    // three strippers), with every count of columns from 1 to the last.
    const std::pair<std::vector<I>, I> systems[] = {{{1}, 1}, {{9}, 9}, {{14, 4, 3, 3}, 18}};
    for (const auto& [nss, last] : systems) {
        TridiagonalSystem sys(nss, 1, rng);
        const I n = sys.nstg;
        std::vector<double> p = sys.upper, r = sys.diag;
        LTRIDG(1, n, static_cast<I>(nss.size()), nss.data(), p.data(), r.data(), p.data(), r.data(),
               sys.lower.data(), 1.0, kFalse);
        for (I ncon = 1; ncon <= last; ++ncon) {
            // NCON distinct stages, and entries in every column.
            std::vector<I> icon(n);
            for (I j = 0; j < n; ++j) icon[j] = j + 1;
            std::shuffle(icon.begin(), icon.end(), rng);
            icon.resize(ncon);
            std::sort(icon.begin(), icon.end());
            std::vector<BorderEntry> entries;
            for (I e = 0; e < 2 * ncon; ++e)
                entries.push_back({std::uniform_int_distribution<I>(1, n)(rng), e % ncon + 1, coef(rng)});
            std::sort(entries.begin(), entries.end(),
                      [](const BorderEntry& a, const BorderEntry& b) { return a.row < b.row; });
            std::vector<double> b(n);
            for (double& v : b) v = flow(rng);
            std::vector<double> z(ncon * n, -9.0), x(n, -1.0), work(n), zp(z), bp(b), xplain(x);
            ASSERT_TRUE(solve_bordered(n, p.data(), sys.super.data(), r.data(), ncon, icon.data(),
                                       entries.data(), static_cast<I>(entries.size()), z.data(),
                                       b.data(), x.data(), work.data()))
                << n << " stages, " << ncon << " columns";
            plain_bordered_solve(n, p.data(), sys.super.data(), r.data(), ncon, icon.data(), entries,
                                 zp, bp, xplain);
            EXPECT_EQ(x, xplain) << n << " stages, " << ncon << " columns";
            EXPECT_EQ(b, bp) << n << " stages, " << ncon << " columns";
            EXPECT_EQ(z, zp) << n << " stages, " << ncon << " columns";

            // The block solve from the held layout, for a further right-hand
            // side into its own array and in place, equals the single solve
            // bit for bit.
            std::vector<double> zt(ncon * n), g(ncon * ncon), y(n), single(n, -8.0),
                apart(n, -7.0), xpw(2 * ncon), work2(ncon);
            hold_coupling(n, ncon, icon.data(), z.data(), zt.data(), g.data());
            for (double& v : y) v = flow(rng);
            std::vector<double> in_place = y;
            solve_swept(n, ncon, icon.data(), z.data(), y.data(), single.data(), work2.data());
            const double* ztp[2] = {zt.data(), zt.data()};
            const double* gp[2] = {g.data(), g.data()};
            const double* yp[2] = {y.data(), in_place.data()};
            double* xs[2] = {apart.data(), in_place.data()};
            solve_swept_components(n, ncon, icon.data(), 2, ztp, gp, yp, xs, xpw.data());
            EXPECT_EQ(apart, single) << n << " stages, " << ncon << " columns, apart";
            EXPECT_EQ(in_place, single) << n << " stages, " << ncon << " columns, in place";
        }
    }
}

TEST_F(StageSystem, BorderedSolveReportsASingularCouplingAndLeavesTheSolutionAlone) {
    // Two uncoupled one-stage sections (T = I) that take each other's
    // vapour whole: [[1, -1], [-1, 1]] is singular, its second pivot exactly 0.
    const I n = 2, ncon = 2;
    const double p[2] = {0, 0}, q[2] = {0, 0}, r[2] = {1, 1};
    const I icon[2] = {1, 2};
    const BorderEntry entries[2] = {{1, 2, -1.0}, {2, 1, -1.0}};
    double z[4], work[2], b[2] = {1.0, 0.0}, x[2] = {-1.0, -1.0};
    EXPECT_FALSE(solve_bordered(n, p, q, r, ncon, icon, entries, 2, z, b, x, work));
    EXPECT_EQ(DU_ROWERR.status, -1);
    EXPECT_EQ(x[0], -1.0);
    EXPECT_EQ(x[1], -1.0);
}

}  // namespace
}  // namespace ducol

#include "inside/stage_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "common/views.h"
#include "blocks/driver.h"
#include "blocks/inside.h"
#include "inside/column_terms.h"
#include "blocks/models.h"

namespace ducol {

void TRISLV(const std::int64_t& n, const double* p_, const double* q_, const double* r_,
            const double* d_, double* x_, double* w_) {
    if (n < 1) return;
    const Vec<const double> p(p_, n), q(q_, n), r(r_, n), d(d_, n);
    const Vec<double> x(x_, n), w(w_, n);

    w(1) = d(1);
    for (Index i = 2; i <= n; ++i) w(i) = d(i) - p(i) * w(i - 1);
    x(n) = w(n) / r(n);
    for (Index i = n - 1; i >= 1; --i) x(i) = (w(i) - q(i) * x(i + 1)) / r(i);
}

void LTRIDG(const std::int64_t& nc, const std::int64_t& ld, const std::int64_t& nsec,
            const std::int64_t* nss_, const double* upper_, const double* diag_, double* mult_,
            double* piv_, const double* lower_, const double& top, const Logical& lwater) {
    if (nsec < 1) return;
    const Vec<const std::int64_t> nss(nss_, nsec);
    const Mat<const double> upper(upper_, ld, nc), diag(diag_, ld, nc), lower(lower_, ld, nc);
    const Mat<double> mult(mult_, ld, nc), piv(piv_, ld, nc);

    const Index iw = separate_water_component(nc);
    const bool water_only = static_cast<bool>(lwater);
    if (water_only && iw < 1) return;
    const Index k_first = water_only ? iw : 1;
    const Index k_last = water_only ? iw : nc;

    // The components are factored a block at a time, stage by stage: each
    // component's recurrence is a chain of dependent divisions, and the
    // chains of a block run side by side.
    constexpr Index kBlock = 8;
    Index ks[kBlock];
    double t[kBlock], u[kBlock];   // start terms, and the pivots of the stage above
    Index k = k_first;
    while (k <= k_last) {
        Index nb = 0;
        for (; k <= k_last && nb < kBlock; ++k)
            if (water_only || k != iw) ks[nb++] = k;
        for_each_section(nsec, nss, [&](Index s, const StageRange& sec) {
            if (sec.empty()) return;
            for (Index b = 0; b < nb; ++b) {
                const Index kb = ks[b];
                t[b] = 1.0;
                if (s == 1)
                    t[b] = kb == iw && DU_MFRC13.free_water_present
                               ? DU_MFRC12.free_water_return_ratio
                               : top;
                u[b] = piv(sec.first, kb) = t[b] + diag(sec.first, kb);
            }
            for (Index j = sec.first + 1; j <= sec.last; ++j) {
                for (Index b = 0; b < nb; ++b) {
                    const Index kb = ks[b];
                    mult(j, kb) = -upper(j, kb) / u[b];
                    t[b] = (t[b] + lower(j - 1, kb)) / u[b];
                    u[b] = piv(j, kb) = diag(j, kb) + t[b];
                }
            }
        });
    }
}

void ROWELM(const std::int64_t& n, const std::int64_t& ncol, const std::int64_t* ipiv_,
            double* a_, double* b_, double* x_, const Logical& done) {
    const Vec<const std::int64_t> ipiv(ipiv_, ncol);
    const Mat<double> a(a_, n, ncol);
    const Vec<double> b(b_, n), x(x_, n);

    if (!done) {
        for (Index c = 1; c <= ncol; ++c) {
            const Index r = ipiv(c);
            if (r >= n || a(r, c) == 0.0) continue;   // a zero pivot is reported below
            for (Index i = r + 1; i <= n; ++i) {
                a(i, c) /= a(r, c);
                for (Index c2 = c + 1; c2 <= ncol; ++c2) a(i, c2) -= a(i, c) * a(r, c2);
            }
        }
    }
    for (Index c = 1; c <= ncol; ++c) {
        const Index r = ipiv(c);
        for (Index i = r + 1; i <= n; ++i) b(i) -= b(r) * a(i, c);
    }
    for (Index i = n; i >= 1; --i) {
        double s = b(i);
        double d = 1.0;
        for (Index c = 1; c <= ncol; ++c) {
            if (ipiv(c) == i)
                d = a(i, c);
            else if (ipiv(c) > i)
                s -= a(i, c) * x(ipiv(c));
        }
        x(i) = s;
        if (d == 0.0) {
            DU_ROWERR.status = -1;
            return;
        }
        x(i) = s / d;
    }
    DU_ROWERR.status = 0;
}

void reciprocal_pivots(Index n, const double* r, double* rinv) {
    for (Index i = 0; i < n; ++i) rinv[i] = 1.0 / r[i];
}

void sweep_components(Index n, Index nb, const double* const* p, const double* const* q,
                      const double* const* rinv, double* const* d, Index first) {
    if (n < 1) return;
    // Rows above the first non-zero one stay zero in the forward sweep.
    for (Index i = std::max<Index>(first, 0) + 1; i < n; ++i)
        for (Index c = 0; c < nb; ++c) d[c][i] -= p[c][i] * d[c][i - 1];
    for (Index c = 0; c < nb; ++c) d[c][n - 1] *= rinv[c][n - 1];
    for (Index i = n - 2; i >= 0; --i)
        for (Index c = 0; c < nb; ++c) d[c][i] = (d[c][i] - q[c][i] * d[c][i + 1]) * rinv[c][i];
}

namespace {

// T^-1 d in place for one column D (N), with the reciprocal pivots RINV.
void sweep_one(Index n, const double* p, const double* q, const double* rinv, double* d) {
    for (Index i = 1; i < n; ++i) d[i] -= p[i] * d[i - 1];
    d[n - 1] *= rinv[n - 1];
    for (Index i = n - 2; i >= 0; --i) d[i] = (d[i] - q[i] * d[i + 1]) * rinv[i];
}

// The kernels below take the number of bordered columns NCON as a template
// argument NC, from 1 to kUnrolledColumns (a crude column with three side
// strippers and two pumparounds has more than 8), so that the loops along a
// row of Z are unrolled (and, where the count allows, run in vector form)
// without a count check or an overlap test per row; NC = 0 takes the count
// at run time. Every element takes the same operations in the same order
// either way, so the results are equal bit for bit.
constexpr Index kUnrolledColumns = 16;

template <Index NC>
Index columns(Index ncon) {
    return NC > 0 ? NC : ncon;
}

// x = y - Z x_p row by row, then x(ICON) = x_p; x_p is in XP (NCON).
template <Index NC = 0>
void spread_coupled(Index n, Index ncon_, const std::int64_t* icon, const double* z,
                    const double* y, const double* xp, double* x) {
    const Index ncon = columns<NC>(ncon_);
    for (Index i = 0; i < n; ++i) {
        const double* zi = z + i * ncon;
        double v = y[i];
        for (Index c = 0; c < ncon; ++c) v -= zi[c] * xp[c];
        x[i] = v;
    }
    for (Index c = 0; c < ncon; ++c) x[icon[c] - 1] = xp[c];
}

// x_p = G^-1 y(ICON) with the factors of G in the rows ICON of Z.
template <Index NC = 0>
void solve_coupling(Index ncon_, const std::int64_t* icon, const double* z, const double* y,
                    double* xp) {
    const Index ncon = columns<NC>(ncon_);
    const auto g = [&](Index r, Index c) { return z[(icon[r] - 1) * ncon + c]; };
    for (Index r = 0; r < ncon; ++r) {
        double v = y[icon[r] - 1];
        for (Index c = 0; c < r; ++c) v -= g(r, c) * xp[c];
        xp[r] = v;
    }
    for (Index r = ncon - 1; r >= 0; --r) {
        double v = xp[r];
        for (Index c = r + 1; c < ncon; ++c) v -= g(r, c) * xp[c];
        xp[r] = v / g(r, r);
    }
}

// solve_bordered with at least one bordered column, the reciprocal pivots
// in RINV.
template <Index NC>
bool solve_bordered_columns(Index n, const double* p, const double* q, const double* rinv,
                            Index ncon_, const std::int64_t* icon, const BorderEntry* entries,
                            Index nent, double* z, double* b, double* x, double* xp) {
    const Index ncon = columns<NC>(ncon_);
    // Forward sweep of the right-hand side and of every bordered column at
    // once; Z is written row by row as it is formed, the entries added where
    // they stand.
    Index e = 0;
    for (Index i = 0; i < n; ++i) {
        double* const zi = z + i * ncon;
        if (i > 0) {
            const double pi = p[i];
            b[i] -= pi * b[i - 1];
            const double* const zp = zi - ncon;
            for (Index c = 0; c < ncon; ++c) zi[c] = -pi * zp[c];
        } else {
            for (Index c = 0; c < ncon; ++c) zi[c] = 0.0;
        }
        for (; e < nent && entries[e].row == i + 1; ++e) zi[entries[e].col - 1] += entries[e].value;
    }
    // Backward sweep.
    {
        const double ri = rinv[n - 1];
        b[n - 1] *= ri;
        double* const zi = z + (n - 1) * ncon;
        for (Index c = 0; c < ncon; ++c) zi[c] *= ri;
    }
    for (Index i = n - 2; i >= 0; --i) {
        const double qi = q[i], ri = rinv[i];
        b[i] = (b[i] - qi * b[i + 1]) * ri;
        double* const zi = z + i * ncon;
        const double* const zn = zi + ncon;
        for (Index c = 0; c < ncon; ++c) zi[c] = (zi[c] - qi * zn[c]) * ri;
    }

    // G = I + Z(ICON, .), factored in place without a pivot search.
    const auto g = [&](Index row, Index c) -> double& { return z[(icon[row] - 1) * ncon + c]; };
    for (Index c = 0; c < ncon; ++c) g(c, c) += 1.0;
    for (Index c = 0; c < ncon; ++c) {
        const double pivot = g(c, c);
        if (pivot == 0.0) return false;
        const double inv = 1.0 / pivot;
        for (Index row = c + 1; row < ncon; ++row) {
            const double m = g(row, c) *= inv;
            if (m == 0.0) continue;
            for (Index c2 = c + 1; c2 < ncon; ++c2) g(row, c2) -= m * g(c, c2);
        }
    }

    solve_coupling<NC>(ncon, icon, z, b, xp);
    spread_coupled<NC>(n, ncon, icon, z, b, xp, x);
    return true;
}

// solve_bordered_columns for each count of bordered columns, index 0 the
// one that takes the count at run time.
template <std::size_t... K>
constexpr auto bordered_kernels(std::index_sequence<K...>) {
    return std::array{&solve_bordered_columns<static_cast<Index>(K)>...};
}
constexpr auto kBorderedKernels = bordered_kernels(std::make_index_sequence<kUnrolledColumns + 1>{});

// solve_bordered_columns with the count of bordered columns unrolled where
// it is one of the usual few.
bool solve_bordered_any(Index n, const double* p, const double* q, const double* rinv,
                        Index ncon, const std::int64_t* icon, const BorderEntry* entries,
                        Index nent, double* z, double* b, double* x, double* xp) {
    const auto kernel = kBorderedKernels[static_cast<std::size_t>(ncon >= 1 && ncon <= kUnrolledColumns ? ncon : 0)];
    return kernel(n, p, q, rinv, ncon, icon, entries, nent, z, b, x, xp);
}

// x = y - Z x_p for one component of solve_swept_components with NC = sizeof...(C)
// bordered columns: Z held column by column (ZT, column c at c N), x_p in F.
// Each element subtracts the columns in order, as the sweeps of four
// columns do; the columns unrolled let the sweep run in vector form.
template <std::size_t... C>
void spread_swept_columns(Index n, const double* zt, const double* f, const double* y,
                          double* __restrict x, std::index_sequence<C...>) {
    const double fc[] = {f[C]...};
    const double* const zc[] = {(zt + static_cast<Index>(C) * n)...};
    for (Index i = 0; i < n; ++i) {
        double v = y[i];
        ((v -= zc[C][i] * fc[C]), ...);
        x[i] = v;
    }
}

template <Index NC>
void spread_swept(Index n, const double* zt, const double* f, const double* y, double* x) {
    spread_swept_columns(n, zt, f, y, x, std::make_index_sequence<static_cast<std::size_t>(NC)>{});
}

// spread_swept for each count of bordered columns from 1 (index 0 unused).
template <std::size_t... K>
constexpr auto spread_swept_kernels(std::index_sequence<K...>) {
    return std::array{&spread_swept<static_cast<Index>(K > 0 ? K : 1)>...};
}
constexpr auto kSpreadSweptKernels =
    spread_swept_kernels(std::make_index_sequence<kUnrolledColumns + 1>{});

}  // namespace

bool solve_bordered(Index n, const double* p, const double* q, const double* r, Index ncon,
                    const std::int64_t* icon, const BorderEntry* entries, Index nent, double* z,
                    double* b, double* x, double* work) {
    if (n < 1) {
        DU_ROWERR.status = 0;
        return true;
    }
    double* const rinv = work;
    reciprocal_pivots(n, r, rinv);
    if (ncon == 0) {   // no bordered columns: the stage system alone
        sweep_one(n, p, q, rinv, b);
        if (x != b)
            for (Index i = 0; i < n; ++i) x[i] = b[i];
        DU_ROWERR.status = 0;
        return true;
    }
    // The coupling solve's x_p goes into WORK once the reciprocals are done
    // with (after the backward sweep).
    if (!solve_bordered_any(n, p, q, rinv, ncon, icon, entries, nent, z, b, x, work)) {
        DU_ROWERR.status = -1;
        return false;
    }
    DU_ROWERR.status = 0;
    return true;
}

void solve_bordered_again(Index n, const double* p, const double* q, const double* r, Index ncon,
                          const std::int64_t* icon, const double* z, double* b, double* x,
                          double* work) {
    if (n < 1) return;
    reciprocal_pivots(n, r, work);
    sweep_one(n, p, q, work, b);
    solve_swept(n, ncon, icon, z, b, x, work);
}

void solve_swept(Index n, Index ncon, const std::int64_t* icon, const double* z, const double* y,
                 double* x, double* work) {
    if (n < 1) return;
    solve_coupling(ncon, icon, z, y, work);
    spread_coupled(n, ncon, icon, z, y, work, x);
}

void hold_coupling(Index n, Index ncon, const std::int64_t* icon, const double* z, double* zt,
                   double* g) {
    for (Index i = 0; i < n; ++i)
        for (Index c = 0; c < ncon; ++c) zt[c * n + i] = z[i * ncon + c];
    for (Index r = 0; r < ncon; ++r)
        for (Index c = 0; c < ncon; ++c) g[r * ncon + c] = z[(icon[r] - 1) * ncon + c];
}

void solve_swept_components(Index n, Index ncon, const std::int64_t* icon, Index nb,
                            const double* const* zt, const double* const* g,
                            const double* const* y, double* const* x, double* xp) {
    if (n < 1) return;
    // x_p = G^-1 y(ICON), component b's x_p(r) in XP(r NB + b).
    for (Index r = 0; r < ncon; ++r)
        for (Index b = 0; b < nb; ++b) {
            const double* const gr = g[b] + r * ncon;
            double v = y[b][icon[r] - 1];
            for (Index c = 0; c < r; ++c) v -= gr[c] * xp[c * nb + b];
            xp[r * nb + b] = v;
        }
    for (Index r = ncon - 1; r >= 0; --r)
        for (Index b = 0; b < nb; ++b) {
            const double* const gr = g[b] + r * ncon;
            double v = xp[r * nb + b];
            for (Index c = r + 1; c < ncon; ++c) v -= gr[c] * xp[c * nb + b];
            xp[r * nb + b] = v / gr[r];
        }
    // x = y - Z x_p, the bordered columns taken in order, then x(ICON) = x_p.
    // Where X(b) is not Y(b) and there are at most kUnrolledColumns columns,
    // all of them in one sweep along the stages (spread_swept_kernels);
    // otherwise up to four columns in one sweep, each element still taking
    // them one after the other.
    const bool unrolled = ncon >= 1 && ncon <= kUnrolledColumns;
    double f[kUnrolledColumns];
    for (Index b = 0; b < nb; ++b) {
        double* const xb = x[b];
        if (unrolled && xb != y[b]) {
            for (Index c = 0; c < ncon; ++c) f[c] = xp[c * nb + b];
            kSpreadSweptKernels[static_cast<std::size_t>(ncon)](n, zt[b], f, y[b], xb);
            for (Index c = 0; c < ncon; ++c) xb[icon[c] - 1] = f[c];
            continue;
        }
        const double* from = y[b];
        if (ncon == 0 && xb != from)
            for (Index i = 0; i < n; ++i) xb[i] = from[i];
        for (Index c = 0; c < ncon; c += 4) {
            const double* const z0 = zt[b] + c * n;
            const double f0 = xp[c * nb + b];
            switch (std::min<Index>(ncon - c, 4)) {
            case 1:
                for (Index i = 0; i < n; ++i) xb[i] = from[i] - z0[i] * f0;
                break;
            case 2: {
                const double* const z1 = z0 + n;
                const double f1 = xp[(c + 1) * nb + b];
                for (Index i = 0; i < n; ++i) xb[i] = (from[i] - z0[i] * f0) - z1[i] * f1;
                break;
            }
            case 3: {
                const double *const z1 = z0 + n, *const z2 = z1 + n;
                const double f1 = xp[(c + 1) * nb + b], f2 = xp[(c + 2) * nb + b];
                for (Index i = 0; i < n; ++i)
                    xb[i] = ((from[i] - z0[i] * f0) - z1[i] * f1) - z2[i] * f2;
                break;
            }
            default: {
                const double *const z1 = z0 + n, *const z2 = z1 + n, *const z3 = z2 + n;
                const double f1 = xp[(c + 1) * nb + b], f2 = xp[(c + 2) * nb + b],
                             f3 = xp[(c + 3) * nb + b];
                for (Index i = 0; i < n; ++i)
                    xb[i] = (((from[i] - z0[i] * f0) - z1[i] * f1) - z2[i] * f2) - z3[i] * f3;
                break;
            }
            }
            from = xb;
        }
        for (Index c = 0; c < ncon; ++c) xb[icon[c] - 1] = xp[c * nb + b];
    }
}

bool twisted_factors(Index n, const double* p, const double* q, const double* r,
                     const double* colsum, double* down, double* up, double* ginv) {
    if (n < 1) return true;
    // With B(i) = T(i, i - 1) = P(i) R(i - 1) and C(i) = T(i, i + 1) = Q(i),
    // both at most 0, the pivots from the bottom E and the diagonal of the
    // inverse go through the slacks of the reduced columns, sums of terms of
    // one sign: from the top H(i) = R(i) + B(i + 1) = CS(i) - C(i - 1) H(i - 1)
    // / R(i - 1), from the bottom G(i) = E(i) + C(i - 1) = CS(i) - B(i + 1)
    // G(i + 1) / E(i + 1), with CS the column sums. Formed as differences of
    // the diagonal and the eliminated terms they would cancel where a system
    // is nearly singular (liquid and vapour passing on whole).
    std::vector<double> h(static_cast<std::size_t>(n));
    h[0] = colsum[0];
    for (Index i = 1; i < n; ++i)
        h[static_cast<std::size_t>(i)] =
            colsum[i] - q[i - 1] * h[static_cast<std::size_t>(i - 1)] / r[i - 1];
    bool usable = true;
    down[0] = 0.0;
    up[n - 1] = 0.0;
    double g_next = 0.0, e_next = 1.0, b_next = 0.0;   // G, E and B of the stage below
    for (Index i = n - 1; i >= 0; --i) {
        const double g = i < n - 1 ? colsum[i] - b_next * g_next / e_next : colsum[i];
        const double e = i > 0 ? g - q[i - 1] : g;
        const double gamma =
            i < n - 1 ? h[static_cast<std::size_t>(i)] - b_next * g_next / e_next : r[i];
        ginv[i] = 1.0 / gamma;
        if (i < n - 1) up[i] = -q[i] / r[i];
        const double b = i > 0 ? p[i] * r[i - 1] : 0.0;
        if (i > 0) down[i] = -b / e;
        usable = usable && std::isfinite(e) && e != 0.0 && std::isfinite(ginv[i]) && gamma != 0.0;
        g_next = g;
        e_next = e;
        b_next = b;
    }
    for (Index i = 0; i < n && usable; ++i) usable = std::isfinite(down[i]) && std::isfinite(up[i]);
    return usable;
}

void twisted_columns(Index n, Index nb, const double* const* down, const double* const* up,
                     const double* const* ginv, const double* next, Index m, Index lo, Index hi,
                     double* const* d) {
    if (n < 1 || m < lo || m > hi) return;
    const Index im = m - 1, ilo = lo - 1, ihi = hi - 1;
    // The elements at m and m + 1, then the chains outwards from them.
    Index below = im + 1;
    for (Index c = 0; c < nb; ++c) {
        double* const dc = d[c];
        for (Index i = 0; i < ilo; ++i) dc[i] = 0.0;
        for (Index i = ihi + 1; i < n; ++i) dc[i] = 0.0;
        const double gm = ginv[c][im];
        if (im < ihi) {
            const double gn = ginv[c][im + 1], beta = next[c];
            dc[im] = gm + beta * (up[c][im] * gn);
            dc[im + 1] = down[c][im + 1] * gm + beta * gn;
        } else {
            dc[im] = gm;
        }
    }
    if (im < ihi) below = im + 2;
    for (Index i = below; i <= ihi; ++i)
        for (Index c = 0; c < nb; ++c) d[c][i] = down[c][i] * d[c][i - 1];
    for (Index i = im - 1; i >= ilo; --i)
        for (Index c = 0; c < nb; ++c) d[c][i] = up[c][i] * d[c][i + 1];
}

}  // namespace ducol

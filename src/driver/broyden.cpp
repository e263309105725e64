#include "driver/broyden.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ducol {

bool damped_broyden_update(Index n, Mat<double> h, Vec<const double> dxs, Vec<const double> df,
                           Vec<const double> f, double sc, Vec<double> w, Vec<double> u,
                           BroydenStep step) {
    // H dF (into u) and, after a full step, H F (into w, which is free until
    // H' dX is formed), column by column along H's storage: each element
    // sums over j in order, as a sum along a row of H does.
    const bool full = step == BroydenStep::full;
    for (Index i = 1; i <= n; ++i) {
        u(i) = 0.0;
        if (full) w(i) = 0.0;
    }
    for (Index j = 1; j <= n; ++j) {
        const double dfj = df(j), fj = f(j);
        const double* hj = &h(1, j);
        double* hdf = u.data();
        if (full) {
            double* hf = w.data();
            for (Index i = 0; i < n; ++i) {
                hdf[i] += hj[i] * dfj;
                hf[i] += hj[i] * fj;
            }
        } else {
            for (Index i = 0; i < n; ++i) hdf[i] += hj[i] * dfj;
        }
    }
    double a = 0.0, b = 0.0;
    for (Index i = 1; i <= n; ++i) {
        u(i) = u(i) - sc * dxs(i);
        a += dxs(i) * dxs(i);
        if (full) b += dxs(i) * w(i);
    }
    // dX'H, four columns at a time: each column's sum still runs down the
    // column in order, but the four sums are independent, so they overlap
    // instead of each addition waiting on the one before.
    Index j = 1;
    for (; j + 3 <= n; j += 4) {
        const double *h0 = &h(1, j), *h1 = &h(1, j + 1), *h2 = &h(1, j + 2), *h3 = &h(1, j + 3);
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (Index i = 0; i < n; ++i) {
            const double d = dxs(i + 1);
            s0 += d * h0[i];
            s1 += d * h1[i];
            s2 += d * h2[i];
            s3 += d * h3[i];
        }
        w(j) = s0;
        w(j + 1) = s1;
        w(j + 2) = s2;
        w(j + 3) = s3;
    }
    for (; j <= n; ++j) {
        double s = 0.0;
        for (Index i = 1; i <= n; ++i) s += dxs(i) * h(i, j);
        w(j) = s;
    }
    if (!full)
        for (Index i = 1; i <= n; ++i) b += dxs(i) * u(i);
    // In unscaled terms dX'dX = sc^2 a and dX'HF = sc b, so theta and the
    // denominator below are those of the unscaled formula.
    const double theta = b < 0.0 ? std::max(0.1, sc * a / (sc * a - b)) : 1.0;
    const double denom = sc * a + theta * b;
    // With theta at its floor the denominator falls to 0 at dX'HF = -10 dX'dX
    // and below 0 beyond: such an update would blow H up or flip its sign.
    if (!(denom > 1e-12 * sc * a)) return false;
    const double c = theta / denom;
    for (Index j = 1; j <= n; ++j)
        for (Index i = 1; i <= n; ++i) h(i, j) -= c * u(i) * w(j);
    return true;
}

void DOTPRD(const double* a_, const double* b_, double& dot, const std::int64_t& n) {
    const Vec<const double> a(a_, n), b(b_, n);
    dot = 0.0;
    for (Index k = 1; k <= n; ++k) dot += a(k) * b(k);
}

}  // namespace ducol

using namespace ducol;

extern "C" void DU_BROYEX(const Logical& first, const Logical& update, const Logical& apply,
                          const std::int64_t& n, double* x_, double* s_, const double* f_,
                          double* fold_, double* h_, double* work_, double& rms) {
    // No equations: nothing to step (and no vectors to size).
    rms = 0.0;
    if (n < 1) return;
    const Vec<double> x(x_, n), s(s_, n), fold(fold_, n), work(work_, 2 * n);
    const Vec<const double> f(f_, n);
    const Mat<double> h(h_, n, n);
    // The third switch is read from its low four bytes, as a 4-byte logical.
    std::int32_t apply_low = 0;
    static_assert(sizeof(Logical) >= sizeof(apply_low));
    std::memcpy(&apply_low, &apply, sizeof(apply_low));
    const bool damped = (apply_low & 1) != 0;

    double sum = 0.0;
    for (Index k = 1; k <= n; ++k) {
        work(k) = 0.0;
        sum += f(k) * f(k);
    }
    rms = std::sqrt(sum / static_cast<double>(n));

    if (first) {
        for (Index j = 1; j <= n; ++j)
            for (Index i = 1; i <= n; ++i) h(i, j) = i == j ? -1.0 : 0.0;
        for (Index k = 1; k <= n; ++k) {
            fold(k) = f(k);
            s(k) = f(k);
            if (damped) x(k) += f(k);
        }
        return;
    }

    if (update) {
        double sc = 1.0;
        for (Index k = 1; k <= n; ++k) sc = std::max(sc, std::abs(s(k)));
        std::vector<double> dxs(static_cast<std::size_t>(n)), df(static_cast<std::size_t>(n));
        for (Index k = 1; k <= n; ++k) {
            dxs[k - 1] = s(k) / sc;
            df[k - 1] = f(k) - fold(k);
        }
        const Vec<double> w(work.at(1), n), u(work.at(n + 1), n);
        const Vec<const double> dxv(dxs.data(), n), dfv(df.data(), n);
        if (damped) {
            damped_broyden_update(n, h, dxv, dfv, f, sc, w, u);
        } else {
            // Plain form: c = 1 / (dX'H dF), skipped when that product is 0.
            double d = 0.0;
            for (Index j = 1; j <= n; ++j) {
                double hdf = 0.0;
                for (Index i = 1; i <= n; ++i) hdf += h(j, i) * dfv(i);
                u(j) = hdf - sc * dxv(j);
                d += dxv(j) * hdf;
            }
            for (Index i = 1; i <= n; ++i) {
                double t = 0.0;
                for (Index j = 1; j <= n; ++j) t += dxv(j) * h(j, i);
                w(i) = t;
            }
            if (d != 0.0) {
                const double c = 1.0 / d;
                for (Index i = 1; i <= n; ++i)
                    for (Index j = 1; j <= n; ++j) h(j, i) -= c * u(j) * w(i);
            }
        }
    }

    for (Index j = 1; j <= n; ++j) {
        double step = 0.0;
        for (Index i = 1; i <= n; ++i) step -= h(j, i) * f(i);
        s(j) = step;
        if (damped) x(j) += step;
    }
    for (Index k = 1; k <= n; ++k) fold(k) = f(k);
}

extern "C" double DU_D2NMRF(const double* v_, const std::int64_t& n) {
    if (n <= 0) return 0.0;
    const Vec<const double> v(v_, n);
    double m = 1.0;
    for (Index k = 1; k <= n; ++k) m = std::max(m, v(k));
    if (m > 1.0) {
        double sum = 0.0;
        for (Index k = 1; k <= n; ++k) sum += (v(k) / m) * (v(k) / m);
        return m * std::sqrt(sum);
    }
    double dot = 0.0;
    DOTPRD(v_, v_, dot, n);
    return std::sqrt(dot);
}

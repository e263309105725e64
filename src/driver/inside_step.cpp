#include "driver/inside_step.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "blocks/driver.h"
#include "common/data_area.h"
#include "common/views.h"
#include "driver/broyden.h"

namespace ducol {
namespace {

constexpr double kLower = 1e-8;
constexpr double kUpper = 0.99999999;
constexpr double kBackoff = 0.18;
// The back-off cuts a step that raised the error by kBackoff of its length
// five times, down to a tenth, and then halves what stands until it is below
// a thousandth, the perturbation of ln S that built the Jacobian: a Newton
// direction holds a decrease near its start, but nothing the Jacobian can
// tell below its own perturbation. A step still worse at a tenth was taken
// before: the inside loop then failed from a point worse than its start, the
// models were refitted there, and the next inside loop started hundreds of
// times worse.
constexpr std::int64_t kLinearBackoffs = 5;
constexpr std::int64_t kMostBackoffs = 12;
constexpr double kSmallestFactor = 1e-10;
// The largest change of ln S in one step: a Newton step near a pinch can ask
// for changes of ln S of tens or thousands, which take the flows to 1e13 and beyond.
constexpr double kLargestLogStripChange = 1.0;
// A Newton step that asks more than this change of ln S somewhere, while it
// pushes a stripping factor on its widest bound (a stage run dry) further
// out, is damped on the stripping factors that ask too much. The pushed
// factor is held on its bound, so the rest of the step was formed for a move
// that is not taken; the functions are flat in ln S there, the step's
// direction is nearly singular, and the common step factor would otherwise
// hold every variable to a hundredth of its move or less. A factor on its
// bound that the step moves back inside (the stage wetted again) leaves the
// step as it is: it is consistent, only long.
constexpr double kStallingAsk = 100.0;
// How close to its widest bound a ln S counts as pinned there.
constexpr double kPinnedNear = 1e-3;
// The range of a stage's water-free share of its liquid.
constexpr double kExtraLow = 1e-6, kExtraHigh = 1.0;
// How close to its bound a variable counts as sitting on it.
constexpr double kOnBound = 1e-9;

struct Range {
    double low, high;
};

// The kind of limit that set the common step factor: a bound of one of the
// sections of the vector, or a largest move, which is no bound.
enum class SetBy { nothing, largest_move, strip_bound, fraction_bound, extra_bound, feed_bound };

// The common step factor and the limits that set it. Each section records
// the last of its limits that lowered the factor, and `set_by` the kind of
// the limit that lowered it last: a bound a section recorded before a largest
// move cut the factor far below it did not stop the step.
struct StepFactor {
    double sf = 1.0;
    SetBy set_by = SetBy::nothing;
    Index moved = 0;        // the position whose largest move set the factor
    bool recorded = false;  // a bound was recorded on the way
    Index at = 0;           // the position whose limits are being checked
    // Every limit checked, in order: its position, whether it is a bound,
    // and the factor it alone would give.
    struct Limit {
        Index at;
        bool bound;
        double f;
    };
    std::vector<Limit> checked;

    // The bound B of a variable at x moving by dx: the factor that brings it
    // onto B; on a tie the later variable is recorded.
    void bound(double x, double dx, double b, Index code, Index& index, SetBy kind) {
        const double f = (b - x) / dx;
        checked.push_back({at, true, f});
        sf = std::min(sf, f);
        if (f == sf) {
            record(code, index, kind);
            sf = std::max(sf, kSmallestFactor);
        }
    }
    // A bound of the given kind, code `code`, set the factor.
    void record(Index code, Index& index, SetBy kind) {
        index = code;
        set_by = kind;
        recorded = true;
    }
    // Upper bound first; the lower only when the upper is not crossed.
    void bounds(double x, double dx, double lo, double hi, Index up_code, Index lo_code,
                Index& index, SetBy kind) {
        if (x + dx > hi)
            bound(x, dx, hi, up_code, index, kind);
        else if (x + dx < lo)
            bound(x, dx, lo, lo_code, index, kind);
    }
    // A largest move D; no floor applies.
    void size(double dx, double d, Index code, Index& index) {
        if (std::abs(dx) <= d) return;
        const double f = d / std::abs(dx);
        checked.push_back({at, false, f});
        sf = std::min(sf, f);
        if (f == sf) {
            index = code;
            moved = code;
            set_by = SetBy::largest_move;
        }
    }
    // Whether a bound is recorded on the way when the positions of each part
    // of the vector (the stripping factors, the fractions, the rest) are
    // checked from the last to the first, each position's own limits in
    // their order, the parts in theirs: `recorded` seen from the other end.
    bool recorded_from_the_end(Index nst, Index fractions_end) const {
        const auto part = [&](Index i) { return i <= nst ? 0 : i <= fractions_end ? 1 : 2; };
        double run = 1.0;
        bool found = false;
        std::size_t first = 0;
        while (first < checked.size()) {
            std::size_t last = first;
            while (last < checked.size() && part(checked[last].at) == part(checked[first].at)) ++last;
            for (std::size_t end = last; end > first;) {
                std::size_t begin = end - 1;
                while (begin > first && checked[begin - 1].at == checked[end - 1].at) --begin;
                for (std::size_t k = begin; k < end; ++k) {
                    run = std::min(run, checked[k].f);
                    if (checked[k].bound && checked[k].f == run) {
                        found = true;
                        run = std::max(run, kSmallestFactor);
                    }
                }
                end = begin;
            }
            first = last;
        }
        return found;
    }
};

// The part of a step that stands after n back-offs.
double standing_part(std::int64_t n) {
    double part = 1.0 - kBackoff * static_cast<double>(std::min(n, kLinearBackoffs));
    for (std::int64_t k = kLinearBackoffs; k < n; ++k) part *= 0.5;
    return part;
}

// The Cholesky factor L of I + mu G, G symmetric positive semidefinite of
// order m (row-major), in the lower triangle of a; false where it fails.
bool factor_shifted(const std::vector<double>& g, std::size_t m, double mu, std::vector<double>& a) {
    a.resize(m * m);
    for (std::size_t r = 0; r < m; ++r)
        for (std::size_t c = 0; c < m; ++c) a[r * m + c] = (r == c ? 1.0 : 0.0) + mu * g[r * m + c];
    for (std::size_t k = 0; k < m; ++k) {
        double d = a[k * m + k];
        for (std::size_t p = 0; p < k; ++p) d -= a[k * m + p] * a[k * m + p];
        if (!(d > 0.0)) return false;
        d = std::sqrt(d);
        a[k * m + k] = d;
        for (std::size_t r = k + 1; r < m; ++r) {
            double e = a[r * m + k];
            for (std::size_t p = 0; p < k; ++p) e -= a[r * m + p] * a[k * m + p];
            a[r * m + k] = e / d;
        }
    }
    return true;
}

// Overwrites v with (L L')^-1 v for the factor of factor_shifted.
void solve_factored(const std::vector<double>& a, std::size_t m, std::vector<double>& v) {
    for (std::size_t k = 0; k < m; ++k) {
        for (std::size_t p = 0; p < k; ++p) v[k] -= a[k * m + p] * v[p];
        v[k] /= a[k * m + k];
    }
    for (std::size_t k = m; k-- > 0;) {
        for (std::size_t p = k + 1; p < m; ++p) v[k] -= a[p * m + k] * v[p];
        v[k] /= a[k * m + k];
    }
}

// The 1-norm condition number of I + mu G, ||A|| ||A^-1||, the inverse
// taken column by column from the factor a of factor_shifted.
double shifted_condition(const std::vector<double>& g, const std::vector<double>& a, std::size_t m, double mu) {
    double norm = 0.0, inverse = 0.0;
    std::vector<double> e(m);
    for (std::size_t c = 0; c < m; ++c) {
        double sum = 0.0;
        for (std::size_t r = 0; r < m; ++r) sum += std::abs((r == c ? 1.0 : 0.0) + mu * g[r * m + c]);
        norm = std::max(norm, sum);
        std::fill(e.begin(), e.end(), 0.0);
        e[c] = 1.0;
        solve_factored(a, m, e);
        sum = 0.0;
        for (const double x : e) sum += std::abs(x);
        inverse = std::max(inverse, sum);
    }
    return norm * inverse;
}

// The shifted solves (I + mu G) v = b for G = R R', R of m rows, without
// forming G: plane rotations W of the rows of R (one-sided Jacobi) make them
// orthogonal, W R = Q with Q Q' = diag(s_k^2), so that G = W' diag(s_k^2) W
// and v = W' diag(1 / (1 + mu s_k^2)) W b at every mu >= 0. Formed
// explicitly, G loses the small singular values of nearly parallel rows.
class ShiftedSolve {
public:
    // r: the m rows of R, each of length n, one after the other.
    ShiftedSolve(std::vector<double> r, std::size_t m, std::size_t n) : m_(m), n_(n), w_(m * m, 0.0), s2_(m, 0.0) {
        for (std::size_t k = 0; k < m; ++k) w_[k * m + k] = 1.0;
        const auto dot = [&](std::size_t p, std::size_t q) {
            double e = 0.0;
            for (std::size_t j = 0; j < n; ++j) e += r[p * n + j] * r[q * n + j];
            return e;
        };
        const double eps = std::numeric_limits<double>::epsilon();
        for (int sweep = 0; sweep < 60; ++sweep) {
            bool rotated = false;
            for (std::size_t p = 0; p + 1 < m; ++p)
                for (std::size_t q = p + 1; q < m; ++q) {
                    const double a = dot(p, p), b = dot(q, q), c = dot(p, q);
                    if (!(std::abs(c) > eps * std::sqrt(a) * std::sqrt(b))) continue;
                    rotated = true;
                    const double zeta = (b - a) / (2.0 * c);
                    const double t = (zeta >= 0.0 ? 1.0 : -1.0) / (std::abs(zeta) + std::hypot(1.0, zeta));
                    const double cs = 1.0 / std::hypot(1.0, t), sn = cs * t;
                    const auto rotate = [&](double* x, std::size_t len, std::size_t stride) {
                        for (std::size_t j = 0; j < len; ++j) {
                            const double xp = x[p * stride + j], xq = x[q * stride + j];
                            x[p * stride + j] = cs * xp - sn * xq;
                            x[q * stride + j] = sn * xp + cs * xq;
                        }
                    };
                    rotate(r.data(), n, n);
                    rotate(w_.data(), m, m);
                }
            if (!rotated) break;
        }
        for (std::size_t k = 0; k < m; ++k) s2_[k] = dot(k, k);
        q_ = std::move(r);
    }

    // v, and y = diag(1 / (1 + mu s_k^2)) W b, so that v = W' y and
    // R' v = Q' y, the sum over k of the rotated rows q_k times y_k.
    void solve(double mu, const std::vector<double>& b, std::vector<double>& v, std::vector<double>& y) const {
        y.assign(m_, 0.0);
        for (std::size_t k = 0; k < m_; ++k) {
            for (std::size_t j = 0; j < m_; ++j) y[k] += w_[k * m_ + j] * b[j];
            y[k] /= 1.0 + mu * s2_[k];
        }
        v.assign(m_, 0.0);
        for (std::size_t k = 0; k < m_; ++k)
            for (std::size_t j = 0; j < m_; ++j) v[j] += w_[k * m_ + j] * y[k];
    }
    // The rotated row q_k.
    const double* row(std::size_t k) const { return q_.data() + k * n_; }

private:
    std::size_t m_, n_;
    std::vector<double> q_, w_, s2_;
};

// The penalty mu at which the widest move, widest(mu), falls to `largest`
// (within 1 %, from above); false where none is found.
template <class Widest>
bool damping_penalty(Widest widest, double largest, double& mu) {
    double lo = 0.0, hi = 1.0;
    for (int k = 0; k < 200 && widest(hi) > largest; ++k) hi *= 4.0;
    if (!(widest(hi) <= largest)) return false;
    for (int k = 0; k < 60; ++k) {
        const double mid = lo == 0.0 ? hi / 1024.0 : std::sqrt(lo * hi);
        if (widest(mid) > largest) lo = mid; else hi = mid;
        if (lo > 0.0 && hi / lo < 1.01) break;
    }
    mu = hi;
    return true;
}

double widest_of(const std::vector<double>& v) {
    double w = 0.0;
    for (const double x : v) w = std::max(w, std::abs(x));
    return w;
}

// damp_block's step through the rotations of R's rows: d_B = v, and the
// other variables move by -H R' (mu v) = -sum_k (H q_k') mu y_k, taken
// rotated row by rotated row: summed into R' (mu v) first, the huge
// opposite terms of nearly parallel rows would cancel to round-off.
bool damp_rotated(Index nil, Mat<double> h, const std::vector<Index>& b, const std::vector<double>& dn,
                  double largest, Vec<double> dxil) {
    const std::size_t m = b.size();
    const auto at = [](Index i) { return static_cast<std::size_t>(i); };
    std::vector<double> r(m * at(nil)), v, y;
    for (std::size_t k = 0; k < m; ++k)
        for (Index j = 1; j <= nil; ++j) r[k * at(nil) + at(j - 1)] = h(b[k], j);
    const ShiftedSolve shifted(std::move(r), m, at(nil));
    double mu = 0.0;
    const bool found = damping_penalty(
        [&](double x) {
            shifted.solve(x, dn, v, y);
            return widest_of(v);
        },
        largest, mu);
    if (!found) return false;
    shifted.solve(mu, dn, v, y);
    std::vector<bool> in_b(at(nil), false);
    for (std::size_t k = 0; k < m; ++k) {
        in_b[at(b[k] - 1)] = true;
        dxil(b[k]) = v[k];
    }
    for (std::size_t k = 0; k < m; ++k) {
        const double* q = shifted.row(k);
        const double f = mu * y[k];
        if (f == 0.0) continue;
        for (Index i = 1; i <= nil; ++i) {
            if (in_b[at(i - 1)]) continue;
            double e = 0.0;
            for (Index j = 1; j <= nil; ++j) e += h(i, j) * q[at(j - 1)];
            dxil(i) -= e * f;
        }
    }
    return true;
}

// The Cholesky route keeps its step while I + mu G at the penalty taken has
// a 1-norm condition number of at most this: forming G and solving with it
// lose up to about log10 of that many of the sixteen digits, and the four
// left keep the step's error (at most 4e-5 over the columns traced) far
// below the 1 % to which the penalty itself is found. Above it the error
// grows to the step's own size.
constexpr double kMostShiftedCondition = 1e12;

// The step that least-squares the linear model with a penalty mu on the
// moves of the variables B only: min |J d + F|^2 + mu |d_B|^2. With H the
// inverse of J and R = H(B,:), G = R R', the Newton step dN = -H F:
// d_B = (I + mu G)^-1 dN_B, d = dN - mu H R' (I + mu G)^-1 dN_B.
// mu is found so that the largest |d_B| is `largest`. The Cholesky of
// I + mu G is cheap and serves where I + mu G is well conditioned; where it
// fails, or I + mu G at the mu it finds is ill-conditioned (nearly parallel
// rows of R, whose small singular values the formed G has lost), the step is
// taken again through the rotations of R's rows. Returns false (the step
// left as it is) where neither finds such a mu.
bool damp_block(Index nil, Mat<double> h, const std::vector<Index>& b, double largest, Vec<double> dxil) {
    const std::size_t m = b.size();
    const auto at = [](Index i) { return static_cast<std::size_t>(i); };
    std::vector<double> g(m * m, 0.0), dn(m), v, a;
    for (std::size_t r = 0; r < m; ++r) {
        dn[r] = dxil(b[r]);
        for (std::size_t c = 0; c <= r; ++c) {
            double e = 0.0;
            for (Index j = 1; j <= nil; ++j) e += h(b[r], j) * h(b[c], j);
            g[r * m + c] = g[c * m + r] = e;
        }
    }
    const auto solve = [&](double mu) {
        if (!factor_shifted(g, m, mu, a)) return false;
        v = dn;
        solve_factored(a, m, v);
        return true;
    };
    double mu = 0.0;
    const bool found = damping_penalty(
        [&](double x) { return solve(x) ? widest_of(v) : std::numeric_limits<double>::infinity(); }, largest,
        mu);
    if (!found || !solve(mu) || !(shifted_condition(g, a, m, mu) <= kMostShiftedCondition))
        return damp_rotated(nil, h, b, dn, largest, dxil);
    // w = mu (I + mu G)^-1 dN_B; d -= H R' w.
    std::vector<double> rw(at(nil), 0.0);  // R' w
    for (std::size_t r = 0; r < m; ++r)
        for (Index j = 1; j <= nil; ++j) rw[at(j - 1)] += h(b[r], j) * mu * v[r];
    for (Index j = 1; j <= nil; ++j) {
        const double x = rw[at(j - 1)];
        for (Index i = 1; i <= nil; ++i) dxil(i) -= h(i, j) * x;
    }
    return true;
}

void newton_step(Index nil, Mat<double> h, Vec<const double> fil, Vec<double> dxil,
                 Vec<double> filold) {
    // -H F column by column along H's storage: each element sums over j in
    // order, as a sum along a row of H does.
    for (Index i = 1; i <= nil; ++i) dxil(i) = 0.0;
    for (Index j = 1; j <= nil; ++j) {
        const double fj = fil(j);
        const double* hj = &h(1, j);
        double* dx = dxil.data();
        for (Index i = 0; i < nil; ++i) dx[i] -= hj[i] * fj;
    }
    for (Index i = 1; i <= nil; ++i) filold(i) = fil(i);
}

// The logarithms of the stages' stripping-factor bounds, kept between the
// steps of an inside loop: a bound changes only where a step widens it or
// the outside loop sets it afresh, so most steps find every bound as it was
// and skip its logarithm. A slot is taken again whenever its bound differs
// from the one it was taken at (NaN at first, so every slot is taken once).
class BoundLogs {
public:
    double low(Index i, double b) { return at(low_bound_, low_value_, i, b); }
    double high(Index i, double b) { return at(high_bound_, high_value_, i, b); }

private:
    static double at(std::vector<double>& bound, std::vector<double>& value, Index i, double b) {
        const auto k = static_cast<std::size_t>(i - 1);
        if (k >= bound.size()) {
            bound.resize(k + 1, std::numeric_limits<double>::quiet_NaN());
            value.resize(k + 1, 0.0);
        }
        if (!(bound[k] == b)) {
            bound[k] = b;
            value[k] = std::log(b);
        }
        return value[k];
    }
    std::vector<double> low_bound_, low_value_, high_bound_, high_value_;
};

}  // namespace

void BRYLIM(const Logical& newjac, const Logical& update, const Logical&, const std::int64_t& nil,
            double* xil_, double* dxil_, const double* fil_, double* filold_, double* hinv_,
            double& rmserr, double* work_, const Logical&, double& refrms, Logical& backoff,
            std::int64_t& nback, const std::int64_t& iter, const std::int64_t& maxit,
            const std::int64_t& nst, double* smin_, double* smax_, const double& flowsc,
            std::int64_t& limcod, const std::int64_t* igrp_, const double& vftop,
            const std::int64_t& nxtra, const std::int64_t& tvar, const std::int64_t& nfv,
            const std::int64_t& nfeed, const std::int64_t* iffv_, const double* fscal_, double* step_factor) {
    const Vec<double> xil(xil_, nil), dxil(dxil_, nil), filold(filold_, nil), work(work_, 2 * nil);
    const Vec<const double> fil(fil_, nil);
    const Mat<double> hinv(hinv_, nil, nil);
    const Vec<double> smin(smin_, nst), smax(smax_, nst);
    const Vec<const std::int64_t> igrp(igrp_, nil), iffv(iffv_, nfeed);
    const Vec<const double> fscal(fscal_, nfeed);

    double sum = 0.0;
    for (Index i = 1; i <= nil; ++i) sum += fil(i) * fil(i);
    const double rms = nil > 0 ? std::sqrt(sum / static_cast<double>(nil)) : 0.0;
    rmserr = rms;
    limcod = 0;
    for (Index i = 1; i <= nil; ++i) work(i) = 0.0;

    const auto take_back = [&] {
        const double before = standing_part(nback);
        nback += 1;
        const double cut = before - standing_part(nback);
        for (Index i = 1; i <= nil; ++i) xil(i) -= cut * dxil(i);
    };
    if (step_factor != nullptr) *step_factor = -1.0;
    const auto finish = [&] {
        if (!backoff) refrms = rms;
    };

    if (newjac) {
        newton_step(nil, hinv, fil, dxil, filold);
    } else {
        if (backoff) {
            if (rms > refrms && nback < kMostBackoffs) {
                take_back();
                return finish();
            }
            // The back-off ends; what stands of the step is the step taken.
            const double standing = standing_part(nback);
            for (Index i = 1; i <= nil; ++i) dxil(i) *= standing;
            backoff = kFalse;
            nback = 0;
            if (iter == maxit) return finish();
        } else if (rms >= refrms && iter != 1 && rms >= 0.001) {
            backoff = kTrue;
            take_back();
            return finish();
        }
        if (update) {
            // The step that stands may be shorter than the one formed (a
            // back-off, a bound): the update learns from the step taken.
            std::vector<double> df(static_cast<std::size_t>(std::max<Index>(nil, 0)));
            for (Index i = 1; i <= nil; ++i) df[i - 1] = fil(i) - filold(i);
            damped_broyden_update(nil, hinv, Vec<const double>(dxil_, nil),
                                  Vec<const double>(df.data(), nil), fil, 1.0,
                                  Vec<double>(work.at(1), nil), Vec<double>(work.at(nil + 1), nil),
                                  BroydenStep::any);
        }
        newton_step(nil, hinv, fil, dxil, filold);
    }

    // The widest stripping-factor bounds of stage i: the bound-ratio limit
    // and its inverse (a limit of 0 or below sets none, rather than a cap of
    // 0 and an infinite floor). Stage 1 of a column with an all-liquid top
    // product carries the flow scale in its stripping factor.
    const auto widest = [&](Index i) {
        const double ratio = DU_MFRAC3.bound_ratio_limit;
        Range r{ratio > 0.0 ? 1.0 / ratio : 0.0,
                ratio > 0.0 ? ratio : std::numeric_limits<double>::infinity()};
        if (i == 1 && vftop < zero_tolerance() && flowsc > 0.0) {
            r.low /= flowsc;
            r.high /= flowsc;
        }
        return r;
    };
    {
        std::vector<Index> asking;
        double most = 0.0;
        bool pinned = false;
        for (Index i = 1; i <= std::min(nst, nil); ++i) {
            if (std::abs(dxil(i)) <= kLargestLogStripChange) continue;
            asking.push_back(i);
            most = std::max(most, std::abs(dxil(i)));
            const Range w = widest(i);
            pinned = pinned || (w.low > 0.0 && dxil(i) < 0.0 && xil(i) <= std::log(w.low) + kPinnedNear) ||
                     (std::isfinite(w.high) && dxil(i) > 0.0 && xil(i) >= std::log(w.high) - kPinnedNear);
        }
        // Only on a fresh Jacobian's step or while the loop's error still
        // falls: a loop that has stopped gaining keeps its plain step.
        if (pinned && most > kStallingAsk && (newjac || rms < 0.99 * refrms))
            damp_block(nil, hinv, asking, kLargestLogStripChange, dxil);
    }
    // The step factor over the five sections of the vector.
    const Index t1 = tvar == 1 ? 1 : 0;
    const Index e1 = nil - nxtra - t1 - nfv;
    StepFactor f;
    Index ks = 0, kf = 0, kl = 0, kt = 0, kx = 0, kq = 0;
    // A ln S that sits on a bound that can widen no further (a stage dry of
    // liquid or of vapour) and is pushed beyond it is held there and does
    // not stop the others, which a step factor of 1e-10 would hold too,
    // outside iteration after outside iteration.
    Index kz = 0;
    thread_local BoundLogs logs;
    for (Index i = 1; i <= std::min(nst, nil); ++i) {
        const double lo = logs.low(i, smin(i)), hi = logs.high(i, smax(i));
        const Range w = widest(i);
        if ((dxil(i) > 0.0 && xil(i) >= hi - kOnBound && smax(i) >= w.high) ||
            (dxil(i) < 0.0 && xil(i) <= lo + kOnBound && smin(i) <= w.low)) {
            dxil(i) = 0.0;
            continue;
        }
        f.at = i;
        f.bounds(xil(i), dxil(i), lo, hi, i, -i, ks, SetBy::strip_bound);
        f.size(dxil(i), kLargestLogStripChange, i, kz);
    }
    for (Index i = nst + 1; i <= e1; ++i) {
        f.at = i;
        f.size(dxil(i), 0.1, i, kf);
        if (igrp(i) == 0)
            f.bounds(xil(i), dxil(i), kLower, kUpper, i, i + nil, kl, SetBy::fraction_bound);
        else if (igrp(i) > 0) {
            Index chain = 0;
            DU_RLVCHK(i, nil, igrp_, xil_, dxil_, kLower, kUpper, chain, f.sf);
            if (chain != 0) f.record(chain, kl, SetBy::fraction_bound);
            // The chain's own factor, for the check from the other end.
            Index own_chain = 0;
            double own = 1.0;
            DU_RLVCHK(i, nil, igrp_, xil_, dxil_, kLower, kUpper, own_chain, own);
            if (own_chain != 0) f.checked.push_back({i, true, own});
        }
    }
    f.at = e1 + 1;
    if (t1 == 1 && e1 + 1 >= 1 && e1 + 1 <= nil) f.size(dxil(e1 + 1), 0.2, e1 + 1, kt);
    // So is a stage's water-free share of its liquid on its floor (all
    // water): pushed beyond, it held the step factor at 1e-10 and the whole
    // vector with it, outside iteration after outside iteration. A share that
    // the step carries to or past 1 lands on 1, a stage with no free water
    // left, where its row is met: a stage started wet but dry of water came
    // up to 1 by a common step factor of 1e-3 and less, which held every
    // other variable until the inside loop failed.
    if (nxtra > 0)
        for (Index i = std::max<Index>(e1 + t1 + 1, 1); i <= nil - nfv; ++i) {
            if (dxil(i) < 0.0 && xil(i) <= kExtraLow + kOnBound) {
                dxil(i) = 0.0;
                continue;
            }
            if (dxil(i) > 0.0 && xil(i) + dxil(i) >= kExtraHigh) {
                dxil(i) = std::max(kExtraHigh - xil(i), 0.0);
                continue;
            }
            f.at = i;
            f.bounds(xil(i), dxil(i), kExtraLow, kExtraHigh, i, -i, kx, SetBy::extra_bound);
        }
    if (nfv > 0 && nfeed > 0) {
        Index i = nil - nfv;
        for (Index k = 1; k <= nfeed && i < nil; ++k) {
            if (iffv(k) != 1) continue;
            ++i;
            const double r = flowsc * fscal(k);
            f.at = i;
            f.bounds(xil(i), dxil(i), 1e-4 * r, 1000.0 * r, k, -k, kq, SetBy::feed_bound);
        }
    }

    if (ks != 0 || kf != 0 || kl != 0 || kt != 0 || kx != 0 || kq != 0 || kz != 0)
        for (Index i = 1; i <= nil; ++i) dxil(i) *= f.sf;
    for (Index i = 1; i <= nil; ++i) xil(i) += dxil(i);
    if (step_factor != nullptr) *step_factor = f.sf;

    if (ks != 0) {
        const Range w = widest(std::abs(ks));
        if (ks > 0)
            smax(ks) = std::min(1.5 * smax(ks), w.high);
        else
            smin(-ks) = std::max(0.6667 * smin(-ks), w.low);
    }

    // A factor below 1e-5 stops the step, and the code names the limit that
    // set it: a bound's own code for a bound. A largest move that cut the
    // factor below 1e-5 (a Newton step asking ln S moves of 1e5 and more, from
    // a nearly singular Jacobian) is no bound and is never reported as one.
    // Where a bound lies on the way, below every limit of the positions
    // between it and one end of its part of the vector, the asked moves rise
    // towards their peak faster than that bound's distance allows (a move
    // confined to a few stages, such as stages run dry, whose functions are
    // flat): the step reports the move's own code, positive and apart from
    // every bound's, and the inside loop ends on it as on a bound. Where no
    // bound does, from either end, the moves rise slowly along the column (a
    // pinch shifting as a whole), and a short step along them still gains:
    // the step reports nothing and the loop steps on. Both ends are looked
    // from, so that whether the stages are numbered from the top or from the
    // bottom decides nothing. The driver counts neither as a variable pinned
    // at its bound.
    if (f.sf < 1e-5) {
        switch (f.set_by) {
            case SetBy::strip_bound: limcod = -std::abs(ks); break;
            case SetBy::fraction_bound: limcod = -kl; break;
            case SetBy::extra_bound: limcod = std::abs(kx); break;
            case SetBy::feed_bound: limcod = std::abs(kq); break;
            case SetBy::largest_move:
                if (f.recorded || f.recorded_from_the_end(nst, e1)) limcod = kLargestMoveCode + f.moved;
                break;
            case SetBy::nothing: break;
        }
    }
    finish();
}

}  // namespace ducol

using namespace ducol;

extern "C" void DU_RLVCHK(const std::int64_t& i, const std::int64_t& n, const std::int64_t* igrp_,
                          const double* x_, const double* dx_, const double& lower,
                          const double& upper, std::int64_t& limidx, double& sf) {
    const Vec<const std::int64_t> igrp(igrp_, n);
    const Vec<const double> x(x_, n), dx(dx_, n);
    // A first member that is no inside variable starts no chain.
    if (i < 1 || i > n) return;
    double sx = x(i), sd = dx(i);
    // A well-formed chain has at most N members; a link outside 1 .. N or a
    // chain that loops ends the walk instead of reading out of range.
    Index m = igrp(i);
    for (Index count = 1; m >= 1 && m <= n && count < n; ++count) {
        sx += x(m);
        sd += dx(m);
        m = std::abs(igrp(m));
    }
    double f = 0.0;
    Index code = 0;
    if (sx + sd > upper) {
        f = (upper - sx) / sd;
        code = i;
    } else if (sx + sd < lower) {
        f = (lower - sx) / sd;
        code = i + n;
    } else {
        return;
    }
    sf = std::min(sf, f);
    if (f == sf) {
        limidx = code;
        sf = std::max(sf, 1e-10);
    }
}

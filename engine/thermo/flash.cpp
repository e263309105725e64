#include "engine/thermo/flash.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <numeric>
#include <optional>

#include <Eigen/Dense>

#include "engine/numeric/halving.h"
#include "engine/thermo/peng_robinson.h"

namespace ducol::engine::thermo {

namespace {

constexpr int kMaxInner = 500;        // successive-substitution steps of one state
constexpr double kInnerTol = 1e-12;   // on ln K and ln s
constexpr double kLooseTol = 1e-7;    // a state this close is accepted with a warning
constexpr int kMaxOuter = 200;        // temperature iterations
constexpr double kMaxLnK = 690.0;     // keeps exp(ln K) finite
constexpr int kIncipientSteps = 60;  // of the incipient phase beside one phase
constexpr int kWarmSteps = 60;        // of a split from the last state's K-values
constexpr int kTrials = 5;            // trial phases of a stability test of a feed with water
constexpr int kNewtonEvery = 15;      // substitution steps between checks of its rate
constexpr std::size_t kNewtonLargest = 40;
constexpr double kClearlyUnstable = -1e-8;   // a tangent-plane distance below this: the feed splits   // components beyond which no Newton step is taken

std::string format(const char* fmt, double a, double b = 0.0) {
    char buf[160];
    std::snprintf(buf, sizeof buf, fmt, a, b);
    return buf;
}

// Vapour fraction of a feed z with K-values k, restricted to [0, 1]: 0 when
// the feed is at or below its bubble point, 1 at or above its dew point.
// Newton's method from the guess (the last state's fraction, which a
// substitution changes little), kept inside a shrinking bracket.
double rachford_rice(std::size_t n, const double* z, const double* k, double guess = 0.5) {
    double f0 = -1.0, f1 = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        if (z[i] == 0.0) continue;
        f0 += z[i] * k[i];
        f1 -= z[i] / k[i];
    }
    if (f0 <= 0.0) return 0.0;
    if (f1 >= 0.0) return 1.0;
    double lo = 0.0, hi = 1.0, b = guess > 0.0 && guess < 1.0 ? guess : 0.5;
    for (int it = 0; it < 200; ++it) {
        double f = 0.0, df = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = 1.0 + b * (k[i] - 1.0);
            f += z[i] * (k[i] - 1.0) / d;
            df -= z[i] * (k[i] - 1.0) * (k[i] - 1.0) / (d * d);
        }
        (f > 0.0 ? lo : hi) = b;
        double next = df < 0.0 ? b - f / df : 0.5 * (lo + hi);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - b) < 1e-16 || hi - lo < 1e-16) return next;
        b = next;
    }
    return b;
}

void normalise(std::vector<double>& v) {
    double s = 0.0;
    for (double x : v) s += x;
    if (s > 0.0)
        for (double& x : v) x /= s;
}

using Function = std::function<double(double)>;

// ln phi of a phase (and, with derivatives, their slopes in T) by the method
// at the temperature of `at`, as phase_properties gives them: by the
// Peng-Robinson terms `at` formed once at that temperature, so that a step
// asking for both phases at one T forms them once (the same expressions,
// the same values).
void fugacities_at(Method m, bool liquid, ComponentList comps, const PrTemperature& at, double p, const double* x,
                   bool derivatives, PhaseResult& out) {
    if (m != Method::peng_robinson) {
        PhaseRequest rq;
        rq.fugacity = true;
        rq.derivatives = derivatives;
        phase_properties(m, liquid, comps, at.t, p, x, rq, out);
        return;
    }
    thread_local PrPhase pr;
    pr_phase(comps, at, p, x, liquid, true, false, derivatives, pr);
    out.lnphi = pr.lnphi;
    out.dlnphi_dt = pr.dlnphi_dt;
}

// Successive substitution on ln K (or ln W) accelerated by extrapolation
// along the dominant eigenvalue of the iteration (Crowe and Nishio, AIChE J.
// 21 (1975) 528): every fifth step, with the last two changes d1 and d0 and
// lambda = d1.d0 / d0.d0 in (0, 1), the step d1 is continued by
// lambda / (1 - lambda), the sum of the geometric series it starts.
class Accelerator {
public:
    void reset(std::size_t n) {
        d0_.assign(n, 0.0);
        d1_.assign(n, 0.0);
        count_ = 0;
    }
    // v holds the new iterate, old the previous one; may extrapolate v.
    void step(std::vector<double>& v, const std::vector<double>& old) {
        const std::size_t n = v.size();
        std::swap(d0_, d1_);
        for (std::size_t i = 0; i < n; ++i) d1_[i] = v[i] - old[i];
        if (++count_ % 5 != 0) return;
        double a = 0.0, b = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            a += d1_[i] * d0_[i];
            b += d0_[i] * d0_[i];
        }
        if (!(b > 0.0)) return;
        const double lambda = a / b;
        if (!(lambda > 0.0 && lambda < 0.9999)) return;
        const double f = lambda / (1.0 - lambda);
        for (std::size_t i = 0; i < n; ++i) v[i] = std::clamp(v[i] + f * d1_[i], -kMaxLnK, kMaxLnK);
    }

private:
    std::vector<double> d0_, d1_;
    int count_ = 0;
};

// Whether a search may stop on the bracket [b, c] with f(b), f(c).
using Settled = std::function<bool(double b, double fb, double c, double fc)>;

// Brent's method on a bracket [a, b] with f(a) f(b) <= 0. Where `settled`
// is given and holds of the current bracket, it stops there and sets
// `stopped`.
double brent(const Function& f, double a, double b, double fa, double fb, double xtol, bool& ok,
             const Settled& settled = nullptr, bool* stopped = nullptr) {
    double c = a, fc = fa, d = b - a, e = d;
    for (int it = 0; it < kMaxOuter; ++it) {
        if ((fb > 0) == (fc > 0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        const double tol = 2.0 * std::numeric_limits<double>::epsilon() * std::fabs(b) + 0.5 * xtol;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol || fb == 0.0) {
            ok = true;
            return b;
        }
        if (settled && settled(b, fb, c, fc)) {
            ok = true;
            *stopped = true;
            return b;
        }
        if (std::fabs(e) >= tol && std::fabs(fa) > std::fabs(fb)) {
            double p, q;
            const double s = fb / fa;
            if (a == c) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                const double qa = fa / fc, r = fb / fc;
                p = s * (2.0 * m * qa * (qa - r) - (b - a) * (r - 1.0));
                q = (qa - 1.0) * (r - 1.0) * (s - 1.0);
            }
            if (p > 0) q = -q;
            p = std::fabs(p);
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        } else {
            d = e = m;
        }
        a = b;
        fa = fb;
        b += std::fabs(d) > tol ? d : (m > 0 ? tol : -tol);
        fb = f(b);
    }
    ok = false;
    return b;
}

// A stationary point of the tangent-plane distance: its composition
// (normalised), the distance -ln(sum W) of the unnormalised trial W there
// (negative: the feed is unstable), the root kind of the trial phase, and
// whether it fell onto the feed itself (the trivial solution).
struct Trial {
    std::vector<double> w;
    double tpd = 0.0;
    bool liquid = false;
    bool trivial = true;
    double vb = 0.0;   // molar volume over co-volume of the trial phase
};

// The stationary point of the tangent-plane distance of the feed z (d_i =
// ln z_i + ln phi_i(z)) reached by successive substitution, accelerated,
// ln W_i = d_i - ln phi_i(w), from the trial ln W (lnw, overwritten). The
// trial keeps the root of its own kind (liquid or not) where the cubic has
// one: a vapour-like trial of a composition close to a liquid feed would
// otherwise take the liquid root and fall onto the feed; a distance below
// zero at that root is below zero at the root of least Gibbs energy too.
void converge_trial(ComponentList comps, const double* z, const std::vector<double>& lnz,
                    const std::vector<double>& d, double t, double p, bool liquid, std::vector<double>& lnw,
                    Trial& tr) {
    const std::size_t n = comps.size();
    thread_local PrPhase ph_buffer;
    thread_local std::vector<double> next_buffer;
    thread_local Accelerator acc_buffer;
    thread_local PrTemperature at_buffer;
    PrPhase& ph = ph_buffer;   // each thread-local reached once (see Flasher::split_eos)
    std::vector<double>& next = next_buffer;
    Accelerator& acc = acc_buffer;
    PrTemperature& at = at_buffer;
    pr_temperature(comps, t, at);
    acc.reset(n);
    tr.w.assign(n, 0.0);
    tr.trivial = false;
    double sum = 0.0;
    for (int step = 0; step < 300; ++step) {
        sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            tr.w[i] = z[i] > 0.0 ? std::exp(lnw[i]) : 0.0;
            sum += tr.w[i];
        }
        double far = 0.0;   // largest |ln(w_i / z_i)|
        const double lnsum = std::log(sum);
        for (std::size_t i = 0; i < n; ++i) {
            tr.w[i] /= sum;
            if (z[i] > 0.0) far = std::max(far, std::fabs(lnw[i] - lnsum - lnz[i]));
        }
        if (step > 0 && far < 1e-4) {
            tr.trivial = true;
            break;
        }
        pr_phase(comps, at, p, tr.w.data(), liquid, true, false, false, ph);
        if (ph.pseudo)
            tr.liquid = pr_stable_phase(comps, at, p, tr.w.data(), ph);
        else
            tr.liquid = ph.liquid;
        tr.vb = ph.v_over_b;
        next.assign(n, 0.0);
        double change = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            if (z[i] <= 0.0) continue;
            next[i] = std::clamp(d[i] - ph.lnphi[i], -kMaxLnK, kMaxLnK);
            change = std::max(change, std::fabs(next[i] - lnw[i]));
        }
        acc.step(next, lnw);
        std::swap(lnw, next);
        // Converged, or clearly unstable and close enough to start a split.
        if (change < 1e-10 || (sum > 1.01 && change < 1e-6)) break;
    }
    tr.tpd = -std::log(sum);
}

// ln z and d_i = ln z_i + ln phi_i(z) of the feed z at its root of least
// Gibbs energy, the two constants of the tangent-plane distance; the feed's
// phase at that root is left in `feed`.
void tangent_plane(ComponentList comps, const double* z, double t, double p, std::vector<double>& lnz,
                   std::vector<double>& d, PrPhase& feed) {
    const std::size_t n = comps.size();
    d.assign(n, 0.0);
    lnz.assign(n, 0.0);
    pr_stable_phase(comps, t, p, z, feed);
    for (std::size_t i = 0; i < n; ++i) {
        if (z[i] <= 0.0) continue;
        lnz[i] = std::log(z[i]);
        d[i] = lnz[i] + feed.lnphi[i];
    }
}

// Michelsen's tangent-plane stability test (M. L. Michelsen, "The isothermal
// flash problem. Part I. Stability", Fluid Phase Equilibria 9 (1982) 1-19)
// of the feed z at T and P: from a vapour-like trial (z K) and a liquid-like
// one (z / K), K of Wilson's correlation, and with water at list position
// `water` (or -1) from a trial of nearly pure water, one of the mixture
// `whole` without its water and one of that mixture's liquid-like trial
// (the liquids water forms beside hydrocarbons; a test of the water-rich
// liquid finds the other from there, and where the mixture without its
// water is a gas, only its liquid-like trial reaches a hydrocarbon liquid),
// each converged by converge_trial, each phase at its root of least Gibbs
// energy. True when the feed is stable (no trial with a negative distance).
// The feed's own phase at its root of least Gibbs energy is left in `feed`.
bool stability_test(ComponentList comps, const double* z, double t, double p, int water, const double* whole,
                    Trial trials[kTrials], PrPhase& feed) {
    const std::size_t n = comps.size();
    thread_local std::vector<double> d, lnw, lnz, wilson;
    tangent_plane(comps, z, t, p, lnz, d, feed);
    bool stable = true;
    const int count = water >= 0 ? kTrials : 2;
    // Wilson's ln K of each component, the same for every trial.
    wilson.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (z[i] <= 0.0) continue;
        const Component& c = *comps[i];
        wilson[i] = std::log(c.pc / p) + 5.373 * (1.0 + c.omega) * (1.0 - c.tc / t);
    }
    for (int k = 0; k < kTrials; ++k) {
        Trial& tr = trials[k];
        tr = Trial{};
        if (k >= count) continue;
        lnw.assign(n, 0.0);
        for (std::size_t i = 0; i < n; ++i) {
            if (z[i] <= 0.0) continue;
            const double lnk = wilson[i];
            const bool wet = static_cast<int>(i) == water;
            lnw[i] = k == 2   ? (wet ? 0.0 : lnz[i] + std::log(1e-5))
                     : k == 3 ? (wet ? std::log(1e-5) : std::log(std::max(whole[i], 1e-300)))
                     : k == 4 ? (wet ? std::log(1e-5) : std::log(std::max(whole[i], 1e-300)) - lnk)
                              : lnz[i] + (k == 0 ? lnk : -lnk);
        }
        converge_trial(comps, z, lnz, d, t, p, k != 0, lnw, tr);
        if (!tr.trivial && tr.tpd < -1e-10) stable = false;
    }
    return stable;
}

// One phase of a multiphase state: its amount per mole of feed, its
// composition, its root kind, compressibility factor and molar volume over
// co-volume.
struct Phase {
    double beta = 0.0;
    std::vector<double> x;
    bool liquid = false;
    double z = 0.0;
    double vb = 0.0;
};

// Solves the m x m system a x = b (a by rows; b becomes x) by LU with full
// pivoting; false when a is singular.
bool solve_dense(std::size_t m, double* a, double* b) {
    using Rows = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    const Eigen::FullPivLU<Eigen::MatrixXd> lu{Eigen::Map<const Rows>(a, static_cast<Eigen::Index>(m),
                                                                         static_cast<Eigen::Index>(m))};
    if (!lu.isInvertible()) return false;
    Eigen::Map<Eigen::VectorXd> x(b, static_cast<Eigen::Index>(m));
    x = lu.solve(Eigen::VectorXd(x));
    return x.allFinite();
}

// The phase amounts beta_j >= 0 of m phases with K-values K_ij = x_ij / x_i0
// (lnk holds m rows of n, row 0 all zero) at the minimum of Michelsen's convex
// function Q = sum_j beta_j - sum_i z_i ln(sum_j beta_j K_ij) (M. L. Michelsen,
// "Calculation of multiphase equilibrium", Computers Chem. Engng 18 (1994)
// 545-550), by Newton steps on the phases present or about to appear, each
// step shortened to keep the amounts non-negative and to lower Q. Fills the
// compositions x_ij = z_i K_ij / sum_k beta_k K_ik.
void multiphase_amounts(std::size_t n, const double* z, const std::vector<double>& lnk, std::vector<Phase>& ph) {
    const int m = static_cast<int>(ph.size());
    thread_local std::vector<double> k, e;
    k.assign(static_cast<std::size_t>(m) * n, 0.0);
    e.assign(n, 0.0);
    // K-values scaled per component by their largest: x is unchanged.
    for (std::size_t i = 0; i < n; ++i) {
        double top = -kMaxLnK;
        for (int j = 0; j < m; ++j) top = std::max(top, lnk[static_cast<std::size_t>(j) * n + i]);
        for (int j = 0; j < m; ++j)
            k[static_cast<std::size_t>(j) * n + i] = std::exp(lnk[static_cast<std::size_t>(j) * n + i] - top);
    }
    const auto kij = [&](int j, std::size_t i) { return k[static_cast<std::size_t>(j) * n + i]; };
    const auto objective = [&](const double* b) {
        double q = 0.0;
        for (int j = 0; j < m; ++j) q += b[j];
        for (std::size_t i = 0; i < n; ++i) {
            if (z[i] <= 0.0) continue;
            double s = 0.0;
            for (int j = 0; j < m; ++j) s += b[j] * kij(j, i);
            q -= z[i] * std::log(s);
        }
        return q;
    };
    double b[3] = {0, 0, 0};
    double total = 0.0;
    for (int j = 0; j < m; ++j) total += b[j] = std::max(ph[static_cast<std::size_t>(j)].beta, 0.0);
    if (!(total > 0.0)) b[0] = 1.0;
    for (int it = 0; it < 100; ++it) {
        double g[3] = {1, 1, 1}, h[3][3] = {};
        for (std::size_t i = 0; i < n; ++i) {
            if (z[i] <= 0.0) continue;
            double s = 0.0;
            for (int j = 0; j < m; ++j) s += b[j] * kij(j, i);
            e[i] = s;
            for (int j = 0; j < m; ++j) {
                g[j] -= z[i] * kij(j, i) / s;
                for (int l = 0; l < m; ++l) h[j][l] += z[i] * kij(j, i) * kij(l, i) / (s * s);
            }
        }
        // The phases that take part: present, or absent with a falling Q.
        int act[3], na = 0;
        for (int j = 0; j < m; ++j)
            if (b[j] > 0.0 || g[j] < -1e-13) act[na++] = j;
        double a[9], d[3];
        bool solved = false;
        while (na > 0) {
            for (int r = 0; r < na; ++r) {
                for (int c = 0; c < na; ++c) a[r * na + c] = h[act[r]][act[c]];
                a[r * na + r] *= 1.0 + 1e-12;
                d[r] = -g[act[r]];
            }
            if (!solve_dense(static_cast<std::size_t>(na), a, d)) break;
            // An absent phase the step would take below zero stays absent.
            int out = -1;
            for (int r = 0; r < na && out < 0; ++r)
                if (b[act[r]] <= 0.0 && d[r] < 0.0) out = r;
            if (out < 0) {
                solved = true;
                break;
            }
            for (int r = out; r + 1 < na; ++r) act[r] = act[r + 1];
            --na;
        }
        if (!solved) break;
        double step = 1.0, largest = 0.0;
        for (int r = 0; r < na; ++r) {
            largest = std::max(largest, std::fabs(d[r]));
            if (d[r] < 0.0 && b[act[r]] + d[r] < 0.0) step = std::min(step, -b[act[r]] / d[r]);
        }
        if (largest < 1e-15) break;
        const double q0 = objective(b);
        double trial[3];
        for (int half = 0; half < 40; ++half) {
            std::copy(b, b + 3, trial);
            for (int r = 0; r < na; ++r) trial[act[r]] = std::max(b[act[r]] + step * d[r], 0.0);
            double sum = 0.0;
            for (int j = 0; j < m; ++j) sum += trial[j];
            if (sum > 0.0 && objective(trial) <= q0 + 1e-15 * std::fabs(q0)) break;
            step *= 0.5;
        }
        std::copy(trial, trial + 3, b);
        if (largest * step < 1e-14) break;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < m; ++j) s += b[j] * kij(j, i);
        e[i] = s;
    }
    for (int j = 0; j < m; ++j) {
        Phase& p = ph[static_cast<std::size_t>(j)];
        p.beta = b[j];
        p.x.assign(n, 0.0);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            p.x[i] = z[i] > 0.0 ? z[i] * kij(j, i) / e[i] : 0.0;
            sum += p.x[i];
        }
        if (b[j] <= 0.0 && sum > 0.0)
            for (double& v : p.x) v /= sum;   // an absent phase: its trial composition
    }
}

// Successive substitution of the K-values of m phases (m <= 3) against the
// first, accelerated, from their compositions in ph, each phase at its root
// of least Gibbs energy; the amounts from multiphase_amounts. Returns the
// last change of ln K.
double multiphase_flash(ComponentList comps, const double* z, double t, double p, std::vector<Phase>& ph,
                        int max_steps, int& steps) {
    const std::size_t n = comps.size();
    std::size_t m = ph.size();
    thread_local std::vector<PrPhase> pp;
    thread_local std::vector<double> lnk, next;
    thread_local Accelerator acc;
    pp.resize(m);
    lnk.assign(m * n, 0.0);
    const auto fugacities = [&] {
        for (std::size_t j = 0; j < m; ++j) {
            ph[j].liquid = pr_stable_phase(comps, t, p, ph[j].x.data(), pp[j]);
            ph[j].z = pp[j].z;
            ph[j].vb = pp[j].v_over_b;
        }
    };
    fugacities();
    for (std::size_t j = 1; j < m; ++j)
        for (std::size_t i = 0; i < n; ++i)
            lnk[j * n + i] = std::clamp(pp[0].lnphi[i] - pp[j].lnphi[i], -kMaxLnK, kMaxLnK);
    acc.reset(m * n);
    double change = std::numeric_limits<double>::infinity();
    for (int step = 0; step < max_steps; ++step) {
        ++steps;
        multiphase_amounts(n, z, lnk, ph);
        fugacities();
        next.assign(m * n, 0.0);
        change = 0.0;
        for (std::size_t j = 1; j < m; ++j)
            for (std::size_t i = 0; i < n; ++i) {
                if (z[i] <= 0.0) continue;
                next[j * n + i] = std::clamp(pp[0].lnphi[i] - pp[j].lnphi[i], -kMaxLnK, kMaxLnK);
                change = std::max(change, std::fabs(next[j * n + i] - lnk[j * n + i]));
            }
        // Two phases that have become one (their K-values agree) are merged:
        // the amounts of phases that coincide are not determined.
        bool merged = false;
        for (std::size_t j = 0; j < m && !merged; ++j)
            for (std::size_t l = j + 1; l < m && !merged; ++l) {
                double d = 0.0;
                for (std::size_t i = 0; i < n; ++i)
                    if (z[i] > 0.0) d = std::max(d, std::fabs(next[j * n + i] - next[l * n + i]));
                if (d >= 1e-3) continue;
                merged = true;
                ph[j].beta += ph[l].beta;
                ph.erase(ph.begin() + static_cast<std::ptrdiff_t>(l));
                next.erase(next.begin() + static_cast<std::ptrdiff_t>(l * n),
                           next.begin() + static_cast<std::ptrdiff_t>((l + 1) * n));
                --m;
            }
        if (merged) {
            lnk = next;
            acc.reset(m * n);
            change = std::numeric_limits<double>::infinity();
            if (m < 2) break;
            continue;
        }
        acc.step(next, lnk);
        std::swap(lnk, next);
        if (change < kInnerTol) break;
    }
    if (m >= 2) multiphase_amounts(n, z, lnk, ph);
    return m >= 2 ? change : 0.0;
}

// The state of a flash at one temperature: phase amounts and compositions,
// found by successive substitution of the K-values (and of the water
// solubility in free-water mode).
// Molar enthalpy of a phase of composition x at t and p: the ideal-gas
// enthalpies of the components (hig, at t) mixed, plus the method's departure.
double phase_enthalpy(Method m, bool liquid, ComponentList comps, double t, double p, const double* x,
                      const double* hig) {
    PhaseRequest rq;
    rq.enthalpy = true;
    thread_local PhaseResult r;
    phase_properties(m, liquid, comps, t, p, x, rq, r);
    double h = r.h_dep;
    for (std::size_t i = 0; i < comps.size(); ++i) h += x[i] * hig[i];
    return h;
}

class Flasher {
public:
    explicit Flasher(const FlashInput& in)
        : in_(in), n_(in.comps.size()), w_(in.free_water), lnk_(n_), k_(n_), kt_(n_), xo_(n_),
          y_(n_), zp_(n_, 0.0) {
        if (w_ >= 0 && in.z[w_] > 0.0) {
            fw_ = true;
            water_comp_ = in.comps[static_cast<std::size_t>(w_)];
            zsum_ = 1.0 - in.z[w_];
            if (zsum_ > 1e-14)
                for (std::size_t i = 0; i < n_; ++i)
                    zp_[i] = static_cast<int>(i) == w_ ? 0.0 : in.z[i] / zsum_;
        }
        // A feed of one component (to a millionth) has no two-phase region
        // of any width: it keeps the substitution, whose K-values jump where
        // its roots exchange. So does a feed with free water asked for, whose
        // water phase is pure water by its own method. A feed with water
        // otherwise may form a second liquid beside the hydrocarbons: its
        // state comes from the stability test with a trial of water, and up
        // to three phases.
        const double most = *std::max_element(in.z, in.z + n_);
        eos_ = in.method == Method::peng_robinson && !fw_ && most < 1.0 - 1e-6;
        for (std::size_t i = 0; i < n_ && eos_; ++i)
            if (in.comps[i]->is_water && in.z[i] > 0.0) water_ix_ = static_cast<int>(i);
    }

    // The equilibrium state at T.
    void tp(double t) {
        if (eos_) {
            tp_eos(t);
            return;
        }
        solve(t, false, 0.0);
        x_liq_ = true;
        y_liq_ = false;
        // One component whose roots have merged (above its critical
        // temperature, or where the cubic has one root): K is 1 and the
        // split cannot tell liquid from vapour; its own root does.
        if (in_.method != Method::peng_robinson || fw_ || water_ > 0.0) return;
        for (double l : lnk_)
            if (std::fabs(l) > 1e-9) return;
        thread_local PrPhase one, other;
        pr_phase(in_.comps, t, in_.p, in_.z, true, false, false, false, one);
        pr_phase(in_.comps, t, in_.p, in_.z, false, false, false, false, other);
        if (one.z != other.z) return;   // two roots: K is 1 at the boiling point
        beta_ = pr_stable_phase(in_.comps, t, in_.p, in_.z, one) ? 0.0 : 1.0;
        lorg_ = 1.0 - beta_;
        x_liq_ = y_liq_ = beta_ == 0.0;
    }

    // Starts the next flash from other's two-phase split (its K-values), where
    // both flashers take the stability-tested flash of a feed of as many
    // components without a second liquid.
    void take_split(const Flasher& other) {
        if (!eos_ || water_ix_ >= 0 || !other.eos_ || other.water_ix_ >= 0 || !other.warm_ || other.n_ != n_) return;
        lnk_ = other.lnk_;
        warm_ = true;
    }

    // Whether the last flash ended on a two-phase split, the start of the
    // next one (its ln K, lnk()); set_start replaces that start.
    bool split_kept() const { return warm_ && eos_ && water_ix_ < 0; }
    const std::vector<double>& lnk() const { return lnk_; }
    void set_start(const std::vector<double>& lnk) { lnk_ = lnk; }

    // Whether the equation-of-state flash with its stability test is in use
    // (a mixture without free water); the other flashes substitute the
    // K-values of a fixed phase split.
    bool eos() const { return eos_; }

    // The state at T from the stability-tested flash and a residual that is
    // 0 where the feed has vapour fraction beta and rises with T through it:
    // beta_ - beta in two phases; below -beta in one phase on the liquid side
    // of the two-phase region and above 1 - beta on its vapour side, by the distance of the nearest trial
    // phase from instability (1 when every trial fell onto the feed).
    double vf_gap(double t, double beta) {
        searching_ = true;
        tp_eos(t);
        searching_ = false;
        if (kind_ == Kind::two_phase) {
            // The phase that shrinks toward the vapour fraction sought (the
            // vapour where the state has more), which vanishes at the border
            // beyond it, is kept as a trial for the one-phase states there.
            if (change_ < kLooseTol) {
                const bool vapour = beta_ > beta;
                hint_ = vapour ? y_ : xo_;
                normalise(hint_);
                hint_liquid_ = vapour ? y_liq_ : x_liq_;
            }
            return beta_ - beta;
        }
        if (gap_ < nearest_gap_) {
            nearest_gap_ = gap_;
            nearest_t_ = t;
        }
        return liquid_side_ ? -beta - gap_ : 1.0 - beta + gap_;
    }

    // The temperature of the one-phase state of the searches so far whose
    // nearest trial phase was nearest to instability (false where every
    // trial fell onto the feed).
    bool nearest_border(double& t) const {
        t = nearest_t_;
        return nearest_gap_ < 1.0;
    }

    // Takes the current two-phase state to vapour fraction beta with its
    // K-values (the state of a vapour-fraction flash at its temperature).
    void hold_fraction(double beta) {
        spec_vf_ = true;
        split(true, beta);
    }

    // Where the vapour fraction jumps at t from below beta, with two liquids,
    // to above it (a feed of water and one hydrocarbon boils at a single
    // temperature, as a pure component does, while its three phases stand
    // together): the state at t with vapour fraction beta, the vapour of the
    // side above and the liquids of the side below. False where the jump is
    // not of that kind.
    bool on_three_phase_line(double t, double dt, double beta) {
        if (water_ix_ < 0) return false;
        tp_eos(t + dt);
        if (kind_ != Kind::two_phase || beta_ < beta || change_ >= kInnerTol) return false;
        const std::vector<double> vapour = y_;
        tp_eos(t - dt);
        if (liquids_.size() != 2 || beta_ > beta || change_ >= kInnerTol) return false;
        t_ = t;
        beta_ = beta;
        lorg_ = 1.0 - beta;
        y_ = vapour;
        for (std::size_t i = 0; i < n_; ++i) {
            xo_[i] = beta < 1.0 ? std::max(in_.z[i] - beta * y_[i], 0.0) / (1.0 - beta) : xo_[i];
            lnk_[i] = xo_[i] > 0.0 && y_[i] > 0.0 ? std::clamp(std::log(y_[i] / xo_[i]), -kMaxLnK, kMaxLnK) : 0.0;
            k_[i] = std::exp(lnk_[i]);
        }
        kind_ = Kind::two_phase;
        spec_vf_ = true;
        x_liq_ = true;
        y_liq_ = false;
        change_ = 0.0;
        return true;
    }

    // The temperature searches that follow start at a border of the
    // two-phase region (its bubble point 0, its dew point 1), or anywhere (-1).
    void search_from(int border) {
        from_inside_ = border >= 0;
        from_dew_ = border == 1;
    }

    bool two_phase() const { return kind_ == Kind::two_phase; }
    double beta() const { return beta_; }

    // The state at T with the vapour fraction fixed at beta, and its residual,
    // which rises with T and is 0 where the feed has that vapour fraction.
    double vf_residual(double t, double beta) {
        solve(t, true, beta);
        return residual_;
    }

    // Molar enthalpy of the feed in the current state.
    double enthalpy() {
        phase_enthalpies();
        return beta_ * hv_ + (1.0 - beta_) * hl_;
    }

    void fill(FlashResult& r) {
        phase_enthalpies();
        if (liquids_.size() == 2) {
            // Two liquids: x holds both; the result names each, the denser second.
            const bool swap = liquids_[1].z > liquids_[0].z;
            const Phase& a = liquids_[swap ? 1 : 0];
            const Phase& b = liquids_[swap ? 0 : 1];
            r.x_first = a.x;
            r.x_second = b.x;
            r.second_liquid = b.beta / (a.beta + b.beta) * (1.0 - beta_);
        }
        r.t = t_;
        r.vapour_fraction = beta_;
        r.water_fraction = water_;
        r.h_liquid = hl_;
        r.h_vapour = hv_;
        std::vector<double> xo = xo_;
        if (lorg_ <= 0.0) normalise(xo);  // the incipient hydrocarbon liquid
        const double liquid = lorg_ + water_;
        r.x = xo;
        if (liquid > 0.0) {
            for (std::size_t i = 0; i < n_; ++i) r.x[i] = lorg_ * xo[i] / liquid;
            if (water_ > 0.0) r.x[static_cast<std::size_t>(w_)] += water_ / liquid;
        }
        r.y = y_;
        if (beta_ <= 0.0 || spec_vf_) normalise(r.y);  // the incipient vapour
        if (spec_vf_) normalise(r.x);
        const double liquid_water = w_ >= 0 && liquid > 0.0 ? liquid * r.x[static_cast<std::size_t>(w_)] : 0.0;
        r.free_water_share = liquid_water > 0.0 ? std::min(water_ / liquid_water, 1.0) : 0.0;
    }

    double change() const { return change_; }
    double t() const { return t_; }
    // The change in ln K at which a split's substitution stops and its state
    // counts as converged (the flash's own, or a run's, FlashRun).
    double tolerance() const { return tol_; }
    void set_tolerance(double tol) { tol_ = tol; }
    int steps() const { return total_steps_; }

private:
    double phase_h(bool liquid, Method m, ComponentList comps, const double* x, const double* hig) const {
        return phase_enthalpy(m, liquid, comps, t_, in_.p, x, hig);
    }

    void phase_enthalpies() {
        thread_local std::vector<double> xo, y, hig;
        xo = xo_;
        y = y_;
        normalise(xo);
        normalise(y);
        hig.resize(n_);
        for (std::size_t i = 0; i < n_; ++i) hig[i] = ideal_gas_enthalpy(*in_.comps[i], t_);
        hv_ = phase_h(y_liq_, in_.method, in_.comps, y.data(), hig.data());
        double ho = 0.0;
        if (liquids_.size() == 2) {
            // Two liquids, each at its own root.
            const double total = liquids_[0].beta + liquids_[1].beta;
            for (const Phase& l : liquids_)
                ho += l.beta / total * phase_h(true, in_.method, in_.comps, l.x.data(), hig.data());
        } else {
            ho = phase_h(x_liq_, in_.method, in_.comps, xo.data(), hig.data());
        }
        double hw = 0.0;
        if (water_ > 0.0) {
            const Component* one[] = {water_comp_};
            const double pure[] = {1.0};
            hw = phase_h(true, in_.water_method, one, pure, &hig[static_cast<std::size_t>(w_)]);
        }
        const double liquid = lorg_ + water_;
        hl_ = liquid > 0.0 ? (lorg_ * ho + water_ * hw) / liquid : ho;
    }

    void solve(double t, bool spec_vf, double beta);
    void split(bool spec_vf, double beta);
    void tp_eos(double t);
    void tp_two(double t);
    void settle_phases();
    void name_phases(std::vector<Phase>& ph);
    void fix_roots(std::vector<Phase>& ph) const;
    bool split_eos(int max_steps, bool accelerate = true);
    bool newton_split(const std::function<double(const std::vector<double>&, std::vector<double>&)>& substitute);
    void one_phase(bool liquid, const Trial& other, const std::vector<double>* ref = nullptr);

    enum class Kind { liquid, vapour, two_phase };

    const FlashInput& in_;
    std::size_t n_;
    int w_;
    bool fw_ = false;
    const Component* water_comp_ = nullptr;
    double zsum_ = 1.0;   // feed other than water (free-water mode)
    std::vector<double> lnk_, k_, kt_, xo_, y_, zp_;
    bool have_k_ = false;
    bool spec_vf_ = false;
    double t_ = 0, beta_ = 0, lorg_ = 0, water_ = 0, s_ = 0, kaq_ = 0;
    double residual_ = 0, change_ = 1.0, hl_ = 0, hv_ = 0;
    double tol_ = kInnerTol;
    int total_steps_ = 0;
    bool eos_ = false;
    bool x_liq_ = true, y_liq_ = false;   // root kinds of the two phases
    Kind kind_ = Kind::two_phase;
    double gap_ = 0.0;
    bool liquid_side_ = false;
    bool warm_ = false;                  // lnk_ holds a two-phase solution
    int water_ix_ = -1;                  // list position of water in a feed that may form a second liquid
    std::vector<Phase> liquids_;         // the two liquids, where two are stable
    bool searching_ = false;             // inside a temperature search of a vapour fraction
    std::vector<double> hint_;           // a phase of the search's last two-phase state
    bool hint_liquid_ = false;           // its root kind
    bool from_inside_ = false;           // the search started at a border of the two-phase region
    bool from_dew_ = false;              // that border is the dew point
    double nearest_gap_ = 1.0, nearest_t_ = 0.0;   // see nearest_border
};

// Splits the feed with the current K-values. With free water possible, the
// hydrocarbons first take the water-free K-values K (1 - s) / (1 - Kw), so that
// the hydrocarbon liquid holds water at its solubility s and the vapour at Kw;
// the free water is what is left. Without a free-water phase, dissolved water
// has the K-value Kw / s.
void Flasher::split(bool spec_vf, double beta) {
    const double* z = in_.z;
    bool three = false;
    if (fw_ && kaq_ < 1.0 && zsum_ > 1e-14) {
        const double f = (1.0 - s_) / (1.0 - kaq_);
        for (std::size_t i = 0; i < n_; ++i) kt_[i] = static_cast<int>(i) == w_ ? 1.0 : k_[i] * f;
        const double v = spec_vf ? beta * (1.0 - kaq_) / zsum_ : rachford_rice(n_, zp_.data(), kt_.data());
        if (spec_vf && v >= 1.0) {
            // Vapour and free water only: the hydrocarbons are all in the vapour.
            three = true;
            beta_ = beta;
            lorg_ = 0.0;
            water_ = 1.0 - beta;
            double sum = 0.0;
            for (std::size_t i = 0; i < n_; ++i) {
                if (static_cast<int>(i) == w_) continue;
                y_[i] = z[i] / beta;
                xo_[i] = y_[i] / k_[i];
                sum += xo_[i];
            }
            y_[static_cast<std::size_t>(w_)] = kaq_;
            xo_[static_cast<std::size_t>(w_)] = s_ * sum / (1.0 - s_);
            residual_ = kaq_ + zsum_ / beta - 1.0;
        } else {
            const double b = spec_vf ? beta : v * zsum_ / (1.0 - kaq_);
            const double l = (1.0 - v) * zsum_ / (1.0 - s_);
            const double wfree = 1.0 - b - l;
            if (wfree > 0.0) {
                three = true;
                beta_ = b;
                lorg_ = l;
                water_ = wfree;
                residual_ = 0.0;
                for (std::size_t i = 0; i < n_; ++i) {
                    if (static_cast<int>(i) == w_) continue;
                    const double d = 1.0 + v * (kt_[i] - 1.0);
                    xo_[i] = (1.0 - s_) * zp_[i] / d;
                    y_[i] = k_[i] * xo_[i];
                    residual_ += zp_[i] * (kt_[i] - 1.0) / d;
                }
                xo_[static_cast<std::size_t>(w_)] = s_;
                y_[static_cast<std::size_t>(w_)] = kaq_;
            }
        }
    }
    if (three) return;
    if (fw_) k_[static_cast<std::size_t>(w_)] = zsum_ > 1e-14 ? kaq_ / s_ : kaq_;
    water_ = 0.0;
    beta_ = spec_vf ? beta : rachford_rice(n_, z, k_.data(), beta_);
    lorg_ = 1.0 - beta_;
    residual_ = 0.0;
    for (std::size_t i = 0; i < n_; ++i) {
        xo_[i] = z[i] / (1.0 + beta_ * (k_[i] - 1.0));
        y_[i] = k_[i] * xo_[i];
        residual_ += y_[i] - xo_[i];
    }
}

// One phase of the feed, of the kind its root gives, with its incipient
// phase; that is in equilibrium with the feed, or with the phase ref of the
// feed's state where the feed holds two liquids.
void Flasher::one_phase(bool liquid, const Trial& other, const std::vector<double>* ref) {
    liquids_.clear();
    const double* zr = ref != nullptr ? ref->data() : in_.z;
    kind_ = liquid ? Kind::liquid : Kind::vapour;
    beta_ = liquid ? 0.0 : 1.0;
    lorg_ = 1.0 - beta_;
    water_ = 0.0;
    std::vector<double>& feed = liquid ? xo_ : y_;
    std::vector<double>& inc = liquid ? y_ : xo_;
    std::copy(in_.z, in_.z + n_, feed.begin());
    x_liq_ = true;
    y_liq_ = false;
    residual_ = 0.0;
    change_ = 0.0;
    warm_ = false;
    if (searching_) {
        // A temperature search asks only which side of the border the feed
        // lies on: the incipient phase waits for a state that is returned.
        std::copy(in_.z, in_.z + n_, inc.begin());
        std::fill(lnk_.begin(), lnk_.end(), 0.0);
        return;
    }
    // The incipient phase: the fixed point of w_i ~ z_i phi_i(z) / phi_i(w),
    // the feed at its own root and the incipient phase at the root of its
    // kind (a vapour beside a liquid feed, a liquid beside a vapour), from the
    // trial's stationary point or, where the trial fell onto the feed, from
    // Wilson's K-values. It is the composition a phase in equilibrium with
    // the feed would have, which callers take their K-values from.
    thread_local PrPhase pf, pw;
    thread_local std::vector<double> lnw, next;
    thread_local Accelerator acc;
    thread_local PrTemperature at;
    pr_temperature(in_.comps, t_, at);
    pr_phase(in_.comps, at, in_.p, zr, liquid, true, false, false, pf);
    lnw.assign(n_, 0.0);
    for (std::size_t i = 0; i < n_; ++i) {
        if (in_.z[i] <= 0.0) continue;
        const Component& c = *in_.comps[i];
        const double wilson = std::log(c.pc / in_.p) + 5.373 * (1.0 + c.omega) * (1.0 - c.tc / t_);
        lnw[i] = !other.trivial && other.w.size() == n_ && other.w[i] > 0.0 ? std::log(other.w[i])
                                                                            : std::log(zr[i]) + (liquid ? wilson : -wilson);
    }
    acc.reset(n_);
    for (int step = 0; step < kIncipientSteps; ++step) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
            inc[i] = in_.z[i] > 0.0 ? std::exp(lnw[i]) : 0.0;
            sum += inc[i];
        }
        for (std::size_t i = 0; i < n_; ++i) inc[i] = in_.z[i] > 0.0 ? inc[i] / sum : 0.0;
        pr_phase(in_.comps, at, in_.p, inc.data(), !liquid, true, false, false, pw);
        next.assign(n_, 0.0);
        double change = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
            if (in_.z[i] <= 0.0) continue;
            next[i] = std::clamp(std::log(zr[i]) + pf.lnphi[i] - pw.lnphi[i], -kMaxLnK, kMaxLnK);
            change = std::max(change, std::fabs(next[i] - lnw[i]));
        }
        acc.step(next, lnw);
        std::swap(lnw, next);
        if (change < 1e-10) break;
    }
    for (std::size_t i = 0; i < n_; ++i)
        lnk_[i] = xo_[i] > 0.0 && y_[i] > 0.0 ? std::log(y_[i] / xo_[i]) : 0.0;
}

// Successive substitution of the K-values of a two-phase split from lnk_,
// accelerated, each phase at its root of least Gibbs energy; the phase of
// the larger molar volume over co-volume is the vapour. True when it converged to
// two distinct phases with a vapour fraction inside (0, 1).
bool Flasher::split_eos(int max_steps, bool accelerate) {
    // Thread-local buffers, each reached once through a reference: an
    // access to a thread-local of a shared library is a call, and the
    // substitution below runs for every step.
    thread_local std::vector<double> xn_buffer, yn_buffer, next_buffer, before_buffer;
    thread_local PrPhase pl_buffer, pv_buffer;
    thread_local Accelerator acc_buffer;
    thread_local PrTemperature at_buffer;
    std::vector<double> &xn = xn_buffer, &yn = yn_buffer, &next = next_buffer, &before = before_buffer;
    PrPhase &pl = pl_buffer, &pv = pv_buffer;
    Accelerator& acc = acc_buffer;
    PrTemperature& at = at_buffer;
    pr_temperature(in_.comps, t_, at);
    // One substitution: the K-values from the split at lnk (into out).
    const auto substitute = [&](const std::vector<double>& lnk, std::vector<double>& out) {
        for (std::size_t i = 0; i < n_; ++i) k_[i] = std::exp(lnk[i]);
        split(false, 0.0);
        xn = xo_;
        yn = y_;
        normalise(xn);
        normalise(yn);
        x_liq_ = pr_stable_phase(in_.comps, at, in_.p, xn.data(), pl);
        y_liq_ = pr_stable_phase(in_.comps, at, in_.p, yn.data(), pv);
        out.resize(n_);
        double change = 0.0;
        for (std::size_t i = 0; i < n_; ++i) {
            out[i] = std::clamp(pl.lnphi[i] - pv.lnphi[i], -kMaxLnK, kMaxLnK);
            change = std::max(change, std::fabs(out[i] - lnk[i]));
        }
        return change;
    };
    acc.reset(n_);
    change_ = std::numeric_limits<double>::infinity();
    double earlier = change_;   // the change kNewtonEvery steps before
    for (int step = 0; step < max_steps; ++step) {
        ++total_steps_;
        const double change = substitute(lnk_, next);
        if (accelerate) acc.step(next, lnk_);
        std::swap(lnk_, next);
        change_ = change;
        if (change < tol_) break;
        // Substitution that has slowed (near the critical point its rate
        // tends to 1) hands over to Newton's method.
        // Newton's steps that end unconverged are dropped: their residual
        // is also small near the trivial solution, which they may be
        // heading for, and the substitution goes on from where it was.
        if (step > 0 && step % kNewtonEvery == 0) {
            if (change > 0.1 * earlier && change < 1e-2) {
                before = lnk_;
                if (newton_split(substitute)) {
                    change_ = substitute(lnk_, next);
                    if (change_ < tol_) break;
                } else {
                    lnk_ = before;
                }
            }
            earlier = change;
        }
    }
    double largest = 0.0;
    for (double l : lnk_) largest = std::max(largest, std::fabs(l));
    if (change_ >= kLooseTol || largest < 1e-5 || !(beta_ > 0.0 && beta_ < 1.0)) return false;
    if (pv.v_over_b < pl.v_over_b) {
        // The phase labelled vapour is the denser: exchange the labels.
        for (double& l : lnk_) l = -l;
        for (std::size_t i = 0; i < n_; ++i) k_[i] = std::exp(lnk_[i]);
        split(false, 0.0);
        std::swap(x_liq_, y_liq_);
    }
    kind_ = Kind::two_phase;
    return true;
}

// Newton's method on the fixed point lnK = G(lnK) of the substitution, with
// the Jacobian of G by forward differences: steps (I - J) d = G - lnK, each
// taken only where it lowers the largest residual. True when it ends
// converged; lnk_ holds the last accepted point either way.
bool Flasher::newton_split(const std::function<double(const std::vector<double>&, std::vector<double>&)>& substitute) {
    if (n_ > kNewtonLargest) return false;
    thread_local std::vector<double> g, gp, lp, trial, a, d;
    double res = substitute(lnk_, g);
    for (int it = 0; it < 12; ++it) {
        if (res < kInnerTol) return true;
        a.assign(n_ * n_, 0.0);
        d.assign(n_, 0.0);
        for (std::size_t j = 0; j < n_; ++j) {
            lp = lnk_;
            const double h = 1e-7 * std::max(1.0, std::fabs(lnk_[j]));
            lp[j] += h;
            substitute(lp, gp);
            for (std::size_t i = 0; i < n_; ++i) a[i * n_ + j] = (i == j ? 1.0 : 0.0) - (gp[i] - g[i]) / h;
        }
        for (std::size_t i = 0; i < n_; ++i) d[i] = g[i] - lnk_[i];
        if (!solve_dense(n_, a.data(), d.data())) return false;
        // A step that falls toward K = 1 heads for the trivial solution.
        double size = 0.0;
        for (double l : lnk_) size = std::max(size, std::fabs(l));
        double scale = 1.0;
        bool taken = false;
        for (int half = 0; half < 6 && !taken; ++half, scale *= 0.5) {
            trial.resize(n_);
            for (std::size_t i = 0; i < n_; ++i) trial[i] = std::clamp(lnk_[i] + scale * d[i], -kMaxLnK, kMaxLnK);
            double reach = 0.0;
            for (double l : trial) reach = std::max(reach, std::fabs(l));
            if (reach < 0.2 * size) continue;
            const double r = substitute(trial, gp);
            if (r < res) {
                lnk_ = trial;
                g = gp;
                res = r;
                taken = true;
            }
        }
        if (!taken) return false;
    }
    return res < kInnerTol;
}

// The TP flash of a mixture by the equation of state: a split from the
// K-values of a two-phase state found just before (as in a temperature
// search) when it converges; otherwise the stability test, which ends at once
// with one phase where the feed is stable and starts the split from its
// unstable trial phase where it is not.
void Flasher::tp_eos(double t) {
    liquids_.clear();
    tp_two(t);
    if (water_ix_ >= 0) settle_phases();
}

void Flasher::tp_two(double t) {
    t_ = t;
    spec_vf_ = false;
    water_ = 0.0;
    if (warm_ && water_ix_ < 0 && split_eos(kWarmSteps)) return;
    Trial trials[kTrials];
    thread_local PrPhase feed;
    const bool stable = stability_test(in_.comps, in_.z, t, in_.p, water_ix_, in_.z, trials, feed);
    const bool liquid = feed.liquid;
    // The side of the two-phase region the feed lies on: that of a liquid
    // when the nearest trial phase is the lighter, of a vapour when it is the
    // denser; by the feed's own root when every trial fell onto the feed.
    // Beside a feed that may form a second liquid only trial vapours count:
    // a second liquid is no border to a vapour.
    gap_ = 1.0;
    liquid_side_ = liquid;
    for (const Trial& tr : trials)
        if (!tr.trivial && !(water_ix_ >= 0 && tr.liquid) && std::max(tr.tpd, 1e-15) < gap_) {
            gap_ = std::max(tr.tpd, 1e-15);
            liquid_side_ = tr.vb > feed.v_over_b;
        }
    // Near the critical point every trial from Wilson's K-values can fall
    // onto the feed on both sides of a border, and the feed's own root then
    // names the side wrongly. A search that found a two-phase state takes
    // the phase that vanishes at the border it heads for as a further trial:
    // the trial follows it across, where its distance passes through 0.
    int k = -1;
    bool vapour_like = false;   // the split's trial is the vapour
    Trial hinted;
    if (stable && gap_ == 1.0 && searching_ && from_inside_ && hint_.size() == n_) {
        thread_local std::vector<double> lnz, d, lnw;
        thread_local PrPhase hinted_feed;
        tangent_plane(in_.comps, in_.z, t, in_.p, lnz, d, hinted_feed);
        lnw.assign(n_, 0.0);
        for (std::size_t i = 0; i < n_; ++i)
            if (in_.z[i] > 0.0 && hint_[i] > 0.0) lnw[i] = std::log(hint_[i]);
        converge_trial(in_.comps, in_.z, lnz, d, t, in_.p, hint_liquid_, lnw, hinted);
        if (!hinted.trivial) {
            if (hinted.tpd < -1e-10) {
                k = kTrials;
                vapour_like = !hint_liquid_;
            } else {
                gap_ = std::max(hinted.tpd, 1e-15);
                liquid_side_ = hinted.vb > feed.v_over_b;
            }
        }
    }
    // A search that set out from a border of the two-phase region meets
    // one-phase states only beyond the other border: below a bubble point
    // where it set out from the dew point, above a dew point where it set
    // out from the bubble point. (Where that border is of the other kind,
    // the vapour fraction there is not the one sought, and the search ends
    // without a state.)
    if (stable && k < 0 && gap_ == 1.0 && searching_ && from_inside_) liquid_side_ = from_dew_;
    if (!stable || k == kTrials) {
        // Split from the unstable trial of the lowest distance.
        if (k < 0) {
            for (int j = 0; j < kTrials; ++j)
                if (!trials[j].trivial && (k < 0 || trials[j].tpd < trials[k].tpd)) k = j;
            vapour_like = k == 0;
        }
        const Trial& u = k == kTrials ? hinted : trials[k];
        const auto start = [&] {
            for (std::size_t i = 0; i < n_; ++i) {
                const double zi = in_.z[i], wi = u.w[i];
                lnk_[i] = zi > 0.0 && wi > 0.0
                              ? std::clamp(vapour_like ? std::log(wi / zi) : std::log(zi / wi), -kMaxLnK, kMaxLnK)
                              : 0.0;
            }
        };
        start();
        if (split_eos(kMaxInner)) {
            warm_ = true;
            return;
        }
        // Near the critical point an extrapolated step can carry the
        // K-values past the split onto the trivial solution K = 1, which the
        // substitution then keeps. Plain substitution from the trial phase
        // lowers the Gibbs energy at every step (Michelsen 1982, Part II), so
        // it cannot reach the feed's own, higher Gibbs energy: a feed found
        // clearly unstable is split again that way, Newton steps taking over
        // where it slows.
        if (u.tpd < kClearlyUnstable) {
            start();
            if (split_eos(kMaxInner, false)) {
                warm_ = true;
                return;
            }
        }
        gap_ = 1e-15;   // the split fell back onto the feed: at the border of the phase envelope
        liquid_side_ = liquid;
        if (change_ >= kLooseTol) {
            // The split did not converge: keep its state and report that.
            kind_ = Kind::two_phase;
            warm_ = false;
            return;
        }
    }
    one_phase(liquid, trials[liquid ? 0 : 1]);
}

// Where the feed may form a second liquid: the two-phase state from the
// stability test is tested itself (any of its phases serves, as they share
// one tangent plane), and a trial phase below that plane joins a flash of
// three phases. The phases found are then named.
void Flasher::settle_phases() {
    if (kind_ != Kind::two_phase || change_ >= kLooseTol) return;   // one stable phase, or a failed split
    thread_local std::vector<Phase> ph;
    ph.assign(2, Phase{});
    ph[0].beta = 1.0 - beta_;
    ph[0].x = xo_;
    ph[1].beta = beta_;
    ph[1].x = y_;
    for (Phase& p : ph) normalise(p.x);
    if (ph[1].beta > ph[0].beta) std::swap(ph[0], ph[1]);
    Trial trials[kTrials];
    thread_local PrPhase first;
    if (!stability_test(in_.comps, ph[0].x.data(), t_, in_.p, water_ix_, in_.z, trials, first)) {
        int k = -1;
        for (int j = 0; j < kTrials; ++j)
            if (!trials[j].trivial && (k < 0 || trials[j].tpd < trials[k].tpd)) k = j;
        // A trial that fell onto the other phase adds nothing.
        double apart = 0.0;
        for (std::size_t i = 0; i < n_; ++i)
            if (in_.z[i] > 0.0)
                apart = std::max(apart, std::fabs(std::log(trials[k].w[i] / ph[1].x[i])));
        if (apart > 1e-3) {
            // The two-phase state stays where the third phase does not
            // converge or falls onto the others.
            thread_local std::vector<Phase> two;
            two = ph;
            const double change_two = change_;
            Phase third;
            third.x = trials[k].w;
            ph.push_back(third);
            change_ = multiphase_flash(in_.comps, in_.z, t_, in_.p, ph, kMaxInner, total_steps_);
            if (change_ >= kLooseTol || ph.size() < 2) {
                ph = two;
                change_ = change_two;
                fix_roots(ph);
            }
            // Phases that vanished, or fell onto another, leave.
            for (std::size_t j = ph.size(); j-- > 0;) {
                bool gone = !(ph[j].beta > 0.0);
                for (std::size_t l = 0; l < j && !gone; ++l) {
                    double d = 0.0;
                    for (std::size_t i = 0; i < n_; ++i)
                        if (in_.z[i] > 0.0) d = std::max(d, std::fabs(std::log(ph[j].x[i] / ph[l].x[i])));
                    if (d < 1e-5) {
                        ph[l].beta += ph[j].beta;
                        gone = true;
                    }
                }
                if (gone) ph.erase(ph.begin() + static_cast<std::ptrdiff_t>(j));
            }
            if (ph.size() < 2) {
                ph = two;
                change_ = change_two;
                fix_roots(ph);
            }
        }
    } else {
        fix_roots(ph);
    }
    name_phases(ph);
}

// The root kind, compressibility factor and volume over co-volume of each phase.
void Flasher::fix_roots(std::vector<Phase>& ph) const {
    thread_local PrPhase pp;
    for (Phase& p : ph) {
        p.liquid = pr_stable_phase(in_.comps, t_, in_.p, p.x.data(), pp);
        p.z = pp.z;
        p.vb = pp.v_over_b;
    }
}

// Names the phases of a state: the vapour is the phase of the largest molar
// volume over co-volume among those whose root is a vapour's, every other
// phase is liquid. A state of liquids only is one liquid of the feed's
// composition (vapour fraction 0) whose incipient vapour is in equilibrium
// with them; where two liquids are stable the liquid holds both, as it holds
// free water in the free-water flash, and the result names each.
void Flasher::name_phases(std::vector<Phase>& ph) {
    if (ph.size() == 1) {
        one_phase(ph[0].liquid, Trial{});
        return;
    }
    int v = -1;
    for (std::size_t j = 0; j < ph.size(); ++j)
        if (!ph[j].liquid && (v < 0 || ph[j].vb > ph[static_cast<std::size_t>(v)].vb)) v = static_cast<int>(j);
    std::vector<Phase> liquids;
    for (std::size_t j = 0; j < ph.size(); ++j)
        if (static_cast<int>(j) != v) liquids.push_back(ph[j]);
    if (v < 0) {
        one_phase(true, Trial{}, &liquids[0].x);
        liquid_side_ = true;
        gap_ = std::max(gap_, 1e-15);
    } else {
        const Phase& vap = ph[static_cast<std::size_t>(v)];
        kind_ = Kind::two_phase;
        beta_ = vap.beta;
        lorg_ = 1.0 - beta_;
        y_ = vap.x;
        std::fill(xo_.begin(), xo_.end(), 0.0);
        for (const Phase& l : liquids)
            for (std::size_t i = 0; i < n_; ++i) xo_[i] += l.beta * l.x[i] / lorg_;
        for (std::size_t i = 0; i < n_; ++i) {
            lnk_[i] = xo_[i] > 0.0 && y_[i] > 0.0 ? std::clamp(std::log(y_[i] / xo_[i]), -kMaxLnK, kMaxLnK) : 0.0;
            k_[i] = std::exp(lnk_[i]);
        }
        x_liq_ = true;
        y_liq_ = false;
        warm_ = false;
    }
    if (liquids.size() == 2) liquids_ = liquids;
}

void Flasher::solve(double t, bool spec_vf, double beta) {
    t_ = t;
    spec_vf_ = spec_vf;
    const bool ideal = in_.method == Method::ideal;
    const double lnp = std::log(in_.p);
    if (ideal || !have_k_) {
        // Raoult's law, or Wilson's estimate to start the equation of state.
        for (std::size_t i = 0; i < n_; ++i) {
            const Component& c = *in_.comps[i];
            lnk_[i] = ideal ? log_vapour_pressure(c, t).value - lnp
                            : std::log(c.pc / in_.p) + 5.373 * (1.0 + c.omega) * (1.0 - c.tc / t);
            lnk_[i] = std::clamp(lnk_[i], -kMaxLnK, kMaxLnK);
        }
        have_k_ = true;
    }
    if (fw_) {
        kaq_ = water_k_over_water(*water_comp_, t, in_.p).value;
        s_ = water_solubility(in_.comps, zsum_ > 1e-14 ? zp_.data() : in_.z, t, *water_comp_).value;
    }
    thread_local std::vector<double> xn, yn;
    thread_local PhaseResult pl, pv;
    thread_local PrTemperature at;
    if (!ideal) {
        at.t = t;
        if (in_.method == Method::peng_robinson) pr_temperature(in_.comps, t, at);
    }
    change_ = std::numeric_limits<double>::infinity();
    for (int step = 0; step < kMaxInner; ++step) {
        ++total_steps_;
        for (std::size_t i = 0; i < n_; ++i) k_[i] = std::exp(lnk_[i]);
        split(spec_vf, beta);
        double change = 0.0;
        if (!ideal) {
            xn = xo_;
            yn = y_;
            normalise(xn);
            normalise(yn);
            fugacities_at(in_.method, true, in_.comps, at, in_.p, xn.data(), false, pl);
            fugacities_at(in_.method, false, in_.comps, at, in_.p, yn.data(), false, pv);
            for (std::size_t i = 0; i < n_; ++i) {
                const double l = std::clamp(pl.lnphi[i] - pv.lnphi[i], -kMaxLnK, kMaxLnK);
                change = std::max(change, std::fabs(l - lnk_[i]));
                lnk_[i] = l;
            }
        }
        if (fw_ && zsum_ > 1e-14) {
            xn = xo_;
            normalise(xn);
            const double s = water_solubility(in_.comps, xn.data(), t, *water_comp_).value;
            change = std::max(change, std::fabs(std::log(s / s_)));
            s_ = s;
        }
        change_ = change;
        if (change_ < kInnerTol) break;
    }
}

// Moves out from t0 in the direction in which the rising function f falls
// towards 0 until it changes sign; false when the limits come first.
bool bracket(const Function& f, double t0, double lo, double hi, double& a, double& b, double& fa,
             double& fb) {
    t0 = std::clamp(t0, lo, hi);
    double f0 = f(t0);
    if (f0 == 0.0) {
        a = b = t0;
        fa = fb = 0.0;
        return true;
    }
    const double dir = f0 > 0.0 ? -1.0 : 1.0;
    double step = std::max(5.0, 0.03 * t0);
    for (int it = 0; it < 60; ++it) {
        const double t1 = std::clamp(t0 + dir * step, lo, hi);
        const double f1 = f(t1);
        if ((f1 > 0.0) != (f0 > 0.0) || f1 == 0.0) {
            a = t0;
            fa = f0;
            b = t1;
            fb = f1;
            return true;
        }
        if (t1 == lo || t1 == hi) return false;
        t0 = t1;
        f0 = f1;
        step *= 1.7;
    }
    return false;
}

// A start temperature from Raoult's law with the vapour-pressure correlations:
// where the feed has vapour fraction beta, or 300 K when that lies outside the limits.
double raoult_estimate(const FlashInput& in, double beta) {
    const double lnp = std::log(in.p);
    // The residual sum z (K - 1) / (1 + beta (K - 1)), rising with T, and
    // the size below which its rounding may give it either sign: each term
    // carries rounding of a few units of 1e-16 of its parts, and K that of
    // the correlation's ln P (within 1e-14 of K).
    const auto g = [&](double t, double& noise) {
        double r = 0.0, size = 0.0;
        for (std::size_t i = 0; i < in.comps.size(); ++i) {
            const double k = std::exp(std::clamp(log_vapour_pressure(*in.comps[i], t).value - lnp,
                                                 -kMaxLnK, kMaxLnK));
            const double d = 1.0 + beta * (k - 1.0);
            r += in.z[i] * (k - 1.0) / d;
            size += in.z[i] * (k + 1.0) / d;
        }
        noise = 1e-11 * size;
        return r;
    };
    double noise = 0.0;
    const double lo = std::max(in.t_lower, 50.0), hi = in.t_upper;
    const double glo = g(lo, noise), ghi = g(hi, noise);
    if (glo > 0.0 || ghi < 0.0) return std::clamp(300.0, lo, hi);
    // Bisection to the last bit: once the midpoint rounds onto an end, no
    // further step moves either.
    return last_bit_crossing(g, lo, hi, glo, ghi);
}

// The message of a vapour-fraction flash that found no such state.
std::string no_state(double beta, double lo, double hi) {
    if (beta == 0.0) return format("THE FEED HAS NO BUBBLE POINT BETWEEN %.2f K AND %.2f K", lo, hi);
    if (beta == 1.0) return format("THE FEED HAS NO DEW POINT BETWEEN %.2f K AND %.2f K", lo, hi);
    char buf[160];
    std::snprintf(buf, sizeof buf, "THE FEED HAS NO VAPOUR FRACTION %.6g BETWEEN %.2f K AND %.2f K", beta, lo, hi);
    return buf;
}

}  // namespace

// How the temperature search of a vapour fraction ended.
enum class Seek { found, no_change, jump };

Seek hold_near(Flasher& f, double beta, double t);

// The temperature search of a vapour fraction beta by the stability-tested
// flash, from t0 within [lo, hi]: found (the state at t, held at beta),
// no_change (the residual keeps its sign to the limits) or jump (it changes
// sign at t between two states that are not the border sought).
Seek seek_fraction(Flasher& f, double beta, double t0, double lo, double hi, double& t, bool& solved) {
    const Function fn = [&](double tt) { return f.vf_gap(tt, beta); };
    double a, b, fa, fb;
    if (!bracket(fn, t0, lo, hi, a, b, fa, fb)) return Seek::no_change;
    // A border of the two-phase region is sought to 1e-10 of its
    // temperature: the distance of the nearest trial phase, which the
    // search follows on the one-phase side, falls to rounding (about
    // 1e-13) within 1e-11 of it, where further steps only repeat the state.
    // A sign change between two one-phase states (below -beta on the
    // liquid side, above 1 - beta on the vapour side) within 1e-3 K is no
    // border (where the feed's own root changes kind, or the nearest trial
    // phase changes side): the search stops there.
    const auto one_phase = [&](double v) { return v < -beta || v > 1.0 - beta; };
    bool stopped = false;
    t = a == b ? a
               : brent(
                     fn, a, b, fa, fb, 1e-10 * std::max(a, b), solved,
                     [&](double tb, double vb, double tc, double vc) {
                         return std::fabs(tc - tb) < 1e-3 && one_phase(vb) && one_phase(vc);
                     },
                     &stopped);
    if (stopped) return Seek::jump;
    return hold_near(f, beta, t);
}

// The state of vapour fraction beta at or next to t, where a search put the
// border: found (held at beta in f) or jump (see seek_fraction).
Seek hold_near(Flasher& f, double beta, double t) {
    // The sign change must be the border of the two-phase region at this
    // vapour fraction, not a jump between two one-phase states or to a
    // two-phase state of another vapour fraction. Near a critical point the
    // vapour fraction rises from a border as the root of the distance to it
    // (about 3e-4 within 1e-10 of its temperature), elsewhere in proportion:
    // a vapour fraction within 1e-3 of a border is held where it is met to 1e-3;
    // and the distance of the incipient phase may stay below what the
    // stability test tells from rounding (1e-10) for 1e-7 of the
    // temperature inside the border.
    const double dt = 1e-9 * t;
    const double near = std::min(beta, 1.0 - beta) < 1e-3 ? 1e-3 : 1e-5;
    bool have_two = false, have_one = false;
    double two = t, one = t;   // the first two-phase probe, and the one-phase probe nearest it
    const double probes[] = {t, t + dt, t - dt, t + 10.0 * dt, t - 10.0 * dt, t + 100.0 * dt, t - 100.0 * dt};
    for (const double tt : probes) {
        f.vf_gap(tt, beta);
        if (f.two_phase() && std::fabs(f.beta() - beta) < near) {
            f.hold_fraction(beta);
            return Seek::found;
        }
        if (f.two_phase() && !have_two) {
            have_two = true;
            two = tt;
        }
    }
    // A feed that may form a second liquid and jumps at t from two liquids
    // to a vapour beside a liquid boils on the three-phase line, as the test
    // at the end finds; the bisection below would only halve its way to the
    // last bit first.
    if (have_two && f.on_three_phase_line(t, dt, beta)) return Seek::found;
    // The two-phase region of a feed of nearly one component is narrow (its
    // width in temperature about in proportion to the trace's mole
    // fraction): its vapour fraction may cross from 0 to 1 within a few of
    // the steps above. Its border is then found by bisection between the
    // first two-phase probe and the one-phase probe nearest it: the vapour fraction
    // there falls to the one sought where the border is one, and stays apart
    // where the change is a jump.
    if (have_two) {
        for (const double tt : probes) {
            if (tt == two) continue;
            f.vf_gap(tt, beta);
            if (!f.two_phase() && (!have_one || std::fabs(tt - two) < std::fabs(one - two))) {
                have_one = true;
                one = tt;
            }
        }
    }
    for (int it = 0; have_one && it < 60; ++it) {
        const double mid = 0.5 * (one + two);
        if (mid == one || mid == two) break;
        f.vf_gap(mid, beta);
        if (!f.two_phase()) {
            one = mid;
            continue;
        }
        if (std::fabs(f.beta() - beta) < near) {
            f.hold_fraction(beta);
            return Seek::found;
        }
        two = mid;
    }
    return f.on_three_phase_line(t, dt, beta) ? Seek::found : Seek::jump;
}

double last_bit_crossing(const std::function<double(double, double&)>& g, double lo, double hi, double glo,
                         double ghi) {
    double below = lo, above = hi, gb = glo, ga = ghi;
    if (!(ghi > 0.0)) {
        below = hi;   // g(hi) = 0: every midpoint lies at or below a point not above zero
        gb = ghi;
    }
    int last = 0;   // the end the last point moved: -1 below, 1 above
    for (int it = 0; it < 20 && std::nextafter(below, above) < above; ++it) {
        double x = (below * ga - above * gb) / (ga - gb);
        if (!(x > below && x < above)) x = 0.5 * (below + above);
        if (!(x > below && x < above)) break;
        double noise = 0.0;
        const double gx = g(x, noise);
        // A point within g's rounding of zero decides nothing: its sign is
        // chance, and plain bisection may see a point beside it otherwise.
        if (!(std::fabs(gx) > noise)) break;
        const int moved = gx > 0.0 ? 1 : -1;
        if (moved == 1) {
            above = x;
            ga = gx;
            if (last == 1) gb *= 0.5;   // Illinois: the end kept twice running has its value halved
        } else {
            below = x;
            gb = gx;
            if (last == -1) ga *= 0.5;
        }
        last = moved;
    }
    for (int it = 0; it < 80; ++it) {
        const double mid = 0.5 * (lo + hi);
        if (mid == lo || mid == hi) break;
        const std::optional<bool> up = numeric::midpoint_above(mid, below, above, [&](double x) {
            double noise = 0.0;
            return std::optional<bool>(g(x, noise) > 0.0);
        });
        (*up ? hi : lo) = mid;
    }
    return 0.5 * (lo + hi);
}

namespace {

// The border of the two-phase region through the feed in.z at in.p from a
// point of that border near it: the bubble point (the feed a liquid, w its
// incipient vapour) or the dew point (the feed a vapour, w its incipient
// liquid). Newton's method on ln sum z_i K_i^s in T, s = 1 for a bubble
// point and -1 for a dew point (the sum rises with T at a bubble point and
// falls at a dew point), w = z K^s / sum z K^s following by substitution;
// both phases by the method. See bubble_point_near.
bool border_point_near(const FlashInput& in, bool bubble, double& t, std::vector<double>& w, double& hl,
                       double& hv) {
    const std::size_t n = in.comps.size();
    if (n == 0 || w.size() != n || in.free_water >= 0 || !(t > in.t_lower && t < in.t_upper)) return false;
    if (*std::max_element(in.z, in.z + n) >= 1.0 - 1e-6) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (in.comps[i]->is_water && in.z[i] > 0.0) return false;
    thread_local std::vector<double> ww, zk;
    ww = w;
    if (!(std::accumulate(ww.begin(), ww.end(), 0.0) > 0.0)) return false;
    normalise(ww);
    zk.resize(n);
    thread_local PhaseResult pl, pv;
    thread_local PrTemperature at;
    const double sign = bubble ? 1.0 : -1.0;
    const double* const liquid = bubble ? in.z : ww.data();
    const double* const vapour = bubble ? ww.data() : in.z;
    double tt = t;
    bool converged = false;
    for (int step = 0; step < 50 && !converged; ++step) {
        at.t = tt;
        if (in.method == Method::peng_robinson) pr_temperature(in.comps, tt, at);
        fugacities_at(in.method, true, in.comps, at, in.p, liquid, true, pl);
        fugacities_at(in.method, false, in.comps, at, in.p, vapour, true, pv);
        double s = 0.0, ds = 0.0, apart = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double lnk = std::clamp(pl.lnphi[i] - pv.lnphi[i], -kMaxLnK, kMaxLnK);
            zk[i] = in.z[i] * std::exp(sign * lnk);
            s += zk[i];
            ds += zk[i] * (sign * (pl.dlnphi_dt[i] - pv.dlnphi_dt[i]));
            apart += in.z[i] * std::fabs(lnk);
        }
        // About a border the sum moves with T the way s says; an incipient
        // phase that fell onto the feed has every K near 1.
        if (!(s > 0.0) || !(sign * ds > 0.0) || !std::isfinite(s) || !std::isfinite(ds) || apart < 1e-4)
            return false;
        double change = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double next = zk[i] / s;
            change = std::max(change, std::fabs(next - ww[i]));
            ww[i] = next;
        }
        // Newton's step on ln sum z K^s, whose slope in T is ds / s; at most
        // 5 % of T.
        const double dt = std::clamp(-std::log(s) * s / ds, -0.05 * tt, 0.05 * tt);
        tt += dt;
        if (!(tt > in.t_lower && tt < in.t_upper)) return false;
        converged = std::fabs(dt) < 1e-11 * tt && change < 1e-12;
    }
    if (!converged) return false;
    // The enthalpies at the border, each phase at its own root.
    thread_local std::vector<double> hig;
    hig.resize(n);
    for (std::size_t i = 0; i < n; ++i) hig[i] = ideal_gas_enthalpy(*in.comps[i], tt);
    hl = phase_enthalpy(in.method, true, in.comps, tt, in.p, liquid, hig.data());
    hv = phase_enthalpy(in.method, false, in.comps, tt, in.p, vapour, hig.data());
    t = tt;
    w = ww;
    return true;
}

}  // namespace

bool bubble_point_near(const FlashInput& in, double& t, std::vector<double>& y, double& hl, double& hv) {
    return border_point_near(in, true, t, y, hl, hv);
}

bool dew_point_near(const FlashInput& in, double& t, std::vector<double>& x, double& hl, double& hv) {
    return border_point_near(in, false, t, x, hl, hv);
}

namespace {

// The outcome of a flash that ended on f's state: r's iterations, outcome
// and message.
void finish(const Flasher& f, bool solved, bool enthalpy_matched, FlashResult& r) {
    r.iterations = f.steps();
    if (f.change() < f.tolerance() && solved && enthalpy_matched) {
        r.outcome = 0;
    } else if (f.change() < kLooseTol) {
        r.outcome = 2;
        r.message = enthalpy_matched
                        ? format("FLASH CONVERGED TO A LOOSE TOLERANCE ONLY (T = %.2f K, CHANGE %.1E)", f.t(), f.change())
                        : format("FLASH MATCHED THE ENTHALPY ONLY APPROXIMATELY (T = %.2f K)", f.t());
    } else {
        r.outcome = 1;
        r.message = format("FLASH DID NOT CONVERGE (T = %.2f K, CHANGE %.1E)", f.t(), f.change());
    }
}

// A border of the two-phase region (beta 0: the bubble point, 1: the dew
// point) by Newton's method on the border's own equations from t0, the
// incipient phase starting from Wilson's K-values there, then held by the
// stability-tested flash as a temperature search holds the border it
// brackets (hold_near). Empty where the method does not reach a border
// within the limits or the state there is not the one sought.
std::optional<FlashResult> border_by_newton(const FlashInput& in, double beta, double t0, double lo, double hi) {
    if (beta != 0.0 && beta != 1.0) return std::nullopt;
    const bool bubble = beta == 0.0;
    const std::size_t n = in.comps.size();
    double t = std::clamp(t0, lo, hi);
    std::vector<double> w(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (!(in.z[i] > 0.0)) continue;
        const Component& c = *in.comps[i];
        const double lnk = std::clamp(std::log(c.pc / in.p) + 5.373 * (1.0 + c.omega) * (1.0 - c.tc / t),
                                      -kMaxLnK, kMaxLnK);
        w[i] = in.z[i] * std::exp(bubble ? lnk : -lnk);
    }
    double hl = 0.0, hv = 0.0;
    if (!border_point_near(in, bubble, t, w, hl, hv) || !(t >= lo && t <= hi)) return std::nullopt;
    Flasher f(in);
    if (hold_near(f, beta, t) != Seek::found) return std::nullopt;
    FlashResult r;
    f.fill(r);
    finish(f, true, true, r);
    return r;
}

}  // namespace

FlashResult flash(const FlashInput& in) {
    FlashResult r;
    Flasher f(in);
    const double lo = std::max(in.t_lower, 50.0), hi = in.t_upper;
    bool solved = true, enthalpy_matched = true;
    if (in.spec == FlashSpec::temperature) {
        f.tp(in.t);
    } else {
        const bool vf = in.spec == FlashSpec::vapour_fraction;
        const double beta = in.vapour_fraction;
        const bool eos_vf = vf && f.eos();
        const double t0 = in.t_given ? in.t : raoult_estimate(in, vf ? beta : 0.0);
        if (eos_vf) {
            double t = 0.0;
            Seek s = seek_fraction(f, beta, t0, lo, hi, t, solved);
            // A search whose bracket widened past a narrow two-phase region
            // can end on a jump far from it: it is made again from the
            // one-phase state found nearest to instability, with a first
            // step small enough to land inside.
            double near = 0.0;
            if (s == Seek::jump && f.nearest_border(near) && std::fabs(near - t) > 1.0)
                s = seek_fraction(f, beta, near, lo, hi, t, solved);
            // A search that ended on a jump between two states neither of
            // which is the one sought (near the critical point, where the
            // feed's own root changes kind with every trial on the feed) is
            // made again from a border of the two-phase region: the dew
            // point, or the bubble point where that is sought or the dew
            // point is not found. The two-phase region joins its borders to
            // every vapour fraction between them.
            for (const double edge : {1.0, 0.0}) {
                if (s != Seek::jump || edge == beta) continue;
                double from = 0.0;
                f.search_from(-1);
                if (seek_fraction(f, edge, raoult_estimate(in, edge), lo, hi, from, solved) != Seek::found) continue;
                f.search_from(edge == 1.0 ? 1 : 0);
                s = seek_fraction(f, beta, from, lo, hi, t, solved);
            }
            // A search can end without a state where a bubble or dew point
            // exists (from a start far from the two-phase region: hexane with
            // ethanol from 70 K above their bubble point). Newton's method on
            // the border's own equations may still reach it.
            if (s != Seek::found) {
                if (std::optional<FlashResult> border = border_by_newton(in, beta, t0, lo, hi)) return *border;
                r.message = no_state(beta, lo, hi);
                r.iterations = f.steps();
                return r;
            }
        } else {
            const Function fn = vf ? Function([&](double t) { return f.vf_residual(t, beta); })
                                   : Function([&](double t) {
                                         f.tp(t);
                                         return f.enthalpy() - in.enthalpy;
                                     });
            double a, b, fa, fb;
            if (!bracket(fn, t0, lo, hi, a, b, fa, fb)) {
                r.message = format("NO FLASH SOLUTION BETWEEN %.2f K AND %.2f K", lo, hi);
                r.iterations = f.steps();
                return r;
            }
            const double t = a == b ? a : brent(fn, a, b, fa, fb, 1e-12, solved);
            if (vf) f.vf_residual(t, beta);
            else f.tp(t);
        }
        f.fill(r);
        if (!vf) {
            // Where the enthalpy jumps at one temperature (a pure component
            // boiling), the enthalpy lies between those of the liquid and the
            // vapour at that temperature and fixes the vapour fraction; the
            // phases then have the feed's composition.
            const double h = r.vapour_fraction * r.h_vapour + (1.0 - r.vapour_fraction) * r.h_liquid;
            if (std::fabs(h - in.enthalpy) > 1e-9 * std::max(1.0, std::fabs(in.enthalpy)) &&
                r.h_vapour > r.h_liquid) {
                bool same = true;
                for (std::size_t i = 0; i < r.x.size(); ++i)
                    same = same && std::fabs(r.x[i] - r.y[i]) < 1e-9;
                if (same)
                    r.vapour_fraction = std::clamp((in.enthalpy - r.h_liquid) / (r.h_vapour - r.h_liquid), 0.0, 1.0);
            }
            const double left = r.vapour_fraction * r.h_vapour + (1.0 - r.vapour_fraction) * r.h_liquid - in.enthalpy;
            enthalpy_matched = std::fabs(left) <= 1e-6 * std::max(1.0, std::fabs(in.enthalpy));
        }
    }
    if (in.spec == FlashSpec::temperature) f.fill(r);
    finish(f, solved, enthalpy_matched, r);
    return r;
}

struct FlashRun::State {
    State(const FlashInput& given, double tolerance)
        : z(given.z, given.z + given.comps.size()), in(given), f((in.z = z.data(), in)) {
        // No looser than the loosest state a split accepts at its end.
        if (tolerance > 0.0) f.set_tolerance(std::clamp(tolerance, kInnerTol, kLooseTol));
    }
    std::vector<double> z;
    FlashInput in;
    Flasher f;
    // The last two two-phase splits of this run: 1/T and ln K of each.
    double inv_t[2] = {0.0, 0.0};
    std::vector<double> lnk[2];
    int kept = 0;
    std::vector<double> start;
};

FlashRun::FlashRun(const FlashInput& in, double tolerance) : s_(std::make_unique<State>(in, tolerance)) {}

FlashRun::~FlashRun() = default;

FlashResult FlashRun::at(double t) {
    FlashResult r;
    State& st = *s_;
    // ln K of a split is close to linear in 1/T: from two splits of this
    // run, the next starts on the line through them rather than at the last
    // one's K-values, and its substitution has less of the way to go.
    if (st.kept == 2 && st.f.split_kept() && st.inv_t[0] != st.inv_t[1]) {
        const double w = (1.0 / t - st.inv_t[1]) / (st.inv_t[1] - st.inv_t[0]);
        st.start.resize(st.lnk[1].size());
        for (std::size_t i = 0; i < st.start.size(); ++i)
            st.start[i] = std::clamp(st.lnk[1][i] + w * (st.lnk[1][i] - st.lnk[0][i]), -kMaxLnK, kMaxLnK);
        st.f.set_start(st.start);
    }
    st.f.tp(t);
    if (st.f.split_kept()) {
        if (st.kept == 2) std::swap(st.lnk[0], st.lnk[1]), st.inv_t[0] = st.inv_t[1];
        const int k = st.kept == 2 ? 1 : st.kept++;
        st.lnk[k] = st.f.lnk();
        st.inv_t[k] = 1.0 / t;
    } else {
        st.kept = 0;
    }
    s_->f.fill(r);
    finish(s_->f, true, true, r);
    return r;
}

void FlashRun::follow(const FlashRun& before) { s_->f.take_split(before.s_->f); }

}  // namespace ducol::engine::thermo

#include "engine/thermo/peng_robinson.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace ducol::engine::thermo {

namespace {

constexpr double kSqrt2 = 1.4142135623730951;
constexpr double kD1 = 1.0 + kSqrt2;
constexpr double kD2 = 1.0 - kSqrt2;

// Newton's method from z on Z^3 + c2 Z^2 + c1 Z + c0 = 0, three steps.
double polished(double c2, double c1, double c0, double z) {
    for (int it = 0; it < 3; ++it) {
        const double f = ((z + c2) * z + c1) * z + c0;
        const double df = (3.0 * z + 2.0 * c2) * z + c1;
        if (df == 0.0) break;
        z -= f / df;
    }
    return z;
}

// The real roots of Z^3 + c2 Z^2 + c1 Z + c0 = 0 (one or three), each
// polished by Newton's method, in ascending order. Three roots that lie apart
// keep the order of the trigonometric form through the polish, so each is
// formed only when asked for. Near a double or triple root the polish may
// reorder them: there all three are formed and sorted at once.
class CubicRoots {
public:
    CubicRoots(double c2, double c1, double c0) : c2_(c2), c1_(c1), c0_(c0) {
        const double q = (c2 * c2 - 3.0 * c1) / 9.0;
        const double r = (2.0 * c2 * c2 * c2 - 9.0 * c2 * c1 + 27.0 * c0) / 54.0;
        const double q3 = q * q * q;
        if (r * r < q3) {
            th_ = std::acos(std::clamp(r / std::sqrt(q3), -1.0, 1.0));
            sq_ = -2.0 * std::sqrt(q);
            count_ = 3;
            // Two roots lie 2 sqrt(3 q) sin(th / 3) or sin((pi - th) / 3)
            // apart, all three within 2 sqrt(3 q). With th at least kApart
            // from 0 and pi and q not small against the coefficients, each
            // gap is above 1e-4 of their scale, where the trigonometric
            // form's error (1e-14 of it) and the polish's rounding (below
            // 1e-9 of it) cannot carry a root past a neighbour.
            constexpr double kApart = 0.01;
            if (th_ >= kApart && th_ <= std::numbers::pi - kApart && q >= 1e-4 * (1.0 + c2 * c2)) return;
            // In the order the sort has always met them: smallest, largest,
            // middle of the trigonometric form.
            const double smallest = trig_root(0), largest = trig_root(2), middle = trig_root(1);
            roots_[0] = smallest;
            roots_[1] = largest;
            roots_[2] = middle;
            std::sort(roots_, roots_ + 3);
        } else {
            double a = -std::cbrt(std::fabs(r) + std::sqrt(r * r - q3));
            if (r < 0) a = -a;
            const double b = a == 0.0 ? 0.0 : q / a;
            roots_[0] = polished(c2, c1, c0, a + b - c2 / 3.0);
            count_ = 1;
        }
        formed_ = (1 << count_) - 1;
    }

    int count() const { return count_; }
    double largest() { return root(count_ - 1); }
    // The least root above b, or the largest where none is.
    double least_above(double b) {
        for (int k = 0; k < count_; ++k)
            if (root(k) > b) return roots_[k];
        return largest();
    }

private:
    double root(int k) {
        if (!(formed_ & (1 << k))) {
            roots_[k] = trig_root(k);
            formed_ |= 1 << k;
        }
        return roots_[k];
    }
    // The trigonometric form's k-th root in ascending order (of roots apart).
    double trig_root(int k) const {
        constexpr double kAngle[3] = {0.0, -2.0 * std::numbers::pi, 2.0 * std::numbers::pi};
        return polished(c2_, c1_, c0_, sq_ * std::cos((th_ + kAngle[k]) / 3.0) - c2_ / 3.0);
    }

    double c2_, c1_, c0_;
    double th_ = 0.0, sq_ = 0.0;
    int count_ = 0;
    double roots_[3] = {};
    unsigned formed_ = 0;
};

}  // namespace

namespace {

enum class Choice { vapour, liquid, stable };

// A molar volume below this multiple of the co-volume b makes a one-root
// fluid a liquid: the critical volume of the equation is about 3.95 b and a
// saturated liquid lies below about 1.5 b away from the critical point.
constexpr double kLiquidVolumeOverB = 1.75;

// The two logarithms of root Z that both its residual Gibbs energy and the
// fugacity coefficients take: ln(Z - B) and ln((Z + d1 B) / (Z + d2 B)).
struct RootLogs {
    double z, lzb, l;
};

RootLogs root_logs(double z, double bb) {
    return {z, std::log(z - bb), std::log((z + kD1 * bb) / (z + kD2 * bb))};
}

// Z - 1 - ln(Z - B) - A / (2 sqrt2 B) ln((Z + d1 B) / (Z + d2 B)): the
// residual Gibbs energy over RT of the mixture at root Z.
double residual_gibbs(const RootLogs& r, double aa, double bb) {
    return r.z - 1.0 - r.lzb - aa / (2.0 * kSqrt2 * bb) * r.l;
}

// sqrt(a) = sqrt(ac) (1 + kappa (1 - sqrt(T / Tc))) of c at T (sqrt_t its
// square root) and its first and second temperature derivatives.
struct SqrtA {
    double s, ds, d2s;
};
SqrtA sqrt_a(const Component& c, double t, double sqrt_t) {
    const double sac = c.pr_sqrt_ac, stc = c.sqrt_tc;
    return {sac * (1.0 + c.pr_kappa * (1.0 - sqrt_t / stc)), -sac * c.pr_kappa / (2.0 * sqrt_t * stc),
            sac * c.pr_kappa / (4.0 * t * sqrt_t * stc)};
}

// The phase at T, from the terms at T where `at` (formed at T) is given.
void phase_at(std::span<const Component* const> comps, double t, const PrTemperature* at, double p,
              const double* x, Choice choice, bool fugacity, bool enthalpy, bool derivatives, PrPhase& out) {
    bool liquid = choice == Choice::liquid;
    const std::size_t n = comps.size();
    const double r = kGasConstant;
    // sqrt(a_i) = s_i and, with every k_ij = 0, a = S^2 for S = sum x_i s_i.
    double s_mix = 0, ds_mix = 0, d2s_mix = 0, b = 0;
    const double* s;
    const double* ds;
    if (at != nullptr) {
        // Terms formed for another list would be read past their end.
        if (at->s.size() != n) throw std::logic_error("Peng-Robinson terms formed for another component list");
        s = at->s.data();
        ds = at->ds.data();
        for (std::size_t i = 0; i < n; ++i) {
            s_mix += x[i] * s[i];
            ds_mix += x[i] * ds[i];
            if (derivatives) d2s_mix += x[i] * at->d2s[i];  // d2a only
            b += x[i] * comps[i]->pr_b;
        }
    } else {
        // Thread-local buffers, each reached once: an access to a
        // thread-local of a shared library is a call.
        thread_local std::vector<double> s_buffer, ds_buffer;
        s_buffer.resize(n);
        ds_buffer.resize(n);
        double* const fs = s_buffer.data();
        double* const fds = ds_buffer.data();
        const double sqrt_t = std::sqrt(t);
        for (std::size_t i = 0; i < n; ++i) {
            const SqrtA k = sqrt_a(*comps[i], t, sqrt_t);
            fs[i] = k.s;
            fds[i] = k.ds;
            s_mix += x[i] * k.s;
            ds_mix += x[i] * k.ds;
            if (derivatives) d2s_mix += x[i] * k.d2s;  // d2a only
            b += x[i] * comps[i]->pr_b;
        }
        s = fs;
        ds = fds;
    }
    const double a = s_mix * s_mix;
    const double da = 2.0 * s_mix * ds_mix;
    const double d2a = 2.0 * (ds_mix * ds_mix + s_mix * d2s_mix);
    const double rt = r * t;
    const double aa = a * p / (rt * rt), bb = b * p / rt;

    const double c2 = bb - 1.0, c1 = aa - 3.0 * bb * bb - 2.0 * bb;
    CubicRoots roots(c2, c1, -(aa * bb - bb * bb - bb * bb * bb));
    const int nr = roots.count();
    const double turn = c2 * c2 - 3.0 * c1;
    // The logarithms of the root the stable choice weighed and kept (z NaN
    // where it weighed none): the fugacities below take them again.
    RootLogs kept{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
    if (choice == Choice::stable) {
        // The root of least Gibbs energy, a liquid when it is the smallest
        // of three; one root is of the side of the cubic's turning points it
        // lies on, or left of the inflection point a liquid; otherwise (no
        // turning points, as above the critical point) a liquid below 1.75
        // co-volumes.
        const double zl = roots.least_above(bb), zv = roots.largest();
        if (zl != zv) {
            const RootLogs rl = root_logs(zl, bb), rv = root_logs(zv, bb);
            liquid = residual_gibbs(rl, aa, bb) <= residual_gibbs(rv, aa, bb);
            kept = liquid ? rl : rv;
        } else if (turn > 0.0) {
            liquid = zv < (-c2 - std::sqrt(turn)) / 3.0;
        } else {
            const double infl = -c2 / 3.0;
            liquid = (zv < infl && infl > bb) || zv * rt / p < kLiquidVolumeOverB * b;
        }
    }
    out.liquid = liquid;
    // A liquid takes the least root above B, a vapour the largest.
    double z = liquid ? roots.least_above(bb) : roots.largest();
    // One real root of the wrong kind: the pair of roots the asked phase
    // would take has merged at an extremum of the cubic and gone complex.
    // That extremum stands in for the missing root (the local maximum for a
    // liquid beside a vapour-like root, the local minimum for a vapour
    // beside a liquid-like one), so that the two phases keep apart where one
    // of them is not mechanically stable, instead of both taking the same
    // root and every K-value falling to 1. Where the cubic has no extrema
    // and its root is liquid-like (left of the inflection point, where the
    // extrema vanished), a vapour takes the inflection point, which the
    // local minimum runs into; a liquid keeps the root.
    enum class Pseudo { none, extremum, inflection } pseudo = Pseudo::none;
    if (nr == 1 && turn > 0.0) {
        const double za = (-c2 - std::sqrt(turn)) / 3.0, zb = (-c2 + std::sqrt(turn)) / 3.0;
        const double want = liquid ? za : zb;
        if ((liquid ? z > zb : z < za) && want > bb) {
            z = want;
            pseudo = Pseudo::extremum;
        }
    } else if (nr == 1 && !liquid && z < -c2 / 3.0 && -c2 / 3.0 > bb) {
        z = -c2 / 3.0;
        pseudo = Pseudo::inflection;
    }
    out.z = z;
    out.v_over_b = z / bb;
    out.pseudo = pseudo != Pseudo::none;

    const double da_dt = p / (rt * rt) * da - 2.0 * aa / t;
    const double db_dt = -bb / t;
    double dz = 0.0;
    if (derivatives) {
        if (pseudo == Pseudo::inflection) {
            dz = -db_dt / 3.0;
        } else if (pseudo == Pseudo::extremum) {
            // d/dT of 3 Z^2 + 2 (B - 1) Z + A - 3 B^2 - 2 B = 0.
            dz = -(2.0 * z * db_dt + da_dt - 6.0 * bb * db_dt - 2.0 * db_dt) / (6.0 * z + 2.0 * c2);
        } else {
            const double fz = (3.0 * z + 2.0 * c2) * z + c1;
            const double fa = z - bb;
            const double fb = z * z - (6.0 * bb + 2.0) * z - aa + 2.0 * bb + 3.0 * bb * bb;
            dz = -(fa * da_dt + fb * db_dt) / fz;
        }
    }
    out.dz_dt = dz;

    const bool known = z == kept.z;
    const double l = known ? kept.l : std::log((z + kD1 * bb) / (z + kD2 * bb));
    const double dl = (dz + kD1 * db_dt) / (z + kD1 * bb) - (dz + kD2 * db_dt) / (z + kD2 * bb);

    if (enthalpy) {
        const double k = 1.0 / (2.0 * kSqrt2 * b);
        out.h_dep = rt * (z - 1.0) + (t * da - a) * k * l;
        out.dh_dep_dt = derivatives ? r * (z - 1.0) + rt * dz + t * d2a * k * l + (t * da - a) * k * dl : 0.0;
    }
    if (fugacity) {
        out.lnphi.resize(n);
        out.dlnphi_dt.resize(n);
        const double q = a / (2.0 * kSqrt2 * b * rt);  // A / (2 sqrt2 B)
        const double dq = q * (2.0 * ds_mix / s_mix - 1.0 / t);
        const double lzb = known ? kept.lzb : std::log(z - bb);
        for (std::size_t i = 0; i < n; ++i) {
            const double bi = comps[i]->pr_b / b;
            const double g = 2.0 * s[i] / s_mix - bi;
            out.lnphi[i] = bi * (z - 1.0) - lzb - q * g * l;
            if (derivatives) {
                const double dg = 2.0 * (ds[i] / s_mix - s[i] * ds_mix / (s_mix * s_mix));
                out.dlnphi_dt[i] = bi * dz - (dz - db_dt) / (z - bb) - (dq * g * l + q * dg * l + q * g * dl);
            } else {
                out.dlnphi_dt[i] = 0.0;
            }
        }
    }
}

}  // namespace

void pr_temperature(std::span<const Component* const> comps, double t, PrTemperature& out) {
    const std::size_t n = comps.size();
    const double sqrt_t = std::sqrt(t);
    out.t = t;
    out.s.resize(n);
    out.ds.resize(n);
    out.d2s.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const SqrtA k = sqrt_a(*comps[i], t, sqrt_t);
        out.s[i] = k.s;
        out.ds[i] = k.ds;
        out.d2s[i] = k.d2s;
    }
}

void pr_phase(std::span<const Component* const> comps, double t, double p, const double* x,
              bool liquid, bool fugacity, bool enthalpy, bool derivatives, PrPhase& out) {
    phase_at(comps, t, nullptr, p, x, liquid ? Choice::liquid : Choice::vapour, fugacity, enthalpy, derivatives, out);
}

void pr_phase(std::span<const Component* const> comps, const PrTemperature& at, double p, const double* x,
              bool liquid, bool fugacity, bool enthalpy, bool derivatives, PrPhase& out) {
    phase_at(comps, at.t, &at, p, x, liquid ? Choice::liquid : Choice::vapour, fugacity, enthalpy, derivatives, out);
}

bool pr_stable_phase(std::span<const Component* const> comps, double t, double p, const double* x, PrPhase& out) {
    phase_at(comps, t, nullptr, p, x, Choice::stable, true, false, false, out);
    return out.liquid;
}

bool pr_stable_phase(std::span<const Component* const> comps, const PrTemperature& at, double p, const double* x,
                     PrPhase& out) {
    phase_at(comps, at.t, &at, p, x, Choice::stable, true, false, false, out);
    return out.liquid;
}

double pr_vapour_pressure(const Component& c, double t) {
    if (t >= c.tc) return 0.0;
    const Component* one[] = {&c};
    const double x[] = {1.0};
    // Start from the correlation's vapour pressure and correct with the ratio
    // of the fugacity coefficients (successive substitution converges well
    // below Tc; a few hundred steps are plenty near it).
    double p = std::min(vapour_pressure(c, t).value, 0.999 * c.pc);
    PrPhase liq, vap;
    PrTemperature at;
    pr_temperature(one, t, at);
    for (int it = 0; it < 500; ++it) {
        pr_phase(one, at, p, x, true, true, false, false, liq);
        pr_phase(one, at, p, x, false, true, false, false, vap);
        const double ratio = std::exp(liq.lnphi[0] - vap.lnphi[0]);
        p *= ratio;
        if (std::fabs(ratio - 1.0) < 1e-13) break;
    }
    return p;
}

}  // namespace ducol::engine::thermo

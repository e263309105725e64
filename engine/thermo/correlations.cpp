#include "engine/thermo/correlations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace ducol::engine::thermo {

namespace {

// Nodes and weights of n-point Gauss-Legendre quadrature on [-1, 1], from the
// Newton iteration on the Legendre polynomial.
template <int N>
struct GaussLegendre {
    std::array<double, N> x{};
    std::array<double, N> w{};
    GaussLegendre() {
        for (int i = 0; i < N; ++i) {
            double z = std::cos(std::numbers::pi * (i + 0.75) / (N + 0.5));
            double dp = 0.0;
            for (int it = 0; it < 100; ++it) {
                double p0 = 1.0, p1 = 0.0;
                for (int k = 1; k <= N; ++k) {
                    const double p2 = p1;
                    p1 = p0;
                    p0 = ((2.0 * k - 1.0) * z * p1 - (k - 1.0) * p2) / k;
                }
                dp = N * (z * p0 - p1) / (z * z - 1.0);
                const double dz = p0 / dp;
                z -= dz;
                if (std::fabs(dz) < 1e-16) break;
            }
            x[i] = z;
            w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
        }
    }
};

const GaussLegendre<16>& quadrature() {
    static const GaussLegendre<16> q;
    return q;
}

bool is_polynomial(Form f) { return f == Form::poly4 || f == Form::poly5; }

// Exact integrals of the polynomial A + B T + C T^2 + D T^3 + E T^4.
CpIntegrals polynomial_integrals(const Correlation& c, double t1, double t2, bool entropy) {
    const auto h = [&](double t) {
        return t * (c.a + t * (c.b / 2 + t * (c.c / 3 + t * (c.d / 4 + t * c.e / 5))));
    };
    const auto s = [&](double t) {
        return c.a * std::log(t) + t * (c.b + t * (c.c / 2 + t * (c.d / 3 + t * c.e / 4)));
    };
    return {h(t2) - h(t1), entropy ? s(t2) - s(t1) : 0.0};
}

CpIntegrals quadrature_integrals(const Correlation& c, double t1, double t2) {
    const auto& q = quadrature();
    const double mid = 0.5 * (t1 + t2), half = 0.5 * (t2 - t1);
    CpIntegrals r;
    for (std::size_t i = 0; i < q.x.size(); ++i) {
        const double t = mid + half * q.x[i];
        const double cp = evaluate(c, t, 0.0).value;
        r.enthalpy += q.w[i] * cp;
        r.entropy += q.w[i] * cp / t;
    }
    r.enthalpy *= half;
    r.entropy *= half;
    return r;
}

}  // namespace

ValueSlope evaluate(const Correlation& c, double t, double tc) {
    switch (c.form) {
    case Form::poly4:
    case Form::poly5:
        return {c.a + t * (c.b + t * (c.c + t * (c.d + t * c.e))),
                c.b + t * (2 * c.c + t * (3 * c.d + t * 4 * c.e))};
    case Form::antoine: {
        const double y = std::exp(c.a - c.b / (t + c.c));
        return {y, y * c.b / ((t + c.c) * (t + c.c))};
    }
    case Form::exp_poly: {
        const double u = std::exp(c.b / t + c.c + c.d * t + c.e * t * t);
        return {c.a + u, u * (-c.b / (t * t) + c.d + 2 * c.e * t)};
    }
    case Form::dippr101: {
        const double te = std::pow(t, c.e);
        const double y = std::exp(c.a + c.b / t + c.c * std::log(t) + c.d * te);
        return {y, y * (-c.b / (t * t) + c.c / t + c.d * c.e * te / t)};
    }
    case Form::dippr102: {
        const double num = c.a * std::pow(t, c.b);
        const double den = 1.0 + c.c / t + c.d / (t * t);
        const double dnum = num * c.b / t;
        const double dden = -c.c / (t * t) - 2 * c.d / (t * t * t);
        return {num / den, (dnum * den - num * dden) / (den * den)};
    }
    case Form::rackett105: {
        const double tau = 1.0 - t / c.c;
        const double taud = std::pow(tau, c.d);
        const double y = c.a / std::pow(c.b, 1.0 + taud);
        // d ln y / dT = -ln B * d(tau^D)/dT = ln B * D tau^(D-1) / C
        return {y, y * std::log(c.b) * c.d * taud / tau / c.c};
    }
    case Form::dippr106: {
        const double tr = t / tc;
        const double e = c.b + tr * (c.c + tr * (c.d + tr * c.e));
        const double de = c.c + tr * (2 * c.d + tr * 3 * c.e);
        const double l = std::log(1.0 - tr);
        const double y = c.a * std::exp(e * l);
        return {y, y * (de * l - e / (1.0 - tr)) / tc};
    }
    case Form::none:
        break;
    }
    return {};
}

ValueSlope heat_capacity(const Correlation& c, double t) {
    if (t < c.tmin) return {evaluate(c, c.tmin, 0.0).value, 0.0};
    if (t > c.tmax) return {evaluate(c, c.tmax, 0.0).value, 0.0};
    return evaluate(c, t, 0.0);
}

CpIntegrals integrate_cp(const Correlation& c, double t1, double t2, bool entropy) {
    const double lo = std::min(t1, t2), hi = std::max(t1, t2);
    CpIntegrals r;
    // Pieces below, inside and above the range; Cp is constant outside it.
    const auto constant_piece = [&](double a, double b, double bound) {
        const double cp = evaluate(c, bound, 0.0).value;
        r.enthalpy += cp * (b - a);
        if (entropy) r.entropy += cp * std::log(b / a);
    };
    if (lo < c.tmin) constant_piece(lo, std::min(hi, c.tmin), c.tmin);
    if (hi > c.tmax) constant_piece(std::max(lo, c.tmax), hi, c.tmax);
    const double a = std::max(lo, c.tmin), b = std::min(hi, c.tmax);
    if (b > a) {
        const CpIntegrals in = is_polynomial(c.form) ? polynomial_integrals(c, a, b, entropy)
                                                     : quadrature_integrals(c, a, b);
        r.enthalpy += in.enthalpy;
        r.entropy += in.entropy;
    }
    if (t2 < t1) r = {-r.enthalpy, -r.entropy};
    return r;
}

JoinedCp join_above(const Correlation& fit, const Correlation* above) {
    if (above == nullptr || !(above->tmax > fit.tmax) || above->tmin > fit.tmax) return {&fit};
    return {&fit, above, evaluate(fit, fit.tmax, 0.0).value - evaluate(*above, fit.tmax, 0.0).value};
}

ValueSlope heat_capacity(const JoinedCp& cp, double t) {
    if (cp.above == nullptr || t <= cp.fit->tmax) return heat_capacity(*cp.fit, t);
    ValueSlope v = heat_capacity(*cp.above, t);
    v.value += cp.offset;
    return v;
}

CpIntegrals integrate_cp(const JoinedCp& cp, double t1, double t2, bool entropy) {
    if (cp.above == nullptr) return integrate_cp(*cp.fit, t1, t2, entropy);
    const double lo = std::min(t1, t2), hi = std::max(t1, t2), join = cp.fit->tmax;
    CpIntegrals r;
    if (lo < join) r = integrate_cp(*cp.fit, lo, std::min(hi, join), entropy);
    if (hi > join) {
        const double a = std::max(lo, join);
        const CpIntegrals up = integrate_cp(*cp.above, a, hi, entropy);
        r.enthalpy += up.enthalpy + cp.offset * (hi - a);
        if (entropy) r.entropy += up.entropy + cp.offset * std::log(hi / a);
    }
    if (t2 < t1) r = {-r.enthalpy, -r.entropy};
    return r;
}

ValueSlope log_evaluate_extended(const Correlation& c, double t, double tc, double lo, double hi) {
    const auto log_at = [&](double tt) {
        const ValueSlope v = evaluate(c, tt, tc);
        return ValueSlope{std::log(v.value), v.slope / v.value};
    };
    if (t >= lo && t <= hi) return log_at(t);
    const double tb = t < lo ? lo : hi;
    const ValueSlope at = log_at(tb);
    // ln Y = ln Y(tb) + s (1/T - 1/tb) with s = d ln Y / d(1/T) = -tb^2 d ln Y/dT.
    const double s = -tb * tb * at.slope;
    return {at.value + s * (1.0 / t - 1.0 / tb), -s / (t * t)};
}

}  // namespace ducol::engine::thermo

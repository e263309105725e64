#include "engine/thermo/correlations.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <deque>
#include <mutex>
#include <numbers>
#include <utility>
#include <vector>

namespace ducol::engine::thermo {

namespace {

bool is_polynomial(Form f) { return f == Form::poly4 || f == Form::poly5; }

// The value of the correlation at T without its slope: the integral tables
// need values only, and the ideal-gas Cp form (exp_poly) is the one they
// meet. The expression is evaluate()'s, so the value is the same.
double value_at(const Correlation& c, double t) {
    if (c.form == Form::exp_poly) return c.a + std::exp(c.b / t + c.c + c.d * t + c.e * t * t);
    return evaluate(c, t, 0.0).value;
}

// Exact integrals of the polynomial A + B T + C T^2 + D T^3 + E T^4.
template <bool Entropy>
CpIntegrals polynomial_integrals(const Correlation& c, double t1, double t2) {
    const auto h = [&](double t) {
        return t * (c.a + t * (c.b / 2 + t * (c.c / 3 + t * (c.d / 4 + t * c.e / 5))));
    };
    const auto s = [&](double t) {
        return c.a * std::log(t) + t * (c.b + t * (c.c / 2 + t * (c.d / 3 + t * c.e / 4)));
    };
    if constexpr (Entropy) return {h(t2) - h(t1), s(t2) - s(t1)};
    return {h(t2) - h(t1), 0.0};
}

// The integrals from t1 to t2, both inside the range, through the table of
// the correlation (looked up when not given).
template <bool Entropy>
CpIntegrals table_integrals(const Correlation& c, const CpIntegralTable* table, double t1, double t2) {
    const CpIntegralTable& tab = table != nullptr ? *table : cp_integral_table(c);
    // The usual calls run from the reference temperature, up or down.
    const CpIntegrals b = t2 == tab.anchor() ? CpIntegrals{} : tab.from_anchor(t2, Entropy);
    const CpIntegrals a = t1 == tab.anchor() ? CpIntegrals{} : tab.from_anchor(t1, Entropy);
    if (t1 == tab.anchor()) return b;
    if (t2 == tab.anchor()) return {-a.enthalpy, -a.entropy};
    return {b.enthalpy - a.enthalpy, b.entropy - a.entropy};
}

bool same_bits(double x, double y) { return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y); }

bool same_correlation(const Correlation& x, const Correlation& y) {
    return x.form == y.form && same_bits(x.a, y.a) && same_bits(x.b, y.b) && same_bits(x.c, y.c) &&
           same_bits(x.d, y.d) && same_bits(x.e, y.e) && same_bits(x.tmin, y.tmin) &&
           same_bits(x.tmax, y.tmax);
}

// The value of the correlation at T, for the ideal-gas Cp form in extended
// precision, so that the polynomials of the integral tables are not limited
// by the rounding of their samples.
long double precise_value_at(const Correlation& c, long double t) {
    if (c.form != Form::exp_poly) return value_at(c, static_cast<double>(t));
    const long double a = c.a, b = c.b, cc = c.c, d = c.d, e = c.e;
    return a + std::exp(b / t + cc + d * t + e * t * t);
}

// The cells of the integral tables: their width, the Chebyshev points an
// integrand is sampled at, and the size below which a term of a polynomial
// in the reduced temperature, against the integral across the half cell, is
// rounding.
constexpr double kCellWidth = 10.0;  // K
constexpr int kPoints = 24;
constexpr long double kNegligible = 0x1p-58L;

// The polynomial through an integrand's values at the kPoints Chebyshev
// points of [-1, 1], integrated from 0 to x, as its coefficients of x, x^2,
// ... The series in Chebyshev polynomials is formed first and cut where its
// terms stay below rounding, then taken to powers of x.
using ChebyshevPoints = std::array<std::array<long double, kPoints>, kPoints>;

// cos(k (j + 1/2) pi / kPoints) for k, j < kPoints: row 1 holds the points.
const ChebyshevPoints& chebyshev_cosines() {
    static const ChebyshevPoints table = [] {
        ChebyshevPoints c{};
        for (int k = 0; k < kPoints; ++k)
            for (int j = 0; j < kPoints; ++j)
                c[k][j] = std::cos(std::numbers::pi_v<long double> * k * (j + 0.5L) / kPoints);
        return c;
    }();
    return table;
}

std::vector<long double> integrated_interpolant(const std::array<long double, kPoints>& f) {
    const ChebyshevPoints& cosines = chebyshev_cosines();
    std::vector<long double> cheb(kPoints);
    long double scale = 0.0L;
    for (int k = 0; k < kPoints; ++k) {
        long double sum = 0.0L;
        for (int j = 0; j < kPoints; ++j) sum += f[j] * cosines[k][j];
        cheb[k] = sum * (k == 0 ? 1.0L : 2.0L) / kPoints;
        scale += std::fabs(cheb[k]);
    }
    while (cheb.size() > 1 && std::fabs(cheb.back()) <= kNegligible * scale) cheb.pop_back();
    // Powers of x: T_k = 2 x T_(k-1) - T_(k-2), each held as its coefficients.
    const std::size_t n = cheb.size();
    std::vector<long double> power(n), t_prev(n), t_cur(n), t_next(n);
    t_prev[0] = 1.0L;  // T_0
    power[0] = cheb[0];
    if (n > 1) {
        t_cur[1] = 1.0L;  // T_1
        power[1] = cheb[1];
    }
    for (std::size_t k = 2; k < n; ++k) {
        for (std::size_t i = 0; i < n; ++i) t_next[i] = (i > 0 ? 2.0L * t_cur[i - 1] : 0.0L) - t_prev[i];
        for (std::size_t i = 0; i < n; ++i) power[i] += cheb[k] * t_next[i];
        std::swap(t_prev, t_cur);
        std::swap(t_cur, t_next);
    }
    for (std::size_t i = 0; i < n; ++i) power[i] /= static_cast<long double>(i + 1);
    return power;
}

}  // namespace

CpIntegralTable::CpIntegralTable(const Correlation& c)
    : c_(c), anchor_(std::clamp(kCpTableAnchor, c.tmin, c.tmax)), inverse_width_(1.0 / kCellWidth) {
    if (!(c.tmax > c.tmin)) {  // a range of one point: no cells to integrate over
        cells_.push_back({c.tmin, 0.0});
        terms_.push_back(0.0);
        built_to_ = 1;
        return;
    }
    first_ = std::floor((c.tmin - anchor_) / kCellWidth);
    const double last = std::ceil((c.tmax - anchor_) / kCellWidth);
    first_node_ = anchor_ + first_ * kCellWidth;
    const auto count = static_cast<std::size_t>(last - first_);
    cells_.resize(count);
    terms_.resize(count * 2 * static_cast<std::size_t>(kPoints));
    // None built: the run starts at the first cell above the anchor, a node
    // of the grid (or a range end).
    const auto at_anchor = static_cast<std::size_t>(-first_);
    built_from_ = at_anchor;
    built_to_ = at_anchor;
}

void CpIntegralTable::build_cell(std::size_t i, long double& across_h, long double& across_s, long double& left_h,
                                 long double& left_s) const {
    const double a = std::max(c_.tmin, anchor_ + (first_ + static_cast<double>(i)) * kCellWidth);
    const double b = std::min(c_.tmax, anchor_ + (first_ + static_cast<double>(i) + 1) * kCellWidth);
    const long double mid = 0.5L * ((long double)a + b), half = 0.5L * ((long double)b - a);
    std::array<long double, kPoints> cp{}, cp_over_t{};
    for (int j = 0; j < kPoints; ++j) {
        const long double t = mid + half * chebyshev_cosines()[1][j];
        cp[j] = precise_value_at(c_, t);
        cp_over_t[j] = cp[j] / t;
    }
    const std::vector<long double> h = integrated_interpolant(cp), s = integrated_interpolant(cp_over_t);
    const auto at = [](const std::vector<long double>& p, long double x) {
        long double v = 0.0L;
        for (std::size_t k = p.size(); k > 0; --k) v = v * x + p[k - 1];
        return v * x;
    };
    // The polynomials are in x = (T - mid) / half: integrals in T take the factor half.
    left_h = -half * at(h, -1.0L);
    left_s = -half * at(s, -1.0L);
    across_h = half * at(h, 1.0L) + left_h;
    across_s = half * at(s, 1.0L) + left_s;
    Cell& cell = cells_[i];
    cell.mid = static_cast<double>(mid);
    cell.inverse_half = static_cast<double>(1.0L / half);
    cell.h_at = static_cast<std::uint32_t>(i * 2 * static_cast<std::size_t>(kPoints));
    cell.h_terms = static_cast<std::uint32_t>(h.size());
    for (std::size_t k = 0; k < h.size(); ++k) terms_[cell.h_at + k] = static_cast<double>(half * h[k]);
    cell.s_at = cell.h_at + static_cast<std::uint32_t>(kPoints);
    cell.s_terms = static_cast<std::uint32_t>(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) terms_[cell.s_at + k] = static_cast<double>(half * s[k]);
}

void CpIntegralTable::build_to(std::size_t i) const {
    const std::scoped_lock guard(building_);
    long double across_h = 0.0L, across_s = 0.0L, left_h = 0.0L, left_s = 0.0L;
    // Upwards from the anchor: each middle is the cells below it and its own left half.
    std::size_t to = built_to_.load(std::memory_order_relaxed);
    for (; to <= i; ++to) {
        build_cell(to, across_h, across_s, left_h, left_s);
        cells_[to].h_mid = static_cast<double>(h_above_ + left_h);
        cells_[to].s_mid = static_cast<double>(s_above_ + left_s);
        h_above_ += across_h;
        s_above_ += across_s;
    }
    built_to_.store(to, std::memory_order_release);
    // Downwards: each cell's whole width is taken off before its left half is added.
    std::size_t from = built_from_.load(std::memory_order_relaxed);
    for (; from > i; --from) {
        build_cell(from - 1, across_h, across_s, left_h, left_s);
        h_below_ -= across_h;
        s_below_ -= across_s;
        cells_[from - 1].h_mid = static_cast<double>(h_below_ + left_h);
        cells_[from - 1].s_mid = static_cast<double>(s_below_ + left_s);
    }
    built_from_.store(from, std::memory_order_release);
}

CpIntegrals CpIntegralTable::from_anchor(double t, bool entropy) const {
    if (t == anchor_) return {};
    const Cell& k = cell(t);
    const double x = (t - k.mid) * k.inverse_half;
    const double h = k.h_mid + polynomial(&terms_[k.h_at], k.h_terms, x);
    if (!entropy) return {h, 0.0};
    return {h, k.s_mid + polynomial(&terms_[k.s_at], k.s_terms, x)};
}

const CpIntegralTable& cp_integral_table(const Correlation& c) {
    // Tables are never dropped: components hold them. A correlation copied
    // elsewhere finds the table of its coefficients.
    static std::mutex lock;
    static std::deque<CpIntegralTable> tables;
    const std::scoped_lock guard(lock);
    for (const CpIntegralTable& t : tables)
        if (same_correlation(t.correlation(), c)) return t;
    return tables.emplace_back(c);
}

namespace {

// The integrals of Cp dT and, with Entropy, of Cp/T dT (otherwise the entropy
// stays 0): the enthalpy is the same either way.
template <bool Entropy>
CpIntegrals integrals(const Correlation& c, const CpIntegralTable* table, double t1, double t2) {
    const double lo = std::min(t1, t2), hi = std::max(t1, t2);
    CpIntegrals r;
    // Pieces below, inside and above the range; Cp is constant outside it.
    const auto constant_piece = [&](double a, double b, double bound) {
        const double cp = value_at(c, bound);
        r.enthalpy += cp * (b - a);
        if constexpr (Entropy) r.entropy += cp * std::log(b / a);
    };
    if (lo < c.tmin) constant_piece(lo, std::min(hi, c.tmin), c.tmin);
    if (hi > c.tmax) constant_piece(std::max(lo, c.tmax), hi, c.tmax);
    const double a = std::max(lo, c.tmin), b = std::min(hi, c.tmax);
    if (b > a) {
        const CpIntegrals in = is_polynomial(c.form) ? polynomial_integrals<Entropy>(c, a, b)
                                                     : table_integrals<Entropy>(c, table, a, b);
        r.enthalpy += in.enthalpy;
        r.entropy += in.entropy;
    }
    if (t2 < t1) r = {-r.enthalpy, -r.entropy};
    return r;
}

template <bool Entropy>
CpIntegrals integrals(const JoinedCp& cp, double t1, double t2) {
    if (cp.above == nullptr) return integrals<Entropy>(*cp.fit, cp.fit_table, t1, t2);
    const double lo = std::min(t1, t2), hi = std::max(t1, t2), join = cp.fit->tmax;
    CpIntegrals r;
    if (lo < join) r = integrals<Entropy>(*cp.fit, cp.fit_table, lo, std::min(hi, join));
    if (hi > join) {
        const double a = std::max(lo, join);
        const CpIntegrals up = integrals<Entropy>(*cp.above, cp.above_table, a, hi);
        r.enthalpy += up.enthalpy + cp.offset * (hi - a);
        if constexpr (Entropy) r.entropy += up.entropy + cp.offset * std::log(hi / a);
    }
    if (t2 < t1) r = {-r.enthalpy, -r.entropy};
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
    return entropy ? integrals<true>(c, nullptr, t1, t2) : integrals<false>(c, nullptr, t1, t2);
}

PolynomialEnthalpy::PolynomialEnthalpy(const Correlation& c) {
    if (!is_polynomial(c.form) || !(kCpTableAnchor >= c.tmin && kCpTableAnchor <= c.tmax)) return;
    k_[0] = c.a;
    k_[1] = c.b / 2;
    k_[2] = c.c / 3;
    k_[3] = c.d / 4;
    e_ = c.e;
    lo_ = c.tmin;
    hi_ = c.tmax;
    at_anchor_ = integral(kCpTableAnchor);
}

JoinedCp join_above(const Correlation& fit, const Correlation* above) {
    const auto table_of = [](const Correlation& c) {
        return is_polynomial(c.form) ? nullptr : &cp_integral_table(c);
    };
    if (above == nullptr || !(above->tmax > fit.tmax) || above->tmin > fit.tmax)
        return {&fit, nullptr, 0.0, table_of(fit)};
    return {&fit, above, evaluate(fit, fit.tmax, 0.0).value - evaluate(*above, fit.tmax, 0.0).value,
            table_of(fit), table_of(*above)};
}

ValueSlope heat_capacity(const JoinedCp& cp, double t) {
    if (cp.above == nullptr || t <= cp.fit->tmax) return heat_capacity(*cp.fit, t);
    ValueSlope v = heat_capacity(*cp.above, t);
    v.value += cp.offset;
    return v;
}

CpIntegrals integrate_cp(const JoinedCp& cp, double t1, double t2, bool entropy) {
    return entropy ? integrals<true>(cp, t1, t2) : integrals<false>(cp, t1, t2);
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

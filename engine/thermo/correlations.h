// Evaluation of the databank's correlation forms, with their temperature
// derivatives, and the integrals of a heat-capacity correlation.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/thermo/databank.h"

namespace ducol::engine::thermo {

// A value and its derivative with respect to temperature.
struct ValueSlope {
    double value = 0.0;
    double slope = 0.0;
};

// The correlation's value and dY/dT at T, by its equation form alone (no range
// test). `tc` is the critical temperature that form dippr106 reduces T with.
ValueSlope evaluate(const Correlation& c, double t, double tc);

// The integrals of a heat capacity Cp(T) from t1 to t2: of Cp dT and of Cp/T dT.
// Inside [tmin, tmax] the correlation is integrated exactly: polynomials in
// closed form, the other forms through a CpIntegralTable; outside it Cp is
// held at its value at the nearer bound, so that enthalpies stay finite and
// smooth far from the fitted range.
inline constexpr double kCpTableAnchor = 298.15;  // K, the zero of ideal-gas enthalpy and entropy
struct CpIntegrals {
    double enthalpy = 0.0;  // J/kmol
    double entropy = 0.0;   // J/(kmol K)
};
// Without `entropy` the integral of Cp/T is left out (0), which saves its
// work; the enthalpy is the same either way.
CpIntegrals integrate_cp(const Correlation& c, double t1, double t2, bool entropy = true);

// The integrals from the anchor (kCpTableAnchor held inside the range) of a
// heat capacity whose integral has no closed form, at the cost of a
// polynomial evaluation. The databank's ideal-gas form A + exp(B/T + C + D T
// + E T^2) is one: its integral is not an elementary function (the factor
// exp(B/T) alone integrates to T exp(B/T) - B Ei(B/T), with the exponential
// integral Ei, and the quadratic in the exponent leaves no closed form at
// all). Over each cell of a 10 K grid through the anchor the integrands Cp
// and Cp/T are interpolated at 24 Chebyshev points (Cp sampled in extended
// precision). Both are analytic but at T = 0, so the interpolants' Chebyshev
// series fall off fast and are cut where their terms drop below rounding:
// 6 to 12 terms a cell at column temperatures, more only near 10 K. The
// interpolants are integrated exactly and kept as polynomials in the cell's
// reduced temperature. A table is made once per process for each
// correlation, and threads share it. Its cells are built as temperatures
// first reach them, outwards from the anchor on each side in turn, so that
// each cell's integrals from the anchor are summed in one order whatever
// order the temperatures come in: a column's few hundred kelvin of a range
// that runs from 50 K to 1500 K or more costs a fifth of the whole, and the
// values are those of the whole table built at once, to the bit. A built
// cell never changes.
class CpIntegralTable {
public:
    explicit CpIntegralTable(const Correlation& c);
    CpIntegralTable(const CpIntegralTable&) = delete;
    CpIntegralTable& operator=(const CpIntegralTable&) = delete;
    const Correlation& correlation() const { return c_; }
    double anchor() const { return anchor_; }
    bool covers(double t) const { return t >= c_.tmin && t <= c_.tmax; }
    // The integrals from the anchor to t, a temperature inside the range; the
    // entropy's only with `entropy`, else 0.
    CpIntegrals from_anchor(double t, bool entropy) const;
    // The enthalpy's alone (0 at the anchor itself, exactly).
    double enthalpy(double t) const {
        if (t == anchor_) return 0.0;
        const Cell& k = cell(t);
        return k.h_mid + polynomial(&terms_[k.h_at], k.h_terms, (t - k.mid) * k.inverse_half);
    }
    // The cells' polynomials without their constant term, a(0) x + ... +
    // a(n - 1) x^n, by Horner's rule four terms a round after the first n
    // mod 4: the same operations in the same order as one term a round, with
    // a quarter of the loop's own instructions.
    static double polynomial(const double* a, std::uint32_t n, double x) {
        double p = 0.0;
        std::uint32_t i = n;
        for (; i % 4 != 0; --i) p = p * x + a[i - 1];
        for (; i > 0; i -= 4) {
            p = p * x + a[i - 1];
            p = p * x + a[i - 2];
            p = p * x + a[i - 3];
            p = p * x + a[i - 4];
        }
        return p * x;
    }

private:
    // A cell: its middle and half width, the integrals from the anchor to the
    // middle, and where the polynomials from the middle start in terms_ (the
    // coefficients of x, x^2, ... in the reduced temperature x in [-1, 1]).
    struct Cell {
        double mid = 0.0, inverse_half = 0.0;
        double h_mid = 0.0, s_mid = 0.0;
        std::uint32_t h_at = 0, s_at = 0;
        std::uint32_t h_terms = 0, s_terms = 0;
    };
    const Cell& cell(double t) const {
        const double k = (t - first_node_) * inverse_width_;
        std::size_t i = 0;  // also below the first node, by rounding
        if (k >= 1.0) i = std::min(static_cast<std::size_t>(k), cells_.size() - 1);
        if (i < built_from_.load(std::memory_order_acquire) || i >= built_to_.load(std::memory_order_acquire))
            build_to(i);
        return cells_[i];
    }
    // Builds the cells from those built so far out to cell i.
    void build_to(std::size_t i) const;
    // Builds cell i's polynomials; its integrals across it and from its
    // left end to its middle.
    void build_cell(std::size_t i, long double& across_h, long double& across_s, long double& left_h,
                    long double& left_s) const;

    Correlation c_;
    double anchor_ = 0.0;
    double first_node_ = 0.0, inverse_width_ = 0.0;  // the grid node at or below tmin
    double first_ = 0.0;                             // that node's place from the anchor, in cells
    // The cells, each with room for its two polynomials in terms_ from the
    // start; those from built_from_ up to (not including) built_to_ are
    // built, and the integrals from the anchor to the ends of that run.
    mutable std::vector<Cell> cells_;
    mutable std::vector<double> terms_;
    mutable std::atomic<std::size_t> built_from_{0}, built_to_{0};
    mutable long double h_below_ = 0.0L, s_below_ = 0.0L, h_above_ = 0.0L, s_above_ = 0.0L;
    mutable std::mutex building_;
};

// The process's table of correlation c, built on first use (any thread); the
// same coefficients give the same table wherever the correlation is held.
const CpIntegralTable& cp_integral_table(const Correlation& c);

// Cp at T with the same hold outside the range.
ValueSlope heat_capacity(const Correlation& c, double t);

// The enthalpy integral from kCpTableAnchor to T of a polynomial heat
// capacity, with what does not depend on T worked out once: the divided
// coefficients of the integrated polynomial and its value at the anchor.
// Where it covers T (inside the range, the anchor inside it too) it gives
// integrate_cp's enthalpy to the bit; elsewhere, and for other forms, it
// covers nothing and integrate_cp is the way.
class PolynomialEnthalpy {
public:
    PolynomialEnthalpy() = default;
    explicit PolynomialEnthalpy(const Correlation& c);
    bool covers(double t) const { return t >= lo_ && t <= hi_; }
    double operator()(double t) const { return integral(t) - at_anchor_; }

private:
    // integrate_cp's antiderivative, term for term (the last term divided as
    // there, so that the rounding is the same).
    double integral(double t) const {
        return t * (k_[0] + t * (k_[1] + t * (k_[2] + t * (k_[3] + t * e_ / 5))));
    }
    double k_[4] = {};
    double e_ = 0.0;
    double lo_ = 1.0, hi_ = 0.0;  // covers nothing
    double at_anchor_ = 0.0;
};

// A heat capacity made of `fit` and, above the end of its range, `above`: a
// fit of the same property that covers higher temperatures, shifted by
// `offset` to meet `fit` at the join, so that Cp is continuous there and
// enthalpy and entropy are continuous and smooth. Without `above` it is `fit`
// alone, held outside its range as above. The integral tables of the fits
// that need one are looked up once, here.
struct JoinedCp {
    const Correlation* fit = nullptr;
    const Correlation* above = nullptr;
    double offset = 0.0;  // Cp of `fit` minus Cp of `above` at the join
    const CpIntegralTable* fit_table = nullptr;    // null for a polynomial
    const CpIntegralTable* above_table = nullptr;
};
// `fit` alone, or continued by `above` when that reaches higher.
JoinedCp join_above(const Correlation& fit, const Correlation* above);
ValueSlope heat_capacity(const JoinedCp& cp, double t);
CpIntegrals integrate_cp(const JoinedCp& cp, double t1, double t2, bool entropy = true);

// ln Y of a correlation whose logarithm is nearly linear in 1/T (vapour
// pressure, liquid viscosity), and d ln Y / dT. Inside [lo, hi] the form is
// evaluated; outside, ln Y continues along the tangent in 1/T at the nearer
// bound, which keeps the extrapolation monotone and smooth. The range is the
// correlation's own unless the caller widens it.
ValueSlope log_evaluate_extended(const Correlation& c, double t, double tc, double lo, double hi);
inline ValueSlope log_evaluate_extended(const Correlation& c, double t, double tc) {
    return log_evaluate_extended(c, t, tc, c.tmin, c.tmax);
}

}  // namespace ducol::engine::thermo

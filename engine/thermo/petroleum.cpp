// The user-property and petroleum-property services (src/services/petro.h)
// over the stand-in's components.
//
// Distillation curves. The TBP curve of a mixture of discrete and pseudo-
// components puts each component's normal boiling point at the middle of its
// slice of the cumulative distillate (by liquid volume at 60 F, by mass or by
// moles) and interpolates linearly between those points; below the first
// point and above the last the curve is flat. The ASTM D86 curve comes from
// the TBP curve at 0, 10, 30, 50, 70, 90 and 95 % by inverting the Riazi-
// Daubert relation TBP = a D86^b (temperatures in degrees Rankine; Riazi and
// Daubert, Oil & Gas Journal, 25 August 1986, pp. 50-57; API Technical Data
// Book procedure 3A1.1, 1987), interpolated linearly in between and held
// beyond 95 %.
//
// Code 3, the TBP curve by volume at 10 mmHg: each point of the atmospheric
// TBP curve by volume taken to 10 mmHg by the Maxwell-Bonnell vapour-pressure
// relation (Maxwell and Bonnell, Ind. Eng. Chem. 49, 1957, 1187; API
// Technical Data Book procedure 5A1.19), with its correction for a Watson
// factor other than 12 (the stream's, from its mean average boiling point
// and gravity). It stands for the ASTM D1160 curve at 10 mmHg, which API
// procedure 3A3.1 takes as the TBP curve at 10 mmHg from 50 % distilled up;
// below 50 % the two are taken as equal here as well.
//
// The curve codes 7, 8, 9 and 11 are not computed: a curve point asks for
// them in vain (RMISS).
//
// Mean average boiling point: the mean of the molal average boiling point
// (mole-fraction weighted) and the cubic average boiling point (the cube of
// the volume-fraction weighted cube roots), as Riazi defines them
// (Characterization and Properties of Petroleum Fractions, ASTM MNL50, 2005,
// chapter 3).
//
// Flash point: API procedure 2B7.1 (Riazi and Daubert, 1987),
// 1/TF = -0.014568 + 2.84947/T10 + 1.903e-3 ln T10, TF the Pensky-Martens
// closed-cup flash point and T10 the ASTM D86 10 % temperature of a fraction,
// or the normal boiling point of a pure compound, both in degrees Rankine.
//
// Pour point: Riazi and Daubert (1987), TP = 130.47 SG^2.970566
// M^(0.61235 - 0.47357 SG) nu38^(0.310331 - 0.32834 SG), TP in K and nu38 the
// kinematic viscosity at 100 F in cSt, here from the Abbott-Kaufman-Kaminski
// correlation in the Watson factor and the API gravity (Riazi, MNL50, eq.
// 2.128).
//
// Pseudo-critical temperature: Kay's rule, the mole-fraction mean of the
// components' critical temperatures (Kay, Ind. Eng. Chem. 28, 1936, 1014).
//
// Reid vapour pressure: the equilibrium of ASTM D323, the liquid in contact
// with four times its volume of vapour space at 100 F: the pressure P at
// which the liquid, flashed so that the vapour of ideal gas fills four
// volumes per volume of liquid (at its standard molar volume), is at its
// bubble point under Raoult's law. Air and its moisture are left out.
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "engine/thermo/state.h"
#include "services/dms.h"
#include "services/petro.h"

extern "C" {
ducol::PpmonUppckBlock PPMON_UPPCK;
}

namespace ducol::engine::thermo {
namespace {

using I = std::int64_t;

double rmiss() { return DMS_RGLOB.rmiss; }
constexpr double kRankinePerKelvin = 1.8;

// The components of a call with their fractions; false when a component
// number lies outside the component list or the fractions are empty.
struct Mixture {
    std::vector<const Component*> comps;
    std::vector<double> z;  // normalised to sum 1

    bool load(I n, const I* idx, const double* zin) {
        const auto& all = thermo_state().components;
        comps.clear();
        z.clear();
        double sum = 0.0;
        for (I i = 0; i < n; ++i) {
            const I k = idx[i];
            if (k < 1 || k > static_cast<I>(all.size())) return false;
            comps.push_back(&all[static_cast<std::size_t>(k - 1)]);
            z.push_back(std::max(zin[i], 0.0));
            sum += z.back();
        }
        if (!(sum > 0.0)) return false;
        for (double& v : z) v /= sum;
        return true;
    }
    double mean(double Component::*field) const {
        double s = 0.0;
        for (std::size_t i = 0; i < z.size(); ++i) s += z[i] * comps[i]->*field;
        return s;
    }
    // Specific gravity by volume additivity.
    double gravity() const {
        double volume = 0.0;
        for (std::size_t i = 0; i < z.size(); ++i)
            volume += z[i] * comps[i]->molar_mass / comps[i]->specific_gravity;
        return mean(&Component::molar_mass) / volume;
    }
};

enum class CurveBasis { volume, mass, mole };

// TBP temperature (K) at `percent` distilled.
double tbp(const Mixture& m, CurveBasis basis, double percent) {
    std::vector<std::size_t> order(m.z.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return m.comps[a]->tb < m.comps[b]->tb; });
    std::vector<double> share(m.z.size());
    double total = 0.0;
    for (std::size_t i = 0; i < m.z.size(); ++i) {
        const Component& c = *m.comps[i];
        share[i] = m.z[i] * (basis == CurveBasis::volume ? c.std_liquid_volume
                             : basis == CurveBasis::mass ? c.molar_mass
                                                         : 1.0);
        total += share[i];
    }
    double before = 0.0, last_pct = -1.0, last_t = 0.0;
    for (std::size_t i : order) {
        if (share[i] <= 0.0) continue;
        const double mid = 100.0 * (before + 0.5 * share[i]) / total;
        before += share[i];
        const double tb = m.comps[i]->tb;
        if (percent <= mid) {
            if (last_pct < 0.0) return tb;
            return last_t + (tb - last_t) * (percent - last_pct) / (mid - last_pct);
        }
        last_pct = mid;
        last_t = tb;
    }
    return last_t;
}

// ASTM D86 temperature (K) at `percent` distilled.
double d86(const Mixture& m, double percent) {
    struct Point { double pct, a, b; };
    static constexpr Point kPoints[] = {{0, 0.9167, 1.0019},  {10, 0.5277, 1.0900},
                                        {30, 0.7429, 1.0425}, {50, 0.8920, 1.0176},
                                        {70, 0.8705, 1.0226}, {90, 0.9490, 1.0110},
                                        {95, 0.8008, 1.0355}};
    auto at = [&](const Point& p) {
        const double t_r = kRankinePerKelvin * tbp(m, CurveBasis::volume, p.pct);
        return std::pow(t_r / p.a, 1.0 / p.b) / kRankinePerKelvin;
    };
    const double pct = std::clamp(percent, 0.0, 95.0);
    for (std::size_t k = 1; k < std::size(kPoints); ++k) {
        if (pct <= kPoints[k].pct) {
            const double t0 = at(kPoints[k - 1]), t1 = at(kPoints[k]);
            return t0 + (t1 - t0) * (pct - kPoints[k - 1].pct) / (kPoints[k].pct - kPoints[k - 1].pct);
        }
    }
    return at(kPoints[std::size(kPoints) - 1]);
}

double mean_average_boiling_point(const Mixture& m);

// The temperature (K) at which a cut of normal boiling point tb (K) and
// Watson factor kw boils at p_mmhg (up to 760 mmHg): the Maxwell-Bonnell
// relation log10 P = (a X - b) / (c X - d), P in mmHg, with
// X = (Tb'/T - 0.0002867 Tb') / (748.1 - 0.2145 Tb') and temperatures in
// degrees Rankine; Tb' = Tb - 2.5 f (kw - 12) log10(P / 760), f = 0 up to a
// boiling point of 200 F, 1 from 400 F, linear between.
double boiling_point_at(double tb, double kw, double p_mmhg) {
    const double tb_r = kRankinePerKelvin * tb;
    const double f = std::clamp((tb_r - 459.67 - 200.0) / 200.0, 0.0, 1.0);
    const double lp = std::log10(p_mmhg);
    const double tb_corrected = tb_r - 2.5 * f * (kw - 12.0) * (lp - std::log10(760.0));
    const bool low = p_mmhg < 2.0;
    const double a = low ? 3000.538 : 2663.129, b = low ? 6.761560 : 5.994296;
    const double c = low ? 43.0 : 95.76, d = low ? 0.987672 : 0.972546;
    const double x = (lp * d - b) / (lp * c - a);
    const double ratio = x * (748.1 - 0.2145 * tb_corrected) + 0.0002867 * tb_corrected;  // Tb'/T
    return tb_corrected / ratio / kRankinePerKelvin;
}

// Curve temperature (K), RMISS for a curve the stand-in does not know.
double curve_temperature(const Mixture& m, I curve, double percent) {
    switch (curve) {
    case 1: return tbp(m, CurveBasis::volume, percent);
    case 2: return d86(m, percent);
    case 3: {
        const double kw = std::cbrt(kRankinePerKelvin * mean_average_boiling_point(m)) / m.gravity();
        return boiling_point_at(tbp(m, CurveBasis::volume, percent), kw, 10.0);
    }
    case 4: return tbp(m, CurveBasis::mass, percent);
    case 6: return tbp(m, CurveBasis::mole, percent);
    default: return rmiss();
    }
}

double mean_average_boiling_point(const Mixture& m) {
    double molal = 0.0, cubic = 0.0, volume = 0.0;
    for (std::size_t i = 0; i < m.z.size(); ++i) volume += m.z[i] * m.comps[i]->std_liquid_volume;
    for (std::size_t i = 0; i < m.z.size(); ++i) {
        const Component& c = *m.comps[i];
        molal += m.z[i] * c.tb;
        cubic += m.z[i] * c.std_liquid_volume / volume * std::cbrt(c.tb);
    }
    return 0.5 * (molal + cubic * cubic * cubic);
}

// Kinematic viscosity at 100 F (cSt) from the Watson factor and API gravity.
double viscosity_100f(double kw, double api) {
    const double log_nu = 4.39371 - 1.94733 * kw + 0.12769 * kw * kw + 3.2629e-4 * api * api -
                          1.18246e-2 * kw * api +
                          (0.171617 * kw * kw + 10.9943 * api + 9.50663e-2 * api * api -
                           0.860218 * kw * api) /
                              (api + 50.3642 - 4.78231 * kw);
    return std::pow(10.0, log_nu);
}

}  // namespace
}  // namespace ducol::engine::thermo

using ducol::engine::thermo::Mixture;
namespace thermo = ducol::engine::thermo;

extern "C" {

void UPP_UPACKI(const std::int64_t&, const std::int64_t&, const std::int64_t& pset,
                const std::int64_t&, const std::int64_t&, const std::int64_t&, const std::int64_t&,
                const std::int64_t&, const std::int64_t&, const std::int64_t&, const double& t,
                const double& p, const double& vfrac, const double&, const double&, const double&,
                const double* flows, const std::int64_t&, const std::int64_t&, const std::int64_t&,
                const std::int64_t&, const std::int64_t*, const std::int64_t&,
                const std::int64_t&, const std::int64_t&, const std::int64_t&, const double&,
                const std::int64_t*, const std::int64_t&, const std::int64_t& n,
                const std::int64_t* idx, const double* z, const double*, const double*,
                const double*, const double*, const double*, const double&, const std::int64_t&,
                double& result, double& result2, const std::int64_t&, const std::int64_t*) {
    result2 = 0.0;
    result = thermo::rmiss();
    Mixture m;
    if (!m.load(n, idx, z)) return;
    const double flow = flows[DMS_NCOMP.ncc];  // word NCOMP + 1
    // Property sets the stand-in knows: 1 molar flow, 2 mass flow, 3 standard
    // liquid volume flow, 4 mean molar mass, 5 temperature, 6 pressure,
    // 7 vapour fraction, 8 standard liquid density (kg/m3).
    switch (pset) {
    case 1: result = flow; break;
    case 2: result = flow * m.mean(&thermo::Component::molar_mass); break;
    case 3: result = flow * m.mean(&thermo::Component::std_liquid_volume); break;
    case 4: result = m.mean(&thermo::Component::molar_mass); break;
    case 5: result = t; break;
    case 6: result = p; break;
    case 7: result = vfrac; break;
    case 8:
        result = m.mean(&thermo::Component::molar_mass) / m.mean(&thermo::Component::std_liquid_volume);
        break;
    default: break;
    }
}

void UPP_UPPMMF(double& v, const std::int64_t& mode, const std::int64_t&, const std::int64_t*,
                const double*, const double&) {
    // The stand-in reports standard liquid volumes in m3/kmol, the unit they
    // arrive in; it knows no other conversion.
    if (mode != 1) v = thermo::rmiss();
}

void PPSTUB_DSTCNV(const std::int64_t& n, const double* z, const std::int64_t* idx,
                   const std::int64_t*, const std::int64_t& npoints, const double* pct,
                   const std::int64_t&, double*, const std::int64_t&, const std::int64_t& curve,
                   std::int64_t*, double*, double* temperatures) {
    Mixture m;
    const bool ok = m.load(n, idx, z);
    for (std::int64_t k = 0; k < npoints; ++k)
        temperatures[k] = ok ? thermo::curve_temperature(m, curve, pct[k]) : thermo::rmiss();
}

void PPSTUB_MEANBP(const std::int64_t& n, const std::int64_t* idx, const std::int64_t*,
                   const double* z, std::int64_t*, double*, double& result) {
    Mixture m;
    result = m.load(n, idx, z) ? thermo::mean_average_boiling_point(m) : thermo::rmiss();
}

void PPPETP_FLAPT(const std::int64_t& n, const std::int64_t* idx, const std::int64_t*,
                  const double* z, std::int64_t*, double*, double& result) {
    Mixture m;
    result = thermo::rmiss();
    if (!m.load(n, idx, z)) return;
    const auto present = std::count_if(m.z.begin(), m.z.end(), [](double v) { return v > 0.0; });
    const double t10 = thermo::kRankinePerKelvin *
                       (present == 1 ? thermo::tbp(m, thermo::CurveBasis::mole, 10.0)
                                     : thermo::d86(m, 10.0));
    const double inverse = -0.014568 + 2.84947 / t10 + 1.903e-3 * std::log(t10);
    result = 1.0 / inverse / thermo::kRankinePerKelvin;
}

void PPPETP_POURPT(const double* z, const std::int64_t& n, const std::int64_t* idx,
                   const std::int64_t*, const std::int64_t*, std::int64_t*, double*,
                   double& result) {
    Mixture m;
    result = thermo::rmiss();
    if (!m.load(n, idx, z)) return;
    const double sg = m.gravity();
    const double mw = m.mean(&thermo::Component::molar_mass);
    const double kw = std::cbrt(thermo::kRankinePerKelvin * thermo::mean_average_boiling_point(m)) / sg;
    const double nu = thermo::viscosity_100f(kw, 141.5 / sg - 131.5);
    result = 130.47 * std::pow(sg, 2.970566) * std::pow(mw, 0.61235 - 0.47357 * sg) *
             std::pow(nu, 0.310331 - 0.32834 * sg);
}

void PPPETP_PPPCRI(const std::int64_t& n, const double* z, const std::int64_t* idx,
                   const std::int64_t*, std::int64_t*, double*, double& result) {
    Mixture m;
    result = m.load(n, idx, z) ? m.mean(&thermo::Component::tc) : thermo::rmiss();
}

void PPPETP_REIDVP(const std::int64_t& n, const double* z, const std::int64_t* idx,
                   const std::int64_t*, const std::int64_t&, const std::int64_t*,
                   const double& temperature_f, const double& tolerance, double& result) {
    Mixture m;
    result = thermo::rmiss();
    if (!m.load(n, idx, z)) return;
    const double t = (temperature_f - 32.0) / 1.8 + 273.15;
    const double liquid_moles = 1.0 / m.mean(&thermo::Component::std_liquid_volume);  // per m3
    std::vector<double> psat(m.z.size());
    double pmax = 0.0;
    for (std::size_t i = 0; i < psat.size(); ++i) {
        psat[i] = thermo::vapour_pressure(*m.comps[i], t).value;
        pmax = std::max(pmax, psat[i]);
    }
    // Above zero below the pressure sought, at or below zero from it up.
    auto excess = [&](double p) {
        const double vapour_moles = 4.0 * p / (thermo::kGasConstant * t);
        const double beta = vapour_moles / (vapour_moles + liquid_moles);
        double s = 0.0;
        for (std::size_t i = 0; i < psat.size(); ++i) {
            const double k = psat[i] / p;
            s += m.z[i] * k / (1.0 + beta * (k - 1.0));
        }
        return s - 1.0;
    };
    double lo = 1e-3, hi = pmax;
    if (!(hi > lo)) {
        result = lo;
        return;
    }
    const double tol = std::max(tolerance, 1e-12);
    for (int it = 0; it < 200 && hi - lo > tol * hi; ++it) {
        const double mid = std::sqrt(lo * hi);
        (excess(mid) > 0.0 ? lo : hi) = mid;
    }
    result = 0.5 * (lo + hi);
}

}  // extern "C"

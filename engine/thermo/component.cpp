#include "engine/thermo/component.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace ducol::engine::thermo {

namespace {

constexpr double kPaPerPsia = 6894.757293168;
constexpr double kPaPerAtm = 101325.0;
// Liquid volumes are held constant from this reduced temperature up: the
// saturated-liquid correlations are not defined at the critical point, and a
// supercritical component in a liquid needs a finite (hypothetical) volume.
constexpr double kVolumeCapTr = 0.98;

const DatabankEntry& databank_entry(std::string_view name) {
    const DatabankEntry* e = find_in_databank(name);
    if (e == nullptr) throw std::logic_error("databank entry missing: " + std::string(name));
    return *e;
}

double watson_k(double tb, double sg) { return std::cbrt(1.8 * tb) / sg; }

// Peng-Robinson constants (alpha function of the 1978 form, which keeps the
// 1976 kappa for omega up to 0.49 and corrects it for heavier components),
// Lennard-Jones parameters from the critical constants (Tee, Gotoh and
// Stewart) and the molar volume at the boiling point (Tyn and Calus).
void set_derived_constants(Component& c) {
    const double r = kGasConstant;
    c.pr_ac = 0.45723553 * r * r * c.tc * c.tc / c.pc;
    c.pr_b = 0.07779607 * r * c.tc / c.pc;
    const double w = c.omega;
    c.pr_kappa = w <= 0.49 ? 0.37464 + w * (1.54226 - 0.26992 * w)
                           : 0.379642 + w * (1.48503 + w * (-0.164423 + 0.016666 * w));
    c.pr_sqrt_ac = std::sqrt(c.pr_ac);
    c.sqrt_tc = std::sqrt(c.tc);
    c.lj_sigma = (2.3551 - 0.087 * w) * std::cbrt(c.tc / (c.pc / kPaPerAtm));
    c.lj_epsilon_k = (0.7915 + 0.1693 * w) * c.tc;
    c.volume_at_tb = 0.285 * std::pow(c.vc * 1000.0, 1.048) / 1000.0;
    c.std_liquid_volume = c.molar_mass / (c.specific_gravity * kWaterDensity60F);
    c.api_gravity = 141.5 / c.specific_gravity - 131.5;
}

// The n-alkanes of the databank in order of acentric factor: the reference
// fluids of the pseudo-components' liquid viscosity.
constexpr std::string_view kAlkaneReferences[] = {"n-pentane", "n-hexane", "n-heptane",
                                                  "n-octane", "n-nonane", "n-decane",
                                                  "n-dodecane", "n-hexadecane"};

// Lee-Kesler vapour pressure: ln(P/Pc) = f0(Tr) + omega f1(Tr).
ValueSlope lee_kesler_log_psat(const Component& c, double t) {
    const double tr = t / c.tc, tr6 = std::pow(tr, 6), lt = std::log(tr);
    const double f0 = 5.92714 - 6.09648 / tr - 1.28862 * lt + 0.169347 * tr6;
    const double f1 = 15.2518 - 15.6875 / tr - 13.4721 * lt + 0.43577 * tr6;
    const double d0 = 6.09648 / (tr * tr) - 1.28862 / tr + 6 * 0.169347 * tr6 / tr;
    const double d1 = 15.6875 / (tr * tr) - 13.4721 / tr + 6 * 0.43577 * tr6 / tr;
    return {std::log(c.pc) + f0 + c.omega * f1, (d0 + c.omega * d1) / c.tc};
}

// Pitzer's corresponding-states heat of vaporisation.
ValueSlope pitzer_hvap(const Component& c, double t) {
    const double tr = t / c.tc;
    if (tr >= 1.0) return {};
    const double u = 1.0 - tr;
    const double a = 7.08 * std::pow(u, 0.354), b = 10.95 * c.omega * std::pow(u, 0.456);
    const double rtc = kGasConstant * c.tc;
    return {rtc * (a + b), -kGasConstant * (0.354 * a + 0.456 * b) / u};
}

// Rackett saturated-liquid volume with the component's Z_RA.
ValueSlope rackett_volume(const Component& c, double t) {
    const double tr = std::min(t / c.tc, kVolumeCapTr);
    const double tau = 1.0 - tr;
    const double v = kGasConstant * c.tc / c.pc * std::pow(c.rackett_zra, 1.0 + std::pow(tau, 2.0 / 7.0));
    if (t / c.tc >= kVolumeCapTr) return {v, 0.0};
    const double dlnv = std::log(c.rackett_zra) * (2.0 / 7.0) * std::pow(tau, -5.0 / 7.0) * (-1.0 / c.tc);
    return {v, v * dlnv};
}

// Teja-Rice: ln(mu eps) interpolated linearly in omega between two reference
// fluids at the same reduced temperature, eps = Vc^(2/3) / (Tc M)^(1/2).
double teja_rice_viscosity(const Component& c, double t) {
    const auto eps = [](double vc, double tc, double m) { return std::pow(vc, 2.0 / 3.0) / std::sqrt(tc * m); };
    double l[2], w[2];
    for (int k = 0; k < 2; ++k) {
        const DatabankEntry& r = *c.visc_ref[k];
        const double lnmu = log_evaluate_extended(r.liquid_viscosity, t * r.tc / c.tc, r.tc).value;
        l[k] = lnmu + std::log(eps(r.vc, r.tc, r.molar_mass));
        w[k] = r.omega;
    }
    const double lnmu_eps = l[0] + (c.omega - w[0]) / (w[1] - w[0]) * (l[1] - l[0]);
    return std::exp(lnmu_eps) / eps(c.vc, c.tc, c.molar_mass);
}

// Lucas's low-pressure gas viscosity of a non-polar gas.
double lucas_vapour_viscosity(const Component& c, double t) {
    const double tr = t / c.tc, pc_bar = c.pc / 1e5;
    const double xi = 0.176 * std::pow(c.tc / (std::pow(c.molar_mass, 3) * std::pow(pc_bar, 4)), 1.0 / 6.0);
    const double eta_xi = 0.807 * std::pow(tr, 0.618) - 0.357 * std::exp(-0.449 * tr) +
                          0.340 * std::exp(-4.058 * tr) + 0.018;
    return eta_xi / xi * 1e-7;  // micropoise to Pa.s
}

// Brock and Bird's corresponding-states surface tension.
double brock_bird_surface_tension(const Component& c, double t) {
    const double tr = t / c.tc;
    if (tr >= 1.0) return 0.0;
    const double tbr = c.tb / c.tc, pc_bar = c.pc / 1e5;
    const double q = 0.1196 * (1.0 + tbr * std::log(pc_bar / 1.01325) / (1.0 - tbr)) - 0.279;
    const double sigma = std::pow(pc_bar, 2.0 / 3.0) * std::cbrt(c.tc) * q * std::pow(1.0 - tr, 11.0 / 9.0);
    return std::max(sigma, 0.0) * 1e-3;  // mN/m to N/m
}

// The temperature at which a vapour-pressure function reaches 1 atm.
double normal_boiling_point(const Component& c) {
    double lo = 0.2 * c.tc, hi = c.tc;
    for (int it = 0; it < 200; ++it) {
        const double mid = 0.5 * (lo + hi);
        (log_vapour_pressure(c, mid).value < std::log(kPaPerAtm) ? lo : hi) = mid;
    }
    return 0.5 * (lo + hi);
}

}  // namespace

// Tc and Pc: Kesler and Lee (1976), English-unit form. M: Riazi and Daubert
// (1987), SI form. omega: Kesler and Lee (1976), with the Tc and Pc above.
// Vc: Riazi and Daubert (1980). (Riazi, "Characterization and properties of
// petroleum fractions", ASTM MNL50, 2005, chapter 2.)
PseudoConstants estimate_pseudo(double tb, double sg, double molar_mass) {
    PseudoConstants p;
    const double tbr = 1.8 * tb;  // Rankine
    p.watson_k = watson_k(tb, sg);
    const double tc_r = 341.7 + 811.0 * sg + (0.4244 + 0.1174 * sg) * tbr +
                        (0.4669 - 3.2623 * sg) * 1e5 / tbr;
    const double ln_pc = 8.3634 - 0.0566 / sg -
                         (0.24244 + 2.2898 / sg + 0.11857 / (sg * sg)) * 1e-3 * tbr +
                         (1.4685 + 3.648 / sg + 0.47227 / (sg * sg)) * 1e-7 * tbr * tbr -
                         (0.42019 + 1.6977 / (sg * sg)) * 1e-10 * tbr * tbr * tbr;
    p.tc = tc_r / 1.8;
    p.pc = std::exp(ln_pc) * kPaPerPsia;
    p.molar_mass = molar_mass > 0.0
                       ? molar_mass
                       : 42.965 * std::exp(2.097e-4 * tb - 7.78712 * sg + 2.08476e-3 * tb * sg) *
                             std::pow(tb, 1.26007) * std::pow(sg, 4.98308);
    const double rb = tb / p.tc;
    if (rb <= 0.8) {
        const double pc_atm = p.pc / kPaPerAtm, lr = std::log(rb), r6 = std::pow(rb, 6);
        p.omega = (-std::log(pc_atm) - 5.92714 + 6.09648 / rb + 1.28862 * lr - 0.169347 * r6) /
                  (15.2518 - 15.6875 / rb - 13.4721 * lr + 0.43577 * r6);
    } else {
        const double k = p.watson_k;
        p.omega = -7.904 + 0.1352 * k - 0.007465 * k * k + 8.359 * rb + (1.408 - 0.01063 * k) / rb;
    }
    const double vc_ft3_per_lb = 7.5214e-3 * std::pow(tbr, 0.2896) * std::pow(sg, -0.7666);
    p.vc = vc_ft3_per_lb * 0.0624280 * p.molar_mass;
    return p;
}

Correlation pseudo_ideal_gas_cp(const PseudoConstants& p) {
    // Cp/M = A0 + A1 T + A2 T^2 - C (B0 + B1 T + B2 T^2), kJ/(kg K), T in K;
    // the correction C applies to Watson factors between 10 and 12.8.
    const double k = p.watson_k, w = p.omega;
    const double a0 = -1.41779 + 0.11828 * k;
    const double a1 = -(6.99724 - 8.69326 * k + 0.27715 * k * k) * 1e-4;
    const double a2 = -2.2582e-6;
    const double b0 = 1.09223 - 2.48245 * w;
    const double b1 = -(3.434 - 7.14 * w) * 1e-3;
    const double b2 = -(7.2661 - 9.2561 * w) * 1e-7;
    const double cc = k > 10.0 && k < 12.8 ? std::pow((12.8 - k) * (10.0 - k) / (10.0 * w), 2) : 0.0;
    const double f = p.molar_mass * 1000.0;  // kJ/(kg K) to J/(kmol K)
    Correlation cp;
    cp.form = Form::poly4;
    cp.a = f * (a0 - cc * b0);
    cp.b = f * (a1 - cc * b1);
    cp.c = f * (a2 - cc * b2);
    // The correlation's range, 0-1200 F, is kept where Cp still rises; Cp is
    // held at its value beyond, which keeps it positive and non-decreasing.
    cp.tmin = 255.0;
    cp.tmax = 922.0;
    if (cp.c < 0.0) cp.tmax = std::min(cp.tmax, -cp.b / (2.0 * cp.c));
    return cp;
}

Component make_component(const DatabankEntry& e, const std::string& id) {
    Component c;
    c.id = id.empty() ? e.id : id;
    c.name = e.name;
    c.entry = &e;
    const std::string_view name = e.name;
    c.is_water = name == "water";
    c.molar_mass = e.molar_mass;
    c.tc = e.tc;
    c.pc = e.pc;
    c.vc = e.vc;
    c.omega = e.omega;
    c.specific_gravity = e.specific_gravity;
    c.solubility_parameter = e.rs_solubility_parameter;
    c.rs_volume = e.rs_liquid_volume;
    // The main vapour-pressure fits of styrene, n-nonane and n-decane go wrong
    // in part of their range (styrene is 3.6 % high at its boiling point and
    // unusable above 420 K); their Antoine fits hold within 1.5 %.
    const bool antoine = name == "styrene" || name == "n-nonane" || name == "n-decane";
    c.psat = antoine ? &e.vapour_pressure_antoine : &e.vapour_pressure;
    // The main ideal-gas Cp fits of propane and the butanes are 1.7-2.8 % high
    // near room temperature; their polynomial fits are within 0.3 % there.
    // The polynomials end at 1000 K, the main fits at 1500 K: above 1000 K
    // the main fit takes over, joined so that Cp stays continuous (both fits
    // from the ChemSep 8.32 databank that databank.cpp cites).
    const bool poly = name == "propane" || name == "isobutane" || name == "n-butane";
    c.cp = poly ? join_above(e.ideal_gas_cp_poly, &e.ideal_gas_cp) : join_above(e.ideal_gas_cp, nullptr);
    c.polynomial_enthalpy = PolynomialEnthalpy(*c.cp.fit);
    if (c.cp.above == nullptr && c.cp.fit_table != nullptr &&
        c.cp.fit_table->anchor() == kReferenceTemperature)
        c.cp_table = c.cp.fit_table;
    c.association = name == "water" ? 2.6 : name == "methanol" ? 1.9 : name == "ethanol" ? 1.5 : 1.0;
    c.tb = std::isnan(e.tb) ? normal_boiling_point(c) : e.tb;
    set_derived_constants(c);
    return c;
}

Component make_pseudo(const std::string& id, double tb, double sg, double molar_mass) {
    if (!(tb > 0.0) || !(sg > 0.0))
        throw std::invalid_argument("pseudo-component " + id + ": boiling point and gravity must be positive");
    const PseudoConstants p = estimate_pseudo(tb, sg, molar_mass);
    Component c;
    c.id = id;
    c.name = id;
    c.tb = tb;
    c.specific_gravity = sg;
    c.watson_k = p.watson_k;
    c.molar_mass = p.molar_mass;
    c.tc = p.tc;
    c.pc = p.pc;
    c.omega = p.omega;
    c.vc = p.vc;
    set_derived_constants(c);

    // Z_RA so that the Rackett volume at 60 F is the standard liquid volume.
    const double tr60 = kStandardTemperature / c.tc;
    if (tr60 < kVolumeCapTr) {
        const double v0 = kGasConstant * c.tc / c.pc;
        c.rackett_zra = std::exp(std::log(c.std_liquid_volume / v0) /
                                 (1.0 + std::pow(1.0 - tr60, 2.0 / 7.0)));
    } else {
        c.rackett_zra = 0.29056 - 0.08775 * c.omega;
    }

    c.pseudo_cp = pseudo_ideal_gas_cp(p);
    c.polynomial_enthalpy = PolynomialEnthalpy(c.pseudo_cp);

    std::size_t i = 0;
    while (i + 2 < std::size(kAlkaneReferences) &&
           databank_entry(kAlkaneReferences[i + 1]).omega < c.omega)
        ++i;
    c.visc_ref[0] = &databank_entry(kAlkaneReferences[i]);
    c.visc_ref[1] = &databank_entry(kAlkaneReferences[i + 1]);

    // Hildebrand's definition at 298.15 K: delta^2 = (dHvap - RT) / V.
    const double t0 = kReferenceTemperature;
    c.rs_volume = liquid_volume(c, t0).value;
    const double e_vap = heat_of_vaporisation(c, t0).value - kGasConstant * t0;
    c.solubility_parameter = std::sqrt(std::max(e_vap, 0.0) / c.rs_volume);
    return c;
}

ValueSlope log_vapour_pressure(const Component& c, double t) {
    if (c.entry == nullptr) return lee_kesler_log_psat(c, t);
    const Correlation& f = *c.psat;
    if (f.form != Form::antoine) return log_evaluate_extended(f, t, c.tc);
    // The Antoine form extrapolates well beyond its narrow range: it is used
    // upwards without limit and downwards until T + C has halved, below which
    // the tangent in 1/T takes over before the form's singularity at T = -C.
    const double lo = std::min(f.tmin, -f.c + 0.5 * (f.tmin + f.c));
    return log_evaluate_extended(f, t, c.tc, lo, std::numeric_limits<double>::infinity());
}

ValueSlope vapour_pressure(const Component& c, double t) {
    const ValueSlope l = log_vapour_pressure(c, t);
    const double p = std::exp(l.value);
    return {p, p * l.slope};
}

ValueSlope heat_of_vaporisation(const Component& c, double t) {
    if (c.entry == nullptr) return pitzer_hvap(c, t);
    if (t >= c.tc) return {};
    return evaluate(c.entry->heat_of_vaporisation, t, c.tc);
}

ValueSlope ideal_gas_cp(const Component& c, double t) {
    if (c.entry != nullptr) return heat_capacity(c.cp, t);
    return heat_capacity(c.pseudo_cp, t);
}

namespace {

CpIntegrals cp_integrals(const Component& c, double t, bool entropy) {
    if (c.entry != nullptr) return integrate_cp(c.cp, kReferenceTemperature, t, entropy);
    return integrate_cp(c.pseudo_cp, kReferenceTemperature, t, entropy);
}

}  // namespace

double ideal_gas_enthalpy(const Component& c, double t) {
    if (c.polynomial_enthalpy.covers(t)) return c.polynomial_enthalpy(t);
    if (c.cp_table != nullptr && c.cp_table->covers(t)) return c.cp_table->enthalpy(t);
    return cp_integrals(c, t, false).enthalpy;
}
double ideal_gas_entropy(const Component& c, double t) { return cp_integrals(c, t, true).entropy; }
CpIntegrals ideal_gas_integrals(const Component& c, double t) { return cp_integrals(c, t, true); }

ValueSlope liquid_volume(const Component& c, double t) {
    if (c.entry == nullptr) return rackett_volume(c, t);
    const Correlation& d = c.entry->liquid_density;
    const double tlimit = kVolumeCapTr * (d.form == Form::rackett105 ? d.c : c.tc);
    const ValueSlope rho = evaluate(d, std::min(t, tlimit), c.tc);
    const double v = 1.0 / rho.value;
    return {v, t >= tlimit ? 0.0 : -rho.slope * v * v};
}

double liquid_viscosity(const Component& c, double t) {
    if (c.entry == nullptr) return teja_rice_viscosity(c, t);
    return std::exp(log_evaluate_extended(c.entry->liquid_viscosity, t, c.tc).value);
}

double vapour_viscosity(const Component& c, double t) {
    if (c.entry == nullptr) return lucas_vapour_viscosity(c, t);
    return evaluate(c.entry->vapour_viscosity, t, c.tc).value;
}

double surface_tension(const Component& c, double t) {
    if (c.entry == nullptr) return brock_bird_surface_tension(c, t);
    if (t >= c.tc) return 0.0;
    const Correlation& s = c.entry->surface_tension;
    return std::max(evaluate(s, std::clamp(t, s.tmin, s.tmax), c.tc).value, 0.0);
}

}  // namespace ducol::engine::thermo

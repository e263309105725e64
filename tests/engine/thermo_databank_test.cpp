// The databank, its correlation forms and the pure-component properties of
// databank and pseudo-components.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/thermo/component.h"
#include "engine/thermo/correlations.h"
#include "engine/thermo/databank.h"
#include "engine/thermo/peng_robinson.h"

namespace ducol::engine::thermo {
namespace {

Component named(const char* name) { return make_component(*find_in_databank(name)); }

const Correlation& row(const DatabankEntry& e, const std::string& property) {
    if (property == "vapor_pressure") return e.vapour_pressure;
    if (property == "vapor_pressure_antoine") return e.vapour_pressure_antoine;
    if (property == "ideal_gas_heat_capacity") return e.ideal_gas_cp;
    if (property == "ideal_gas_heat_capacity_rpp") return e.ideal_gas_cp_poly;
    if (property == "heat_of_vaporization") return e.heat_of_vaporisation;
    if (property == "liquid_density") return e.liquid_density;
    if (property == "liquid_viscosity") return e.liquid_viscosity;
    if (property == "vapor_viscosity") return e.vapour_viscosity;
    return e.surface_tension;
}

// Rows of the extract's check_points.csv: each correlation form at least once.
struct CheckPoint { const char* component; const char* property; double t; double value; };

TEST(ThermoDatabank, CorrelationFormsReproduceTheCheckPoints) {
    const CheckPoint points[] = {
        {"water", "vapor_pressure", 359.18, 60258.26124},                  // 101
        {"water", "vapor_pressure", 551.25, 6232672.84},
        {"propane", "ideal_gas_heat_capacity", 1145.00, 186538.6615},      // 16
        {"methane", "ideal_gas_heat_capacity_rpp", 762.50, 61691.70579},   // 100
        {"styrene", "ideal_gas_heat_capacity_rpp", 525.00, 199039.0897},   // 4
        {"benzene", "heat_of_vaporization", 489.81, 20432057.13},          // 106
        {"n-hexane", "liquid_density", 260.21, 7.995935483},               // 105
        {"water", "liquid_density", 548.63, 42.12732014},                  // 106 with Tc
        {"nitrogen", "vapor_viscosity", 539.86, 2.702567287e-05},          // 102
        {"toluene", "surface_tension", 472.03, 0.009133974553},            // 16
        {"n-decane", "vapor_pressure_antoine", 415.99, 42289.33308},       // 10
        {"ethanol", "liquid_viscosity", 268.25, 0.001991508785},           // 101
    };
    for (const CheckPoint& p : points) {
        const DatabankEntry& e = *find_in_databank(p.component);
        const double v = evaluate(row(e, p.property), p.t, e.tc).value;
        EXPECT_NEAR(v / p.value, 1.0, 1e-9) << p.component << " " << p.property;
    }
}

TEST(ThermoDatabank, LooksUpByNameOrIdAndKnowsEveryFamily) {
    EXPECT_EQ(find_in_databank("N-Hexane"), find_in_databank("nc6"));
    EXPECT_EQ(find_in_databank("unobtainium"), nullptr);
    for (const char* name : {"hydrogen", "carbon dioxide", "water", "methane", "n-hexadecane",
                             "propylene", "1-butene", "benzene", "p-xylene", "methanol",
                             "2-propanol", "acetone"})
        EXPECT_NE(find_in_databank(name), nullptr) << name;
    for (const DatabankEntry& e : databank()) EXPECT_LE(std::string(e.id).size(), 8u) << e.name;
}

TEST(ThermoDatabank, VapourPressureAtTheBoilingPoint) {
    // One member of each family within 1 %, every component within 2 %.
    for (const char* name : {"nitrogen", "water", "ammonia", "methane", "propane", "n-pentane",
                             "n-hexane", "n-decane", "cyclohexane", "benzene", "toluene",
                             "styrene", "propylene", "methanol", "ethanol", "acetone"}) {
        const Component c = named(name);
        EXPECT_NEAR(vapour_pressure(c, c.tb).value / 101325.0, 1.0, 0.01) << name;
    }
    for (const DatabankEntry& e : databank()) {
        const Component c = make_component(e);
        EXPECT_NEAR(vapour_pressure(c, c.tb).value / 101325.0, 1.0, 0.02) << e.name;
    }
}

TEST(ThermoDatabank, PropaneIdealGasHeatCapacity) {
    const Component c = named("propane");
    EXPECT_NEAR(ideal_gas_cp(c, 298.15).value / 1000.0, 73.6, 0.4);   // J/(mol K)
    EXPECT_NEAR(ideal_gas_enthalpy(c, 298.15), 0.0, 1e-9);
}

// The polynomial fits of propane and the butanes end at 1000 K; above that
// the main fit (to 1500 K) carries on from the polynomial's value.
TEST(ThermoDatabank, IdealGasHeatCapacityPastThePolynomialRange) {
    struct Case { const char* name; double cp_1145, h_1400; };  // main fit alone
    const Case cases[] = {{"propane", 186538.66, 168196530.0},
                          {"isobutane", 243685.63, 220396473.0},
                          {"n-butane", 243137.71, 219716427.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const Component c = named(k.name);
        EXPECT_NEAR(ideal_gas_cp(c, 1000.0 + 1e-7).value, ideal_gas_cp(c, 1000.0 - 1e-7).value, 0.01);
        EXPECT_NEAR(ideal_gas_enthalpy(c, 1000.0 + 1e-7), ideal_gas_enthalpy(c, 1000.0 - 1e-7), 0.1);
        EXPECT_NEAR(ideal_gas_cp(c, 1145.0).value / k.cp_1145, 1.0, 0.005);
        EXPECT_NEAR(ideal_gas_enthalpy(c, 1400.0) / k.h_1400, 1.0, 0.002);
        // Cp keeps rising with the main fit up to its end at 1500 K.
        EXPECT_GT(ideal_gas_cp(c, 1400.0).slope, 0.0);
        EXPECT_GT(ideal_gas_cp(c, 1400.0).value, ideal_gas_cp(c, 1100.0).value);
    }
}

// Cp integrals come from tables of polynomials kept per correlation; they must agree
// with a direct fine quadrature of the same Cp (Simpson's rule on 4000
// panels in ln T) to 1e-12, both directions, below and above the anchor, across cells and at
// the range ends, and a correlation that changes at one address must not be
// served the table of its old coefficients.
TEST(ThermoDatabank, CpIntegralsMatchAFineQuadrature) {
    const auto simpson = [](const Correlation& c, double a, double b) {
        const int n = 4000;
        const double h = std::log(b / a) / n;
        CpIntegrals r;
        for (int i = 0; i <= n; ++i) {
            const double t = a * std::exp(i * h), w = (i == 0 || i == n) ? 1.0 : (i % 2 == 1 ? 4.0 : 2.0);
            const double cp = evaluate(c, t, 0.0).value;
            r.enthalpy += w * cp * t * h / 3;
            r.entropy += w * cp * h / 3;
        }
        return r;
    };
    for (const DatabankEntry& e : databank()) {
        const Correlation& c = e.ideal_gas_cp;
        const double pairs[][2] = {{298.15, 377.7}, {298.15, 301.0}, {298.15, 1200.3},
                                   {400.0, 321.9}, {c.tmin, 298.15}, {c.tmin + 1.0, c.tmax}};
        for (const auto& p : pairs) {
            const CpIntegrals got = integrate_cp(c, p[0], p[1]), want = simpson(c, p[0], p[1]);
            EXPECT_NEAR(got.enthalpy, want.enthalpy, 1e-12 * std::fabs(want.enthalpy) + 1e-6)
                << e.name << " " << p[0] << " to " << p[1];
            EXPECT_NEAR(got.entropy, want.entropy, 1e-12 * std::fabs(want.entropy) + 1e-9)
                << e.name << " " << p[0] << " to " << p[1];
            EXPECT_EQ(integrate_cp(c, p[0], p[1], false).enthalpy, got.enthalpy);
        }
    }
    Correlation c = find_in_databank("propane")->ideal_gas_cp;
    const double before = integrate_cp(c, 298.15, 500.0).enthalpy;
    c.a *= 2.0;
    EXPECT_NEAR(integrate_cp(c, 298.15, 500.0).enthalpy, before + c.a / 2.0 * (500.0 - 298.15),
                1e-9 * before);
}

// The ideal-gas enthalpy and entropy of every databank component whose Cp is
// the exponential form, and that form's integrals for every component, from
// 100 K (or the range's start) to 1500 K: equal to a composite five-point
// Gauss-Legendre integral of the form in extended precision (1 K panels from
// 298.15 K) to rounding, at grid nodes and between them; and the enthalpy's
// temperature derivative is Cp everywhere, so the pieces join smoothly.
// The integral tables' polynomial, four terms a round, against one term a
// round: equal bit for bit for every term count a cell can hold (none to the
// 24 Chebyshev points), across the reduced temperatures of a cell.
TEST(ThermoDatabank, IntegralTablePolynomialEqualsPlainHorner) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> coefficient(-1e4, 1e4), reduced(-1.0, 1.0);
    for (std::uint32_t n = 0; n <= 24; ++n) {
        std::vector<double> a(n);
        for (double& v : a) v = coefficient(rng);
        for (const double x : {-1.0, 1.0, 0.0, reduced(rng), reduced(rng), reduced(rng)}) {
            double p = 0.0;
            for (std::uint32_t i = n; i > 0; --i) p = p * x + a[i - 1];
            EXPECT_EQ(CpIntegralTable::polynomial(a.data(), n, x), p * x) << n << " terms, x " << x;
        }
    }
}

// An integral table builds its cells as temperatures reach them: the values
// must not depend on the order they are asked in. Tables of one correlation
// asked upwards, downwards and from both ends inwards agree to the bit at
// every temperature, for a range about the anchor and for ranges that end
// at it (wholly above and wholly below 298.15 K).
TEST(ThermoDatabank, IntegralTableValuesDoNotDependOnTheOrderAsked) {
    Correlation water = find_in_databank("water")->ideal_gas_cp;
    Correlation above = water, below = water;
    above.tmin = 305.0;
    above.tmax = 871.3;
    below.tmin = 60.0;
    below.tmax = 250.5;
    for (const Correlation* c : {&water, &above, &below}) {
        std::vector<double> ts;
        for (double t = c->tmin; t < c->tmax; t += 3.7) ts.push_back(t);
        ts.push_back(c->tmax);
        std::vector<double> inwards;
        for (std::size_t i = 0, j = ts.size(); i < j;) {
            inwards.push_back(ts[i++]);
            if (i < j) inwards.push_back(ts[--j]);
        }
        const std::vector<double> downwards(ts.rbegin(), ts.rend());
        const CpIntegralTable up(*c), down(*c), in(*c);
        // Asked in each order first, then compared at every temperature.
        for (const double t : ts) up.from_anchor(t, true);
        for (const double t : downwards) down.from_anchor(t, true);
        for (const double t : inwards) in.enthalpy(t);
        for (const double t : ts) {
            const CpIntegrals u = up.from_anchor(t, true), d = down.from_anchor(t, true), i = in.from_anchor(t, true);
            EXPECT_EQ(u.enthalpy, d.enthalpy) << c->tmin << " to " << c->tmax << " at " << t;
            EXPECT_EQ(u.entropy, d.entropy) << c->tmin << " to " << c->tmax << " at " << t;
            EXPECT_EQ(u.enthalpy, i.enthalpy) << c->tmin << " to " << c->tmax << " at " << t;
            EXPECT_EQ(u.entropy, i.entropy) << c->tmin << " to " << c->tmax << " at " << t;
            EXPECT_EQ(u.enthalpy, up.enthalpy(t)) << t;
        }
    }
}

TEST(ThermoDatabank, IdealGasIntegralsOfTheExponentialFormAreExactToRounding) {
    using L = long double;
    const L r = std::sqrt(10.0L / 7.0L), s70 = std::sqrt(70.0L);
    const L nodes[5] = {0.0L, std::sqrt(5.0L - 2.0L * r) / 3.0L, -std::sqrt(5.0L - 2.0L * r) / 3.0L,
                        std::sqrt(5.0L + 2.0L * r) / 3.0L, -std::sqrt(5.0L + 2.0L * r) / 3.0L};
    const L weights[5] = {128.0L / 225.0L, (322.0L + 13.0L * s70) / 900.0L, (322.0L + 13.0L * s70) / 900.0L,
                          (322.0L - 13.0L * s70) / 900.0L, (322.0L - 13.0L * s70) / 900.0L};
    for (const DatabankEntry& e : databank()) {
        const Correlation& f = e.ideal_gas_cp;
        ASSERT_EQ(f.form, Form::exp_poly) << e.name;
        const auto cp = [&](L t) { return f.a + std::exp(f.b / t + f.c + f.d * t + f.e * t * t); };
        const Component comp = make_component(e);
        const bool own = comp.cp.fit == &f;
        const double lo = std::max(100.0, f.tmin), hi = std::min(1500.0, f.tmax);
        // Panels of 1 K outwards from 298.15 K, each way; every 7th panel end
        // and points 0.37 K into the next panel are checked.
        for (const int dir : {1, -1}) {
            L h = 0.0L, s = 0.0L;
            for (int k = 0;; ++k) {
                const double t0 = 298.15 + dir * k, t1 = 298.15 + dir * (k + 1);
                if (k % 7 == 0) {
                    for (const double t : {t0, t0 + dir * 0.37}) {
                        if (t < lo || t > hi) continue;
                        L ht = h, st = s;  // plus the piece from t0 to t
                        for (int i = 0; i < 5; ++i) {
                            const L x = t0 + (t - t0) * (1.0L + nodes[i]) / 2.0L;
                            ht += weights[i] * cp(x) * (t - t0) / 2.0L;
                            st += weights[i] * cp(x) / x * (t - t0) / 2.0L;
                        }
                        const double tol_h = 2e-15 * (std::fabs(static_cast<double>(ht)) + 1e5);
                        const double tol_s = 2e-15 * (std::fabs(static_cast<double>(st)) + 300.0);
                        const CpIntegrals got = integrate_cp(f, 298.15, t);
                        EXPECT_NEAR(got.enthalpy, static_cast<double>(ht), tol_h) << e.name << " " << t;
                        EXPECT_NEAR(got.entropy, static_cast<double>(st), tol_s) << e.name << " " << t;
                        if (!own) continue;
                        EXPECT_NEAR(ideal_gas_enthalpy(comp, t), static_cast<double>(ht), tol_h) << e.name << " " << t;
                        EXPECT_NEAR(ideal_gas_entropy(comp, t), static_cast<double>(st), tol_s) << e.name << " " << t;
                        const double dt = 1e-3;
                        const double slope = (ideal_gas_enthalpy(comp, t + dt) - ideal_gas_enthalpy(comp, t - dt)) / (2 * dt);
                        EXPECT_NEAR(slope, ideal_gas_cp(comp, t).value, 1e-8 * ideal_gas_cp(comp, t).value)
                            << e.name << " " << t;
                    }
                }
                if (std::min(t0, t1) < lo || std::max(t0, t1) > hi) break;
                for (int i = 0; i < 5; ++i) {
                    const L x = 298.15L + dir * (k + (1.0L + nodes[i]) / 2.0L);
                    h += dir * weights[i] * cp(x) / 2.0L;
                    s += dir * weights[i] * cp(x) / x / 2.0L;
                }
            }
        }
    }
}

TEST(ThermoDatabank, PengRobinsonVapourPressureOfPropane) {
    EXPECT_NEAR(pr_vapour_pressure(named("propane"), 300.0) / 1e6, 0.998, 0.005);
}

// Derivatives against central differences, inside the fitted ranges and in
// the extensions beyond them.
TEST(ThermoDatabank, DerivativesMatchCentralDifferences) {
    const Component comps[] = {named("water"), named("propane"), named("n-decane"),
                               named("hydrogen"), named("methanol"),
                               make_pseudo("CUT1", 450.0, 0.80)};
    for (const Component& c : comps) {
        for (double t : {150.0, 250.0, 330.0, 420.0, 0.9 * c.tc, 700.0, 1200.0, 1800.0}) {
            const double h = 1e-4 * t;
            const auto check = [&](const char* what, auto f) {
                const ValueSlope v = f(t);
                const double fd = (f(t + h).value - f(t - h).value) / (2 * h);
                EXPECT_NEAR(v.slope, fd, 1e-6 * std::max(std::fabs(fd), std::fabs(v.value) / t))
                    << c.name << " " << what << " at " << t;
            };
            check("ln Psat", [&](double x) { return log_vapour_pressure(c, x); });
            check("Cp", [&](double x) { return ideal_gas_cp(c, x); });
            check("H ideal gas", [&](double x) { return ValueSlope{ideal_gas_enthalpy(c, x), ideal_gas_cp(c, x).value}; });
            check("S ideal gas", [&](double x) { return ValueSlope{ideal_gas_entropy(c, x), ideal_gas_cp(c, x).value / x}; });
            check("V liquid", [&](double x) { return liquid_volume(c, x); });
            if (std::fabs(t - c.tc) > 0.05 * c.tc)
                check("dHvap", [&](double x) { return heat_of_vaporisation(c, x); });
        }
    }
}

TEST(ThermoPseudo, WorkedExamplesOfTheCorrelations) {
    // Light cut, Tb = 658 R, SG = 0.7365: Kesler-Lee Tc, Pc, omega; Riazi-Daubert (1987) M.
    PseudoConstants p = estimate_pseudo(658.0 / 1.8, 0.7365, 0.0);
    EXPECT_NEAR(p.tc, 544.98, 0.05);
    EXPECT_NEAR(p.pc / 1e5, 32.38, 0.01);
    EXPECT_NEAR(p.omega, 0.3067, 0.0005);
    EXPECT_NEAR(p.molar_mass, 97.05, 0.05);
    EXPECT_NEAR(p.watson_k, 11.81, 0.005);
    // Heavy cut on the Watson-factor branch of omega (Tb/Tc > 0.8).
    p = estimate_pseudo(700.0, 0.92, 0.0);
    EXPECT_NEAR(p.tc, 865.3, 0.1);
    EXPECT_NEAR(p.pc / 1e5, 11.89, 0.01);
    EXPECT_NEAR(p.omega, 1.003, 0.001);
    EXPECT_NEAR(p.molar_mass, 374.3, 0.2);
    // A given molar mass is kept.
    EXPECT_EQ(estimate_pseudo(450.0, 0.8, 150.0).molar_mass, 150.0);
}

TEST(ThermoPseudo, AlkaneDefinedByBoilingPointAndGravityBehavesLikeTheAlkane) {
    for (const char* name : {"n-octane", "n-decane"}) {
        const Component ref = named(name);
        const Component p = make_pseudo("CUT", ref.tb, ref.specific_gravity, ref.molar_mass);
        // The acentric factor is the Lee-Kesler one at Tb, so Psat(Tb) is 1 atm.
        EXPECT_NEAR(vapour_pressure(p, p.tb).value / 101325.0, 1.0, 1e-6) << name;
        EXPECT_NEAR(liquid_volume(p, kStandardTemperature).value / p.std_liquid_volume, 1.0, 1e-9);
        for (double t : {300.0, 400.0}) {
            EXPECT_NEAR(ideal_gas_cp(p, t).value / ideal_gas_cp(ref, t).value, 1.0, 0.03) << name << t;
            EXPECT_NEAR(vapour_pressure(p, t).value / vapour_pressure(ref, t).value, 1.0, 0.06) << name << t;
            EXPECT_NEAR(heat_of_vaporisation(p, t).value / heat_of_vaporisation(ref, t).value, 1.0, 0.05);
            EXPECT_NEAR(liquid_volume(p, t).value / liquid_volume(ref, t).value, 1.0, 0.03) << name << t;
            EXPECT_NEAR(liquid_viscosity(p, t) / liquid_viscosity(ref, t), 1.0, 0.1) << name << t;
            EXPECT_NEAR(vapour_viscosity(p, t) / vapour_viscosity(ref, t), 1.0, 0.1) << name << t;
            EXPECT_NEAR(surface_tension(p, t) / surface_tension(ref, t), 1.0, 0.1) << name << t;
        }
        EXPECT_NEAR(p.solubility_parameter / ref.solubility_parameter, 1.0, 0.05) << name;
    }
}

// The Kesler-Lee ideal-gas Cp of a fraction defined by an alkane's boiling
// point, gravity and molar mass, against the alkane's own fit, from room
// temperature to furnace temperatures; held beyond its range.
TEST(ThermoPseudo, IdealGasHeatCapacityFollowsTheAlkanes) {
    for (const char* name : {"n-hexane", "n-decane", "n-hexadecane"}) {
        const Component ref = named(name);
        const Component p = make_pseudo("CUT", ref.tb, ref.specific_gravity, ref.molar_mass);
        for (double t : {300.0, 450.0, 650.0, 800.0})
            EXPECT_NEAR(ideal_gas_cp(p, t).value / ideal_gas_cp(ref, t).value, 1.0, 0.04) << name << " " << t;
        const double h1 = ideal_gas_enthalpy(p, 700.0), h0 = ideal_gas_enthalpy(ref, 700.0);
        EXPECT_NEAR(h1 / h0, 1.0, 0.03) << name;
        EXPECT_GT(ideal_gas_cp(p, 100.0).value, 0.0) << name;
        EXPECT_GE(ideal_gas_cp(p, 2000.0).value, ideal_gas_cp(p, 900.0).value) << name;
    }
}

// The ideal-gas enthalpy of a polynomial Cp comes in closed form from
// coefficients worked out once; it must be the integral of the Cp to the bit
// wherever it is taken, and leave the temperatures it does not cover (outside
// the range, past the join of a continued fit) and the other forms to the
// integral.
TEST(ThermoPseudo, ClosedFormIdealGasEnthalpyIsTheIntegralToTheBit) {
    const Component cuts[] = {make_pseudo("C1", 330.0, 0.68), make_pseudo("C2", 520.0, 0.82),
                              make_pseudo("C3", 780.0, 0.93, 480.0)};
    const Component poly[] = {named("propane"), named("isobutane"), named("n-butane")};
    const double ts[] = {150.0, 254.9, 255.0, 298.15, 298.16, 310.7, 540.3, 921.0, 922.0, 999.9,
                         1000.0, 1000.1, 1450.0, 2500.0};
    for (const Component& c : cuts) {
        EXPECT_TRUE(c.polynomial_enthalpy.covers(400.0)) << c.id;
        for (double t : ts)
            EXPECT_EQ(ideal_gas_enthalpy(c, t), integrate_cp(c.pseudo_cp, 298.15, t, false).enthalpy)
                << c.id << " " << t;
    }
    for (const Component& c : poly) {
        EXPECT_FALSE(c.polynomial_enthalpy.covers(1000.1)) << c.name;  // the main fit's
        for (double t : ts)
            EXPECT_EQ(ideal_gas_enthalpy(c, t), integrate_cp(c.cp, 298.15, t, false).enthalpy)
                << c.name << " " << t;
    }
    for (const char* name : {"water", "n-pentane", "benzene"})
        EXPECT_FALSE(named(name).polynomial_enthalpy.covers(400.0)) << name;
}

TEST(ThermoPseudo, RejectsMeaninglessInput) {
    EXPECT_THROW(make_pseudo("BAD", 0.0, 0.8), std::invalid_argument);
    EXPECT_THROW(make_pseudo("BAD", 400.0, -1.0), std::invalid_argument);
}

}  // namespace
}  // namespace ducol::engine::thermo

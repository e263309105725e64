// The ideal and Peng-Robinson methods: fugacity coefficients, enthalpy
// departures and volumes with their temperature derivatives, and the
// free-water model.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "engine/thermo/methods.h"
#include "engine/thermo/peng_robinson.h"

namespace ducol::engine::thermo {
namespace {

struct Mixture {
    std::vector<Component> store;
    std::vector<const Component*> list;
    explicit Mixture(std::initializer_list<const char*> names) {
        for (const char* n : names) store.push_back(make_component(*find_in_databank(n)));
        store.push_back(make_pseudo("CUT", 480.0, 0.82));
        for (const Component& c : store) list.push_back(&c);
    }
};

PhaseResult evaluate_phase(Method m, bool liquid, const Mixture& mix, double t, double p,
                           const std::vector<double>& x) {
    PhaseRequest rq;
    rq.fugacity = rq.enthalpy = rq.volume = rq.derivatives = true;
    PhaseResult r;
    phase_properties(m, liquid, mix.list, t, p, x.data(), rq, r);
    return r;
}

struct PhaseCase { const char* what; Method method; bool liquid; double t; double p; };

class PhaseDerivatives : public ::testing::TestWithParam<PhaseCase> {};

// Every derivative against a central difference, and for the equation of state
// the exact relation sum x_i d ln phi_i / dT = -H_dep / (R T^2).
TEST_P(PhaseDerivatives, MatchCentralDifferences) {
    const PhaseCase& c = GetParam();
    const Mixture mix{"methane", "propane", "n-hexane", "benzene"};
    const std::vector<double> x = c.liquid ? std::vector<double>{0.02, 0.18, 0.4, 0.2, 0.2}
                                           : std::vector<double>{0.5, 0.3, 0.12, 0.05, 0.03};
    const PhaseResult r = evaluate_phase(c.method, c.liquid, mix, c.t, c.p, x);
    const double h = 1e-3;
    const PhaseResult up = evaluate_phase(c.method, c.liquid, mix, c.t + h, c.p, x);
    const PhaseResult dn = evaluate_phase(c.method, c.liquid, mix, c.t - h, c.p, x);
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double fd = (up.lnphi[i] - dn.lnphi[i]) / (2 * h);
        EXPECT_NEAR(r.dlnphi_dt[i], fd, 1e-6 * std::max(std::fabs(fd), 1e-3)) << c.what << " i=" << i;
        sum += x[i] * r.dlnphi_dt[i];
    }
    const double fdh = (up.h_dep - dn.h_dep) / (2 * h);
    EXPECT_NEAR(r.dh_dep_dt, fdh, 1e-6 * std::max(std::fabs(fdh), 1.0)) << c.what;
    const double fdv = (up.volume - dn.volume) / (2 * h);
    EXPECT_NEAR(r.dvolume_dt, fdv, 1e-6 * std::fabs(fdv)) << c.what;
    if (c.method == Method::peng_robinson) {
        EXPECT_NEAR(sum, -r.h_dep / (kGasConstant * c.t * c.t), 1e-9 * std::fabs(sum) + 1e-12) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Thermo, PhaseDerivatives, ::testing::Values(
    PhaseCase{"PR liquid", Method::peng_robinson, true, 330.0, 20e5},
    PhaseCase{"PR vapour", Method::peng_robinson, false, 380.0, 5e5},
    PhaseCase{"PR dense vapour", Method::peng_robinson, false, 420.0, 40e5},
    PhaseCase{"ideal liquid", Method::ideal, true, 330.0, 20e5},
    PhaseCase{"ideal vapour", Method::ideal, false, 380.0, 5e5}));

// A vapour of pentane and hexane at 10 bar far below its dew point: the cubic
// has one real root, liquid-like, and no extrema at 300 K, extrema from some
// 330 K, three real roots near 400 K. The vapour takes a pseudo-root of its
// own kind (the inflection point, then the local minimum), so liquid and
// vapour stay apart, with K-values away from 1 that change smoothly with T,
// and the derivatives follow the pseudo-root. Taking the liquid root for
// both phases gave every K-value 1 and a K-value model with no temperature
// dependence.
TEST(ThermoMethods, PengRobinsonVapourWithoutAVapourRootStaysAVapour) {
    const Mixture mix{"n-pentane", "n-hexane"};
    const std::vector<double> x{0.5, 0.5, 0.0};
    const double p = 10e5;
    auto phase = [&](bool liquid, double t) {
        PrPhase r;
        pr_phase(mix.list, t, p, x.data(), liquid, true, true, true, r);
        return r;
    };
    double zlast = 0.0, klast = 0.0;
    for (double t = 300.0; t <= 420.0; t += 0.5) {
        const PrPhase l = phase(true, t), v = phase(false, t);
        const double k_hexane = std::exp(l.lnphi[1] - v.lnphi[1]);
        EXPECT_GT(v.z, 4.0 * l.z) << t;
        EXPECT_LT(k_hexane, 0.9) << t;
        if (t > 300.0) {
            EXPECT_GT(v.z, zlast) << t;
            EXPECT_LT(v.z - zlast, 0.03) << t;  // square-root onsets where extrema and roots appear
            EXPECT_NEAR(k_hexane / klast, 1.0, 0.02) << t;
        }
        zlast = v.z;
        klast = k_hexane;
    }
    for (double t : {310.0, 360.0}) {
        const double h = 1e-3;
        const PrPhase r = phase(false, t), up = phase(false, t + h), dn = phase(false, t - h);
        EXPECT_NEAR(r.dz_dt, (up.z - dn.z) / (2 * h), 1e-7) << t;
        for (std::size_t i = 0; i < 2; ++i) {
            const double fd = (up.lnphi[i] - dn.lnphi[i]) / (2 * h);
            EXPECT_NEAR(r.dlnphi_dt[i], fd, 1e-6 * std::fabs(fd)) << t;
        }
        const double fdh = (up.h_dep - dn.h_dep) / (2 * h);
        EXPECT_NEAR(r.dh_dep_dt, fdh, 1e-6 * std::fabs(fdh)) << t;
    }
}

// The roots each phase takes from cubics laid out by their A and B (one
// component with a temperature-free a, at P = RT), the expected roots worked
// out to 17 digits apart from the code: a liquid takes the least root above
// B, a vapour the largest, whether the roots lie well apart, a pair of them
// close together or all three near the critical point; two roots below B
// leave the liquid the largest.
TEST(ThermoMethods, PengRobinsonPhasesTakeTheirRootsOfTheCubic) {
    struct Row {
        const char* what;
        double aa, bb, liquid, vapour, tol;
    };
    const Row rows[] = {
        {"three roots apart", 0.36, 0.05, 0.086451847374872675, 0.52442495902378402, 1e-12},
        {"two roots below B", 0.05, 0.5, 1.4856854384389988, 1.4856854384389988, 1e-12},
        {"upper pair 3e-3 apart", 0.36776418978372871, 0.05, 0.084094554542935592, 0.43429549833697144, 1e-11},
        {"upper pair 1e-4 apart", 0.36776582819740795, 0.05, 0.08409409554552183, 0.4330200901479936, 1e-10},
        {"upper pair 4e-7 apart", 0.36776583230357106, 0.05, 0.084094094395209266, 0.43295315421365169, 1e-8},
        {"lower pair 4e-3 apart", 0.31447989388651541, 0.05, 0.13775405301398904, 0.67040718973338883, 1e-11},
        {"lower pair 2e-4 apart", 0.31445530338088413, 0.05, 0.13966718284639223, 0.6704613708319634, 1e-10},
        {"lower pair 2e-8 apart", 0.31445524171622898, 0.05, 0.13976923640923611, 0.67046150668388012, 1e-6},
        {"near the critical point", 0.45684, 0.0777, 0.29234464746105468, 0.32182471959627492, 1e-10},
    };
    const double t = 300.0, rt = kGasConstant * t;
    for (const Row& row : rows) {
        Component c;
        c.pr_sqrt_ac = std::sqrt(row.aa * rt);  // A = a P / (RT)^2 = a / RT
        c.pr_b = row.bb;                         // B = b P / RT = b
        c.sqrt_tc = 1.0;
        const Component* list[] = {&c};
        const double x[] = {1.0};
        PrPhase liquid, vapour, stable;
        pr_phase(list, t, rt, x, true, false, false, false, liquid);
        pr_phase(list, t, rt, x, false, false, false, false, vapour);
        pr_stable_phase(list, t, rt, x, stable);
        EXPECT_NEAR(liquid.z, row.liquid, row.tol) << row.what;
        EXPECT_NEAR(vapour.z, row.vapour, row.tol) << row.what;
        EXPECT_FALSE(liquid.pseudo) << row.what;
        EXPECT_FALSE(vapour.pseudo) << row.what;
        EXPECT_EQ(stable.z, stable.liquid ? liquid.z : vapour.z) << row.what;
    }
}

// A phase from the terms at T formed once is the phase formed afresh, to the
// bit, in every result and derivative, for each kind of phase and after the
// same terms are formed again for another temperature and a shorter list.
TEST(ThermoMethods, PengRobinsonPhaseFromTermsFormedOnceIsTheFreshOne) {
    const Mixture mix{"methane", "propane", "n-hexane", "benzene"};
    const auto expect_same = [](const PrPhase& a, const PrPhase& b, const char* what) {
        EXPECT_EQ(a.z, b.z) << what;
        EXPECT_EQ(a.dz_dt, b.dz_dt) << what;
        EXPECT_EQ(a.h_dep, b.h_dep) << what;
        EXPECT_EQ(a.dh_dep_dt, b.dh_dep_dt) << what;
        EXPECT_EQ(a.lnphi, b.lnphi) << what;
        EXPECT_EQ(a.dlnphi_dt, b.dlnphi_dt) << what;
        EXPECT_EQ(a.liquid, b.liquid) << what;
    };
    PrTemperature at;
    struct State { std::vector<double> x; double t, p; };
    for (const State& st : {State{{0.3, 0.25, 0.2, 0.15, 0.1}, 330.0, 20e5}, State{{0.6, 0.4}, 250.0, 40e5}}) {
        const std::span<const Component* const> list(mix.list.data(), st.x.size());
        const double* const x = st.x.data();
        pr_temperature(list, st.t, at);
        for (const bool liquid : {true, false}) {
            PrPhase fresh, kept;
            pr_phase(list, st.t, st.p, x, liquid, true, true, true, fresh);
            pr_phase(list, at, st.p, x, liquid, true, true, true, kept);
            expect_same(fresh, kept, liquid ? "liquid" : "vapour");
        }
        PrPhase fresh, kept;
        pr_stable_phase(list, st.t, st.p, x, fresh);
        pr_stable_phase(list, at, st.p, x, kept);
        expect_same(fresh, kept, "stable");
    }
    // Terms formed for a shorter list are refused, not read past their end.
    PrPhase out;
    const double x[5] = {0.2, 0.2, 0.2, 0.2, 0.2};
    EXPECT_THROW(pr_phase(mix.list, at, 20e5, x, true, true, false, false, out), std::logic_error);
}

TEST(ThermoMethods, IdealLiquidIsRaoultsLaw) {
    const Mixture mix{"propane", "n-hexane"};
    const std::vector<double> x{0.3, 0.5, 0.2};
    const PhaseResult r = evaluate_phase(Method::ideal, true, mix, 320.0, 3e5, x);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(std::exp(r.lnphi[i]), vapour_pressure(*mix.list[i], 320.0).value / 3e5, 1e-12);
    EXPECT_NEAR(r.h_dep, -(0.3 * heat_of_vaporisation(*mix.list[0], 320.0).value +
                           0.5 * heat_of_vaporisation(*mix.list[1], 320.0).value +
                           0.2 * heat_of_vaporisation(*mix.list[2], 320.0).value), 1e-6);
}

TEST(ThermoMethods, PengRobinsonDepartureOfPureLiquidIsAboutTheHeatOfVaporisation) {
    const Mixture mix{"n-hexane"};
    const std::vector<double> x{1.0, 0.0};
    const double t = 300.0, p = pr_vapour_pressure(*mix.list[0], t);
    const double hl = evaluate_phase(Method::peng_robinson, true, mix, t, p, x).h_dep;
    const double hv = evaluate_phase(Method::peng_robinson, false, mix, t, p, x).h_dep;
    EXPECT_NEAR((hv - hl) / heat_of_vaporisation(*mix.list[0], t).value, 1.0, 0.03);
    EXPECT_LT(std::fabs(hv), 0.02 * (hv - hl));   // a low-pressure vapour is nearly ideal
}

TEST(ThermoMethods, WaterSolubilityInHydrocarbons) {
    const Mixture mix{"water", "n-hexane", "benzene"};
    const Component& water = *mix.list[0];
    // Published solubilities at 25 C: about 4.5e-4 in n-hexane, 2.7e-3 in
    // benzene; regular-solution theory comes within a factor of 1.5.
    const std::vector<double> hexane{0.0, 1.0, 0.0, 0.0}, benzene{0.0, 0.0, 1.0, 0.0};
    EXPECT_NEAR(std::log(water_solubility(mix.list, hexane.data(), 298.15, water).value / 4.5e-4), 0.0, std::log(1.5));
    EXPECT_NEAR(std::log(water_solubility(mix.list, benzene.data(), 298.15, water).value / 2.7e-3), 0.0, std::log(1.5));
    // It rises with temperature, is positive and has a consistent derivative;
    // dissolved water itself does not change it.
    const std::vector<double> wet{0.3, 0.7, 0.0, 0.0};
    const ValueSlope s = water_solubility(mix.list, wet.data(), 350.0, water);
    EXPECT_EQ(s.value, water_solubility(mix.list, hexane.data(), 350.0, water).value);
    const double fd = (water_solubility(mix.list, wet.data(), 350.001, water).value -
                       water_solubility(mix.list, wet.data(), 349.999, water).value) / 0.002;
    EXPECT_GT(s.value, 0.0);
    EXPECT_NEAR(s.slope, fd, 1e-6 * fd);
    EXPECT_NEAR(water_k_over_water(water, 373.15, 101325.0).value, 1.0, 0.002);
}

}  // namespace
}  // namespace ducol::engine::thermo

// The property services' entries: argument positions, requests, result cells,
// status, and the words each call may and may not touch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "services/pp.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using test::EngineTest;
using I = std::int64_t;

constexpr double kSentinel = -12345.678;

class ThermoEntries : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"methane", "propane", "n-hexane", "water",
                                       engine::ThermoComponent::pseudo("CUT450", 450.0, 0.80)});
    }
    const I idx[4] = {1, 2, 3, 5};              // the hydrocarbons
    const double x[4] = {0.05, 0.25, 0.4, 0.3};  // a liquid
    const double y[4] = {0.6, 0.3, 0.08, 0.02};  // a vapour
    I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const I n = 4, zero = 0, one = 1, three = 3;
};

TEST_F(ThermoEntries, SetUpFillsTheDataArea) {
    EXPECT_EQ(component_count(), 5);
    EXPECT_EQ(component_id(3), "NC6     ");
    EXPECT_EQ(component_id(5), "CUT450  ");
    EXPECT_NEAR(molar_mass(4), 18.01528, 1e-12);
    EXPECT_NEAR(std_liquid_volume(3), 86.17536 / (0.662664 * 999.016), 1e-12);
    EXPECT_NEAR(plex_real(DMS_IPOFF1.api_gravity + 3), 141.5 / 0.662664 - 131.5, 1e-9);
    EXPECT_GT(molar_mass(5), 100.0);
    EXPECT_NEAR(PPUTL_AVEMW(n, idx, x), 0.05 * 16.04246 + 0.25 * 44.09562 + 0.4 * 86.17536 + 0.3 * molar_mass(5), 1e-9);
    EXPECT_NEAR(PPUTL_AVEVL(n, idx, x), 0.05 * std_liquid_volume(1) + 0.25 * std_liquid_volume(2) +
                                            0.4 * std_liquid_volume(3) + 0.3 * std_liquid_volume(5), 1e-12);
    const I bad[1] = {9};
    const double w[1] = {1.0};
    EXPECT_EQ(PPUTL_AVEMW(one, bad, w), rmiss());
    EXPECT_NEAR(PPUTL_PPGLOB.gas_constant, 8314.462618, 1e-9);
    EXPECT_THROW(engine::set_thermo_components({"kryptonite"}), std::invalid_argument);
    EXPECT_THROW(engine::set_thermo_components({engine::ThermoComponent("water").with_id("TOO-LONG-ID")}),
                 std::invalid_argument);
    engine::set_thermo_components({engine::ThermoComponent("NC6").with_id("HEXANE")});
    EXPECT_EQ(component_id(1), "HEXANE  ");
}

TEST_F(ThermoEntries, IdealGasEnthalpiesWriteOnlyWhatIsRequested) {
    for (I request : {I{1}, I{2}, I{3}}) {
        double scratch = kSentinel, h[4], dh[4], status_word = 0;
        std::fill(h, h + 4, kSentinel);
        std::fill(dh, dh + 4, kSentinel);
        I status = -1;
        const double t = 400.0;
        PPBASE_IDLGAS(t, scratch, n, idx, zero, zero, request, zero, zero, zero, zero, zero, h,
                      scratch, scratch, dh, scratch, scratch, scratch, scratch, scratch, scratch,
                      scratch, scratch, status);
        (void)status_word;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(scratch, kSentinel) << "the scratch word is not a result";
        EXPECT_EQ(h[0] != kSentinel, request != 2);
        EXPECT_EQ(dh[0] != kSentinel, request != 1);
        if (request == 3) {
            double hu[4], hd[4];
            I st;
            PPBASE_IDLGAS(t + 0.01, scratch, n, idx, zero, zero, one, zero, zero, zero, zero, zero, hu,
                          scratch, scratch, dh, scratch, scratch, scratch, scratch, scratch, scratch,
                          scratch, scratch, st);
            PPBASE_IDLGAS(t - 0.01, scratch, n, idx, zero, zero, one, zero, zero, zero, zero, zero, hd,
                          scratch, scratch, dh, scratch, scratch, scratch, scratch, scratch, scratch,
                          scratch, scratch, st);
            PPBASE_IDLGAS(t, scratch, n, idx, zero, zero, three, zero, zero, zero, zero, zero, h,
                          scratch, scratch, dh, scratch, scratch, scratch, scratch, scratch, scratch,
                          scratch, scratch, st);
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(dh[i], (hu[i] - hd[i]) / 0.02, 1e-6 * dh[i]);
        }
    }
}

TEST_F(ThermoEntries, EnthalpyMonitorsFillTheResultCells) {
    for (bool liquid : {true, false}) {
        PPBASE_SPLIQ = PPBASE_SPVAP = PPMON_IGMX = {rmiss(), rmiss()};
        double h = 0, dh = kSentinel;
        I status = -1;
        const double* z = liquid ? x : y;
        (liquid ? PPMON_ENTHL : PPMON_ENTHV)(320.0, 8e5, z, n, idx, opts, zero, zero, one, h, dh, status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(dh, kSentinel) << "request 1 asks for no derivative";
        const PpResultCell& dep = liquid ? PPBASE_SPLIQ : PPBASE_SPVAP;
        const PpResultCell& mix = liquid ? PPBASE_MPLIQ : PPBASE_MPVAP;
        EXPECT_EQ(dep.derivative, rmiss());
        EXPECT_NEAR(mix.value, h, 1e-6);
        EXPECT_NEAR(PPMON_IGMX.value + dep.value, h, 1e-6);
        EXPECT_EQ(liquid, dep.value < -1e6);   // a liquid lies well below its ideal gas

        double hu, hd, unused;
        (liquid ? PPMON_ENTHL : PPMON_ENTHV)(320.01, 8e5, z, n, idx, opts, zero, zero, one, hu, unused, status);
        (liquid ? PPMON_ENTHL : PPMON_ENTHV)(319.99, 8e5, z, n, idx, opts, zero, zero, one, hd, unused, status);
        (liquid ? PPMON_ENTHL : PPMON_ENTHV)(320.0, 8e5, z, n, idx, opts, zero, zero, three, h, dh, status);
        EXPECT_NEAR(dh, (hu - hd) / 0.02, 1e-6 * dh);
        EXPECT_NEAR(mix.derivative, dh, 1e-9 * dh);
        EXPECT_NEAR(PPMON_IGMX.derivative + dep.derivative, dh, 1e-6 * dh);
    }
}

// The five properties of the mixture monitors; every unrequested slot points
// at one word that must keep its value.
TEST_F(ThermoEntries, MixtureMonitorsReturnEachRequestedPropertyInItsSlot) {
    for (bool liquid : {true, false}) {
        double spare = kSentinel;
        double phi[4], dphi[4], v[5], d[5];
        I status = -1;
        const double t = 330.0, p = 6e5;
        const auto call = [&](I r1, I r2, I r3, I r4, I r5, double* s1, double* s2, double* s3,
                              double* s4, double* s5, double* e1, double* e2, double* e3, double* e4,
                              double* e5, double tt) {
            if (liquid) {
                const double other = kSentinel;   // one word: the monitor must not read a vector here
                PPMON_LMTHMY(tt, p, x, &other, n, idx, opts, zero, zero, r1, r2, r3, r4, r5, s1, s2,
                             s3, s4, s5, e1, e2, e3, e4, e5, status);
            } else {
                PPMON_VMTHRM(tt, p, y, n, idx, opts, zero, zero, r1, r2, r3, r4, r5, s1, s2, s3, s4,
                             s5, e1, e2, e3, e4, e5, status);
            }
        };
        // Enthalpy and entropy only, values only: nothing else is written.
        call(0, 1, 1, 0, 0, &spare, &v[1], &v[2], &spare, &spare, &spare, &spare, &spare, &spare, &spare, t);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(spare, kSentinel);
        // All five with derivatives, checked against differences in T.
        call(3, 3, 3, 3, 3, phi, &v[1], &v[2], &v[3], &v[4], dphi, &d[1], &d[2], &d[3], &d[4], t);
        double phiu[4], phid[4], vu[5], vd[5], junk[10];
        call(1, 1, 1, 1, 1, phiu, &vu[1], &vu[2], &vu[3], &vu[4], junk, junk, junk, junk, junk, t + 0.01);
        call(1, 1, 1, 1, 1, phid, &vd[1], &vd[2], &vd[3], &vd[4], junk, junk, junk, junk, junk, t - 0.01);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(dphi[i], (phiu[i] - phid[i]) / 0.02, 1e-6 * std::fabs(dphi[i]) + 1e-12);
        for (int k = 1; k <= 4; ++k) EXPECT_NEAR(d[k], (vu[k] - vd[k]) / 0.02, 1e-6 * std::fabs(d[k]) + 1e-12) << k;
        EXPECT_NEAR(d[2], d[1] / t, 1e-6 * d[2]) << "dS/dT = Cp/T";
        EXPECT_NEAR(v[3], v[1] - t * v[2], 1e-6 * std::fabs(v[3]));
        EXPECT_NEAR(d[3], -v[2], 1e-6 * std::fabs(v[2])) << "dG/dT = -S";
        double h, dh;
        (liquid ? PPMON_ENTHL : PPMON_ENTHV)(t, p, liquid ? x : y, n, idx, opts, zero, zero, three, h, dh, status);
        EXPECT_NEAR(v[1], h, 1e-6);
    }
}

// A mixture enthalpy asked right after another at the same temperature
// shares the components' ideal-gas terms with it. It must equal the same
// call made fresh (after one at another temperature), whatever the call
// before had: other fractions, some of them 0, another order of the
// components, or another component table.
TEST_F(ThermoEntries, MixtureEnthalpyAfterAnotherAtTheSameTemperatureIsTheFreshOne) {
    const double t = 345.0, p = 4e5;
    const auto enthalpy = [&](bool liquid, const I* list, const double* z, double tt) {
        double h = 0, dh = 0;
        I status = -1;
        (liquid ? PPMON_ENTHL : PPMON_ENTHV)(tt, p, z, n, list, opts, zero, zero, three, h, dh, status);
        EXPECT_EQ(status, 0);
        return std::pair{h, dh};
    };
    // After a call at another temperature that forms every component's terms.
    const auto fresh = [&](bool liquid, const I* list, const double* z) {
        enthalpy(liquid, list, y, t + 1.0);
        return enthalpy(liquid, list, z, t);
    };
    const I reordered[4] = {5, 3, 2, 1};
    const double light[4] = {0.5, 0.5, 0.0, 0.0};  // no n-hexane, no cut
    struct Before {
        const char* what;
        const I* list;
        const double* z;
    };
    for (const Before& b : {Before{"the vapour of the same components", idx, y},
                            Before{"components of no fraction", idx, light},
                            Before{"the components in another order", reordered, y}}) {
        const auto expected = fresh(true, idx, x);
        fresh(false, b.list, b.z);
        EXPECT_EQ(enthalpy(true, idx, x, t), expected) << b.what;
        // The ideal-gas part against the components' own enthalpies.
        double hig[4], scratch = 0;
        I status = -1;
        PPBASE_IDLGAS(t, scratch, n, idx, zero, zero, one, zero, zero, zero, zero, zero, hig, scratch,
                      scratch, &scratch, scratch, scratch, scratch, scratch, scratch, scratch,
                      scratch, scratch, status);
        const double sum = x[0] * hig[0] + x[1] * hig[1] + x[2] * hig[2] + x[3] * hig[3];
        EXPECT_NEAR(PPMON_IGMX.value, sum, 1e-12 * std::fabs(sum)) << b.what;
    }

    // Tables set anew, the old one dropped each time: a table may lie where
    // an earlier one did.
    const auto set_light = [] {
        engine::set_thermo_components({"methane", "propane", "n-hexane", "water",
                                       engine::ThermoComponent::pseudo("CUT450", 450.0, 0.80)});
    };
    const auto set_heavy = [] {
        engine::set_thermo_components({"ethane", "n-butane", "n-heptane", "water",
                                       engine::ThermoComponent::pseudo("CUT520", 520.0, 0.84)});
    };
    set_heavy();
    const auto heavy = fresh(false, idx, y);
    for (int round = 0; round < 4; ++round) {
        set_light();
        const auto light_h = enthalpy(false, idx, y, t);
        set_heavy();
        set_heavy();
        EXPECT_EQ(enthalpy(false, idx, y, t), heavy) << round;
        EXPECT_NE(light_h, heavy);
    }
}

TEST_F(ThermoEntries, KValuesAreTheRatioOfTheFugacityCoefficientsAndTheMethodWordChoosesThem) {
    double k[4], dk[4], phil[4], phiv[4], junk[10];
    I status;
    PPMON_KVL(330.0, 6e5, x, y, n, idx, opts, zero, three, k, dk, status);
    PPMON_LMTHMY(330.0, 6e5, x, y, n, idx, opts, zero, zero, one, zero, zero, zero, zero, phil, junk,
                 junk, junk, junk, junk, junk, junk, junk, junk, status);
    PPMON_VMTHRM(330.0, 6e5, y, n, idx, opts, zero, zero, one, zero, zero, zero, zero, phiv, junk, junk,
                 junk, junk, junk, junk, junk, junk, junk, status);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(k[i], phil[i] / phiv[i], 1e-12 * k[i]);
    double fug[4];
    PPMON_FUGLY(330.0, 6e5, x, x, n, idx, opts, zero, one, fug, junk[0], status);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(fug[i], phil[i]);
    EXPECT_GT(k[0], 10.0);
    EXPECT_LT(k[3], 0.1);

    opts[0] = engine::kMethodIdeal;   // Raoult: K independent of the compositions
    double ki[4];
    PPMON_KVL(330.0, 6e5, x, y, n, idx, opts, zero, one, ki, dk, status);
    double kz[4];
    PPMON_KVL(330.0, 6e5, y, x, n, idx, opts, zero, one, kz, dk, status);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ki[i], kz[i]);
    EXPECT_NE(ki[1], k[1]);

    opts[0] = 7;   // no such method
    std::fill(ki, ki + 4, kSentinel);
    PPMON_KVL(330.0, 6e5, x, y, n, idx, opts, zero, one, ki, dk, status);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(ki[0], kSentinel);
}

TEST_F(ThermoEntries, BadInputGivesStatusOneAndNoResults) {
    double k[4] = {kSentinel, kSentinel, kSentinel, kSentinel}, dk[4];
    I status = 0;
    const I out_of_range[4] = {1, 2, 3, 6};
    PPMON_KVL(330.0, 6e5, x, y, n, out_of_range, opts, zero, one, k, dk, status);
    EXPECT_EQ(status, 1);
    const double negative[4] = {0.5, -0.2, 0.4, 0.3};
    PPMON_KVL(330.0, 6e5, negative, y, n, idx, opts, zero, one, k, dk, status);
    EXPECT_EQ(status, 1);
    PPMON_KVL(330.0, -1.0, x, y, n, idx, opts, zero, one, k, dk, status);
    EXPECT_EQ(status, 1);
    PPMON_KVL(330.0, 6e5, x, y, zero, idx, opts, zero, one, k, dk, status);
    EXPECT_EQ(status, 1);
    const I four = 4;
    PPMON_KVL(330.0, 6e5, x, y, n, idx, opts, zero, four, k, dk, status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(k[0], kSentinel);
    // The ideal-gas enthalpies: a bad index anywhere in the list, an empty
    // list, an unknown request or a temperature of 0 writes nothing.
    const I index_zero[4] = {1, 0, 2, 3};
    const struct {
        double t;
        I count, request;
        const I* list;
    } bad_idlgas[] = {{330.0, n, one, out_of_range}, {330.0, n, 3, index_zero},
                      {330.0, zero, one, idx}, {330.0, n, four, idx}, {0.0, n, one, idx}};
    for (const auto& c : bad_idlgas) {
        double hig[4] = {kSentinel, kSentinel, kSentinel, kSentinel}, dhig[4], spare = 0.0;
        std::fill(dhig, dhig + 4, kSentinel);
        status = 0;
        PPBASE_IDLGAS(c.t, spare, c.count, c.list, zero, zero, c.request, zero, zero, zero, zero,
                      zero, hig, spare, spare, dhig, spare, spare, spare, spare, spare, spare,
                      spare, spare, status);
        EXPECT_EQ(status, 1) << "t " << c.t << " count " << c.count << " request " << c.request;
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(hig[i] == kSentinel && dhig[i] == kSentinel);
    }
    // Solids are not in the databank.
    double h = 0, words[13];
    std::fill(words, words + 13, kSentinel);
    PPMON_ENTHS(300.0, 1e5, x, n, idx, opts, zero, zero, one, h, words[0], status);
    EXPECT_EQ(h, rmiss());
    EXPECT_EQ(status, 1);
    const I two = 2;
    PPMON_ENTHMS(300.0, 1e5, two, &words[3], &words[4], &words[5], &words[6], &words[7], &words[8],
                 &words[9], &words[10], &words[11], &words[12], opts, zero, zero, status);
    EXPECT_EQ(words[6], rmiss());
    EXPECT_EQ(words[11], kSentinel);
    PPMON_ENTHMS(300.0, 1e5, zero, &words[3], &words[4], &words[5], &words[6], &words[7], &words[8],
                 &words[9], &words[10], &words[11], &words[12], opts, zero, zero, status);
    EXPECT_EQ(words[11], rmiss());
}

TEST_F(ThermoEntries, WaterMonitorGivesAPositiveSolubilityAndConsistentKValues) {
    double cell[12];
    std::fill(cell, cell + 12, kSentinel);
    double &phil = cell[0], &kw = cell[1], &korg = cell[2], &s = cell[3], &dphil = cell[4],
           &dkw = cell[5], &dkorg = cell[6], &ds = cell[7], &phiv = cell[8], &dphiv = cell[9];
    const double dummy = kSentinel;
    I status;
    // The solubility alone (how the free-water split asks).
    PPMON_WATMON(350.0, 2e5, x, n, idx, opts, zero, zero, zero, zero, zero, one, dummy, phil, kw,
                 korg, s, dummy, dphil, dkw, dkorg, ds, phiv, dphiv, status);
    EXPECT_EQ(status, 0);
    EXPECT_GT(s, 0.0);
    EXPECT_LT(s, 0.05);
    for (double* c : {&phil, &kw, &korg, &dphil, &dkw, &dkorg, &ds, &phiv, &dphiv}) EXPECT_EQ(*c, kSentinel);
    // Everything with derivatives.
    PPMON_WATMON(350.0, 2e5, x, n, idx, opts, zero, zero, three, three, three, three, dummy, phil,
                 kw, korg, s, dummy, dphil, dkw, dkorg, ds, phiv, dphiv, status);
    EXPECT_NEAR(korg, kw / s, 1e-12 * korg);
    EXPECT_NEAR(phil / phiv, korg, 1e-12 * korg);
    double su, sd, ku, kd, junk = 0;
    PPMON_WATMON(350.01, 2e5, x, n, idx, opts, zero, zero, zero, one, zero, one, dummy, junk, ku,
                 junk, su, dummy, junk, junk, junk, junk, junk, junk, status);
    PPMON_WATMON(349.99, 2e5, x, n, idx, opts, zero, zero, zero, one, zero, one, dummy, junk, kd,
                 junk, sd, dummy, junk, junk, junk, junk, junk, junk, status);
    EXPECT_NEAR(ds, (su - sd) / 0.02, 1e-6 * ds);
    EXPECT_NEAR(dkw, (ku - kd) / 0.02, 1e-6 * dkw);
    EXPECT_NEAR(kw, 41.68e3 / 2e5, 0.02 * kw);   // water's vapour pressure at 350 K is 41.7 kPa
}

TEST_F(ThermoEntries, TransportPropertiesOfPureComponents) {
    const I water[1] = {4};
    const double pure[1] = {1.0};
    double v, dv, mu, sigma;
    I status;
    PPMON_VOLL(298.15, 1e5, pure, one, water, opts, zero, one, v, dv, status);
    EXPECT_NEAR(18.01528 / v, 997.0, 2.0);                 // kg/m3
    PPMON_VISCL(298.15, 1e5, pure, one, water, opts, zero, mu, status);
    EXPECT_NEAR(mu, 0.89e-3, 0.02e-3);
    PPSTUB_SRFAPC.surface_tension_call = 1;
    PPMON_SRFTNY(298.15, 1e5, pure, pure, one, water, opts, zero, sigma, status);
    EXPECT_NEAR(sigma, 0.072, 0.001);
    PPMON_VOLV(400.0, 1e5, pure, one, water, opts, zero, one, v, dv, status);
    EXPECT_NEAR(v * 1e5 / (8314.462618 * 400.0), 0.99, 0.01);   // a nearly ideal vapour
    PPMON_VISCV(400.0, 1e5, pure, one, water, opts, zero, mu, status);
    EXPECT_NEAR(mu, 13.2e-6, 0.7e-6);
    EXPECT_EQ(status, 0);
}

TEST_F(ThermoEntries, DiffusivitiesAndMixingRules) {
    engine::set_thermo_components({"nitrogen", "oxygen", "water", "methanol"});
    const I air[2] = {1, 2}, aq[2] = {3, 4};
    const double z_air[2] = {0.79, 0.21}, z_aq[2] = {0.999, 0.001};
    const I two = 2;
    double d[2], mu;
    I status;
    // Oxygen in nitrogen at 293 K and 1 atm: about 0.20 cm2/s.
    PPMON_DIFCOV(293.15, 101325.0, z_air, two, air, opts, zero, d, status);
    EXPECT_NEAR(d[1], 0.20e-4, 0.03e-4);
    // Methanol at infinite dilution in water at 298 K: about 1.6e-9 m2/s.
    PPMON_DIFCOL(298.15, 101325.0, z_aq, two, aq, opts, zero, d, status);
    EXPECT_NEAR(d[1], 1.6e-9, 0.3e-9);
    // Air viscosity at 300 K: 18.5 micro Pa.s.
    PPMON_VISCV(300.0, 101325.0, z_air, two, air, opts, zero, mu, status);
    EXPECT_NEAR(mu, 18.5e-6, 0.5e-6);
    EXPECT_EQ(status, 0);
}


// The test hooks: a closed-form K-value model and a zero K-value in every
// entry that gives K-values or fugacity coefficients, the enthalpy result
// cells switched off, the call counts, and a reset that ends them all.
TEST_F(ThermoEntries, TestHooksActOnTheirEntriesOnlyUntilReset) {
    const double t = 330.0, p = 6e5;
    const std::vector<std::pair<double, double>> ab = {
        {9.0, -2000.0}, {8.0, -3000.0}, {7.0, -4000.0}, {6.0, -5000.0}, {5.0, -4500.0}};
    double h_before = 0, h_after = 0, junk[10];
    I status = -1;
    PPMON_ENTHL(t, p, x, n, idx, opts, zero, zero, one, h_before, junk[0], status);
    EXPECT_THROW(engine::set_k_value_model({{1.0, 2.0}}), std::invalid_argument);
    EXPECT_THROW(engine::set_zero_k_component(6), std::invalid_argument);
    engine::set_k_value_model(ab);
    engine::set_zero_k_component(3);
    engine::reset_property_call_counts();

    double k[4], dk[4], phil[4], dphil[4], phiv[4], dphiv[4], fug[4];
    PPMON_KVL(t, p, x, y, n, idx, opts, zero, three, k, dk, status);
    PPMON_LMTHMY(t, p, x, y, n, idx, opts, zero, zero, three, zero, zero, zero, zero, phil, junk,
                 junk, junk, junk, dphil, junk, junk, junk, junk, status);
    PPMON_VMTHRM(t, p, y, n, idx, opts, zero, zero, three, zero, zero, zero, zero, phiv, junk, junk,
                 junk, junk, dphiv, junk, junk, junk, junk, status);
    PPMON_FUGLY(t, p, x, x, n, idx, opts, zero, one, fug, junk[0], status);
    for (int i = 0; i < 4; ++i) {
        const auto [a, b] = ab[static_cast<std::size_t>(idx[i] - 1)];
        const double kk = idx[i] == 3 ? 0.0 : std::exp(a + b / t);
        const double dkk = -b / (t * t) * kk;
        EXPECT_NEAR(k[i], kk, 1e-14 * kk) << i;
        EXPECT_NEAR(dk[i], dkk, 1e-14 * std::fabs(dkk)) << i;
        EXPECT_NEAR(phil[i], kk, 1e-14 * kk) << i;
        EXPECT_NEAR(dphil[i], dkk, 1e-14 * std::fabs(dkk)) << i;
        EXPECT_EQ(fug[i], phil[i]) << i;
        EXPECT_EQ(phiv[i], 1.0) << i;
        EXPECT_EQ(dphiv[i], 0.0) << i;
    }
    EXPECT_EQ(k[2], 0.0) << "the zero K-value is exact";
    PPMON_ENTHL(t, p, x, n, idx, opts, zero, zero, one, h_after, junk[0], status);
    EXPECT_EQ(h_after, h_before) << "enthalpies keep the method's values";

    // Result cells switched off keep what they held.
    engine::set_enthalpy_cells({.departure = false, .mixture = true, .ideal_gas = false});
    PPBASE_SPLIQ = PPBASE_MPLIQ = PPMON_IGMX = {rmiss(), rmiss()};
    PPMON_ENTHL(t, p, x, n, idx, opts, zero, zero, three, h_after, junk[0], status);
    EXPECT_EQ(PPBASE_SPLIQ.value, rmiss());
    EXPECT_EQ(PPBASE_SPLIQ.derivative, rmiss());
    EXPECT_EQ(PPMON_IGMX.value, rmiss());
    EXPECT_EQ(PPBASE_MPLIQ.value, h_after);
    EXPECT_EQ(PPBASE_MPLIQ.derivative, junk[0]);

    EXPECT_EQ(engine::property_call_count("PPMON_KVL"), 1);
    EXPECT_EQ(engine::property_call_count("PPMON_ENTHL"), 2);
    EXPECT_EQ(engine::property_call_count("PPMON_ENTHV"), 0);
    EXPECT_EQ(engine::property_call_count("FLSH_XFLASH"), 0);
    EXPECT_THROW(engine::property_call_count("PPMON_NONE"), std::invalid_argument);

    engine::reset();
    engine::set_thermo_components({"methane", "propane", "n-hexane", "water",
                                   engine::ThermoComponent::pseudo("CUT450", 450.0, 0.80)});
    EXPECT_EQ(engine::property_call_count("PPMON_ENTHL"), 0);
    PPMON_KVL(t, p, x, y, n, idx, opts, zero, one, k, dk, status);
    EXPECT_GT(k[2], 0.0);
    EXPECT_GT(std::fabs(k[0] - std::exp(9.0 - 2000.0 / t)), 0.1) << "the model is off";
    PPBASE_SPLIQ.value = rmiss();
    PPMON_ENTHL(t, p, x, n, idx, opts, zero, zero, one, h_after, junk[0], status);
    EXPECT_NE(PPBASE_SPLIQ.value, rmiss()) << "the cells are filled again";
}

}  // namespace
}  // namespace ducol

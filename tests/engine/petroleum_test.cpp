// The stand-in's petroleum-property and user-property services against
// published values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "services/pp.h"
#include "services/petro.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using V = std::vector<double>;
constexpr double kR = engine::kRmiss;

double rankine_f(double kelvin) { return 1.8 * kelvin - 459.67; }
double kelvin_of_f(double f) { return (f + 459.67) / 1.8; }

class Petroleum : public test::EngineTest {
protected:
    I iwork[4] = {};
    double rwork[4] = {};
    I uu[4] = {};

    double curve(I n, const V& z, const std::vector<I>& idx, I code, double pct) {
        double t = 0.0, work[8] = {};
        PPSTUB_DSTCNV(n, z.data(), idx.data(), uu, 1, &pct, 0, work, 1, code, iwork, rwork, &t);
        return t;
    }
};

// Riazi-Daubert (1986) worked example: D86 129.2 F at 10 % and 214.7 F at
// 50 % go with TBP 92 F and 214.9 F. A flat TBP curve at those temperatures
// must give back the D86 points.
TEST_F(Petroleum, D86FromTbpMatchesThePublishedConversion) {
    for (const auto& [tbp_f, d86_f, pct] : {std::tuple{92.0, 129.2, 10.0}, {214.9, 214.7, 50.0}}) {
        engine::set_thermo_components({engine::ThermoComponent::pseudo("CUT", kelvin_of_f(tbp_f), 0.75)});
        EXPECT_NEAR(rankine_f(curve(1, {1.0}, {1}, 2, pct)), d86_f, 0.1) << pct;
    }
}

// Equal volumes of two cuts: their boiling points stand at 25 and 75 % of the
// TBP curve, joined by a straight line and flat beyond.
TEST_F(Petroleum, TbpCurveOfTwoCuts) {
    engine::set_thermo_components({engine::ThermoComponent::pseudo("L", 350.0, 0.70),
                                   engine::ThermoComponent::pseudo("H", 450.0, 0.80)});
    // Mole fractions in proportion to 1/(standard molar volume) give equal volumes.
    double vol[2];
    I idx1 = 1, idx2 = 2;
    const double one = 1.0;
    vol[0] = PPUTL_AVEVL(1, &idx1, &one);
    vol[1] = PPUTL_AVEVL(1, &idx2, &one);
    const V z{1.0 / vol[0], 1.0 / vol[1]};
    for (const auto& [pct, t] : {std::pair{5.0, 350.0}, {25.0, 350.0}, {50.0, 400.0}, {75.0, 450.0},
                                 {99.0, 450.0}})
        EXPECT_NEAR(curve(2, z, {1, 2}, 1, pct), t, 1e-9) << pct;
    EXPECT_EQ(curve(2, z, {1, 2}, 5, 50.0), kR) << "a curve the stand-in does not know";
    EXPECT_EQ(curve(2, z, {1, 3}, 1, 50.0), kR) << "a component outside the list";
}

// The 10 mmHg curve of n-decane (normal boiling point 447.3 K, Watson factor
// 12.7): the temperature at which it boils at 10 mmHg, 330.8 K by the
// Antoine equation of Willingham et al. (J. Res. NBS 35, 1945, 219: log10
// P/bar = 4.07857 - 1501.268 / (T - 78.67)), extrapolated below its range.
// Without the Watson-factor correction the relation gives 329.8 K.
TEST_F(Petroleum, VacuumCurveOfAPureCompoundIsItsBoilingPointAt10MmHg) {
    engine::set_thermo_components({"n-decane"});
    for (const double pct : {10.0, 50.0, 90.0}) EXPECT_NEAR(curve(1, {1.0}, {1}, 3, pct), 330.8, 0.5) << pct;
    EXPECT_EQ(curve(1, {1.0}, {1}, 7, 50.0), kR) << "a curve the stand-in does not compute";
}

// API 1987 flash point of n-decane from its normal boiling point (447.3 K):
// 326.0 K by the correlation; the measured closed-cup value is 319 K.
TEST_F(Petroleum, FlashPointOfAPureCompound) {
    engine::set_thermo_components({"n-decane"});
    const I idx = 1;
    const double z = 1.0;
    double fp = 0.0;
    PPPETP_FLAPT(1, &idx, uu, &z, iwork, rwork, fp);
    EXPECT_NEAR(fp, 326.01, 0.02);
    EXPECT_NEAR(fp, 319.0, 8.0);
}

// Heavier and more paraffinic cuts pour at higher temperatures; a light
// gas oil pours well below ambient.
TEST_F(Petroleum, PourPointRisesWithTheCut) {
    engine::set_thermo_components({engine::ThermoComponent::pseudo("LGO", 550.0, 0.85),
                                   engine::ThermoComponent::pseudo("HGO", 650.0, 0.90)});
    double light = 0.0, heavy = 0.0;
    const double z = 1.0;
    const I one = 1, two = 2;
    PPPETP_POURPT(&z, 1, &one, nullptr, uu, iwork, rwork, light);
    PPPETP_POURPT(&z, 1, &two, nullptr, uu, iwork, rwork, heavy);
    EXPECT_GT(light, 200.0);
    EXPECT_LT(light, 280.0);
    EXPECT_GT(heavy, light);
}

// Pure n-pentane: its vapour pressure at 100 F (about 107 kPa); a trace of
// propane in n-hexane: above hexane's vapour pressure, below the bubble
// point, since the light end fills the vapour space of the test.
TEST_F(Petroleum, ReidVapourPressure) {
    engine::set_thermo_components({"n-pentane", "propane", "n-hexane"});
    double rvp = 0.0;
    const I pentane = 1;
    const double one = 1.0;
    PPPETP_REIDVP(1, &one, &pentane, nullptr, 0, uu, 100.0, 1e-6, rvp);
    EXPECT_NEAR(rvp, 107e3, 4e3);

    const std::vector<I> idx{2, 3};
    const V z{0.02, 0.98};
    double hexane = 0.0, propane = 0.0;
    PPPETP_REIDVP(1, &one, &idx[1], nullptr, 0, uu, 100.0, 1e-6, hexane);
    PPPETP_REIDVP(1, &one, &idx[0], nullptr, 0, uu, 100.0, 1e-6, propane);
    PPPETP_REIDVP(2, z.data(), idx.data(), nullptr, 0, uu, 100.0, 1e-6, rvp);
    EXPECT_GT(rvp, hexane);
    EXPECT_LT(rvp, 0.02 * propane + 0.98 * hexane);
}

TEST_F(Petroleum, MeanBoilingPointAndPseudoCriticalTemperature) {
    engine::set_thermo_components({"n-hexane", "n-decane"});
    const std::vector<I> idx{1, 2};
    const V z{0.5, 0.5};
    double mebp = 0.0, tpc = 0.0;
    PPSTUB_MEANBP(2, idx.data(), uu, z.data(), iwork, rwork, mebp);
    EXPECT_GT(mebp, 341.88);
    EXPECT_LT(mebp, 447.3);
    PPPETP_PPPCRI(2, z.data(), idx.data(), uu, iwork, rwork, tpc);
    EXPECT_NEAR(tpc, 0.5 * (507.6 + 617.7), 1e-9);  // Kay's rule
}

TEST_F(Petroleum, PropertySetValues) {
    engine::set_thermo_components({"n-hexane", "n-decane"});
    const std::vector<I> idx{1, 2};
    const V z{0.5, 0.5}, flows{0.0, 0.0, 3.0};  // the total after the two components
    auto value = [&](I pset) {
        double r = 0.0, r2 = -1.0;
        UPP_UPACKI(3, 1, pset, 0, 0, 1, 1, 0, -1, 1, 350.0, 2e5, 0.0, 1.0, 1.0, 0.0, flows.data(),
                   0, 1, 1, 1, nullptr, 2, 2, 0, 30, 1e-4, uu, 0, 2, idx.data(), z.data(), nullptr,
                   nullptr, nullptr, nullptr, nullptr, 1.0, 1, r, r2, 0, nullptr);
        return r;
    };
    EXPECT_EQ(value(1), 3.0);
    EXPECT_NEAR(value(2), 3.0 * 0.5 * (86.17536 + 142.2817), 1e-9);
    EXPECT_EQ(value(5), 350.0);
    EXPECT_EQ(value(6), 2e5);
    EXPECT_EQ(value(42), kR);
}

}  // namespace
}  // namespace ducol

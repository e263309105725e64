// The tray-and-packing rating service: its correlations against published
// worked examples and charts, and the service entries (records, status,
// pressure update).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "engine/engine.h"
#include "engine/rating/correlations.h"
#include "engine/rating/rating.h"
#include "services/tpsr.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using namespace engine::rating;
using I = std::int64_t;

// The worked example of Stichlmair, Bravo and Fair, "General model for
// prediction of pressure drop and capacity of countercurrent gas/liquid packed
// columns", Gas Separation & Purification 3 (1989) 19-28: u_G = 0.4 m/s,
// u_L = 5e-3 m/s, rho_G = 5 kg/m3, rho_L = 1200 kg/m3, mu_G = 5e-5 Pa s, a
// packing of voidage 0.68, a = 260 m2/m3, C1 = 32, C2 = 7, C3 = 1. The paper's
// results: an irrigated pressure drop of 540 Pa/m and a flooding gas velocity
// of 0.639 m/s (the same figures, 539.88 Pa/m and 0.63943 m/s, are
// reproduced in the documentation of the open `fluids` correlation library).
const Packing kExamplePacking{0.68, 260.0, 32.0, 7.0, 1.0};

TEST(PackingCorrelation, ReproducesThePublishedWorkedExample) {
    const double wet = packing_wet_pressure_drop(kExamplePacking, 0.4, 5e-3, 5.0, 1200.0, 5e-5);
    EXPECT_NEAR(wet, 539.88, 0.05);
    EXPECT_NEAR(packing_flood_velocity(kExamplePacking, 5e-3, 5.0, 1200.0, 5e-5), 0.63943, 2e-5);
    // Irrigation raises the drop above the dry value, and without liquid the
    // irrigated model gives the dry drop.
    const double dry = packing_dry_pressure_drop(kExamplePacking, 0.4, 5.0, 5e-5);
    EXPECT_LT(dry, wet);
    EXPECT_NEAR(packing_wet_pressure_drop(kExamplePacking, 0.4, 0.0, 5.0, 1200.0, 5e-5), dry,
                1e-9 * dry);
}

TEST(PackingCorrelation, HasNoPressureDropAboveFlood) {
    const double flood = packing_flood_velocity(kExamplePacking, 5e-3, 5.0, 1200.0, 5e-5);
    EXPECT_GT(packing_wet_pressure_drop(kExamplePacking, 0.99 * flood, 5e-3, 5.0, 1200.0, 5e-5), 0.0);
    EXPECT_LT(packing_wet_pressure_drop(kExamplePacking, 1.01 * flood, 5e-3, 5.0, 1200.0, 5e-5), 0.0);
    // More liquid floods the bed at a lower gas rate.
    EXPECT_LT(packing_flood_velocity(kExamplePacking, 1e-2, 5.0, 1200.0, 5e-5), flood);
}

// Fair's sieve-tray flooding chart (Petro/Chem Engineer 33(10), 45, 1961) as
// digitized and fitted in "Sieve tray flooding correlation", libpf.com, 2012
// (cubic in ln FLV, coefficients linear in the tray spacing in mm; 2.9 %
// average deviation from the chart). The Lygeros-Magoulas fit the service uses
// must stay within 10 % of the chart over the span of spacings and flow
// parameters that the chart covers.
double fair_chart(double flv, double spacing_mm) {
    const double l = std::log(flv), y = spacing_mm;
    return (((1.10748e-06 * y + 0.00045284) * l + (4.04865e-06 * y + 0.000799395)) * l +
            (-3.09381e-05 * y - 0.00625024)) * l + (3.00232e-05 * y + 0.0140453);
}

TEST(TrayCorrelation, FloodCapacityFollowsFairsChart) {
    for (double spacing : {0.3, 0.45, 0.6})
        for (double flv : {0.02, 0.05, 0.1, 0.2, 0.5, 1.0}) {
            SCOPED_TRACE(testing::Message() << "spacing " << spacing << " FLV " << flv);
            EXPECT_NEAR(fair_flood_capacity(spacing, flv) / fair_chart(flv, 1000.0 * spacing), 1.0, 0.10);
        }
    // Seader, Henley and Roper's worked solution for a benzene top tray reads
    // C_F = 0.37 ft/s off the chart at FLV = 0.057 and 24-in spacing.
    EXPECT_NEAR(fair_flood_capacity(0.6096, 0.057) / 0.3048, 0.37, 0.045);
    // Outside the chart the flow parameter is held at its ends.
    EXPECT_DOUBLE_EQ(fair_flood_capacity(0.6, 0.001), fair_flood_capacity(0.6, 0.01));
    EXPECT_DOUBLE_EQ(fair_flood_capacity(0.6, 3.0), fair_flood_capacity(0.6, 1.0));
}

TEST(TrayCorrelation, HeadsMatchTheirCustomaryUnitForms) {
    // Francis weir: h_ow = 0.48 in (gpm/in)^(2/3); 100 US gpm over a 10-in weir.
    const double gpm = 3.785411784e-3 / 60.0, inch = 0.0254;
    EXPECT_NEAR(weir_crest(100.0 * gpm, 10.0 * inch) / inch, 0.48 * std::pow(10.0, 2.0 / 3.0), 5e-3);
    // Apron loss: 0.03 (gpm / (100 A_da))^2 in, A_da in ft2: 300 gpm under 0.5 ft2.
    const double ft2 = 0.3048 * 0.3048;
    EXPECT_NEAR(downcomer_apron_head(300.0 * gpm, 0.5 * ft2) / inch, 0.03 * 36.0, 0.01);
    // Dry tray: 0.186 (u_h/C0)^2 rho_V/rho_L in, u_h in ft/s; u_h = 50 ft/s, C0 = 0.75.
    EXPECT_NEAR(dry_tray_head(50.0 * 0.3048, 0.75, 3.0, 700.0) / inch,
                0.186 * std::pow(50.0 / 0.75, 2.0) * 3.0 / 700.0, 0.01);
    EXPECT_NEAR(surface_tension_factor(0.020), 1.0, 1e-15);
    EXPECT_NEAR(hole_area_factor(0.08), 0.9, 1e-12);
    EXPECT_NEAR(hole_area_factor(0.04), 0.8, 1e-12);
}

// The system limit of Stupin and Kister, worked by hand for sigma = 20 mN/m,
// rho_L = 600 and rho_V = 3 kg/m3: F = 1 / (1 + 1.4 (597/3)^0.5) = 0.048194,
// (1 - F) (20/597)^0.25 = 0.407204; the flat low-liquid limit 0.356 x that =
// 0.144965 m/s governs at L_S = 5 mm/s, Stupin's original 0.445 x that - 1.4
// L_S = 0.125206 m/s at L_S = 40 mm/s. The tray froth density of Bennett,
// Agrawal and Cook, exp(-12.55 K_s^0.91): K_s = 1.0 (3/597)^0.5 = 0.070888
// m/s gives 0.32338; K_s = 0.5 (30/470)^0.5 = 0.126323 m/s gives 0.14811.
TEST(TrayCorrelation, SystemLimitAndFrothDensityByHand) {
    struct Limit { double liquid, expected; };
    for (const Limit l : {Limit{0.005, 0.144965}, Limit{0.040, 0.125206}}) {
        SCOPED_TRACE(l.liquid);
        EXPECT_NEAR(system_limit_capacity(0.020, 600.0, 3.0, l.liquid), l.expected, 2e-6);
    }
    struct Froth { double velocity, rho_v, rho_l, expected; };
    for (const Froth f : {Froth{1.0, 3.0, 600.0, 0.32338}, Froth{0.5, 30.0, 500.0, 0.14811}}) {
        SCOPED_TRACE(f.rho_v);
        EXPECT_NEAR(tray_froth_density(f.velocity, f.rho_v, f.rho_l), f.expected, 1e-5);
    }
}

// The service entries on a five-stage column: stages 1-3 sieve trays, 4-5 a
// packed bed with the worked example's packing and conditions.
class RatingService : public test::EngineTest {
protected:
    static constexpr I kNst = 5;
    std::vector<double> p = {1.0e5, 0, 0, 0, 0};
    std::vector<double> ml, mv, ql, qv, rhol, rhov, mul, muv, sigma, flowpar, qr;
    std::vector<I> tray_rec = std::vector<I>(6, -7), packed_rec = std::vector<I>(6, -7);
    I status = 99;

    engine::TraySection tray() const {
        engine::TraySection t;
        t.first_stage = 1;
        t.last_stage = 3;
        t.diameter = 1.5;
        t.tray_spacing = 0.6;
        t.downcomer_fraction = 0.12;
        t.hole_fraction = 0.10;
        t.hole_diameter = 0.005;
        t.discharge_coefficient = 0.75;
        t.weir_height = 0.05;
        t.weir_length = 1.15;
        t.downcomer_clearance = 0.04;
        t.update_pressures = true;
        return t;
    }
    engine::PackedSection bed() const {
        engine::PackedSection s;
        s.first_stage = 4;
        s.last_stage = 5;
        s.diameter = 1.0;
        s.height = 3.0;
        s.packing = kExamplePacking;
        return s;
    }
    void SetUp() override {
        EngineTest::SetUp();
        const double bed_area = std::numbers::pi / 4.0;
        auto fill = [](double tray_value, double bed_value) {
            return std::vector<double>{tray_value, tray_value, tray_value, bed_value, bed_value};
        };
        rhol = fill(700.0, 1200.0);
        rhov = fill(3.0, 5.0);
        qv = fill(1.2, 0.4 * bed_area);
        ql = fill(0.004, 5e-3 * bed_area);
        muv = fill(1e-5, 5e-5);
        mul = fill(3e-4, 3e-4);
        sigma = fill(0.020, 0.030);
        for (I j = 0; j < kNst; ++j) {
            ml.push_back(ql[j] * rhol[j]);
            mv.push_back(qv[j] * rhov[j]);
            flowpar.push_back(ml[j] / mv[j] * std::sqrt(rhov[j] / rhol[j]));
            qr.push_back(qv[j] * std::sqrt(rhov[j] / (rhol[j] - rhov[j])));
        }
    }
    void rate() {
        const I nsect = 1, one = 1;
        const I nstg[1] = {kNst};
        TPSR_TPSARM(nsect, kNst, nstg, p.data(), ml.data(), mv.data(), ql.data(), qv.data(),
                    rhol.data(), rhov.data(), mul.data(), muv.data(), sigma.data(),
                    flowpar.data(), qr.data(), nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr, nullptr, status, one, tray_rec.data(), packed_rec.data(),
                    nullptr, nullptr);
    }
};

TEST_F(RatingService, RatesTraysAndPackingAndUpdatesPressures) {
    engine::set_rating_sections({tray()}, {bed()});
    rate();
    EXPECT_EQ(status, 0);
    const auto& r = engine::last_stage_ratings();
    ASSERT_EQ(r.size(), 5u);

    // Trays: flooding on the net area against Fair's capacity.
    const double area = std::numbers::pi * 1.5 * 1.5 / 4.0;
    const double c = fair_flood_capacity(0.6, flowpar[0]);
    EXPECT_NEAR(r[0].flood_fraction, qr[0] / (0.88 * area * c), 1e-12);
    EXPECT_GT(r[0].pressure_drop, 0.0);
    const double head = r[0].dry_head + 0.05 + r[0].weir_crest + r[0].residual_head;
    EXPECT_NEAR(r[0].pressure_drop, 700.0 * engine::rating::kGravity * head, 1e-9);
    // The section's pressures follow the trays' drops from its top stage.
    EXPECT_DOUBLE_EQ(p[0], 1.0e5);
    EXPECT_DOUBLE_EQ(p[1], 1.0e5 + r[0].pressure_drop);
    EXPECT_DOUBLE_EQ(p[2], p[1] + r[1].pressure_drop);
    // The bed's pressures are not updated (its switch is off).
    EXPECT_EQ(p[3], 0.0);

    // Packing: each stage carries half of the 3-m bed at the worked example's rates.
    EXPECT_NEAR(r[3].pressure_drop, 539.88 * 1.5, 0.1);
    EXPECT_NEAR(r[3].flood_fraction, 0.4 / 0.63943, 1e-4);

    const std::vector<I> tray_expected = {1, std::lround(100.0 * r[0].flood_fraction), 1,
                                          std::lround(100.0 * r[0].downcomer_backup), 0, 0};
    EXPECT_EQ(tray_rec, tray_expected);
    EXPECT_EQ(packed_rec, (std::vector<I>{4, 63, 4, 540, 0, 0}));
}

// The bottom tray of exercise 7.48 in Seader and Henley, Separation Process
// Principles (Wiley), as worked in its solutions: a 6-ft sieve
// tray column, 24-in spacing, A_d/A = A_h/A_a = 0.1, 3/16-in holes, 2-in weir
// 42.5 in long, 1.5-in clearance; V = 1,789 lbmol/h of M = 18.8 at 0.0408
// lb/ft3, L = 3,351 lbmol/h of M = 18.1 at 59.5 lb/ft3, sigma = 58 dyn/cm.
// The solution reads C_F = 0.37 ft/s off Fair's chart (F_LV = 0.0473), finds
// 51 % of flood on the net area and a surface-tension head of 0.0078 m.
TEST_F(RatingService, SieveTrayMatchesAPublishedWorkedExample) {
    const double lb = 0.45359237, ft = 0.3048, inch = 0.0254, lb_ft3 = lb / (ft * ft * ft);
    const double mv_kg = 1789.0 * 18.8 * lb / 3600.0, ml_kg = 3351.0 * 18.1 * lb / 3600.0;
    rhov[0] = 0.0408 * lb_ft3;
    rhol[0] = 59.5 * lb_ft3;
    qv[0] = mv_kg / rhov[0];
    ql[0] = ml_kg / rhol[0];
    sigma[0] = 0.058;
    flowpar[0] = ml_kg / mv_kg * std::sqrt(rhov[0] / rhol[0]);
    qr[0] = qv[0] * std::sqrt(rhov[0] / (rhol[0] - rhov[0]));
    ASSERT_NEAR(flowpar[0], 0.0473, 5e-4);
    engine::TraySection t;
    t.first_stage = t.last_stage = 1;
    t.diameter = 6.0 * ft;
    t.tray_spacing = 24.0 * inch;
    t.downcomer_fraction = 0.1;
    t.hole_fraction = 0.1;
    t.hole_diameter = 3.0 / 16.0 * inch;
    t.discharge_coefficient = 0.73;
    t.weir_height = 2.0 * inch;
    t.weir_length = 42.5 * inch;
    t.downcomer_clearance = 1.5 * inch;
    engine::set_rating_sections({t}, {});
    rate();
    ASSERT_EQ(status, 0);
    const auto& r = engine::last_stage_ratings()[0];
    // The fit of Fair's chart reads C_SB about 9 % below the chart here.
    EXPECT_NEAR(r.flood_fraction / 0.51, 1.0, 0.12);
    EXPECT_NEAR(r.residual_head, 0.0078, 1e-4);
}

TEST_F(RatingService, FlagsFloodingAndSectionsItCannotRate) {
    // Twice the example's gas rate floods the bed; its pressures stay finite.
    qv[3] = qv[4] = 0.8 * std::numbers::pi / 4.0;
    auto b = bed();
    b.update_pressures = true;
    p[3] = 2.0e5;
    engine::set_rating_sections({}, {b});
    rate();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(packed_rec[4], 2);
    EXPECT_EQ(packed_rec[5], 1);
    EXPECT_TRUE(std::isfinite(p[4]));
    EXPECT_GT(p[4], p[3]);

    // Liquid alone fills the voids: no gas rate floods the bed less, and the
    // record still says so with a positive percentage.
    ql[3] = ql[4] = 0.2 * std::numbers::pi / 4.0;
    engine::set_rating_sections({}, {bed()});
    rate();
    EXPECT_EQ(status, 1);
    EXPECT_EQ(packed_rec[4], 2);
    EXPECT_GT(packed_rec[1], 100);

    // A stage without a vapour load (QR missing) or a tray without a weir
    // cannot be rated: status -1, the record says so, pressures untouched.
    qr[1] = engine::kRmiss;
    auto t = tray();
    engine::set_rating_sections({t}, {});
    p = {1.0e5, 7.0, 7.0, 7.0, 7.0};
    rate();
    EXPECT_EQ(status, -1);
    EXPECT_EQ(tray_rec[5], -1);
    EXPECT_EQ(p[1], 7.0);
    qr[1] = qr[0];
    t.weir_length = 0.0;
    t.last_stage = 9;  // beyond the column as well
    engine::set_rating_sections({t}, {});
    rate();
    EXPECT_EQ(status, -1);
}

}  // namespace
}  // namespace ducol

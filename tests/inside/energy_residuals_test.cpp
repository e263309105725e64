// The energy and spec rows of the inside loop and the duties of the
// stages without a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "common/data_area.h"
#include "blocks/driver.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "blocks/inside.h"
#include "inside/column_terms.h"
#include "inside/energy_post_step.h"
#include "inside/energy_residuals.h"
#include "blocks/models.h"
#include "models/stage_model.h"
#include "services/tpsr.h"
#include "services/uu.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kR = engine::kRmiss;
constexpr double kLambda = 3.0e7;   // vapour departure, J/kmol: the latent heat of the column

// The constant-molar-overflow column: 4 stages in one section, 2 components
// of molar mass 1, liquid departure 0 and vapour departure lambda at every
// stage, all stages at one temperature (so the ideal-gas terms cancel),
// saturated-liquid feed 100 on stage 2, reflux ratio 2, bottoms 40, a total
// condenser (no vapour product).
//
// Its flows, with L(j) the whole liquid leaving stage j (draw included):
//   top product D = 100 - 40 = 60, all liquid: WL(1) = 60, V(1) = 0;
//   reflux 2 D = 120, so L(1) = 120 + 60 = 180 and the vapour reaching the
//   condenser V(2) = L(1) = 180;
//   constant molar overflow: V(2) = V(3) = V(4) = 180 in the whole column;
//   above the feed L(2) receives the reflux 120 and the feed 100 (liquid):
//   L(2) = 220, and L(3) = 220; the reboiler gives the bottoms L(4) = 40.
// Check: stage 2: 120 + 100 + V(3) = 400 = L(2) + V(2); stage 4: L(3) = 220
// = V(4) + L(4). Every stage's energy balance then holds with V(j) lambda in
// and out, except the condenser, Q(1) = -V(2) lambda = -180 lambda, and the
// reboiler, Q(4) = V(4) lambda = +180 lambda.
struct EnergyColumn {
    static constexpr I nstg = 4, nc = 2;
    I natt = 0, nsec = 1;
    std::vector<I> nss = {4}, sectyp = {1}, iqcal = std::vector<I>(4, 0);
    std::vector<double> f = {0, 100, 0, 0}, fc = {50, 50}, fh = std::vector<double>(4, 0.0);
    std::vector<double> q = {-180 * kLambda, 0, 0, 180 * kLambda};
    std::vector<double> wl = std::vector<double>(4, 0.0), wv = std::vector<double>(4, 0.0);
    std::vector<Logical> nofeed = {kTrue, kFalse, kTrue, kTrue};
    std::vector<Logical> kwl = {kTrue, kFalse, kFalse, kFalse}, kwv = std::vector<Logical>(4, kFalse);
    std::vector<I> ncnt[4];
    std::vector<double> kb = std::vector<double>(4, 1.0), kba = std::vector<double>(4, 0.0),
                        kbb = std::vector<double>(4, -3000.0), tref = std::vector<double>(4, 350.0);
    std::vector<double> hla, hlb, hva, hvb;
    std::vector<double> x = {0.2, 0.4, 0.6, 0.8, 0.8, 0.6, 0.4, 0.2};
    std::vector<double> y = {0.3, 0.5, 0.7, 0.9, 0.7, 0.5, 0.3, 0.1};
    std::vector<double> t = std::vector<double>(4, 350.0);
    std::vector<double> l = {180, 220, 220, 40}, v = {0, 180, 180, 180};
    std::vector<double> rl = {120.0 / 180.0, 1, 1, 1}, rv = std::vector<double>(4, 1.0);
    std::vector<double> hl = std::vector<double>(4), hv = std::vector<double>(4),
                        hig = std::vector<double>(nc * (nstg + 1));
    std::vector<double> value = std::vector<double>(64), evar = std::vector<double>(2 * nstg),
                        erhs = std::vector<double>(16);
    std::vector<std::int16_t> irn = std::vector<std::int16_t>(64), icn = std::vector<std::int16_t>(64);
    std::vector<double> xw1 = {0.5, 0.5};
    std::vector<I> idx = {1, 2};
    std::vector<I> map, list, ptr, kind, dtype, ispc;
    std::vector<double> fatt, qatt, ts, dts, frac;
    std::vector<double> fil = std::vector<double>(16, -99.0);
    I nfil = -1;
    std::vector<double> rw = std::vector<double>(4, 1.0);
    std::vector<I> iwd = std::vector<I>(4, 0);
    std::vector<double> wd = std::vector<double>(2), xwd = std::vector<double>(4, 0.5),
                        axwd = std::vector<double>(2), bxwd = std::vector<double>(2),
                        hxwd = std::vector<double>(2), lnxw = std::vector<double>(2);
    I mode = 0;
    std::vector<double> kwc = std::vector<double>(8, 1.0), kfw = std::vector<double>(4, 1.0),
                        rwgiv = std::vector<double>(4);
    std::vector<I> irwv = std::vector<I>(4, 0);
    Logical lrwfix = kFalse;

    // An attached item: kind of the table, stage entered, draw stage,
    // temperature kind, draw type, share, duty and own temperature.
    struct TestItem {
        I table_kind, enters, from, temp_kind, draw_type;
        double frac, qatt, ts;
    };

    void layout(const std::vector<TestItem>& items = {}) {
        natt = static_cast<I>(items.size());
        const I n1 = std::max<I>(natt, 1);
        DU_MFRC10.section_count = nsec;
        DU_MFRC10.attached_count = natt;
        const I nslot = nstg + natt + nsec;
        hla.assign(nslot, 0.0);
        hlb.assign(nslot, 0.0);
        hva.assign(nslot, kLambda);
        hvb.assign(nslot, 0.0);
        for (auto& c : ncnt) c.assign(nstg, 0);
        ptr.assign(4 * nstg, 1);
        list.assign(4 * n1, 0);
        map.assign(n1, 0);
        kind.assign(n1, 0);
        dtype.assign(n1, 3);
        ispc.assign(n1, 1);
        fatt.assign(n1, 0.0);
        qatt.assign(n1, 0.0);
        ts.assign(n1, 300.0);
        dts.assign(n1, 0.0);
        frac.assign(n1, 0.0);
        for (I k = 1; k <= 4; ++k) {
            I pos = 1;
            for (I j = 1; j <= nstg; ++j) {
                ptr[(k - 1) * nstg + j - 1] = pos;
                for (I p = 1; p <= natt; ++p) {
                    const TestItem& it = items[p - 1];
                    if (it.table_kind != k || it.enters != j) continue;
                    list[(k - 1) * n1 + pos - 1] = p;
                    ++ncnt[k - 1][j - 1];
                    ++pos;
                }
            }
        }
        for (I p = 1; p <= natt; ++p) {
            const TestItem& it = items[p - 1];
            map[p - 1] = it.from;
            kind[p - 1] = it.temp_kind;
            dtype[p - 1] = it.draw_type;
            frac[p - 1] = it.frac;
            qatt[p - 1] = it.qatt;
            ts[p - 1] = it.ts;
        }
    }

    void residuals() {
        EMBMFR(nstg, nc, nss.data(), f.data(), fc.data(), nofeed.data(), fh.data(), q.data(),
               wl.data(), wv.data(), kwl.data(), kwv.data(), ncnt[0].data(), ncnt[1].data(),
               ncnt[2].data(), ncnt[3].data(), kb.data(), kba.data(), kbb.data(), tref.data(),
               hla.data(), hlb.data(), hva.data(), hvb.data(), x.data(), y.data(), t.data(),
               l.data(), v.data(), rl.data(), rv.data(), hl.data(), hv.data(), hig.data(),
               value.data(), evar.data(), irn.data(), icn.data(), erhs.data(), xw1.data(),
               idx.data(), sectyp.data(), iqcal.data(), map.data(), list.data(), ptr.data(),
               fatt.data(), qatt.data(), ts.data(), dts.data(), kind.data(), dtype.data(),
               fil.data(), nfil, frac.data(), ispc.data(), rw.data(), iwd.data(), nullptr,
               wd.data(), xwd.data(), axwd.data(), bxwd.data(), hxwd.data(), mode, lnxw.data(),
               kwc.data(), kfw.data(), irwv.data(), iwork_at(1), rwork_at(1), lrwfix,
               rwgiv.data());
    }

    void duties() {
        EMBMFP(nstg, nc, nss.data(), f.data(), fc.data(), nofeed.data(), fh.data(), q.data(),
               wl.data(), wv.data(), kwl.data(), kwv.data(), ncnt[0].data(), ncnt[1].data(),
               ncnt[2].data(), ncnt[3].data(), tref.data(), hla.data(), hlb.data(), hva.data(),
               hvb.data(), x.data(), y.data(), t.data(), l.data(), v.data(), rl.data(), rv.data(),
               hl.data(), hv.data(), hig.data(), xw1.data(), idx.data(), sectyp.data(),
               iqcal.data(), map.data(), list.data(), ptr.data(), fatt.data(), qatt.data(),
               ts.data(), dts.data(), kind.data(), dtype.data(), frac.data(), rw.data(),
               iwd.data(), nullptr, nullptr, xwd.data(), nullptr, nullptr, hxwd.data(),
               iwork_at(1), rwork_at(1));
    }

    // The stage each energy row belongs to: the column of its first entry,
    // the vapour leaving the stage.
    std::vector<I> row_stages(I nz_rows) const {
        std::vector<I> stages;
        for (I r = 1; r <= nz_rows; ++r)
            for (std::size_t e = 0; e < irn.size(); ++e)
                if (irn[e] == r) {
                    stages.push_back(icn[e]);
                    break;
                }
        return stages;
    }
};

class EnergyRows : public test::EngineTest {
protected:
    EnergyColumn c;
    std::vector<double> ig350;   // ideal-gas enthalpies at the column temperature

    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"n-hexane", "n-heptane"});
        for (I k = 1; k <= 2; ++k) plex_real(DMS_IPOFF1.molar_mass + k) = 1.0;
        engine::set_work_regions(20, 20);
        DU_MFRC19.section_temperatures = 1;
        DU_MFRC19.section_subcooling = 2;
        DU_MFRC19.section_corrections = 3;
        DU_MFRC19.section_flags = 1;
        DU_MFRC22.head_balance_switches = 2;
        rwork(1)(1) = kR;
        rwork(1)(2) = kR;
        DU_MFRAC1.energy_order = 2 * EnergyColumn::nstg;
        DU_MFRAC7.total_feed_flow = 100.0;   // S_F
        DU_MFRAC7.top_vapour_fraction_spec = 0.0;   // total condenser

        // The temperature rule at Kb = exp(KBA) gives TREF on every stage;
        // the saturated-liquid feed carries F HL + sum FC HIG.
        double t = 0.0, dtdkb = 0.0;
        ASSERT_TRUE(temperature_from_base_k(1.0, 0.0, -3000.0, 350.0, t, dtdkb));
        ig350.assign(2, 0.0);
        double sink = 0.0;
        I status = 0;
        DU_IDLGMF(t, 2, c.idx.data(), 0, 0, 1, ig350.data(), &sink, 0, nullptr, nullptr, status);
        c.fh[1] = c.fc[0] * ig350[0] + c.fc[1] * ig350[1];
        c.layout();
    }
};

// A Jacobian's passes take the stage ideal-gas enthalpies from its base
// pass. A stage within a kelvin of its base temperature gets them to third
// order in the change (a first-order form is off by half the heat
// capacity's slope times the change squared); a stage farther away, as one
// whose fall was limited in the base pass falls on, gets them evaluated.
TEST_F(EnergyRows, JacobianPassesTakeStageIdealGasEnthalpiesFromTheirBase) {
    const auto evaluated = [&](double t) {
        std::vector<double> h(2);
        double sink = 0.0;
        I status = 0;
        DU_IDLGMF(t, 2, c.idx.data(), 0, 0, 1, h.data(), &sink, 0, nullptr, nullptr, status);
        return h;
    };
    request_held_enthalpies(HeldEnthalpies::hold);
    c.residuals();   // every stage at 350 K
    const std::vector<double> base = evaluated(c.t[0]);
    c.kb[1] = base_k_value(0.0, -3000.0, 350.0, 350.4);
    c.kb[2] = base_k_value(0.0, -3000.0, 350.0, 372.0);
    const std::int64_t before = enthalpies_from_held();
    request_held_enthalpies(HeldEnthalpies::linear);
    c.residuals();
    EXPECT_EQ(enthalpies_from_held(), before + 1);
    ASSERT_NEAR(c.t[1], 350.4, 1e-9);
    ASSERT_NEAR(c.t[2], 372.0, 1e-9);
    const std::vector<double> near = evaluated(c.t[1]), far = evaluated(c.t[2]);
    for (I i = 0; i < 2; ++i) {
        EXPECT_NEAR(c.hig[2 + i], near[i], 1e-6 * std::fabs(near[i] - base[i])) << i;
        EXPECT_EQ(c.hig[4 + i], far[i]) << i;
        EXPECT_EQ(c.hig[i], base[i]) << i;   // stage 1 did not move
    }
}

TEST_F(EnergyRows, ConstantMolarOverflowColumnBalancesAtItsExactFlows) {
    c.residuals();
    ASSERT_EQ(c.nfil, 2) << "the condenser and the reboiler keep no row in a type-1 section";
    EXPECT_EQ(c.row_stages(2), (std::vector<I>{2, 3}));
    for (I r = 0; r < 2; ++r) EXPECT_NEAR(c.fil[r], 0.0, 1e-12) << "row " << r + 1;
    EXPECT_EQ(DU_MFRAC7.top_vapour_fraction, 0.0);
    EXPECT_DOUBLE_EQ(c.wl[0], 60.0);
    const double evar[8] = {60, 180, 180, 180, 180, 220, 220, 40};
    for (I e = 0; e < 8; ++e) EXPECT_NEAR(c.evar[e], evar[e], 1e-12) << "EVAR(" << e + 1 << ")";
    for (I j = 0; j < 4; ++j) {
        EXPECT_NEAR(c.t[j], 350.0, 1e-9);
        EXPECT_EQ(c.hl[j], 0.0);
        EXPECT_DOUBLE_EQ(c.hv[j], kLambda);
    }

    // The duties close the balances of the condenser and the reboiler.
    c.q = {1.0, 2.0, 3.0, 4.0};
    c.duties();
    EXPECT_NEAR(c.q[0], -180 * kLambda, 1e-6);
    EXPECT_NEAR(c.q[3], 180 * kLambda, 1e-6);
    EXPECT_EQ(c.q[1], 2.0);
    EXPECT_EQ(c.q[2], 3.0);
}

TEST_F(EnergyRows, PostStepTakesTheStage1VapourOnlyForAVapourTopProduct) {
    // In the inside loop the component balances leave in V(1) of an
    // all-liquid top product the stage's bubble-point sum (about 1), not a
    // flow; only a top product with vapour has a V(1) that leaves stage 1.
    // The condenser duty closes the stage-1 balance: V(1) lambda - V(2) lambda.
    struct Case {
        const char* what;
        double vf_spec, v1, rl1, q1;
    };
    const Case cases[] = {
        {"all liquid: V(1) holds the bubble-point sum", 0.0, 1.0, 120.0 / 180.0, -180 * kLambda},
        {"half vapour: V(1) leaves", 0.5, 30.0, 150.0 / 180.0, -150 * kLambda},
    };
    for (const Case& cs : cases) {
        DU_MFRAC7.top_vapour_fraction_spec = cs.vf_spec;
        c.v[0] = cs.v1;
        c.rl[0] = cs.rl1;
        c.residuals();
        c.q = {1.0, 2.0, 3.0, 4.0};
        c.duties();
        EXPECT_NEAR(c.q[0], cs.q1, 1e-6) << cs.what;
        EXPECT_NEAR(c.q[3], 180 * kLambda, 1e-6) << cs.what;
        EXPECT_EQ(c.v[0], cs.v1) << cs.what << ": the caller's V is left as it is";
    }
}

TEST_F(EnergyRows, PostStepDumpsTemperaturesAndFlowsFromPrintLevelTen) {
    // T (350 K on every stage), then L and V of the column's exact flows,
    // under the energy equations' print level.
    c.residuals();
    const std::string dump = R"(
 EMBMFP  T          1  3.50000000E+02   2  3.50000000E+02   3  3.50000000E+02   4  3.50000000E+02

 EMBMFP  L          1  1.80000000E+02   2  2.20000000E+02   3  2.20000000E+02   4  4.00000000E+01

 EMBMFP  V          1  0.00000000E+00   2  1.80000000E+02   3  1.80000000E+02   4  1.80000000E+02
)";
    for (I level : {9, 10}) {
        engine::clear_unit(engine::kDiagnosticUnit);
        TPSR_MFRAC4.energy_equations = level;
        c.duties();
        EXPECT_EQ(joined(diagnostic_lines()), level < 10 ? std::string() : dump) << level;
    }
}

TEST_F(EnergyRows, ARowIsTheEnergyBalanceDividedByBothScales) {
    // One more unit of vapour leaving stage 3: stage 3 loses lambda more,
    // stage 2 gains it; each row is divided by S_H = lambda and S_F = 100.
    c.v[2] += 1.0;
    c.residuals();
    ASSERT_EQ(c.nfil, 2);
    EXPECT_NEAR(c.fil[0], -0.01, 1e-12);
    EXPECT_NEAR(c.fil[1], 0.01, 1e-12);
}

TEST_F(EnergyRows, SectionTypesChooseTheRowsAndTheDuties) {
    struct Case {
        const char* what;
        I sectyp, head_switch, iqcal3;
        std::vector<I> rows, duty_stages;
    };
    const Case cases[] = {
        {"type 1", 1, 0, 0, {2, 3}, {1, 4}},
        {"type 2 keeps the head row", 2, 0, 0, {1, 2, 3}, {4}},
        {"type 4 keeps the bottom row", 4, 0, 0, {2, 3, 4}, {1}},
        {"type 8 keeps both", 8, 0, 0, {1, 2, 3, 4}, {}},
        {"type 12", 12, 0, 0, {1, 2, 3}, {4}},
        {"type 14", 14, 0, 0, {2, 3, 4}, {1}},
        {"a head-balance switch keeps the head row", 1, 1, 0, {1, 2, 3}, {4}},
        {"IQCAL > 0 trades a row for a duty", 8, 0, 2, {1, 2, 4}, {3}},
        {"IQCAL < 0 drops the row and computes no duty", 8, 0, -1, {1, 2, 4}, {}},
    };
    const std::vector<double> exact = {-180 * kLambda, 0, 0, 180 * kLambda};
    for (const Case& cs : cases) {
        c.sectyp = {cs.sectyp};
        iwork(1)(2) = cs.head_switch;
        c.iqcal[2] = cs.iqcal3;
        c.q = exact;
        std::fill(c.irn.begin(), c.irn.end(), 0);
        c.residuals();
        ASSERT_EQ(c.nfil, static_cast<I>(cs.rows.size())) << cs.what;
        EXPECT_EQ(c.row_stages(c.nfil), cs.rows) << cs.what;
        for (I r = 0; r < c.nfil; ++r) EXPECT_NEAR(c.fil[r], 0.0, 1e-12) << cs.what;

        const std::vector<double> sentinel = {-1.0, -2.0, -3.0, -4.0};
        c.q = sentinel;
        c.duties();
        for (I j = 1; j <= 4; ++j) {
            const bool duty = std::count(cs.duty_stages.begin(), cs.duty_stages.end(), j) > 0;
            if (duty)
                EXPECT_NEAR(c.q[j - 1], exact[j - 1], 1e-6) << cs.what << ", stage " << j;
            else
                EXPECT_EQ(c.q[j - 1], sentinel[j - 1]) << cs.what << ", stage " << j;
        }
    }
}

TEST_F(EnergyRows, RowsAreTheStageBalancesInRelativeForm) {
    // Stages at different temperatures, sloped departures, a liquid draw on
    // stages 2 and 3, a vapour draw on stage 3, a pumparound taking half of
    // the stage-3 liquid draw back to stage 2 at 320 K (temperature kind 2)
    // and the vapour of stage 4 sent to stage 2 with a given duty (kind 1).
    // The flows need not balance: each row is compared with the stage's
    // energy balance in relative form, evaluated here term by term.
    c.sectyp = {8};
    c.kb = {0.5, 0.8, 1.2, 2.0};
    c.l = {180, 220, 230, 40};
    c.v = {0, 185, 175, 190};
    c.rl = {120.0 / 180.0, 0.9, 0.9, 1.0};
    c.rv = {1, 1, 0.85, 1};
    c.kwl = {kTrue, kTrue, kTrue, kFalse};
    c.kwv = {kFalse, kFalse, kTrue, kFalse};
    c.fh[1] = 5.0e8;
    c.q = {-3.0e9, 1.0e8, -2.0e8, 4.0e9};
    c.layout({{3, 2, 3, 2, 3, 0.05, 0.0, 320.0}, {2, 2, 4, 1, 2, 0.0, 7.0e7, 300.0}});
    for (I s = 1; s <= 7; ++s) {
        c.hla[s - 1] = -1.0e6 - 1.0e5 * s;
        c.hlb[s - 1] = 3.0e4;
        c.hva[s - 1] = 2.0e7;
        c.hvb[s - 1] = 1.0e4;
    }
    c.residuals();
    ASSERT_EQ(c.nfil, 4);

    // The same quantities, formed independently.
    std::vector<double> t(4), hl(4), hv(4), wl(4, 0.0), wv(4, 0.0);
    std::vector<std::vector<double>> hig(4);
    const auto x = [&](I j, I i) { return c.x[(i - 1) * 4 + j - 1]; };
    const auto y = [&](I j, I i) { return c.y[(i - 1) * 4 + j - 1]; };
    const auto ideal_gas = [&](double temp) {
        std::vector<double> h(2, 0.0);
        double sink = 0.0;
        I status = 0;
        DU_IDLGMF(temp, 2, c.idx.data(), 0, 0, 1, h.data(), &sink, 0, nullptr, nullptr, status);
        return h;
    };
    for (I j = 1; j <= 4; ++j) {
        double dtdkb = 0.0;
        ASSERT_TRUE(temperature_from_base_k(c.kb[j - 1], 0.0, -3000.0, 350.0, t[j - 1], dtdkb));
        hl[j - 1] = -1.0e6 - 1.0e5 * j + 3.0e4 * (t[j - 1] - 350.0);   // molar mass 1
        hv[j - 1] = 2.0e7 + 1.0e4 * (t[j - 1] - 350.0);
        hig[j - 1] = ideal_gas(t[j - 1]);
        if (c.kwl[j - 1]) wl[j - 1] = c.l[j - 1] * (1 - c.rl[j - 1]);
        if (c.kwv[j - 1]) wv[j - 1] = c.v[j - 1] * (1 - c.rv[j - 1]);
        EXPECT_NEAR(c.t[j - 1], t[j - 1], 1e-9);
    }
    // e(H, z, HIGc; j) = H - HL(j) + sum z(i) (HIGc(i) - HIG(i, j)).
    const auto e = [&](double h, auto z, const std::vector<double>& higc, I j) {
        return h - hl[j - 1] + z(1) * (higc[0] - hig[j - 1][0]) + z(2) * (higc[1] - hig[j - 1][1]);
    };
    const double sh = hv[0] - hl[0], sf = 100.0;
    const auto xs = [&](I s) { return [&, s](I i) { return x(s, i); }; };
    const auto ys = [&](I s) { return [&, s](I i) { return y(s, i); }; };
    const double pumparound = 0.05 * c.l[2];
    const double h_pumparound = -1.0e6 - 1.0e5 * 5 + 3.0e4 * (320.0 - 350.0);   // slot 5, TREF(3)
    for (I j = 1; j <= 4; ++j) {
        double in = 0.0, duties = c.q[j - 1];
        if (j < 4) in += (c.v[j] - wv[j]) * e(hv[j], ys(j + 1), hig[j], j);
        if (j > 1) in += (c.l[j - 2] - wl[j - 2]) * e(hl[j - 2], xs(j - 1), hig[j - 2], j);
        if (j == 2) {
            in += pumparound * e(h_pumparound, xs(3), ideal_gas(320.0), j);
            in += (c.v[3] - wv[3]) * e(hv[3], ys(4), hig[3], j);
            duties += 7.0e7;
        }
        double feed = 0.0;
        if (j == 2) feed = c.f[1] * hl[1] - c.fh[1] + c.fc[0] * hig[1][0] + c.fc[1] * hig[1][1];
        const double expected = (c.v[j - 1] * (hv[j - 1] - hl[j - 1]) - in - duties + feed) / (sh * sf);
        EXPECT_NEAR(c.fil[j - 1], expected, 1e-10 * (1 + std::fabs(expected))) << "stage " << j;
    }

    // The post-step's duties of a type-1 section close the condenser and
    // reboiler rows the type-8 section forms.
    c.sectyp = {1};
    c.residuals();
    c.duties();
    c.sectyp = {8};
    c.residuals();
    ASSERT_EQ(c.nfil, 4);
    EXPECT_NEAR(c.fil[0], 0.0, 1e-12);
    EXPECT_NEAR(c.fil[3], 0.0, 1e-12);
}

TEST_F(EnergyRows, FreeWaterOfTheHeadStage) {
    // Free water decanted at stage 1 (component 2 is the water), the head
    // liquid of section 1 returned at 320 K.
    DU_MFRC13.free_water_mode = kTrue;
    DU_MFRC13.free_water_present = kTrue;
    DU_MFRC14.free_water_position = 2;
    DU_MFRC14.free_water_index = 2;
    Mfrc12Block& w = DU_MFRC12;
    w.water_enthalpy_a = -1.5e7;
    w.water_enthalpy_b = 2.0e4;
    w.head_water_enthalpy_a = -1.6e7;
    w.head_water_enthalpy_b = 3.0e4;
    w.returned_free_water = 4.0;
    w.decanted_free_water = 8.0;
    w.dissolved_water_difference = 0.5;
    w.head_solubility_temperature = kR;
    rwork(1)(1) = 320.0;
    c.kb = {0.5, 0.8, 1.2, 2.0};
    c.residuals();
    double t1 = 0.0, dtdkb = 0.0;
    ASSERT_TRUE(temperature_from_base_k(0.5, 0.0, -3000.0, 350.0, t1, dtdkb));
    std::vector<double> at_t1(2), at_tr(2);
    double sink = 0.0;
    I status = 0;
    DU_IDLGMF(t1, 2, c.idx.data(), 0, 0, 1, at_t1.data(), &sink, 0, nullptr, nullptr, status);
    DU_IDLGMF(320.0, 2, c.idx.data(), 0, 0, 1, at_tr.data(), &sink, 0, nullptr, nullptr, status);
    EXPECT_NEAR(w.water_departure_stage1, -1.5e7 + 2.0e4 * (t1 - 350.0), 1e-6);
    EXPECT_NEAR(w.water_departure_head, -1.6e7 + 3.0e4 * (320.0 - 350.0), 1e-6);
    EXPECT_NEAR(w.ideal_gas_water_stage1, at_t1[1], 1e-6);
    EXPECT_NEAR(w.ideal_gas_water_head, at_tr[1], 1e-6);

    // The duties of a type-1 section close the rows of a type-8 section,
    // free-water terms included.
    c.duties();
    c.sectyp = {8};
    c.residuals();
    ASSERT_EQ(c.nfil, 4);
    EXPECT_NEAR(c.fil[0], 0.0, 1e-12);
    EXPECT_NEAR(c.fil[3], 0.0, 1e-12);
}

TEST_F(EnergyRows, DutySpecificationRowIsScaledByItsDuty) {
    // A pumparound from stage 3 to stage 2 taking a tenth of the stage-3
    // liquid, returned at 300 K with a given duty (temperature kind 4).
    c.layout({{3, 2, 3, 4, 3, 0.1, 0.0, 300.0}});
    c.ispc = {0};
    c.hla[4] = 2.0e6;   // the stream's own departure model, per unit mass
    const double fatt = 0.1 * 220;
    std::vector<double> ig300(2, 0.0);
    double sink = 0.0;
    I status = 0;
    DU_IDLGMF(300.0, 2, c.idx.data(), 0, 0, 1, ig300.data(), &sink, 0, nullptr, nullptr, status);
    const double x3[2] = {c.x[2], c.x[6]};
    const double dh = (2.0e6 + x3[0] * ig300[0] + x3[1] * ig300[1]) -
                      (0.0 + x3[0] * ig350[0] + x3[1] * ig350[1]);
    struct Case {
        const char* what;
        double qatt, divisor;
    };
    const Case cases[] = {
        {"no duty: divided by S_H", 0.0, kLambda},
        {"a duty divides its own row", 5.0e6, 5.0e6},
        {"a negative duty keeps its sign", -5.0e6, -5.0e6},
    };
    for (const Case& cs : cases) {
        c.qatt = {cs.qatt};
        c.residuals();
        ASSERT_EQ(c.nfil, 3) << cs.what << ": two energy rows, then the duty row";
        EXPECT_DOUBLE_EQ(c.fatt[0], fatt) << cs.what;
        const double expected = (cs.qatt - dh * fatt) / cs.divisor;
        EXPECT_NEAR(c.fil[2], expected, 1e-9 * std::fabs(expected)) << cs.what;
    }
}

TEST_F(EnergyRows, EmptyTopProductHasNoVapourFraction) {
    // A vapour top product is allowed, but neither vapour nor liquid leaves:
    // RDV is 0, not 0/0, and every row stays finite.
    DU_MFRAC7.top_vapour_fraction_spec = 0.5;
    c.rl[0] = 1.0;
    c.residuals();
    EXPECT_EQ(DU_MFRAC7.top_vapour_fraction, 0.0);
    for (I r = 0; r < c.nfil; ++r) EXPECT_TRUE(std::isfinite(c.fil[r])) << "row " << r + 1;
}

TEST_F(EnergyRows, WaterDrawRowsNeedTheFreeWaterComponent) {
    DU_MFRC13.profile_formulation = kTrue;
    c.mode = 2;
    c.iwd[1] = 1;
    c.xwd = {0.8, 0.2, 0.5, 0.5};
    c.lnxw[0] = std::log(0.1);
    struct Case {
        const char* what;
        I position;
        I rows;
    };
    for (const Case& cs : {Case{"with a free-water component", 2, 3}, Case{"without one", 0, 2}}) {
        DU_MFRC14.free_water_position = cs.position;
        c.residuals();
        ASSERT_EQ(c.nfil, cs.rows) << cs.what;
        if (cs.position > 0) {
            EXPECT_NEAR(c.fil[2], std::log(2.0), 1e-14) << cs.what;
        }
    }
    const auto& m = engine::messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m.back().routine.substr(0, 6), "EMBMFR");
}

TEST_F(EnergyRows, ColumnsTheTripletListCannotHoldAreRefused) {
    struct Case {
        const char* what;
        I nstg, nss, order;
    };
    const Case cases[] = {
        {"2 NSTG above 32767", 16384, 16384, 8},
        {"order above 32767", 4, 4, 32768},
        {"sections that do not cover the stages", 4, 3, 8},
    };
    for (const Case& cs : cases) {
        UU_MFRAC6.column_status = 0;
        DU_MFRAC1.energy_order = cs.order;
        const I nss[1] = {cs.nss};
        I nfil = -1;
        double* r = nullptr;
        const double* cr = nullptr;
        const I* ci = nullptr;
        EMBMFR(cs.nstg, 2, nss, cr, cr, nullptr, cr, cr, r, r, nullptr, nullptr, ci, ci, ci, ci, cr,
               cr, cr, cr, cr, cr, cr, cr, cr, cr, r, cr, cr, cr, cr, r, r, r, r, r, nullptr,
               nullptr, r, cr, ci, ci, ci, ci, ci, ci, r, cr, cr, cr, ci, ci, r, nfil, cr, ci, cr,
               ci, nullptr, r, cr, cr, cr, r, 0, cr, cr, cr, ci, ci, cr, kFalse, cr);
        EXPECT_EQ(nfil, 0) << cs.what;
        EXPECT_EQ(UU_MFRAC6.column_status, kStatusInitialisationFailed) << cs.what;
    }
    EXPECT_EQ(engine::messages().size(), 3u);
}

TEST_F(EnergyRows, PostStepFormsTheDutiesOfItemsWithAReturnTemperature) {
    // Section 1 returns its head liquid 5 below stage 1 (345 K) and subtracts
    // its correction QSEC from a liquid built on it. Item 1 takes the
    // continuing liquid of stage 1 back at 2 above that (kind 3); item 2, of
    // kind 0, leaves as the stage-3 vapour it is; item 3 has a given duty.
    rwork(1)(2) = 5.0;   // DTSEC(1)
    rwork(1)(3) = 1.0e5;   // QSEC(1)
    c.layout({{1, 3, 1, 3, 1, 0.0, 0.0, 300.0},
              {2, 2, 3, 0, 2, 0.0, 7.0, 300.0},
              {1, 4, 2, 1, 1, 0.0, 5.0, 300.0}});
    c.dts = {2.0, 0.0, 0.0};
    c.hla[4] = 2.0e6;   // item 1's own model, molar mass 1
    c.residuals();
    c.duties();

    std::vector<double> ig347(2, 0.0);
    double sink = 0.0;
    I status = 0;
    DU_IDLGMF(347.0, 2, c.idx.data(), 0, 0, 1, ig347.data(), &sink, 0, nullptr, nullptr, status);
    const double x1[2] = {c.x[0], c.x[4]};
    const double dh = (2.0e6 + x1[0] * ig347[0] + x1[1] * ig347[1]) -
                      (0.0 + x1[0] * ig350[0] + x1[1] * ig350[1]) - 1.0e5;
    EXPECT_NEAR(c.qatt[0], dh * (180.0 - 60.0), 1e-9 * std::fabs(dh * 120.0));
    EXPECT_NEAR(c.qatt[1], 0.0, 1e-6);
    EXPECT_EQ(c.qatt[2], 5.0);
}

}  // namespace
}  // namespace ducol

// A column with a free-water component whose water-draw stage sends the
// liquid it passes on to another shell as a kind-1 item: the component
// balances, the energy rows, the energy Newton step and the stage duties must
// all count the same flows, the decanted water leaving the column.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "engine/engine.h"
#include "inside/column_fixture.h"
#include "inside/component_balance.h"
#include "inside/energy_newton.h"
#include "inside/energy_post_step.h"
#include "inside/energy_residuals.h"
#include "services/uu.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using test::kLatentHeat;
constexpr double kR = engine::kRmiss;
constexpr double kTemperature = 350.0;   // every stage: KB = 1 at TREF

// Positions in the work regions.
constexpr I kTsec = 1, kDtsec = 3, kQsec = 5, kSflag = 1, kHeadBalance = 3;

// Two shells: stages 1-2 (section 1) and 3-4 (section 2). Stage 2 decants 40 %
// of the water (component 2) of its liquid, sends 30 % of what is left out as
// a side draw and the rest, a kind-1 item, to the head of the second shell
// (stage 3), whose vapour returns whole to stage 2 (kind 2). Stage 1 has a
// vapour product and a liquid product of half its liquid. Feed on stage 2.
// Every stage is at one temperature, so that the ideal-gas terms cancel; the
// liquid departures differ from stage to stage and from the liquid left after
// the water draw, so that every liquid flow counts in the energy balances.
struct WaterDrawColumn {
    static constexpr I nstg = 4, nc = 2, nsec = 2;
    std::vector<I> nss = {2, 2}, sectyp = {8, 8}, idx = {1, 2};
    std::vector<double> s = {1.4, 1.1, 0.9, 1.6}, alpha = {2.2, 2.1, 2.0, 1.9,
                                                           0.6, 0.55, 0.5, 0.45};
    std::vector<double> rl = {0.5, 0.7, 1, 1}, rv = {1, 1, 1, 1};
    std::vector<Logical> kwl = {kTrue, kTrue, kFalse, kFalse},
                         kwv = {kFalse, kFalse, kFalse, kFalse},
                         nofeed = {kTrue, kFalse, kTrue, kTrue};
    std::vector<double> fi = {40, 60}, f = {0, 100, 0, 0}, fh = {0, 0, 0, 0};
    std::vector<I> iwd = {0, 1, 0, 0};
    std::vector<double> fwd = {0.6};
    test::AttachmentLayout items;

    // Component balances.
    std::vector<double> v = std::vector<double>(4), l = std::vector<double>(4),
                        li = std::vector<double>(8), vi = std::vector<double>(8),
                        x = std::vector<double>(8), y = std::vector<double>(8),
                        kb = std::vector<double>(4, 1.0), rw = std::vector<double>(4, 1.0),
                        wd = std::vector<double>(1), xwd = std::vector<double>(2);
    std::vector<double> upper = std::vector<double>(8), diag = std::vector<double>(8),
                        rhs = std::vector<double>(16), lower = std::vector<double>(8),
                        border = std::vector<double>(16), super = std::vector<double>(8),
                        sweep = std::vector<double>(4), t = std::vector<double>(4, kTemperature),
                        tref = std::vector<double>(4, kTemperature);
    std::vector<I> icon = std::vector<I>(2);
    I ncon = 0;

    // Energy routines.
    std::vector<double> kba = std::vector<double>(4, 0.0), kbb = std::vector<double>(4, -3000.0);
    std::vector<double> hla, hlb, hva, hvb, axwd = {-2.0e6}, bxwd = {0.0},
                                            hxwd = std::vector<double>(1);
    std::vector<double> q = std::vector<double>(4), wl = std::vector<double>(4),
                        wv = std::vector<double>(4), hl = std::vector<double>(4),
                        hv = std::vector<double>(4), hig = std::vector<double>(nc * (nstg + 1)),
                        xw1 = {0.5, 0.5};
    std::vector<I> iqcal = std::vector<I>(4, 0);
    std::vector<double> fc = {40, 60}, fatt = std::vector<double>(2);

    WaterDrawColumn() {
        items.lay_out(nstg, {{1, 3, 2, 1, 1, 0.0, 0.0, 0.0}, {2, 2, 3, 1, 2, 0.0, 0.0, 0.0}});
        const std::size_t nslot = nstg + 2 + nsec;
        hla.assign(nslot, 0.0);
        hlb.assign(nslot, 0.0);
        hva.assign(nslot, kLatentHeat);
        hvb.assign(nslot, 0.0);
        const double stage_hla[4] = {-1.0e6, -3.0e6, -5.0e6, -7.0e6};
        for (std::size_t j = 0; j < 4; ++j) hla[j] = stage_hla[j];
    }

    double li_(I j, I k) const { return li[static_cast<std::size_t>((k - 1) * nstg + j - 1)]; }
    double vi_(I j, I k) const { return vi[static_cast<std::size_t>((k - 1) * nstg + j - 1)]; }
    // The liquid departure per mole of stage j (molar masses 1).
    double hl_(I j) const { return hla[static_cast<std::size_t>(j - 1)]; }

    void balances() {
        const double* none = nullptr;
        CMBMFR(items.natt, fi.data(), nofeed.data(), items.ncnt[0].data(), items.ncnt[1].data(),
               items.ncnt[2].data(), items.ncnt[3].data(), kwl.data(), kwv.data(), nss.data(),
               alpha.data(), v.data(), none, none, rl.data(), rv.data(), nc, nstg, nsec, ncon,
               nullptr, s.data(), nullptr, li.data(), vi.data(), x.data(), y.data(), icon.data(),
               upper.data(), diag.data(), rhs.data(), lower.data(), border.data(), super.data(),
               nullptr, sweep.data(), kb.data(), none, none, tref.data(), nullptr, nullptr,
               t.data(), nullptr, none, none, none, none, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, nullptr, items.map.data(), items.list.data(),
               items.ptr.data(), nullptr, nullptr, nullptr, l.data(), items.frac.data(),
               rw.data(), iwd.data(), fwd.data(), wd.data(), xwd.data(), 0, nullptr, nullptr,
               nullptr);
        // The base K-values that give every stage the column temperature.
        kb.assign(4, 1.0);
    }

    void duties() {
        EMBMFP(nstg, nc, nss.data(), f.data(), fc.data(), nofeed.data(), fh.data(), q.data(),
               wl.data(), wv.data(), kwl.data(), kwv.data(), items.ncnt[0].data(),
               items.ncnt[1].data(), items.ncnt[2].data(), items.ncnt[3].data(), tref.data(),
               hla.data(), hlb.data(), hva.data(), hvb.data(), x.data(), y.data(), t.data(),
               l.data(), v.data(), rl.data(), rv.data(), hl.data(), hv.data(), hig.data(),
               xw1.data(), idx.data(), sectyp.data(), iqcal.data(), items.map.data(),
               items.list.data(), items.ptr.data(), fatt.data(), items.qatt.data(),
               items.ts.data(), items.dts.data(), items.kind.data(), items.dtype.data(),
               items.frac.data(), rw.data(), iwd.data(), nullptr, nullptr, xwd.data(), nullptr,
               nullptr, hxwd.data(), iwork_at(1), rwork_at(1));
    }

    // The energy rows; returns their residuals.
    // With MODE 3, the stages IRWV marks get the organic-fraction rows of
    // the profile formulation, with water's solubility XS in their liquid.
    std::vector<double> rows(I mode = 0, std::vector<I> irwv = std::vector<I>(4, 0),
                             double xs = 1.0) {
        std::vector<double> value(64), evar(2 * nstg), erhs(16), fil(16), lnxw(1), kwc(8, 1.0),
            kfw(4, xs), rwgiv(4);
        std::vector<std::int16_t> irn(64), icn(64);
        std::vector<I> ispc(2, 1);
        I nfil = 0;
        EMBMFR(nstg, nc, nss.data(), f.data(), fc.data(), nofeed.data(), fh.data(), q.data(),
               wl.data(), wv.data(), kwl.data(), kwv.data(), items.ncnt[0].data(),
               items.ncnt[1].data(), items.ncnt[2].data(), items.ncnt[3].data(), kb.data(),
               kba.data(), kbb.data(), tref.data(), hla.data(), hlb.data(), hva.data(),
               hvb.data(), x.data(), y.data(), t.data(), l.data(), v.data(), rl.data(), rv.data(),
               hl.data(), hv.data(), hig.data(), value.data(), evar.data(), irn.data(),
               icn.data(), erhs.data(), xw1.data(), idx.data(), sectyp.data(), iqcal.data(),
               items.map.data(), items.list.data(), items.ptr.data(), fatt.data(),
               items.qatt.data(), items.ts.data(), items.dts.data(), items.kind.data(),
               items.dtype.data(), fil.data(), nfil, items.frac.data(), ispc.data(), rw.data(),
               iwd.data(), nullptr, wd.data(), xwd.data(), axwd.data(), bxwd.data(), hxwd.data(),
               mode, lnxw.data(), kwc.data(), kfw.data(), irwv.data(), iwork_at(1), rwork_at(1),
               kFalse, rwgiv.data());
        fil.resize(static_cast<std::size_t>(nfil));
        return fil;
    }

    // One energy Newton step from the flows in L and V.
    void newton_step() {
        std::vector<double> lns(4), sr(4), srl(4), bspec(2, kR), value(256), w(16), rhs_(16),
            lspec(4, kR), vspec(4, kR), rlvpa(2), rlprod(4), rvprod(4), sb(2), lmark(4, kR),
            vmark(4, kR);
        std::vector<std::int16_t> irn(128), icn(256), irow(256), icol(256);
        std::vector<I> ikeep(8), iw(64), ltot(4, 0), vtot(4, 0);
        DU_EMBSFR(nstg, nc, nss.data(), f.data(), fc.data(), nofeed.data(), fh.data(), q.data(),
                  wl.data(), wv.data(), kwl.data(), kwv.data(), items.ncnt[0].data(),
                  items.ncnt[1].data(), items.ncnt[2].data(), items.ncnt[3].data(), kb.data(),
                  kba.data(), kbb.data(), tref.data(), hla.data(), hlb.data(), hva.data(),
                  hvb.data(), x.data(), y.data(), t.data(), l.data(), v.data(), rl.data(),
                  rv.data(), s.data(), lns.data(), sr.data(), srl.data(), bspec.data(), hl.data(),
                  hv.data(), hig.data(), value.data(), irn.data(), icn.data(), ikeep.data(),
                  iw.data(), w.data(), irow.data(), icol.data(), rhs_.data(), xw1.data(),
                  idx.data(), sectyp.data(), lspec.data(), vspec.data(), iqcal.data(),
                  items.map.data(), items.list.data(), items.ptr.data(), fatt.data(),
                  items.qatt.data(), items.ts.data(), items.dts.data(), items.kind.data(),
                  items.dtype.data(), rlvpa.data(), rlprod.data(), rvprod.data(), sb.data(),
                  lmark.data(), vmark.data(), ltot.data(), vtot.data(), rw.data(), iwd.data(),
                  nullptr, nullptr, xwd.data(), axwd.data(), bxwd.data(), hxwd.data(),
                  iwork_at(1), rwork_at(1), kFalse);
    }
};

class WaterDrawBalances : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        test::set_up_test_components();
        engine::set_work_regions(64, 64);
        DU_MFRC13.free_water_mode = kTrue;
        DU_MFRC13.profile_formulation = kTrue;
        DU_MFRC14.free_water_position = 2;
        DU_MFRC10.section_count = WaterDrawColumn::nsec;
        DU_MFRC10.attached_count = 2;
        DU_MFRC19.section_temperatures = kTsec;
        DU_MFRC19.section_subcooling = kDtsec;
        DU_MFRC19.section_corrections = kQsec;
        DU_MFRC19.section_flags = kSflag;
        DU_MFRC22.head_balance_switches = kHeadBalance;
        for (I k = 1; k <= 2; ++k) {
            rwork(kTsec)(k) = kR;
            rwork(kDtsec)(k) = kR;
        }
        DU_MFRAC1.energy_order = 2 * WaterDrawColumn::nstg;
        DU_MFRAC1.max_nonzeros = 256;
        DU_MFRAC1.licn = 256;
        DU_MFRAC1.lirn = 128;
        DU_MFRAC7.top_vapour_fraction_spec = 1.0;   // the vapour of stage 1 is a product
        DU_MFRAC7.top_temperature_spec = kR;
        DU_MFRAC7.total_feed_flow = 100.0;
        DU_MFRAC5.rebuild_connections = kTrue;
    }
};

TEST_F(WaterDrawBalances, EveryStageClosesWithTheFlowsOfTheComponentBalances) {
    WaterDrawColumn c;
    // A feed of departure 0: its enthalpy is that of its ideal gas.
    const std::vector<double> ig = test::ideal_gas_enthalpies(kTemperature);
    c.fh[1] = c.fc[0] * ig[0] + c.fc[1] * ig[1];
    c.balances();
    ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0);
    const auto sum = [&](auto flow, I j) { return flow(j, 1) + flow(j, 2); };
    const auto liq = [&](I j, I k) { return c.li_(j, k); };
    const auto vap = [&](I j, I k) { return c.vi_(j, k); };
    const double l2 = sum(liq, 2);
    ASSERT_NEAR(c.wd[0], 0.4 * c.li_(2, 2), 1e-12 * l2);
    ASSERT_GT(c.wd[0], 1.0) << "the draw decants water";
    ASSERT_NEAR(c.rw[1] * l2, l2 - c.wd[0], 1e-12 * l2);

    // The flow of the kind-1 item in the component balances: what goes on
    // from stage 2 past its water draw and side draw.
    const double item = c.rl[1] * (l2 - c.wd[0]);
    for (I j = 1; j <= 4; ++j) {
        c.l[static_cast<std::size_t>(j - 1)] = sum(liq, j);
        c.v[static_cast<std::size_t>(j - 1)] = sum(vap, j);
    }
    const std::vector<double> L = c.l, V = c.v;
    EXPECT_NEAR(L[2] + V[2], item + V[3], 1e-10 * item) << "stage 3 takes the item";

    // The duties that close each stage's energy balance with these flows, in
    // departures (every stage at one temperature): in - out + Q = 0.
    const double lambda = kLatentHeat;
    const double hwd = c.axwd[0];   // the liquid left after the water draw
    const double expected[4] = {
        L[0] * c.hl_(1) + V[0] * lambda - V[1] * lambda,
        L[1] * c.hl_(2) + V[1] * lambda - c.rl[0] * L[0] * c.hl_(1) - V[2] * lambda,
        L[2] * c.hl_(3) + V[2] * lambda - item * hwd - V[3] * lambda,
        L[3] * c.hl_(4) + V[3] * lambda - L[2] * c.hl_(3),
    };
    c.iqcal.assign(4, 1);
    c.wl = {L[0] * (1 - c.rl[0]), l2 * (1 - c.rl[1]) * c.rw[1], 0, 0};
    c.rows();   // stage temperatures and enthalpies, item flows
    EXPECT_NEAR(c.fatt[0], item, 1e-10 * item) << "the item quantity of the energy rows";
    c.duties();
    for (std::size_t j = 0; j < 4; ++j)
        EXPECT_NEAR(c.q[j], expected[j], 1e-9 * V[1] * lambda) << "Q(" << j + 1 << ")";

    // The energy rows of every stage close at these duties.
    c.iqcal.assign(4, 0);
    const std::vector<double> fil = c.rows();
    ASSERT_EQ(fil.size(), 4u);
    for (std::size_t r = 0; r < 4; ++r) EXPECT_NEAR(fil[r], 0.0, 1e-10) << "row " << r + 1;

    // The Newton step's rows at these duties give back the same flows.
    DU_MFRAC7.top_vapour_fraction = V[0] / (V[0] + c.wl[0]);
    c.l = {1, 1, 1, 1};
    c.v = {1, 1, 1, 1};
    c.newton_step();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR(c.l[j], L[j], 1e-8 * L[j]) << "L(" << j + 1 << ")";
        EXPECT_NEAR(c.v[j], V[j], 1e-8 * V[1]) << "V(" << j + 1 << ")";
    }
}

// The organic-fraction row of a stage without a water draw holds the
// stage's organic share R of its liquid to the free-water condition: either
// the organic liquid is saturated with water (R = (1 - x) / (1 - xs), x the
// water fraction of the whole liquid, xs its solubility) and some free water
// stands (R < 1), or there is none (R = 1) and the liquid is at or below
// saturation (x <= xs). The row is zero on exactly these states.
TEST_F(WaterDrawBalances, OrganicFractionRowHoldsTheFreeWaterCondition) {
    struct Case {
        const char* what;
        double x, r;
        bool holds;
    };
    const double xs = 0.1;
    for (const Case& k : {Case{"free water beside a saturated liquid", 0.4, 0.6 / 0.9, true},
                          Case{"too little free water for the water held", 0.4, 0.8, false},
                          Case{"no free water, liquid below saturation", 0.05, 1.0, true},
                          Case{"no free water, liquid at saturation", xs, 1.0, true},
                          Case{"free water beside an unsaturated liquid", 0.05, 0.95, false},
                          Case{"no free water, liquid above saturation", 0.3, 1.0, false}}) {
        SCOPED_TRACE(k.what);
        WaterDrawColumn c;
        c.balances();
        // Stage 4 has no water draw; its liquid holds water at x (component 2).
        c.x[3 + 4] = k.x;
        c.x[3] = 1.0 - k.x;
        c.rw[3] = k.r;
        const std::vector<double> fil = c.rows(3, {0, 0, 0, 1}, xs);
        ASSERT_EQ(fil.size(), 5u);
        if (k.holds)
            EXPECT_NEAR(fil[4], 0.0, 1e-12);
        else
            EXPECT_GT(std::fabs(fil[4]), 0.01);
    }
}

}  // namespace
}  // namespace ducol

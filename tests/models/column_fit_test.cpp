// The column fits: the initial fit, the outside-loop refit with its error and
// the profile-formulation refit, on the property stand-in.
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
#include "blocks/models.h"
#include "models/column_fit.h"
#include "models/free_water.h"
#include "models/stage_enthalpy.h"
#include "models/stage_model.h"
#include "services/dms.h"
#include "services/pp.h"
#include "services/tpsr.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using V = std::vector<double>;
using IV = std::vector<I>;
constexpr double kR = engine::kRmiss;
constexpr I kWater = 3;   // n-hexane, n-heptane, water

// One column's arguments of the three fits, with a plain profile: stage j
// at 340 + 4 (j - 1) K, 1.5 bar, a liquid of 1 % water and a lighter vapour.
struct Column {
    I nc = 3, nstg, natt, nsec, nf = 0;
    V p, t, tref, x, y;
    IV idx{1, 2, 3}, optsets;
    V alpha, hla, hlb, hva, hvb;
    IV mflag;
    V kb, kba, kbb, kbw, kwork, awork, xj, yj;
    IV kind, jstr, iphs;
    V ts, dts, phil, phiv, dk, dphil, dphiv;
    IV nss, sflag;
    V tsec, dtsec, xsec1, tfix, eff, xorgs, beta;
    IV mspl;
    V horg_a, horg_b, ln_sol, zero, water_share, xorg, alpha_org, alpha_water;
    IV spl, wstg;
    I nspl = -1, split_change = -1;
    IV ncnt, ptr, list, fstage{0};
    V unused{0.0}, itemflow, fflow{0.0}, fcomp{0.0}, ffactor{0.0}, sflow, sfactor, zin;
    V rmserr, scratch;
    double error = -1.0;
    FitMeasures measures;   // what the fits measure, as a solve keeps it

    Column(I stages, I streams = 0, I sections = 0)
        : nstg(stages), natt(streams), nsec(sections) {
        const auto n = [](I k) { return static_cast<std::size_t>(std::max<I>(k, 1)); };
        const I slots = nstg + natt + nsec;
        p.assign(n(nstg), 1.5e5);
        t.resize(n(nstg));
        tref.resize(n(nstg));
        x.resize(n(nstg * nc));
        y.resize(n(nstg * nc));
        for (I j = 1; j <= nstg; ++j) {
            t[j - 1] = 340.0 + 4.0 * (j - 1);
            tref[j - 1] = t[j - 1] - 3.0;
            set_liquid(j, 0.01);
            set_vapour(j, {0.6, 0.35, 0.05});
        }
        optsets.assign(n(6 * nstg), 0);
        alpha.assign(n(nstg * nc), 0.0);
        for (V* v : {&hla, &hlb, &hva, &hvb}) v->assign(n(slots), 0.0);
        mflag.assign(n(nstg), 0);
        for (V* v : {&kb, &kba, &kbb, &beta, &alpha_water, &rmserr, &sflow, &sfactor})
            v->assign(n(nstg), 0.0);
        for (V* v : {&kbw, &eff, &xorgs, &alpha_org}) v->assign(n(nc * nstg), 1.0);
        for (V* v : {&kwork, &awork, &xj, &yj, &phil, &phiv, &dk, &dphil, &dphiv, &xorg, &zin,
                     &scratch})
            v->assign(n(nc), 0.0);
        kind.assign(n(natt), 1);
        jstr.assign(n(natt), 1);
        iphs.assign(n(natt), 0);
        ts.assign(n(natt), 0.0);
        dts.assign(n(natt), 0.0);
        itemflow.assign(n(natt), 0.0);
        nss.assign(n(nsec), nsec > 0 ? std::max<I>(nstg / nsec, 1) : 1);
        sflag.assign(n(nsec), 0);
        tsec.assign(n(nsec), kR);
        dtsec.assign(n(nsec), kR);
        xsec1 = {0.4, 0.6, 0.0};
        tfix.assign(n(nstg), kR);
        mspl.assign(n(nstg), 0);
        for (V* v : {&horg_a, &horg_b, &ln_sol, &zero, &water_share}) v->assign(n(nstg), 0.0);
        spl.assign(n(nstg), 0);
        wstg.assign(n(nstg), 0);
        ncnt.assign(n(nstg), 0);
        ptr.assign(n(4 * nstg), 1);
        list.assign(n(4 * natt), 1);
    }

    double& X(I j, I i) { return x[(j - 1) + (i - 1) * nstg]; }
    double& Y(I j, I i) { return y[(j - 1) + (i - 1) * nstg]; }
    double& Alpha(I j, I i) { return alpha[(j - 1) + (i - 1) * nstg]; }
    double& AlphaOrg(I i, I j) { return alpha_org[(i - 1) + (j - 1) * nc]; }
    I slot_of_stream(I l) const { return nstg + l; }
    I slot_of_section(I k) const { return nstg + natt + k; }

    // Stage j's liquid: water fraction w, the rest hexane and heptane 2 : 3.
    void set_liquid(I j, double w) {
        X(j, 1) = 0.4 * (1.0 - w);
        X(j, 2) = 0.6 * (1.0 - w);
        X(j, 3) = w;
    }
    void set_vapour(I j, const V& z) {
        for (I i = 1; i <= nc; ++i) Y(j, i) = z[i - 1];
    }

    void smodin() {
        SMODIN(nc, nstg, p.data(), t.data(), tref.data(), x.data(), y.data(), idx.data(),
               optsets.data(), alpha.data(), hla.data(), hlb.data(), hva.data(), hvb.data(),
               mflag.data(), kb.data(), kba.data(), kbb.data(), kbw.data(), kwork.data(),
               awork.data(), xj.data(), yj.data(), natt, kind.data(), ts.data(), dts.data(),
               jstr.data(), iphs.data(), phil.data(), phiv.data(), dk.data(), dphil.data(),
               dphiv.data(), nsec, nss.data(), tsec.data(), dtsec.data(), sflag.data(),
               xsec1.data(), tfix.data(), eff.data(), xorgs.data(), beta.data(), mspl.data(),
               horg_a.data(), horg_b.data(), ln_sol.data(), zero.data(), water_share.data(),
               xorg.data(), alpha_org.data(), alpha_water.data(), spl.data(), nspl, wstg.data(),
               nf, ncnt.data(), ncnt.data(), ncnt.data(), ncnt.data(), ptr.data(), list.data(),
               unused.data(), itemflow.data(), unused.data(), fstage.data(), fflow.data(),
               fcomp.data(), ffactor.data(), sflow.data(), sfactor.data(), zin.data(), &measures);
    }
    void smodup() {
        SMODUP(nc, nstg, 1, p.data(), t.data(), tref.data(), x.data(), y.data(), kbw.data(),
               mflag.data(), idx.data(), optsets.data(), alpha.data(), kb.data(), kba.data(),
               kbb.data(), hla.data(), hlb.data(), hva.data(), hvb.data(), rmserr.data(), error,
               xj.data(), yj.data(), kwork.data(), awork.data(), natt, kind.data(), ts.data(),
               dts.data(), jstr.data(), iphs.data(), phil.data(), phiv.data(), dk.data(),
               dphil.data(), dphiv.data(), nsec, nss.data(), tsec.data(), dtsec.data(),
               sflag.data(), xsec1.data(), tfix.data(), eff.data(), xorgs.data(), beta.data(),
               mspl.data(), horg_a.data(), horg_b.data(), ln_sol.data(), zero.data(),
               water_share.data(), xorg.data(), alpha_org.data(), alpha_water.data(), spl.data(),
               nspl, split_change, wstg.data(), scratch.data(), nf, ncnt.data(), ncnt.data(),
               ncnt.data(), ncnt.data(), ptr.data(), list.data(), unused.data(), itemflow.data(),
               unused.data(), fstage.data(), fflow.data(), fcomp.data(), ffactor.data(),
               sflow.data(), sfactor.data(), zin.data(), &measures);
    }
    void updtmf() {
        UPDTMF(nc, nstg, 1, p.data(), t.data(), tref.data(), x.data(), y.data(), kbw.data(),
               mflag.data(), idx.data(), optsets.data(), alpha.data(), kb.data(), kba.data(),
               kbb.data(), hla.data(), hlb.data(), hva.data(), hvb.data(), rmserr.data(), error,
               xj.data(), yj.data(), kwork.data(), awork.data(), natt, kind.data(), ts.data(),
               dts.data(), jstr.data(), iphs.data(), phil.data(), phiv.data(), dk.data(),
               dphil.data(), dphiv.data(), nsec, nss.data(), tsec.data(), dtsec.data(),
               sflag.data(), xsec1.data(), tfix.data(), eff.data(), xorgs.data(), beta.data(),
               mspl.data(), horg_a.data(), horg_b.data(), ln_sol.data(), zero.data(),
               water_share.data(), xorg.data(), alpha_org.data(), alpha_water.data(), spl.data(),
               nspl, split_change, wstg.data(), scratch.data(), nf, ncnt.data(), ncnt.data(),
               ncnt.data(), ncnt.data(), ptr.data(), list.data(), unused.data(), itemflow.data(),
               unused.data(), fstage.data(), fflow.data(), fcomp.data(), ffactor.data(),
               sflow.data(), sfactor.data(), zin.data());
    }
};

class ColumnFitTest : public test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"n-hexane", "n-heptane", "water"});
        engine::set_parameter(35, std::vector<Word>(16, Word{.r = 0.0}));
        engine::set_parameter(24, std::vector<Word>(8, Word{.r = 0.0}));
        DU_MFRAC3.tolerance = 1e-4;
        DU_MFRAC3.model_fit_control = 1e9;
        DU_MFRAC2.model_update_control = 1;
        DU_MFRCIL.top_temperature_variable = 1;
        DU_MFRC14.free_water_position = kWater;
        DU_MFRC14.free_water_index = kWater;
    }
    static void free_water(bool on) { DU_MFRC13.free_water_mode = on; }
    // The water solubility of the column's organic liquid at t: the water
    // fraction of the organic liquid of a split with plenty of free water.
    static double solubility(double t) {
        const double xw[3] = {0.2, 0.3, 0.5};
        const I idx[3] = {1, 2, 3}, optset[6] = {};
        double forg = 0, fwat = 0, xorg[3], xwat[3];
        I flag = 0;
        DU_WSPLIT(t, 1.5e5, 3, idx, xw, optset, 0, 0, 1e-14, 100, flag, kWater, forg, fwat, xorg,
                  xwat);
        return xorg[kWater - 1];
    }
    // The liquid water fraction whose split leaves free water `share` of the liquid.
    static double water_for_free_share(double t, double share) {
        const double s = solubility(t);
        return share * (1.0 - s) + s;
    }
    // Rigorous liquid departure per unit mass of liquid z at (t, p).
    static double liquid_departure(const V& z, double t, double p) {
        const I idx[3] = {1, 2, 3}, optset[6] = {};
        double h = 0, dep = 0;
        DU_RFENTH(3, idx, optset, 0, 0, t, p, z.data(), z.data(), 1, 0, h, dep, h, h, kFalse);
        return dep / PPUTL_AVEMW(3, idx, z.data());
    }
};

// ---------------------------------------------------------------------------
// The fit a stage gets, seen in the property calls it makes and in what it
// writes: the two-liquid fit writes the stage's organic-liquid volatilities
// (preset to 1000 here, a value no fit leaves) and, on a stage that requests
// no split, sets its free-water volatility to 2.

TEST_F(ColumnFitTest, InitialFitChoosesEachStagesFit) {
    enum Liquid { little_water, much_water, free_above_bound, free_below_bound };
    struct Case {
        const char* what;
        bool fw, profile;
        I j, wstg;
        Liquid liquid;
        bool two_liquid_fit;
        I spl;
    };
    const Case cases[] = {
        {"plain column", false, false, 2, 1, much_water, false, 0},
        {"free water, stage 1: single-liquid fit with the water models", true, false, 1, 1,
         much_water, false, 0},
        {"free water, no split requested", true, false, 2, 0, much_water, false, 0},
        {"free water, split into two liquids", true, false, 2, 1, much_water, true, 1},
        {"free water just above the bound", true, false, 2, 1, free_above_bound, true, 1},
        {"free water just below the bound: one liquid", true, false, 2, 1, free_below_bound,
         false, 0},
        {"dissolved water only: one liquid", true, false, 2, 1, little_water, false, 0},
        {"profile formulation, no split requested", false, true, 1, 0, much_water, true, 0},
        {"profile formulation splits even without free-water mode", false, true, 2, 1,
         much_water, true, 1},
        {"profile formulation, stage 1 split too", true, true, 1, 1, much_water, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        free_water(c.fw);
        DU_MFRC13.profile_formulation = c.profile;
        Column col(3);
        const double t = col.t[c.j - 1];
        const double w = c.liquid == much_water         ? 0.3
                         : c.liquid == free_above_bound ? water_for_free_share(t, 2e-8)
                         : c.liquid == free_below_bound ? water_for_free_share(t, 0.5e-8)
                                                        : 0.5 * solubility(t);
        col.set_liquid(c.j, w);
        col.wstg[c.j - 1] = c.wstg;
        std::fill(col.alpha_org.begin(), col.alpha_org.end(), 1000.0);
        std::fill(col.alpha_water.begin(), col.alpha_water.end(), 1000.0);
        DU_MFRC12.water_enthalpy_a = 1234.0;
        engine::reset_property_call_counts();
        col.smodin();

        // Pure water's enthalpy is asked for once by every two-liquid fit and
        // by the single-liquid fit of stage 1 that fits the water models.
        const I two_liquid_fits = c.profile ? 3 : (c.two_liquid_fit ? 1 : 0);
        EXPECT_EQ(engine::property_call_count("PPMON_ENTHL"),
                  two_liquid_fits + (c.fw && !c.profile ? 1 : 0));

        EXPECT_EQ(col.AlphaOrg(1, c.j) != 1000.0, c.two_liquid_fit);
        EXPECT_EQ(col.alpha_water[c.j - 1] == 2.0, c.two_liquid_fit && c.wstg == 0);
        EXPECT_EQ(col.spl[c.j - 1], c.spl);
        EXPECT_EQ(col.nspl, c.spl);
        if (c.liquid == free_above_bound || c.liquid == free_below_bound) {
            EXPECT_NEAR(1.0 - col.beta[c.j - 1], c.liquid == free_above_bound ? 2e-8 : 0.5e-8,
                        0.1e-8);
        }
        const bool split_tried = c.wstg == 1 && ((c.fw && c.j > 1) || c.profile);
        if (!split_tried) {
            EXPECT_EQ(col.beta[c.j - 1], 1.0);
        }
        // Stage 1's single-liquid fit in free-water mode fits the head
        // stage's free-water models; the two-liquid fit leaves them.
        EXPECT_EQ(DU_MFRC12.water_enthalpy_a != 1234.0, c.fw && !c.profile);
        for (I k = 1; k <= 3; ++k) EXPECT_GE(col.Alpha(c.j, k), 1e-25);
    }
}

// ---------------------------------------------------------------------------
// The outside-loop refit.

TEST_F(ColumnFitTest, RefitOfUnchangedModelsMeasuresNoChange) {
    for (const bool free : {false, true}) {
        for (const I slopes : {1, 0}) {
            SCOPED_TRACE(std::string(free ? "free water" : "plain") + ", slope switch " +
                         std::to_string(slopes));
            engine::reset();
            SetUp();
            free_water(free);
            DU_MFRCIL.top_temperature_variable = 0;   // the stage-1 solubility model is folded
            DU_MFRAC2.model_update_control = slopes;
            Column col(4, 2, 2);
            col.kind = {3, 2};
            col.jstr = {2, 4};
            col.iphs = {0, 1};
            col.dts = {-2.0, 0.0};
            col.ts = {0.0, 360.0};
            col.dtsec = {5.0, 3.0};
            col.wstg = {0, 1, 1, 0};
            col.set_liquid(3, 0.3);
            col.smodin();
            col.smodup();
            EXPECT_NEAR(col.error, 0.0, 1e-12);
            for (I j = 1; j <= col.nstg; ++j) {
                EXPECT_NEAR(col.rmserr[j - 1], 0.0, 1e-12) << "stage " << j;
                EXPECT_EQ(col.mflag[j - 1], 2) << "stage " << j;
            }
            EXPECT_EQ(col.split_change, 0);
        }
    }
}

TEST_F(ColumnFitTest, StageFlagsFollowTheChangeAroundTheTolerance) {
    // Moving KBA of stage 2 by d before the refit gives the stage's only
    // change term, so its RMSERR is |d| / sqrt(NC + 3).
    struct Case {
        double rmserr;
        I flag_before, flag_after;
    };
    const Case cases[] = {
        {5.0e-4, 0, 1},    // below 10 TOL
        {1.01e-3, 0, 0},   // not below: the flag stays
        {1.01e-3, 1, 1},
        {2.0e-9, 0, 1},    // below 10 TOL, not below 1e-5 TOL
        {5.0e-10, 0, 2},   // below 1e-5 TOL: frozen
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rmserr);
        Column col(3);
        col.smodin();
        const double fitted = col.kba[1];
        col.kba[1] = fitted + c.rmserr * std::sqrt(6.0);
        col.mflag[1] = c.flag_before;
        col.smodup();
        EXPECT_NEAR(col.rmserr[1], c.rmserr, 1e-6 * c.rmserr);
        EXPECT_EQ(col.mflag[1], c.flag_after);
        EXPECT_EQ(col.kba[1], fitted);
        // Two unchanged stages and this one: the error is the column mean.
        EXPECT_NEAR(col.error, std::sqrt(6.0 * c.rmserr * c.rmserr / 18.0), 1e-6 * c.rmserr);
    }

    // A frozen stage is not refitted and adds nothing to the error.
    Column col(3);
    col.smodin();
    col.mflag = {2, 2, 2};
    col.kba[1] += 0.5;
    const double moved = col.kba[1];
    col.smodup();
    EXPECT_EQ(col.kba[1], moved);
    EXPECT_EQ(col.error, 0.0) << "nothing counted";
}

// A stage frozen by a refit that hardly moved its models keeps them only
// while its temperature and liquid stay where it was fitted (within the
// outside tolerance, 1e-4 here, relative; a liquid fraction below 1e-6 at
// the fit and now is not compared). Stage 2 holds water at 1e-8 in its
// liquid; its KBA is marked after it froze, so a refit shows.
TEST_F(ColumnFitTest, AFrozenStageIsRefittedOnceItMoved) {
    struct Move {
        const char* what;
        double dt, water;   // K; stage 2's liquid water fraction after the move
        bool refitted;
    };
    const Move moves[] = {
        {"nothing moved", 0.0, 1.0e-8, false},
        {"temperature within the tolerance", 0.01, 1.0e-8, false},
        {"temperature beyond it", 0.1, 1.0e-8, true},
        {"a trace that stays below 1e-6", 0.0, 5.0e-7, false},
        {"a trace that rises above 1e-6", 0.0, 4.0e-5, true},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        Column col(3);
        col.set_liquid(2, 1.0e-8);
        col.smodin();
        col.smodup();
        ASSERT_EQ(col.mflag[1], 2);
        const double marked = col.kba[1] + 0.5;
        col.kba[1] = marked;
        col.t[1] += m.dt;
        col.set_liquid(2, m.water);
        col.smodup();
        EXPECT_EQ(col.kba[1] != marked, m.refitted);
        EXPECT_EQ(col.mflag[1], m.refitted ? 1 : 2);
    }
}

// The refit measures each stage's components against equilibrium by the
// K-values it fitted (K = ALPHA KB at the stage temperature): the largest
// |ln(K x / y)| of the components above 1e-6 in both phases.
TEST_F(ColumnFitTest, RefitMeasuresEachComponentsDistanceFromEquilibrium) {
    Column col(3);
    col.set_liquid(2, 1.0e-8);   // stage 2's water is a trace: not measured
    col.smodin();
    col.smodup();
    ASSERT_EQ(col.measures.equilibrium_misfits.size(), 3u);
    for (I j = 1; j <= col.nstg; ++j) {
        SCOPED_TRACE(j);
        double sx = 0.0, sy = 0.0, worst = 0.0;
        for (I i = 1; i <= col.nc; ++i) {
            sx += col.X(j, i);
            sy += col.Y(j, i);
        }
        for (I i = 1; i <= col.nc; ++i) {
            if (col.X(j, i) / sx <= 1.0e-6) continue;
            const double k = col.Alpha(j, i) * col.kb[static_cast<std::size_t>(j - 1)];
            worst = std::max(worst, std::fabs(std::log(k * (col.X(j, i) / sx) / (col.Y(j, i) / sy))));
        }
        EXPECT_NEAR(col.measures.equilibrium_misfits[static_cast<std::size_t>(j - 1)], worst, 1e-9 * worst);
    }
}

TEST_F(ColumnFitTest, SlopeSwitchKeepsOrRefitsEverySlope) {
    free_water(true);
    Column col(3, 1, 1);
    col.kind = {2};
    col.ts = {350.0};
    col.jstr = {2};
    col.dtsec = {4.0};
    col.smodin();
    const Column fitted = col;
    struct Case {
        const char* what;
        I control;
        bool refit;
    };
    for (const Case c : {Case{"switch 0: slopes kept", 0, false},
                         Case{"switch 1: slopes refitted", 1, true}}) {
        SCOPED_TRACE(c.what);
        col = fitted;
        for (V* v : {&col.kbb, &col.hlb, &col.hvb})
            for (double& e : *v) e += 7.0;
        DU_MFRC12.head_water_enthalpy_b += 7.0;
        DU_MFRC12.head_solubility_b += 7.0;
        const Column before = col;
        const double w9 = DU_MFRC12.head_water_enthalpy_b, w15 = DU_MFRC12.head_solubility_b;
        DU_MFRAC2.model_update_control = c.control;
        col.smodup();
        for (I j = 1; j <= col.nstg; ++j) {
            EXPECT_EQ(col.kbb[j - 1] == before.kbb[j - 1], !c.refit) << j;
            if (c.refit) {
                EXPECT_NEAR(col.kbb[j - 1], fitted.kbb[j - 1], 1e-9 * std::fabs(fitted.kbb[j - 1]));
            }
        }
        for (I s = 1; s <= col.nstg + 2; ++s)   // the stages, the liquid stream, the section
            EXPECT_EQ(col.hlb[s - 1] == before.hlb[s - 1], !c.refit) << "slot " << s;
        for (I s = 1; s <= col.nstg; ++s)
            EXPECT_EQ(col.hvb[s - 1] == before.hvb[s - 1], !c.refit) << "slot " << s;
        EXPECT_EQ(DU_MFRC12.head_water_enthalpy_b == w9, !c.refit);
        EXPECT_EQ(DU_MFRC12.head_solubility_b == w15, !c.refit);
        if (!c.refit) {
            // The constants are refitted under the kept slopes: the models
            // still give the rigorous departure at the fit temperature.
            const double tsub = col.t[0] - 4.0;
            EXPECT_NEAR(col.hla[4] + col.hlb[4] * (tsub - col.tref[0]),
                        fitted.hla[4] + fitted.hlb[4] * (tsub - fitted.tref[0]), 1e-6);
        }
    }
}

TEST_F(ColumnFitTest, RefitLimitsStreamTemperaturesToTheEngineRange) {
    DMS_RGLOB.upper_temperature = 390.0;
    DMS_RGLOB.lower_temperature = 300.0;
    // The slot fitted at the limit itself.
    const auto slot_after = [&](double ts, bool refit_profile) {
        Column col(3, 2);
        col.kind = {2, 4};
        col.iphs = {1, 0};
        col.jstr = {2, 3};
        col.ts = {ts, ts};
        col.smodin();
        if (refit_profile) col.updtmf(); else col.smodup();
        return std::vector<double>{col.hva[3], col.hvb[3], col.hla[4], col.hlb[4]};
    };
    struct Case {
        const char* what;
        double ts, limit;
    };
    for (const Case& c : {Case{"above the upper limit", 430.0, 390.0},
                          Case{"below the lower limit", 280.0, 300.0}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(slot_after(c.ts, false), slot_after(c.limit, false));
        EXPECT_NE(slot_after(c.ts, true), slot_after(c.limit, true)) << "the profile refit does not limit";
    }
}

TEST_F(ColumnFitTest, SplitMarksCountAndRaiseTheChangeFlag) {
    free_water(true);
    struct Case {
        const char* what;
        double water;   // liquid water of stage 2
        I spl_before, mflag_before;
        I spl_after, nspl, split_change;
    };
    const Case cases[] = {
        {"one liquid becomes two", 0.3, 0, 0, 1, 2, 1},
        {"two liquids stay two", 0.3, 1, 0, 1, 2, 0},
        {"two liquids become one", 0.0, 1, 0, 0, 1, 1},
        {"a frozen stage keeps its mark and counts", 0.0, 1, 2, 1, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Column col(3);
        col.wstg = {0, 1, 1};
        col.set_liquid(2, c.water);
        col.set_liquid(3, 0.3);   // stage 3 splits every time
        col.smodin();
        col.spl[1] = c.spl_before;
        col.mflag[1] = c.mflag_before;
        col.smodup();
        EXPECT_EQ(col.spl[1], c.spl_after);
        EXPECT_EQ(col.spl[2], 1);
        EXPECT_EQ(col.nspl, c.nspl);
        EXPECT_EQ(col.split_change, c.split_change);
    }
}

// The outside-loop error is the root mean square over every term the refit
// counts. A free-water column of 3 stages (NC = 3), 2 fitted streams and 1
// section with a head-liquid spec counts
//   3 stages x (NC volatilities + KBA + HVA + HLA) = 18
//   + 1 per stream slot = 2, + 1 per section slot = 1
//   + 2 for the head liquid's water enthalpy and solubility
//   + 2 for the head stage's free-water enthalpy and solubility models
//   = 25 terms.
// Moving one fitted parameter away before the refit leaves exactly one
// non-zero term d, so the error is |d| / sqrt(25).
TEST_F(ColumnFitTest, RefitErrorAveragesOverEveryCountedTerm) {
    constexpr double kCount = 25.0;
    free_water(true);
    DU_MFRCIL.top_temperature_variable = 0;   // the refit reproduces the fit exactly
    Column fitted(3, 2, 1);
    fitted.kind = {3, 2};
    fitted.jstr = {2, 3};
    fitted.iphs = {0, 1};
    fitted.dts = {-2.0, 0.0};
    fitted.ts = {0.0, 360.0};
    fitted.dtsec = {5.0};
    fitted.smodin();
    const Mfrc12Block water_fit = DU_MFRC12;

    struct Case {
        const char* what;
        double (*move)(Column&);   // moves one parameter, returns its change term
    };
    const Case cases[] = {
        {"stage 2's KBA by 1e-3", [](Column& c) {
             c.kba[1] += 1e-3;
             return -1e-3;
         }},
        {"the section slot's HLA by 0.2 %", [](Column& c) {
             double& a = c.hla[c.slot_of_section(1) - 1];
             const double fit = a;
             a *= 1.002;
             return (fit - a) / std::max(1e5, std::fabs(a));
         }},
        {"the head liquid's solubility constant by 0.2 %", [](Column&) {
             double& a = DU_MFRC12.head_solubility_a;
             const double fit = a;
             a *= 1.002;
             return (fit - a) / a;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Column col = fitted;
        DU_MFRC12 = water_fit;
        const double d = c.move(col);
        ASSERT_GT(std::fabs(d), 1e-5);
        col.smodup();
        EXPECT_NEAR(col.error, std::fabs(d) / std::sqrt(kCount), 1e-6 * std::fabs(d));
    }
}

// The head liquid's water monitor call asks for the fugacity coefficients and
// their slopes when the slopes are fitted, and for the coefficients alone when
// the outside-loop refit keeps the slopes: the slopes then stay in argument 33
// only when they were asked for.
TEST_F(ColumnFitTest, WaterPassAsksForSlopesOnlyWhenTheyAreFitted) {
    free_water(true);
    DU_MFRCIL.top_temperature_variable = 1;
    Column fitted(3, 0, 1);
    fitted.dtsec = {5.0};
    fitted.smodin();

    // The monitor's own answer at the head liquid: T(1) - DTSEC, stage 1's
    // pressure and option set (word 6 at 3), the section-1 liquid.
    const double tr = fitted.t[0] - 5.0;
    const I set[6] = {0, 0, 0, 0, 0, 3};
    const V ys{fitted.Y(1, 1), fitted.Y(1, 2), fitted.Y(1, 3)};
    V phi(3), dphi(3);
    double sink[8] = {};
    I status = 0;
    PPMON_LMTHMY(tr, fitted.p[0], fitted.xsec1.data(), ys.data(), 3, fitted.idx.data(), set, 0,
                 0, 3, 0, 0, 0, 0, phi.data(), &sink[0], &sink[1], &sink[2], &sink[3],
                 dphi.data(), &sink[4], &sink[5], &sink[6], &sink[7], status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(fitted.phil, phi);
    EXPECT_EQ(fitted.dphil, dphi) << "the initial fit always asks for slopes";

    for (const I control : {1, 0}) {
        SCOPED_TRACE("slope switch " + std::to_string(control));
        DU_MFRAC2.model_update_control = control;
        Column col = fitted;
        col.dphil.assign(3, -7.0);   // no slope the monitor could return
        col.smodup();
        EXPECT_EQ(col.phil, phi);
        EXPECT_EQ(col.dphil == dphi, control != 0);
    }
}

TEST_F(ColumnFitTest, RefitErrorStaysFiniteWhenOldWaterModelsAreZero) {
    free_water(true);
    DU_MFRCIL.top_temperature_variable = 1;
    Column col(3, 0, 1);
    col.dtsec = {5.0};
    col.smodin();
    ASSERT_LT(DU_MFRC12.head_solubility_temperature, kR) << "a head-liquid solubility model";
    DU_MFRC12.head_solubility_a = 0.0;
    DU_MFRC12.stage1_solubility_a = 0.0;
    col.smodup();
    EXPECT_TRUE(std::isfinite(col.error));
    EXPECT_LT(col.error, 1e-6) << "the zero models add no term; the rest did not move";
    EXPECT_NE(DU_MFRC12.head_solubility_a, 0.0);
}

// ---------------------------------------------------------------------------
// The head liquid of a section: fitted where the energy equations evaluate it
// and referred to TREF(1), in every fit.

TEST_F(ColumnFitTest, SectionHeadLiquidIsFittedWhereTheEnergyEquationsTakeIt) {
    struct Case {
        const char* what;
        double tsec, dtsec;
        double (*temperature)(const Column&, I head, double tsec, double dtsec);
    };
    const auto given_t = [](const Column&, I, double tsec, double) { return tsec; };
    const auto subcooled = [](const Column& c, I head, double, double dtsec) {
        return c.t[head - 1] - dtsec;
    };
    const Case cases[] = {
        {"temperature given", 345.0, kR, given_t},
        {"subcooled below the head stage", kR, 6.0, subcooled},
        {"both given: the temperature", 345.0, 6.0, given_t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Column col(6, 0, 2);   // sections of 3 stages; section 2's head is stage 4
        col.tsec = {kR, c.tsec};
        col.dtsec = {kR, c.dtsec};
        col.tref[3] = col.tref[0] + 15.0;   // TREF(4) far from TREF(1)
        col.smodin();
        const I s = col.slot_of_section(2);
        const double t = c.temperature(col, 4, c.tsec, c.dtsec);
        const V x4{col.X(4, 1), col.X(4, 2), col.X(4, 3)};
        const double h1 = liquid_departure(x4, t, col.p[0]);
        const double h2 = liquid_departure(x4, t + 1.0, col.p[0]);
        const auto model = [&](double tt) { return col.hla[s - 1] + col.hlb[s - 1] * (tt - col.tref[0]); };
        EXPECT_NEAR(model(t), h1, 1e-6 * std::fabs(h1));
        EXPECT_NEAR(model(t + 1.0), h2, 1e-6 * std::fabs(h2));
        EXPECT_EQ(col.hla[col.slot_of_section(1) - 1], 1.0) << "section 1 has no spec";

        // The refits keep the same reference: at an unchanged profile they
        // leave the slot where it was.
        const double hla = col.hla[s - 1];
        col.smodup();
        EXPECT_NEAR(col.hla[s - 1], hla, 1e-9 * std::fabs(hla)) << "outside-loop refit";
        col.updtmf();
        EXPECT_NEAR(col.hla[s - 1], hla, 1e-9 * std::fabs(hla)) << "profile refit";
    }
}

TEST_F(ColumnFitTest, HeadWaterModelsOfASingleStageColumn) {
    // One stage: the pure-water option set is built from stage 1's own six
    // words (word 5 its method), not read on into a second stage's.
    free_water(true);
    DU_MFRCIL.top_temperature_variable = 1;
    Column col(1, 0, 1);
    col.optsets = {0, 0, 0, 0, 1, 0};   // free water by the ideal method
    col.dtsec = {5.0};
    col.smodin();
    const double tr = col.t[0] - 5.0;
    EXPECT_EQ(DU_MFRC12.head_solubility_temperature, tr);
    const I water = kWater, water_set[6] = {1, 0, 0, 1, 1, 0};
    const double one = 1.0;
    double h = 0, dep = 0;
    DU_RFENTH(1, &water, water_set, 0, 0, tr, col.p[0], &one, &one, 1, 0, h, dep, h, h, kFalse);
    const double mww = molar_mass(kWater);
    const double tref1 = col.tref[0];
    EXPECT_NEAR(DU_MFRC12.head_water_enthalpy_a + DU_MFRC12.head_water_enthalpy_b * (tr - tref1),
                dep / mww, 1e-9 * std::fabs(dep / mww));
    const double s = solubility(tr);
    EXPECT_NEAR(std::exp(DU_MFRC12.head_solubility_a +
                         DU_MFRC12.head_solubility_b * (1.0 / tr - 1.0 / tref1)),
                s, 1e-6 * s);
    EXPECT_LT(DU_MFRC12.head_solubility_b, 0.0) << "T(1) is an inside variable: a fitted slope";
    EXPECT_EQ(col.optsets[5], 0) << "word 6 restored";
}

// ---------------------------------------------------------------------------
// The profile-formulation refit.

TEST_F(ColumnFitTest, ProfileRefitDiffersFromTheOutsideRefitAsStated) {
    free_water(true);
    DU_MFRCIL.top_temperature_variable = 1;
    const auto column = [] {
        Column col(3, 0, 1);
        col.dtsec = {5.0};
        col.wstg = {0, 1, 0};
        col.set_liquid(2, water_for_free_share(col.t[1], 1e-9));
        return col;
    };

    // Free water of 1e-9 of the liquid is a second liquid only here.
    Column up = column();
    up.smodin();
    up.smodup();
    EXPECT_EQ(up.spl[1], 0);
    EXPECT_NE(DU_MFRC12.head_solubility_b, 0.0);
    DU_MFRC13.profile_formulation = true;
    Column pf = column();
    pf.smodin();
    EXPECT_EQ(pf.spl[1], 0) << "the initial fit's bound is 1e-8";
    pf.smodup();
    EXPECT_EQ(pf.spl[1], 0);
    pf.updtmf();
    EXPECT_EQ(pf.spl[1], 1);
    EXPECT_EQ(pf.nspl, 1);
    EXPECT_EQ(pf.split_change, 1);
    EXPECT_EQ(DU_MFRC12.head_solubility_b, 0.0) << "the head solubility is a constant";

    // Frozen stages are refitted, and neither MFLAG nor the error is touched.
    pf.mflag = {2, 2, 2};
    pf.error = -5.0;
    pf.rmserr = {9.0, 9.0, 9.0};
    const double kba = pf.kba[0];
    pf.kba[0] += 1.0;
    pf.updtmf();
    EXPECT_NEAR(pf.kba[0], kba, 1e-12 * std::fabs(kba));
    EXPECT_EQ(pf.mflag, (IV{2, 2, 2}));
    EXPECT_EQ(pf.error, -5.0);
    EXPECT_EQ(pf.rmserr, (V{9.0, 9.0, 9.0}));

    // Slope switch 0: the stage slopes stay, the head water's slope is refitted.
    DU_MFRAC2.model_update_control = 0;
    pf.kbb[1] += 3.0;
    pf.hlb[1] += 3.0;
    const double kbb = pf.kbb[1], hlb = pf.hlb[1];
    DU_MFRC12.head_water_enthalpy_b += 3.0;
    const double w9 = DU_MFRC12.head_water_enthalpy_b;
    pf.updtmf();
    EXPECT_EQ(pf.kbb[1], kbb);
    EXPECT_EQ(pf.hlb[1], hlb);
    EXPECT_NEAR(DU_MFRC12.head_water_enthalpy_b, w9 - 3.0, 1e-9 * std::fabs(w9));
}

// ---------------------------------------------------------------------------
// A ten-stage column on the Peng-Robinson stand-in: the outside-loop error
// of a refit falls to 0 as the profile returns to the one fitted.

TEST_F(ColumnFitTest, OutsideErrorFallsAsTheProfileReturns) {
    Column fitted(10, 1, 1);
    for (I j = 1; j <= 10; ++j) {
        const double lj = (j - 1) / 9.0;
        fitted.t[j - 1] = 335.0 + 40.0 * lj;
        fitted.tref[j - 1] = fitted.t[j - 1];
        fitted.set_liquid(j, 0.0);
        fitted.X(j, 1) = 0.8 - 0.6 * lj;
        fitted.X(j, 2) = 0.2 + 0.6 * lj;
        fitted.set_vapour(j, {0.95 - 0.5 * lj, 0.05 + 0.5 * lj, 0.0});
    }
    fitted.kind = {3};
    fitted.jstr = {5};
    fitted.dts = {-3.0};
    fitted.dtsec = {5.0};
    fitted.smodin();

    double last = 1e300;
    for (const double eps : {4.0, 2.0, 1.0, 0.5}) {
        Column col = fitted;
        for (I j = 1; j <= 10; ++j) {
            col.t[j - 1] += eps * std::sin(0.7 * j);
            col.X(j, 1) += 0.002 * eps;
            col.X(j, 2) -= 0.002 * eps;
        }
        col.smodup();
        EXPECT_GT(col.error, 0.0) << eps;
        EXPECT_LT(col.error, last) << eps;
        EXPECT_LT(col.error, 0.01 * eps) << eps;
        if (last < 1e300) {
            EXPECT_NEAR(col.error / last, 0.5, 0.1) << "first order in the move";
        }
        last = col.error;
    }
    Column back = fitted;
    back.smodup();
    EXPECT_NEAR(back.error, 0.0, 1e-12);
}

// ---------------------------------------------------------------------------
// Bad sizes and references: nothing is read out of range and nothing is fitted
// that has no stage to belong to.

TEST_F(ColumnFitTest, NothingToFitWithoutStagesOrWithBadReferences) {
    free_water(true);
    {
        Column col(0, 1, 1);
        col.kind = {2};
        col.ts = {350.0};
        col.tsec = {340.0};
        col.hla = {-9.0, -9.0};
        DU_MFRC12.stage1_solubility_b = 5.0;
        col.smodin();
        EXPECT_EQ(col.hla, (V{-9.0, -9.0})) << "stream and section loops skipped";
        EXPECT_EQ(DU_MFRC12.head_solubility_temperature, kR);
        EXPECT_EQ(DU_MFRC12.stage1_solubility_b, 0.0) << "entry resets still done";
        col.error = -1.0;
        col.smodup();
        EXPECT_EQ(col.error, 0.0);
    }
    // Streams without a draw stage of the column or of an unknown kind, and a
    // section whose head stage lies beyond the column, keep their slots.
    Column col(3, 3, 2);
    col.kind = {2, 2, 7};
    col.jstr = {0, 4, 2};
    col.ts = {350.0, 350.0, 350.0};
    col.nss = {3, 3};
    col.tsec = {kR, 345.0};
    col.smodin();
    for (I s = 4; s <= 8; ++s) EXPECT_EQ(col.hla[s - 1], 1.0) << "slot " << s;
    col.smodup();
    for (I s = 4; s <= 8; ++s) EXPECT_EQ(col.hla[s - 1], 1.0) << "slot " << s;
    EXPECT_TRUE(std::isfinite(col.error));
}

// ---------------------------------------------------------------------------
// Traces.

TEST_F(ColumnFitTest, TraceLinesFollowThePrintLevels) {
    free_water(true);
    const auto has = [](const std::string& prefix) {
        const auto& lines = diagnostic_lines();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    };
    struct Case {
        const char* routine;
        bool profile;
        I initial_level, update_level;
        std::vector<std::string> present, absent;
    };
    const Case cases[] = {
        {"SMODIN", true, 4, 9, {}, {" SMINMF", " SMODIN"}},
        {"SMODIN", true, 5, 0, {" SMINMF  BETA"}, {" SMINMF  T   "}},
        {"SMODIN", true, 6, 0, {" SMINMF  BETA", " SMINMF  T   "}, {" SMINMF  KBA"}},
        {"SMODIN", false, 7, 0,
         {" SMINMF  T   ", " SMINMF       ALPHA", " SMINMF  KBA", " SMINMF  KBB", " SMINMF  HLA",
          " SMINMF  HVB", " SMODIN    H2O PROP"},
         {" SMINMF  BETA", " SMINMF  RMSERR"}},
        {"SMODUP", false, 9, 4, {}, {" SMODUP", " SMINMF"}},
        {"SMODUP", false, 0, 7,
         {" SMODUP  T   ", " SMODUP  HVB", " SMODUP    H2O PROP", " SMODUP  RMSERR"}, {}},
        {"UPDTMF", true, 0, 7,
         {" SMODUP  BETA", " SMODUP  HLA", " UPDTMF    H2O PROP", " SMODUP  RMSERR"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.routine) + " at levels " + std::to_string(c.initial_level) +
                     ", " + std::to_string(c.update_level));
        DU_MFRC13.profile_formulation = c.profile;
        Column col(2, 0, 1);
        col.dtsec = {5.0};
        TPSR_MFRAC4.initial_fit = std::string(c.routine) == "SMODIN" ? c.initial_level : 0;
        TPSR_MFRAC4.model_update = 0;
        col.smodin();
        if (std::string(c.routine) != "SMODIN") {
            engine::clear_unit(engine::kDiagnosticUnit);
            TPSR_MFRAC4.initial_fit = c.initial_level;
            TPSR_MFRAC4.model_update = c.update_level;
            if (std::string(c.routine) == "SMODUP") col.smodup(); else col.updtmf();
        }
        for (const std::string& p : c.present) EXPECT_TRUE(has(p)) << p;
        for (const std::string& p : c.absent) EXPECT_FALSE(has(p)) << p;
        const auto& lines = diagnostic_lines();
        const auto water = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("H2O PROP") != std::string::npos;
        });
        if (water != lines.end()) {
            EXPECT_EQ(water->size(), 19u + 6u * 18u) << *water;
            ASSERT_NE(water + 1, lines.end());
            EXPECT_EQ((water + 1)->substr(0, 24), std::string(24, ' '));
            EXPECT_EQ((water + 1)->size(), 19u + 2u * 18u) << *(water + 1);
        }
        engine::clear_unit(engine::kDiagnosticUnit);
    }
}

// The refit's base K-value slope is the slope of the stage's current
// composition, the one a first fit at that composition gives, and not the
// slope of the first fit's weights: a heptane-rich vapour gives the steeper
// slope (heptane's vapour pressure rises faster with temperature). The base
// K-value keeps the first fit's weights, and the model still meets it at the
// stage temperature.
TEST_F(ColumnFitTest, RefitSlopeWeighsTheCurrentComposition) {
    struct Case {
        const char* what;
        V vapour;
    };
    std::vector<double> slopes;
    for (const Case& c : {Case{"heptane-rich", {0.10, 0.89, 0.01}},
                          Case{"hexane-rich", {0.89, 0.10, 0.01}}}) {
        SCOPED_TRACE(c.what);
        Column col(1);
        col.optsets[0] = engine::kMethodIdeal;   // K-values of T and P alone
        col.set_vapour(1, {0.5, 0.45, 0.05});
        col.smodin();
        const V first_weights = col.kbw;
        const double first_slope = col.kbb[0];
        Column now(1);
        now.optsets = col.optsets;
        now.set_vapour(1, c.vapour);
        now.smodin();
        col.set_vapour(1, c.vapour);
        col.smodup();

        EXPECT_NEAR(col.kbb[0], now.kbb[0], 1e-9 * std::fabs(now.kbb[0]));
        EXPECT_GT(std::fabs(col.kbb[0] - first_slope), 0.02 * std::fabs(first_slope));
        EXPECT_EQ(col.kbw, first_weights);
        const double t = col.t[0];
        EXPECT_NEAR(col.kba[0] + col.kbb[0] * (1.0 / t - 1.0 / col.tref[0]), std::log(col.kb[0]),
                    1e-12);
        slopes.push_back(col.kbb[0]);
    }
    EXPECT_LT(slopes[0], slopes[1]);
}

// A light gas over water whose K-value falls with temperature (b > 0 in
// K = exp(a + b / T)) can leave the vapour-weighted base K-value slope rising
// or flat, which the fit caps at 0; the temperature rule cannot invert a zero
// slope and would keep the stage where the start put it, off its bubble
// point for good. Such a stage takes the falling slope of the heavy weights
// y / (K + 1), water's, and its volatilities' temperature slopes are taken
// against the same weights; a stage whose vapour slope falls keeps it, and one
// whose heavy slope is flatter than the flattest slope a fit takes (-700 K:
// K-values that hardly move, near the critical region) keeps its zero slope.
// The one stage here is the column's top stage, whose vapour is the top
// product: where its vapour slope falls but the heavy slope is more than 2.5
// times steeper than that slope, floored at -700 K (a gas whose K-value rises
// slowly with temperature, or whose fall with temperature water's rise only
// just outweighs), it takes the heavy slope too, and its volatilities' slopes
// are again measured against the heavy weights. That holds with no feed (a
// partial condenser) and with a feed entering partly as vapour (a stripper's
// top stage); a heavy slope less than 2.5 times steeper leaves the vapour's.
TEST_F(ColumnFitTest, AStageWhoseVapourSlopeDoesNotFallTakesTheHeavyComponentsSlope) {
    const double t = 375.0;
    struct Case {
        const char* what;
        double b_gas, b_water;
        V vapour;
        bool refit;
        double expected;   // KBB: sum w b over the weights the case names
        bool fed = false;  // a feed of vapour fraction 0.16 enters the stage
    };
    // K-values at t: gas 300, water 0.05, nitrogen (absent) 50.
    const auto heavy = [&](double b_gas, double b_water, const V& y) {
        const double wg = y[0] / 301.0, ww = y[1] / 1.05;
        return (wg * b_gas + ww * b_water) / (wg + ww);
    };
    const Case cases[] = {
        {"gas-rich vapour, first fit", 300.0, -4500.0, {0.95, 0.05, 0.0}, false,
         heavy(300.0, -4500.0, {0.95, 0.05, 0.0})},
        {"gas-rich vapour, refit of the zero slope", 300.0, -4500.0, {0.95, 0.05, 0.0}, true,
         heavy(300.0, -4500.0, {0.95, 0.05, 0.0})},
        {"water-rich vapour keeps its falling slope", 300.0, -4500.0, {0.5, 0.5, 0.0}, false,
         0.5 * 300.0 - 0.5 * 4500.0},
        {"a heavy slope flatter than -700 K", 300.0, -600.0, {0.95, 0.05, 0.0}, false, 0.0},
        {"partial condenser, a flat falling vapour slope", -600.0, -4500.0, {0.9, 0.1, 0.0}, false,
         heavy(-600.0, -4500.0, {0.9, 0.1, 0.0})},
        {"partial condenser, refit of the flat slope", -600.0, -4500.0, {0.9, 0.1, 0.0}, true,
         heavy(-600.0, -4500.0, {0.9, 0.1, 0.0})},
        {"fed top stage, a falling vapour slope flatter than -700 K", 700.0, -5000.0,
         {0.83, 0.17, 0.0}, false, heavy(700.0, -5000.0, {0.83, 0.17, 0.0}), true},
        {"fed top stage, refit of the flattest slope", 700.0, -5000.0, {0.83, 0.17, 0.0}, true,
         heavy(700.0, -5000.0, {0.83, 0.17, 0.0}), true},
        {"fed top stage, a falling vapour slope of -1181 K", 700.0, -5000.0, {0.67, 0.33, 0.0},
         true, heavy(700.0, -5000.0, {0.67, 0.33, 0.0}), true},
        {"fed top stage, a heavy slope less than 2.5 times steeper", -800.0, -1500.0,
         {0.9, 0.1, 0.0}, false, 0.9 * -800.0 + 0.1 * -1500.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::set_thermo_components({"carbon dioxide", "water", "nitrogen"});
        engine::set_k_value_model({{std::log(300.0) - c.b_gas / t, c.b_gas},
                                   {std::log(0.05) - c.b_water / t, c.b_water},
                                   {std::log(50.0), 0.0}});
        DU_MFRAC3.model_fit_control = 0.0;   // a rising slope is capped at 0
        Column col(1);
        if (c.fed) {
            col.nf = 1;
            col.fstage = {1};
            col.fflow = {0.16};
        }
        col.p[0] = 2.4e6;
        col.t[0] = t;
        col.tref[0] = t;
        col.X(1, 1) = 0.003;
        col.X(1, 2) = 0.997;
        col.X(1, 3) = 0.0;
        col.set_vapour(1, c.vapour);
        col.smodin();
        if (c.refit) col.smodup();

        EXPECT_NEAR(col.kbb[0], c.expected, 1e-9 * std::max(1.0, std::fabs(c.expected)));
        // The model meets the fitted base K-value at the stage temperature, and
        // a falling slope gives the temperature rule a temperature to return.
        double back = 0.0, dtdkb = 0.0;
        const bool inverted =
            temperature_from_base_k(col.kb[0], col.kba[0], col.kbb[0], col.tref[0], back, dtdkb);
        EXPECT_EQ(inverted, c.expected < 0.0);
        if (inverted) {
            EXPECT_NEAR(back, t, 1e-9 * t);
        }
        // Within an outside iteration each K-value model then moves with
        // temperature as its rigorous K-value does: the volatilities' slopes
        // are measured against the base K-value's slope the stage took.
        if (c.expected < 0.0) {
            const VolatilitySlopes vs = col.measures.volatility_slopes();
            ASSERT_EQ(vs.slope.size(), 3u);
            const double b[2] = {c.b_gas, c.b_water};
            for (std::size_t i = 0; i < 2; ++i)
                EXPECT_NEAR(vs.slope[i] + col.kbb[0], b[i], 1e-6 * 4500.0) << "component " << i + 1;
        }
    }
    engine::set_k_value_model({});
}

// A refit keeps the slope of the first fit's weights where the current
// composition's slope is flattened below a tenth of it (capped at 0 here: the
// gas-rich vapour's K-values fall with temperature), and a falling slope so
// kept is no flatter than the flattest slope a fit takes (-700 K) either:
// the K-values of a stage carried near the critical region hardly move with
// temperature (here the first fit's weights give -100 K), and on a slope of
// -4 K the next inside loop moved a 420 K stage of a 27 bar light-ends column
// to 10 K, where the refit's volatilities fell to their floor. KBA moves with
// the slope, so the model still meets the fitted base K-value at the stage
// temperature.
TEST_F(ColumnFitTest, ARefitKeepingTheFirstWeightsSlopeFloorsAFlatFallingOne) {
    const double t = 375.0;
    const auto k_model = [&](double b_gas, double b_water) {
        engine::set_k_value_model({{std::log(300.0) - b_gas / t, b_gas},
                                   {std::log(0.05) - b_water / t, b_water},
                                   {std::log(50.0), 0.0}});
    };
    engine::set_thermo_components({"carbon dioxide", "water", "nitrogen"});
    DU_MFRAC3.model_fit_control = 0.0;   // a rising slope is capped at 0
    k_model(-3000.0, -4500.0);
    Column col(2);
    for (I j = 1; j <= 2; ++j) {
        col.p[j - 1] = 2.4e6;
        col.t[j - 1] = col.tref[j - 1] = t;
        col.X(j, 1) = 0.003;
        col.X(j, 2) = 0.997;
        col.X(j, 3) = 0.0;
        col.set_vapour(j, {0.5, 0.5, 0.0});
    }
    col.smodin();
    EXPECT_LT(col.kbb[1], -700.0);
    // The stage's K-values now hardly move with temperature, and its vapour
    // turned gas-rich.
    k_model(300.0, -500.0);
    col.set_vapour(2, {0.95, 0.05, 0.0});
    col.smodup();

    EXPECT_NEAR(col.kbb[1], -700.0, 1e-9);
    const double fitted_ln_kb = col.kba[1] + col.kbb[1] * (1.0 / t - 1.0 / col.tref[1]);
    EXPECT_NEAR(fitted_ln_kb, std::log(col.kb[1]), 1e-12);
    engine::set_k_value_model({});
}

// d ln ALPHA_i / d(1/T) of K-values K_i = A_i exp(-B_i / T), for which
// d ln K_i / d(1/T) = -B_i: -B_i less the weights' mean, here
// -(0.25 * 3000 + 0.75 * 4000) = -3750 K. A component without weight still
// has a slope; one without a K-value has none.
TEST(VolatilityTemperatureSlopes, EachComponentsSlopeLessTheBaseKValues) {
    const double t = 350.0;
    const double b[] = {3000.0, 4000.0, 5000.0, 2000.0};
    const double a[] = {40.0, 12.0, 3.0, 0.0};
    const double w[] = {0.25, 0.75, 0.0, 0.0};
    double k[4], dk[4], slope[4];
    for (int i = 0; i < 4; ++i) {
        k[i] = a[i] * std::exp(-b[i] / t);
        dk[i] = k[i] * b[i] / (t * t);
    }
    volatility_temperature_slopes(4, k, dk, w, t, slope);
    const double expected[] = {750.0, -250.0, -1250.0, 0.0};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(slope[i], expected[i], 1e-9) << "component " << i + 1;
}

// The slopes a fit records are those of the volatilities it fits: two fits
// of one stage 1 K apart move each ln ALPHA by its slope times the change of
// 1/T, to within the curvature over that kelvin.
TEST_F(ColumnFitTest, FittedVolatilitySlopesMatchTheVolatilitiesMoveWithTemperature) {
    Column col(1), warmer(1);
    for (Column* c : {&col, &warmer}) {
        c->optsets[0] = engine::kMethodIdeal;
        c->set_vapour(1, {0.5, 0.45, 0.05});
    }
    warmer.t[0] = col.t[0] + 1.0;
    warmer.smodin();
    col.smodin();
    const VolatilitySlopes vs = col.measures.volatility_slopes();
    ASSERT_EQ(vs.slope.size(), 3u);
    EXPECT_EQ(vs.temperature[0], col.t[0]);
    const double d = 1.0 / warmer.t[0] - 1.0 / col.t[0];
    for (I i = 1; i <= 3; ++i) {
        const double moved = std::log(warmer.Alpha(1, i) / col.Alpha(1, i));
        EXPECT_GT(std::fabs(moved), 1e-4) << "component " << i;
        EXPECT_NEAR(vs.slope[static_cast<std::size_t>(i - 1)] * d, moved, 0.01 * std::fabs(moved))
            << "component " << i;
    }
}

// A fit keeps the liquids' measure for later: each stage's move toward the
// next stage's liquid at once, each ln K's change along it only when the
// solve takes it, from the states the fit saw (not the column's later
// ones), once. A stage whose property calls fail is left unmeasured.
TEST_F(ColumnFitTest, LiquidsMeasureIsTakenLaterAtTheFittedStates) {
    Column col(2);
    col.optsets[0] = col.optsets[6] = engine::kMethodPengRobinson;
    col.set_liquid(2, 0.2);
    col.smodin();
    FitMeasures& m = col.measures;
    ASSERT_EQ(m.composition_pending.size(), 2u);
    EXPECT_EQ(m.composition_pending[0], 1);
    EXPECT_EQ(m.composition_pending[1], 1);
    const V liquid{col.X(1, 1), col.X(1, 2), col.X(1, 3)};
    V moved(3);
    for (I i = 1; i <= 3; ++i) {
        moved[i - 1] = col.X(1, i) + kLiquidProbeShare * (col.X(2, i) - col.X(1, i));
        EXPECT_EQ(m.alpha_composition_moves[i - 1], moved[i - 1] - liquid[i - 1]);
        EXPECT_EQ(m.alpha_composition_changes[i - 1], 0.0);
    }
    const double t = col.t[0], p = col.p[0];
    col.t[0] += 20.0;
    col.set_liquid(1, 0.5);

    m.take_composition_changes(1, col.nc, col.idx.data());
    double phi[3], moved_phi[3], unused = 0.0;
    I status = 0;
    PPMON_FUGLY(t, p, liquid.data(), liquid.data(), 3, col.idx.data(), col.optsets.data(), 0, 1,
                phi, unused, status);
    ASSERT_EQ(status, 0);
    PPMON_FUGLY(t, p, moved.data(), moved.data(), 3, col.idx.data(), col.optsets.data(), 0, 1,
                moved_phi, unused, status);
    ASSERT_EQ(status, 0);
    for (I i = 1; i <= 3; ++i) {
        const double change = std::log(moved_phi[i - 1] / phi[i - 1]);
        EXPECT_GT(std::fabs(change), 1e-6) << "component " << i;
        EXPECT_EQ(m.alpha_composition_changes[static_cast<std::size_t>(i - 1)], change) << "component " << i;
    }
    EXPECT_EQ(m.composition_pending[0], 0);
    const V taken = m.alpha_composition_changes;
    m.take_composition_changes(1, col.nc, col.idx.data());
    EXPECT_EQ(m.alpha_composition_changes, taken);

    const IV unknown{1, 2, 999};
    m.take_composition_changes(2, col.nc, unknown.data());
    EXPECT_EQ(m.composition_pending[1], 0);
    for (std::size_t k = 3; k < 6; ++k) {
        EXPECT_EQ(m.alpha_composition_moves[k], 0.0);
        EXPECT_EQ(m.alpha_composition_changes[k], 0.0);
    }
}

// A three-component stage is measured along a second move too: toward its
// other neighbour's liquid less the part along the first move, so the two
// are orthogonal and move no fraction of the total; taken with the first,
// against the same base coefficients. Where the neighbours' liquids lie on
// one line through the stage's there is no second move.
TEST_F(ColumnFitTest, ThreeComponentLiquidsAreMeasuredAlongASecondMove) {
    for (const bool on_a_line : {false, true}) {
        SCOPED_TRACE(on_a_line ? "liquids on a line" : "liquids apart");
        Column col(3);
        col.optsets[0] = col.optsets[6] = col.optsets[12] = engine::kMethodPengRobinson;
        col.set_liquid(2, 0.2);
        col.set_liquid(3, 0.3);
        if (!on_a_line) {
            col.X(3, 1) = 0.5;
            col.X(3, 2) = 0.2;
        }
        col.smodin();
        FitMeasures& m = col.measures;
        ASSERT_EQ(m.alpha_composition_moves2.size(), 9u);
        const double* first = m.alpha_composition_moves.data() + 3;  // stage 2
        const double* second = m.alpha_composition_moves2.data() + 3;
        double dot = 0.0, sum = 0.0, length = 0.0;
        for (std::size_t i = 0; i < 3; ++i) {
            dot += first[i] * second[i];
            sum += second[i];
            length += std::fabs(second[i]);
        }
        if (on_a_line) {
            EXPECT_LT(length, 1e-12);
        } else {
            EXPECT_GT(length, 1e-4);
            EXPECT_NEAR(dot, 0.0, 1e-15);
            EXPECT_NEAR(sum, 0.0, 1e-15);
        }
        const V liquid{col.X(2, 1), col.X(2, 2), col.X(2, 3)};
        const double t = col.t[1], p = col.p[1];
        m.take_composition_changes(2, col.nc, col.idx.data());
        V moved(3);
        for (std::size_t i = 0; i < 3; ++i) moved[i] = liquid[i] + second[i];
        double phi[3], moved_phi[3], unused = 0.0;
        I status = 0;
        PPMON_FUGLY(t, p, liquid.data(), liquid.data(), 3, col.idx.data(), col.optsets.data() + 6, 0, 1,
                    phi, unused, status);
        ASSERT_EQ(status, 0);
        PPMON_FUGLY(t, p, moved.data(), moved.data(), 3, col.idx.data(), col.optsets.data() + 6, 0, 1,
                    moved_phi, unused, status);
        ASSERT_EQ(status, 0);
        for (std::size_t i = 0; i < 3; ++i) {
            const double expected = on_a_line ? 0.0 : std::log(moved_phi[i] / phi[i]);
            EXPECT_NEAR(m.alpha_composition_changes2[3 + i], expected, 1e-9 * std::fabs(expected))
                << "component " << i + 1;
            if (!on_a_line) {
                EXPECT_GT(std::fabs(expected), 1e-6) << "component " << i + 1;
            }
        }
    }
}

}  // namespace
}  // namespace ducol

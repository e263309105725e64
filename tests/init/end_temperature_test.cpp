// The end-temperature initialiser.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "init/attachment_table.h"
#include "init/end_temperature.h"
#include "init/initialiser_fixture.h"
#include "init/initialiser_flash.h"
#include "services/dms.h"
#include "services/pp.h"
#include "services/tpsr.h"
#include "services/uu.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using V = std::vector<double>;
constexpr double M = engine::kRmiss;
// n-hexane, n-heptane and water with ideal properties at 1 atm; by default
// one main section of four stages with a 50/50 hydrocarbon feed on its bottom
// stage, end temperatures 330 and 375 K.
class EndTemperature : public test::InitialiserTest {
protected:
    I nsect = 0, nst = 0, nfeed = 0;
    std::vector<I> nstg, scode, mark;
    std::vector<Logical> flg1, flg2, nofeed;
    V feed, t, p, tout, x, y, sq;
    V xf = V(kNc), yf = V(kNc), zf = V(kNc), zw2 = V(kNc, -1), zw = V(kNc);
    V fwork = V(3 * kNc + 2 * (kNc + 8) * (kNc + 8) + 11 * kNc + 36);
    test::AttachmentTable tab{1, {}};
    double small = 0, fwest = -5, wref = 0, flpar = 0.01;
    // The main section's bottoms and top product targets with their bases.
    V btarget{M}, dtarget{M};
    std::vector<I> bbasis{-1}, dbasis{-1};

    void SetUp() override {
        InitialiserTest::SetUp();
        DU_MFRAC2.initialisation_mode = 1;
        layout({4});
        t[0] = 330;
        t[3] = 375;
        feed_at(4, {5, 5, 0});
    }

    // Sections of the given sizes, nothing given, no feed, nothing attached.
    void layout(std::vector<I> sizes) {
        nstg = sizes;
        nsect = static_cast<I>(sizes.size());
        nst = 0;
        for (I n : sizes) nst += n;
        const auto n = static_cast<std::size_t>(nst);
        scode.assign(sizes.size(), 0);
        mark.assign(n, 0);
        flg1.assign(n, kFalse);
        flg2.assign(n, kFalse);
        nofeed.assign(n, kTrue);
        t.assign(n, M);
        p.assign(n, 101325);
        tout.assign(n, -1);
        sq.assign(n, 0);
        x.assign(n * kNc, M);
        y.assign(n * kNc, M);
        feed.clear();
        nfeed = 0;
        tab = test::AttachmentTable(nst, {});
    }
    // A feed on stage s; feeds must be added from the top down.
    void feed_at(I s, V flows) {
        nofeed[static_cast<std::size_t>(s - 1)] = kFalse;
        feed.insert(feed.end(), flows.begin(), flows.end());
        ++nfeed;
    }
    void run() {
        // The driver hands the section targets over with one entry per
        // section; a test that sets fewer leaves the rest unset.
        const auto sections = static_cast<std::size_t>(nsect);
        if (btarget.size() < sections) btarget.resize(sections, M);
        if (bbasis.size() < sections) bbasis.resize(sections, -1);
        DU_XYMFIN(nsect, nst, kNc, nfeed, tab.n1, idx.data(), opts.data(), nstg.data(),
                  flg1.data(), flg2.data(), feed.data(), t.data(), p.data(), tout.data(),
                  x.data(), y.data(), xf.data(), yf.data(), zf.data(), zw2.data(), btarget.data(),
                  bbasis.data(), nullptr, tab.ncnt[0].data(), tab.ncnt[1].data(), tab.ncnt[2].data(),
                  tab.ncnt[3].data(), tab.ptr.data(), tab.list.data(), tab.map.data(), zw.data(),
                  nofeed.data(), dtarget.data(), dbasis.data(), scode.data(), sq.data(), small, fwest,
                  mark.data(), fwork.data(), wref, flpar);
    }
    double& at(V& m, I s, I k) { return m[static_cast<std::size_t>((s - 1) + (k - 1) * nst)]; }
    I flashes() const { return engine::property_call_count("FLSH_XFLASH"); }
    bool complete() {
        for (I s = 1; s <= nst; ++s)
            if (t[static_cast<std::size_t>(s - 1)] == M || at(x, s, 1) == M) return false;
        return true;
    }
};

struct SecondStageCase {
    const char* what;
    double t1, t3, t4, t2;
};

class SecondStage : public EndTemperature, public ::testing::WithParamInterface<SecondStageCase> {};

// 360 K lies inside the feed's two-phase range, so the first flash gives vapour.
TEST_P(SecondStage, HalfwayToTheFirstGivenBelow) {
    const SecondStageCase& c = GetParam();
    t = {c.t1, M, c.t3, c.t4};
    run();
    EXPECT_DOUBLE_EQ(t[1], c.t2) << c.what;
    EXPECT_EQ(tout, t);
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SecondStage,
    ::testing::Values(SecondStageCase{"from the bottom temperature", 360, M, 380, 370},
                      SecondStageCase{"from the first given below stage 2", 360, 372, 380, 366},
                      SecondStageCase{"at most 100 above the top", 360, M, 600, 460}));

TEST_F(EndTemperature, SecondStageAtTheBubblePointWhenTheTopIsLiquid) {
    t = {300, M, M, 380};
    run();
    // The bubble point of the 300 K liquid, which is the feed, at stage 2.
    V z{0.5, 0.5, 0}, lx(3), ly(3);
    InitialiserFlash bubble(kNc, idx.data(), z.data(), lx.data(), ly.data(), opts.data(), 340,
                            p[1]);
    bubble.type = kFlashGivenVapourFraction;
    ASSERT_EQ(run_initialiser_flash(bubble, {"TEST", kFlashFailureText, false, false}, 1),
              FlashResult::success);
    EXPECT_NEAR(t[1], bubble.temperature, 1e-6);
    EXPECT_GT(t[1], 300.0);
    EXPECT_LT(t[1], 370.0);
}

TEST_F(EndTemperature, SecondStageNotEstimatedWithLargeThreshold) {
    small = 0.9;
    run();
    EXPECT_DOUBLE_EQ(t[1], 345) << "interpolated between 330 and 375";
    EXPECT_EQ(flashes(), 3) << "stages 4, 2 and 1 only";
}

// A vapour top product under a condenser with a reflux: stage 2 sends up the
// top product and the reflux, and is put at their dew point. With a top
// product rate below the hexane fed, the top product is n-hexane alone, its
// reflux too, and stage 2 stands at hexane's boiling point at 1 atm,
// 341.89 K (Antoine constants of the NIST WebBook: A 4.00266, B 1171.53,
// C -48.784, bar and K). Without reflux, a top product of 5 hexane and 2
// heptane stands at its own dew point, from the same Antoine equations
// (heptane: A 4.02832, B 1268.636, C -56.199). A rate that is not molar
// leaves stage 2 to the line between the given temperatures. Without a
// reflux ratio, a molar reflux rate (the section's top-liquid target, read
// from the work region) over the top product's molar rate stands for it.
struct VapourTopCase {
    const char* what;
    double t1, ratio, dtarget, btarget;
    I dbasis, bbasis;
    double t2;  // 0: the dew point of 5 hexane and 2 heptane by Antoine
    double reflux = M;
    I rbasis = -1;
};

class VapourTop : public EndTemperature, public ::testing::WithParamInterface<VapourTopCase> {};

TEST_P(VapourTop, SecondStageAtTheDewPointOfTheTopProductWithItsReflux) {
    const VapourTopCase& c = GetParam();
    t = {c.t1, M, M, 375};
    small = 1.0;
    DU_MFRAC7.reflux_ratio_spec = c.ratio;
    engine::set_work_regions(100, 50);
    DU_MFRC17.top_liquid_targets = 10;
    DU_MFRC17.top_liquid_bases = 5;
    rwork(10)(1) = c.reflux;
    iwork(5)(1) = c.rbasis;
    dtarget = {c.dtarget};
    dbasis = {c.dbasis};
    btarget = {c.btarget};
    bbasis = {c.bbasis};
    run();
    double expected = c.t2;
    if (expected == 0) {
        // 1/P = sum y / Psat at the dew point, by bisection.
        const auto psat = [](double a, double b, double cc, double tk) { return std::pow(10.0, a - b / (tk + cc)); };
        double lo = 330, hi = 380;
        for (int it = 0; it < 60; ++it) {
            const double mid = 0.5 * (lo + hi);
            const double sum = (5.0 / 7.0) / psat(4.00266, 1171.53, -48.784, mid) +
                               (2.0 / 7.0) / psat(4.02832, 1268.636, -56.199, mid);
            (sum > 1.0 / 1.01325 ? lo : hi) = mid;
        }
        expected = 0.5 * (lo + hi);
    }
    EXPECT_NEAR(t[1], expected, 0.5) << c.what;
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_TRUE(complete());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VapourTop,
    ::testing::Values(VapourTopCase{"top product rate", 300, 2.0, 4, M, 2, -1, 341.89},
                      VapourTopCase{"start value of a top product rate", 300, 2.0, 4, M, -2, -1, 341.89},
                      VapourTopCase{"feed less the bottoms", 300, 2.0, M, 6, -1, 2, 341.89},
                      VapourTopCase{"no reflux", 300, 0.0, 7, M, 2, -1, 0},
                      VapourTopCase{"a mass rate", 300, 2.0, 4, M, 1, -1, 325},
                      VapourTopCase{"no reflux ratio", 300, M, 4, M, 2, -1, 325},
                      VapourTopCase{"a molar reflux rate", 300, M, 4, M, 2, -1, 341.89, 8, 2},
                      VapourTopCase{"a mass reflux rate", 300, M, 4, M, 2, -1, 325, 8, 1},
                      VapourTopCase{"a reflux rate and a top product by mass", 300, M, 4, M, 1, -1, 325, 8, 2},
                      VapourTopCase{"a line hotter than the estimate", 335, 2.0, 4, M, 2, -1, 335 + 40.0 / 3}));

// Pentane, octane and dodecane (30, 30 and 40) fed to stage 6 of eight, a
// total condenser at 310 K and reflux ratio 4. With 30 of distillate the top
// product is the pentane fed, so the rectifying stages start at the
// condenser with nearly pure pentane (97 % at 310 K); with 34 it takes all
// the pentane and some octane, so stages 3 to the feed start at one dew
// point, that of the vapour carrying all the pentane, its liquid mostly
// dodecane. A side stripper (stages 9-10) draws liquid from a main stage and
// returns its vapour to the stage above. Where it draws a molar product from
// above the feed, the draw stage and the stripper must hold the heavier cut
// they draw, so neither pinch is placed and the stages start on the line; a
// product by mass, or one drawn below the feed, leaves the pinch. The
// stripper starts with its draw stage's profile either way.
enum class Start { line, light_component, dew_point };

struct SideCutCase {
    const char* what;
    double distillate;
    double product;  // the stripper's bottoms target, in the feeds' units
    I basis, draw;
    Start start;
};

class SideCut : public EndTemperature, public ::testing::WithParamInterface<SideCutCase> {};

TEST_P(SideCut, ProductsDrawnAboveTheFeedLiftTheLightComponentPinch) {
    const SideCutCase& c = GetParam();
    engine::set_thermo_components({"n-pentane", "n-octane", "n-dodecane"});
    DU_MFRC14.free_water_position = 0;
    DU_MFRC14.free_water_index = 0;
    layout({8, 2});
    t = {310, M, M, M, M, M, M, 480, M, M};
    feed_at(6, {30, 30, 40});
    // A share of the draw stage's liquid to the stripper's top, flagged as a draw.
    tab = test::AttachmentTable(10, {{3, 9, c.draw}, {2, c.draw - 1, 9}});
    flg1[static_cast<std::size_t>(c.draw - 1)] = kTrue;
    DU_MFRAC7.reflux_ratio_spec = 4.0;
    dtarget = {c.distillate};
    dbasis = {2};
    btarget = {M, c.product};
    bbasis = {-1, c.basis};
    run();
    ASSERT_EQ(UU_MFRAC6.column_status, 0) << c.what;
    ASSERT_TRUE(complete()) << c.what;
    for (const I s : {I{3}, I{4}}) {
        if (c.start == Start::light_component) EXPECT_GT(at(x, s, 1), 0.95) << c.what << ": stage " << s;
        else EXPECT_LT(at(x, s, 1), 0.9) << c.what << ": stage " << s;
    }
    // One dew point over stages 3 to 6, its liquid mostly dodecane; the line
    // rises stage by stage.
    for (I s = 4; s <= 6; ++s) {
        const auto j = static_cast<std::size_t>(s - 1);
        if (c.start == Start::dew_point) {
            EXPECT_DOUBLE_EQ(t[j], t[2]) << c.what << ": stage " << s;
        } else if (c.start == Start::line) {
            EXPECT_GT(t[j], t[j - 1]) << c.what << ": stage " << s;
        }
    }
    if (c.start == Start::dew_point) {
        EXPECT_GT(at(x, 3, 3), 0.5) << c.what;
    } else if (c.start == Start::line) {
        EXPECT_LT(at(x, c.draw, 3), 0.5) << c.what;
    }
    for (I k = 1; k <= kNc; ++k) EXPECT_EQ(at(x, 9, k), at(x, c.draw, k)) << c.what << ": component " << k;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SideCut,
    ::testing::Values(SideCutCase{"no side product", 30, M, -1, 3, Start::light_component},
                      SideCutCase{"a molar side product", 30, 36, 2, 3, Start::line},
                      SideCutCase{"a side product by mass", 30, 36, 1, 3, Start::light_component},
                      SideCutCase{"a molar side product below the feed", 30, 36, 2, 7, Start::light_component},
                      SideCutCase{"all the pentane, no side product", 34, M, -1, 3, Start::dew_point},
                      SideCutCase{"all the pentane, a molar side product", 34, 30, 2, 3, Start::line},
                      SideCutCase{"all the pentane, a side product by mass", 34, 30, 1, 3, Start::dew_point},
                      SideCutCase{"all the pentane, a molar side product below the feed", 34, 30, 2, 7,
                                  Start::dew_point}));

// Six stages with the feed on stage 6, stage 4 flagged and stage 2 given: the
// flashes climb 6, 4, 2, 1 and the gap fill interpolates stages 5 and 3.
TEST_F(EndTemperature, FlashesTheChosenStagesAndInterpolatesTheOthers) {
    layout({6});
    t = {330, 340, M, M, M, 375};
    feed_at(6, {5, 5, 0});
    flg1[3] = kTrue;
    run();
    EXPECT_EQ(flashes(), 4);
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    for (I k = 1; k <= kNc; ++k) {
        EXPECT_NEAR(at(x, 5, k), (at(x, 6, k) + at(x, 4, k)) / 2, 1e-14) << k;
        EXPECT_NEAR(at(x, 3, k), (at(x, 4, k) + at(x, 2, k)) / 2, 1e-14) << k;
    }
    EXPECT_GT(at(y, 1, 1), at(y, 6, 1)) << "hexane is richer at the top";
    EXPECT_EQ(zf, (V{5, 5, 0}));
    EXPECT_EQ(zw2, V(kNc, 0.0));
    EXPECT_TRUE(complete());
}

TEST_F(EndTemperature, WarningIsReportedAndTheStagesGoOn) {
    t[1] = 350;  // no second-stage flashes: the first flash is stage 4's
    engine::force_next_flash_outcome(2);
    run();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_EQ(flashes(), 3);
    ASSERT_EQ(engine::messages().size(), 1u);
    const engine::Message& m = engine::messages()[0];
    EXPECT_EQ(m.routine, "XYMFIN  ");
    EXPECT_EQ(m.severity, 3);
    EXPECT_EQ(m.number, 3);
    EXPECT_EQ(m.lines[0], "      PROBLEM OCCURRED DURING PROFILE INITIALIZATION.");
    EXPECT_TRUE(complete());
}

TEST_F(EndTemperature, FailedFlashReturnsAtOnce) {
    engine::force_next_flash_outcome(1);
    run();
    EXPECT_EQ(UU_MFRAC6.column_status, -1);
    EXPECT_EQ(flashes(), 1);
    EXPECT_EQ(tout, V(4, -1)) << "returned before the gap fill";
    ASSERT_EQ(engine::messages().size(), 1u);
    EXPECT_EQ(engine::messages()[0].number, 1) << "the first second-stage flash";
    EXPECT_EQ(engine::messages()[0].lines[0],
              "      PROFILE INITIALIZATIONS FAILED DUE TO FLASH FAILURES.");
    EXPECT_EQ(engine::open_property_brackets(), 0);
}

TEST_F(EndTemperature, WithoutFlashesOnlyFillsTheGivenProfiles) {
    DU_MFRAC2.initialisation_mode = 0;
    at(x, 1, 1) = 0.8;
    at(x, 1, 2) = 0.2;
    at(x, 1, 3) = 0.0;
    run();
    EXPECT_EQ(flashes(), 0);
    EXPECT_EQ(t, (V{330, 345, 360, 375}));
    EXPECT_EQ(at(x, 4, 1), 0.8);
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
}

TEST_F(EndTemperature, FreeWaterOnTheStagesAndSumsStartAfresh) {
    DU_MFRC13.free_water_mode = kTrue;
    feed = {5, 5, 10};
    run();
    run();
    EXPECT_NEAR(fwest, 9.8, 1e-12) << "0.98 of one call's water";
    EXPECT_EQ(zf, (V{5, 5, 0}));
    // Water is present: each flashed stage's vapour carries W / (W + NW).
    EXPECT_DOUBLE_EQ(at(y, 1, 3), 0.5);
    EXPECT_DOUBLE_EQ(at(x, 1, 3), 0.05);
    EXPECT_NEAR(at(x, 1, 1) + at(x, 1, 2), 0.95, 1e-12);
}

// Profile formulation with a water feed on stage 1: the marked stage 2 and
// those above hold the water share W / (W + NW) in the liquid and water's
// K-value (below 0.9) in the vapour; lower stages keep 5 %.
TEST_F(EndTemperature, WaterSplitByKValuesDownToTheLastMarkedStage) {
    DU_MFRC13.free_water_mode = kTrue;
    DU_MFRC13.profile_formulation = kTrue;
    layout({4});
    t = {330, 340, M, 375};
    feed_at(1, {0, 0, 4});
    feed_at(4, {5, 5, 0});
    wref = 1;
    mark[1] = 1;
    run();
    ASSERT_EQ(UU_MFRAC6.column_status, 0);
    for (I s = 1; s <= 2; ++s) {
        const double pure = 1.0;
        const I water_set[6] = {engine::kMethodIdeal, engine::kMethodIdeal, 0, 1,
                                engine::kMethodIdeal, 3};
        double kw = 0, aux = 0;
        I status = 0;
        PPMON_KVL(t[static_cast<std::size_t>(s - 1)], p[0], &pure, &pure, 1,
                  &DU_MFRC14.free_water_index, water_set, 0, 1, &kw, &aux, status);
        ASSERT_LT(kw, 0.9);
        EXPECT_DOUBLE_EQ(at(y, s, 3), kw) << s;
        EXPECT_DOUBLE_EQ(at(x, s, 3), 4.0 / 14.0) << s;
        EXPECT_NEAR(at(x, s, 1) + at(x, s, 2), 10.0 / 14.0, 1e-12) << s;
        EXPECT_NEAR(at(y, s, 1) + at(y, s, 2), 1.0 - kw, 1e-12) << s;
    }
    EXPECT_EQ(at(x, 4, 3), 0.05);
    EXPECT_EQ(at(y, 4, 3), 0.05);
}

TEST_F(EndTemperature, FeedsOfFreeWaterOnlyFail) {
    DU_MFRC13.free_water_mode = kTrue;
    feed = {0, 0, 10};
    run();
    EXPECT_EQ(UU_MFRAC6.column_status, -1);
    EXPECT_EQ(flashes(), 0);
    ASSERT_EQ(engine::messages().size(), 1u);
    EXPECT_EQ(engine::messages()[0].lines[0],
              "      PROFILE INITIALIZATION FAILED.  THE FEEDS HOLD NO LIQUID");
}

TEST_F(EndTemperature, NoWaterComponentReadsNoWaterEntry) {
    DU_MFRC14.free_water_position = 0;
    DU_MFRC13.profile_formulation = kTrue;
    layout({4});
    t = {330, M, M, 375};
    feed_at(1, {5, 5, 0});
    run();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_TRUE(complete());
}

// Main section of three stages whose bottom feed is free water only, with the
// hydrocarbon feed on a side section (stages 4 and 5) fed from stage 3: no
// stage of the main section is the feed stage.
TEST_F(EndTemperature, NoFeedStageInTheMainSection) {
    DU_MFRC13.free_water_mode = kTrue;
    layout({3, 2});
    t = {330, M, 375, M, M};
    feed_at(3, {0, 0, 4});
    feed_at(4, {5, 5, 0});
    tab = test::AttachmentTable(5, {{1, 4, 3}});
    run();
    EXPECT_EQ(UU_MFRAC6.column_status, 0);
    EXPECT_TRUE(complete());
    EXPECT_EQ(t[3], 375) << "the side stage takes the temperature of stage 3";
    EXPECT_EQ(at(x, 4, 1), at(x, 3, 1));
}

TEST_F(EndTemperature, AttachedOneStageSectionTakesTheStageProfile) {
    // Stage 2 receives vapour from stage 5, a one-stage section with a feed
    // (a stage without a feed is no candidate).
    layout({4, 1});
    t = {330, M, M, 375, M};
    feed_at(4, {5, 5, 0});
    feed_at(5, {1, 1, 0});
    tab = test::AttachmentTable(5, {{2, 2, 5}});
    run();
    EXPECT_EQ(t[4], t[1] + 20);
    EXPECT_EQ(at(x, 5, 2), at(x, 2, 2));
    EXPECT_TRUE(complete());
}

TEST_F(EndTemperature, StageLeftWithoutProfileFailsTheCheck) {
    layout({4, 2});
    t = {330, M, M, 375, M, M};
    feed_at(4, {5, 5, 0});
    run();
    EXPECT_EQ(UU_MFRAC6.column_status, -1);
    EXPECT_EQ(TPSR_MFRAC4.initialisers, 8);
    ASSERT_EQ(engine::messages().size(), 1u);
    EXPECT_EQ(engine::messages()[0].lines,
              (std::vector<std::string>{
                  "      INITIALIZATION FAILED.  ONE OR MORE STAGES IS NOT PROPERLY",
                  "      INITIALIZED.  PLEASE REVIEW PROFILES."}));
    EXPECT_NE(joined(diagnostic_lines()).find("XYMFIN"), std::string::npos) << "the dump follows";
}

// The initialiser's messages are asked for at the block's own diagnostic
// level, not at the engine's global message level.
TEST_F(EndTemperature, MessagesAskedAtTheBlockDiagnosticLevel) {
    UU_MFRAC6.diagnostic_level = 2;
    DMS_GLOBAL.message_level = 6;
    layout({4, 2});
    t = {330, M, M, 375, M, M};
    feed_at(4, {5, 5, 0});
    run();
    ASSERT_EQ(engine::message_queries().size(), 1u);
    EXPECT_EQ(engine::message_queries()[0].routine, "XYMFIN  ");
    EXPECT_EQ(engine::message_queries()[0].severity, 1);
    EXPECT_EQ(engine::message_queries()[0].level, 2);
}

}  // namespace
}  // namespace ducol

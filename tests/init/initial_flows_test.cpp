// Flow quantities put on the mole basis.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "blocks/driver.h"
#include "blocks/models.h"
#include "engine/engine.h"
#include "init/initial_flows.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using V = std::vector<double>;
constexpr double M = engine::kRmiss;
constexpr I kMass = 1, kMole = 2, kVolume = 3;

// Two sections of 2 and 1 stages, two components of molar mass 10 and 30
// (standard volumes 0.5 and 1.5). Liquid means by stage: 20, 10, 30; vapour
// means: 10, 20, 25.
struct Flows {
    I nsect = 2, nst = 3, nc = 2, natt = 0;
    std::vector<I> nstg{2, 1}, idx{1, 2};
    V x{0.5, 1, 0, 0.5, 0, 1}, y{1, 0.5, 0.25, 0, 0.5, 0.75};
    V ldraw{M, M, M}, vdraw{M, M, M}, botl{M, M}, topl{M, M}, lstg{M, M, M}, vstg{M, M, M};
    V att{};
    V ldsum = V(3, -1), vdsum = V(3, -1), botlm = V(2, -1), toplm = V(2, -7), lstgm = V(3, -1),
      vstgm = V(3, -1), attm{};
    std::vector<I> b_ldraw{kMass, kMass, kMass}, b_vdraw{kMass, kMass, kMass};
    I b_botl = kMass, b_topl = kMass, b_lstg = kMass, b_vstg = kMass, b_att = kMass;
    std::vector<I> istg{}, ikind{};
    double vftop = M, rtop = M, rdv = -3, rtopm = -4;
    I b_vftop = kMass, b_rtop = kMass;
    V othr = V(16, 0.0);  // (NC + 2, 2, 2)
    V wk = V(2);
    V topp{M, M};
    std::vector<I> b_topp{kMass, kMass};
    V toppm = V(2, -5);
    I nrat = 0;
    std::vector<I> b_rat{0}, rph1{0}, rph2{0}, rst1{0}, rst2{0};
    V rat{0}, ratm{0};
    I novf = 0, eston = 0, est2 = 0, nvl = 0, est3 = 0;
    std::vector<I> est4{0};
    V li = V(6, 0.0), vi = V(6, 0.0);
    V fl = V(3, -1), fv = V(3, -1);
    std::vector<I> ltake{0, 0, 0}, vtake{0, 0, 0}, kwf{0, 0, 0};
    V zwf{0.0, 1.0};
    V wfcomp{0.0, 1.0};

    double& othr_at(I row, I m, I e) { return othr[static_cast<std::size_t>((row - 1) + (m - 1) * 4 + (e - 1) * 8)]; }

    void run() {
        natt = static_cast<I>(att.size());
        attm.assign(att.size(), -1);
        const double unused = 0;
        DU_INIMFR(nsect, nst, nc, natt, nstg.data(), idx.data(), x.data(), y.data(), ldraw.data(),
                  vdraw.data(), botl.data(), topl.data(), lstg.data(), vstg.data(), att.data(),
                  ldsum.data(), vdsum.data(), botlm.data(), toplm.data(), lstgm.data(),
                  vstgm.data(), attm.data(), b_ldraw.data(), b_vdraw.data(), b_botl, b_topl,
                  b_lstg, b_vstg, b_att, istg.data(), ikind.data(), vftop, rtop, rdv, rtopm,
                  b_vftop, b_rtop, othr.data(), wk.data(), topp.data(), b_topp.data(),
                  toppm.data(), nrat,
                  b_rat.data(), rph1.data(), rph2.data(), rst1.data(), rst2.data(), rat.data(),
                  ratm.data(), novf, eston, li.data(), vi.data(), est2, nvl, est3, est4.data(),
                  fl.data(), fv.data(), ltake.data(), vtake.data(), &unused, kwf.data(),
                  zwf.data(), wfcomp.data());
    }
};

class InitialFlows : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const engine::ComponentData comps[] = {{"A", 10.0, 0.5}, {"B", 30.0, 1.5}};
        engine::set_components(comps);
    }
};

TEST_F(InitialFlows, NothingGivenKeepsTheDefaults) {
    Flows f;
    f.att = {M};
    f.istg = {2};
    f.ikind = {3};
    f.run();
    EXPECT_EQ(f.botlm, V(2, 0.0));
    EXPECT_EQ(f.toplm, V(2, -7)) << "kept";
    EXPECT_EQ(f.toppm, V(2, -5));
    EXPECT_EQ(f.lstgm, V(3, M));
    EXPECT_EQ(f.vstgm, V(3, M));
    EXPECT_EQ(f.attm, V(1, M));
    EXPECT_EQ(f.fl, V(3, 0.0));
    EXPECT_EQ(f.fv, V(3, 0.0));
    EXPECT_EQ(f.ldsum, V(3, 0.0));
    EXPECT_EQ(f.rdv, -3);
    EXPECT_EQ(f.rtopm, -4);
}

TEST_F(InitialFlows, DrawsAndStageQuantitiesOnEachBasis) {
    Flows f;
    f.ldraw = {M, 50.0, 60.0};          // mass: by the liquid means 10 and 30
    f.vdraw = {M, 3.0, M};
    f.b_vdraw = {kVolume, kVolume, kVolume};  // vapour volume of stage 2: 1.0
    f.kwf = {0, 0, 1};                   // stage 3's liquid mean from ZWF: 30 as well
    f.zwf = {0.0, 1.0};
    f.lstg = {40.0, M, M};
    f.vstg = {M, M, 5.0};
    f.b_vstg = kMole;
    f.att = {20.0, 4.0, 8.0};
    f.istg = {2, 3, 7};                  // the third names no stage of the column
    f.ikind = {3, 4, 3};
    f.run();
    EXPECT_DOUBLE_EQ(f.fl[1], 5.0);
    EXPECT_DOUBLE_EQ(f.fl[2], 2.0);
    EXPECT_DOUBLE_EQ(f.fv[1], 3.0);
    EXPECT_DOUBLE_EQ(f.attm[0], 2.0);
    EXPECT_DOUBLE_EQ(f.attm[1], 0.16);
    EXPECT_EQ(f.attm[2], M);
    EXPECT_DOUBLE_EQ(f.ldsum[1], 7.0);
    EXPECT_DOUBLE_EQ(f.vdsum[1], 3.0);
    EXPECT_DOUBLE_EQ(f.vdsum[2], 0.16);
    EXPECT_DOUBLE_EQ(f.lstgm[0], 2.0);
    EXPECT_EQ(f.vstgm[2], 5.0);

    // Stages flagged 2 hold their draws apart unless the draw mode is 2.
    f.ltake = {0, 2, 0};
    f.fl = {-1, -1, -1};
    f.run();
    EXPECT_EQ(f.fl[1], -1);
    EXPECT_DOUBLE_EQ(f.ldsum[1], 2.0);
    DU_MFRAC2.draw_mode = 2;
    f.run();
    EXPECT_DOUBLE_EQ(f.fl[1], 5.0);
}

// Each stage's draw on its own basis: a draw in moles below a top stage
// whose word holds no basis of its own (-1, which would read as mass) is
// copied, and a mass draw beside it is divided by its stage's liquid mean.
TEST_F(InitialFlows, EachStageDrawOnItsOwnBasis) {
    Flows f;
    f.ldraw = {M, 50.0, 60.0};
    f.b_ldraw = {-1, kMole, kMass};
    f.vdraw = {M, M, 4.0};
    f.b_vdraw = {-1, -1, kMole};
    f.run();
    EXPECT_EQ(f.fl[1], 50.0);
    EXPECT_DOUBLE_EQ(f.fl[2], 2.0);
    EXPECT_EQ(f.fv[2], 4.0);
}

// A vapour side draw on stage 3 beside an attached vapour draw and an
// attached liquid draw there: each converted by the mean of its own phase on
// that stage (vapour 25, liquid 30; stage 2's vapour 20, its liquid 10), and
// the stage's vapour draws summed apart from its liquid ones.
TEST_F(InitialFlows, VapourSideDrawsByTheirStagesVapour) {
    Flows f;
    f.vdraw = {M, M, 50.0};             // 2 mol
    f.att = {10.0, 60.0};               // 0.4 mol of vapour, 2 mol of liquid
    f.istg = {3, 3};
    f.ikind = {4, 3};
    f.vstg = {M, 40.0, 75.0};           // 2 and 3 mol
    f.run();
    EXPECT_DOUBLE_EQ(f.fv[2], 2.0);
    EXPECT_EQ(f.fv[0], 0.0);
    EXPECT_EQ(f.fv[1], 0.0);
    EXPECT_DOUBLE_EQ(f.attm[0], 0.4);
    EXPECT_DOUBLE_EQ(f.attm[1], 2.0);
    EXPECT_EQ(f.vdsum[0], 0.0);
    EXPECT_EQ(f.vdsum[1], 0.0);
    EXPECT_DOUBLE_EQ(f.vdsum[2], 2.4);
    EXPECT_EQ(f.ldsum, (V{0.0, 0.0, 2.0}));
    EXPECT_EQ(f.fl, V(3, 0.0));
    EXPECT_EQ(f.vstgm, (V{M, 2.0, 3.0}));
    EXPECT_EQ(f.lstgm, V(3, M));

    // Stage 3 flagged 2 holds its vapour draw apart: FV(3) kept, only the
    // attached draw summed; its liquid is unaffected.
    f.vtake = {0, 0, 2};
    f.fv = {-1, -1, 9.0};
    f.run();
    EXPECT_EQ(f.fv, (V{0.0, 0.0, 9.0}));
    EXPECT_DOUBLE_EQ(f.vdsum[2], 0.4);
    EXPECT_DOUBLE_EQ(f.ldsum[2], 2.0);
}

TEST_F(InitialFlows, SectionEndsWithSideStreams) {
    Flows f;
    f.topl = {40.0, 60.0};               // by MX(1) = 20 and MX(3) = 30
    f.botl = {100.0, 90.0};
    f.othr_at(1, 1, 2) = 1.0;            // section 1's bottom side stream: 2 mol of component 1
    f.othr_at(3, 1, 2) = 2.0;
    f.topp = {M, 50.0};
    f.othr_at(4, 2, 1) = 7.0;            // row NC+2 is not read
    f.run();
    EXPECT_DOUBLE_EQ(f.toplm[0], 2.0);
    EXPECT_DOUBLE_EQ(f.toplm[1], 2.0);
    EXPECT_DOUBLE_EQ(f.botlm[0], (100.0 - 2.0 * 10.0) / 10.0) << "a molar side flow, times its own mean";
    EXPECT_DOUBLE_EQ(f.botlm[1], 3.0) << "no side stream";
    EXPECT_DOUBLE_EQ(f.toppm[1], 50.0 / 25.0);
    EXPECT_EQ(f.toppm[0], -5);

    f.b_botl = kMole;
    f.run();
    EXPECT_DOUBLE_EQ(f.botlm[0], 98.0);
}

TEST_F(InitialFlows, TopFractionAndRatio) {
    struct Case { const char* what; I code; double vftop; double rdv; };
    // Mass basis: MY(1) = 10, MT = MX(1) = 20.
    const Case cases[] = {
        {"mole basis copies", kMole, 1e-12, 1e-12},
        {"mass basis", kMass, 0.5, 1.0 / (1.0 * 10.0 / 20.0 + 1.0)},
        {"mass basis below the zero tolerance", kMass, 1e-12, 0.0},
    };
    for (const auto& c : cases) {
        Flows f;
        f.b_vftop = c.code;
        f.vftop = c.vftop;
        f.rtop = 2.0;
        f.run();
        EXPECT_DOUBLE_EQ(f.rdv, c.rdv) << c.what;
        EXPECT_DOUBLE_EQ(f.rtopm, ((1 - c.rdv) * 20.0 + c.rdv * 10.0) * 2.0 / 20.0) << c.what;
    }
    // With free water and a water model the top liquid's mean is WFCOMP's: 30.
    DU_MFRC13.free_water_present = true;
    DU_MFRC12.head_solubility_temperature = 300.0;
    Flows f;
    f.topl = {60.0, M};
    f.novf = 1;
    f.vftop = 0.5;
    f.run();
    EXPECT_DOUBLE_EQ(f.toplm[0], 2.0);
    EXPECT_EQ(f.rdv, -3) << "NOVF = 1 leaves RDV alone";
}

TEST_F(InitialFlows, RatiosAndTheirEstimates) {
    Flows f;
    f.nrat = 1;
    f.b_rat = {kMass};
    f.rph1 = {0};
    f.rph2 = {1};
    f.rst1 = {1, 2, 3, 1};  // ratio 1, then the stages of three estimates
    f.rst2 = {3, 2, 3, 1};
    f.rat = {4.0};
    f.nvl = 3;
    f.ratm = {0, 3.0, 4.0, 6e4};
    f.eston = 1;
    f.est2 = 1;
    f.est3 = 1;
    f.est4 = {2};
    // Stage 2: V/L = 2; stage 3: V/L tiny; stage 1: V/L huge.
    f.li = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
    f.vi = {1e6, 2.0, 1e-7, 1e6, 2.0, 1e-7};
    f.run();
    EXPECT_DOUBLE_EQ(f.ratm[0], 25.0 * 4.0 / 20.0);
    EXPECT_DOUBLE_EQ(f.ratm[1], 2.0);
    EXPECT_DOUBLE_EQ(f.ratm[2], 2.0) << "half the previous estimate";
    EXPECT_DOUBLE_EQ(f.ratm[3], 1e5) << "twice the previous, capped";
    EXPECT_DOUBLE_EQ(f.lstgm[0], 2.0) << "stage-1 liquid total";

    f.eston = 0;
    f.ratm = {0, 3.0, 4.0, 5.0};
    f.run();
    EXPECT_EQ(f.ratm[1], 3.0);
}

}  // namespace
}  // namespace ducol

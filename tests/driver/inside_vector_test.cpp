// Packing and unpacking the inside-loop vector, the change of a feed flow, and
// the inside-variable count with the take-the-rest flags.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "blocks/driver.h"
#include "driver/inside_vector.h"
#include "engine/engine.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kRm = engine::kRmiss;

// Four stages, two components, one section. Stage 2 has a liquid draw that
// is a variable and two attached liquid draws (kind 3) that are variables;
// stage 3 a liquid draw that takes the rest and a vapour draw that is a
// variable; stage 4 a pass-on stream (kind 1) and a draw that takes the rest
// of its liquid. The top temperature, one extra stage variable (stage 3) and
// the flow of feed 2 are variables too.
struct Column {
    I nsect = 1, nst = 4, nil = 12, natt = 4, nc = 2, nfeed = 2, nffv = 1, modeq = 2, nqf = 2;
    std::vector<double> xil = std::vector<double>(12), s{1.0, 2.0, 0.5, 4.0};
    std::vector<double> ldraw{kRm, 5.0, 3.0, kRm}, vdraw{kRm, kRm, 2.0, kRm};
    std::vector<double> rl = std::vector<double>(4), rv = std::vector<double>(4);
    std::vector<I> nstg{4}, istg{2, 2, 4, 4}, ikind{3, 3, 1, 3};
    double vftop = 0.5;
    std::vector<I> ltake{0, 0, 1, 0}, vtake{0, 0, 0, 0}, istat{0, 0, 2, 1};
    std::vector<double> sidev{0.1, 0.2, 0.0, 0.0}, fl{0.3, 0.25, 0.0, 0.0}, fv{0.0, 0.0, 0.35, 0.0};
    std::vector<I> icode = std::vector<I>(12), igrp = std::vector<I>(12);
    std::vector<I> kwf{0, 0, 1, 0}, iqf{0, 0, 0, 0};
    std::vector<double> fhc{1.0, 1.0, 0.7, 1.0}, yq{0.0}, aq{std::log(2.0)};
    std::vector<double> zq = std::vector<double>(8), kq = std::vector<double>(4),
                        xa = std::vector<double>(8);
    std::vector<Logical> norow{kTrue, kFalse, kFalse, kTrue};
    double ftot = 30.0;
    std::vector<double> f{0.0, 5.0, 25.0, 0.0}, uf{0.0, 50.0, 250.0, 0.0};
    std::vector<double> fc{1.0, 4.0, 10.0, 15.0};
    std::vector<I> flstg{2, 3}, fvstg{0, 2};
    std::vector<double> fvf{0.0, 0.25}, fhl{10.0, 10.0}, fhv{30.0, 40.0};
    std::vector<double> fxl{0.2, 0.8, 0.4, 0.6}, fxv{0.5, 0.5, 0.9, 0.1};
    std::vector<double> fflow{10.0, 20.0};
    std::vector<I> iffv{0, 1}, icolf{2, 1};
    std::vector<double> fscal{1.0, 0.5}, qf{1.0, 2.0, 3.0, 4.0}, t{350.0, 360.0, 370.0, 380.0};

    void call(bool pack) {
        XILVMF(nsect, nst, nil, natt, Logical::of(pack), xil.data(), s.data(), nullptr, nullptr,
               nullptr, ldraw.data(), vdraw.data(), rl.data(), rv.data(), nstg.data(), istg.data(),
               ikind.data(), vftop, ltake.data(), vtake.data(), istat.data(),
               sidev.data(), fl.data(), fv.data(), icode.data(), igrp.data(),
               kwf.data(), fhc.data(), yq.data(), aq.data(), modeq, zq.data(), kq.data(),
               xa.data(), iqf.data(), nc, norow.data(), ftot, f.data(), uf.data(), fc.data(),
               flstg.data(), fvstg.data(), fvf.data(), fhl.data(), fhv.data(), fxl.data(),
               fxv.data(), fflow.data(), iffv.data(), nfeed, nffv, fscal.data(), icolf.data(),
               qf.data(), nqf, t.data());
    }
};

class InsideVector : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        DU_MFRCIL.top_temperature_variable = 1;
    }
};

TEST_F(InsideVector, PackWritesTheEntriesInCodeOrderWithTheirGroupLinks) {
    Column c;
    c.call(true);
    EXPECT_EQ(c.icode, (std::vector<I>{0, 0, 0, 0, 1, 2, 4 + 3, -1, -2, -100000, 10003, 100002}));
    const std::vector<double> want{0.0, std::log(2.0), std::log(0.5), std::log(4.0), 0.3, 0.25,
                                   0.35, 0.1, 0.2, 3.5, 0.7, 10.0};
    for (std::size_t k = 0; k < want.size(); ++k) EXPECT_DOUBLE_EQ(c.xil[k], want[k]) << k + 1;
    // Stage 2's liquid draw heads its two attached liquid draws.
    EXPECT_EQ(c.igrp, (std::vector<I>{0, 0, 0, 0, 0, 8, 0, -9, 0, 0, 0, 0}));

    // An all-vapour top product has no stage-1 fraction; without the draw the
    // first attached stream heads the group.
    Column v;
    v.vftop = 1.0;
    v.ldraw[1] = kRm;
    v.nil = 10;
    v.call(true);
    EXPECT_EQ(std::vector<I>(v.icode.begin(), v.icode.begin() + 7),
              (std::vector<I>{0, 0, 0, 0, 7, -1, -2}));
    EXPECT_EQ(std::vector<I>(v.igrp.begin(), v.igrp.begin() + 7), (std::vector<I>{0, 0, 0, 0, 0, 7, 0}));
}

TEST_F(InsideVector, PackWritesNothingBeyondNil) {
    Column c;
    c.nil = 6;
    c.xil.assign(8, -7.0);
    c.icode.assign(8, -7);
    c.igrp.assign(8, -7);
    c.call(true);
    EXPECT_EQ(c.icode[5], 2);
    EXPECT_EQ(c.xil[6], -7.0);
    EXPECT_EQ(c.icode[6], -7);
    EXPECT_EQ(c.igrp[6], -7);
}

TEST_F(InsideVector, UnpackSetsTheStageVariablesAndCompletesTheDraws) {
    Column c;
    c.call(true);
    c.xil = {20.0, 0.0, -20.0, 1.0, 0.4, 0.1, 0.2, 0.15, 0.05, 3.6, 0.5, 12.0};
    c.call(false);
    // ln S is taken as it stands: the solver's bounds hold it, and a
    // Jacobian's perturbations must see the same function as the steps.
    EXPECT_DOUBLE_EQ(c.s[0], std::exp(20.0));
    EXPECT_DOUBLE_EQ(c.s[2], std::exp(-20.0));
    EXPECT_DOUBLE_EQ(c.s[3], std::exp(1.0));
    EXPECT_DOUBLE_EQ(c.rl[0], 0.6);
    EXPECT_NEAR(c.rl[1], 1.0 - 0.1 - 0.15 - 0.05, 1e-15);
    EXPECT_DOUBLE_EQ(c.rv[2], 0.8);
    // Stage 3's liquid draw takes everything: FL = 1, RL = 0.
    EXPECT_EQ(c.fl[2], 1.0);
    EXPECT_EQ(c.rl[2], 0.0);
    // Stage 4: the pass-on stream copies RL before the draw takes the rest.
    EXPECT_EQ(c.sidev[2], 1.0);
    EXPECT_EQ(c.sidev[3], 1.0);
    EXPECT_EQ(c.rl[3], 0.0);
    EXPECT_DOUBLE_EQ(c.t[0], 360.0);
    EXPECT_DOUBLE_EQ(DU_MFRCT1.top_temperature, 360.0);
    EXPECT_EQ(c.fhc[2], 0.5);
    EXPECT_DOUBLE_EQ(c.yq[0], 2.0 * 0.5 / (1.0 + 2.0 * 0.5 - 0.5));
    // Feed 2 from 20 to 24: D = 4, a quarter of it vapour to stage 2.
    EXPECT_DOUBLE_EQ(c.fflow[1], 24.0);
    EXPECT_DOUBLE_EQ(c.ftot, 34.0);
    EXPECT_DOUBLE_EQ(c.f[2], 28.0);
    EXPECT_DOUBLE_EQ(c.f[1], 6.0);
    EXPECT_DOUBLE_EQ(c.uf[2], 250.0 + 30.0);
    EXPECT_DOUBLE_EQ(c.uf[1], 50.0 + 40.0);
    EXPECT_DOUBLE_EQ(c.fc[0], 1.0 + 0.9);   // stage 2 owns block 1
    EXPECT_DOUBLE_EQ(c.fc[2], 10.0 + 1.2);  // stage 3 owns block 2
    EXPECT_DOUBLE_EQ(c.qf[0], 1.2);         // column 1 scaled by 24/20
    EXPECT_EQ(c.qf[2], 3.0);

    // Packing holds ln S within +-11.51 (S within 1e-5 .. 1e5), a stage
    // without liquid or vapour too.
    Column n;
    n.s[0] = 1e9;
    n.s[1] = 0.0;
    n.call(true);
    EXPECT_DOUBLE_EQ(n.xil[0], 11.51292546);
    EXPECT_DOUBLE_EQ(n.xil[1], -11.51292546);
}

TEST_F(InsideVector, FeedWithoutAnOldFlowKeepsItsQuantities) {
    Column c;
    c.fflow[0] = 0.0;
    DU_FFINMF(c.nc, c.nst, c.norow.data(), 1, 5.0, c.ftot, c.f.data(), c.uf.data(), c.fc.data(),
              c.flstg.data(), c.fvstg.data(), c.fvf.data(), c.fhl.data(), c.fhv.data(),
              c.fxl.data(), c.fxv.data(), c.fflow.data(), c.icolf.data(), c.qf.data(), c.nqf);
    EXPECT_EQ(c.qf, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_DOUBLE_EQ(c.f[1], 10.0);
    EXPECT_DOUBLE_EQ(c.fc[0], 1.0 + 5.0 * 0.2);
    EXPECT_DOUBLE_EQ(c.ftot, 35.0);
}

TEST_F(InsideVector, CountOfInsideVariablesAndTakeTheRestFlags) {
    // Stage 2: nothing passes on and a draw value: the draw takes the rest.
    // Stage 3: nothing passes on, no draw: its first liquid stream does.
    // Stage 4: a negative draw value is given.
    const I nst = 4, natt = 3;
    const std::vector<double> rl{1.0, 0.0, 0.0, 1.0}, rv{1.0, 1.0, 1.0, 1.0};
    const std::vector<I> nstg{4}, istg{3, 3, 2}, iph{0, 0, 0}, ikind{3, 3, 1};
    std::vector<double> ldraw{kRm, 5.0, kRm, -5.0}, vdraw{2.0, kRm, kRm, kRm};
    std::vector<I> ltake(4, 9), vtake(4, 9), istat(3, 9);
    I nil = 0;
    DU_ILANAX(1, natt, nst, nstg.data(), rl.data(), rv.data(), istg.data(), iph.data(),
              ikind.data(), ldraw.data(), vdraw.data(), ltake.data(), vtake.data(), istat.data(),
              0.5, nil);
    EXPECT_EQ(ltake, (std::vector<I>{0, 1, 0, 2}));
    EXPECT_EQ(vtake, (std::vector<I>{0, 0, 0, 0}));
    EXPECT_EQ(istat, (std::vector<I>{1, 0, 2}));
    EXPECT_EQ(ldraw[3], 5.0);
    // 4 ln S + top fraction + stage 1's vapour draw + stream 2.
    EXPECT_EQ(nil, 4 + 1 + 1 + 1);
}

}  // namespace
}  // namespace ducol

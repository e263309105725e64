// The two-liquid stage model fit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "models/two_liquid_fit.h"
#include "services/pp.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;

struct TwoLiquid {
    static constexpr I nc = 3, w = 3;
    double t = 340.0, p = 1.2e5, tref = 330.0, f = 0.6;
    std::vector<double> x{0.3, 0.3, 0.4}, xorg{0.495, 0.495, 0.01}, y{0.4, 0.3, 0.3}, mw{0, 0, 0};
    std::vector<double> zin{0.3, 0.3, 0.4}, eff{1, 1, 1};
    std::vector<I> idx{1, 2, 3};
    I optset[6] = {0, 0, 0, 0, 0, 0};
    Logical water_k = kTrue;
    std::vector<double> alpha = std::vector<double>(3, -1), weights = alpha, k = alpha, phil = alpha,
                        phiv = alpha, dk = alpha, dphil = alpha, dphiv = alpha, alpha_org = alpha;
    double kb = -1, kba = -1, kbb = -1, hva = -1, hvb = -1, hla = -1, hlb = -1;
    double horg_a = -1, horg_b = -1, ln_s = -1, zero = -1, alpha_w = -1;

    void run() {
        KHPAR1(t, p, x.data(), xorg.data(), y.data(), mw.data(), nc, idx.data(), 3, w, optset, 0, 0,
               tref, kTrue, kTrue, kFalse, water_k, 1e9, 1, 1, kFalse, alpha.data(), kb,
               weights.data(), kba, kbb, hva, hvb, hla, hlb, k.data(), phil.data(), phiv.data(),
               dk.data(), dphil.data(), dphiv.data(), kFalse, eff.data(), f, kTrue, horg_a, horg_b,
               ln_s, zero, alpha_org.data(), alpha_w, kFalse, zin.data());
    }
};

class TwoLiquidFit : public test::EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"n-hexane", "n-heptane", "water"});
        const std::vector<Word> cells(8, Word{.r = 0.0});
        engine::set_parameter(35, cells);
    }
    // Water's K-value over the water liquid and the solubility in the organic liquid.
    static void water(const TwoLiquid& c, double& aw, double& s) {
        double sink = 0;
        I status = 0;
        PPMON_WATMON(c.t, c.p, c.xorg.data(), 3, c.idx.data(), c.optset, 0, 0, 0, 1, 0, 1, sink, sink,
                     aw, sink, s, sink, sink, sink, sink, sink, sink, sink, status);
    }
};

TEST_F(TwoLiquidFit, OrganicFractionCases) {
    for (double f : {1.0, 0.6, 0.0}) {
        TwoLiquid c;
        c.f = f;
        c.run();
        double aw = 0, s = 0;
        water(c, aw, s);
        const double fp = std::max(f, 1e-10);
        for (int i = 0; i < 2; ++i)
            EXPECT_NEAR(c.k[i], c.phil[i] / c.phiv[i] / fp, 1e-12 * c.k[i]) << "F = " << f;
        const double kw = c.alpha_org[2] * c.kb;   // water over the organic liquid
        EXPECT_NEAR(c.k[2], aw * kw / ((1 - f) * kw + f * aw), 1e-10 * c.k[2]) << "F = " << f;
        if (f == 1.0) {
            EXPECT_NEAR(c.k[2], kw, 1e-10 * kw);
        }
        if (f == 0.0) {
            EXPECT_NEAR(c.k[2], aw, 1e-10 * aw);
        }
        EXPECT_NEAR(c.alpha_w * c.kb, aw, 1e-10 * aw);
        EXPECT_NEAR(c.ln_s, std::log(s), 1e-12);
        EXPECT_EQ(c.zero, 0.0);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(c.alpha[i] * c.kb, c.k[i], 1e-10 * c.k[i]);
    }
}

TEST_F(TwoLiquidFit, WaterKValueWithoutTheMonitorComesFromThisStage) {
    // Whatever the K-value vector holds from an earlier stage must not matter.
    TwoLiquid a, b;
    a.water_k = b.water_k = kFalse;
    a.k[2] = 1e6;
    b.k[2] = -3.0;
    a.run();
    b.run();
    EXPECT_EQ(a.k[2], b.k[2]);
    double aw = 0, s = 0;
    water(a, aw, s);
    const double kw = a.phil[2] / a.phiv[2];
    EXPECT_NEAR(a.k[2], aw * kw / ((1 - a.f) * kw + a.f * aw), 1e-10 * a.k[2]);
    EXPECT_TRUE(std::isfinite(a.dk[2]));
}

}  // namespace
}  // namespace ducol

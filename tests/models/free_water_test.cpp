// The free-water split and the combined inlet composition.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "models/free_water.h"
#include "services/pp.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kR = engine::kRmiss;

class WaterSplit : public test::EngineTest {
public:
    static constexpr I nc = 3, w = 3;
    const I idx[3] = {1, 2, 3};   // n-hexane, n-heptane, water
    I optset[6] = {0, 0, 0, 0, 0, 0};
    const double t = 330.0, p = 1.2e5;
    double forg = -1, fwat = -1, xorg[3] = {}, xwat[3] = {};
    I flag = 99;

    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"n-hexane", "n-heptane", "water"});
        const std::vector<Word> cells(6, Word{.r = 0.0});
        engine::set_parameter(49, cells);
    }
    void split(const double* x, I limit, I position = w) {
        DU_WSPLIT(t, p, nc, idx, x, optset, 0, 0, 1e-8, limit, flag, position, forg, fwat, xorg, xwat);
    }
    // The water monitor's solubility in a liquid of these fractions.
    double solubility(const double* z) const {
        double s = 0, sink = 0;
        I status = 0;
        PPMON_WATMON(t, p, z, nc, idx, optset, 0, 0, 0, 0, 0, 1, sink, sink, sink, sink, s, sink, sink,
                     sink, sink, sink, sink, sink, status);
        return s;
    }
};

TEST_F(WaterSplit, ConvergesOnTheSolubilityOfTheOrganicLiquid) {
    const double x[3] = {0.3, 0.5, 0.2};
    // The stand-in's solubility depends only on the proportions of the other
    // components, which the split does not change: the second monitor call
    // repeats the first and ends the iteration.
    const double s = solubility(x);
    ASSERT_GT(s, 0.0);
    const double xw = std::min(0.2, 0.8 * s / (1 - s));
    const double organic = 1 - (0.2 - xw);
    for (I limit : {2, 100}) {
        optset[5] = limit == 2 ? 0 : 3;   // also through the liquid fugacity call
        split(x, limit);
        EXPECT_EQ(flag, 0);
        EXPECT_NEAR(forg, organic, 1e-12) << "limit " << limit;
        EXPECT_NEAR(fwat, 1 - organic, 1e-12);
        EXPECT_NEAR(xorg[0], 0.3 / organic, 1e-12);
        EXPECT_NEAR(xorg[2], xw / organic, 1e-12);
        EXPECT_EQ(xwat[2], 1.0) << "the water liquid is pure water";
        EXPECT_EQ(xwat[0], 0.0);
    }
    // One monitor call: the split stays at the starting guess 1e-10.
    split(x, 1);
    const double xw0 = 0.8e-10 / (1 - 1e-10);
    EXPECT_NEAR(forg, 1 - (0.2 - xw0), 1e-14);
}

TEST_F(WaterSplit, LiquidsThatAreNotSplit) {
    struct Case {
        const char* what;
        double x[3];
        I position;
        double forg;
    };
    const Case cases[] = {
        {"pure water", {0.0, 0.0, 1.0}, w, 0.0},
        {"no water in the liquid", {0.4, 0.6, 0.0}, w, 1.0},
        {"no free-water component", {0.4, 0.5, 0.1}, 0, 1.0},
        {"a free-water position past the components", {0.4, 0.5, 0.1}, 4, 1.0},
    };
    for (const Case& c : cases) {
        std::fill(xorg, xorg + 3, -1.0);
        std::fill(xwat, xwat + 3, -1.0);
        split(c.x, 100, c.position);
        EXPECT_EQ(flag, 0) << c.what;
        EXPECT_EQ(forg, c.forg) << c.what;
        EXPECT_EQ(fwat, 1.0 - c.forg) << c.what;
        for (int i = 0; i < 3; ++i) {
            const double e = c.forg == 0.0 ? (i == 2 ? 1.0 : 0.0) : c.x[i];
            EXPECT_EQ(xorg[i], e) << c.what;
            EXPECT_EQ(xwat[i], e) << c.what;
        }
    }
}

// Three stages of two components; items 1 (kind 4) and 2, 3 (kind 2) enter stage 2.
class InletComposition : public test::EngineTest {
public:
    static constexpr I nc = 2, nstg = 3, nf = 3, n1 = 3;
    const I ncnt1[3] = {0, 0, 0}, ncnt2[3] = {0, 2, 0}, ncnt3[3] = {0, 0, 0}, ncnt4[3] = {0, 1, 0};
    const I ptr[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const I list[12] = {0, 0, 0,  2, 3, 0,  0, 0, 0,  1, 0, 0};
    const I map[3] = {1, 3, 1};
    const double itemflow[3] = {2.0, kR, 1.0};
    const I fstage[3] = {2, 2, 1};
    const double fflow[3] = {3.0, 0.0, 5.0}, ffactor[3] = {2.0, 1.0, 1.0};
    const double fcomp[6] = {0.6, 0.4,  1.0, 0.0,  0.0, 1.0};
    const double comp[6] = {0.9, 0.5, 0.2,  0.1, 0.5, 0.8};   // rows: stages 1, 2, 3
    const double sflow[3] = {10.0, 20.0, 4.0}, sfactor[3] = {1.0, 1.0, 0.5};

    std::vector<double> inlet(bool on, I j, std::vector<I> sections) const {
        std::vector<double> z(nc, -1.0);
        const I nsec = static_cast<I>(sections.size());
        DU_YTOCMF(Logical::of(on), j, nc, nstg, nf, nsec, n1, sections.data(), ncnt1, ncnt2, ncnt3,
                  ncnt4, ptr, list, map, nullptr, itemflow, nullptr, fstage, fflow, fcomp, ffactor,
                  comp, sflow, sfactor, z.data());
        return z;
    }
};

TEST_F(InletComposition, Cases) {
    struct Case {
        const char* what;
        bool on;
        I stage;
        std::vector<I> sections;
        double z1;
    };
    // Stage 2: vapour from below 2 x (0.2, 0.8), feed 1 6 x (0.6, 0.4), item 1
    // 2 x (0.9, 0.1), item 3 1 x (0.9, 0.1); feed 2 (no flow), feed 3 (another
    // stage) and item 2 (no flow) are left out.
    const Case cases[] = {
        {"switch off: the stage's own composition", false, 2, {3}, 0.5},
        {"vapour from below, a feed and two items", true, 2, {3}, 6.7 / 11.0},
        {"the last stage of a section takes nothing from below", true, 2, {2, 1}, 6.3 / 9.0},
        {"nothing enters: the stage's own composition", true, 3, {3}, 0.2},
    };
    for (const Case& c : cases) {
        const std::vector<double> z = inlet(c.on, c.stage, c.sections);
        EXPECT_NEAR(z[0], c.z1, 1e-14) << c.what;
        EXPECT_NEAR(z[0] + z[1], 1.0, 1e-14) << c.what;
    }
}

}  // namespace
}  // namespace ducol

// Mixture averages, the capped normalisation and the vector utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/averages.h"
#include "common/data_area.h"
#include "engine/engine.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kR = engine::kRmiss;

class Averages : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const engine::ComponentData comps[] = {{"WATER", 18.0, 0.018},
                                               {"CO2", 44.0, 0.037},
                                               {"N-HEPTANE", 100.0, kR}};
        engine::set_components(comps);
    }
};

TEST_F(Averages, RowAndColumnMolecularWeights) {
    // Row 2 of a 3 by 3 stage-by-component matrix.
    const double xmf[9] = {9, 0.5, 9,  9, 0.5, 9,  9, 0.0, 9};
    const I idx[3] = {1, 2, 3};
    EXPECT_DOUBLE_EQ(DU_AVMWMF(3, 2, 3, idx, xmf), 31.0);
    EXPECT_EQ(DU_AVMWMF(3, 0, 3, idx, xmf), kR);
    EXPECT_EQ(DU_AVMWMF(3, 2, 0, idx, xmf), kR);
    EXPECT_EQ(DU_AVMWMF(3, 2, -1, idx, xmf), 0.0);
    EXPECT_EQ(DU_AVMWMF(3, 4, 3, idx, xmf), kR) << "a row past the leading dimension";

    // Column 2 of a component-by-stage matrix, through a reordered index list.
    const double xrf[4] = {9, 9, 0.25, 0.75};
    const I rev[2] = {2, 1};
    EXPECT_DOUBLE_EQ(DU_AVMWRF(2, 1, 2, xrf, rev), 0.25 * 44.0 + 0.75 * 18.0);
    EXPECT_EQ(DU_AVMWRF(0, 1, 2, xrf, rev), 0.0);
    EXPECT_EQ(DU_AVMWRF(0, 0, 2, xrf, rev), kR);
    EXPECT_EQ(DU_AVMWRF(-2, 0, 2, xrf, rev), 0.0);
    EXPECT_EQ(DU_AVMWRF(2, 1, 0, xrf, rev), kR) << "column 0";
}

TEST_F(Averages, MissingStandardVolumesAreSkippedWithAWarningOnEveryCall) {
    const I idx[2] = {1, 3};
    const double xrf[4] = {9, 9, 0.6, 0.4};
    const double xmf[4] = {9, 0.6, 9, 0.4};
    struct Case {
        const char* routine;
        double (*call)(const I* idx, const double* xrf, const double* xmf);
    };
    const Case cases[] = {
        {"AVSVRF  ", [](const I* i, const double* rf, const double*) { return DU_AVSVRF(2, 1, 2, rf, i); }},
        {"AVSVMF  ", [](const I* i, const double*, const double* mf) { return DU_AVSVMF(2, 2, 2, i, mf); }},
    };
    for (const Case& c : cases) {
        engine::reset();
        const engine::ComponentData comps[] = {{"WATER", 18.0, 0.018}, {"CO2", 44.0, 0.037},
                                               {"N-HEPTANE", 100.0, kR}};
        engine::set_components(comps);
        for (int call = 1; call <= 2; ++call) {
            EXPECT_DOUBLE_EQ(c.call(idx, xrf, xmf), 0.6 * 0.018) << c.routine;
            ASSERT_EQ(engine::messages().size(), static_cast<std::size_t>(call)) << c.routine;
            const engine::Message& m = engine::messages().back();
            EXPECT_EQ(m.routine, c.routine);
            EXPECT_EQ(m.severity, 3);
            EXPECT_EQ(m.number, 5);
            ASSERT_EQ(m.lines.size(), 2u);
            EXPECT_EQ(m.lines[0], "      VLSTD MISSING FOR COMPONENT \"N-HEPTAN\".");
            EXPECT_EQ(m.lines[1], "      CALCULATED STDVOL FLOW WILL BE INCORRECT.");
            const engine::MessageQuery& q = engine::message_queries().back();
            EXPECT_EQ(q.level, DMS_GLOBAL.message_level);
        }
        // When the engine declines the message the sum still skips the component.
        engine::set_message_answer(0);
        EXPECT_DOUBLE_EQ(c.call(idx, xrf, xmf), 0.6 * 0.018) << c.routine;
        EXPECT_EQ(engine::messages().size(), 2u);
        EXPECT_EQ(engine::message_queries().size(), 3u);
    }
}

TEST_F(Averages, StandardVolumeEdgeResults) {
    const I idx[2] = {1, 2};
    const double x[2] = {0.5, 0.5};
    EXPECT_DOUBLE_EQ(DU_AVSVRF(2, 1, 1, x, idx), 0.5 * 0.018 + 0.5 * 0.037);
    EXPECT_EQ(DU_AVSVRF(2, 0, 1, x, idx), kR) << "FLAG 0";
    EXPECT_EQ(DU_AVSVRF(0, 1, 1, x, idx), kR);
    EXPECT_EQ(DU_AVSVRF(-1, 1, 1, x, idx), 0.0);
    EXPECT_DOUBLE_EQ(DU_AVSVMF(1, 1, 2, idx, x), 0.5 * 0.018 + 0.5 * 0.037);
    EXPECT_EQ(DU_AVSVMF(1, 0, 2, idx, x), kR);
    EXPECT_EQ(DU_AVSVMF(1, 1, -3, idx, x), 0.0);
    EXPECT_TRUE(engine::messages().empty());
}

TEST(Normcp, NormalisesAndCapsOneComponent) {
    const double d = 1.0 - 0.9999999999;
    const double tiny = std::ldexp(1.0, -40);   // a remainder small enough to be capped
    struct Case {
        const char* what;
        I k;
        std::vector<double> x, expected;
        double rel;   // relative tolerance
    };
    const Case cases[] = {
        {"no cap: normalised only", 0, {2, 2}, {0.5, 0.5}, 0.0},
        {"capped component below the cap", 2, {1, 3}, {0.25, 0.75}, 0.0},
        {"the others share the rest equally when they had nothing", 2, {0, 1, 0}, {d / 2, 0.9999999999, d / 2}, 0.0},
        {"the others share the rest in proportion", 2, {tiny, 1, 0}, {d, 0.9999999999, 0}, 1e-11},
        {"a sum of 0 leaves X alone", 0, {0, 0}, {0, 0}, 0.0},
        {"a cap outside the vector is ignored", 3, {1, 1}, {0.5, 0.5}, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<double> x = c.x;
        NORMCP(static_cast<I>(x.size()), c.k, x.data());
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(x[i], c.expected[i], c.rel * c.expected[i]) << c.what << " [" << i << "]";
    }
    std::vector<double> x = {0, 1, 0};
    NORMCP(3, 2, x.data());
    EXPECT_EQ(x[1], 0.9999999999) << "ten nines, not 1";
    EXPECT_EQ(x[0] + x[2], 1.000000082740371e-10);
}

TEST(VectorUtilities, ScaledCopySumAndPhaseAdjustment) {
    const double x[3] = {0.1, 0.0, -2.0};
    double y[3] = {};
    DU_MVSCRF(x, y, 3, 1.0 + 1e-31);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(y[i], x[i]);
    DU_MVSCRF(x, y, 3, -1.0);
    EXPECT_EQ(y[0], -0.1);
    EXPECT_TRUE(std::signbit(y[1])) << "zero is negated too";
    EXPECT_EQ(y[2], 2.0);
    DU_MVSCRF(x, y, 3, 2.5);
    EXPECT_EQ(y[2], -5.0);
    y[0] = 7.0;
    DU_MVSCRF(x, y, 0, 2.5);
    EXPECT_EQ(y[0], 7.0) << "N = 0 writes nothing";

    double s = -1.0;
    DU_SUMVRF(x, 3, s);
    EXPECT_DOUBLE_EQ(s, -1.9);
    DU_SUMVRF(x, 0, s);
    EXPECT_EQ(s, 0.0);

    const I ia[2] = {0, 4};
    struct Case {
        Logical flag;
        I j, nph, expected;
    };
    const Case cases[] = {{kTrue, 2, 0, 2}, {Logical{1}, 2, 0, 2}, {Logical{2}, 2, 0, 0},
                          {kFalse, 2, 0, 0}, {kTrue, 1, 0, 0},    {kTrue, 2, 1, 1}};
    for (const Case& c : cases) {
        I nph = c.nph;
        DU_PHSADJ(c.flag, 0, c.j, ia, nph);
        EXPECT_EQ(nph, c.expected) << "flag " << c.flag.bits << ", J " << c.j << ", NPH " << c.nph;
    }
}

}  // namespace
}  // namespace ducol

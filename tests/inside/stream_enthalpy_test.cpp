// Departure enthalpies of attached streams with the approximate models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "inside/stream_enthalpy.h"
#include "services/pp.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kR = engine::kRmiss;

// Four stages in two sections (1-2, 3-4), two attached streams, two
// components. Section 2 carries a subcooling of 5 below its head stage.
class StreamEnthalpies : public test::EngineTest {
protected:
    static constexpr I nstg = 4, nc = 2, natt = 2, nsec = 2;
    I idx[2] = {1, 2};
    I kind[2] = {3, 3};
    double ts[2] = {400.0, 400.0}, dts[2] = {2.0, 2.0};
    double t[4] = {330, 340, 350, 360}, tref[4] = {300, 310, 320, 330};
    double x[8] = {0.6, 0.5, 0.4, 0.3,  0.4, 0.5, 0.6, 0.7};
    double y[8] = {0.8, 0.7, 0.6, 0.5,  0.2, 0.3, 0.4, 0.5};
    // Slots: stages 1-4, streams 5-6, section head liquids 7-8.
    double hla[8] = {-3e5, -3e5, -3e5, -3e5, -2e5, -2.5e5, -4e5, -4.5e5};
    double hlb[8] = {500, 500, 500, 500, 600, 700, 800, 900};
    double hva[8] = {-1e4, -1e4, -1e4, -1e4, -2e4, -3e4, 0, 0};
    double hvb[8] = {50, 50, 50, 50, 60, 70, 0, 0};
    double hl[4] = {-1e7, -2e7, -3e7, -4e7}, hv[4] = {-1e5, -2e5, -3e5, -4e5};
    I nss[2] = {2, 2};
    double tsec[2] = {kR, kR}, dtsec[2] = {kR, 5.0};
    I sflag[2] = {0, 0};
    static constexpr double kSentinel = -123.0;
    std::vector<double> hig;

    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"n-hexane", "n-heptane"});
        hig.assign(nc * (nstg + 1), kSentinel);
    }
    double mw(const double* z, I j) const {   // MW of row j of a stage-by-component matrix
        return z[j - 1] * molar_mass(1) + z[nstg + j - 1] * molar_mass(2);
    }
    static std::vector<double> ideal_gas(double temperature, I n = nc) {
        std::vector<double> h(n, 0.0);
        double sink = 0.0;
        I status = 0;
        const I one = 1, zero = 0, ids[2] = {1, 2};
        PPBASE_IDLGAS(temperature, sink, n, ids, zero, zero, one, zero, zero, zero, zero, zero,
                      h.data(), sink, sink, &sink, sink, sink, sink, sink, sink, sink, sink, sink,
                      status);
        return h;
    }
    void expect_spare(double temperature, const char* what) {
        if (temperature == 0.0) {
            EXPECT_EQ(hig[nc * nstg], kSentinel) << what << ": the spare column is not touched";
            return;
        }
        const std::vector<double> h = ideal_gas(temperature);
        for (I i = 0; i < nc; ++i)
            EXPECT_NEAR(hig[nc * nstg + i], h[i], 1e-9 * std::fabs(h[i]) + 1e-9) << what;
    }
};

TEST_F(StreamEnthalpies, EnhstrCases) {
    struct Case {
        const char* what;
        I j, phase, kind;
        bool only23;
        I sflag2;
        double ts;
        I column, section;
        double t_spare;   // temperature of the spare column's enthalpies (0: not written)
        double h;
    };
    const Case cases[] = {
        {"liquid kind 3 at a section head: section temperature plus the offset", 3, 0, 3, true, 0,
         400, 5, 2, 347, mw(x, 3) * (hla[4] + hlb[4] * (347 - 320))},
        {"the same stream as vapour ignores the section", 3, 1, 3, true, 0, 400, 5, 0, 352,
         mw(y, 3) * (hva[4] + hvb[4] * (352 - 320))},
        {"switch on, kind 1 from a stage heading no specified section: its liquid", 2, 0, 1, true,
         0, 400, 2, 0, 0, hl[1]},
        {"switch on, kind 1, vapour: the stage's vapour", 2, 1, 1, true, 0, 400, 2, 0, 0, hv[1]},
        {"switch on, kind 4 at a specified head: the head liquid per mole, at TREF(1)", 3, 0, 4,
         true, 0, 400, 5, 2, 345, mw(x, 3) * (hla[7] + hlb[7] * (345 - 300))},
        {"SFLAG 1 ignores the section", 3, 0, 4, true, 1, 400, 3, 0, 0, hl[2]},
        {"switch off evaluates any kind at its own temperature", 2, 0, 4, false, 0, 400, 5, 0, 400,
         mw(x, 2) * (hla[4] + hlb[4] * (400 - 310))},
        {"above the upper limit: at the limit", 2, 0, 2, true, 0, 2500, 5, 0, 2000,
         mw(x, 2) * (hla[4] + hlb[4] * (2000 - 310))},
        {"below the lower limit: at the limit", 2, 1, 2, true, 0, 5, 5, 0, 10,
         mw(y, 2) * (hva[4] + hvb[4] * (10 - 310))},
    };
    for (const Case& c : cases) {
        hig.assign(nc * (nstg + 1), kSentinel);
        kind[0] = c.kind;
        ts[0] = c.ts;
        sflag[1] = c.sflag2;
        I column = -1, section = -1;
        double hliq = kSentinel, hvap = kSentinel;
        const I l = 1;
        ENHSTR(c.j, l, natt, nstg, nc, c.phase, kind, idx, ts, dts, t, tref, x, y, hla, hlb, hva,
               hvb, hl, hv, hliq, hvap, hig.data(), column, Logical::of(c.only23), nsec, nss, tsec,
               dtsec, section, sflag);
        EXPECT_EQ(column, c.column) << c.what;
        EXPECT_EQ(section, c.section) << c.what;
        EXPECT_NEAR(c.phase == 1 ? hvap : hliq, c.h, 1e-9 * std::fabs(c.h)) << c.what;
        expect_spare(c.t_spare, c.what);
    }
}

TEST_F(StreamEnthalpies, EnhstrWithoutComponentsHasNoDeparture) {
    const I none = 0, l = 1, j = 2, phase = 0;
    I column = -1, section = -1;
    double hliq = kSentinel, hvap = kSentinel;
    kind[0] = 2;
    ENHSTR(j, l, natt, nstg, none, phase, kind, idx, ts, dts, t, tref, x, y, hla, hlb, hva, hvb,
           hl, hv, hliq, hvap, hig.data(), column, kTrue, nsec, nss, tsec, dtsec, section, sflag);
    EXPECT_EQ(hliq, 0.0);
    EXPECT_EQ(column, nstg + 1);
}

TEST_F(StreamEnthalpies, EnhtpaCases) {
    // Two water draws; the stream leaves stage 2 as the liquid of draw 2.
    const double xwd[4] = {0.9, 0.1, 0.3, 0.7};
    const double hxwd[2] = {-5e6, -6e6};
    const double mw2 = 0.3 * molar_mass(1) + 0.7 * molar_mass(2);
    struct Case {
        const char* what;
        I kind;
        bool only23;
        double ts;
        I column;
        double t_spare, h;
    };
    const Case cases[] = {
        {"kind 2 above the upper limit: not limited", 2, true, 2500, 5, 2500,
         mw2 * (hla[4] + hlb[4] * (2500 - 310))},
        {"kind 3: the stage temperature plus the offset", 3, true, 400, 5, 342,
         mw2 * (hla[4] + hlb[4] * (342 - 310))},
        {"switch on, kind 1: the given departure in the stage's column", 1, true, 400, 2, 0,
         hxwd[1]},
    };
    for (const Case& c : cases) {
        hig.assign(nc * (nstg + 1), kSentinel);
        kind[0] = c.kind;
        ts[0] = c.ts;
        I column = -1;
        double h = kSentinel;
        const I j = 2, l = 1, k = 2;
        ENHTPA(j, l, natt, nstg, nc, k, kind, idx, ts, dts, t, tref, xwd, hla, hlb, hxwd, h,
               hig.data(), column, Logical::of(c.only23), nsec, nss);
        EXPECT_EQ(column, c.column) << c.what;
        EXPECT_NEAR(h, c.h, 1e-9 * std::fabs(c.h)) << c.what;
        expect_spare(c.t_spare, c.what);
    }
}

}  // namespace
}  // namespace ducol

// Flashes through the flash service's entries: consistency over methods and
// specifications, free water, self-starting, failures and their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "services/dms.h"
#include "services/flsh.h"
#include "services/pp.h"
#include "services/uu.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using test::EngineTest;
using I = std::int64_t;

struct Result {
    I status = -1;
    double t = 0, vf = 0, hl = 0, hv = 0, fwl = 0, tout = 0;
    std::vector<double> x, y;
};

// One FLSH_XFLASH call with the placeholders the column routines pass.
Result xflash(const std::vector<I>& idx, const std::vector<double>& z, I type, double t, double p,
              double vf, double h, const I* opts, I iw = 0, I fwon = 0, ducol::Word* area = nullptr,
              I square_words = -1) {
    Result r;
    const I n = static_cast<I>(idx.size());
    r.x.assign(idx.size(), -1.0);
    r.y.assign(idx.size(), -1.0);
    r.t = t;
    r.vf = vf;
    const I izero = 0;
    const double rzero = 0.0;
    double own[64] = {};
    void* work = area != nullptr ? static_cast<void*>(area) : static_cast<void*>(own);
    Word spare[20] = {};
    const I size1 = square_words >= 0 ? square_words : (n + 8) * (n + 8), size2 = 11 * n + 36;
    FLSH_XFLASH(n, idx.data(), z.data(), r.x.data(), r.y.data(), izero, izero, izero, rzero, izero,
                izero, izero, rzero, rzero, r.t, p, r.vf, h, r.hl, r.hv, rzero, rzero, izero, izero,
                opts, spare, type, rzero, izero, izero, spare, izero, izero, work, work, work, size1,
                work, size2, work, r.tout, r.status, iw, fwon, r.fwl, spare, spare, izero, izero,
                rzero, izero, rzero);
    return r;
}

class ThermoFlash : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        engine::set_thermo_components({"propane", "n-butane", "n-pentane", "n-hexane", "water",
                                       engine::ThermoComponent::pseudo("NAPH", 400.0, 0.74)});
    }
    const std::vector<I> hc{1, 2, 3, 4, 6};
    const std::vector<double> z{0.2, 0.25, 0.2, 0.2, 0.15};
};

void expect_mass_balance(const Result& r, const std::vector<double>& z, const char* what) {
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < z.size(); ++i) {
        EXPECT_NEAR(r.vf * r.y[i] + (1 - r.vf) * r.x[i], z[i], 1e-10) << what << " i=" << i;
        sx += r.x[i];
        sy += r.y[i];
    }
    EXPECT_NEAR(sx, 1.0, 1e-10) << what;
    EXPECT_NEAR(sy, 1.0, 1e-10) << what;
}

class FlashConsistency : public ThermoFlash, public ::testing::WithParamInterface<I> {};

// For each method: a two-phase TP flash, the enthalpy flash at its enthalpy,
// and the bubble and dew points with the enthalpy flashes at theirs.
TEST_P(FlashConsistency, SpecificationsAgreeWithEachOther) {
    const I opts[6] = {GetParam(), 0, 0, 0, 0, 0};
    const double p = 5e5, rmiss = engine::kRmiss;
    const Result tp = xflash(hc, z, 2, 340.0, p, 0, 0, opts);
    ASSERT_EQ(tp.status, 0);
    ASSERT_GT(tp.vf, 0.05);
    ASSERT_LT(tp.vf, 0.95);
    expect_mass_balance(tp, z, "TP");
    EXPECT_EQ(tp.tout, 340.0);
    const double h0 = tp.vf * tp.hv + (1 - tp.vf) * tp.hl;

    const Result ph = xflash(hc, z, 1, rmiss, p, 0, h0, opts);   // self-starting
    ASSERT_EQ(ph.status, 0);
    EXPECT_NEAR(ph.t, 340.0, 1e-7);
    EXPECT_NEAR(ph.vf, tp.vf, 1e-9);
    expect_mass_balance(ph, z, "PH");

    const Result bub = xflash(hc, z, 3, rmiss, p, 0.0, 0, opts);
    const Result dew = xflash(hc, z, 3, 300.0, p, 1.0, 0, opts);
    ASSERT_EQ(bub.status, 0);
    ASSERT_EQ(dew.status, 0);
    EXPECT_LT(bub.t, 340.0);
    EXPECT_GT(dew.t, 340.0);
    expect_mass_balance(bub, z, "bubble");
    expect_mass_balance(dew, z, "dew");
    EXPECT_EQ(bub.vf, 0.0);
    const Result phb = xflash(hc, z, 1, 330.0, p, 0, bub.hl, opts);
    const Result phd = xflash(hc, z, 1, 330.0, p, 0, dew.hv, opts);
    EXPECT_NEAR(phb.t, bub.t, 1e-6);
    EXPECT_NEAR(phb.vf, 0.0, 1e-7);
    EXPECT_NEAR(phd.t, dew.t, 1e-6);
    EXPECT_NEAR(phd.vf, 1.0, 1e-7);
    // A vapour fraction in between gives the temperature of the TP flash.
    const Result mid = xflash(hc, z, 3, rmiss, p, tp.vf, 0, opts);
    EXPECT_NEAR(mid.t, 340.0, 1e-6);
    // Beyond the two points one phase is left, with the other as its incipient phase.
    const Result cold = xflash(hc, z, 2, bub.t - 20.0, p, 0, 0, opts);
    EXPECT_EQ(cold.vf, 0.0);
    expect_mass_balance(cold, z, "subcooled");
}

INSTANTIATE_TEST_SUITE_P(Thermo, FlashConsistency,
                         ::testing::Values(engine::kMethodIdeal, engine::kMethodPengRobinson));

// The bubble point of a liquid found from that of a liquid near it by the
// short search agrees with the flash's own bubble point of that liquid (its
// stability-tested search, whose last check steps by 1e-9 of T; 3e-7 K
// here): a lighter liquid, as the liquid entering a reboiler holds the
// bottoms and the vapour boiled off them. So does the dew point of a heavier
// vapour from a dew point near it, its incipient liquid in place of the
// vapour.
TEST_P(FlashConsistency, BorderPointFromANearOneIsTheFlashs) {
    const I opts[6] = {GetParam(), 0, 0, 0, 0, 0};
    const double p = 5e5, rmiss = engine::kRmiss;
    for (const bool bubble : {true, false}) {
        const double vf = bubble ? 0.0 : 1.0;
        const Result near = xflash(hc, z, 3, rmiss, p, vf, 0, opts);
        ASSERT_EQ(near.status, 0);
        const std::vector<double>& incipient_near = bubble ? near.y : near.x;
        for (const double share : {0.1, 0.5}) {
            const std::string what = std::string(bubble ? "bubble" : "dew") + " share " + std::to_string(share);
            std::vector<double> moved(z.size());
            for (std::size_t i = 0; i < z.size(); ++i) moved[i] = (z[i] + share * incipient_near[i]) / (1 + share);
            const Result flashed = xflash(hc, moved, 3, rmiss, p, vf, 0, opts);
            ASSERT_EQ(flashed.status, 0) << what;
            // Lighter liquid, colder bubble point; heavier vapour, hotter dew point.
            ASSERT_GT(bubble ? near.t - flashed.t : flashed.t - near.t, 1.0) << what;
            double t = near.t, hl = 0, hv = 0;
            std::vector<double> w = incipient_near;
            const auto search = bubble ? engine::bubble_point_near : engine::dew_point_near;
            ASSERT_TRUE(search(static_cast<I>(hc.size()), hc.data(), moved.data(), p, opts, t, w.data(), hl, hv))
                << what;
            EXPECT_NEAR(t, flashed.t, 1e-6) << what;
            // The enthalpies within the heat capacities (about 2e5 J/kmol K) times that.
            EXPECT_NEAR(hl, flashed.hl, 1.0) << what;
            EXPECT_NEAR(hv, flashed.hv, 1.0) << what;
            const std::vector<double>& incipient = bubble ? flashed.y : flashed.x;
            for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(w[i], incipient[i], 1e-8) << what << " i=" << i;
        }
    }
}

// Where the short searches do not apply they leave the start as it was, for
// the caller to flash: a mixture holding water (which may form a second
// liquid), one component, a start outside the temperature limits.
TEST_F(ThermoFlash, BorderPointFromANearOneRefusesWhatItCannotFind) {
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    struct Row {
        const char* what;
        std::vector<I> idx;
        std::vector<double> z;
        double t;
    };
    const Row rows[] = {
        {"water in the mixture", {1, 2, 5}, {0.3, 0.5, 0.2}, 320.0},
        {"one component", {3}, {1.0}, 340.0},
        {"a start below the limits", {1, 2}, {0.4, 0.6}, 1.0},
    };
    for (const auto search : {engine::bubble_point_near, engine::dew_point_near}) {
        for (const Row& r : rows) {
            double t = r.t, hl = -1, hv = -1;
            std::vector<double> w(r.z.size(), 1.0 / static_cast<double>(r.z.size()));
            const std::vector<double> w0 = w;
            EXPECT_FALSE(search(static_cast<I>(r.idx.size()), r.idx.data(), r.z.data(), 5e5, opts, t, w.data(), hl, hv))
                << r.what;
            EXPECT_EQ(t, r.t) << r.what;
            EXPECT_EQ(w, w0) << r.what;
        }
    }
}

// A run of temperature flashes of one mixture (each after a two-phase one
// starting from its split) gives each state of FLSH_XFLASH's temperature
// flash to the flash's tolerance, in whatever order the temperatures come:
// into and out of the two-phase region, across it and back, and one-phase
// states on either side; so does a run of another feed that follows it.
TEST_P(FlashConsistency, TemperatureRunGivesEachFlashsState) {
    const I opts[6] = {GetParam(), 0, 0, 0, 0, 0};
    const double p = 5e5, rmiss = engine::kRmiss;
    const Result bub = xflash(hc, z, 3, rmiss, p, 0.0, 0, opts);
    const Result dew = xflash(hc, z, 3, rmiss, p, 1.0, 0, opts);
    ASSERT_EQ(bub.status, 0);
    ASSERT_EQ(dew.status, 0);
    const double lo = bub.t, hi = dew.t, span = hi - lo;
    const double run[] = {lo + 0.5 * span, lo + 0.52 * span, lo + 0.9 * span, lo + 0.1 * span, hi + 5.0,
                          lo + 0.3 * span, lo - 5.0, lo + 0.31 * span, lo + 1e-3, hi - 1e-3};
    // Each state of a run against a cold flash of its feed.
    const auto check = [&](engine::TemperatureFlashes& flashes, const std::vector<double>& feed, double t) {
        const Result cold = xflash(hc, feed, 2, t, p, 0, 0, opts);
        ASSERT_EQ(cold.status, 0) << t;
        std::vector<double> x(feed.size(), -1.0), y(feed.size(), -1.0);
        double vf = -1, hl = 0, hv = 0;
        ASSERT_EQ(flashes.at(t, x.data(), y.data(), vf, hl, hv), 0) << t;
        EXPECT_NEAR(vf, cold.vf, 1e-8) << t;
        EXPECT_NEAR(hl, cold.hl, 1e-2) << t;
        EXPECT_NEAR(hv, cold.hv, 1e-2) << t;
        for (std::size_t i = 0; i < feed.size(); ++i) {
            EXPECT_NEAR(x[i], cold.x[i], 1e-8) << t << " i=" << i;
            EXPECT_NEAR(y[i], cold.y[i], 1e-8) << t << " i=" << i;
        }
    };
    engine::TemperatureFlashes flashes(static_cast<I>(hc.size()), hc.data(), z.data(), p, opts);
    for (const double t : run) check(flashes, z, t);
    // A run whose splits stop at a change of 1e-9 in ln K: each state a
    // success, within the same bounds of the cold flash's.
    engine::TemperatureFlashes loose(static_cast<I>(hc.size()), hc.data(), z.data(), p, opts, 1e-9);
    for (const double t : run) check(loose, z, t);
    // A run of a nearby feed that starts from the last split of the one
    // before (its last flash lies near the dew point), and of a feed whose
    // two-phase region lies elsewhere: each state still the cold flash's.
    std::vector<double> nearby = z, other = z;
    nearby.front() *= 1.05;
    other.front() *= 3.0;
    for (std::vector<double>* feed : {&nearby, &other}) {
        double sum = 0;
        for (double v : *feed) sum += v;
        for (double& v : *feed) v /= sum;
        engine::TemperatureFlashes next(static_cast<I>(hc.size()), hc.data(), feed->data(), p, opts);
        next.follow(flashes);
        for (const double t : {hi - 1e-3, lo + 0.4 * span, hi + 5.0}) check(next, *feed, t);
    }
}

// A run's flash counts as a flash of the service: it takes the test hook's
// forced outcome and leaves its outcome for FLSH_FLSERR; a run of a refused
// mixture, or at a temperature outside the limits, fails.
TEST_F(ThermoFlash, TemperatureRunFailsAsTheFlashDoes) {
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    std::vector<double> x(z.size()), y(z.size());
    double vf = 0, hl = 0, hv = 0;
    engine::TemperatureFlashes flashes(static_cast<I>(hc.size()), hc.data(), z.data(), 5e5, opts);
    engine::force_next_flash_outcome(1);
    EXPECT_EQ(flashes.at(340.0, x.data(), y.data(), vf, hl, hv), 1);
    EXPECT_EQ(engine::last_flash_outcome(), 1);
    engine::force_next_flash_outcome(2);
    EXPECT_EQ(flashes.at(340.0, x.data(), y.data(), vf, hl, hv), 2);
    EXPECT_EQ(flashes.at(340.0, x.data(), y.data(), vf, hl, hv), 0);
    EXPECT_EQ(engine::last_flash_outcome(), 0);
    EXPECT_EQ(flashes.at(1.0, x.data(), y.data(), vf, hl, hv), 1);
    const std::vector<double> empty(z.size(), 0.0);
    engine::TemperatureFlashes refused(static_cast<I>(hc.size()), hc.data(), empty.data(), 5e5, opts);
    EXPECT_EQ(refused.at(340.0, x.data(), y.data(), vf, hl, hv), 1);
    EXPECT_NE(engine::last_flash_message().find("EMPTY"), std::string::npos);
}

class ThermoEquilibrium : public EngineTest {};

// A published equilibrium table of benzene and toluene at 101.325 kPa (the
// textbook table, given to 0.1 K and 0.001 in mole fraction): bubble points and
// vapour compositions. Raoult's law with the databank reproduces it within
// 0.3 K and 0.002; Peng-Robinson within 0.6 K and 0.01. So does the short
// bubble-point search from the row before's bubble point.
TEST_F(ThermoEquilibrium, BenzeneTolueneTable) {
    engine::set_thermo_components({"benzene", "toluene"});
    struct Row { double t, x, y; };
    const Row table[] = {{358.2, 0.780, 0.900}, {363.2, 0.581, 0.777}, {368.2, 0.411, 0.632},
                         {373.2, 0.258, 0.456}, {378.2, 0.130, 0.261}};
    const std::vector<I> idx{1, 2};
    for (I method : {engine::kMethodIdeal, engine::kMethodPengRobinson}) {
        const I opts[6] = {method, 0, 0, 0, 0, 0};
        const double tt = method == engine::kMethodIdeal ? 0.3 : 0.6;
        const double ty = method == engine::kMethodIdeal ? 0.002 : 0.01;
        Result before;
        for (const Row& row : table) {
            const std::vector<double> x{row.x, 1 - row.x};
            const Result r = xflash(idx, x, 3, engine::kRmiss, 101325.0, 0.0, 0, opts);
            ASSERT_EQ(r.status, 0);
            EXPECT_NEAR(r.t, row.t, tt) << "method " << method << " x " << row.x;
            EXPECT_NEAR(r.y[0], row.y, ty) << "method " << method << " x " << row.x;
            if (before.status == 0) {
                double t = before.t, hl = 0, hv = 0;
                std::vector<double> y = before.y;
                ASSERT_TRUE(engine::bubble_point_near(2, idx.data(), x.data(), 101325.0, opts, t, y.data(), hl, hv));
                EXPECT_NEAR(t, row.t, tt) << "short search, method " << method << " x " << row.x;
                EXPECT_NEAR(y[0], row.y, ty) << "short search, method " << method << " x " << row.x;
            }
            before = r;
        }
    }
}

// A bubble point does not depend on where its search starts. Hexane with
// ethanol at 0.66 bar boils at 328.75 K; a search started in the vapour above
// it (400, 500 or 585 K) once reported that the feed had no bubble point at
// all. Just below the point the feed is all liquid, just above it boils.
TEST_F(ThermoEquilibrium, BubblePointIsTheSameFromEveryStart) {
    engine::set_thermo_components({"n-hexane", "ethanol"});
    const std::vector<I> idx{1, 2};
    const std::vector<double> x{0.444, 0.556};
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const double p = 65842.0;
    const Result near = xflash(idx, x, 3, 330.0, p, 0.0, 0, opts);
    ASSERT_EQ(near.status, 0);
    EXPECT_NEAR(near.t, 328.75, 0.01);
    for (const double start : {300.0, 400.0, 450.0, 500.0, 585.0}) {
        const Result r = xflash(idx, x, 3, start, p, 0.0, 0, opts);
        ASSERT_EQ(r.status, 0) << "start " << start;
        EXPECT_NEAR(r.t, near.t, 1e-6) << "start " << start;
        EXPECT_EQ(xflash(idx, x, 2, r.t - 0.01, p, 0, 0, opts).vf, 0.0) << "start " << start;
        EXPECT_GT(xflash(idx, x, 2, r.t + 0.01, p, 0, 0, opts).vf, 0.0) << "start " << start;
    }
}

// A pure component boils at one temperature: an enthalpy between its liquid
// and vapour enthalpies gives that temperature and the vapour fraction.
TEST_F(ThermoEquilibrium, PureComponentBoilsAtOneTemperature) {
    engine::set_thermo_components({"n-pentane"});
    for (I method : {engine::kMethodIdeal, engine::kMethodPengRobinson}) {
        const I opts[6] = {method, 0, 0, 0, 0, 0};
        const Result bub = xflash({1}, {1.0}, 3, engine::kRmiss, 101325.0, 0.0, 0, opts);
        ASSERT_EQ(bub.status, 0);
        EXPECT_NEAR(bub.t, 309.2, method == engine::kMethodIdeal ? 0.1 : 1.0);
        const double h = 0.25 * bub.hv + 0.75 * bub.hl;
        const Result ph = xflash({1}, {1.0}, 1, 280.0, 101325.0, 0, h, opts);
        EXPECT_EQ(ph.status, 0);
        EXPECT_NEAR(ph.t, bub.t, 1e-6);
        EXPECT_NEAR(ph.vf, 0.25, 1e-6);
    }
}

// A rich gas that is all vapour from its dew point (269.16 K at 23.13 bar, by
// a separate flash program with a stability test) upward: the TP flash
// returns that one phase, the dew point is found and the bubble point, which
// does not exist, is reported as missing.
TEST_F(ThermoEquilibrium, RichGasIsOneVapourPhaseAboveItsDewPoint) {
    engine::set_thermo_components({"methane", "ethane", "propane", "n-butane", "n-pentane", "nitrogen", "hydrogen"});
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const std::vector<I> idx{1, 2, 3, 4, 5, 6, 7};
    const std::vector<double> z{0.711, 0.134, 0.048, 0.020, 0.005, 0.038, 0.044};
    const double p = 23.13e5;
    for (const double t : {306.0, 318.0, 330.0, 342.0, 353.0}) {
        const Result r = xflash(idx, z, 2, t, p, 0, 0, opts);
        ASSERT_EQ(r.status, 0) << t;
        EXPECT_EQ(r.vf, 1.0) << t;
        for (std::size_t i = 0; i < z.size(); ++i) EXPECT_NEAR(r.y[i], z[i], 1e-12) << t;
    }
    const Result dew = xflash(idx, z, 3, engine::kRmiss, p, 1.0, 0, opts);
    ASSERT_EQ(dew.status, 0);
    EXPECT_NEAR(dew.t, 269.16, 0.05);
    EXPECT_GT(dew.x[0], 0.0);
    EXPECT_LT(dew.x[0], 0.5);   // the incipient liquid is not the feed
    const Result bub = xflash(idx, z, 3, engine::kRmiss, p, 0.0, 0, opts);
    EXPECT_EQ(bub.status, 1);
    EXPECT_EQ(bub.x[0], -1.0) << "no temperature or composition for a missing bubble point";
    EXPECT_NE(engine::last_flash_message().find("NO BUBBLE POINT"), std::string::npos);
}

// 95 % hydrogen with n-octane at 25 bar is two-phase at every temperature
// below its dew point (the octane condenses, the hydrogen stays a gas): no
// bubble point, while the dew point and the two-phase states are found.
TEST_F(ThermoEquilibrium, HydrogenWithOctaneHasNoBubblePoint) {
    engine::set_thermo_components({"hydrogen", "n-octane"});
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const std::vector<double> z{0.95, 0.05};
    const double p = 25e5;
    EXPECT_EQ(xflash({1, 2}, z, 3, engine::kRmiss, p, 0.0, 0, opts).status, 1);
    EXPECT_EQ(xflash({1, 2}, z, 3, 250.0, p, 0.0, 0, opts).status, 1);
    const Result dew = xflash({1, 2}, z, 3, engine::kRmiss, p, 1.0, 0, opts);
    ASSERT_EQ(dew.status, 0);
    // At the dew point the octane's partial pressure is about its vapour
    // pressure (n-octane boils at 398.8 K at 1 atm, so 1.25 bar lies above).
    EXPECT_GT(dew.t, 398.8);
    EXPECT_LT(dew.t, 460.0);
    for (const double t : {100.0, 200.0, 300.0}) {
        const Result r = xflash({1, 2}, z, 2, t, p, 0, 0, opts);
        ASSERT_EQ(r.status, 0) << t;
        EXPECT_GT(r.vf, 0.949) << t;
        EXPECT_LT(r.vf, 1.0) << t;
        EXPECT_GT(r.x[1], 0.9) << t;   // a liquid of nearly pure octane
    }
}

// A liquid (or vapour) of nearly one component boils (or condenses) next to
// the pure one: with a trace x of the other, the bubble and dew points move
// from the pure boiling point T0 by x dT/dx, where dT/dx follows from
// sum K x = 1 (sum y / K = 1) and the Clausius-Clapeyron slope of the main
// component's vapour pressure, d ln P / dT = dH / (R T0^2): (1 - K) R T0^2 / dH
// at the bubble point and (1 / K - 1) R T0^2 / dH at the dew point, K the
// trace's K-value at infinite dilution (1 / 2.5 for toluene in benzene, 2.35
// for benzene in toluene: the ends of the table above), dH 30.5 MJ/kmol for
// benzene and 33.0 for toluene near their boiling points at 1.2 bar. The
// fractions span the narrow two-phase regions (about 3e-4 K wide at 1e-5)
// whose borders the flash once missed.
TEST_F(ThermoEquilibrium, TraceOfASecondComponentMovesTheBoilingPointByItsDilutionSlope) {
    engine::set_thermo_components({"benzene", "toluene"});
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const double p = 1.2e5, r = 8.314462618;
    struct Case { const char* what; std::size_t main; double vf, k, dh; };
    const Case cases[] = {{"bubble, benzene", 0, 0.0, 1 / 2.5, 30.5e3},
                          {"dew, benzene", 0, 1.0, 1 / 2.5, 30.5e3},
                          {"bubble, toluene", 1, 0.0, 2.35, 33.0e3},
                          {"dew, toluene", 1, 1.0, 2.35, 33.0e3}};
    for (const Case& c : cases) {
        std::vector<double> z(2, 0.0);
        z[c.main] = 1.0;
        const Result pure = xflash({1, 2}, z, 3, engine::kRmiss, p, c.vf, 0, opts);
        ASSERT_EQ(pure.status, 0) << c.what;
        const double t0 = pure.t;
        const double slope = (c.vf == 0.0 ? 1.0 - c.k : 1.0 / c.k - 1.0) * r * t0 * t0 / c.dh;
        for (const double trace : {3e-6, 1e-5, 2e-5, 6e-5}) {
            z[c.main] = 1.0 - trace;
            z[1 - c.main] = trace;
            const Result f = xflash({1, 2}, z, 3, engine::kRmiss, p, c.vf, 0, opts);
            ASSERT_EQ(f.status, 0) << c.what << " trace " << trace;
            EXPECT_NEAR((f.t - t0) / trace, slope, 0.15 * std::fabs(slope)) << c.what << " trace " << trace;
            // The incipient phase holds the trace at its K-value (or its inverse).
            const double incipient = c.vf == 0.0 ? f.y[1 - c.main] : f.x[1 - c.main];
            const double ratio = c.vf == 0.0 ? c.k : 1.0 / c.k;
            EXPECT_NEAR(incipient / trace, ratio, 0.2 * ratio) << c.what << " trace " << trace;
        }
    }
}

TEST_F(ThermoFlash, WorksOnASubsetAndSelfStartsTheSameWay) {
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const std::vector<I> sub{2, 4};
    const std::vector<double> zs{0.6, 0.4};
    const Result a = xflash(sub, zs, 3, engine::kRmiss, 2e5, 0.3, 0, opts);
    const Result b = xflash(sub, zs, 3, 380.0, 2e5, 0.3, 0, opts);
    ASSERT_EQ(a.status, 0);
    EXPECT_NEAR(a.t, b.t, 1e-8);
    EXPECT_GT(a.y[0], a.x[0]);   // butane goes to the vapour
}

TEST_F(ThermoFlash, WorkAreasInTheFlashWorkSpaceStartAtItsFirstWord) {
    // The flash work space is words W + 1 on of the data area, W = DMS_STWKWK(1):
    // an area there must lie inside it and carry the lengths (n + 8)^2 and 11 n + 36.
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const I w = DMS_STWKWK.flash_real_work;
    ASSERT_GT(w, 0);
    struct Case {
        const char* what;
        I first_word, square;
        I status;
    };
    const I n = static_cast<I>(hc.size());
    const Case cases[] = {
        {"from word W + 1", w + 1, -1, 0},
        {"from word W, one below the space", w, -1, 1},
        {"a square area of the wrong length", w + 1, (n + 8) * (n + 8) - 1, 1},
    };
    for (const Case& c : cases) {
        const Result r = xflash(hc, z, 2, 340.0, 2e5, 0, 0, opts, 0, 0, &DMS_PLEX[c.first_word - 1], c.square);
        EXPECT_EQ(r.status, c.status) << c.what;
    }
}

// Water with hydrocarbons: a free-water liquid forms below the water dew
// point and vanishes above it; without the switch water stays in the phases of
// the method.
TEST_F(ThermoFlash, FreeWaterAppearsAndDisappears) {
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, engine::kMethodIdeal, 0};
    const std::vector<I> idx{1, 3, 4, 5};
    const std::vector<double> zw{0.2, 0.3, 0.3, 0.2};
    const double p = 3e5;
    const Result cold = xflash(idx, zw, 2, 330.0, p, 0, 0, opts, 5, 1);
    ASSERT_EQ(cold.status, 0);
    EXPECT_GT(cold.fwl, 0.9);                              // nearly all the liquid's water is free
    EXPECT_NEAR(cold.y[3] * p, 17.2e3, 0.4e3);              // vapour water at water's vapour pressure (330 K)
    expect_mass_balance(cold, zw, "three phases");
    const Result hot = xflash(idx, zw, 2, 450.0, p, 0, 0, opts, 5, 1);
    ASSERT_EQ(hot.status, 0);
    EXPECT_EQ(hot.fwl, 0.0);
    expect_mass_balance(hot, zw, "above the water dew point");
    // The water dew point lies between; the bubble point with free water is
    // below that of the hydrocarbons alone.
    const Result dew = xflash(idx, zw, 3, engine::kRmiss, p, 1.0, 0, opts, 5, 1);
    ASSERT_EQ(dew.status, 0);
    EXPECT_GT(dew.t, 330.0);
    EXPECT_LT(dew.t, 450.0);
    const Result bub = xflash(idx, zw, 3, engine::kRmiss, p, 0.0, 0, opts, 5, 1);
    const std::vector<double> dry{0.25, 0.375, 0.375};
    const Result bub_dry = xflash({1, 3, 4}, dry, 3, engine::kRmiss, p, 0.0, 0, opts);
    ASSERT_EQ(bub.status, 0);
    EXPECT_LT(bub.t, bub_dry.t);
    EXPECT_GT(bub.fwl, 0.9);
    // The same feed without the free-water switch.
    const Result off = xflash(idx, zw, 2, 330.0, p, 0, 0, opts, 5, 0);
    EXPECT_EQ(off.fwl, 0.0);
    // An enthalpy flash of the three-phase state returns its temperature.
    const double h = cold.vf * cold.hv + (1 - cold.vf) * cold.hl;
    const Result ph = xflash(idx, zw, 1, 300.0, p, 0, h, opts, 5, 1);
    EXPECT_NEAR(ph.t, 330.0, 1e-6);
}

TEST_F(ThermoFlash, HookMakesTheNextFlashFailOrWarnWithMessages) {
    const I opts[6] = {};
    engine::force_next_flash_outcome(1);
    Result r = xflash(hc, z, 2, 340.0, 5e5, 0, 0, opts);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(FLSH_FLSTAT(0, r.status), 1);
    EXPECT_EQ(r.x[0], -1.0) << "a failed flash writes no results";
    // The caller's text and the flash's diagnosis through the message chain.
    const std::string text = "PROFILE INITIALIZATION FAILED DUE TO FLASH FAILURES.";
    std::vector<Word> words(1 + (text.size() + 3) / 4);
    words[0].i = static_cast<I>(text.size());
    for (std::size_t c = 0; c < text.size(); c += 4) words[1 + c / 4].t = TextWord::of(text.substr(c, 4));
    double work = 0;
    FLSH_FLSMSG(0, words.data(), &work);
    UU_MFRAC6.diagnostic_level = 4;
    const TextPair name = TextPair::of("XYMF2");
    FLSH_FLSERR(name.w, 1, 3, UU_MFRAC6);
    ASSERT_EQ(engine::messages().size(), 1u);
    const engine::Message& m = engine::messages()[0];
    EXPECT_EQ(m.routine, "XYMF2   ");
    EXPECT_EQ(m.severity, 1);
    EXPECT_EQ(m.number, 3);
    ASSERT_EQ(m.lines.size(), 2u);
    EXPECT_EQ(m.lines[0], "      " + text);
    EXPECT_EQ(m.lines[1], "      FLASH FAILURE FORCED BY THE TEST HOOK");
    // The hook acts once; a warning still gives results.
    EXPECT_EQ(xflash(hc, z, 2, 340.0, 5e5, 0, 0, opts).status, 0);
    engine::force_next_flash_outcome(3);
    r = xflash(hc, z, 2, 340.0, 5e5, 0, 0, opts);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(FLSH_FLSTAT(0, r.status), 3);
    EXPECT_GT(r.x[0], 0.0);
    FLSH_FLSERR(name.w, 3, 2, UU_MFRAC6);
    EXPECT_EQ(engine::messages().back().severity, 3);
    EXPECT_EQ(engine::messages().back().lines.size(), 1u);   // no caller text this time
}

TEST_F(ThermoFlash, BadInputFailsWithAMessage) {
    const I opts[6] = {};
    const I bad_method[6] = {9, 0, 0, 0, 0, 0};
    struct Case { const char* what; Result r; };
    const Case cases[] = {
        {"unknown type", xflash(hc, z, 4, 340.0, 5e5, 0, 0, opts)},
        {"temperature missing", xflash(hc, z, 2, engine::kRmiss, 5e5, 0, 0, opts)},
        {"vapour fraction above 1", xflash(hc, z, 3, 340.0, 5e5, 1.5, 0, opts)},
        {"enthalpy missing", xflash(hc, z, 1, 340.0, 5e5, 0, engine::kRmiss, opts)},
        {"negative fraction", xflash({1, 2}, {1.2, -0.2}, 2, 340.0, 5e5, 0, 0, opts)},
        {"component out of range", xflash({1, 7}, {0.5, 0.5}, 2, 340.0, 5e5, 0, 0, opts)},
        {"no pressure", xflash(hc, z, 2, 340.0, 0.0, 0, 0, opts)},
        {"unknown method", xflash(hc, z, 2, 340.0, 5e5, 0, 0, bad_method)},
        {"free-water switch", xflash(hc, z, 2, 340.0, 5e5, 0, 0, opts, 5, 7)},
        {"no solution in the limits", xflash(hc, z, 1, 340.0, 5e5, 0, 1e12, opts)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.r.status, 1) << c.what;
        EXPECT_EQ(c.r.x[0], -1.0) << c.what;
    }
    EXPECT_FALSE(engine::last_flash_message().empty());
    EXPECT_EQ(FLSH_FLSTAT(0, -5), 1);
}

TEST_F(ThermoFlash, StreamFlashPutsItsTemperatureInTheResultSlot) {
    const I opts[6] = {engine::kMethodPengRobinson, 0, 0, 0, 0, 0};
    const Result tp = xflash(hc, z, 2, 345.0, 5e5, 0, 0, opts);
    const double h = tp.vf * tp.hv + (1 - tp.vf) * tp.hl;
    const I ncomp = component_count();
    std::vector<double> svec(static_cast<std::size_t>(ncomp + 9), 0.0);
    for (std::size_t i = 0; i < hc.size(); ++i) svec[static_cast<std::size_t>(hc[i] - 1)] = z[i];
    const double mw = PPUTL_AVEMW(static_cast<I>(hc.size()), hc.data(), z.data());
    svec[static_cast<std::size_t>(ncomp)] = 1.0;
    svec[static_cast<std::size_t>(ncomp + 3)] = h / mw;
    double vf = -1;
    I status = -1;
    const I one = 1, two = 2, k = 1;
    double work[4] = {};
    FLSH_FLASH(svec.data(), one, one, one, opts, one, one, k, one, one, 5e5, 0.0, 330.0, &UU_MFRAC6,
               one, vf, two, work, work, status);
    EXPECT_EQ(status, 0);
    EXPECT_NEAR(DMS_STWKWK.temperature, 345.0, 1e-6);
    EXPECT_NEAR(DMS_STWKWK.vapour_fraction, tp.vf, 1e-8);
    EXPECT_NEAR(vf, tp.vf, 1e-8);
}

}  // namespace
}  // namespace ducol

// The component balances of the inside loop: conservation against a dense
// solve of the balances as written, the connection list, the zero pivot of
// the bordered system, the refusal of unusable stripping factors, the debug
// dump and the free-water decisions.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "blocks/driver.h"
#include "engine/engine.h"
#include "blocks/inside.h"
#include "inside/component_balance.h"
#include "blocks/models.h"
#include "services/tpsr.h"
#include "services/uu.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kR = engine::kRmiss;

// An item of the stage-attachment table: kind, the stage it enters, the
// stage it is drawn from and its quantity (the share of the draw stage's
// liquid or vapour for kinds 3 and 4).
struct Item {
    I kind, enters, from;
    double quantity;
};

// Every argument of CMBMFR for a column of nstg stages and nc components.
struct Column {
    I nstg, nc, nsec, natt;
    std::vector<I> nss;
    std::vector<double> s, alpha, rl, rv, fi, fatt, t, tref, fwd;
    std::vector<Logical> kwl, kwv, nofeed;
    std::vector<Item> items;
    std::vector<I> iwd;
    I mode = 0;

    // Outputs and scratch.
    std::vector<double> v, l, li, vi, x, y, kb, rw, wd, xwd;
    std::vector<double> upper, diag, rhs, lower, border, super, sweep;
    std::vector<I> ncnt[4], ptr, list, map, icon;
    I ncon = 0;

    Column(I stages, I comps, std::vector<I> sections)
        : nstg(stages), nc(comps), nsec(static_cast<I>(sections.size())), natt(0),
          nss(std::move(sections)), s(stages, 1.0), alpha(stages * comps, 1.0), rl(stages, 1.0),
          rv(stages, 1.0), t(stages, 350.0), tref(stages, 350.0), fwd(4, 1.0),
          kwl(stages, kFalse), kwv(stages, kFalse), nofeed(stages, kTrue), iwd(stages, 0) {}

    double& a(I j, I k) { return alpha[(k - 1) * nstg + j - 1]; }
    double li_(I j, I k) const { return li[(k - 1) * nstg + j - 1]; }
    double vi_(I j, I k) const { return vi[(k - 1) * nstg + j - 1]; }
    void feed(I j, std::vector<double> f) {
        nofeed[j - 1] = kFalse;
        fi.clear();
        feeds.push_back({j, std::move(f)});
        for (I jj = 1; jj <= nstg; ++jj)
            for (auto& fd : feeds)
                if (fd.first == jj) fi.insert(fi.end(), fd.second.begin(), fd.second.end());
    }
    std::vector<std::pair<I, std::vector<double>>> feeds;

    // Lays the items out in the table: kind by kind, stage by stage.
    void layout() {
        natt = static_cast<I>(items.size());
        const I n1 = std::max<I>(natt, 1);
        for (auto& c : ncnt) c.assign(nstg, 0);
        ptr.assign(4 * nstg, 1);
        list.assign(4 * n1, 0);
        map.assign(n1, 0);
        fatt.assign(n1, 0.0);
        for (I k = 1; k <= 4; ++k) {
            I pos = 1;
            for (I j = 1; j <= nstg; ++j) {
                ptr[(k - 1) * nstg + j - 1] = pos;
                for (I p = 1; p <= natt; ++p) {
                    const Item& it = items[p - 1];
                    if (it.kind != k || it.enters != j) continue;
                    list[(k - 1) * n1 + pos - 1] = p;
                    ++ncnt[k - 1][j - 1];
                    ++pos;
                }
            }
        }
        for (I p = 1; p <= natt; ++p) {
            map[p - 1] = items[p - 1].from;
            fatt[p - 1] = items[p - 1].quantity;
        }
        icon.assign(n1, 0);
        v.assign(nstg, 0.0);
        l.assign(nstg, -5.0);
        kb.assign(nstg, 1.0);
        rw.assign(nstg, 1.0);
        wd.assign(4, 0.0);
        xwd.assign(nc * 4, 0.0);
        for (auto* m : {&li, &vi, &x, &y, &upper, &diag, &rhs, &lower, &super})
            m->assign(nstg * nc, 0.0);
        border.assign(nstg * n1 * nc, 0.0);
        sweep.assign(nstg, 0.0);
    }

    void run() {
        const double* none = nullptr;
        CMBMFR(natt, fi.empty() ? none : fi.data(), nofeed.data(), ncnt[0].data(), ncnt[1].data(),
               ncnt[2].data(), ncnt[3].data(), kwl.data(), kwv.data(), nss.data(), alpha.data(),
               v.data(), none, none, rl.data(), rv.data(), nc, nstg, nsec, ncon, nullptr, s.data(),
               nullptr, li.data(), vi.data(), x.data(), y.data(), icon.data(), upper.data(),
               diag.data(), rhs.data(), lower.data(), border.data(), super.data(), nullptr,
               sweep.data(), kb.data(), none, none, tref.data(), nullptr, nullptr, t.data(),
               nullptr, none, none, none, none, nullptr, nullptr, nullptr, nullptr, nullptr,
               nullptr, nullptr, nullptr, nullptr, map.data(), list.data(), ptr.data(), nullptr,
               nullptr, nullptr, l.data(), fatt.data(), rw.data(), iwd.data(), fwd.data(),
               wd.data(), xwd.data(), mode, nullptr, nullptr, nullptr);
    }

    // The going-on factor of the water's liquid on a water-draw stage.
    double factor(I j, I k, I water) const {
        return k == water && iwd[j - 1] > 0 ? fwd[iwd[j - 1] - 1] : 1.0;
    }

    // The balance of component k as written, solved densely: e(j) v(j) +
    // v(j)/s(j) - RL'(j-1) v(j-1)/s(j-1) - RV(j+1) v(j+1) + sum c(P) v(MAP(P)) = f(j).
    Eigen::VectorXd dense_solution(I k, double e1, I water) {
        Eigen::MatrixXd m = Eigen::MatrixXd::Zero(nstg, nstg);
        Eigen::VectorXd f = Eigen::VectorXd::Zero(nstg);
        const auto sk = [&](I j) { return s[j - 1] * a(j, k); };
        I first = 1;
        for (I n : nss) {
            const I last = first + n - 1;
            for (I j = first; j <= last; ++j) {
                m(j - 1, j - 1) = (j == 1 ? e1 : 1.0) + 1.0 / sk(j);
                if (j > first) m(j - 1, j - 2) -= rl[j - 2] * factor(j - 1, k, water) / sk(j - 1);
                if (j < last) m(j - 1, j) -= rv[j];
            }
            first = last + 1;
        }
        for (const Item& it : items) {
            const I mm = it.from;
            double c = 0.0;
            switch (it.kind) {
            case 1: c = -rl[mm - 1] * factor(mm, k, water) / sk(mm); break;
            case 2: c = -rv[mm - 1]; break;
            case 3: c = -it.quantity / sk(mm) * factor(mm, k, water); break;
            default: c = -it.quantity; break;
            }
            m(it.enters - 1, mm - 1) += c;
        }
        for (auto& fd : feeds) f(fd.first - 1) = fd.second[k - 1];
        return m.partialPivLu().solve(f);
    }
};

class ComponentBalances : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        DU_MFRAC7.top_vapour_fraction_spec = 1.0;   // the vapour of stage 1 is a product
        DU_MFRAC5.rebuild_connections = kTrue;
    }
};

// Six stages: a main column (stages 1-4) and a side stripper (5-6). Stage 2
// sends a share of its liquid draw to the stripper, whose top vapour returns
// to stage 2; stage 3 pumps a share of its liquid draw around to stage 1;
// stage 4 has a vapour side draw. Feeds enter stages 2 and 6.
Column side_draw_and_pumparound() {
    Column c(6, 3, {4, 2});
    c.s = {1.3, 0.9, 1.1, 0.7, 1.5, 0.8};
    const double base[3] = {2.0, 1.0, 0.4};
    for (I j = 1; j <= 6; ++j)
        for (I k = 1; k <= 3; ++k) c.a(j, k) = base[k - 1] * (1.0 + 0.05 * j);
    c.rl = {0.6, 0.7, 0.5, 1, 1, 1};
    c.rv = {1, 1, 1, 0.8, 1, 1};
    c.kwl = {kTrue, kTrue, kTrue, kFalse, kFalse, kFalse};
    c.kwv = {kFalse, kFalse, kFalse, kTrue, kFalse, kFalse};
    c.feed(2, {30, 40, 30});
    c.feed(6, {5, 10, 20});
    c.items = {{3, 5, 2, 0.2}, {3, 1, 3, 0.4}, {2, 2, 5, 0.0}};
    return c;
}

TEST_F(ComponentBalances, FlowsSatisfyEveryStageBalanceAndTheOverallBalance) {
    struct Case {
        const char* what;
        bool water_draw;
    };
    for (const Case& cs : {Case{"side draw and pumparound", false},
                           Case{"with a water draw on stage 3 (profile formulation)", true}}) {
        Column c = side_draw_and_pumparound();
        const I water = cs.water_draw ? 3 : 0;
        if (cs.water_draw) {
            DU_MFRC13.profile_formulation = kTrue;
            DU_MFRC14.free_water_position = 3;
            c.iwd[2] = 1;
            c.fwd[0] = 0.6;
        }
        c.layout();
        c.run();
        ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0) << cs.what;
        for (I k = 1; k <= c.nc; ++k) {
            const Eigen::VectorXd v = c.dense_solution(k, 1.0, water);
            double scale = 0.0, feeds = 0.0;
            for (I j = 1; j <= c.nstg; ++j) scale = std::max(scale, std::fabs(v(j - 1)));
            for (I j = 1; j <= c.nstg; ++j)
                EXPECT_NEAR(c.vi_(j, k), v(j - 1), 1e-10 * scale)
                    << cs.what << ", component " << k << ", stage " << j;
            for (auto& fd : c.feeds) feeds += fd.second[k - 1];

            // What leaves the column: the top vapour, the liquid draws less the
            // items they feed, the water decanted, the bottoms of both
            // sections, the vapour draw and nothing of the stripper's top
            // vapour, which returns whole.
            const auto lq = [&](I j) { return c.li_(j, k); };
            const auto fw = [&](I j) { return c.factor(j, k, water); };
            const double products =
                c.vi_(1, k) + (1 - c.rl[0]) * lq(1) + ((1 - c.rl[1]) - 0.2) * lq(2) +
                ((1 - c.rl[2]) - 0.4) * fw(3) * lq(3) + (1 - fw(3)) * lq(3) + lq(4) +
                (1 - c.rv[3]) * c.vi_(4, k) + lq(6);
            EXPECT_NEAR(products, feeds, 1e-10 * feeds) << cs.what << ", component " << k;
        }
        // Totals and mole fractions follow from the component flows.
        for (I j = 1; j <= c.nstg; ++j) {
            double lj = 0, vj = 0;
            for (I k = 1; k <= c.nc; ++k) lj += c.li_(j, k), vj += c.vi_(j, k);
            EXPECT_NEAR(c.l[j - 1], lj, 1e-12 * lj);
            EXPECT_NEAR(c.v[j - 1], vj, 1e-12 * vj);
            EXPECT_NEAR(c.x[j - 1], c.li_(j, 1) / lj, 1e-14);
        }
        if (cs.water_draw) {
            const double wd = (1 - 0.6) * c.li_(3, 3);
            EXPECT_NEAR(c.wd[0], wd, 1e-12 * wd);
            EXPECT_NEAR(c.rw[2], (c.l[2] - wd) / c.l[2], 1e-14);
            double sum = 0;
            for (I k = 1; k <= 3; ++k) sum += c.xwd[k - 1];
            EXPECT_NEAR(sum, 1.0, 1e-14) << "the remaining liquid's composition";
        }
    }
}

TEST_F(ComponentBalances, KindOneItemFromAWaterDrawStageCarriesOnlyTheWaterThatGoesOn) {
    // Two shells: stages 1-3 and 4-5. The liquid that goes on from stage 3,
    // a water-draw stage, is carried by a kind-1 item to the head of the
    // second shell (stage 4), whose vapour returns whole to stage 3. Of the
    // water in the stage-3 liquid the draw decants 1 - FWD; the rest is split
    // by RL(3) between the side draw and the item, so the item carries
    // RL(3) FWD of it. Carrying RL(3) of all of it would count the decanted
    // water twice.
    DU_MFRC13.profile_formulation = kTrue;
    DU_MFRC14.free_water_position = 3;
    const I water = 3;
    Column c(5, 3, {3, 2});
    c.s = {1.3, 0.9, 1.1, 0.8, 1.4};
    const double base[3] = {2.0, 1.0, 0.3};
    for (I j = 1; j <= 5; ++j)
        for (I k = 1; k <= 3; ++k) c.a(j, k) = base[k - 1] * (1.0 + 0.04 * j);
    c.rl = {0.5, 1, 0.7, 1, 1};
    c.kwl = {kTrue, kFalse, kTrue, kFalse, kFalse};
    c.iwd[2] = 1;
    c.fwd[0] = 0.6;
    c.feed(2, {30, 40, 30});
    c.items = {{1, 4, 3, 0.0}, {2, 3, 4, 0.0}};
    c.layout();
    c.run();
    ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0);
    for (I k = 1; k <= c.nc; ++k) {
        const double feed = c.feeds[0].second[k - 1];
        const auto lq = [&](I j) { return c.li_(j, k); };
        const double fw = c.factor(3, k, water);
        // Stage 4 receives the going-on part of the stage-3 liquid.
        EXPECT_NEAR(lq(4) + c.vi_(4, k), c.rl[2] * fw * lq(3) + c.vi_(5, k), 1e-10 * feed)
            << "stage 4, component " << k;
        // Top vapour, stage-1 liquid product, stage-3 side draw and decanted
        // water, bottoms of the second shell.
        const double products = c.vi_(1, k) + (1 - c.rl[0]) * lq(1) +
                                (1 - c.rl[2]) * fw * lq(3) + (1 - fw) * lq(3) + lq(5);
        EXPECT_NEAR(products, feed, 1e-10 * feed) << "component " << k;
    }
    EXPECT_NEAR(c.wd[0], 0.4 * c.li_(3, water), 1e-12 * c.li_(3, water));
    EXPECT_GT(c.wd[0], 1.0) << "the draw decants water";
}

TEST_F(ComponentBalances, UnusableStrippingFactorsAreRefused) {
    // A zero, negative or NaN stage stripping factor would turn the flows
    // into NaNs: the call is refused with a message and leaves every output
    // as it came.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        I stage;
        double s;
    };
    const Case cases[] = {{"S(1) = 0", 1, 0.0},
                          {"S(j) < 0 mid-column", 3, -1.1},
                          {"S(j) not a number", 5, nan}};
    for (const Case& cs : cases) {
        SetUp();
        DU_MFRC13.profile_formulation = kTrue;
        DU_MFRC14.free_water_position = 3;
        Column c = side_draw_and_pumparound();
        c.iwd[2] = 1;
        c.fwd[0] = 0.6;
        c.layout();
        c.s[cs.stage - 1] = cs.s;
        const double sentinel = -7.0;
        for (auto* out : {&c.li, &c.vi, &c.x, &c.y, &c.kb, &c.l, &c.v, &c.rw, &c.wd, &c.xwd})
            std::fill(out->begin(), out->end(), sentinel);
        c.run();
        EXPECT_EQ(UU_MFRAC6.balance_not_converged, 1) << cs.what;
        ASSERT_EQ(engine::messages().size(), 1u) << cs.what;
        const engine::Message& m = engine::messages()[0];
        EXPECT_EQ(m.routine, "CMBMFR  ") << cs.what;
        EXPECT_EQ(m.severity, 2) << cs.what << ": an input error";
        EXPECT_EQ(m.lines, (std::vector<std::string>{
                               " THE STRIPPING FACTOR OF STAGE " + std::to_string(cs.stage) +
                                   " IS NOT A POSITIVE NUMBER:",
                               " THE COMPONENT BALANCES ARE NOT SOLVED."}))
            << cs.what;
        for (auto* out : {&c.li, &c.vi, &c.x, &c.y, &c.kb, &c.l, &c.v, &c.rw, &c.wd, &c.xwd})
            for (double e : *out) EXPECT_EQ(e, sentinel) << cs.what;
        const Mfrc12Block& w = DU_MFRC12;
        for (double e : {w.returned_free_water, w.decanted_free_water, w.dissolved_water,
                         w.dissolved_water_difference, w.returned_excess_water,
                         DU_MFRAC7.top_liquid_flow})
            EXPECT_TRUE(std::isfinite(e)) << cs.what;
        TearDown();
    }
}

TEST_F(ComponentBalances, DumpsTheCompositionsAndFlowsFromPrintLevelTen) {
    // Two stages, s = S ALPHA: component 1 (ALPHA 2) as in the hand case
    // below, v = (2.5, 3.75), l = (1.25, 7.5); component 2 (ALPHA 4, s = (4,
    // 1), feed 9 to stage 2): v1 + v1/4 - v2 = 0, 2 v2 - v1/4 = 9 -> v1 = 4,
    // v2 = 5, l = (1, 5). Totals L = (2.25, 12.5), V = (6.5, 8.75), so
    // X(1, .) = (0.55556, 0.44444), X(2, .) = (0.6, 0.4), Y(1, .) = (0.38462,
    // 0.61538), Y(2, .) = (0.42857, 0.57143). Each matrix prints with the
    // stages down and the components across.
    const std::string dump = R"(
 CMBMFR       X                 5 LINES

         1            2
  1 0.55556      0.44444    
  2 0.60000      0.40000    

 CMBMFR       Y                 5 LINES

         1            2
  1 0.38462      0.61538    
  2 0.42857      0.57143    

 CMBMFR       LI                5 LINES

         1            2
  1  1.2500       1.0000    
  2  7.5000       5.0000    

 CMBMFR       VI                5 LINES

         1            2
  1  2.5000       4.0000    
  2  3.7500       5.0000    
)";
    for (I level : {9, 10}) {
        SetUp();
        TPSR_MFRAC4.component_balances = level;
        Column c(2, 2, {2});
        c.s = {1.0, 0.25};
        c.alpha = {2.0, 2.0, 4.0, 4.0};
        c.feed(2, {10.0, 9.0});
        c.layout();
        c.run();
        ASSERT_NEAR(c.vi_(1, 2), 4.0, 1e-13);
        EXPECT_EQ(joined(diagnostic_lines()), level < 10 ? std::string() : dump) << level;
        TearDown();
    }
}

TEST_F(ComponentBalances, TwoStagesOneComponentByHand) {
    // s = S ALPHA = (2, 0.5); feed 10 to stage 2.
    //   vapour product: v1 + v1/2 - v2 = 0, v2 + 2 v2 - v1/2 = 10
    //     -> v1 = 10 / (1.5 * 3 - 0.5) = 2.5, v2 = 3.75, l = (1.25, 7.5)
    //   no vapour product: v1/2 - v2 = 0, 3 v2 - v1/2 = 10 -> v2 = 5, v1 = 10, l = (5, 10)
    struct Case {
        const char* what;
        double top_spec;
        double v1, v2, l1, l2;
    };
    const Case cases[] = {
        {"vapour top product", 1.0, 2.5, 3.75, 1.25, 7.5},
        {"no vapour product: the top switch is 0", 0.0, 10.0, 5.0, 5.0, 10.0},
    };
    for (const Case& cs : cases) {
        DU_MFRAC7.top_vapour_fraction_spec = cs.top_spec;
        Column c(2, 1, {2});
        c.s = {1.0, 0.25};
        c.alpha = {2.0, 2.0};
        c.feed(2, {10.0});
        c.layout();
        c.run();
        EXPECT_NEAR(c.v[0], cs.v1, 1e-13) << cs.what;
        EXPECT_NEAR(c.v[1], cs.v2, 1e-13) << cs.what;
        EXPECT_NEAR(c.l[0], cs.l1, 1e-13) << cs.what;
        EXPECT_NEAR(c.l[1], cs.l2, 1e-13) << cs.what;
        EXPECT_DOUBLE_EQ(c.kb[0], 0.5) << cs.what << ": sum (VI / ALPHA) / V";
        EXPECT_DOUBLE_EQ(c.x[0], 1.0);
        EXPECT_EQ(c.ncon, 0);
    }
}

TEST_F(ComponentBalances, ConnectionListIsRebuiltOnRequest) {
    Column c = side_draw_and_pumparound();
    c.items.push_back({3, 4, 3, 0.05});   // a second item drawn from stage 3
    c.layout();
    c.run();
    ASSERT_EQ(c.ncon, 3);
    EXPECT_EQ(c.icon[0], 2);
    EXPECT_EQ(c.icon[1], 3);
    EXPECT_EQ(c.icon[2], 5);
    EXPECT_FALSE(DU_MFRAC5.rebuild_connections) << "the request is cleared";
    const std::vector<double> vi = c.vi;

    // Without a request a usable list is kept, even with a stage that no
    // item is drawn from; the flows do not change.
    c.icon = {1, 2, 3, 5};
    c.ncon = 4;
    c.run();
    EXPECT_EQ(c.ncon, 4);
    EXPECT_EQ(c.icon[0], 1);
    for (std::size_t e = 0; e < vi.size(); ++e) EXPECT_NEAR(c.vi[e], vi[e], 1e-12 * (1 + vi[e]));

    // A kept list that misses a draw stage cannot serve the items: it is rebuilt.
    c.icon = {2, 5, 0, 0};
    c.ncon = 2;
    c.run();
    EXPECT_EQ(c.ncon, 3);
    EXPECT_EQ(c.icon[1], 3);
    for (std::size_t e = 0; e < vi.size(); ++e) EXPECT_NEAR(c.vi[e], vi[e], 1e-12 * (1 + vi[e]));
}

TEST_F(ComponentBalances, ZeroPivotRaisesTheBalanceFlagAndStops) {
    // Two one-stage sections that exchange their vapours: with s = 1 and the
    // vapour fractions 2 the bordered system is [[1, -1], [-1, 1]], singular
    // in exact arithmetic.
    Column c(2, 1, {1, 1});
    c.rv = {2.0, 2.0};
    c.feed(1, {1.0});
    c.items = {{2, 1, 2, 0.0}, {2, 2, 1, 0.0}};
    c.layout();
    c.v[0] = 42.0;
    c.run();
    EXPECT_EQ(DU_ROWERR.status, -1);
    EXPECT_EQ(UU_MFRAC6.balance_not_converged, 1);
    EXPECT_EQ(c.v[0], 42.0) << "V(1) gets its entry value back";
    EXPECT_EQ(c.l[0], -5.0) << "no totals are formed from the stale flows";
}

TEST_F(ComponentBalances, ComponentWithZeroKValueLeavesWhollyInTheLiquid) {
    // The side-draw column with a fourth component whose K-value is 0 on some
    // stages: on those it carries no vapour, every stage still balances, and
    // the other components come out exactly as beside a volatile fourth one.
    const auto column = [](const std::vector<I>& zero_stages) {
        const Column three = side_draw_and_pumparound();
        Column c(6, 4, {4, 2});
        c.s = three.s;
        c.rl = three.rl;
        c.rv = three.rv;
        c.kwl = three.kwl;
        c.kwv = three.kwv;
        c.items = three.items;
        for (I j = 1; j <= 6; ++j) {
            for (I k = 1; k <= 3; ++k) c.a(j, k) = three.alpha[(k - 1) * 6 + j - 1];
            c.a(j, 4) = 0.3;
        }
        for (I j : zero_stages) c.a(j, 4) = 0.0;
        c.feed(2, {30, 40, 30, 12});
        c.feed(6, {5, 10, 20, 7});
        c.layout();
        c.run();
        return c;
    };
    const Column reference = column({});
    struct Case {
        const char* what;
        std::vector<I> zero_stages;
    };
    for (const Case& cs : {Case{"every stage", {1, 2, 3, 4, 5, 6}},
                           Case{"stage 3, whose liquid is pumped around", {3}},
                           Case{"stage 5, whose vapour returns to stage 2", {5}}}) {
        Column c = column(cs.zero_stages);
        ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0) << cs.what;
        for (const auto* out : {&c.li, &c.vi, &c.x, &c.y, &c.l, &c.v, &c.kb})
            for (double value : *out) ASSERT_TRUE(std::isfinite(value)) << cs.what;
        for (I j : cs.zero_stages) EXPECT_EQ(c.vi_(j, 4), 0.0) << cs.what << ", stage " << j;

        for (I k = 1; k <= c.nc; ++k) {
            const auto lq = [&](I j) { return c.li_(j, k); };
            const auto vp = [&](I j) { return c.vi_(j, k); };
            double feeds = 0.0;
            for (auto& fd : c.feeds) feeds += fd.second[k - 1];

            // Every stage: what leaves it equals what enters it.
            std::vector<double> in(c.nstg + 1, 0.0);
            for (auto& fd : c.feeds) in[fd.first] += fd.second[k - 1];
            I first = 1;
            for (I n : c.nss) {
                for (I j = first; j < first + n; ++j) {
                    if (j > first) in[j] += c.rl[j - 2] * lq(j - 1);
                    if (j < first + n - 1) in[j] += c.rv[j] * vp(j + 1);
                }
                first += n;
            }
            for (const Item& it : c.items) {
                const I m = it.from;
                in[it.enters] += it.kind == 1   ? c.rl[m - 1] * lq(m)
                                 : it.kind == 2 ? c.rv[m - 1] * vp(m)
                                 : it.kind == 3 ? it.quantity * lq(m)
                                                : it.quantity * vp(m);
            }
            for (I j = 1; j <= c.nstg; ++j)
                EXPECT_NEAR(lq(j) + vp(j), in[j], 1e-10 * feeds)
                    << cs.what << ", component " << k << ", stage " << j;

            const double products = vp(1) + (1 - c.rl[0]) * lq(1) + ((1 - c.rl[1]) - 0.2) * lq(2) +
                                    ((1 - c.rl[2]) - 0.4) * lq(3) + lq(4) +
                                    (1 - c.rv[3]) * vp(4) + lq(6);
            EXPECT_NEAR(products, feeds, 1e-10 * feeds) << cs.what << ", component " << k;

            if (k == 4) continue;
            for (I j = 1; j <= c.nstg; ++j) {
                EXPECT_EQ(lq(j), reference.li_(j, k)) << cs.what << ", component " << k;
                EXPECT_EQ(vp(j), reference.vi_(j, k)) << cs.what << ", component " << k;
            }
        }
    }
}

// The balances of each Jacobian column of a stripping factor, solved from the
// factors the base pass held, against a full pass at the same factors: every
// flow, total, fraction and base K-value equal to round-off, on every stage
// (section ends, draw stages, a stage whose component is floored), each from
// the rank-one solve.
void expect_held_columns_are_full_passes(const Column& base, const char* what) {
    const double h = 1e-3;   // the perturbation Jacobian's step in ln S
    // The free-water words a pass reads on entry: as they stand before the
    // base pass, and as the base pass leaves them for the columns.
    const Mfrc12Block entry12 = DU_MFRC12;
    const Mfrc13Block entry13 = DU_MFRC13;
    Column held = base;
    held.layout();
    held.run();
    ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0) << what;
    const Mfrc12Block w12 = DU_MFRC12;
    const Mfrc13Block w13 = DU_MFRC13;

    // Full passes first: any full pass drops what is held.
    std::vector<Column> full;
    for (I m = 1; m <= base.nstg; ++m) {
        full.push_back(base);
        full.back().s[m - 1] *= std::exp(h);
        full.back().layout();
        DU_MFRC12 = w12;
        DU_MFRC13 = w13;
        const std::int64_t before = balances_from_held();
        full.back().run();
        ASSERT_EQ(balances_from_held(), before);
    }

    DU_MFRC12 = entry12;
    DU_MFRC13 = entry13;
    request_held_balances(HeldBalances::hold);
    held.run();
    for (I m = 1; m <= base.nstg; ++m) {
        const Column& want = full[static_cast<std::size_t>(m - 1)];
        held.s = want.s;
        DU_MFRC12 = w12;
        DU_MFRC13 = w13;
        const std::int64_t before = balances_from_held();
        request_held_balances(HeldBalances::column, m);
        held.run();
        ASSERT_EQ(balances_from_held(), before + 1) << what << ", stage " << m;
        EXPECT_EQ(UU_MFRAC6.balance_not_converged, 0) << what << ", stage " << m;
        for (const auto& [name, got, expected] :
             {std::tuple{"VI", &held.vi, &want.vi}, std::tuple{"LI", &held.li, &want.li},
              std::tuple{"X", &held.x, &want.x}, std::tuple{"Y", &held.y, &want.y},
              std::tuple{"L", &held.l, &want.l}, std::tuple{"V", &held.v, &want.v},
              std::tuple{"KB", &held.kb, &want.kb}}) {
            double scale = 0.0;
            for (double value : *expected) scale = std::max(scale, std::fabs(value));
            for (std::size_t i = 0; i < expected->size(); ++i)
                EXPECT_NEAR((*got)[i], (*expected)[i], 1e-12 * scale)
                    << what << ", stage " << m << ", " << name << "[" << i << "]";
        }
        // The base stays held: the next column starts from it again.
    }

    // Factors formed on another connection list serve no column, and the
    // full pass taken instead drops them.
    const std::int64_t before = balances_from_held();
    held.s = full[0].s;
    for (int pass = 0; pass < 2; ++pass) {
        DU_MFRAC5.rebuild_connections = Logical::of(pass == 0);
        request_held_balances(HeldBalances::column, 1);
        held.run();
    }
    EXPECT_EQ(balances_from_held(), before) << what;
}

TEST_F(ComponentBalances, JacobianColumnsFromTheHeldFactorsAreFullPasses) {
    struct Case {
        const char* what;
        bool water_draw, floored, every_kind;
    };
    for (const Case& cs : {Case{"side draws, pumparound and side stripper", false, false, false},
                           Case{"and items of kinds 1 and 4", false, false, true},
                           Case{"with a water draw on stage 3", true, false, true},
                           Case{"with a component of K-value 0 on stage 3", false, true, true}}) {
        DU_MFRC13.profile_formulation = kFalse;
        DU_MFRC14.free_water_position = 0;
        DU_MFRC13.free_water_present = kFalse;
        Column c = side_draw_and_pumparound();
        if (cs.every_kind) {
            // The whole liquid of stage 4 (the main column's bottom) feeds the
            // stripper's top, and a share of its vapour stage 3.
            c.items.push_back({1, 5, 4, 0.0});
            c.items.push_back({4, 3, 4, 0.15});
            c.rv[3] = 0.65;
        }
        if (cs.water_draw) {
            DU_MFRC13.profile_formulation = kTrue;
            DU_MFRC14.free_water_position = 3;
            c.iwd[2] = 1;
            c.fwd[0] = 0.6;
        }
        if (cs.floored) c.a(3, 2) = 0.0;
        expect_held_columns_are_full_passes(c, cs.what);
    }
}

// Three stages, organic (1) and water (2), free-water mode; feed on stage 2.
class FreeWater : public ComponentBalances {
protected:
    Column c{3, 2, {3}};
    void SetUp() override {
        ComponentBalances::SetUp();
        DU_MFRC13.free_water_mode = kTrue;
        DU_MFRC14.free_water_position = 2;
        DU_MFRC12.free_water_return_ratio = 0.5;
        DU_MFRC12.head_solubility_temperature = 300.0;
        c.t[0] = c.tref[0] = 300.0;
        c.s = {1.0, 1.2, 0.8};
        c.alpha = {3.0, 3.0, 3.0, 1.5, 1.5, 1.5};
        c.feed(2, {90.0, 10.0});
        c.layout();
    }
    // Solubilities: x1 at T(1) and xD at the head-liquid temperature.
    void solubilities(double x1, double xd) {
        DU_MFRC12.stage1_solubility_a = std::log(x1);
        DU_MFRC12.head_solubility_a = std::log(xd);
    }
    // The water fraction of the stage-1 liquid without a decanter.
    double water_fraction() {
        solubilities(1e-4, 0.49);
        c.run();
        EXPECT_FALSE(DU_MFRC13.free_water_present);
        return c.li_(1, 2) / (c.li_(1, 1) + c.li_(1, 2));
    }
};

TEST_F(FreeWater, FormsOnlyAtTheSolubilityWithItsMargin) {
    const double xw = water_fraction();
    struct Case {
        const char* what;
        double xd;
        bool forms;
    };
    const Case cases[] = {
        {"below the solubility", xw * 1.01, false},
        {"above by less than 1e-4 relative", xw * (1 - 0.5e-4), false},
        {"above by more", xw * (1 - 2e-4), true},
    };
    for (const Case& cs : cases) {
        DU_MFRC13.free_water_present = kFalse;
        solubilities(1e-4, cs.xd);
        c.run();
        EXPECT_EQ(static_cast<bool>(DU_MFRC13.free_water_present), cs.forms) << cs.what;
        EXPECT_EQ(UU_MFRAC6.balance_not_converged, 0) << cs.what;
    }
}

TEST_F(FreeWater, DecantedWaterSatisfiesTheDecanterRows) {
    solubilities(1e-3, 1e-3);
    c.run();
    ASSERT_TRUE(DU_MFRC13.free_water_present);
    const Mfrc12Block& w = DU_MFRC12;
    const double sumnw = c.li_(1, 1);
    const double cq = sumnw / (1 / 1e-3 - 1);
    const double s1 = c.s[0] * 1.5, s2 = c.s[1] * 1.5;
    EXPECT_NEAR(w.dissolved_water, sumnw / (1 / 1e-3 - 1), 1e-12);
    EXPECT_GT(w.decanted_free_water, 0.0);
    EXPECT_DOUBLE_EQ(w.returned_free_water, 0.5 * w.decanted_free_water);
    EXPECT_NEAR(w.dissolved_water_difference, cq - w.dissolved_water, 1e-14);
    EXPECT_NEAR(c.li_(1, 2), cq, 1e-14) << "the stage-1 liquid holds the dissolved water";
    // (1 + w7) v(1) - RV(2) v(2) = f(1) - w17 - CQ s(1), v(1) the decanted water;
    // stage 2 receives w7 v(1) and the dissolved water of the reflux.
    const double v1 = w.decanted_free_water, v2 = c.vi_(2, 2), v3 = c.vi_(3, 2);
    EXPECT_NEAR(1.5 * v1 - v2, -w.dissolved_water - cq * s1, 1e-12);
    EXPECT_NEAR(v2 + v2 / s2 - 0.5 * v1 - v3, 10.0 + w.dissolved_water, 1e-12);
    // With the head-liquid solubility model in decanter mode 0 the stage-1
    // liquid leaves without the dissolved-water difference.
    EXPECT_NEAR(c.l[0], c.li_(1, 1) + c.li_(1, 2) - w.dissolved_water_difference, 1e-12);
    EXPECT_EQ(w.returned_excess_water, 0.0);
}

TEST_F(FreeWater, FormingVanishingAndFormingAgainRaisesTheBalanceFlag) {
    // Water dissolves up to x1 = 0.45 at T(1): the decanter would have to hand
    // back more water than reaches it, so the free water vanishes, and without
    // the decanter it forms again.
    solubilities(0.45, 1e-3);
    c.run();
    EXPECT_EQ(UU_MFRAC6.balance_not_converged, 1);
    EXPECT_FALSE(DU_MFRC13.free_water_present);
    EXPECT_EQ(DU_MFRC12.decanted_free_water, 0.0);
    EXPECT_EQ(DU_MFRC12.returned_free_water, 0.0);
    EXPECT_EQ(DU_MFRC12.dissolved_water_difference, 0.0);
}

TEST_F(FreeWater, WithoutAWaterPassTheDecanterIsLeftAlone) {
    // The profile formulation, or no free-water component in the list: no
    // water pass and no decanter balance, whatever earlier calls left.
    struct Case {
        const char* what;
        bool profile;
        I position;
    };
    for (const Case& cs : {Case{"profile formulation", true, 2}, Case{"no free-water component", false, 0}}) {
        DU_MFRC13.profile_formulation = Logical::of(cs.profile);
        DU_MFRC14.free_water_position = cs.position;
        DU_MFRC12.dissolved_water_difference = 5.0;
        DU_MFRC12.returned_excess_water = 3.0;
        solubilities(1e-3, 1e-3);
        c.run();
        EXPECT_FALSE(DU_MFRC13.free_water_present) << cs.what;
        EXPECT_NEAR(c.l[0], c.li_(1, 1) + c.li_(1, 2), 1e-12) << cs.what;
        EXPECT_EQ(DU_MFRC12.returned_excess_water, 0.0) << cs.what;
    }
}

TEST_F(FreeWater, JacobianColumnsFromTheHeldFactorsSolveTheWaterInItsOwnPass) {
    solubilities(1e-3, 1e-3);
    c.rl[0] = 0.7;
    c.kwl[0] = kTrue;
    expect_held_columns_are_full_passes(c, "free water decanted");
    EXPECT_TRUE(DU_MFRC13.free_water_present);
}

TEST_F(FreeWater, ExcessWaterAboveTheHeadSolubilityGoesOnWithTheReflux) {
    // Decanter mode 1: the water above the head-liquid saturation x2 in the
    // stage-1 liquid is split off at the end; no free water forms below x1.
    c.rl[0] = 0.4;
    c.kwl[0] = kTrue;
    const double xw = water_fraction();
    DU_MFRC30.first_section_subcooling = 1;
    const double x2 = 0.5 * xw;
    solubilities(std::min(2 * xw, 0.49), x2);
    c.run();
    ASSERT_FALSE(DU_MFRC13.free_water_present);
    const double lt = c.li_(1, 1) + c.li_(1, 2);
    const double ex = (xw - x2) * lt / (1 - x2);
    EXPECT_NEAR(DU_MFRAC7.top_liquid_flow, lt, 1e-12 * lt);
    EXPECT_NEAR(DU_MFRC12.dissolved_water, x2 * (lt - ex), 1e-12);
    EXPECT_NEAR(DU_MFRC12.returned_excess_water, 0.4 * ex, 1e-12);
}

}  // namespace
}  // namespace ducol

namespace ducol {
namespace {

// Organic (1) and water (2) in the profile formulation, free water allowed
// on every stage (wet-stage request): water's volatility AO = 100 over the
// organic liquid and AF = 0.2 over free water, so that the organic liquid
// dissolves water up to AF / AO = 0.002. The vapour of stage 1 is a product;
// the feed enters the bottom stage.
class WetStagesBalances : public ComponentBalances {
protected:
    static constexpr double kAo = 100.0, kAf = 0.2;
    std::vector<double> ao, af;
    std::vector<I> flags;

    void SetUp() override {
        ComponentBalances::SetUp();
        DU_MFRC13.profile_formulation = kTrue;
        DU_MFRC14.free_water_position = 2;
    }
    Column column(I nstg, double organic, double water) {
        Column c(nstg, 2, {nstg});
        for (I j = 1; j <= nstg; ++j) c.a(j, 2) = kAo;   // the whole liquid's volatility when dry
        c.feed(nstg, {organic, water});
        c.layout();
        ao.assign(2 * static_cast<std::size_t>(nstg), 1.0);
        for (I j = 1; j <= nstg; ++j) ao[static_cast<std::size_t>(2 * j - 1)] = kAo;
        af.assign(static_cast<std::size_t>(nstg), kAf);
        flags.assign(static_cast<std::size_t>(nstg), 1);
        return c;
    }
    void run_wet(Column& c) {
        request_wet_stages({ao.data(), af.data(), flags.data()});
        c.run();
    }
};

TEST_F(WetStagesBalances, WaterTheVapourCannotCarryLeavesWithTheBottomsByHand) {
    // Two stages, S = 1, the organic at volatility 1: organic flows by hand
    // v = (10, 20), l = (10, 20) from a feed of 30. Ten of water fed: both
    // stages hold free water, so each vapour carries y = KB AF, that is
    // v_w = AF S (l_w + LNW):
    //   stage 1: 0.2 (l1 + 10) + l1 - 0.2 (l2 + 20) = 0
    //   stage 2: 0.2 (l2 + 20) + l2 - l1 = 10
    //   -> l2 = 9.2 / 1.24, l1 = (0.2 l2 + 2) / 1.2.
    // The whole-liquid volatility of the dry stage (100) would strip all of
    // it to the top vapour.
    Column c = column(2, 30.0, 10.0);
    c.rw = {0.9, 0.9};
    run_wet(c);
    ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0);
    const double l2 = 9.2 / 1.24, l1 = (0.2 * l2 + 2.0) / 1.2;
    EXPECT_NEAR(c.li_(1, 1), 10.0, 1e-12);
    EXPECT_NEAR(c.li_(2, 1), 20.0, 1e-12);
    EXPECT_NEAR(c.li_(1, 2), l1, 1e-12);
    EXPECT_NEAR(c.li_(2, 2), l2, 1e-12);
    EXPECT_NEAR(c.vi_(1, 2), 0.2 * (l1 + 10.0), 1e-12);
    EXPECT_NEAR(c.vi_(2, 2), 0.2 * (l2 + 20.0), 1e-12);
    EXPECT_NEAR(c.vi_(1, 2) + c.li_(2, 2), 10.0, 1e-12) << "top vapour and bottoms";
}

TEST_F(WetStagesBalances, EveryStageIsWetOrDryAsItsLiquidSays) {
    // Four stages, the organic at volatility 1 with S falling down the
    // column, the water fed from a trace to a flood, each solve started from
    // shares that call every stage wet and from shares that call every stage
    // dry: the same flows either way, every stage's water balance closed,
    // and on each stage either free water beside a saturated organic liquid
    // with the vapour at water's vapour pressure, y = KB AF = AF S L / V, or
    // a liquid at or below saturation with y = KB AO x.
    struct Case {
        double water;
        int wet_stages;   // how many hold free water at the answer
    };
    for (const Case& cs : {Case{0.01, 0}, Case{3.0, 2}, Case{12.0, 4}}) {
        std::vector<double> first;
        for (const double share : {0.95, 1.0}) {
            Column c = column(4, 60.0, cs.water);
            c.s = {2.0, 1.5, 1.0, 0.8};
            c.rw.assign(4, share);
            run_wet(c);
            const std::string what =
                "water " + std::to_string(cs.water) + ", shares " + std::to_string(share);
            ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0) << what;
            int wet = 0;
            for (I j = 1; j <= 4; ++j) {
                const double lw = c.li_(j, 2), lj = c.li_(j, 1) + lw;
                const double into = (j > 1 ? c.li_(j - 1, 2) : 0.0) +
                                    (j < 4 ? c.vi_(j + 1, 2) : 0.0) + (j == 4 ? cs.water : 0.0);
                EXPECT_NEAR(lw + c.vi_(j, 2), into, 1e-12 * cs.water) << what << ", stage " << j;
                const double s = c.s[static_cast<std::size_t>(j - 1)];
                if (lw / lj > kAf / kAo) {
                    ++wet;
                    EXPECT_NEAR(c.vi_(j, 2), kAf * s * lj, 1e-12 * cs.water) << what << ", " << j;
                } else {
                    EXPECT_NEAR(c.vi_(j, 2), kAo * s * lw, 1e-12 * cs.water) << what << ", " << j;
                }
            }
            EXPECT_EQ(wet, cs.wet_stages) << what;
            if (first.empty()) first = c.li;
            else
                for (std::size_t i = 0; i < first.size(); ++i)
                    EXPECT_NEAR(c.li[i], first[i], 1e-12 * (first[i] + 1.0)) << what << ", " << i;
        }
    }
}

TEST_F(WetStagesBalances, ASetOfWetStagesIsKeptWhenDecidedAndSolvedAsItStandsWhenHeld) {
    // The four stages above. A deciding pass writes the stages it found wet:
    // the top two with 3 of water fed, none with a trace. Held all dry, the
    // column with 3 of water keeps every stage in the dry form, y = KB AO x,
    // the top one with its liquid above saturation, each stage's water
    // balance closed. Held all wet, the column with a trace of water cannot
    // keep a stage wet: each stage's vapour would take more water than
    // reaches it, so every stage turns dry, and the pass ends with the
    // deciding pass's flows. A held set is not rewritten.
    const auto make = [&](double water) {
        Column c = column(4, 60.0, water);
        c.s = {2.0, 1.5, 1.0, 0.8};
        c.rw.assign(4, 0.95);
        return c;
    };
    const auto pass = [&](Column& c, std::vector<I>& set, bool hold) {
        request_wet_stages({ao.data(), af.data(), flags.data(), set.data(), hold});
        c.run();
        ASSERT_EQ(UU_MFRAC6.balance_not_converged, 0);
    };
    std::vector<I> set(4, -1);
    Column wet = make(3.0);
    pass(wet, set, false);
    EXPECT_EQ(set, (std::vector<I>{1, 1, 0, 0}));

    set.assign(4, 0);
    Column dry = make(3.0);
    pass(dry, set, true);
    EXPECT_EQ(set, (std::vector<I>(4, 0)));
    for (I j = 1; j <= 4; ++j) {
        const double lw = dry.li_(j, 2);
        const double into = (j > 1 ? dry.li_(j - 1, 2) : 0.0) + (j < 4 ? dry.vi_(j + 1, 2) : 0.0) +
                            (j == 4 ? 3.0 : 0.0);
        EXPECT_NEAR(lw + dry.vi_(j, 2), into, 1e-12) << "stage " << j;
        EXPECT_NEAR(dry.vi_(j, 2), kAo * dry.s[static_cast<std::size_t>(j - 1)] * lw, 1e-12)
            << "stage " << j;
    }
    EXPECT_GT(dry.li_(1, 2) / (dry.li_(1, 1) + dry.li_(1, 2)), kAf / kAo)
        << "stage 1 held dry above saturation";

    set.assign(4, -1);
    Column decided = make(0.01);
    pass(decided, set, false);
    EXPECT_EQ(set, (std::vector<I>(4, 0)));
    set.assign(4, 1);
    Column held = make(0.01);
    pass(held, set, true);
    EXPECT_EQ(set, (std::vector<I>(4, 1)));
    for (std::size_t i = 0; i < held.li.size(); ++i) {
        EXPECT_NEAR(held.li[i], decided.li[i], 1e-12 * (decided.li[i] + 1.0)) << i;
        EXPECT_NEAR(held.vi[i], decided.vi[i], 1e-12 * (decided.vi[i] + 1.0)) << i;
    }
}

TEST_F(WetStagesBalances, ADryColumnKeepsItsOwnFlows) {
    // Every stage below saturation with its share at 1: the request leaves
    // the pass's flows as they are, to the last bit; an item coupling the
    // sections leaves them with the whole liquid's volatility too.
    for (const bool item : {false, true}) {
        Column plain = column(3, 60.0, 0.01);
        Column asked = plain;
        if (item) {
            for (Column* c : {&plain, &asked}) {
                c->items = {{3, 1, 3, 0.1}};
                c->layout();
            }
            asked.rw.assign(3, 0.9);
            plain.rw = asked.rw;
        }
        plain.run();
        run_wet(asked);
        EXPECT_EQ(asked.li, plain.li) << (item ? "with an item" : "one section");
        EXPECT_EQ(asked.vi, plain.vi) << (item ? "with an item" : "one section");
    }
}

}  // namespace
}  // namespace ducol

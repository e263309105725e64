// Split fractions, their normalisation and their report page.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/data_area.h"
#include "common/split_fractions.h"
#include "engine/engine.h"
#include "engine/report.h"
#include "engine/streams.h"
#include "services/dms.h"
#include "services/zrep.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
using V = std::vector<double>;
constexpr double kR = engine::kRmiss;

class SplitFractions : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const engine::ComponentData comps[] = {{"WATER"}, {"METHANOL"}, {"ETHANOL"}, {"N-PROPANOL"},
                                               {"GLYCOL"}};
        engine::set_components(comps);
    }

    // Stores a component flow vector in the data area; returns its location.
    static I flows(const V& f) {
        const I loc = engine::reserve(static_cast<I>(f.size()));
        for (std::size_t k = 0; k < f.size(); ++k) plex_real(loc + static_cast<I>(k)) = f[k];
        return loc;
    }
};

TEST_F(SplitFractions, SharesOfTheTotalOutletFlow) {
    constexpr I nc = 5, ncl = 4, nout = 3, ld = 2;
    const I idx[ncl] = {1, 2, 3, 5};
    // Component 1 splits 3 : 1, component 2 is in no outlet, component 3 has a
    // trace at the tolerance in outlet 2, component 5 a flow only in the
    // outlet left out. Outlet 3 is left out.
    const I loc[ld * nout] = {flows({3, 0, 1, 9, 0}), 0,
                              flows({1, 0, 1e-10, 9, 0}), 0,
                              flows({5, 5, 5, 9, 4}), 0};
    const I flag[nout] = {0, 7, engine::kImiss};
    V sf(nc * nout, -1.0);
    DU_SPLFRC(nc, ncl, nout, 0, idx, ld, loc, flag, sf.data());
    const auto at = [&](I c, I o) { return sf[static_cast<std::size_t>((c - 1) + (o - 1) * nc)]; };
    EXPECT_EQ(at(1, 1), 0.75);
    EXPECT_EQ(at(1, 2), 0.25);
    EXPECT_EQ(at(2, 1), kR) << "absent from every outlet";
    EXPECT_EQ(at(2, 2), kR);
    EXPECT_EQ(at(3, 2), 0.0) << "a share at the tolerance is exactly 0";
    EXPECT_EQ(at(3, 1), 1.0 / (1.0 + 1e-10));
    EXPECT_EQ(at(5, 1), kR) << "flow only in the outlet left out";
    EXPECT_EQ(at(4, 1), kR) << "not listed";
    for (I c = 1; c <= nc; ++c) EXPECT_EQ(at(c, 3), kR) << "outlet left out, component " << c;
}

TEST_F(SplitFractions, RowNormalisation) {
    const V f = {1, 0, 2,  3, 0, 2};   // 3 by 2
    V g(6, -1.0);
    DU_SPFTAR(3, 2, 0, f.data(), g.data());
    EXPECT_EQ(g, (V{0.25, 0, 0.5,  0.75, 0, 0.5})) << "a zero row stays at 0";
    V untouched(6, -1.0);
    DU_SPFTAR(0, 2, 0, f.data(), untouched.data());
    DU_SPFTAR(3, 0, 0, f.data(), untouched.data());
    EXPECT_EQ(untouched, V(6, -1.0));
}

TEST_F(SplitFractions, SetUpWordOfAStream) {
    engine::StreamSetup s;
    s.number = 31;
    s.id = "BTMS";
    s.setup_word = 42;
    engine::add_stream(s);
    I out[2] = {0, 0};
    DU_SPPSET(31, out);
    EXPECT_EQ(out[0], -engine::kImiss);
    EXPECT_EQ(out[1], 42);
    DU_SPPSET(32, out);
    EXPECT_EQ(out[1], engine::kImiss) << "unknown stream";
}

// Six outlets, of which the fourth has no fraction: five are reported, in a
// band of four and a band of one.
class SplitFractionReport : public SplitFractions {
protected:
    static constexpr I nc = 5, ncl = 4;
    const I idx[ncl] = {1, 2, 3, 4};
    const I sids[6] = {101, 102, 103, 104, 105, 106};
    V sf;

    void SetUp() override {
        SplitFractions::SetUp();
        const char* ids[6] = {"DIST", "SIDE-1", "SIDE-2", "VENT", "BOTTOMS", "WATERDRW"};
        for (I o = 0; o < 6; ++o) {
            engine::StreamSetup s;
            s.number = sids[o];
            s.id = ids[o];
            engine::add_stream(s);
        }
        const V rows[5] = {
            {0.75, 0.25, 0.0, kR, 0.999996, 1e-5},
            {kR, 0.5, 0.5, kR, 0.0, 0.0},
            {0.999994, 5e-6, -1e-9, kR, 0.123456789, 1.0},
            {1.0 / 3, 2.0 / 3, 0.0, kR, 12345.6, 0.1},
            {0.2, 0.2, 0.2, 0.2, 0.2, 0.2},   // not listed: outlet 4 stays without data
        };
        sf.assign(nc * 6, 0.0);
        for (I c = 0; c < nc; ++c)
            for (I o = 0; o < 6; ++o) sf[static_cast<std::size_t>(c + o * nc)] = rows[c][static_cast<std::size_t>(o)];
    }

    I report(I tmode, std::vector<I>& keep) {
        I nout = 6;
        keep.assign(6, 0);
        DU_SPTRPT(nout, 0, engine::kReportUnit, 0, 0, sids, idx, nc, ncl, tmode, sf.data(), keep.data());
        return nout;
    }
};

std::vector<I> reserved_lines() {
    std::vector<I> n;
    for (const engine::ReportReservation& r : engine::report_reservations()) n.push_back(r.nlines);
    return n;
}

const std::string kBanner[] = {"", std::string(26, ' ') + "*******************",
                               std::string(26, ' ') + "****  RESULTS  ****",
                               std::string(26, ' ') + "*******************", ""};
const std::string kTitle[] = {"", "   ***   COMPONENT SPLIT FRACTIONS   ***", "",
                              "                             OUTLET STREAMS ",
                              "                             --------------"};

TEST_F(SplitFractionReport, GoldenPageWithTwoBands) {
    std::vector<I> keep;
    EXPECT_EQ(report(0, keep), 5);
    EXPECT_EQ(keep, (std::vector<I>{1, 2, 3, 5, 6, 0}));

    std::vector<std::string> expected;
    const auto chunk = [&](std::initializer_list<std::string> lines) {
        expected.insert(expected.end(), std::begin(kBanner), std::end(kBanner));
        expected.insert(expected.end(), std::begin(kTitle), std::end(kTitle));
        expected.insert(expected.end(), lines);
    };
    chunk({"                  DIST         SIDE-1       SIDE-2       BOTTOMS ",
           "    COMPONENT:",
           "    WATER       .75000       .25000       0.0000       1.0000    ",
           "    METHANOL    MISSING     MISSING     MISSING     MISSING",
           "    ETHANOL     .99999       .50000E-05   0.0000       .12346    ",
           "    N-PROPAN    .33333       .66667       0.0000       12346.    "});
    chunk({"                  WATERDRW",
           "    COMPONENT:",
           "    WATER       .10000E-04",
           "    METHANOL    0.0000    ",
           "    ETHANOL     1.0000    ",
           "    N-PROPAN    .10000    "});
    expected.insert(expected.end(), {"", " "});
    EXPECT_EQ(report_lines(), expected);

    EXPECT_EQ(reserved_lines(), (std::vector<I>{16, 16, 2}));
    for (const engine::ReportReservation& r : engine::report_reservations()) {
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.style, 3);
        EXPECT_EQ(r.globals, &DMS_RPTGLB.page_header);
    }
}

TEST_F(SplitFractionReport, TitleModeTwoHasNoBanner) {
    std::vector<I> keep;
    report(2, keep);
    const std::vector<std::string>& lines = report_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], "   ****   COMPONENT SPLIT FRACTIONS   ****");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(reserved_lines(), (std::vector<I>{16, 16, 2})) << "the first chunk still reserves for the banner";
}

TEST_F(SplitFractionReport, RowsThatDoNotFitContinueOnTheNextPageWithTheTitleRepeated) {
    // 15 lines left of 30: the first chunk takes 3 rows, the last row goes to
    // a new page under the title alone.
    engine::set_report_page(30, 15);
    std::vector<I> keep;
    report(0, keep);
    EXPECT_EQ(reserved_lines(), (std::vector<I>{15, 8, 16, 2}));
    EXPECT_FALSE(engine::report_reservations()[0].new_page);
    EXPECT_TRUE(engine::report_reservations()[1].new_page);

    const std::vector<std::string>& lines = report_lines();
    ASSERT_GE(lines.size(), 15u + 6u + 8u);
    EXPECT_EQ(lines[14], "    ETHANOL     .99999       .50000E-05   0.0000       .12346    ");
    const std::vector<std::string> heading = engine::page_heading(2);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 15, lines.begin() + 21), heading);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 21, lines.begin() + 26),
              std::vector<std::string>(std::begin(kTitle), std::end(kTitle)));
    EXPECT_EQ(lines[28], "    N-PROPAN    .33333       .66667       0.0000       12346.    ");
}

TEST_F(SplitFractionReport, EveryChunkTakesARowOnAShortPage) {
    // A page of 12 lines holds no chunk at all: the report still advances,
    // one row per chunk.
    engine::set_report_page(12, 0);
    std::vector<I> keep;
    report(0, keep);
    EXPECT_EQ(reserved_lines(), (std::vector<I>{13, 8, 8, 8, 13, 8, 8, 8, 2}));
}

TEST_F(SplitFractionReport, NoListedComponentsSelectsNoOutlet) {
    I nout = 6;
    std::vector<I> keep(6, 0);
    DU_SPTRPT(nout, 0, engine::kReportUnit, 0, 0, sids, idx, nc, 0, 0, sf.data(), keep.data());
    EXPECT_EQ(nout, 0);
    EXPECT_EQ(report_lines(), (std::vector<std::string>{"", " "}));
}

}  // namespace
}  // namespace ducol

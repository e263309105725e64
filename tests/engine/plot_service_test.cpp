// The plot services of the engine stand-in: the character plot drawn on the
// report, the plot file and its reading back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/engine.h"
#include "services/dms.h"
#include "services/zrep.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
const double kNaN = std::nan("");

std::string read_text(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string data_path(const std::string& name) { return std::string(DUCOL_TEST_DATA_DIR) + "/plots/" + name; }

// A temperature-like profile of two curves over six stages, with one missing
// point and one point where the curves meet.
engine::PlotEntry two_curves() {
    engine::PlotEntry e;
    e.type = 5;
    e.title = "TEMPERATURE K";
    e.xtitle = "TRAY NUMBER";
    e.description = "TEST COLUMN";
    e.labels = {"A:  LIQUID", "B:  VAPOR"};
    e.x = {1, 2, 3, 4, 5, 6};
    e.y = {{300, 310, 320, kNaN, 340, 350}, {305, 315, 320, 335, 345, 360}};
    return e;
}

// Calls ZREP_PLEXEC and ZREP_PLFILE with a plot entry's data.
void hand_over(const engine::PlotEntry& e, bool logy = false) {
    std::vector<double> y;
    for (const auto& curve : e.y)
        for (const double v : curve) y.push_back(std::isnan(v) ? DMS_RGLOB.rmiss : v);
    std::vector<TextWord> title;
    for (const char c : e.title) title.push_back(TextWord::of(std::string(1, c)));
    const auto words = [](const std::string& s) {
        std::vector<TextWord> w;
        for (std::size_t k = 0; k < s.size(); k += 4) w.push_back(TextWord::of(s.substr(k, 4)));
        if (w.empty()) w.push_back(TextWord::of(""));
        return w;
    };
    const auto xt = words(e.xtitle), desc = words(e.description);
    std::vector<std::vector<TextWord>> labels;
    std::vector<I> nlab;
    for (std::size_t c = 0; c < 5; ++c) {
        labels.push_back(words(c < e.labels.size() ? e.labels[c] : ""));
        nlab.push_back(c < e.labels.size() && !e.labels[c].empty() ? static_cast<I>(labels.back().size()) : 0);
    }
    const I npts = static_cast<I>(e.x.size()), ncurve = static_cast<I>(e.y.size());
    const I ntitle = static_cast<I>(title.size()), nx = static_cast<I>(xt.size());
    const I ndesc = e.description.empty() ? 0 : static_cast<I>(desc.size());
    const TextWord sym[5] = {TextWord::of("A"), TextWord::of("B"), TextWord::of("C"), TextWord::of("D"),
                             TextWord::of("E")};
    const Logical f = kFalse, ly = Logical::of(logy);
    const I zero = 0, minus_one = -1;
    I status = 7;
    ZREP_PLEXEC(e.x.data(), y.data(), npts, ncurve, f, ly, f, f, zero, zero, sym, TextWord::of("*"), sym,
                title.data(), ntitle, xt.data(), nx, desc.data(), ndesc, labels[0].data(), nlab[0],
                labels[1].data(), nlab[1], labels[2].data(), nlab[2], labels[3].data(), nlab[3],
                labels[4].data(), nlab[4], minus_one, zero, DMS_FLES.report_unit, zero, f, DMS_RGLOB.rmiss,
                status);
    ZREP_PLFILE(ncurve, npts, ntitle, title.data(), nx, xt.data(), ndesc, desc.data(), nlab[0], labels[0].data(),
                nlab[1], labels[1].data(), nlab[2], labels[2].data(), nlab[3], labels[3].data(), nlab[4],
                labels[4].data(), e.x.data(), y.data(), e.type, zero, status);
    EXPECT_EQ(status, 0);
}

// How often `symbol` stands in the plotting grid of the report's lines (the
// 40 rows after the title, description and blank lines, right of the axis).
int grid_count(const std::vector<std::string>& lines, char symbol) {
    int n = 0;
    for (std::size_t k = 3; k < 43 && k < lines.size(); ++k) {
        const std::string grid = lines[k].size() > 11 ? lines[k].substr(11) : "";
        n += static_cast<int>(std::count(grid.begin(), grid.end(), symbol));
    }
    return n;
}

class PlotService : public test::EngineTest {};

TEST_F(PlotService, TheCharacterPlotMatchesItsGoldenPicture) {
    hand_over(two_curves());
    const std::string drawn = joined(report_lines());
    const std::string golden = read_text(data_path("two_curves.txt"));
    EXPECT_EQ(drawn, golden);
}

TEST_F(PlotService, MissingPointsAreSkippedAndMeetingPointsAreStars) {
    hand_over(two_curves());
    const std::string drawn = joined(report_lines());
    // Five A points of six (one missing), five B points, one star where both are 320.
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '*'), 1);
    EXPECT_EQ(grid_count(report_lines(), 'A'), 4);
    EXPECT_EQ(grid_count(report_lines(), 'B'), 5);
}

TEST_F(PlotService, ALogarithmicAxisLeavesOutPointsAtOrBelowZero) {
    engine::PlotEntry e = two_curves();
    e.y = {{1, 10, 100, 0, -5, 1000}};
    e.labels = {""};
    hand_over(e, true);
    EXPECT_EQ(grid_count(report_lines(), 'A'), 4);
    EXPECT_NE(joined(report_lines()).find("1000+"), std::string::npos);
    EXPECT_NE(joined(report_lines()).find("       1+A"), std::string::npos);
}

TEST_F(PlotService, APlotWithoutAnyPointSaysSo) {
    engine::PlotEntry e = two_curves();
    e.y = {{kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}};
    hand_over(e);
    EXPECT_NE(joined(report_lines()).find("NO POINTS TO PLOT"), std::string::npos);
}

TEST_F(PlotService, ThePlotFileReadsBackAsWritten) {
    hand_over(two_curves());
    engine::PlotEntry second = two_curves();
    second.type = 32;
    second.description.clear();
    second.labels = {""};
    second.y.pop_back();
    hand_over(second);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ducol_plots_" + std::to_string(::getpid()) + ".txt")).string();
    ASSERT_TRUE(engine::write_plot_file(path));
    const auto back = engine::read_plot_file(path);
    std::filesystem::remove(path);
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    const auto& want = engine::plot_file_entries();
    for (std::size_t k = 0; k < 2; ++k) {
        const auto& a = (*back)[k];
        const auto& b = want[k];
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.title, b.title);
        EXPECT_EQ(a.xtitle, b.xtitle);
        EXPECT_EQ(a.description, b.description);
        EXPECT_EQ(a.labels, b.labels);
        EXPECT_EQ(a.x, b.x);
        ASSERT_EQ(a.y.size(), b.y.size());
        for (std::size_t c = 0; c < a.y.size(); ++c)
            for (std::size_t i = 0; i < a.x.size(); ++i)
                EXPECT_TRUE(a.y[c][i] == b.y[c][i] || (std::isnan(a.y[c][i]) && std::isnan(b.y[c][i])));
    }
    EXPECT_TRUE(std::isnan((*back)[0].y[0][3]));
}

// Values below the normal range (the mole fraction of a heavy cut in a top
// product) read back as written; an overflow is refused.
TEST_F(PlotService, SubnormalValuesReadBackAsWritten) {
    engine::PlotEntry e = two_curves();
    e.y[0][0] = std::numeric_limits<double>::denorm_min();
    e.y[0][1] = 6.9081161259458044e-316;
    e.y[1][2] = -1.0e-310;
    hand_over(e);
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ducol_tiny_plots_" + std::to_string(::getpid()) + ".txt")).string();
    ASSERT_TRUE(engine::write_plot_file(path));
    const auto back = engine::read_plot_file(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ((*back)[0].y[0][0], e.y[0][0]);
    EXPECT_EQ((*back)[0].y[0][1], e.y[0][1]);
    EXPECT_EQ((*back)[0].y[1][2], e.y[1][2]);
    std::ofstream(path) << "PLOT 5 0\nTITLE T\nXTITLE X\nDESCRIPTION\nCURVES 1\nLABEL\nPOINTS 1\n1 1e999\nEND\n";
    EXPECT_FALSE(engine::read_plot_file(path).has_value());
    std::filesystem::remove(path);
}

TEST_F(PlotService, AMalformedPlotFileIsRefused) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("ducol_bad_plots_" + std::to_string(::getpid()) + ".txt")).string();
    for (const std::string text : {"PLOT 5 0\nTITLE T\n", "PLOT 5 0\nTITLE T\nXTITLE X\nDESCRIPTION\nCURVES 1\n"
                                                          "LABEL\nPOINTS 1\n1 x\nEND\n", "HELLO\n"}) {
        std::ofstream(path) << text;
        EXPECT_FALSE(engine::read_plot_file(path).has_value()) << text;
    }
    std::filesystem::remove(path);
    EXPECT_FALSE(engine::read_plot_file(path).has_value());
}

}  // namespace
}  // namespace ducol

// The output files of a solved column: progress lines as the solve goes, the
// report pages, the results summary and the profile plots, each checked
// against the solve's own result.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "host/case_reader.h"
#include "host/outputs.h"
#include "host/plot_svg.h"
#include "host/result.h"
#include "host/solve.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

class SolvedOutputs : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        c = host::read_case_file(examples_dir() + "/two-product.json");
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        dir = std::filesystem::temp_directory_path() / ("ducol_outputs_" + std::to_string(::getpid()) + "_" + test);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        EngineTest::TearDown();
    }
    host::SolveOutcome solve(const host::ProgressSink& progress = {}) {
        host::SolveOutcome out = host::solve_case(c, {}, progress);
        EXPECT_TRUE(out.ran) << out.error;
        EXPECT_EQ(out.result.status, 0);
        return out;
    }
    host::Case c;
    std::filesystem::path dir;
};

TEST_F(SolvedOutputs, ProgressLinesReachTheSinkAsTheSolveGoes) {
    std::vector<std::string> seen;
    const host::SolveOutcome out = solve([&](const std::string& line) { seen.push_back(line); });
    EXPECT_EQ(seen, engine::terminal_lines());
    // One iteration line per outside iteration, after the heading.
    int iteration_lines = 0;
    for (const std::string& line : seen) {
        std::istringstream s(line);
        int ol = 0, il = 0;
        double err = 0;
        if (s >> ol >> il >> err) ++iteration_lines;
    }
    EXPECT_EQ(iteration_lines, out.result.outside_iterations);
    // Without a sink the run is not interactive and writes nothing at level 4.
    engine::reset();
    solve();
    EXPECT_TRUE(engine::terminal_lines().empty());
}

TEST_F(SolvedOutputs, ReportSummaryAndPlotsHoldTheSolvedProfiles) {
    const host::SolveOutcome out = solve();
    const host::ColumnResult& r = out.result;
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, r, dir.string(), "two-product", note);

    // The stage table: one row per stage with its temperature and pressure,
    // in the case's metric units (C and bar).
    const std::string rep = file_text(o.report);
    ASSERT_NE(rep.find(" STAGE TEMPERATURE   PRESSURE"), std::string::npos) << rep.substr(0, 600);
    EXPECT_NE(rep.find("\n       C             BAR "), std::string::npos) << rep.substr(0, 600);
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        char head[32];
        std::snprintf(head, sizeof head, "\n%4zu ", j + 1);
        const std::size_t at = rep.find(head);
        ASSERT_NE(at, std::string::npos) << head;
        double t = 0, pressure = 0;
        ASSERT_EQ(std::sscanf(rep.c_str() + at, "%*d %lf %lf", &t, &pressure), 2) << head;
        EXPECT_NEAR(t, r.stages[j].t - 273.15, 1e-2) << head;
        EXPECT_NEAR(pressure, r.stages[j].p * 1e-5, 1e-4 * pressure) << head;
    }
    // The feed enters stage 10 as liquid (100 kmol/h); the products leave
    // stages 1 and 20.
    const std::size_t flows = rep.find(" STAGE     FLOW RATE");
    ASSERT_NE(flows, std::string::npos);
    double feed_stage = 0, liquid = 0, vapour = 0, feed = 0;
    ASSERT_EQ(std::sscanf(rep.c_str() + rep.find("\n  10 ", flows), "%lf %lf %lf %lf", &feed_stage,
                          &liquid, &vapour, &feed), 4);
    EXPECT_NEAR(feed, 100.0, 1e-9);
    EXPECT_NE(rep.find("K-VALUES"), std::string::npos);

    // The results summary: the temperature profile block and the K-values.
    ASSERT_TRUE(o.summary_written) << note.str();
    std::vector<std::vector<double>> profiles;   // the stage profile blocks, in order
    for (const engine::SummaryRecord& rec : engine::summary_records())
        if (rec.key == "RAD_PRO2") profiles.push_back(rec.reals());
    ASSERT_GE(profiles.size(), 5u);
    std::vector<double> t, p, q, l, v;
    for (const host::StageResult& s : r.stages) {
        t.push_back(s.t);
        p.push_back(s.p);
        q.push_back(s.q);
        l.push_back(s.l);
        v.push_back(s.v);
    }
    EXPECT_EQ(profiles[0], t);
    EXPECT_EQ(profiles[1], p);
    EXPECT_EQ(profiles[2], q);
    EXPECT_EQ(profiles[3], l);
    EXPECT_EQ(profiles[4], v);
    const std::string summary = file_text(o.summary);
    EXPECT_NE(summary.find("BLOCK RAD_PRO2"), std::string::npos);
    EXPECT_NE(summary.find("BLOCK TRAY_X"), std::string::npos);

    // Plots, through the profile plot driver: temperature, pressure, liquid
    // and vapour flows, then x, y and K in plots of five and one for six
    // components; the K-values are the equilibrium ratios y / x.
    const auto entries = engine::read_plot_file(o.plots);
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 10u);
    EXPECT_EQ((*entries)[0].title, "TEMPERATURE C");
    EXPECT_EQ((*entries)[0].description, "MAIN");
    EXPECT_EQ((*entries)[2].title, "LIQUID FLOW RATE KMOL/HR");
    EXPECT_EQ((*entries)[4].labels.size(), 5u);
    EXPECT_EQ((*entries)[5].labels, std::vector<std::string>{"A:  COMPONENT   NC6"});
    const engine::PlotEntry& k = (*entries)[8];
    EXPECT_EQ(k.title, "K VALUE Y/X MOLE BASIS");
    ASSERT_EQ(k.labels.front(), "A:  COMPONENT   C3");
    for (std::size_t j = 0; j < r.stages.size(); ++j) {
        const double ratio = r.stages[j].y[0] / r.stages[j].x[0];
        EXPECT_NEAR(k.y[0][j], ratio, 1.0e-4 * ratio) << "stage " << j + 1;
    }
}

// After the pages the report lists the products, duties and attached streams
// by name in the case's units: the side stripper's product, the stripper's
// reboiler and the pumparound's duty.
TEST_F(SolvedOutputs, TheReportNamesProductsDutiesAndAttachedStreams) {
    c = host::read_case_file(examples_dir() + "/side-stripper-pumparound.json");
    const host::SolveOutcome out = solve();
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, out.result, dir.string(), "side", note);
    const std::string rep = file_text(o.report);
    const auto line_of = [&](const std::string& head) {
        const auto at = rep.find("\n " + head);
        EXPECT_NE(at, std::string::npos) << head;
        return at == std::string::npos ? std::string() : rep.substr(at + 1, rep.find('\n', at + 1) - at - 1);
    };
    EXPECT_LT(rep.find(" STAGE TEMPERATURE"), rep.find("\n PRODUCTS"));
    std::istringstream product(line_of("side product").substr(26));
    std::string section, phase;
    int stage = 0;
    double flow = 0;
    product >> section >> stage >> phase >> flow;
    EXPECT_EQ(section, "stripper");
    EXPECT_EQ(stage, 5);
    EXPECT_EQ(phase, "LIQUID");
    // kmol/h: the product's rate target, met to the solver's tolerance
    EXPECT_NEAR(flow, 55.0, 55.0 * c.solver.tolerance);
    EXPECT_NE(line_of("side product reboiler").find("600"), std::string::npos);
    std::istringstream duty(line_of("upper pumparound").substr(26));
    duty >> section >> stage >> flow;
    EXPECT_EQ(stage, 4);
    EXPECT_NEAR(flow, -600.0, 1e-6);  // kW
    EXPECT_NE(rep.find("\n ATTACHED STREAMS"), std::string::npos);
}

// A column with free water: the report lists the water decanted from the
// condenser, and the water's K-value (the water monitor's, for water
// dissolved in the liquid x) is its equilibrium ratio y / x.
TEST_F(SolvedOutputs, TheReportShowsTheDecantedWater) {
    c = host::read_case_file(examples_dir() + "/free-water-decanter.json");
    c.solver.tolerance = 1e-7;
    const host::SolveOutcome out = solve();
    const host::ColumnResult& r = out.result;
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, r, dir.string(), "free-water", note);
    const std::string rep = file_text(o.report);
    // The case is written in metric units, and so is its report: kmol/h.
    const std::size_t at = rep.find(" FREE WATER (KMOL/HR)");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(engine::report_units(), engine::UnitSet::si);  // and SI again once it is written
    std::istringstream row(rep.substr(rep.find("\n main 1 ", at) + 1));
    std::string section;
    int stage = 0;
    double decanted = 0, carried = -1;
    row >> section >> stage >> decanted >> carried;
    EXPECT_EQ(stage, 1) << rep.substr(at);
    EXPECT_NEAR(decanted, r.stages[0].free_water * 3600.0, 1e-4);
    EXPECT_EQ(carried, 0.0);

    const auto entries = engine::read_plot_file(o.plots);
    ASSERT_TRUE(entries);
    const engine::PlotEntry* found = nullptr;
    for (const engine::PlotEntry& e : *entries)
        if (e.title == "K VALUE Y/X MOLE BASIS" && !found) found = &e;
    ASSERT_NE(found, nullptr);
    const engine::PlotEntry& k = *found;
    ASSERT_EQ(k.labels.front(), "A:  COMPONENT   H2O");
    const double ratio = r.stages[0].y[0] / r.stages[0].x[0];
    EXPECT_NEAR(k.y[0][0], ratio, 1.0e-4 * ratio);
}

// The converged column's summary in the results file and on the report's
// first page, against values formed here from the results file's own stage
// profile: the reflux ratio L(1) / D, the boilup ratio V(N) / B, each
// specification's achieved value, and the component balance of the feeds
// in the case file against the end products that the stages give.
struct SummaryCase {
    const char* file;
    const char* stripper;   // the side stripper's section, or nullptr
};

class SummaryAgreesWithTheProfile : public SolvedOutputs, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(SummaryAgreesWithTheProfile, InTheResultsFileAndOnTheFirstPage) {
    c = host::read_case_file(examples_dir() + "/" + GetParam().file);
    c.solver.tolerance = 1e-7;   // the balances close to the solver's tolerance
    host::ColumnResult r = solve().result;
    r.summary = host::summarise(c, r);
    const nlohmann::json j = nlohmann::json::parse(host::results_json(c, r));

    // The stage profile as the file gives it, section by section.
    std::map<std::string, std::vector<nlohmann::json>> by_section;
    for (const auto& st : j["stages"]) by_section[st["section"].get<std::string>()].push_back(st);
    const auto& main = by_section["main"];
    const nlohmann::json& top = main.front();
    const nlohmann::json& bottom = main.back();
    const double d = top["vapour"].get<double>() + top["liquid_draw"].get<double>();
    const double b = bottom["liquid"].get<double>();
    const double reflux = top["liquid"].get<double>() / d, boilup = bottom["vapour"].get<double>() / b;
    EXPECT_NEAR(j["reflux_ratio"].get<double>(), reflux, 1e-9 * reflux);
    EXPECT_NEAR(j["boilup_ratio"].get<double>(), boilup, 1e-9 * boilup);

    // Each component: fed (from the case file's feeds, in its units) against
    // the distillate, the bottoms and the stripper's bottoms.
    const auto& in = j["balance"]["component_in"];
    const auto& out = j["balance"]["component_out"];
    double fed_total = 0;
    for (const auto& f : j["feeds"]) fed_total += f["flow"].get<double>();
    for (const host::CaseComponent& comp : c.components) {
        double fed = 0;
        for (const host::Feed& f : c.feeds)
            fed += from_internal(c.units.molar_flow, f.flow.value) * f.composition[static_cast<std::size_t>(
                                                                         host::component_index(c, comp.id) - 1)];
        double left = top["vapour"].get<double>() * top["y"][comp.id].get<double>() +
                      top["liquid_draw"].get<double>() * top["x"][comp.id].get<double>() +
                      b * bottom["x"][comp.id].get<double>();
        if (GetParam().stripper) {
            const auto& sb = by_section[GetParam().stripper].back();
            left += sb["liquid"].get<double>() * sb["x"][comp.id].get<double>();
        }
        EXPECT_NEAR(in[comp.id].get<double>(), fed, 1e-9 * fed_total) << comp.id;
        EXPECT_NEAR(out[comp.id].get<double>(), left, 1e-9 * fed_total) << comp.id;
        EXPECT_NEAR(fed, left, 1e-5 * fed_total) << comp.id;
    }
    EXPECT_LT(j["balance"]["component_closure"].get<double>(), 1e-7);
    EXPECT_LT(j["balance"]["mass_closure"].get<double>(), 1e-7);
    EXPECT_LT(j["balance"]["energy_closure"].get<double>(), 1e-6);

    // Achieved values: a distillate rate is D, a reflux ratio L(1) / D, a
    // mole fraction in the stripper's product the sum of its bottom
    // liquid's fractions; a varied reflux ratio is found at L(1) / D.
    std::map<std::string, double> achieved;
    for (const auto& e : j["specifications"]) {
        const std::string kind = e["kind"].get<std::string>();
        double expected = 0;
        if (kind == "distillate_rate") expected = d;
        else if (kind == "reflux_ratio") expected = reflux;
        else if (kind == "mole_fraction") {
            const auto& sb = by_section[GetParam().stripper].back();
            for (const auto& id : {"NC10", "NC12"}) expected += sb["x"][id].get<double>();
        } else {
            ADD_FAILURE() << "no hand value for " << kind;
            continue;
        }
        if (e.contains("varied")) {
            EXPECT_TRUE(e["achieved"].is_number()) << e.dump();
            EXPECT_NEAR(e["found"].get<double>(), reflux, 1e-9 * reflux) << e.dump();
        }
        if (e["achieved"].is_null()) {
            // A varied start value is not a target of the converged column.
            EXPECT_EQ(kind, "reflux_ratio");
            continue;
        }
        EXPECT_NEAR(e["achieved"].get<double>(), expected, 1e-6 * std::abs(expected)) << e.dump();
        EXPECT_NEAR(e["achieved"].get<double>(), e["target"].get<double>(), 1e-4 * std::abs(expected)) << e.dump();
        achieved[e["name"].get<std::string>()] = expected;
    }

    // The first page says the same, in the same units.
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, r, dir.string(), "summary", note, "the-case.json");
    const std::string rep = file_text(o.report);
    const std::string first = rep.substr(0, rep.find("PAGE     2"));
    EXPECT_NE(first.find("PAGE     1"), std::string::npos) << first.substr(0, 300);
    EXPECT_NE(first.find(" CASE FILE: the-case.json"), std::string::npos);
    const auto value_after = [&](const std::string& head, int skip) {
        const auto at = first.find("\n " + head);
        EXPECT_NE(at, std::string::npos) << head;
        std::istringstream line(first.substr(at + 2 + head.size(), first.find('\n', at + 1) - at - 2 - head.size()));
        std::string word;
        for (int k = 0; k < skip; ++k) line >> word;
        double v = 0;
        line >> v;
        return v;
    };
    EXPECT_NEAR(value_after("REFLUX RATIO", 0), reflux, 1e-6);
    EXPECT_NEAR(value_after("BOILUP RATIO", 0), boilup, 1e-6);
    for (const auto& [name, expected] : achieved) {
        const auto at = first.find("\n " + name + " ");
        ASSERT_NE(at, std::string::npos) << name;
        const std::string line = first.substr(at + 1, first.find('\n', at + 1) - at - 1);
        const double shown = std::stod(line.substr(line.find_last_of(' ') + 1));
        EXPECT_NEAR(shown, expected, 1e-6 + 1e-6 * std::abs(expected)) << line;
    }
    double fed = 0;
    for (const auto& f : j["feeds"]) fed += f["mass_flow"].get<double>();
    EXPECT_NEAR(value_after("MASS KG/HR", 0), fed, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Columns, SummaryAgreesWithTheProfile,
                         ::testing::Values(SummaryCase{"two-product.json", nullptr},
                                           SummaryCase{"side-stripper-pumparound.json", "stripper"}));

// The inside iterations of every outside iteration, which add up to the
// solve's total; the closing line says both counts.
TEST_F(SolvedOutputs, InsideIterationsAreCountedPerOutsideIteration) {
    std::vector<std::string> lines;
    const host::ColumnResult r = solve([&](const std::string& line) { lines.push_back(line); }).result;
    // The iteration table's rows: outside iteration, its inside iterations.
    std::vector<int> table;
    for (const std::string& line : lines) {
        std::istringstream s(line);
        int ol = 0, il = 0;
        double err = 0;
        if (s >> ol >> il >> err) table.push_back(il);
    }
    EXPECT_EQ(r.inside_per_outside, table);
    ASSERT_EQ(static_cast<int>(r.inside_per_outside.size()), r.outside_iterations);
    int total = 0;
    for (const int n : table) total += n;
    EXPECT_EQ(r.inside_iterations, total);
    EXPECT_GT(total, r.inside_per_outside.back());
    EXPECT_EQ(host::closing_line(r).rfind("converged in " + std::to_string(r.outside_iterations) + " outside and " +
                                              std::to_string(total) + " inside iterations, ", 0),
              0u);
}

// The closing line after whole solves says that its iteration counts are
// the last solve's (they are not the whole run's), the time all of them.
TEST(ClosingLine, AfterWholeSolvesNamesTheLastSolveAndTheVariedQuantities) {
    host::ColumnResult r;
    r.outside_iterations = 7;
    r.inside_iterations = 107;
    r.solve_time = 0.309;
    EXPECT_EQ(host::closing_line(r), "converged in 7 outside and 107 inside iterations, 309 ms");
    r.trial_solves = 5;
    r.design = {{"stage temperature", "distillate", 0, 0, 0}, {"purity", "reflux_ratio", 0, 0, 0}};
    EXPECT_EQ(host::closing_line(r), "converged in 7 outside and 107 inside iterations in the last of 5 whole "
                                     "solves with \"distillate\", \"reflux_ratio\" fixed, 309 ms in all");
    r.status = -3;
    r.message = "not converged";
    r.advice = "give estimates";
    EXPECT_EQ(host::closing_line(r), "failed after 7 outside iterations in the last of 5 whole solves with "
                                     "\"distillate\", \"reflux_ratio\" fixed (309 ms in all): not converged; "
                                     "try: give estimates");
}

// The profile CSV holds the results file's stage profile: every stage, in
// the same section and number, with the same values.
TEST_F(SolvedOutputs, TheProfileCsvRoundTripsTheResultsProfile) {
    c = host::read_case_file(examples_dir() + "/side-stripper-pumparound.json");
    c.solver.tolerance = 1e-7;   // equilibrium to well within the K-values' check
    const host::ColumnResult r = solve().result;
    const host::StageProfiles p = host::stage_profiles(c, r);
    const nlohmann::json j = nlohmann::json::parse(host::results_json(c, r));
    std::istringstream csv(host::profile_csv(c, r, p.k));
    std::string line;
    std::getline(csv, line);
    const auto cells = [](const std::string& l) {
        std::vector<std::string> out;
        std::istringstream s(l);
        std::string cell;
        while (std::getline(s, cell, ',')) out.push_back(cell);
        if (!l.empty() && l.back() == ',') out.push_back("");
        return out;
    };
    const std::vector<std::string> head = cells(line);
    const std::size_t nc = c.components.size();
    ASSERT_EQ(head.size(), 6 + 3 * nc);
    EXPECT_EQ(head[2], "T (C)");
    EXPECT_EQ(head[5], "V (kmol/h)");
    EXPECT_EQ(head[6], "x C3");
    EXPECT_EQ(head[6 + 2 * nc], "K C3");
    std::size_t row = 0;
    while (std::getline(csv, line)) {
        ASSERT_LT(row, j["stages"].size());
        const auto& st = j["stages"][row];
        const std::vector<std::string> v = cells(line);
        ASSERT_EQ(v.size(), head.size()) << line;
        EXPECT_EQ(std::stoi(v[0]), st["stage"].get<int>());
        EXPECT_EQ(v[1], st["section"].get<std::string>());
        const char* keys[] = {"temperature", "pressure", "liquid", "vapour"};
        for (std::size_t k = 0; k < 4; ++k) {
            const double want = st[keys[k]].get<double>();
            EXPECT_NEAR(std::stod(v[2 + k]), want, 1e-9 * std::max(1.0, std::abs(want))) << keys[k];
        }
        for (std::size_t i = 0; i < nc; ++i) {
            const std::string& id = c.components[i].id;
            const double x = st["x"][id].get<double>(), y = st["y"][id].get<double>();
            EXPECT_NEAR(std::stod(v[6 + i]), x, 1e-9 * std::max(x, 1e-12));
            EXPECT_NEAR(std::stod(v[6 + nc + i]), y, 1e-9 * std::max(y, 1e-12));
            // At equilibrium the K-value is the ratio y / x.
            if (x > 1e-6) {
                EXPECT_NEAR(std::stod(v[6 + 2 * nc + i]), y / x, 1e-3 * y / x) << id << " row " << row;
            }
        }
        ++row;
    }
    EXPECT_EQ(row, j["stages"].size());
}

// A column of two sections: the plot file holds each profile once per
// section (the section named in its description, its stages numbered from
// its top), and the pictures draw one curve per section of each profile,
// the K-values on a log axis.
TEST_F(SolvedOutputs, ATwoSectionColumnHasOneCurvePerSection) {
    c = host::read_case_file(examples_dir() + "/side-stripper-pumparound.json");
    const host::ColumnResult r = solve().result;
    std::ostringstream note;
    const host::SolvedOutputs o = host::write_solved_outputs(c, r, dir.string(), "two-sections", note);
    const auto entries = engine::read_plot_file(o.plots);
    ASSERT_TRUE(entries);
    std::vector<const engine::PlotEntry*> temperature;
    for (const engine::PlotEntry& e : *entries)
        if (e.title == "TEMPERATURE C") temperature.push_back(&e);
    ASSERT_EQ(temperature.size(), 2u);
    EXPECT_EQ(temperature[0]->description, "MAIN");
    EXPECT_EQ(temperature[1]->description, "STRIPPER");
    const int sizes[] = {22, 5};
    const int firsts[] = {0, 22};
    for (std::size_t s = 0; s < 2; ++s) {
        const engine::PlotEntry& e = *temperature[s];
        ASSERT_EQ(e.y.size(), 1u);
        ASSERT_EQ(e.x.size(), static_cast<std::size_t>(sizes[s]));
        for (int j = 0; j < sizes[s]; ++j) {
            EXPECT_EQ(e.x[static_cast<std::size_t>(j)], j + 1.0);
            EXPECT_NEAR(e.y[0][static_cast<std::size_t>(j)], r.stages[static_cast<std::size_t>(firsts[s] + j)].t - 273.15, 1e-9);
        }
    }
    const std::vector<host::Picture> pictures = host::lay_out_pictures(*entries);
    const auto picture = [&](const std::string& title) -> const host::Picture* {
        for (const host::Picture& p : pictures)
            if (p.title.rfind(title, 0) == 0) return &p;
        return nullptr;
    };
    const host::Picture* t = picture("TEMPERATURE C");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->curves.size(), 2u);
    EXPECT_EQ(t->curves[0].label, "MAIN");
    EXPECT_EQ(t->curves[1].label, "STRIPPER");
    EXPECT_EQ(t->ytitle, "TEMPERATURE (C)");
    EXPECT_FALSE(t->logy);
    const host::Picture* k = picture("K VALUE Y/X MOLE BASIS - STRIPPER");
    ASSERT_NE(k, nullptr);
    EXPECT_TRUE(k->logy);
    EXPECT_EQ(k->curves.front().x.size(), 5u);
    EXPECT_EQ(picture("LIQUID FLOW RATE KMOL/HR")->ytitle, "LIQUID FLOW RATE (KMOL/HR)");
}

TEST_F(SolvedOutputs, ThePlotFileRefusesAnEntryItCannotHold) {
    engine::PlotEntry e;
    e.x = {1, 2};
    e.y.assign(6, {0.5, 0.5});
    EXPECT_FALSE(engine::add_plot_file_entry(e));
    e.y.assign(2, {0.5});
    EXPECT_FALSE(engine::add_plot_file_entry(e));
    e.y.assign(2, {0.5, 0.5});
    EXPECT_TRUE(engine::add_plot_file_entry(e));
    EXPECT_EQ(engine::plot_file_entries().size(), 1u);
}

}  // namespace
}  // namespace ducol::test

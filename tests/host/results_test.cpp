// The results file: written from a hand-made result in the case's units, and
// read back to the same result.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "host/case_reader.h"
#include "host/result.h"
#include "support/engine_test.h"

namespace ducol::test {
namespace {

using nlohmann::json;

class ResultsFileTest : public EngineTest {
protected:
    host::Case case_ = host::parse_case(R"({
      "units": {"set": "metric", "duty": "MW"},
      "components": ["C3", "NC4"],
      "sections": [{"name": "main", "stages": 3, "top_pressure": 10}],
      "feeds": [{"stage": 2, "flow": 100, "composition": [0.5, 0.5], "temperature": 40}],
      "specifications": [{"type": "reflux_ratio", "value": 2}, {"type": "bottoms_rate", "value": 50}]
    })");

    static host::ColumnResult hand_made() {
        host::ColumnResult r;
        r.status = 0;
        r.message = "converged";
        r.outside_iterations = 4;
        r.inside_iterations = 17;
        r.solve_time = 0.0123;
        for (int j = 0; j < 3; ++j) {
            host::StageResult s;
            s.t = 300.0 + 10 * j;
            s.p = 1.0e6;
            s.l = 0.02;
            s.v = j == 0 ? 0.0 : 0.03;
            s.wl = j == 0 ? 0.01 : 0.0;
            s.q = j == 0 ? -2.0e6 : (j == 2 ? 2.1e6 : 0.0);
            s.x = {0.6 - 0.2 * j, 0.4 + 0.2 * j};
            s.y = {0.8 - 0.2 * j, 0.2 + 0.2 * j};
            s.free_water = j == 0 ? 0.002 : 0.0;         // decanted from the condenser
            s.liquid_free_water = j == 1 ? 0.001 : 0.0;  // carried down with stage 2's liquid
            r.stages.push_back(s);
        }
        r.products.push_back({"distillate", 1, host::Phase::liquid, 0.01, 300.0, 1.0e6, {0.6, 0.4}});
        r.duties.push_back({"condenser", 1, -2.0e6});
        r.attached.push_back({"pa", 3, 2, host::Phase::liquid, 0.005, -1.0e5});
        r.notes.push_back("a note");
        return r;
    }
};

TEST_F(ResultsFileTest, WritesEverythingInTheCaseUnits) {
    const json j = json::parse(host::results_json(case_, hand_made()));
    EXPECT_EQ(j["units"]["temperature"], "C");
    EXPECT_EQ(j["units"]["duty"], "MW");
    EXPECT_EQ(j["status"]["code"], 0);
    EXPECT_EQ(j["outside_iterations"], 4);
    EXPECT_EQ(j["inside_iterations"], 17);
    EXPECT_DOUBLE_EQ(j["solve_time_s"].get<double>(), 0.0123);
    ASSERT_EQ(j["stages"].size(), 3u);
    const json& s1 = j["stages"][1];
    EXPECT_EQ(s1["section"], "main");
    EXPECT_EQ(s1["stage"], 2);
    EXPECT_NEAR(s1["temperature"].get<double>(), 36.85, 1e-9);
    EXPECT_NEAR(s1["pressure"].get<double>(), 10.0, 1e-12);
    EXPECT_NEAR(s1["vapour"].get<double>(), 108.0, 1e-9);  // kmol/h
    EXPECT_NEAR(s1["x"]["NC4"].get<double>(), 0.6, 1e-15);
    EXPECT_NEAR(j["stages"][0]["duty"].get<double>(), -2.0, 1e-12);
    EXPECT_NEAR(j["stages"][0]["free_water"].get<double>(), 7.2, 1e-12);  // kmol/h
    EXPECT_NEAR(s1["liquid_free_water"].get<double>(), 3.6, 1e-12);
    EXPECT_FALSE(j["stages"][2].contains("free_water")) << "a stage without free water names none";
    EXPECT_EQ(j["products"][0]["name"], "distillate");
    EXPECT_EQ(j["attached_streams"][0]["to"]["stage"], 2);
    EXPECT_EQ(j["notes"][0], "a note");
    host::ColumnResult quiet = hand_made();
    quiet.notes.clear();
    EXPECT_FALSE(json::parse(host::results_json(case_, quiet)).contains("notes"));
}

// A packed and a tray section's hydraulics in field units: lengths (the
// height over the weir among them) in feet, pressure drops in psi and the
// drop per height in psi per foot (the pound 0.45359237 kg, standard gravity
// 9.80665 m/s2, the inch 0.0254 m); the tray's ratios as they are, and none
// of them on the packed stage.
TEST_F(ResultsFileTest, SectionHydraulicsInFieldUnits) {
    host::Case field = case_;
    field.units = *host::named_unit_set("field");
    host::ColumnResult r = hand_made();
    host::InternalsResult pk;
    pk.name = "bed";
    pk.packed = true;
    pk.first_stage = pk.last_stage = 2;
    pk.diameter = 1.2;
    pk.height = 3.0;
    pk.stages.push_back({2, 0.7, 250.0, 0.0, 100.0});
    r.internals.push_back(pk);
    host::InternalsResult tr;
    tr.name = "trays";
    tr.first_stage = tr.last_stage = 3;
    tr.diameter = 1.5;
    tr.height = 0.6;
    tr.stages.push_back({3, 0.8, 700.0, 0.55, 0.0, 0.02, 0.3, 0.5, 0.4});
    r.internals.push_back(tr);
    const json j = json::parse(host::results_json(field, r));
    const double ft = 0.3048, psi = 0.45359237 * 9.80665 / (0.0254 * 0.0254);
    EXPECT_EQ(j["units"]["length"], "ft");
    EXPECT_NEAR(j["internals"][0]["diameter"].get<double>(), 1.2 / ft, 1e-9);
    const json& h = j["stages"][1]["hydraulics"];
    EXPECT_NEAR(h["pressure_drop"].get<double>(), 250.0 / psi, 1e-12);
    EXPECT_NEAR(h["pressure_drop_per_height"].get<double>(), 100.0 * ft / psi, 1e-12);
    for (const char* key : {"height_over_weir", "tray_froth_density", "downcomer_froth_density",
                            "system_limit_approach"})
        EXPECT_FALSE(h.contains(key)) << key;
    const json& t = j["stages"][2]["hydraulics"];
    EXPECT_NEAR(t["pressure_drop"].get<double>(), 700.0 / psi, 1e-12);
    EXPECT_EQ(t["downcomer_backup"].get<double>(), 0.55);
    EXPECT_NEAR(t["height_over_weir"].get<double>(), 0.02 / ft, 1e-12);
    EXPECT_EQ(t["tray_froth_density"].get<double>(), 0.3);
    EXPECT_EQ(t["downcomer_froth_density"].get<double>(), 0.5);
    EXPECT_EQ(t["system_limit_approach"].get<double>(), 0.4);
}

TEST_F(ResultsFileTest, ReadsBackWhatItWrote) {
    const host::ColumnResult r = hand_made();
    const host::ColumnResult back = host::parse_results(case_, host::results_json(case_, r));
    ASSERT_EQ(back.stages.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
        EXPECT_NEAR(back.stages[j].t, r.stages[j].t, 1e-9);
        EXPECT_NEAR(back.stages[j].v, r.stages[j].v, 1e-15);
        EXPECT_NEAR(back.stages[j].wl, r.stages[j].wl, 1e-15);
        EXPECT_NEAR(back.stages[j].q, r.stages[j].q, 1e-6);
        EXPECT_EQ(back.stages[j].y, r.stages[j].y);
        EXPECT_NEAR(back.stages[j].free_water, r.stages[j].free_water, 1e-15);
        EXPECT_NEAR(back.stages[j].liquid_free_water, r.stages[j].liquid_free_water, 1e-15);
    }
    EXPECT_EQ(back.outside_iterations, 4);
    ASSERT_EQ(back.attached.size(), 1u);
    EXPECT_EQ(back.attached[0].from, 3);
    EXPECT_EQ(back.attached[0].to, 2);
    EXPECT_EQ(back.notes, r.notes);
    EXPECT_THROW(host::parse_results(case_, R"({"units": {}})"), std::runtime_error);
}

}  // namespace
}  // namespace ducol::test

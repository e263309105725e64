// Reading case files: units, the resolved model, and a table of bad files,
// each of which must be refused with its field's path.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "host/case_reader.h"
#include "support/engine_test.h"

namespace ducol::test {
namespace {

using nlohmann::json;

// A small valid case: two components, one section, one feed.
json base_case() {
    return json::parse(R"({
      "title": "base",
      "units": "metric",
      "components": ["C3", "NC4"],
      "sections": [{"name": "main", "stages": 10, "top_pressure": 10, "pressure_drop": 0.1}],
      "condenser": "total",
      "reboiler": true,
      "feeds": [{"name": "f", "stage": 5, "flow": 100, "composition": {"C3": 0.4, "NC4": 0.6},
                 "temperature": 40}],
      "side_draws": [{"name": "sd", "stage": 3, "phase": "liquid", "rate": 5}],
      "specifications": [{"type": "reflux_ratio", "value": 2},
                         {"type": "distillate_rate", "value": 40}]
    })");
}

class CaseReaderTest : public EngineTest {};

TEST_F(CaseReaderTest, PlainNumbersTakeTheFileUnitsAndTaggedValuesTheirOwn) {
    json j = base_case();
    j["feeds"][0]["pressure"] = {{"value", 150}, {"unit", "psia"}};
    j["sections"][0]["top_pressure"] = {{"value", 1000}, {"unit", "kPa"}};
    j["heaters"] = json::array({{{"name", "h"}, {"stage", 4}, {"duty", {{"value", -1}, {"unit", "MMBtu/h"}}}}});
    j["specifications"][1]["value"] = {{"value", 3600}, {"unit", "kg/h"}};
    const host::Case c = host::parse_case(j.dump());

    const auto& f = c.feeds.front();
    EXPECT_DOUBLE_EQ(*f.temperature, 313.15);                         // 40 C
    EXPECT_DOUBLE_EQ(f.flow.value, 100.0 / 3600.0);                   // kmol/h
    EXPECT_NEAR(*f.pressure, 150 * 6894.757293168, 1e-6);
    EXPECT_DOUBLE_EQ(c.sections[0].top_pressure, 1.0e6);
    EXPECT_DOUBLE_EQ(c.sections[0].drop_per_stage, 1.0e4);            // 0.1 bar
    EXPECT_NEAR(c.heaters[0].duty, -1.0e6 * 1055.05585262 / 3600.0, 1e-6);
    EXPECT_EQ(c.specifications[1].basis, host::FlowBasis::mass);
    EXPECT_DOUBLE_EQ(c.specifications[1].value, 1.0);                 // kg/s
    EXPECT_EQ(c.units.duty.name, "kW");
}

// Mass fractions and recoveries are the fraction and recovery targets on
// mass basis; a design target may vary a feed's flow or a side draw's rate.
TEST_F(CaseReaderTest, MassTargetsAndTheirVariedQuantitiesAreRead) {
    json j = base_case();
    j["design_specifications"] = json::array(
        {{{"type", "mass_fraction"}, {"product", "bottoms"}, {"components", {"C3"}}, {"value", 0.01}, {"vary", "f"}},
         {{"type", "mass_recovery"}, {"product", "distillate"}, {"components", {"NC4"}}, {"value", 0.02},
          {"vary", "sd"}, {"lower", 1}, {"upper", 10}}});
    const host::Case c = host::parse_case(j.dump());
    ASSERT_EQ(c.design_specifications.size(), 2u);
    EXPECT_EQ(c.design_specifications[0].target.kind, host::SpecKind::mole_fraction);
    EXPECT_EQ(c.design_specifications[1].target.kind, host::SpecKind::recovery);
    for (const host::DesignSpecification& d : c.design_specifications)
        EXPECT_EQ(d.target.basis, host::FlowBasis::mass) << d.target.name;
    EXPECT_EQ(c.design_specifications[0].vary, "f");
    EXPECT_EQ(*c.design_specifications[1].upper, 10.0);
}

TEST_F(CaseReaderTest, UnitsRoundTripThroughTheTable) {
    struct Row {
        host::Quantity q;
        const char* unit;
        double value, internal;
    };
    const Row rows[] = {
        {host::Quantity::temperature, "F", 32.0, 273.15},
        {host::Quantity::temperature, "R", 491.67, 273.15},
        {host::Quantity::temperature_difference, "F", 9.0, 5.0},
        {host::Quantity::pressure, "atm", 1.0, 101325.0},
        {host::Quantity::molar_flow, "lbmol/h", 3600.0, 0.45359237},
        {host::Quantity::mass_flow, "t/d", 86.4, 1.0},
        {host::Quantity::duty, "Gcal/h", 3.6, 4.1868e6},
        {host::Quantity::enthalpy, "Btu/lbmol", 1.0, 1055.05585262 / 0.45359237},
        // Every other unit, from its definition: the pound 0.45359237 kg,
        // standard gravity 9.80665 m/s2, the inch 0.0254 m, the
        // International Table calorie 4.1868 J.
        {host::Quantity::temperature, "C", 25.0, 298.15},
        {host::Quantity::temperature, "K", 300.0, 300.0},
        {host::Quantity::temperature_difference, "C", 10.0, 10.0},
        {host::Quantity::temperature_difference, "R", 9.0, 5.0},
        {host::Quantity::pressure, "kPa", 1.0, 1.0e3},
        {host::Quantity::pressure, "MPa", 1.0, 1.0e6},
        {host::Quantity::pressure, "bar", 1.0, 1.0e5},
        {host::Quantity::pressure, "mbar", 1.0, 1.0e2},
        {host::Quantity::pressure, "psia", 1.0, 0.45359237 * 9.80665 / (0.0254 * 0.0254)},
        {host::Quantity::pressure, "psi", 1.0, 0.45359237 * 9.80665 / (0.0254 * 0.0254)},
        {host::Quantity::pressure, "mmHg", 760.0, 101325.0},
        {host::Quantity::pressure, "kg/cm2", 1.0, 9.80665 / 1.0e-4},
        {host::Quantity::molar_flow, "kmol/s", 2.0, 2.0},
        {host::Quantity::molar_flow, "kmol/h", 3600.0, 1.0},
        {host::Quantity::molar_flow, "kmol/d", 86400.0, 1.0},
        {host::Quantity::molar_flow, "mol/s", 1000.0, 1.0},
        {host::Quantity::molar_flow, "lbmol/d", 86400.0, 0.45359237},
        {host::Quantity::mass_flow, "kg/s", 2.0, 2.0},
        {host::Quantity::mass_flow, "kg/h", 3600.0, 1.0},
        {host::Quantity::mass_flow, "kg/d", 86400.0, 1.0},
        {host::Quantity::mass_flow, "t/h", 3.6, 1.0},
        {host::Quantity::mass_flow, "lb/h", 3600.0, 0.45359237},
        {host::Quantity::duty, "W", 2.0, 2.0},
        {host::Quantity::duty, "kW", 1.0, 1.0e3},
        {host::Quantity::duty, "MW", 1.0, 1.0e6},
        {host::Quantity::duty, "kJ/h", 3600.0, 1.0e3},
        {host::Quantity::duty, "GJ/h", 3.6, 1.0e6},
        {host::Quantity::duty, "kcal/h", 3600.0, 4186.8},
        {host::Quantity::duty, "Btu/h", 3600.0, 1055.05585262},
        {host::Quantity::duty, "MMBtu/h", 3.6, 1055.05585262e3},
        {host::Quantity::enthalpy, "J/kmol", 2.0, 2.0},
        {host::Quantity::enthalpy, "kJ/kmol", 1.0, 1.0e3},
        {host::Quantity::enthalpy, "J/mol", 1.0, 1.0e3},
        {host::Quantity::enthalpy, "kJ/mol", 1.0, 1.0e6},
        {host::Quantity::enthalpy, "kcal/kmol", 1.0, 4186.8},
        {host::Quantity::length, "m", 2.0, 2.0},
        {host::Quantity::length, "cm", 100.0, 1.0},
        {host::Quantity::length, "mm", 1000.0, 1.0},
        {host::Quantity::length, "ft", 1.0, 0.3048},
        {host::Quantity::length, "in", 12.0, 0.3048},
    };
    for (const Row& r : rows) {
        const auto u = host::find_unit(r.q, r.unit);
        ASSERT_TRUE(u) << r.unit;
        EXPECT_NEAR(host::to_internal(*u, r.value), r.internal, 1e-9 * r.internal) << r.unit;
        EXPECT_NEAR(host::from_internal(*u, r.internal), r.value, 1e-9 * r.value) << r.unit;
    }
    EXPECT_FALSE(host::find_unit(host::Quantity::pressure, "K"));
}

TEST_F(CaseReaderTest, ResolvesStagesAcrossSectionsAndPressures) {
    json j = base_case();
    j["sections"][0]["condenser_pressure_drop"] = 0.3;
    j["sections"].push_back({{"name", "kero"}, {"stages", 4}});
    j["feeds"].push_back({{"name", "steam"}, {"stage", {{"section", "kero"}, {"stage", 4}}},
                          {"flow", 2}, {"composition", {1.0, 0.0}}, {"vapour_fraction", 1}});
    j["side_strippers"] = json::array({{{"name", "kero"}, {"section", "kero"}, {"draw_stage", 6},
                                        {"return_stage", 5}, {"product_rate", 10},
                                        {"steam_feed", "steam"}}});
    const host::Case c = host::parse_case(j.dump());
    EXPECT_EQ(host::total_stages(c), 14);
    EXPECT_EQ(host::global_stage(c, c.feeds[1].stage), 14);
    EXPECT_EQ(host::stage_ref(c, 11).section, 2);
    EXPECT_EQ(host::stage_ref(c, 11).stage, 1);
    const auto p = host::stage_pressures(c);
    EXPECT_DOUBLE_EQ(p[0], 1.0e6);
    EXPECT_DOUBLE_EQ(p[1], 1.03e6);                 // condenser drop
    EXPECT_DOUBLE_EQ(p[2], 1.04e6);                 // then 0.1 bar per stage
    EXPECT_DOUBLE_EQ(p[10], p[5]);                  // the stripper at its draw stage's pressure
}

// One bad file per row: the path of the field at fault and a word of the message.
TEST_F(CaseReaderTest, BadCaseFilesNameTheFieldAtFault) {
    struct Row {
        const char* what;
        std::function<void(json&)> change;
        const char* path;
        const char* message;
    };
    const Row rows[] = {
        {"unknown key", [](json& j) { j["feeds"][0]["temprature"] = 40; }, "feeds[0].temprature", "unknown key"},
        {"unknown top key", [](json& j) { j["colour"] = "red"; }, "colour", "unknown key"},
        {"wrong type", [](json& j) { j["sections"][0]["stages"] = "ten"; }, "sections[0].stages", "whole number"},
        {"fractional stage count", [](json& j) { j["sections"][0]["stages"] = 2.5; }, "sections[0].stages", "whole number"},
        {"unknown unit", [](json& j) { j["feeds"][0]["temperature"] = {{"value", 40}, {"unit", "Celsius"}}; },
         "feeds[0].temperature.unit", "unknown temperature unit"},
        {"unit of the wrong quantity", [](json& j) { j["feeds"][0]["flow"] = {{"value", 1}, {"unit", "bar"}}; },
         "feeds[0].flow.unit", "unknown flow unit"},
        {"unknown unit set", [](json& j) { j["units"] = "imperial"; }, "units", "unknown unit set"},
        {"stage outside the column", [](json& j) { j["feeds"][0]["stage"] = 11; }, "feeds[0].stage", "outside"},
        {"stage zero", [](json& j) { j["side_draws"][0]["stage"] = 0; }, "side_draws[0].stage", "outside"},
        {"unknown section", [](json& j) { j["feeds"][0]["stage"] = {{"section", "x"}, {"stage", 1}}; },
         "feeds[0].stage.section", "unknown section"},
        {"composition sum", [](json& j) { j["feeds"][0]["composition"]["NC4"] = 0.5; },
         "feeds[0].composition", "sum to 0.9"},
        {"composition length", [](json& j) { j["feeds"][0]["composition"] = {1.0}; },
         "feeds[0].composition", "one per component"},
        {"unknown component in a composition", [](json& j) { j["feeds"][0]["composition"]["C5"] = 0.0; },
         "feeds[0].composition.C5", "unknown component"},
        {"unknown databank component", [](json& j) { j["components"][1] = "unobtainium"; }, "components[1]",
         "unknown component"},
        {"component twice", [](json& j) { j["components"][1] = "propane"; }, "components[1]", "twice"},
        {"pseudo-component without gravity",
         [](json& j) { j["components"][1] = {{"id", "P1"}, {"normal_boiling_point", 400}}; }, "components[1]",
         "\"specific_gravity\" is missing"},
        {"feed state twice", [](json& j) { j["feeds"][0]["vapour_fraction"] = 0.5; }, "feeds[0]", "exactly one"},
        {"fraction above one", [](json& j) { j["feeds"][0].erase("temperature"); j["feeds"][0]["vapour_fraction"] = 1.5; },
         "feeds[0].vapour_fraction", "fraction"},
        {"temperature below absolute zero", [](json& j) { j["feeds"][0]["temperature"] = -300; },
         "feeds[0].temperature", "absolute zero"},
        {"negative flow", [](json& j) { j["side_draws"][0]["rate"] = -1; }, "side_draws[0].rate", "negative"},
        {"pass-on with a rate",
         [](json& j) {
             j["attached_streams"] = json::array(
                 {{{"name", "p"}, {"kind", "liquid_pass"}, {"from", 10}, {"to", 3}, {"rate", 5}}});
         },
         "attached_streams[0].rate", "takes no rate"},
        {"pass-on without its stage",
         [](json& j) { j["attached_streams"] = json::array({{{"name", "p"}, {"kind", "vapour_pass"}, {"from", 1}}}); },
         "attached_streams[0]", "\"to\" is missing"},
        {"unknown phase", [](json& j) { j["side_draws"][0]["phase"] = "solid"; }, "side_draws[0].phase", "not one of"},
        {"unknown spec", [](json& j) { j["specifications"][0]["type"] = "purity"; },
         "specifications[0].type", "unknown spec type"},
        {"too few specifications", [](json& j) { j["specifications"].erase(1); }, "specifications",
         "2 free duties"},
        {"unknown product", [](json& j) {
             j["specifications"][1] = {{"type", "mole_fraction"}, {"product", "overhead"}, {"components", {"C3"}},
                                       {"value", 0.9}};
         }, "specifications[1].product", "unknown product"},
        {"nothing to vary", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "recovery"}, {"product", "bottoms"},
                                                        {"components", {"NC4"}}, {"value", 0.99},
                                                        {"vary", "feed"}}});
         }, "design_specifications[0].vary", "nothing called"},
        {"no feeds", [](json& j) { j["feeds"] = json::array(); }, "feeds", "at least one feed"},
        {"missing top pressure", [](json& j) { j["sections"][0].erase("top_pressure"); }, "sections[0]",
         "\"top_pressure\" is missing"},
        {"unconnected section", [](json& j) { j["sections"].push_back({{"name", "s"}, {"stages", 3}}); },
         "sections[1]", "not connected"},
        {"free water that is not water", [](json& j) { j["free_water"] = {{"component", "C3"}}; },
         "free_water.component", "must be water"},
        {"negative free-water return ratio",
         [](json& j) {
             j["components"].push_back("H2O");
             j["free_water"] = {{"component", "H2O"}, {"return_ratio", -0.5}};
         },
         "free_water.return_ratio", "cannot be negative"},
        {"free water returned from every stage",
         [](json& j) {
             j["components"].push_back("H2O");
             j["free_water"] = {{"component", "H2O"}, {"stages", "all"}, {"return_ratio", 1}};
         },
         "free_water.return_ratio", "condenser decanter only"},
        {"stripper drawing from itself", [](json& j) {
             j["sections"].push_back({{"name", "s"}, {"stages", 3}});
             j["side_strippers"] = json::array({{{"section", "s"}, {"draw_stage", {{"section", "s"}, {"stage", 1}}},
                                                 {"return_stage", 2}, {"product_rate", 1}, {"reboiler_duty", 0}}});
         }, "side_strippers[0].draw_stage", "another section"},
        {"bounds the wrong way round", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "stage_temperature"}, {"stage", 2}, {"value", 50},
                                                        {"vary", "reflux_ratio"}, {"lower", 3}, {"upper", 1}}});
         }, "design_specifications[0].upper", "above the lower"},
        {"two specifications of one name", [](json& j) { j["specifications"][1]["type"] = "reflux_ratio"; },
         "specifications[1]", "listed already"},
        {"solver limit", [](json& j) { j["solver"] = {{"max_outside_iterations", 0}}; },
         "solver.max_outside_iterations", "from 1"},
        {"curve the engine does not compute", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "curve_point"}, {"curve", "d1160"}, {"percent", 50},
                                                        {"product", "bottoms"}, {"value", 400}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].curve", "not one of"},
        {"percent above 100", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "curve_point"}, {"curve", "d86"}, {"percent", 101},
                                                        {"product", "bottoms"}, {"value", 400}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].percent", "from 0 to 100"},
        {"duty of a stage and a stream", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "duty"}, {"stage", 2}, {"stream", "x"},
                                                        {"value", 1}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].stream", "not both"},
        {"flow ratio of a product", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "flow_ratio"}, {"product", "distillate"},
                                                        {"value", 1}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].product", "takes no product"},
        {"flow ratio without a base", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "flow_ratio"}, {"stage", 3},
                                                        {"value", 1}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0]", "\"base\" is missing"},
        {"flow ratio over two bases", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "flow_ratio"}, {"stage", 3},
                                                        {"base", {{"stage", 2}, {"feeds", {"feed"}}}},
                                                        {"value", 1}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].base", "\"products\" or \"feeds\""},
        {"product-to-feed ratio of an unknown feed", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "product_feed_ratio"}, {"stage", 1},
                                                        {"base", {{"feeds", {"crude"}}}},
                                                        {"value", 0.4}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].base.feeds[0]", "unknown feed"},
        {"property of a product and a stage", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "property"}, {"property", "temperature"},
                                                        {"product", "bottoms"}, {"stage", 2},
                                                        {"value", 300}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].product", "not both"},
        {"a key of another kind", [](json& j) {
             j["design_specifications"] = json::array({{{"type", "flash_point"}, {"product", "bottoms"},
                                                        {"percent", 10}, {"value", 300}, {"vary", "reflux_ratio"}}});
         }, "design_specifications[0].percent", "takes no percent"},
    };
    for (const Row& row : rows) {
        json j = base_case();
        row.change(j);
        try {
            host::parse_case(j.dump());
            ADD_FAILURE() << row.what << ": accepted";
        } catch (const host::CaseError& e) {
            EXPECT_EQ(e.path(), row.path) << row.what << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(row.message), std::string::npos) << row.what << ": " << e.what();
        }
    }
}

// A databank component is named in compositions and specifications by the
// word `components` lists it by, by its ID or by its databank name.
TEST_F(CaseReaderTest, AComponentIsNamedByTheWordItIsListedBy) {
    const host::Case c = host::parse_case(R"({
      "components": ["propane", "n-butane"],
      "sections": [{"name": "main", "stages": 5, "top_pressure": 1e6}],
      "feeds": [{"stage": 3, "flow": 100, "composition": {"propane": 0.4, "NC4": 0.6}, "temperature": 300}],
      "specifications": [{"type": "mole_fraction", "product": "bottoms", "components": ["n-butane"], "value": 0.9},
                         {"type": "reflux_ratio", "value": 2}]
    })");
    ASSERT_EQ(c.components.size(), 2u);
    EXPECT_EQ(c.components[0].id, "C3");
    EXPECT_EQ(c.feeds[0].composition, (std::vector<double>{0.4, 0.6}));
    EXPECT_EQ(c.specifications[0].components, std::vector<int>{2});
    EXPECT_EQ(host::component_index(c, "PROPANE"), 1);
    EXPECT_EQ(host::component_index(c, "ethane"), 0);   // in the databank, not in the case
}

TEST_F(CaseReaderTest, TextThatIsNotJsonIsRefusedWithoutAPath) {
    try {
        host::parse_case("{\"components\": [");
        ADD_FAILURE() << "accepted";
    } catch (const host::CaseError& e) {
        EXPECT_EQ(e.path(), "");
        EXPECT_NE(std::string(e.what()).find("not valid JSON"), std::string::npos);
    }
    EXPECT_THROW(host::read_case_file("/nonexistent/case.json"), host::CaseError);
}

}  // namespace
}  // namespace ducol::test

// Every kind of design target from the case file, each on a column of its
// own: the target takes the value the solved base column gives it, the
// quantity it varies starts away from its base value, and the solve must
// find the base column again. The converged state passes the independent
// check, whose own evaluation of the target (from the engine's property
// services for property sets, curve points and petroleum properties) meets
// the target, and the achieved value the results carry agrees with it.
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/case_reader.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/solve.h"
#include "host/targets.h"
#include "host/varied.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using json = nlohmann::json;

class DesignKinds : public EngineTest {};

// A shipped example at the tight tolerance of these tests, with the
// additions a row asks for.
json example(const std::string& name) {
    const bool draw = name == "two-product with a draw";
    json j = json::parse(file_text(examples_dir() + "/" + (draw ? std::string("two-product") : name) + ".json"));
    j["solver"]["tolerance"] = 1.0e-7;
    j["solver"]["diagnostic_level"] = 0;
    j["solver"]["terminal_level"] = 0;
    j.erase("design_specifications");
    // An intercooler gives the debutaniser a stage duty of its own, and a
    // liquid side draw a stage draw.
    if (name == "two-product") {
        j["heaters"] = {{{"name", "intercooler"}, {"stage", 5}, {"duty", -150.0}}};
        j["side_draws"] = {{{"name", "side"}, {"stage", 15}, {"phase", "liquid"}, {"rate", 5.0}}};
    }
    // A liquid draw that leaves the column as an attached stream.
    if (draw) j["attached_streams"] = {{{"name", "draw"}, {"kind", "liquid_draw"}, {"from", 15}, {"rate", 5.0}, {"duty", 0.0}}};
    return j;
}

struct Row {
    const char* column;
    const char* vary;   // its start is moved by `start`
    double start;
    json target;        // the target's keys but its value, which the base column gives
};

TEST_F(DesignKinds, EachKindFindsTheBaseColumnAndTheCheckerAgrees) {
    const Row rows[] = {
        {"two-product", "distillate_rate", 0.9,
         {{"type", "std_volume_fraction"}, {"product", "distillate"}, {"components", {"C3", "IC4"}}}},
        // The bottoms keep this share of IC5 and NC5 at a second reflux
        // ratio near 49 as well: bounds name the root.
        {"two-product", "reflux_ratio", 0.8,
         {{"type", "std_volume_recovery"}, {"product", "bottoms"}, {"components", {"IC5", "NC5"}},
          {"lower", 1.0}, {"upper", 10.0}}},
        {"two-product", "distillate_rate", 0.9,
         {{"type", "component_flow"}, {"product", "distillate"}, {"components", {"NC4"}}}},
        {"two-product", "reflux_ratio", 0.8,
         {{"type", "component_flow"}, {"stage", 15}, {"phase", "liquid"}, {"components", {"NC4"}}}},
        {"side-stripper-pumparound", "upper pumparound", 0.8,
         {{"type", "component_flow"}, {"stage", 6}, {"phase", "liquid"}, {"components", {"NC10"}}}},
        {"two-product", "distillate_rate", 0.9,
         {{"type", "flow_ratio"}, {"stage", 15}, {"components", {"NC5"}},
          {"base", {{"products", {"bottoms"}}, {"components", {"NC5"}}}}}},
        {"two-product", "feed", 1.1,
         {{"type", "flow_ratio"}, {"stage", 15}, {"basis", "mass"}, {"base", {{"feeds", {"feed"}}}},
          {"lower", 50}, {"upper", 200}}},
        {"partial-condenser-side-draw", "propane vapour", 0.8,
         {{"type", "flow_ratio"}, {"stage", 18}, {"phase", "vapour"}, {"components", {"C3"}},
          {"base", {{"stage", 18}, {"phase", "vapour"}, {"components", {"C3", "IC4"}}}}}},
        {"two-product", "intercooler", 0.5, {{"type", "duty"}, {"stage", 20}}},
        {"two-product", "reflux_ratio", 0.8, {{"type", "duty_ratio"}, {"stage", 1}, {"base", {{"stage", 5}}}}},
        {"side-stripper-pumparound", "reflux_ratio", 0.8,
         {{"type", "duty_ratio"}, {"stage", 1}, {"base", {{"stream", "upper pumparound"}}}}},
        {"two-product", "side", 0.8, {{"type", "product_feed_ratio"}, {"stage", 15}, {"basis", "std_volume"}}},
        {"two-product with a draw", "distillate_rate", 0.9,
         {{"type", "product_feed_ratio"}, {"stream", "draw"}, {"basis", "mass"}}},
        {"two-product with a draw", "reflux_ratio", 0.8,
         {{"type", "product_feed_ratio"}, {"stream", "draw"}, {"basis", "std_volume"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "property"}, {"property", "molar_mass"}, {"product", "distillate"}}},
        {"two-product", "reflux_ratio", 0.8,
         {{"type", "property_difference"}, {"property", "temperature"}, {"stage", 20},
          {"base", {{"stage", 1}, {"phase", "vapour"}}}}},
        {"two-product", "reflux_ratio", 0.8,
         {{"type", "property_ratio"}, {"property", "mass_flow"}, {"stage", 10}, {"phase", "mixed"},
          {"base", {{"product", "bottoms"}}}}},
        {"two-product", "distillate_rate", 0.9,
         {{"type", "curve_point"}, {"curve", "tbp_volume"}, {"percent", 50}, {"product", "bottoms"}}},
        {"two-product", "distillate_rate", 0.9,
         {{"type", "curve_point"}, {"curve", "d86"}, {"percent", 90}, {"product", "distillate"}}},
        {"two-product", "distillate_rate", 0.9,
         {{"type", "curve_point"}, {"curve", "tbp_mass"}, {"percent", 30}, {"product", "bottoms"}}},
        {"two-product", "reflux_ratio", 0.8,
         {{"type", "curve_point"}, {"curve", "tbp_mole"}, {"percent", 70}, {"stage", 3}}},
        {"two-product", "distillate_rate", 0.9,
         {{"type", "curve_point"}, {"curve", "d1160_10mmhg"}, {"percent", 50}, {"product", "bottoms"}}},
        {"two-product", "reflux_ratio", 0.8,
         {{"type", "curve_gap"}, {"curve", "d86"}, {"product", "bottoms"}, {"base", {{"product", "distillate"}}}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "flash_point"}, {"product", "bottoms"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "pour_point"}, {"product", "bottoms"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "watson_factor"}, {"product", "bottoms"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "pseudo_critical_temperature"}, {"product", "distillate"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "reid_vapour_pressure"}, {"product", "bottoms"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "specific_gravity"}, {"product", "distillate"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "api_gravity"}, {"product", "bottoms"}}},
        {"two-product", "distillate_rate", 0.9, {{"type", "std_molar_density"}, {"product", "distillate"}}},
    };
    const host::CheckTolerances tol;
    for (const Row& row : rows) {
        const std::string label = std::string(row.column) + ", " + row.target["type"].get<std::string>() +
                                  " varying " + row.vary;
        SCOPED_TRACE(label);
        json j = example(row.column);
        const host::Case base = host::parse_case(j.dump());
        const host::SolveOutcome first = host::solve_case(base);
        ASSERT_TRUE(first.ran) << first.error;
        ASSERT_EQ(first.result.status, 0) << first.result.message;

        // The target read from the file with a stand-in value, then given
        // the base column's.
        json t = row.target;
        t["name"] = "target";
        t["value"] = t["type"] == "duty" ? json(-1.0) : json(0.5);
        t["vary"] = row.vary;
        j["design_specifications"] = {t};
        host::Case c = host::parse_case(j.dump());
        host::DesignSpecification& d = c.design_specifications.front();
        const host::SpecCheck at_base = host::evaluate_target(c, first.result, d.target);
        ASSERT_TRUE(at_base.evaluated);
        d.target.value = at_base.actual;
        double* varied = host::varied_slot(c, row.vary)->value;
        const double found = *varied;
        *varied *= row.start;

        const host::SolveOutcome out = host::solve_case(c);
        ASSERT_TRUE(out.ran) << out.error;
        const host::ColumnResult& r = out.result;
        std::cout << label << ": status " << r.status << ", " << r.outside_iterations << " outside iterations, "
                  << r.trial_solves << " trial solves\n";
        ASSERT_EQ(r.status, 0) << r.message;
        const host::CheckReport rep = host::check_converged_state(c, r);
        EXPECT_TRUE(rep.passed(tol)) << ::testing::PrintToString(rep.failures(tol));
        ASSERT_FALSE(rep.specifications.empty());
        const host::SpecCheck& checked = rep.specifications.back();
        EXPECT_TRUE(checked.evaluated);
        ASSERT_EQ(r.design.size(), 1u);
        EXPECT_NEAR(r.design[0].achieved, checked.actual, 1e-6 * std::fabs(checked.actual));
        EXPECT_NEAR(r.design[0].found, found, 1e-4 * std::fabs(found));
    }
}

// The product of a product-to-feed ratio as an attached stream: a liquid
// draw, and one per column. Each other case is refused, naming the target.
TEST_F(DesignKinds, AProductToFeedRatioTakesOneLiquidAttachedStream) {
    struct Case_ {
        const char* label;
        json streams;
        json targets;
        const char* error;
    };
    const json liquid = {{"name", "draw"}, {"kind", "liquid_draw"}, {"from", 15}, {"rate", 5.0}, {"duty", 0.0}};
    const json other = {{"name", "other"}, {"kind", "liquid_draw"}, {"from", 12}, {"rate", 2.0}, {"duty", 0.0}};
    const json vapour = {{"name", "vent"}, {"kind", "vapour_draw"}, {"from", 15}, {"rate", 2.0}, {"duty", 0.0}};
    const auto ratio = [](const char* name, const char* stream, const char* vary) {
        return json{{"name", name}, {"type", "product_feed_ratio"}, {"stream", stream}, {"value", 0.05}, {"vary", vary}};
    };
    const Case_ cases[] = {
        {"a vapour draw", {liquid, vapour}, {ratio("ratio", "vent", "reflux_ratio")}, "is not a liquid draw"},
        {"two streams", {liquid, other},
         {ratio("first", "draw", "reflux_ratio"), ratio("second", "other", "distillate_rate")}, "names another"},
    };
    for (const Case_& k : cases) {
        SCOPED_TRACE(k.label);
        json j = example("two-product");
        j["attached_streams"] = k.streams;
        j["design_specifications"] = k.targets;
        const host::SolveOutcome out = host::solve_case(host::parse_case(j.dump()));
        EXPECT_FALSE(out.ran);
        EXPECT_NE(out.error.find(k.error), std::string::npos) << out.error;
    }
}

// A target whose value the solver's evaluation cannot form on the column's
// profile (here a stage liquid emptied of every component, which has no
// distillation curve and no mean boiling point) is named among the
// unevaluated ones; on the solved profile every target has its value.
TEST_F(DesignKinds, TargetsTheEvaluationCannotFormAreNamed) {
    json j = example("two-product");
    j["design_specifications"] = {
        {{"name", "curve"}, {"type", "curve_point"}, {"curve", "tbp_volume"}, {"percent", 50}, {"stage", 5},
         {"phase", "liquid"}, {"value", 60}, {"vary", "reflux_ratio"}},
        {{"name", "watson"}, {"type", "watson_factor"}, {"stage", 5}, {"phase", "liquid"}, {"value", 13},
         {"vary", "distillate_rate"}},
        {{"name", "top"}, {"type", "mole_fraction"}, {"stage", 2}, {"phase", "vapour"}, {"components", {"C3"}},
         {"value", 0.1}, {"vary", "distillate_rate"}}};
    const host::Case c = host::parse_case(j.dump());
    json plain = example("two-product");
    const host::Case base = host::parse_case(plain.dump());
    const host::SolveOutcome solved = host::solve_case(base);
    ASSERT_TRUE(solved.ran) << solved.error;
    ASSERT_EQ(solved.result.status, 0);
    host::set_up_engine(c);
    EXPECT_TRUE(host::unevaluated_specifications(c, solved.result).empty());
    host::ColumnResult emptied = solved.result;
    for (double& x : emptied.stages[4].x) x = 0.0;
    EXPECT_EQ(host::unevaluated_specifications(c, emptied), (std::vector<std::string>{"curve", "watson"}));
}

// A section's bottom liquid and top vapour leave it: the kinds that take
// what a stage sends on refuse them, naming the target.
TEST_F(DesignKinds, WhatLeavesASectionIsNotSentOn) {
    const json targets[] = {
        {{"type", "component_flow"}, {"stage", 20}, {"phase", "liquid"}, {"components", {"NC4"}}, {"value", 1}},
        {{"type", "flow_ratio"}, {"stage", 15}, {"base", {{"stage", 1}, {"phase", "vapour"}}}, {"value", 0.1}},
        {{"type", "product_feed_ratio"}, {"stage", 20}, {"value", 0.4}},
    };
    for (const json& target : targets) {
        SCOPED_TRACE(target.dump());
        json j = example("two-product");
        json t = target;
        t["name"] = "leaving";
        t["vary"] = "reflux_ratio";
        j["design_specifications"] = {t};
        const host::SolveOutcome out = host::solve_case(host::parse_case(j.dump()));
        EXPECT_FALSE(out.ran);
        EXPECT_NE(out.error.find("\"leaving\": the "), std::string::npos) << out.error;
        EXPECT_NE(out.error.find("leaves its section"), std::string::npos) << out.error;
    }
}

}  // namespace
}  // namespace ducol::test

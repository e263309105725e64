// The validation of a case before it is solved: what `ducol check` refuses,
// `ducol solve` refuses with the same message before solving, and
// specifications that no column can meet are named with their numbers in the
// case file's units.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/thermo/thermo.h"
#include "host/boiling_limits.h"
#include "host/case_reader.h"
#include "host/engine_setup.h"
#include "host/result.h"
#include "host/solve.h"
#include "host/validation.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using json = nlohmann::json;

// The debutaniser example (metric units, kmol/h): 100 kmol/h of feed with
// 5 C3, 15 IC4, 25 NC4, 20 IC5, 25 NC5 and 10 NC6; reflux ratio 2.5 and a
// distillate of 45 kmol/h.
json debutaniser() { return json::parse(file_text(examples_dir() + "/two-product.json")); }

json mole_fraction(const char* product, std::vector<std::string> components, double value) {
    return {{"type", "mole_fraction"}, {"product", product}, {"components", components}, {"value", value}};
}
json recovery(const char* product, std::vector<std::string> components, double value) {
    return {{"type", "recovery"}, {"product", product}, {"components", components}, {"value", value}};
}
json distillate(double rate) { return {{"type", "distillate_rate"}, {"value", rate}}; }

// The debutaniser with a liquid draw from stage 5 given in kg/h.
json debutaniser_mass_draw(double kg_per_hour) {
    json j = debutaniser();
    j["side_draws"] = json::array({{{"name", "draw"}, {"stage", 5}, {"phase", "liquid"},
                                    {"rate", {{"value", kg_per_hour}, {"unit", "kg/h"}}}}});
    return j;
}

// The debutaniser with a 100 kW heater on stage 15 and a target of 150 kW
// on that stage's duty, varying `vary`.
json heater_duty_target(const char* vary) {
    json j = debutaniser();
    j["heaters"] = json::array({{{"name", "side heater"}, {"stage", 15}, {"duty", {{"value", 100}, {"unit", "kW"}}}}});
    j["design_specifications"] = json::array(
        {{{"name", "duty"}, {"type", "duty"}, {"stage", 15}, {"value", {{"value", 150}, {"unit", "kW"}}},
          {"vary", vary}}});
    return j;
}

// The debutaniser with one design target, varying `vary`.
json debutaniser_target(json target, const char* vary) {
    json j = debutaniser();
    target["vary"] = vary;
    j["design_specifications"] = json::array({target});
    return j;
}

// The side-stripper example (a 55 kmol/h stripper product) with a design
// target on the stripper product's rate, varying `vary`.
json stripper_target(const char* vary, double rate) {
    json j = json::parse(file_text(examples_dir() + "/side-stripper-pumparound.json"));
    j["design_specifications"] = json::array(
        {{{"name", "side rate"}, {"type", "product_rate"}, {"product", "side product"}, {"value", rate},
          {"vary", vary}}});
    return j;
}

struct Refusal {
    const char* what;
    std::function<json()> make;
    const char* message;  // the whole message, or its start
};

const Refusal kRefusals[] = {
    {"a negative pressure drop",
     [] { json j = debutaniser(); j["sections"][0]["pressure_drop"] = -0.01; return j; },
     "sections[0].pressure_drop: a pressure drop cannot be negative (-0.01 bar per stage)"},
    {"two feeds with one name",
     [] {
         json j = debutaniser();
         j["feeds"].push_back(j["feeds"][0]);
         return j;
     },
     "feeds[1].name: the name \"feed\" is given to feeds[0] already"},
    {"a side draw named as a feed",
     [] {
         json j = debutaniser();
         j["side_draws"] = json::array({{{"name", "feed"}, {"stage", 5}, {"phase", "liquid"}, {"rate", 5}}});
         return j;
     },
     "side_draws[0].name: the name \"feed\" is given to feeds[0] already"},
    {"a distillate above the feed",
     [] { json j = debutaniser(); j["specifications"][1] = distillate(120); return j; },
     "specifications[1].value: \"distillate_rate\": a product rate of 120 kmol/h is not below the feed "
     "(100 kmol/h)"},
    {"a purity of 1",
     [] { json j = debutaniser(); j["specifications"][0] = mole_fraction("distillate", {"NC4"}, 1.0); return j; },
     "specifications[0].value: \"mole_fraction\": a mole fraction of 1 is reached only by a column of endless "
     "stages"},
    {"a purity of 0",
     [] { json j = debutaniser(); j["specifications"][0] = mole_fraction("bottoms", {"NC4"}, 0.0); return j; },
     "specifications[0].value: \"mole_fraction\": a mole fraction of 0 is reached only"},
    {"a recovery of 1",
     [] { json j = debutaniser(); j["specifications"][0] = recovery("distillate", {"NC4"}, 1.0); return j; },
     "specifications[0].value: \"recovery\": a recovery of 1 is reached only"},
    // 50 kmol/h at 0.95 hold 47.5 kmol/h of the light ends; 45 are fed.
    {"a purity the distillate rate cannot hold",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(50), mole_fraction("distillate", {"C3", "IC4", "NC4"}, 0.95)};
         return j;
     },
     "specifications[1].value: \"mole_fraction\": the distillate of 50 kmol/h at a mole fraction of 0.95 of "
     "C3+IC4+NC4 holds 47.5 kmol/h of them, but the feeds bring 45 kmol/h; at this rate the fraction can be "
     "at most 0.9"},
    // 50 kmol/h at 0.9000001 hold 45.000005 kmol/h of the 45 fed: value and
    // limit are printed with the digits that tell them apart.
    {"a purity within a part in a million of what the rate can hold",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(50), mole_fraction("distillate", {"C3", "IC4", "NC4"}, 0.9000001)};
         return j;
     },
     "specifications[1].value: \"mole_fraction\": the distillate of 50 kmol/h at a mole fraction of 0.9000001 of "
     "C3+IC4+NC4 holds 45.000005 kmol/h of them, but the feeds bring 45 kmol/h; at this rate the fraction can be "
     "at most 0.9"},
    // The bottoms is 100 - 50 = 50 kmol/h; at 0.25 it holds 12.5 of the 10 kmol/h NC6 fed.
    {"a bottoms purity the distillate rate cannot leave",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(50), mole_fraction("bottoms", {"NC6"}, 0.25)};
         return j;
     },
     "specifications[1].value: \"mole_fraction\": the bottoms of 50 kmol/h at a mole fraction of 0.25 of NC6 "
     "holds 12.5 kmol/h of them, but the feeds bring 10 kmol/h; at this rate the fraction can be at most 0.2"},
    // 50 kmol/h at 0.5 leave 25 kmol/h for C3 and NC6, of which 15 are fed.
    {"a purity too low for the rate",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(50), mole_fraction("distillate", {"IC4", "NC4", "IC5", "NC5"}, 0.5)};
         return j;
     },
     "holds 25 kmol/h of the other components, but the feeds bring 15 kmol/h; at this rate the fraction is at "
     "least 0.7"},
    // Half of the 45 kmol/h of IC5 and NC5 fed is more than the 20 kmol/h distillate.
    {"a recovery the rate cannot hold",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(20), recovery("distillate", {"IC5", "NC5"}, 0.5)};
         return j;
     },
     "specifications[1].value: \"recovery\": a recovery of 0.5 puts 22.5 kmol/h of IC5+NC5 in the distillate, "
     "whose rate is 20 kmol/h; at this rate the recovery can be at most 0.4444"},
    {"a side draw and the distillate take the whole feed",
     [] {
         json j = debutaniser();
         j["side_draws"] = json::array({{{"name", "draw"}, {"stage", 5}, {"phase", "liquid"}, {"rate", 60}}});
         return j;
     },
     "specifications[1].value: the products whose rates are given (\"distillate\" 45 kmol/h, \"draw\" 60 kmol/h) "
     "take 105 kmol/h, not less than the feed (100 kmol/h)"},
    // An 80 kmol/h distillate leaves 20 kmol/h of bottoms, which can hold no
    // more than 20 of the 55 kmol/h of IC5, NC5 and NC6 fed.
    {"a recovery that leaves the other end more than its rate",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(80), recovery("distillate", {"IC5", "NC5", "NC6"}, 0.5)};
         return j;
     },
     "specifications[1].value: \"recovery\": a recovery of 0.5 in the distillate leaves 27.5 kmol/h of "
     "IC5+NC5+NC6 for the bottoms, whose rate is 20 kmol/h; at this rate the recovery is at least 0.6364"},
    // 5000 kg/h of draw are at least 5000 / 86.18 = 58 kmol/h (NC6 the
    // heaviest), and with the 45 kmol/h distillate more than the 100 fed.
    {"rates on two bases that take the whole feed",
     [] { return debutaniser_mass_draw(5000); },
     "specifications[1].value: the products whose rates are given (\"distillate\" 45 kmol/h, \"draw\" "
     "5000 kg/h) take at least 103"},
    // The side stripper's own product rate holds the rate the target aims at.
    {"a design target on a side stripper's given product rate",
     [] { return stripper_target("upper pumparound", 60); },
     "design_specifications[0]: \"side rate\": a target of 60 kmol/h on the rate of \"side product\", which "
     "side_strippers[0].product_rate already holds at 55 kmol/h: varying \"upper pumparound\" cannot move it; "
     "drop the target, or vary \"side product\" to meet it"},
    {"a design target on the distillate rate a specification holds",
     [] { return debutaniser_target(distillate(40), "reflux_ratio"); },
     "design_specifications[0]: \"distillate_rate\": a target of 40 kmol/h on the rate of \"distillate\", which "
     "specifications[1].value already holds at 45 kmol/h"},
    // 100 kmol/h fed less the 45 kmol/h distillate leave 55 kmol/h of bottoms.
    {"a design target on the bottoms rate the balance holds",
     [] { return debutaniser_target({{"type", "bottoms_rate"}, {"value", 50}}, "reflux_ratio"); },
     "design_specifications[0]: \"bottoms_rate\": a target of 50 kmol/h on the rate of \"bottoms\", which the "
     "overall balance (the feeds less the other products' given rates) already holds at 55 kmol/h"},
    {"a design target on a reflux ratio a specification holds",
     [] { return debutaniser_target({{"type", "reflux_ratio"}, {"value", 3.0}}, "distillate_rate"); },
     "design_specifications[0]: \"reflux_ratio\": a target of 3 on the reflux_ratio, which "
     "specifications[0].value already holds at 2.5"},
    {"a design target on a heater's stage duty",
     [] { return heater_duty_target("reflux_ratio"); },
     "design_specifications[0]: \"duty\": a target of 150 kW on the duty of stage 15, which heaters[0].duty "
     "already holds at 100 kW: varying \"reflux_ratio\" cannot move it; drop the target, or vary \"side heater\" "
     "to meet it"},
    {"a design target on a side stripper's reboiler duty",
     [] {
         json j = stripper_target("upper pumparound", 55);
         j["design_specifications"][0] = {{"name", "stripper duty"}, {"type", "duty"},
                                          {"stage", {{"section", "stripper"}, {"stage", 5}}},
                                          {"value", {{"value", 700}, {"unit", "kW"}}}, {"vary", "upper pumparound"}};
         return j;
     },
     "design_specifications[0]: \"stripper duty\": a target of 700 kW on the duty of stage 5 of \"stripper\", "
     "which side_strippers[0].reboiler_duty already holds at 600 kW"},
    // A quantity with a row of its own is given as an operating spec; solve
    // once passed such a target to whole solves, which could not evaluate it.
    {"a design target on the top product's vapour fraction",
     [] { return debutaniser_target({{"type", "distillate_vapour_fraction"}, {"value", 0.5}}, "distillate_rate"); },
     "design_specifications: \"distillate_vapour_fraction\": a distillate_vapour_fraction target is not laid out as "
     "a design target in this build; give it as an operating spec"},
    // Refusals of the layout come through the same validation.
    {"a pass-on from a stage inside its section",
     [] {
         json j = debutaniser();
         j["attached_streams"] = json::array({{{"name", "pass"}, {"kind", "liquid_pass"}, {"from", 3}, {"to", 5}}});
         return j;
     },
     "attached_streams: \"pass\": a liquid pass-on is drawn from the bottom stage"},
    // The upper shell's bottom liquid passes on, and the bottoms of two side
    // sections leave the column: which is "the bottoms" is not said.
    {"a bottoms rate of a column with two bottoms",
     [] {
         json j = json::parse(file_text(examples_dir() + "/propylene-splitter-two-shells.json"));
         j["specifications"][0] = {{"type", "bottoms_rate"}, {"value", 31.0}};
         j["sections"].push_back({{"name", "third"}, {"stages", 2}});
         j["attached_streams"].push_back({{"name", "draw to third"}, {"kind", "liquid_draw"}, {"from", 30},
                                          {"to", {{"section", "third"}, {"stage", 1}}}, {"rate", 5}, {"duty", 0}});
         return j;
     },
     "attached_streams: \"liquid to the lower shell\": the main column's bottom liquid passes on and no one "
     "side section's bottom liquid leaves the column in its place, so \"bottoms_rate\" has no bottoms to hold; "
     "give the distillate rate"},
    // Hydrogen dissolves in butanes and pentanes to a mole fraction of about
    // 1e-3 at 1 atm (a Henry's constant of the order of 1000 bar): 5 mol %
    // of it would need some 50 bar over the liquid, so at 8 bar the feed
    // boils at no temperature.
    {"a liquid feed holding hydrogen at its bubble point",
     [] {
         json j = debutaniser();
         j["components"].push_back("H2");
         json& f = j["feeds"][0];
         f.erase("temperature");
         f["vapour_fraction"] = 0.0;
         f["composition"]["NC6"] = 0.05;
         f["composition"]["H2"] = 0.05;
         return j;
     },
     "feeds[0].vapour_fraction: feed \"feed\": no bubble point found at 8 bar (its flash to a vapour fraction of 0 "
     "failed)"},
};

class CaseValidation : public EngineTest {};

// Every refusal is made by check before any solve, and solve refuses the
// same case with the same message without solving it.
TEST_F(CaseValidation, CheckAndSolveRefuseTheSameCasesWithOneMessage) {
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.what);
        const host::Case c = host::parse_case(r.make().dump());
        std::string checked;
        host::set_up_engine(c);
        try {
            host::validate_case(c);
            ADD_FAILURE() << "check accepted it";
        } catch (const host::CaseRefused& e) {
            checked = e.what();
        }
        EXPECT_NE(checked.find(r.message), std::string::npos) << checked;
        const host::SolveOutcome out = host::solve_case(c);
        EXPECT_FALSE(out.ran);
        EXPECT_TRUE(out.refused);
        EXPECT_EQ(out.error, checked);
    }
}

// Specifications that likely cannot hold together are solved, with a
// warning naming them; each has a near twin that draws none. A refused
// case's near twin is accepted. The vapour figures are hand balances with
// equal molar overflow: the vapour reaching the condenser is the boil-up
// plus the feeds' vapour, and also the reflux plus the distillate.
struct Warned {
    const char* what;
    std::function<json()> make;
    const char* warning;  // its start; empty: no warning
};

// The debutaniser with two specifications and its feed at the feed stage's
// pressure with the given vapour fraction.
json debutaniser_with(json first, json second, double feed_vapour_fraction = 0.0) {
    json j = debutaniser();
    j["specifications"] = {std::move(first), std::move(second)};
    j["feeds"][0]["vapour_fraction"] = feed_vapour_fraction;
    j["feeds"][0].erase("pressure");
    return j;
}

// The condensate stabiliser (a reboiled stripper, no condenser) with a
// bottoms rate and its feed at the top stage's pressure, half vapour.
json stabiliser_with_bottoms(double bottoms) {
    json j = json::parse(file_text(examples_dir() + "/reboiled-stripper.json"));
    j["specifications"] = {{{"type", "bottoms_rate"}, {"value", bottoms}}};
    j["feeds"][0].erase("temperature");
    j["feeds"][0]["vapour_fraction"] = 0.5;
    return j;
}

// The same stabiliser held by its overhead vapour's rate in place of the
// bottoms rate.
json stabiliser_with_overhead(double overhead) {
    json j = stabiliser_with_bottoms(100);
    j["specifications"] = {{{"name", "overhead"}, {"type", "vapour_distillate_rate"}, {"value", overhead}}};
    return j;
}

const Warned kWarned[] = {
    // A boil-up of 0.5 x 55 kmol/h of bottoms and a liquid feed send 27.5
    // kmol/h up: less than the 45 kmol/h distillate.
    {"a distillate above the boil-up",
     [] { return debutaniser_with({{"type", "boilup_ratio"}, {"value", 0.5}}, distillate(45)); },
     "specifications[1].value: a distillate of 45 kmol/h is more than the vapour likely to reach the condenser, "
     "27.5 kmol/h: the boil-up of 27.5 kmol/h that \"boilup_ratio\" 0.5 gives, plus the 0 kmol/h of vapour in "
     "the feeds"},
    {"a distillate below the boil-up", [] {
         return debutaniser_with({{"type", "boilup_ratio"}, {"value", 1.0}}, distillate(45));
     }, ""},
    // Half of the feed is vapour: 27.5 + 50 kmol/h reach the top.
    {"a distillate below the boil-up and the feed's vapour", [] {
         return debutaniser_with({{"type", "boilup_ratio"}, {"value", 0.5}}, distillate(45), 0.5);
     }, ""},
    // A reflux ratio of 1 and 45 kmol/h of distillate carry 90 kmol/h, below
    // the 100 kmol/h of an all-vapour feed.
    {"reflux and distillate below an all-vapour feed",
     [] { return debutaniser_with({{"type", "reflux_ratio"}, {"value", 1.0}}, distillate(45), 1.0); },
     "specifications[0].value: \"reflux_ratio\" 1 and a distillate of 45 kmol/h carry 90 kmol/h of vapour to "
     "the condenser, less than the 100 kmol/h of vapour in the feeds"},
    // The same feed given as a saturated vapour at 2 bar enters its 7.1 bar
    // stage at its own enthalpy, below its dew point there: part of it
    // condenses, and the column converges.
    {"an all-vapour feed given below the column's pressure",
     [] {
         json j = debutaniser_with({{"type", "reflux_ratio"}, {"value", 1.0}}, distillate(45), 1.0);
         j["feeds"][0]["pressure"] = 2.0;
         return j;
     },
     ""},
    // Without a condenser the overhead vapour is the feed less the bottoms:
    // 200 - 120 kmol/h, below the feed's 100 kmol/h of vapour; 200 - 90 is
    // above it.
    {"a stripper's bottoms that leave less overhead than the feed's vapour",
     [] { return stabiliser_with_bottoms(120); },
     "specifications[0].value: \"bottoms_rate\" 120 kmol/h leaves an overhead vapour of 80 kmol/h, less than "
     "the 100 kmol/h of vapour in the feeds"},
    {"a stripper's bottoms that leave more overhead than the feed's vapour",
     [] { return stabiliser_with_bottoms(90); }, ""},
    // Asked by the overhead vapour's rate, the same bound holds.
    {"a stripper's overhead vapour below the feed's vapour",
     [] { return stabiliser_with_overhead(80); },
     "specifications[0].value: \"overhead\" 80 kmol/h of overhead vapour, less than the 100 kmol/h of vapour in "
     "the feeds; with equal molar overflow the vapour only grows from the feeds up, so the column likely has no "
     "such state: raise the vapour distillate rate"},
    {"a stripper's overhead vapour above the feed's vapour",
     [] { return stabiliser_with_overhead(110); }, ""},
    // Fed on stage 3 with nothing cooled or returned above: the vapour
    // rising from stage 3 condenses on neither stage above it. A second feed
    // on stage 1 gives them their liquid.
    {"a stripper fed below its top stage",
     [] {
         json j = stabiliser_with_bottoms(90);
         j["feeds"][0]["stage"] = 3;
         return j;
     },
     "feeds[0].stage: \"condensate\", the highest feed, enters stage 3 of a column without a condenser: no liquid "
     "enters above it, and the vapour rising from it condenses on no stage above (none is cooled), so stages 1 to "
     "2 hold no liquid"},
    {"a stripper fed below its top stage and on it",
     [] {
         json j = stabiliser_with_bottoms(90);
         j["feeds"][0]["stage"] = 3;
         j["feeds"][0]["flow"] = 150.0;
         json top = j["feeds"][0];
         top["name"] = "top feed";
         top["stage"] = 1;
         top["flow"] = 50.0;
         j["feeds"].push_back(top);
         return j;
     },
     ""},
    {"reflux and distillate above an all-vapour feed", [] {
         return debutaniser_with({{"type", "reflux_ratio"}, {"value", 1.3}}, distillate(45), 1.0);
     }, ""},
    {"a reflux rate and a bottoms rate below an all-vapour feed",
     [] {
         return debutaniser_with({{"type", "reflux_rate"}, {"value", 30}}, {{"type", "bottoms_rate"}, {"value", 40}},
                                 1.0);
     },
     "specifications[0].value: \"reflux_rate\" 30 kmol/h and a distillate of 60 kmol/h carry 90 kmol/h"},
    // A design target that agrees with the rate that holds its quantity is
    // only redundant.
    {"a design target at the stripper's given rate",
     [] { return stripper_target("upper pumparound", 55); },
     "design_specifications[0]: \"side rate\": a target of 55 kmol/h on the rate of \"side product\", which "
     "side_strippers[0].product_rate already holds at 55 kmol/h: the target is met already"},
    // The near twins of the refused balances: 16.5 kmol/h left for the 20
    // kmol/h bottoms; 46 + 45 kmol/h, and 4000 + 45 x 44.1 kg/h, below the
    // 100 kmol/h and about 6650 kg/h fed.
    {"a recovery that leaves the other end less than its rate",
     [] {
         json j = debutaniser();
         j["specifications"] = {distillate(80), recovery("distillate", {"IC5", "NC5", "NC6"}, 0.7)};
         return j;
     },
     ""},
    {"rates on two bases below the feed", [] { return debutaniser_mass_draw(4000); }, ""},
    // The near twins of the refused design targets: each varies what holds
    // the quantity.
    {"a design target varying the stripper's product", [] { return stripper_target("side product", 60); }, ""},
    {"a design target on the distillate varying its rate",
     [] { return debutaniser_target(distillate(40), "distillate_rate"); }, ""},
    {"a design target on a heater's stage duty varying the heater",
     [] { return heater_duty_target("side heater"); }, ""},
    {"a design target on the bottoms varying the distillate",
     [] { return debutaniser_target({{"type", "bottoms_rate"}, {"value", 50}}, "distillate_rate"); }, ""},
};

TEST_F(CaseValidation, LikelyInfeasibleSpecificationsAreWarnedAndSolved) {
    for (const Warned& w : kWarned) {
        SCOPED_TRACE(w.what);
        const host::Case c = host::parse_case(w.make().dump());
        host::set_up_engine(c);
        std::vector<std::string> warnings;
        ASSERT_NO_THROW(warnings = host::check_case(c));
        if (std::string(w.warning).empty()) {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind(w.warning, 0), 0u) << warnings[0];
    }
}

// The case's check warns of nothing (`start` empty), or once, beginning with
// `start` and naming `names`.
void expect_warning(const json& j, const std::string& start, const std::string& names) {
    const host::Case c = host::parse_case(j.dump());
    host::set_up_engine(c);
    const std::vector<std::string> warnings = host::check_case(c);
    if (start.empty()) {
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        return;
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].rfind(start, 0), 0u) << warnings[0];
    EXPECT_NE(warnings[0].find(names), std::string::npos) << warnings[0];
}

// Two components whose liquid splits into two liquids that boil to one
// vapour: a column's products stay on the feed's side of that azeotrope,
// and a bottoms of one liquid phase short of the split. Acetone and water on
// Peng-Robinson without interaction parameters split from about 0.001 to
// 0.9 acetone at 1.5 bar and boil there to a vapour of about 0.83, so a feed
// of half acetone sends at least about 60 of its 100 kmol/h overhead.
// Acetone and methanol form an azeotrope of one liquid: it bounds no rate
// (both products may lie between it and the feed). Methanol and water split
// into two liquids but form no azeotrope.
json binary_column(const char* light, const char* heavy, double rate, const char* kind) {
    return {{"title", "binary"}, {"units", "metric"}, {"components", {light, heavy}}, {"method", "peng-robinson"},
            {"sections", {{{"name", "main"}, {"stages", 20}, {"top_pressure", 1.5}, {"pressure_drop", 0.005}}}},
            {"condenser", "total"}, {"reboiler", true},
            {"feeds", {{{"name", "feed"}, {"stage", 10}, {"flow", 100.0}, {"vapour_fraction", 0.0},
                        {"composition", {{light, 0.5}, {heavy, 0.5}}}}}},
            {"specifications", {{{"type", "reflux_ratio"}, {"value", 2.0}}, {{"type", kind}, {"value", rate}}}}};
}

TEST_F(CaseValidation, ARateThatLeavesTheBottomsWithinATwoLiquidAzeotropesSplitIsWarned) {
    struct Row {
        const char* light;
        const char* heavy;
        const char* kind;
        double value;         // kmol/h
        const char* warning;  // the warning's start; empty: none
    };
    const Row rows[] = {
        {"ACETONE", "H2O", "distillate_rate", 45.0,
         "specifications[1].value: \"distillate_rate\" 45 kmol/h leaves a distillate of 45 kmol/h, less than the "},
        {"ACETONE", "H2O", "bottoms_rate", 55.0,
         "specifications[1].value: \"bottoms_rate\" 55 kmol/h leaves a distillate of 45 kmol/h, less than the "},
        {"ACETONE", "H2O", "distillate_rate", 65.0, ""},
        {"ACETONE", "METHANOL", "distillate_rate", 45.0, ""},
        {"METHANOL", "H2O", "distillate_rate", 45.0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.light) + "-" + r.heavy + " " + r.kind + " " + std::to_string(r.value));
        expect_warning(binary_column(r.light, r.heavy, r.value, r.kind), r.warning,
                       "liquids of \"ACETONE\" and \"H2O\" from ");
    }
    // The split's span and the azeotrope within it; the azeotrope of one
    // liquid has no span.
    struct Pair {
        const char* heavy;
        bool split;
    };
    for (const Pair& pair : {Pair{"H2O", true}, Pair{"METHANOL", false}}) {
        SCOPED_TRACE(pair.heavy);
        const host::Case c = host::parse_case(binary_column("ACETONE", pair.heavy, 45.0, "distillate_rate").dump());
        host::set_up_engine(c);
        const std::optional<host::BinaryAzeotrope> az = host::binary_azeotrope(c, 1.5e5);
        ASSERT_TRUE(az);
        EXPECT_TRUE(az->first_rises_below);
        EXPECT_EQ(az->heterogeneous(), pair.split);
        EXPECT_GT(az->x, 0.6);
        EXPECT_LT(az->x, 0.9);
        if (pair.split) {
            EXPECT_LT(az->from, 0.01);
            EXPECT_GT(az->to, az->x);
        }
    }
}

// An ammonia-water column with a feed of 57 % vapour: water condensing from
// it (about 40 kJ/mol) boils up more than a mole of ammonia (about 23 kJ/mol)
// for each mole, so at a reflux ratio of 1.067 even a boil-up ratio of 0.001
// sends about 42 kmol/h overhead, and a distillate of 39.55 kmol/h asks the
// reboiler to take heat out. Equal molar overflow sees 82 kmol/h of vapour
// reaching the condenser against the feed's 57 and warns of nothing; the heat
// balance names the pair. A distillate of 44.7 kmol/h is what a boil-up
// ratio of 0.2 gives at that reflux.
json ammonia_water_column(json first, json second) {
    return {{"title", "ammonia-water"}, {"units", "metric"}, {"components", {"NH3", "H2O"}},
            {"method", "peng-robinson"},
            {"sections", {{{"name", "main"}, {"stages", 22}, {"top_pressure", 12.31}, {"pressure_drop", 0.005},
                           {"condenser_pressure_drop", 0.1}}}},
            {"condenser", "total"}, {"reboiler", true},
            {"feeds", {{{"name", "feed"}, {"stage", 11}, {"flow", 100.0}, {"vapour_fraction", 0.57},
                        {"composition", {{"NH3", 0.4479}, {"H2O", 0.5521}}}}}},
            {"specifications", {std::move(first), std::move(second)}}};
}

TEST_F(CaseValidation, SpecificationsThatLeaveTheReboilerTakingHeatOutAreWarned) {
    struct Row {
        json first, second;
        const char* warning;  // the warning's start; empty: none
    };
    const Row rows[] = {
        {{{"type", "reflux_ratio"}, {"value", 1.067}}, distillate(39.55),
         "specifications[0].value: \"reflux_ratio\" 1.067 with \"distillate_rate\" 39.55 kmol/h leave the reboiler "
         "a duty of -"},
        {{{"type", "reflux_ratio"}, {"value", 1.067}}, distillate(44.7), ""},
        {{{"type", "reflux_rate"}, {"value", 42.2}}, {{"type", "bottoms_rate"}, {"value", 60.45}},
         "specifications[0].value: \"reflux_rate\" 42.2 kmol/h with \"bottoms_rate\" 60.45 kmol/h leave the "
         "reboiler a duty of -"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.first.dump() + " " + r.second.dump());
        expect_warning(ammonia_water_column(r.first, r.second), r.warning, "raise the reflux or the distillate rate");
    }
}

// A main column with a reboiled side stripper drawing from stage 8 (59.5
// kmol/h of product, 478 kW in its reboiler) and a pumparound above it. The
// liquid leaving stage 8 falls with the reflux ratio, by about 84 kmol/h per
// unit, to nothing near 1.49: solved, the column converges at 1.5 (0.7
// kmol/h leave stage 8), 1.6 and 2.0, and stops with stage 8 dry at 1.45
// and below. The heat balance above stage 8, with the vapour rising into it
// carrying out exactly the distillate and the side product, names 1.08
// with the pumparound given by its cooling and 1.12 with it given by its
// duty (both fail when solved), and stays quiet at 1.6.
json stripped_column(double reflux_ratio, json pumparound_return) {
    json pumparound = {{"name", "pumparound"}, {"draw_stage", 5}, {"return_stage", 3}, {"rate", 114.3}};
    pumparound.update(pumparound_return);
    return {{"title", "side stripper"}, {"units", "metric"},
            {"components", {"C3", "NC4", "NC5", "NC6", "NC7", "NC8", "NC9", "NC10", "NC12"}},
            {"sections", {{{"name", "main"}, {"stages", 23}, {"top_pressure", 1.9}, {"condenser_pressure_drop", 0.1},
                           {"pressure_drop", 0.007}},
                          {{"name", "stripper"}, {"stages", 6}}}},
            {"condenser", "total"}, {"reboiler", true},
            {"feeds", {{{"name", "feed"}, {"stage", 14}, {"flow", 246.4}, {"temperature", 149.6}, {"pressure", 2.5},
                        {"composition", {{"C3", 0.0381}, {"NC4", 0.119}, {"NC5", 0.0956}, {"NC6", 0.0948},
                                         {"NC7", 0.134}, {"NC8", 0.1089}, {"NC9", 0.1714}, {"NC10", 0.0693},
                                         {"NC12", 0.1689}}}}}},
            {"side_strippers", {{{"name", "side product"}, {"section", "stripper"}, {"draw_stage", 8},
                                 {"return_stage", 7}, {"product_rate", 59.5},
                                 {"reboiler_duty", {{"value", 478.0}, {"unit", "kW"}}}}}},
            {"pumparounds", {pumparound}},
            {"specifications", {distillate(88.7), {{"type", "reflux_ratio"}, {"value", reflux_ratio}}}}};
}

TEST_F(CaseValidation, ARefluxThatLeavesASideStrippersDrawStageDryIsWarned) {
    const json cooled = {{"temperature_change", -22.0}};
    const json duty = {{"duty", {{"value", -162.0}, {"unit", "kW"}}}};
    struct Row {
        double reflux_ratio;
        json pumparound_return;
        const char* warning;  // the warning's start; empty: none
    };
    const Row rows[] = {
        {1.03, cooled, "specifications[1].value: \"reflux_ratio\" 1.03 likely leaves stage 8 of \"main\" no liquid"},
        {1.03, duty, "specifications[1].value: \"reflux_ratio\" 1.03 likely leaves stage 8 of \"main\" no liquid"},
        {1.08, cooled, "specifications[1].value: \"reflux_ratio\" 1.08 likely leaves stage 8 of \"main\" no liquid"},
        {1.12, duty, "specifications[1].value: \"reflux_ratio\" 1.12 likely leaves stage 8 of \"main\" no liquid"},
        {1.6, cooled, ""},
        {1.6, duty, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.reflux_ratio) + " " + r.pumparound_return.dump());
        expect_warning(stripped_column(r.reflux_ratio, r.pumparound_return), r.warning,
                       "lower what the side stripper \"side product\" draws");
    }
}

// Carbon dioxide and water on Peng-Robinson without interaction parameters:
// at the bottom's 10.5 bar every liquid from about 0.0015 to 0.997 carbon
// dioxide boils at about -38 C to a vapour of almost pure carbon dioxide
// (no azeotrope), so a bottoms of one liquid holds at most about 0.0015. A
// feed of 0.2 carbon dioxide must then send at least about 19.9 of its 100
// kmol/h overhead, even as pure carbon dioxide; a distillate of 18 asks for a
// bottoms of 0.024 (solved, the column fails with its stages at -40 to
// -210 C). Methanol and water split too, but with the vapour (0.73 methanol)
// well beyond a split that starts above the bottoms a distillate of 45
// leaves: that column converges. A reboiled stripper of the same feed on its
// top stage, without condenser, sends its overhead up as vapour but its
// bottoms leave the reboiler the same way, so the same least overhead
// holds: a bottoms rate of 82 is warned, one of 75 (solved, it converges)
// is not.
// A gas-water column of 10 stages and a partial condenser, its liquid feed of
// 100 kmol/h (the gas's share `fraction`) on `stage`, held by a reflux ratio
// and a product rate; without a condenser, fed on its top stage and held by
// the rate alone.
json gas_water_column(const char* gas, double fraction, double top_pressure, int stage, double reflux_ratio,
                      double rate, const char* kind, bool condenser) {
    json c{{"title", std::string(gas) + " stripper"}, {"units", "metric"}, {"components", {gas, "H2O"}},
           {"method", "peng-robinson"},
           {"sections", {{{"name", "main"}, {"stages", 10}, {"top_pressure", top_pressure}, {"pressure_drop", 0.05}}}},
           {"condenser", "partial"}, {"reboiler", true},
           {"feeds", {{{"name", "feed"}, {"stage", stage}, {"flow", 100.0}, {"vapour_fraction", 0.0},
                       {"composition", {{gas, fraction}, {"H2O", 1.0 - fraction}}}}}},
           {"specifications",
            {{{"type", "reflux_ratio"}, {"value", reflux_ratio}}, {{"type", kind}, {"value", rate}}}}};
    if (!condenser) {
        c["condenser"] = "none";
        c["feeds"][0]["stage"] = 1;
        c["specifications"] = {{{"type", kind}, {"value", rate}}};
    }
    return c;
}

TEST_F(CaseValidation, ARateThatLeavesTheBottomsInATwoLiquidSplitWithoutAzeotropeIsWarned) {
    const auto column = [](double rate, const char* kind, bool condenser = true) {
        return gas_water_column("CO2", 0.2, 10.0, 4, 1.0, rate, kind, condenser);
    };
    struct Row {
        const char* kind;
        double value;         // kmol/h
        bool condenser;
        const char* warning;  // the warning's start; empty: none
    };
    const Row rows[] = {
        {"distillate_rate", 18.0, true,
         "specifications[1].value: \"distillate_rate\" 18 kmol/h leaves a distillate of 18 kmol/h, less than the "},
        {"bottoms_rate", 82.0, true,
         "specifications[1].value: \"bottoms_rate\" 82 kmol/h leaves a distillate of 18 kmol/h, less than the "},
        {"distillate_rate", 20.5, true, ""},
        {"bottoms_rate", 82.0, false,
         "specifications[0].value: \"bottoms_rate\" 82 kmol/h leaves an overhead of 18 kmol/h, less than the "},
        {"bottoms_rate", 75.0, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + std::to_string(r.value) + (r.condenser ? "" : " without condenser"));
        expect_warning(column(r.value, r.kind, r.condenser), r.warning, "liquids of \"CO2\" and \"H2O\" from ");
    }
    expect_warning(binary_column("METHANOL", "H2O", 45.0, "distillate_rate"), "", "");

    // The split, its edges and its vapour; none for the azeotrope's split,
    // whose vapour lies within it.
    const host::Case c = host::parse_case(column(18.0, "distillate_rate").dump());
    host::set_up_engine(c);
    const std::optional<host::BinarySplit> s = host::binary_split(c, 10.5e5);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->first, 0u);
    EXPECT_GT(s->from, 0.001);
    EXPECT_LT(s->from, 0.002);
    EXPECT_GT(s->to, 0.99);
    EXPECT_GT(s->vapour, s->to);
    EXPECT_GT(s->t, 228.0);
    EXPECT_LT(s->t, 240.0);
    const host::Case az = host::parse_case(binary_column("ACETONE", "H2O", 45.0, "distillate_rate").dump());
    host::set_up_engine(az);
    EXPECT_FALSE(host::binary_split(az, 1.5e5));
}

// The split's edges, against values found apart from its bisection: `to`,
// the liquid rich in the gas beside the vapour at the split's temperature,
// from the flash at fixed temperatures 0.05 and 0.1 K below it of a mixture
// that parts into that liquid and vapour, the liquid's fraction carried on
// to the split's temperature; `from`, the most carbon dioxide a water-rich
// liquid of one phase holds at its bubble point, from the same flashes
// every 4 K from 67 to 167 C (most, 0.000867, near 103 C; beside the vapour
// at the split's temperature the liquid holds only 0.00044). Within the
// split the bubble-point flash now and then fails or finds the three-phase
// line a little too hot; the edge is not where that first happens (at
// 8.236 bar the first fails at 0.876, and the edge was put at 0.503).
TEST_F(CaseValidation, TheSplitsEdgesAreWhereItsLiquidsEnd) {
    const struct {
        const char* gas;
        double bar, to, from;  // from: 0 where not judged here
    } rows[] = {
        {"CO2", 8.236, 0.996836, 0.000867}, {"CO2", 11.0, 0.996186, 0.0}, {"CO2", 17.0, 0.995003, 0.0},
        {"H2S", 2.0, 0.987338, 0.0},        {"H2S", 14.0, 0.954253, 0.0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.gas) + " at " + std::to_string(r.bar) + " bar");
        const host::Case c =
            host::parse_case(gas_water_column(r.gas, 0.1, r.bar, 4, 1.0, 10.0, "distillate_rate", true).dump());
        host::set_up_engine(c);
        const std::optional<host::BinarySplit> s = host::binary_split(c, r.bar * 1e5);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->first, 0u);
        EXPECT_NEAR(s->to, r.to, 1e-4);
        if (r.from > 0.0) {
            EXPECT_NEAR(s->from, r.from, 1e-5);
        }
    }
    // The check of what the stripping stages keep judges by the far edge: a
    // distillate 0.02 kmol/h short of the 60 of carbon dioxide fed at a
    // reflux ratio of 2 boils up about 180 kmol/h against a bottoms of 40,
    // which no liquid beyond the edge carries down (solved, it stalls); on
    // the edge put at 0.75 at the bottom's 8.686 bar it was passed over.
    expect_warning(gas_water_column("CO2", 0.6, 8.236, 4, 2.0, 59.98, "distillate_rate", true),
                   "specifications[1].value: \"distillate_rate\" 59.98 kmol/h leaves a distillate of 59.98 kmol/h, "
                   "less than the 60 kmol/h of \"CO2\" fed, so the bottoms must keep 0.02 kmol/h of it",
                   "strip it by");
}

// The same split bounds a distillate short of the gas fed from another side:
// the bottoms keeps the rest, and below the feed every stage is a liquid of
// one phase at its bubble point, where hydrogen sulphide is tens of times as
// volatile as water, stripped by the boil-up. A hydrogen sulphide column at
// 14 bar, its feed of 10 kmol/h of the gas a liquid on stage 3, reflux ratio
// 0.5: a distillate of 9.3 leaves 0.7 in a bottoms of 0.0077, while seven
// stages with a boil-up of about 14 kmol/h keep far less than 1e-6 of what
// comes down (solved, it converges only to stripping stages near -14 C with
// almost no vapour, whose liquids split into two liquids when flashed
// alone). A distillate of 10.5 (solved, it converges at one liquid a stage)
// is not warned, nor is the bottoms beyond the split's edge warned twice.
TEST_F(CaseValidation, ADistillateShortOfTheGasFedThatTheStrippingStagesCannotKeepIsWarned) {
    // The warning's start and the words that name the cause; none: no warning.
    struct Row {
        const char* kind;
        double value;  // kmol/h
        bool condenser;
        const char *warning, *names;
    };
    const Row rows[] = {
        {"distillate_rate", 9.3, true,
         "specifications[1].value: \"distillate_rate\" 9.3 kmol/h leaves a distillate of 9.3 kmol/h, less than the 10 "
         "kmol/h of \"H2S\" fed, so the bottoms must keep 0.7 kmol/h of it; but the 7 stages below the feed",
         "(the vapour to the condenser less the feeds' vapour, with equal molar overflow)"},
        {"bottoms_rate", 90.7, true, "specifications[1].value: \"bottoms_rate\" 90.7 kmol/h leaves a distillate of ",
         ": lower the bottoms rate"},
        {"bottoms_rate", 90.7, false, "specifications[0].value: \"bottoms_rate\" 90.7 kmol/h leaves an overhead of ",
         "the 9 stages below the feed"},
        {"distillate_rate", 10.5, true, "", ""},
        // Short of the split's edge in the bottoms: bottoms_short_of_split's.
        {"distillate_rate", 5.0, true, "specifications[1].value: \"distillate_rate\" 5 kmol/h leaves a distillate of ",
         "that keeps the bottoms a liquid of one phase even with a distillate"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + std::to_string(r.value) + (r.condenser ? "" : " without condenser"));
        expect_warning(gas_water_column("H2S", 0.1, 14.0, 3, 0.5, r.value, r.kind, r.condenser), r.warning, r.names);
    }
}

// An end temperature target beyond where the fed components boil, pure, at
// the end stage's pressure is met by no column of these components. The
// debutaniser's bottom stage is at about 7.4 bar, where n-hexane, its
// heaviest component, boils near 160 C (NIST: 19 bar at 200 C, 3.5 bar at
// 120 C); its top at 7 bar, where propane boils near 14 C (NIST: 2.4 bar at
// -20 C, 13.7 bar at 40 C).
TEST_F(CaseValidation, EndTemperatureBeyondTheFedComponentsBoilingIsWarned) {
    struct Row {
        const char* kind;
        double value;  // C
        const char* warning;  // empty: none
        const char* boils;    // the warning's words on the component that boils at the end
    };
    const Row rows[] = {
        {"bottom_temperature", 200.0,
         "specifications[1].value: \"bottom_temperature\" 200 C is above ",
         "\"NC6\", the fed component boiling highest, boils at the bottom stage's"},
        {"bottom_temperature", 120.0, "", ""},
        {"top_temperature", -20.0, "specifications[1].value: \"top_temperature\" -20 C is below ",
         "\"C3\", the fed component boiling lowest, boils at the top stage's 7 bar"},
        {"top_temperature", 40.0, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.kind) + " " + std::to_string(r.value));
        expect_warning(debutaniser_with({{"type", "reflux_ratio"}, {"value", 2.5}}, {{"type", r.kind}, {"value", r.value}}),
                       r.warning, r.boils);
    }
}

// Solves the case: where it `converges`, expects that with no notes and
// gives none back; else expects a failure and gives its result.
std::optional<host::ColumnResult> failed_solve(const host::Case& c, bool converges) {
    const host::SolveOutcome out = host::solve_case(c);
    EXPECT_TRUE(out.ran) << out.error;
    if (!out.ran) return std::nullopt;
    if (converges) {
        EXPECT_EQ(out.result.status, 0);
        EXPECT_TRUE(out.result.notes.empty());
        return std::nullopt;
    }
    EXPECT_NE(out.result.status, 0);
    return out.result;
}

// A top temperature target below the least its reflux allows: at a given
// reflux the stages above the feeds enrich the top only so far. The
// butane-pentane column fed 268.9 kmol/h of saturated vapour at a reflux
// ratio of 1.61 holds its top at 66.44 C (to 0.01 K) for distillates from
// 116 to 140 kmol/h, and fails below 116, where its boil-up runs out; the
// light-ends column at 2.11 cools to about -72 C as its distillate falls to
// where its boil-up runs out. Before the solve a target below the bubble
// point of the lightest distillate of the least rate the feeds' vapour
// allows (102 kmol/h, 59.43 C) is warned; a failed solve whose last profile
// boils up almost nothing with its top still above the target names the
// target and asks to raise it. The converging twins are told nothing.
TEST_F(CaseValidation, ATopTemperatureBelowTheLeastItsRefluxAllowsIsNamed) {
    const struct {
        const char* file;
        double target;        // C
        const char* warning;  // the warning's start; empty: none
        const char* note;     // the failed solve's note's start; empty: converges
    } rows[] = {
        {"vapour-fed-butane-pentane-by-top-temperature.json", 55.0,
         "specifications[1].value: \"top_temperature\" 55 C is below 59.43 C, the bubble point at the top stage's "
         "4.49 bar of the lightest distillate of 101.997 kmol/h, the least that \"reflux_ratio\" 1.61 leaves",
         "\"top_temperature\" 55 C likely lies below the least top temperature that \"reflux_ratio\" 1.61 allows"},
        {"vapour-fed-butane-pentane-by-top-temperature.json", 62.0, "",
         "\"top_temperature\" 62 C likely lies below the least top temperature that \"reflux_ratio\" 1.61 allows"},
        {"vapour-fed-butane-pentane-by-top-temperature.json", 67.0, "", ""},
        {"light-ends-partial-condenser-by-top-temperature.json", -80.0, "",
         "\"top_temperature\" -80 C likely lies below the least top temperature that \"reflux_ratio\" 2.11 allows"},
        {"light-ends-partial-condenser-by-top-temperature.json", -70.0, "", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " at " + std::to_string(row.target) + " C");
        json j = json::parse(file_text(host_data_dir() + "/" + row.file));
        j["specifications"][1]["value"] = row.target;
        expect_warning(j, row.warning, "raise the target, or raise the reflux");
        const std::optional<host::ColumnResult> failed =
            failed_solve(host::parse_case(j.dump()), std::string(row.note).empty());
        if (!failed) continue;
        const host::ColumnResult& r = *failed;
        const auto note = std::find_if(r.notes.begin(), r.notes.end(),
                                       [&](const std::string& n) { return n.rfind(row.note, 0) == 0; });
        ASSERT_NE(note, r.notes.end());
        EXPECT_NE(note->find("above the target"), std::string::npos) << *note;
        if (std::string(row.warning).empty()) {
            const std::string closing = host::closing_line(r);
            EXPECT_NE(closing.find("try: raise the target of \"top_temperature\", or raise \"reflux_ratio\""),
                      std::string::npos)
                << closing;
        }
    }
}

// The highest boiling point of the fed components passes over one whose
// bubble point the engine does not find only where that component cannot
// boil higher: no pure liquid boils above its critical temperature. At the
// debutaniser's bottom, 7.4 bar, n-hexane boils at 149.5 C (Antoine,
// log10 P/mmHg = 6.876 - 1171.17 / (T/C + 224.41)); propane's critical
// temperature is 96.7 C, n-hexane's 234.5 C (NIST). Each row fails the
// bubble point of the case's first component.
TEST_F(CaseValidation, AComponentWithoutABubblePointIsPassedOverOnlyBelowItsCriticalTemperature) {
    struct Row {
        const char* what;
        std::vector<std::string> order;
        const char* highest;  // empty: not known
    } rows[] = {
        {"a light gas", {"C3", "IC4", "NC4", "IC5", "NC5", "NC6"}, "NC6"},
        {"the heaviest", {"NC6", "C3", "IC4", "NC4", "IC5", "NC5"}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        json j = debutaniser();
        j["components"] = r.order;
        const host::Case c = host::parse_case(j.dump());
        host::set_up_engine(c);
        engine::force_next_flash_outcome(1);
        const std::optional<host::PureBoiling> h = host::highest_boiling(c, 7.4e5);
        if (std::string(r.highest).empty()) {
            EXPECT_FALSE(h) << c.components[h->component].id << " at " << h->temperature << " K";
            continue;
        }
        ASSERT_TRUE(h);
        EXPECT_EQ(c.components[h->component].id, r.highest);
        EXPECT_NEAR(h->temperature, 149.5 + 273.15, 2.0);
    }
}

// A failed solve's notes name the specifications at fault with the
// evidence of the last profile, and the closing line's one "try" follows
// them; the feasible near twin of each converges without notes.
// The debutaniser with a target on the pentanes' mole fraction in the
// distillate, met by varying the distillate rate within bounds (kmol/h).
json pentanes_target(double fraction, double lower, double upper) {
    json j = debutaniser_target(mole_fraction("distillate", {"IC5", "NC5"}, fraction), "distillate_rate");
    j["design_specifications"][0]["name"] = "pentanes";
    j["design_specifications"][0]["lower"] = lower;
    j["design_specifications"][0]["upper"] = upper;
    return j;
}

struct Failed {
    const char* what;
    std::function<json()> make;
    std::vector<const char*> notes;  // fragments each found in one note; none: converges
    const char* advice;
};

const Failed kFailed[] = {
    // A 40 kmol/h draw from stage 5 against a reflux of 0.5 x 45 = 22.5 kmol/h.
    {"a liquid draw above the reflux",
     [] {
         json j = debutaniser_with({{"type", "reflux_ratio"}, {"value", 0.5}}, distillate(45));
         j["side_draws"] = json::array({{{"name", "draw"}, {"stage", 5}, {"phase", "liquid"}, {"rate", 40}}});
         return j;
     },
     {"almost no liquid down", "cannot supply what is drawn there, the side draw \"draw\""},
     "try: lower what is drawn from stage"},
    {"a liquid draw below the reflux",
     [] {
         json j = debutaniser_with({{"type", "reflux_ratio"}, {"value", 2.5}}, distillate(45));
         j["side_draws"] = json::array({{{"name", "draw"}, {"stage", 5}, {"phase", "liquid"}, {"rate", 40}}});
         return j;
     },
     {}, ""},
    {"a distillate above the boil-up",
     [] { return debutaniser_with({{"type", "boilup_ratio"}, {"value", 0.5}}, distillate(45)); },
     {"warned before the solve: specifications[1].value: a distillate of 45 kmol/h is more than",
      "the specifications furthest from their targets:", "stages 1-", "likely leave almost no reflux"},
     "try: change the specifications the warning names"},
    {"a distillate below the boil-up",
     [] { return debutaniser_with({{"type", "boilup_ratio"}, {"value", 1.0}}, distillate(45)); }, {}, ""},
    // A distillate of at most 46 kmol/h, one above the 45 kmol/h of light
    // ends fed, stays far below 20 % of pentanes at this reflux ratio.
    {"a purity beyond the varied rate's bounds", [] { return pentanes_target(0.2, 40, 46); },
     {"\"pentanes\" ends at", "against its target 0.2 with \"distillate_rate\" on its upper bound, 46 kmol/h"},
     "try: widen the bounds of \"distillate_rate\", or change the target of \"pentanes\""},
    {"a purity within the varied rate's bounds", [] { return pentanes_target(0.06, 40, 55); }, {}, ""},
};

TEST_F(CaseValidation, FailedSolveNamesTheSpecificationsAtFaultWithTheirEvidence) {
    for (const Failed& f : kFailed) {
        SCOPED_TRACE(f.what);
        const host::SolveOutcome out = host::solve_case(host::parse_case(f.make().dump()));
        ASSERT_TRUE(out.ran) << out.error;
        const host::ColumnResult& r = out.result;
        if (f.notes.empty()) {
            EXPECT_EQ(r.status, 0);
            EXPECT_TRUE(r.notes.empty());
            continue;
        }
        EXPECT_NE(r.status, 0);
        for (const char* fragment : f.notes) {
            const bool found = std::any_of(r.notes.begin(), r.notes.end(),
                                           [&](const std::string& n) { return n.find(fragment) != std::string::npos; });
            EXPECT_TRUE(found) << fragment;
        }
        const std::string closing = host::closing_line(r);
        EXPECT_NE(closing.find(f.advice), std::string::npos) << closing;
        EXPECT_EQ(closing.find("try:"), closing.rfind("try:")) << closing;
    }
}

// Specifications past a check's bound but within the allowance it keeps
// for its estimate (1 % of the flows by equal molar overflow, 5 % of the
// heat by a sharp split) are not warned before the solve; a solve that then
// fails names the bound in the case's words, ahead of its other notes, and
// asks to move those specifications clear of it. Each column fails when
// solved; the stabiliser whose overhead lies above its feed's vapour
// converges and is told nothing.
TEST_F(CaseValidation, ASpecificationWithinTheChecksAllowanceOfABoundIsNamedWhenTheSolveFails) {
    const struct {
        const char* what;
        std::function<json()> make;
        const char* note;  // the first note's start after the prefix; empty: converges
    } rows[] = {
        // 200 kmol/h fed, half vapour: an overhead of 99.5 kmol/h.
        {"a stripper's overhead below the feed's vapour", [] { return stabiliser_with_bottoms(100.5); },
         "specifications[0].value: \"bottoms_rate\" 100.5 kmol/h leaves an overhead vapour of 99.5 kmol/h, 0.5 % "
         "less than the 100 kmol/h of vapour in the feeds; with equal molar overflow the vapour only grows from the "
         "feeds up, and the check before the solve allows 1 % for heat effects, but the solve did not converge, so "
         "the column likely has no such state: lower the bottoms rate"},
        {"a stripper's overhead above the feed's vapour", [] { return stabiliser_with_bottoms(99.5); }, ""},
        // 1.21 x 45 + 45 kmol/h against an all-vapour feed of 100 kmol/h.
        {"reflux and distillate below an all-vapour feed",
         [] { return debutaniser_with({{"type", "reflux_ratio"}, {"value", 1.21}}, distillate(45), 1.0); },
         "specifications[0].value: \"reflux_ratio\" 1.21 and a distillate of 45 kmol/h carry 99.45 kmol/h of "
         "vapour to the condenser, 0.55 % less than the 100 kmol/h of vapour in the feeds"},
        // A boil-up of 0.5 x (100 - 33.4) kmol/h under a liquid feed.
        {"a distillate above the boil-up",
         [] { return debutaniser_with({{"type", "boilup_ratio"}, {"value", 0.5}}, distillate(33.4)); },
         "specifications[1].value: a distillate of 33.4 kmol/h is 0.3 % more than the vapour likely to reach the "
         "condenser, 33.3 kmol/h"},
        {"a reboiler's duty just below zero",
         [] { return ammonia_water_column({{"type", "reflux_ratio"}, {"value", 1.067}}, distillate(41.5)); },
         "specifications[0].value: \"reflux_ratio\" 1.067 with \"distillate_rate\" 41.5 kmol/h leave the reboiler "
         "a duty of -13.66"},
        {"a side stripper's draw stage just short of heat", [] { return stripped_column(1.16, {{"temperature_change", -22.0}}); },
         "specifications[1].value: \"reflux_ratio\" 1.16 likely leaves stage 8 of \"main\" no liquid to pass down"},
    };
    const std::string prefix = "within the check's allowance before the solve: ";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const host::Case c = host::parse_case(row.make().dump());
        host::set_up_engine(c);
        EXPECT_TRUE(host::check_case(c).empty());
        const std::optional<host::ColumnResult> failed = failed_solve(c, std::string(row.note).empty());
        if (!failed) continue;
        const host::ColumnResult& r = *failed;
        ASSERT_FALSE(r.notes.empty());
        EXPECT_EQ(r.notes.front().rfind(prefix + row.note, 0), 0u) << r.notes.front();
        EXPECT_NE(r.notes.front().find("but the solve did not converge"), std::string::npos) << r.notes.front();
        const std::string closing = host::closing_line(r);
        EXPECT_NE(closing.find("try: change the specifications named within the check's allowance so that they keep "
                               "clear of its bound"),
                  std::string::npos)
            << closing;
    }
}

// A failed solve's run of dry stages is found by its stages under a
// thousandth of the flow and takes in the stages beside it under a
// hundredth, so that where the run starts (and so what the note says of the
// reflux) does not hang on how far the last inside step walked the edge
// flows. A stage above a hundredth ends the run, and stages under a
// hundredth with none under a thousandth are no run.
TEST_F(CaseValidation, DryStageRunTakesInTheNearlyDryStagesBesideIt) {
    const host::Case c = host::parse_case(debutaniser().dump());   // 20 stages, a total condenser
    const double fed = c.feeds.front().flow.value;
    const double share = 1.0 / static_cast<double>(c.components.size());
    const struct {
        const char* what;
        double top;     // the liquid of stages 1 and 2, over the feed
        double below;   // the liquid of stages 3 to 9, over the feed
        const char* note;   // a fragment of the dry-stage note; empty: none
    } rows[] = {
        {"a nearly dry top above a dry run", 1.2e-3, 5e-4, "stages 1-9 pass almost no liquid down"},
        {"a wet top above a dry run", 5e-2, 5e-4, "stages 3-9 pass almost no liquid down"},
        {"nearly dry stages without a dry one", 1.2e-3, 5e-3, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<host::StageResult> stages(20);
        for (std::size_t j = 0; j < stages.size(); ++j) {
            host::StageResult& s = stages[j];
            s.t = 273.15 + 60.0;
            s.x.assign(c.components.size(), share);
            s.y = s.x;
            s.l = (j < 2 ? row.top : j < 9 ? row.below : 1.0) * fed;
            s.v = j == 0 ? 0.0 : 0.5 * fed;
        }
        host::ColumnResult r;
        r.status = -4;
        r.message = host::status_meaning(r.status);
        r.stages = stages;
        const std::vector<std::string> notes = host::failure_notes(c, r);
        const auto dry = std::find_if(notes.begin(), notes.end(), [](const std::string& n) {
            return n.find("almost no liquid down") != std::string::npos;
        });
        if (std::string(row.note).empty()) {
            EXPECT_EQ(dry, notes.end()) << *dry;
            continue;
        }
        ASSERT_NE(dry, notes.end());
        EXPECT_NE(dry->find(row.note), std::string::npos) << *dry;
    }
}

// A failed solve's dry run asks for what the column has. Stages without
// vapour: reflux and distillate under a condenser, and without one the
// boil-up and the bottoms rate (a reboiled stripper has no reflux to raise).
// A reboiler passing almost no liquid down leaves almost no bottoms: a bottom
// temperature target is named, else the distillate rate and the boil-up.
TEST_F(CaseValidation, DryRunAdviceNamesWhatTheColumnHas) {
    const struct {
        const char* what;
        const char* file;
        bool bottom_temperature;   // the second specification a bottom temperature
        bool bottoms_dry;          // the reboiler's liquid, else stages 2 down without vapour
        const char* note;
        const char* advice;
    } rows[] = {
        {"a total condenser", "/two-product.json", false, false, "pass almost no vapour up",
         "raise the reflux or the distillate rate (or the boil-up)"},
        {"a reboiled stripper", "/reboiled-stripper.json", false, false, "pass almost no vapour up",
         "raise the boil-up, or lower the bottoms rate"},
        {"no bottoms under a distillate rate", "/two-product.json", false, true, "leave almost no bottoms",
         "lower the distillate rate or the boil-up"},
        {"no bottoms under a bottom temperature", "/two-product.json", true, true, "leave almost no bottoms",
         "lower the target of \"bottom_temperature\", or raise the reflux"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        json j = json::parse(file_text(examples_dir() + row.file));
        if (row.bottom_temperature) j["specifications"][1] = {{"type", "bottom_temperature"}, {"value", 120.0}};
        const host::Case c = host::parse_case(j.dump());
        const double fed = c.feeds.front().flow.value;
        const double share = 1.0 / static_cast<double>(c.components.size());
        std::vector<host::StageResult> stages(static_cast<std::size_t>(c.sections.front().stages));
        for (std::size_t k = 0; k < stages.size(); ++k) {
            host::StageResult& s = stages[k];
            s.t = 273.15 + 60.0;
            s.x.assign(c.components.size(), share);
            s.y = s.x;
            s.l = row.bottoms_dry && k + 1 == stages.size() ? 1e-5 * fed : fed;
            // Vapour from the reboiler (and out of a stripper's top); stages
            // between without it unless the bottoms run dry.
            const bool top = k == 0, bottom = k + 1 == stages.size();
            s.v = top && c.condenser != host::CondenserKind::none ? 0.0
                  : top || bottom || row.bottoms_dry             ? 1.5 * fed
                                                                 : 1e-5 * fed;
        }
        host::ColumnResult r;
        r.status = -4;
        r.message = host::status_meaning(r.status);
        r.stages = stages;
        std::string advice;
        const std::vector<std::string> notes = host::failure_notes(c, r, advice);
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                                [&](const std::string& n) { return n.find(row.note) != std::string::npos; }));
        EXPECT_EQ(advice.rfind(row.advice, 0), 0u) << advice;
    }
}

// What a failed solve's own iterations tell goes into its notes: an outside
// error that stopped falling before the iteration limit (and then the "try"
// no longer asks for more iterations), models within the tolerance while the
// inside loop was not, which equation stopped moving, and how far a
// diverged profile's temperatures ran. The numbers are those of a
// stabiliser's wet column that cycles, a purity column whose last inside
// loop diverged and an absorber whose profile ran away.
TEST_F(CaseValidation, FailedSolveNotesTellWhatTheIterationsShowed) {
    const host::Case c = host::parse_case(debutaniser().dump());   // 20 stages, no design specs
    std::vector<double> cycling(40, 1000.0);
    cycling[39] = 44.68;
    for (double e : {27.19, 382.6, 150.0, 60.0, 300.0, 120.0, 50.0, 330.0, 180.0, 76.76}) cycling.push_back(e);
    std::vector<double> falling;
    for (int k = 0; k < 50; ++k) falling.push_back(1000.0 * std::pow(0.9, k));   // 5.7 at the last
    std::vector<host::StageResult> runaway(20);
    const double share = 1.0 / static_cast<double>(c.components.size());
    for (host::StageResult& s : runaway) {
        s.t = 273.15 + 60.0;
        s.x.assign(c.components.size(), share);
        s.y = s.x;
    }
    runaway[1].t = 10.0;
    runaway[4].t = 2000.0;
    const struct {
        const char* what;
        int status;
        std::vector<double> errors;  // outside error over the tolerance, per outside iteration
        double inside = 0;           // the last inside loop's error over the tolerance
        int spec_row = 0;
        std::vector<host::StageResult> stages;
        const char* note;            // a fragment of one note; empty: none of the three kinds
        const char* advice;          // a fragment of the closing line
        const char* not_advice;      // must not be in the closing line
        bool newton = false;         // the case asks for the nonlinear inside solver
    } rows[] = {
        {"an error that stopped falling", -3, cycling, 5.0, 0, {},
         "had stopped falling: over the last 10 outside iterations it stayed between 27.19 and 382.6 times the "
         "tolerance, and was 44.68 times it at its least before them",
         "more outside iterations are unlikely to converge it", "raise solver.max_outside_iterations"},
        {"an error still falling", -3, falling, 5.0, 0, {}, "", "raise solver.max_outside_iterations", "unlikely"},
        {"settled models, a diverged inside loop", -6, {345.3, 3.9, 0.006256}, 1057.0, 0, {},
         "within the tolerance on the last outside iteration (0.006256 of it), but the last inside loop ended at "
         "1057 times the tolerance: the column is not converged",
         "try:", "converged in"},
        {"a diverged inside loop of a solve begun with the nonlinear solver", -6, {345.3, 3.9, 0.006256}, 1057.0, 0,
         {}, "within the tolerance on the last outside iteration", "give estimates of stage temperatures and flows",
         "inside_method", true},
        {"a specification's equation without effect", -11, {500.0, 41.17}, 3.0, 1, {},
         "one of the specifications' equations, not a stage's, stopped moving",
         "hold the column by other specifications", "design specification"},
        {"a stage's equation without effect", -11, {500.0}, 3.0, 0, {}, "one of the stages' equations stopped moving",
         "give estimates", "design specification"},
        {"a profile that ran away", -6, {527.7, 2e31}, 1e30, 0, runaway,
         "the stage temperatures ran from -263.1 C on stage 2 to 1727 C on stage 5", "try:", "converged in"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host::ColumnResult r;
        r.status = row.status;
        r.message = host::status_meaning(row.status);
        r.outside_iterations = static_cast<int>(row.errors.size());
        r.outside_error_ratios = row.errors;
        r.inside_error_ratio = row.inside;
        r.insensitive_spec_row = row.spec_row;
        r.stages = row.stages;
        host::Case rc = c;
        if (row.newton) rc.solver.inside_method = host::InsideMethod::newton;
        r.notes = host::failure_notes(rc, r, r.advice);
        const auto has = [&](const char* fragment) {
            return std::any_of(r.notes.begin(), r.notes.end(),
                               [&](const std::string& n) { return n.find(fragment) != std::string::npos; });
        };
        if (std::string(row.note).empty()) {
            EXPECT_FALSE(has("stopped falling") || has("within the tolerance") || has("stopped moving"));
        } else {
            EXPECT_TRUE(has(row.note)) << (r.notes.empty() ? "no notes" : r.notes.back());
        }
        const std::string closing = host::closing_line(r);
        EXPECT_NE(closing.find(row.advice), std::string::npos) << closing;
        EXPECT_EQ(closing.find(row.not_advice), std::string::npos) << closing;
        EXPECT_EQ(closing.rfind("failed after", 0), 0u) << closing;
    }
}

// A design target the whole solves left unmet is named by what they saw:
// one that barely moved over the span of its varied quantity they tried
// (its miss over a hundred times what it moved) is told so, wherever the
// last trial stopped: the bound it ended on says nothing of where the
// target lies. One that moved, or with no two trials that converged, ended
// on its bound and likely lies beyond it.
TEST_F(CaseValidation, UnmetDesignTargetIsNamedByWhatTheWholeSolvesSaw) {
    const host::Case c = host::parse_case(
        file_text(host_data_dir() + "/small-distillate/methanol-ethanol-target-below-its-tiny-distillate-limit.json"));
    ASSERT_EQ(c.design_specifications.size(), 1u);
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double achieved_low, achieved_high;   // the target's span over the trials
        double tried_low;                     // kmol/h; the trials reached the upper bound, 0.15
        const char* note;
        const char* advice;
    } rows[] = {
        {"a target that barely moved", 0.1665706, 0.1665707, 0.035, "\"heaviest impurity\" barely moved with",
         "give \"distillate_rate\" a value near the answer if one is known"},
        {"a target that moved towards its bound", 0.1665706, 0.1669, 0.035, "on its upper bound",
         "widen the bounds of \"distillate_rate\""},
        {"no trial that converged", kNone, kNone, kNone, "on its upper bound", "widen the bounds"},
        {"one trial only", 0.1665706, 0.1665706, 0.15, "on its upper bound", "widen the bounds"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        host::ColumnResult r;
        r.status = -20;
        r.message = "a design spec is not met with its varied quantity within its bounds";
        host::DesignResult d{"heaviest impurity", "distillate_rate", 0.166523, 0.1665707, 0.15 / 3600.0};
        d.tried_low = row.tried_low / 3600.0;
        d.tried_high = std::isnan(row.tried_low) ? kNone : 0.15 / 3600.0;
        d.achieved_low = row.achieved_low;
        d.achieved_high = row.achieved_high;
        r.design = {d};
        std::string advice;
        const std::vector<std::string> notes = host::failure_notes(c, r, advice);
        EXPECT_TRUE(std::any_of(notes.begin(), notes.end(),
                                [&](const std::string& n) { return n.find(row.note) != std::string::npos; }))
            << ::testing::PrintToString(notes);
        EXPECT_EQ(advice.rfind(row.advice, 0), 0u) << advice;
    }
}

// The cases that check accepts are the ones solve lays out and solves.
TEST_F(CaseValidation, EveryShippedCasePasses) {
    for (const char* name : {"two-product", "free-water-decanter", "side-stripper-pumparound",
                             "propylene-splitter-two-shells", "petroleum-furnace", "absorber-intercooler",
                             "partial-condenser-side-draw", "reboiled-stripper"}) {
        SCOPED_TRACE(name);
        const host::Case c = host::read_case_file(examples_dir() + "/" + name + ".json");
        host::set_up_engine(c);
        EXPECT_NO_THROW(host::validate_case(c));
    }
}

// The echo shows the numbers as the case file gives them, in its units: a
// case written in another unit set than it declares shows at once.
TEST_F(CaseValidation, EchoGivesTheCaseInItsOwnUnits) {
    const host::Case c = host::parse_case(debutaniser().dump());
    // 7 bar at the top, 0.2 bar across the condenser, then 18 stages of 0.01 bar.
    const std::vector<std::string> expected = {
        "section \"main\": 20 stages, top 7 bar, bottom 7.38 bar",
        "condenser total, reboiler",
        "feed \"feed\": stage 10, 100 kmol/h, vapour fraction 0 at 8 bar",
        "specification \"reflux_ratio\": reflux_ratio 2.5",
        "specification \"distillate_rate\": distillate_rate 45 kmol/h",
    };
    EXPECT_EQ(host::case_echo(c), expected);
}

// A failed solve's notes give each specification's value against its target:
// a value within a part in a million of its target must not read as the
// target, one within round-off of it is on it, and the miss is given in the
// target's unit (none for a ratio).
TEST_F(CaseValidation, AValueReadsApartFromItsTargetWithItsMiss) {
    const host::Case c = host::parse_case(debutaniser().dump());
    host::ColumnSpec top;
    top.kind = host::SpecKind::top_temperature;
    const host::ColumnSpec& ratio = c.specifications[0];
    const host::ColumnSpec& distillate = c.specifications[1];
    const struct {
        const host::ColumnSpec& spec;
        double value, target;  // internal units: K, kmol/s
        const char *reached, *miss;
    } rows[] = {
        {top, 273.15 + 41.00004, 273.15 + 41.0, "41.00004 C", "4e-05 C above its target 41 C"},
        {distillate, 44.5 / 3600.0, 45.0 / 3600.0, "44.5 kmol/h", "0.5 kmol/h below its target 45 kmol/h"},
        {ratio, 2.5, 2.5, "2.5", "on its target"},
        {distillate, 45.0 / 3600.0 * (1.0 + 2e-16), 45.0 / 3600.0, "45 kmol/h", "on its target"},
    };
    for (const auto& row : rows) {
        const host::AgainstTarget at = host::spec_against_target(c, row.spec, row.value, row.target);
        EXPECT_EQ(at.value, row.reached);
        EXPECT_EQ(at.miss, row.miss);
    }
}

}  // namespace
}  // namespace ducol::test

// The converged-state checker on the reference columns' answers: solved by
// another inside-out solver and printed to five significant digits, they must
// pass at the tolerances that the reference's own precision allows, and a
// disturbed answer must fail at the place of the disturbance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "host/case_reader.h"
#include "host/checker.h"
#include "host/engine_setup.h"
#include "host/result.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using host::CheckReport;
using host::CheckTolerances;

class ReferenceColumnCheck : public EngineTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::string name = GetParam();
        c_ = host::read_case_file(examples_dir() + "/reference/" + name + ".json");
        host::set_up_engine(c_);
        r_ = host::parse_results(c_, file_text(host_data_dir() + "/reference/" + name + ".profile.json"));
    }

    // What five printed digits and the reference's own convergence allow.
    static CheckTolerances reference_tolerances() {
        CheckTolerances t;
        t.component_balance = 1.0e-3;
        t.energy_balance = 1.0e-3;
        t.equilibrium = 1.0e-3;
        t.summation = 1.0e-4;
        t.overall = 1.0e-4;
        t.spec = 1.0e-3;
        return t;
    }

    host::Case c_;
    host::ColumnResult r_;
};

TEST_P(ReferenceColumnCheck, ReferenceAnswerPasses) {
    const CheckReport rep = host::check_converged_state(c_, r_);
    std::cout << GetParam() << ": " << rep.summary() << "\n";
    const auto failures = rep.failures(reference_tolerances());
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    EXPECT_EQ(rep.specifications.size(), c_.specifications.size());
    for (const auto& s : rep.specifications) EXPECT_TRUE(s.evaluated) << s.name;
}

// Each kind of fault shows in its own test, at the stage where it was made.
TEST_P(ReferenceColumnCheck, DisturbedAnswerFailsWhereDisturbed) {
    const CheckTolerances tol = reference_tolerances();
    const int mid = static_cast<int>(r_.stages.size()) / 2;
    const auto& s = r_.stages[static_cast<std::size_t>(mid - 1)];

    {  // one degree off: equilibrium and the energy balances around the stage
        host::ColumnResult r = r_;
        r.stages[static_cast<std::size_t>(mid - 1)].t += 1.0;
        const CheckReport rep = host::check_converged_state(c_, r);
        EXPECT_GT(std::abs(rep.equilibrium.value), 10 * tol.equilibrium);
        EXPECT_EQ(rep.equilibrium.stage, mid);
        EXPECT_FALSE(rep.passed(tol));
    }
    {  // five percent more liquid leaving: the component balances of it and its neighbour
        host::ColumnResult r = r_;
        r.stages[static_cast<std::size_t>(mid - 1)].l = s.l * 1.05;
        const CheckReport rep = host::check_converged_state(c_, r);
        EXPECT_GT(std::abs(rep.component_balance.value), 2 * tol.component_balance);
        EXPECT_TRUE(rep.component_balance.stage == mid || rep.component_balance.stage == mid + 1);
        EXPECT_LT(std::abs(rep.equilibrium.value), tol.equilibrium);
    }
    {  // a duty off by five percent of the largest: the energy balance of its stage
        host::ColumnResult r = r_;
        double largest = 0;
        for (const auto& st : r.stages) largest = std::max(largest, std::abs(st.q));
        r.stages.back().q += 0.05 * largest;
        const CheckReport rep = host::check_converged_state(c_, r);
        EXPECT_GT(std::abs(rep.energy_balance.value), 2 * tol.energy_balance);
        EXPECT_EQ(rep.energy_balance.stage, static_cast<int>(r.stages.size()));
        EXPECT_LT(std::abs(rep.component_balance.value), tol.component_balance);
    }
    {  // a lost product stream: the overall balance
        host::ColumnResult r = r_;
        r.stages.back().l *= 0.9;
        const CheckReport rep = host::check_converged_state(c_, r);
        EXPECT_GT(std::abs(rep.overall.value), 10 * tol.overall);
    }
}

INSTANTIATE_TEST_SUITE_P(Reference, ReferenceColumnCheck,
                         ::testing::Values("two-product-total-condenser", "side-draws-30-stages",
                                           "reboiled-absorber"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& ch : n)
                                 if (ch == '-') ch = '_';
                             return n;
                         });

// Stream routing across sections, checked on mole balances alone: one
// component, a main section of four stages and a two-stage side stripper fed
// from stage 3 whose overhead returns to stage 2, and a pumparound from stage 4
// to stage 2. The flows close every balance only when every stream goes where
// it should.
class RoutingCheck : public EngineTest {
protected:
    static std::string case_text(int return_stage) {
        return R"({
          "components": ["NC5"],
          "sections": [{"name": "main", "stages": 4, "top_pressure": 2e5},
                       {"name": "strip", "stages": 2, "top_pressure": 2e5}],
          "condenser": "none", "reboiler": false,
          "feeds": [{"stage": 2, "flow": 36000, "composition": [1], "vapour_fraction": 0}],
          "side_strippers": [{"name": "s", "section": "strip", "draw_stage": 3, "return_stage": )" +
               std::to_string(return_stage) + R"(, "product_rate": 3600, "reboiler_duty": 0}],
          "pumparounds": [{"draw_stage": 4, "return_stage": 2, "rate": 10800, "duty": 0}]
        })";
    }

    static host::ColumnResult profile() {
        host::ColumnResult r;
        const double l[] = {1, 12, 10, 5, 1.5, 1}, v[] = {4, 5, 2, 2, 1, 0.5};
        for (int j = 0; j < 6; ++j) {
            host::StageResult s;
            s.t = 330;
            s.p = 2e5;
            s.l = l[j];
            s.v = v[j];
            s.x = s.y = {1.0};
            r.stages.push_back(s);
        }
        r.attached.push_back({"stripper draw", 3, 5, host::Phase::liquid, 2, 0});
        r.attached.push_back({"pumparound", 4, 2, host::Phase::liquid, 3, 0});
        return r;
    }
};

TEST_F(RoutingCheck, StreamsReachTheirStages) {
    const host::Case c = host::parse_case(case_text(2));
    host::set_up_engine(c);
    const CheckReport rep = host::check_converged_state(c, profile());
    EXPECT_LT(std::abs(rep.component_balance.value), 1e-14) << rep.summary();
    EXPECT_LT(std::abs(rep.overall.value), 1e-14) << rep.summary();
    EXPECT_TRUE(rep.property_errors.empty());
}

TEST_F(RoutingCheck, AMisroutedReturnShowsOnBothStages) {
    const host::Case c = host::parse_case(case_text(1));
    host::set_up_engine(c);
    const CheckReport rep = host::check_converged_state(c, profile());
    EXPECT_GT(std::abs(rep.component_balance.value), 0.05);
    EXPECT_TRUE(rep.component_balance.stage == 1 || rep.component_balance.stage == 2);
    EXPECT_LT(std::abs(rep.overall.value), 1e-14);  // still all leaves the column
}

TEST_F(RoutingCheck, BrokenProfilesFail) {
    const host::Case c = host::parse_case(case_text(2));
    host::set_up_engine(c);
    host::ColumnResult short_profile = profile();
    short_profile.stages.pop_back();
    EXPECT_FALSE(host::check_converged_state(c, short_profile).passed(CheckTolerances{}));

    // Empty compositions are an error naming the stage and phase, not a read past their end.
    host::ColumnResult no_liquid = profile(), no_vapour = profile();
    no_liquid.stages[2].x.clear();
    no_vapour.stages[4].y.clear();
    const auto errors = [&](const host::ColumnResult& r) {
        const CheckReport e = host::check_converged_state(c, r);
        EXPECT_FALSE(e.passed(CheckTolerances{}));
        return e.property_errors;
    };
    EXPECT_EQ(errors(no_liquid), std::vector<std::string>{"stage 3: the liquid composition has 0 components, the case 1"});
    EXPECT_EQ(errors(no_vapour), std::vector<std::string>{"stage 5: the vapour composition has 0 components, the case 1"});

    host::ColumnResult nan_flow = profile();
    nan_flow.stages[1].l = std::nan("");
    const CheckReport rep = host::check_converged_state(c, nan_flow);
    EXPECT_TRUE(std::isnan(rep.component_balance.value));
    EXPECT_FALSE(rep.passed(CheckTolerances{}));
}

// A stage whose liquid and vapour are one fluid satisfies y = K x with
// every K-value 1: ammonia-water of 13 % ammonia at 15 bar and 900 K lies
// above its critical point (water's own is 647 K), where both phases take the
// one root. The checker names such a stage; the same fluid at 340 K (two
// phases part there) or two compositions at 900 K are not one fluid.
TEST_F(RoutingCheck, AStageOfOneFluidFails) {
    const host::Case c = host::parse_case(R"({
      "components": ["NH3", "H2O"], "method": "peng-robinson",
      "sections": [{"name": "main", "stages": 3, "top_pressure": 15e5}],
      "condenser": "none", "reboiler": false,
      "feeds": [{"stage": 1, "flow": 360, "composition": [0.13, 0.87], "vapour_fraction": 0}]
    })");
    host::set_up_engine(c);
    host::ColumnResult r;
    const double t[] = {340, 900, 900};
    for (int j = 0; j < 3; ++j) {
        host::StageResult s;
        s.t = t[j];
        s.p = 15e5;
        s.l = s.v = 0.05;
        s.x = s.y = {0.13, 0.87};
        r.stages.push_back(s);
    }
    r.stages[2].y = {0.2, 0.8};
    const CheckReport rep = host::check_converged_state(c, r);
    EXPECT_EQ(rep.one_fluid_stages, std::vector<int>{2});
    const std::vector<std::string> f = rep.failures(CheckTolerances{});
    EXPECT_NE(std::find(f.begin(), f.end(), "stage 2: liquid and vapour are one fluid (every K-value 1)"), f.end())
        << ::testing::PrintToString(f);
}

// An operating spec that a design spec varies is listed but not held
// against its value, which only started the solve; the design target is.
TEST_F(RoutingCheck, AVariedSpecIsListedNotEvaluated) {
    host::Case c = host::parse_case(case_text(2));
    host::ColumnSpec ratio;
    ratio.name = "reflux ratio";
    ratio.kind = host::SpecKind::reflux_ratio;
    ratio.value = 99.0;
    c.specifications = {ratio};
    host::DesignSpecification d;
    d.target.name = "stripper product purity";
    d.target.kind = host::SpecKind::mole_fraction;
    d.target.product = "s";
    d.target.components = {1};
    d.target.value = 1.0;
    d.vary = "reflux ratio";
    c.design_specifications = {d};
    host::set_up_engine(c);
    const CheckReport rep = host::check_converged_state(c, profile());
    ASSERT_EQ(rep.specifications.size(), 2u);
    EXPECT_FALSE(rep.specifications[0].evaluated);
    EXPECT_TRUE(rep.specifications[1].evaluated);
    EXPECT_EQ(rep.specifications[1].actual, 1.0);
    // The profile closes mole balances only: look at the spec lines alone.
    const auto spec_failures = [](const CheckReport& r) {
        int n = 0;
        for (const std::string& f : r.failures(CheckTolerances{})) n += f.rfind("spec ", 0) == 0;
        return n;
    };
    EXPECT_EQ(spec_failures(rep), 0);
    EXPECT_TRUE(rep.bound_violations.empty());

    // The varied ratio (1 / 4 on the profile) against the design spec's bounds.
    c.design_specifications[0].lower = 0.5;
    const CheckReport below = host::check_converged_state(c, profile());
    ASSERT_EQ(below.bound_violations.size(), 1u);
    EXPECT_NE(below.bound_violations[0].find("ends at 0.25"), std::string::npos) << below.bound_violations[0];
    EXPECT_FALSE(below.passed(CheckTolerances{}));
    c.design_specifications[0].lower = 0.1;
    c.design_specifications[0].upper = 1.0;
    EXPECT_TRUE(host::check_converged_state(c, profile()).bound_violations.empty());

    c.design_specifications.clear();
    EXPECT_EQ(spec_failures(host::check_converged_state(c, profile())), 1);
}

// A wet two-stage column of water and pentane, its engine set up, and a
// profile that closes its mole balances with 3 kmol/s of free water
// decanted from stage 1.
host::Case wet_column(bool every_stage) {
    host::Case c = host::parse_case(R"({
      "components": ["H2O", "NC5"],
      "sections": [{"name": "main", "stages": 2, "top_pressure": 2e5}],
      "condenser": "none", "reboiler": false,
      "feeds": [{"stage": 1, "flow": 36000, "composition": [0.5, 0.5], "temperature": 320}],
      "free_water": {"component": "H2O"}
    })");
    c.free_water->every_stage = every_stage;
    host::set_up_engine(c);
    return c;
}

host::ColumnResult wet_profile() {
    host::ColumnResult r;
    r.stages.resize(2);
    r.stages[0] = {320, 2e5, 4, 3, 0, 0, 0, 3, {0.25, 0.75}, {1.0 / 3, 2.0 / 3}};
    r.stages[1] = {330, 2e5, 4, 0, 0, 0, 0, 0, {0.25, 0.75}, {0.5, 0.5}};
    return r;
}

// Free water decanted from a stage leaves the column as pure water.
TEST_F(RoutingCheck, DecantedFreeWaterLeavesThroughTheBalances) {
    const host::Case c = wet_column(false);
    host::ColumnResult r = wet_profile();
    const CheckReport rep = host::check_converged_state(c, r);
    EXPECT_LT(std::abs(rep.component_balance.value), 1e-14) << rep.summary();
    EXPECT_LT(std::abs(rep.overall.value), 1e-14) << rep.summary();

    r.stages[0].free_water = 0;
    const CheckReport lost = host::check_converged_state(c, r);
    EXPECT_EQ(lost.component_balance.stage, 1);
    EXPECT_EQ(lost.component_balance.component, 1);
    EXPECT_EQ(lost.overall.component, 1);

    // Kept in the column, the free water goes down with the liquid beside the
    // liquid x and leaves with the bottom liquid.
    r.stages[0].l = r.stages[1].l = 7;
    r.stages[0].liquid_free_water = r.stages[1].liquid_free_water = 3;
    const CheckReport carried = host::check_converged_state(c, r);
    EXPECT_LT(std::abs(carried.component_balance.value), 1e-14) << carried.summary();
    EXPECT_LT(std::abs(carried.overall.value), 1e-14) << carried.summary();

    r.stages[1].liquid_free_water = 0;
    const CheckReport dissolved = host::check_converged_state(c, r);
    EXPECT_EQ(dissolved.component_balance.stage, 2);
    EXPECT_EQ(dissolved.component_balance.component, 1);
}

// With free water allowed on every stage, a stage that holds none must not
// hold more water in its liquid than the liquid dissolves: such a liquid
// would split, so the state is not a solution. A stage with free water, or
// a column with free water at the condenser only, is not tested.
TEST_F(RoutingCheck, WaterAboveItsSolubilityWithoutFreeWaterFails) {
    host::Case c = wet_column(true);
    host::ColumnResult r = wet_profile();
    const CheckReport rep = host::check_converged_state(c, r);
    EXPECT_EQ(rep.supersaturation.stage, 2);
    EXPECT_GT(rep.supersaturation.value, 10.0);  // water dissolves in pentane at about 1e-3
    const auto failures = rep.failures(CheckTolerances{});
    EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [](const std::string& f) {
        return f.rfind("water above its solubility", 0) == 0;
    }));

    r.stages[1].x = {1.0e-6, 1.0 - 1.0e-6};  // well below saturation
    EXPECT_EQ(host::check_converged_state(c, r).supersaturation.value, 0.0);

    r.stages[1].x = {0.25, 0.75};
    c.free_water->every_stage = false;
    EXPECT_EQ(host::check_converged_state(c, r).supersaturation.value, 0.0);
}

// Beside free water the liquid is saturated with water: a stage that holds
// free water beside a liquid far above or far below its solubility is no
// solution either. A column with free water at the condenser only is not
// tested.
TEST_F(RoutingCheck, LiquidBesideFreeWaterOffItsSolubilityFails) {
    host::Case c = wet_column(true);
    host::ColumnResult r = wet_profile();
    r.stages[0].l = r.stages[1].l = 7;
    r.stages[0].liquid_free_water = r.stages[1].liquid_free_water = 3;
    const struct {
        double water;
        bool above;
    } rows[] = {{0.25, true}, {1.0e-7, false}};  // water dissolves in pentane at about 1e-3
    for (const auto& row : rows) {
        r.stages[0].x = r.stages[1].x = {row.water, 1.0 - row.water};
        const CheckReport rep = host::check_converged_state(c, r);
        if (row.above)
            EXPECT_GT(rep.saturation_beside_free_water.value, 10.0);
        else
            EXPECT_LT(rep.saturation_beside_free_water.value, -0.99);
        EXPECT_EQ(rep.supersaturation.value, 0.0) << row.water;
        const auto failures = rep.failures(CheckTolerances{});
        EXPECT_TRUE(std::any_of(failures.begin(), failures.end(), [](const std::string& f) {
            return f.rfind("water off its solubility beside free water", 0) == 0;
        })) << row.water;
    }
    c.free_water->every_stage = false;
    EXPECT_EQ(host::check_converged_state(c, r).saturation_beside_free_water.value, 0.0);
}

}  // namespace
}  // namespace ducol::test

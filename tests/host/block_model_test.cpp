// The calling block model: a case laid out for the column solver. The tests
// check the layout against what the solver's routines read: the inside rows
// that the energy balances and the spec rows will write must match
// the inside variables, every flow spec lands in its target and
// basis words, the feeds enter their stages flashed, and the read-back keeps
// the result conventions of the checker.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <numeric>
#include <string>

#include "blocks/driver.h"
#include "blocks/inside.h"
#include "blocks/models.h"
#include "common/data_area.h"
#include "engine/engine.h"
#include "engine/thermo/thermo.h"
#include "host/block_model.h"
#include "host/case_reader.h"
#include "host/engine_setup.h"
#include "host/feed_state.h"
#include "services/uu.h"
#include "support/engine_test.h"
#include "tests/host/host_test_support.h"

namespace ducol::test {
namespace {

using host::BlockModel;
using host::BlockModelError;
using host::Case;
using I = std::int64_t;
constexpr double kR = engine::kRmiss;

host::ColumnSpec spec(host::SpecKind kind, double value) {
    host::ColumnSpec s;
    s.name = host::to_string(kind);
    s.kind = kind;
    s.value = value;
    return s;
}

// A bottoms composition target on the first component.
host::ColumnSpec bottoms_c3(double value) {
    host::ColumnSpec s = spec(host::SpecKind::mole_fraction, value);
    s.product = "bottoms";
    s.components = {1};
    return s;
}

// The rows an inside pass writes for this layout, counted from the blocks by
// the rules of the energy and spec rows: the energy balance of
// every stage that keeps one (a section's first stage only for types 2, 8
// and 12, its last only for 4, 8 and 14), the distillate vapour-fraction row
// when the top product is neither all vapour nor fixed otherwise, the reflux
// ratio, the top-liquid, distillate and bottoms targets, and the side-product
// rates.
I inside_rows(const BlockModel& m) {
    const auto in = [](I v, std::initializer_list<I> set) {
        return std::find(set.begin(), set.end(), v) != set.end();
    };
    I rows = 0;
    I first = 1;
    for (I k = 1; k <= m.nsect; ++k) {
        const I type = m.iw2[static_cast<std::size_t>(DU_MFRC11.section_bottom_codes + k - 2)];
        const I last = first + m.nstg[static_cast<std::size_t>(k - 1)] - 1;
        const bool head_balance = iwork(DU_MFRC22.head_balance_switches)(k) != 0;
        for (I j = first; j <= last; ++j) {
            if (j == first && !in(type, {2, 8, 12}) && !head_balance) continue;
            if (j == last && last > first && !in(type, {4, 8, 14})) continue;
            if (iwork(DU_MFRC11.stage_duty_codes)(j) != 0) continue;
            ++rows;
        }
        if (given(rwork(DU_MFRC17.top_liquid_targets)(k)) && iwork(DU_MFRC17.top_liquid_bases)(k) >= 0) ++rows;
        if (type <= 4 && iwork(DU_MFRC17.bottoms_bases)(k) >= 0) ++rows;
        if (given(rwork(DU_MFRC17.distillate_targets)(k)) && iwork(DU_MFRC17.distillate_bases)(k) >= 0) ++rows;
        first = last + 1;
    }
    const double vf = DU_MFRAC7.top_vapour_fraction_spec;
    if (given(vf) && std::fabs(1.0 - vf) >= zero_tolerance()) ++rows;
    if (given(DU_MFRAC7.reflux_ratio_spec) && DU_MFRC17.reflux_ratio_basis >= 0) ++rows;
    for (I p = 1; p <= m.natt; ++p)
        if (given(rwork(DU_MFRC17.attached_flow_targets)(p)) && iwork(DU_MFRC17.attached_flow_bases)(p) >= 0)
            ++rows;
    for (I j = 1; j <= m.nst; ++j) {
        if (given(rwork(DU_MFRC17.liquid_product_targets)(j)) && iwork(DU_MFRC17.liquid_product_bases)(j) >= 0) ++rows;
        if (given(rwork(DU_MFRC17.vapour_product_targets)(j)) && iwork(DU_MFRC17.vapour_product_bases)(j) >= 0) ++rows;
    }
    return rows + DU_MFRC10.design_spec_count;
}

// A side section of three stages added to a case, with pass-ons between its
// stages and the main column's (named "pass 1", "pass 2", ...).
struct PassOn {
    host::AttachedKind kind;
    host::StageRef from, to;
};
constexpr host::AttachedKind liquid = host::AttachedKind::liquid_pass, vapour = host::AttachedKind::vapour_pass;

void with_pass_ons(Case& c, const std::vector<PassOn>& passes) {
    host::Section side;
    side.name = "side";
    side.stages = 3;
    c.sections.push_back(side);
    for (const PassOn& p : passes) {
        host::AttachedStream a;
        a.name = "pass " + std::to_string(c.attached_streams.size() + 1);
        a.kind = p.kind;
        a.from = p.from;
        a.to = p.to;
        c.attached_streams.push_back(a);
    }
}

// Words p of the second work arrays' vector that starts at word w.
I iw2_at(const BlockModel& m, I w, I p) { return m.iw2[static_cast<std::size_t>(w + p - 2)]; }
double rw2_at(const BlockModel& m, I w, I p) { return m.rw2[static_cast<std::size_t>(w + p - 2)]; }

class BlockModelTest : public EngineTest {
protected:
    Case reference() {
        return host::read_case_file(examples_dir() + "/reference/two-product-total-condenser.json");
    }
    BlockModel build(const Case& c) {
        host::set_up_engine(c);
        return host::build_block_model(c);
    }
};

// The reference two-product column: eleven stages with a total condenser and
// a reboiler, one feed on stage 7, reflux ratio and distillate rate.
TEST_F(BlockModelTest, TwoProductColumnIsLaidOutForTheSolver) {
    const Case c = reference();
    const BlockModel m = build(c);
    ASSERT_EQ(m.nst, 11);
    ASSERT_EQ(m.nc, 5);
    EXPECT_EQ(m.nsect, 1);
    EXPECT_EQ(m.nfr, 1);
    // ln S per stage and the distillate's draw fraction of the stage-1 liquid.
    EXPECT_EQ(m.nil, 12);
    EXPECT_EQ(DU_MFRAC1.inside_vars, 12);
    EXPECT_EQ(inside_rows(m), m.nil);
    EXPECT_EQ(m.nol, 11 * 5 + 3 * 11);
    EXPECT_EQ(m.section_types, std::vector<I>{host::kRefluxRatioDistillate});
    EXPECT_EQ(m.condenser_stage, 1);
    EXPECT_EQ(m.reboiler_stage, 11);

    // Specifications.
    const double d = c.specifications[0].value;
    EXPECT_EQ(DU_MFRAC7.top_vapour_fraction_spec, 0.0);
    EXPECT_EQ(DU_MFRAC7.reflux_ratio_spec, 3.64);
    EXPECT_EQ(DU_MFRC17.reflux_ratio_basis, 2);
    EXPECT_EQ(rwork(DU_MFRC17.distillate_targets)(1), d);
    EXPECT_EQ(iwork(DU_MFRC17.distillate_bases)(1), 2);
    EXPECT_EQ(rwork(DU_MFRC17.bottoms_targets)(1), kR);
    EXPECT_LT(iwork(DU_MFRC17.bottoms_bases)(1), 0);
    for (I j = 1; j <= 11; ++j) {
        EXPECT_EQ(iwork(DU_MFRC11.stage_duty_codes)(j), (j == 1 || j == 11) ? -1 : 0) << j;
        EXPECT_EQ(rwork(DU_MFRC17.liquid_product_targets)(j), kR) << j;
        EXPECT_EQ(static_cast<bool>(m.stage_flags[static_cast<std::size_t>(j - 1)]), j == 1) << j;
    }

    // The feed enters stage 7, flashed at its own temperature.
    const host::FeedState fs = host::flash_feed(c, c.feeds[0], *c.feeds[0].pressure);
    ASSERT_TRUE(fs.ok);
    EXPECT_EQ(m.f[6], fs.flow);
    EXPECT_NEAR(m.uf[6], fs.flow * fs.enthalpy(), 1e-9 * std::fabs(m.uf[6]));
    for (I j = 1; j <= 11; ++j)
        EXPECT_EQ(static_cast<bool>(m.stage_flags[static_cast<std::size_t>(22 + j - 1)]), j != 7) << j;
    for (I i = 1; i <= 5; ++i) {
        const double z = c.feeds[0].composition[static_cast<std::size_t>(i - 1)];
        EXPECT_DOUBLE_EQ(m.fc[static_cast<std::size_t>(i - 1)], fs.flow * z);
        EXPECT_EQ(rwork(DU_MFRC28.feed_liquid_compositions)(i), fs.x[static_cast<std::size_t>(i - 1)]);
    }
    EXPECT_EQ(iwork(DU_MFRC28.feed_liquid_stages)(1), 7);
    EXPECT_EQ(iwork(DU_MFRC28.feed_vapour_stages)(1), 7);
    EXPECT_EQ(rwork(DU_MFRC11.feed_flows)(1), fs.flow);
    EXPECT_EQ(DU_MFRAC7.total_feed_flow, fs.flow);

    // Estimates: the bubble points of the estimated products at the ends, so that the
    // end-temperature initialiser builds the compositions; flows by constant
    // molar overflow from the specifications.
    EXPECT_TRUE(given(m.t[0]) && given(m.t[10]));
    EXPECT_LT(m.t[0], m.t[10]);
    EXPECT_EQ(DU_MFRAC2.init_method, 2);
    EXPECT_EQ(static_cast<bool>(DU_MFRAC5.fresh_start), true);
    for (double v : m.x) EXPECT_EQ(v, kR);
    for (double v : m.y) EXPECT_EQ(v, kR);
    EXPECT_NEAR(m.l[0], 4.64 * d, 1e-12);
    EXPECT_NEAR(m.v[1], 4.64 * d, 1e-12);
    EXPECT_EQ(m.v[0], 0.0);
    EXPECT_NEAR(m.l[10], fs.flow - d, 1e-12);
    EXPECT_NEAR(m.v[10], m.l[9] - m.l[10], 1e-9);
}

// Every vector the planner placed lies inside the arrays the model holds, and
// the argument arrays have the lengths the solver's routines index.
TEST_F(BlockModelTest, ArraysHoldWhatThePlanPlaces) {
    const BlockModel m = build(reference());
    for (const auto& s : m.plan.slices) {
        if (s.length == 0) continue;
        switch (s.area) {
            case partition::Area::rw2: EXPECT_LE(s.end(), static_cast<I>(m.rw2.size())) << s.name; break;
            case partition::Area::iw2: EXPECT_LE(s.end(), static_cast<I>(m.iw2.size())) << s.name; break;
            case partition::Area::index16: EXPECT_LE(s.end(), static_cast<I>(m.index16.size())) << s.name; break;
            default: break;
        }
        if (s.word != nullptr) {
            EXPECT_EQ(*s.word, s.start) << s.name;
        }
    }
    EXPECT_EQ(m.iw2[22], m.nol);
    EXPECT_EQ(m.hinv.size(), static_cast<std::size_t>(m.nil * m.nil));
    EXPECT_EQ(m.opts.size(), static_cast<std::size_t>(6 * m.nst));
    EXPECT_EQ(m.stage_lists.size(), static_cast<std::size_t>(5 * m.nst));
    EXPECT_EQ(m.hla.size(), static_cast<std::size_t>(m.nst + m.natt + m.nsect));
    EXPECT_GE(m.flash_work.size(), static_cast<std::size_t>(3 * 5 + 2 * 13 * 13 + 11 * 5 + 36));
    EXPECT_EQ(DU_MFRAC1.driver_real_scratch, m.plan.real_scratch);
}

// Variants of the reference column: each layout writes as many inside rows
// as it has inside variables, with the section type its end duties and
// specifications select.
struct Variant {
    const char* name;
    std::function<void(Case&)> change;
    I section_type;
    I extra_variables;  // beyond the reference's 12
};

TEST_F(BlockModelTest, InsideRowsMatchInsideVariables) {
    using host::SpecKind;
    const Variant variants[] = {
        {"reference", [](Case&) {}, host::kRefluxRatioDistillate, 0},
        {"partial condenser, vapour distillate",
         [](Case& c) { c.condenser = host::CondenserKind::partial; }, host::kRefluxRatioDistillate, -1},
        {"partial condenser, mixed distillate",
         [](Case& c) {
             c.condenser = host::CondenserKind::partial;
             c.specifications.push_back(spec(SpecKind::distillate_vapour_fraction, 0.4));
         },
         host::kRefluxRatioDistillate, 0},
        {"reflux ratio and bottoms",
         [](Case& c) { c.specifications[0] = spec(SpecKind::bottoms_rate, 0.006); },
         host::kRefluxRatioBottoms, 0},
        {"condenser duty and distillate",
         [](Case& c) { c.specifications[1] = spec(SpecKind::condenser_duty, -1.0e6); },
         host::kHeadKeptDistillate, 0},
        {"reboiler duty and bottoms",
         [](Case& c) {
             c.specifications[0] = spec(SpecKind::bottoms_rate, 0.006);
             c.specifications[1] = spec(SpecKind::reboiler_duty, 1.0e6);
         },
         host::kBottomKeptBottoms, 0},
        {"absorber",
         [](Case& c) {
             c.condenser = host::CondenserKind::none;
             c.reboiler = false;
             c.specifications.clear();
         },
         host::kBothKept, -1},
        {"composition target in place of the distillate rate",
         [](Case& c) { c.specifications[0] = bottoms_c3(1e-3); }, host::kRefluxRatioBottoms, 0},
        {"partial condenser, reflux rate",
         [](Case& c) {
             c.condenser = host::CondenserKind::partial;
             c.specifications[1] = spec(SpecKind::reflux_rate, 0.02);
         },
         host::kRefluxRateDistillate, -1},
        {"reboiled absorber with a bottoms composition",
         [](Case& c) {
             c.condenser = host::CondenserKind::none;
             c.specifications = {bottoms_c3(1e-3)};
         },
         host::kHeadKeptBottoms, -1},
        {"liquid and vapour side draws",
         [](Case& c) {
             host::SideDraw l{"lsd", {1, 4}, host::Phase::liquid, {0.001, host::FlowBasis::mole}};
             host::SideDraw v{"vsd", {1, 9}, host::Phase::vapour, {0.05, host::FlowBasis::mass}};
             c.side_draws = {l, v};
         },
         host::kRefluxRatioDistillate, 2},
        {"side draw varied by a composition target",
         [](Case& c) {
             c.side_draws = {{"lsd", {1, 4}, host::Phase::liquid, {0.001, host::FlowBasis::mole}}};
             host::DesignSpecification d;
             d.target = bottoms_c3(1e-3);
             d.vary = "lsd";
             c.design_specifications = {d};
         },
         host::kRefluxRatioDistillate, 1},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        Case c = reference();
        v.change(c);
        const BlockModel m = build(c);
        EXPECT_EQ(m.section_types.front(), v.section_type);
        EXPECT_EQ(m.nil, 12 + v.extra_variables);
        EXPECT_EQ(inside_rows(m), m.nil);
    }
}

TEST_F(BlockModelTest, SideDrawsAndHeatersLandOnTheirStages) {
    Case c = reference();
    c.side_draws = {{"lsd", {1, 4}, host::Phase::liquid, {0.5, host::FlowBasis::mass}}};
    c.heaters = {{"cooler", {1, 3}, -2.0e5}};
    const BlockModel m = build(c);
    EXPECT_EQ(rwork(DU_MFRC17.liquid_product_targets)(4), 0.5);
    EXPECT_EQ(iwork(DU_MFRC17.liquid_product_bases)(4), 1);
    EXPECT_EQ(iwork(DU_MFRC17.vapour_product_bases)(4), -1);
    EXPECT_TRUE(static_cast<bool>(m.stage_flags[3]));
    EXPECT_FALSE(static_cast<bool>(m.stage_flags[static_cast<std::size_t>(m.nst + 3)]));
    EXPECT_EQ(iwork(DU_MFRC26.liquid_draw_flags)(4), 0);
    EXPECT_EQ(m.q[2], -2.0e5);
}

// A composition target becomes a design-spec record (a mole
// fraction of its components over all components, at its product's stage
// and phase); the rate it stands in for keeps an estimate for the
// initialisation under a negative basis, which writes no inside row.
TEST_F(BlockModelTest, CompositionTargetBecomesADesignSpecification) {
    Case c = reference();
    c.specifications[0] = bottoms_c3(1e-3);
    c.specifications[0].components = {1, 2};
    const BlockModel m = build(c);
    const Mfrc11Block& b11 = DU_MFRC11;
    EXPECT_EQ(DU_MFRC10.side_item_count, 1);
    EXPECT_EQ(DU_MFRC10.design_spec_count, 1);
    const auto iw2 = [&](I w) { return m.iw2[static_cast<std::size_t>(w - 1)]; };
    const auto rw2 = [&](I w) { return m.rw2[static_cast<std::size_t>(w - 1)]; };
    EXPECT_EQ(iw2(b11.design_spec_types), 1);
    EXPECT_EQ(rw2(b11.spec_targets), 1e-3);
    EXPECT_EQ(rw2(b11.spec_scales), 1.0);
    EXPECT_EQ(rw2(b11.spec_weights), 1.0);
    EXPECT_EQ(iw2(b11.spec_phases), 0);
    EXPECT_EQ(iw2(b11.spec_bases), 2);
    EXPECT_EQ(iwork(b11.spec_stages)(1), 11);
    const auto g1 = iwork(b11.spec_component_groups), br = iwork(b11.spec_base_records);
    EXPECT_EQ(g1(1), 2);
    EXPECT_EQ(g1(2), 1);
    EXPECT_EQ(g1(3), 2);
    EXPECT_EQ(br(1), 5);
    for (I k = 1; k <= 5; ++k) EXPECT_EQ(br(3 * k + 1), k);
    EXPECT_EQ(m.plan.of(b11.spec_base_records).length, 3 + 3 * 5);
    // The bottoms rate is estimated, without a row of its own.
    EXPECT_TRUE(given(rwork(DU_MFRC17.bottoms_targets)(1)));
    EXPECT_GT(rwork(DU_MFRC17.bottoms_targets)(1), 0.0);
    EXPECT_EQ(iwork(DU_MFRC17.bottoms_bases)(1), -2);
    EXPECT_EQ(inside_rows(m), m.nil);
}

// A top or bottom temperature target in the product rate's slot varies that
// rate: its record names the distillate (or the bottoms of stage 11),
// without bounds, its start value the estimate that starts the rate's
// switched-off row, held there only after an inside loop carried it away. A
// purity of the bottoms in the same slot varies the bottoms rate alike.
TEST_F(BlockModelTest, EndTargetVariesTheRateItReplacesFromTheStartsEstimate) {
    const struct {
        host::ColumnSpec target;
        I kind, index;
        I Mfrc17Block::*start;
    } rows[] = {
        {spec(host::SpecKind::top_temperature, 330.0), kVariedDistillate, 0, &Mfrc17Block::distillate_targets},
        {spec(host::SpecKind::bottom_temperature, 380.0), kVariedBottoms, 11, &Mfrc17Block::bottoms_targets},
        {bottoms_c3(1e-3), kVariedBottoms, 11, &Mfrc17Block::bottoms_targets},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.target.name);
        Case c = reference();
        c.specifications[0] = row.target;
        build(c);
        ASSERT_EQ(DU_MFRC10.design_spec_count, 1);
        const auto word = [](I w) { return iwork(DU_MFRC11.varied_quantities)(w); };
        const auto bound = [](I w) { return rwork(DU_MFRC11.varied_bounds)(w); };
        EXPECT_EQ(word(kVariedKind), row.kind);
        if (row.kind == kVariedNone) continue;
        EXPECT_EQ(word(kVariedIndex), row.index);
        EXPECT_EQ(word(kVariedHeld), kHeldNone);
        EXPECT_EQ(word(kVariedStart), kStartAfterRunAway);
        EXPECT_EQ(bound(1), kR);
        EXPECT_EQ(bound(2), kR);
        const double estimate = rwork(DU_MFRC17.*row.start)(1);
        EXPECT_GT(estimate, 0.0);
        EXPECT_EQ(bound(3), estimate);
        EXPECT_EQ(bound(4), kR) << "no column yet";
    }
}

// Two targets without rows of their own fill both free slots: the boilup
// ratio the bottoms rate's (an estimate under a negative basis), a
// distillate recovery the reflux ratio's (a start ratio under a negative
// basis). Their records stand side by side, NSPEC rows each: a ratio of the
// reboiler's vapour over the bottoms (type 15, base kind 2) and a recovery
// over the feed (type 9).
TEST_F(BlockModelTest, TargetsWithoutRowsFillBothSlots) {
    Case c = reference();
    host::ColumnSpec recovery = spec(host::SpecKind::recovery, 0.99);
    recovery.product = "distillate";
    recovery.components = {2};
    c.specifications = {spec(host::SpecKind::boilup_ratio, 2.0), recovery};
    const BlockModel m = build(c);
    EXPECT_EQ(m.section_types.front(), host::kRefluxRatioBottoms);
    EXPECT_EQ(DU_MFRC10.design_spec_count, 2);
    EXPECT_EQ(iwork(DU_MFRC17.bottoms_bases)(1), -2);
    EXPECT_GT(rwork(DU_MFRC17.bottoms_targets)(1), 0.0);
    EXPECT_EQ(DU_MFRC17.reflux_ratio_basis, -2);
    EXPECT_GE(DU_MFRAC7.reflux_ratio_spec, 0.2);
    EXPECT_LE(DU_MFRAC7.reflux_ratio_spec, 50.0);
    EXPECT_EQ(inside_rows(m), m.nil);

    const Mfrc11Block& b11 = DU_MFRC11;
    const auto iw2 = [&](I w, I i) { return m.iw2[static_cast<std::size_t>(w + i - 2)]; };
    const auto rw2 = [&](I w, I i) { return m.rw2[static_cast<std::size_t>(w + i - 2)]; };
    const auto word = [](I start, I i, I w) { return iwork(start)((w - 1) * 2 + i); };
    // The boilup ratio: stage 11's vapour over its net liquid.
    EXPECT_EQ(iw2(b11.design_spec_types, 1), 15);
    EXPECT_EQ(rw2(b11.spec_targets, 1), 2.0);
    EXPECT_EQ(iw2(b11.spec_phases, 1), 1);
    EXPECT_EQ(iwork(b11.spec_stages)(1), 11);
    EXPECT_EQ(word(b11.spec_component_groups, 1, 1), engine::kImiss);
    EXPECT_EQ(word(b11.spec_base_records, 1, 1), 1);
    EXPECT_EQ(word(b11.spec_base_records, 1, 2), 2);
    EXPECT_EQ(word(b11.spec_base_records, 1, 3), engine::kImiss);
    EXPECT_EQ(word(b11.spec_base_records, 1, 4), 11);
    EXPECT_EQ(word(b11.spec_base_records, 1, 5), 0);
    // The recovery: component 2 in the liquid distillate over the one feed.
    EXPECT_EQ(iw2(b11.design_spec_types, 2), 9);
    EXPECT_EQ(rw2(b11.spec_targets, 2), 0.99);
    EXPECT_EQ(word(b11.spec_component_groups, 2, 1), 1);
    EXPECT_EQ(word(b11.spec_component_groups, 2, 2), 2);
    EXPECT_EQ(word(b11.spec_stream_lists, 2, 1), 1);
    EXPECT_EQ(word(b11.spec_stream_lists, 2, 4), 1);
    EXPECT_EQ(word(b11.spec_stream_lists, 2, 5), 0);
    EXPECT_EQ(word(b11.spec_base_records, 2, 1), 1);
    EXPECT_EQ(word(b11.spec_base_records, 2, 4), 1);
}

// A reflux rate with a total condenser: the liquid stage 1 passes on, whole,
// is held by a design row (molar flow, type 12) in place of the reflux
// ratio's row, which starts at the rate over the distillate; no top-liquid
// row holds the whole stage-1 liquid.
TEST_F(BlockModelTest, RefluxRateOfALiquidDistillateIsADesignRowOnTheReflux) {
    Case c = reference();
    const double d = c.specifications[0].value;
    c.specifications[1] = spec(host::SpecKind::reflux_rate, 3.0 * d);
    const BlockModel m = build(c);
    EXPECT_EQ(m.section_types.front(), host::kRefluxRatioDistillate);
    EXPECT_EQ(DU_MFRC17.reflux_ratio_basis, -2);
    EXPECT_NEAR(DU_MFRAC7.reflux_ratio_spec, 3.0, 1e-12);
    EXPECT_EQ(rwork(DU_MFRC17.top_liquid_targets)(1), kR);
    ASSERT_EQ(DU_MFRC10.design_spec_count, 1);
    const Mfrc11Block& b11 = DU_MFRC11;
    EXPECT_EQ(iw2_at(m, b11.design_spec_types, 1), 12);
    EXPECT_EQ(rw2_at(m, b11.spec_targets, 1), 3.0 * d);
    EXPECT_EQ(iw2_at(m, b11.spec_phases, 1), 0);
    EXPECT_EQ(iwork(b11.spec_stages)(1), 1);
    EXPECT_EQ(iwork(b11.spec_component_groups)(1), engine::kImiss);
    EXPECT_EQ(inside_rows(m), m.nil);
}

// The shipped side-stripper column: a 22-stage main column with a pumparound
// from stage 6 to stage 4 and a five-stage reboiled side stripper fed from
// stage 9 whose overhead returns to stage 8; its side product's composition
// is held by varying the reflux ratio.
TEST_F(BlockModelTest, SideStripperAndPumparoundEnterTheAttachmentTable) {
    const Case c = host::read_case_file(examples_dir() + "/side-stripper-pumparound.json");
    const BlockModel m = build(c);
    ASSERT_EQ(m.nsect, 2);
    ASSERT_EQ(m.nst, 27);
    ASSERT_EQ(m.natt, 3);  // the pumparound, the stripper's feed and its overhead
    EXPECT_EQ(m.nstg, (std::vector<I>{22, 5}));
    EXPECT_EQ(m.section_types, (std::vector<I>{host::kRefluxRatioDistillate, host::kBottomKeptBottoms}));
    EXPECT_EQ(iwork(DU_MFRC22.head_balance_switches)(2), 1);
    const double product = c.side_strippers[0].product_rate.value;
    EXPECT_EQ(rwork(DU_MFRC17.bottoms_targets)(2), product);
    EXPECT_EQ(iwork(DU_MFRC17.bottoms_bases)(2), 2);
    EXPECT_EQ(m.q[26], 6.0e5);

    // Items entering each stage by kind: counts in sections 2-5 of the stage
    // lists, and the table's PTR, LIST and MAP.
    const auto count = [&](I kind, I stage) { return m.stage_lists[static_cast<std::size_t>(kind * 27 + stage - 1)]; };
    const auto item = [&](I kind, I stage) {
        return iwork(DU_MFRC11.attachment_list)((kind - 1) * 3 + iwork(DU_MFRC11.attachment_pointers)((kind - 1) * 27 + stage));
    };
    I listed = 0;
    for (I k = 1; k <= 4; ++k)
        for (I j = 1; j <= 27; ++j) listed += count(k, j);
    EXPECT_EQ(listed, 3);
    ASSERT_EQ(count(3, 4), 1);
    ASSERT_EQ(count(3, 23), 1);
    ASSERT_EQ(count(2, 8), 1);
    const I pa = item(3, 4), feed = item(3, 23), overhead = item(2, 8);
    EXPECT_EQ(iwork(DU_MFRC11.attached_stages)(pa), 6);
    EXPECT_EQ(iwork(DU_MFRC11.attached_stages)(feed), 9);
    EXPECT_EQ(iwork(DU_MFRC11.attached_stages)(overhead), 23);
    const auto iw2 = [&](I w, I p) { return iw2_at(m, w, p); };
    const auto rw2 = [&](I w, I p) { return rw2_at(m, w, p); };
    EXPECT_EQ(iw2(DU_MFRC11.attached_kinds, pa), 3);
    EXPECT_EQ(iw2(DU_MFRC11.attached_spec_codes, pa), 1);
    EXPECT_EQ(rw2(DU_MFRC11.attached_duties, pa), -6.0e5);
    EXPECT_EQ(iw2(DU_MFRC11.attached_kinds, overhead), 2);
    EXPECT_EQ(rw2(DU_MFRC11.attached_duties, feed), 0.0);
    // Drawn shares mark their stages' liquid draws.
    for (I j : {6, 9}) EXPECT_TRUE(static_cast<bool>(m.stage_flags[static_cast<std::size_t>(j - 1)])) << j;

    // The pumparound's rate has its row; the stripper's feed is free, held by
    // the stripper's bottoms row, and is the energy step's adjusted flow.
    EXPECT_EQ(rwork(DU_MFRC17.attached_flow_targets)(pa), c.pumparounds[0].rate.value);
    EXPECT_EQ(iwork(DU_MFRC17.attached_flow_bases)(pa), 2);
    EXPECT_FALSE(given(rwork(DU_MFRC17.attached_flow_targets)(feed)));
    EXPECT_FALSE(given(rw2(DU_MFRC11.attached_flows, feed)));
    EXPECT_EQ(iwork(DU_MFRC27.attached_status)(pa), 0);
    EXPECT_EQ(iwork(DU_MFRC27.attached_status)(feed), 0);
    EXPECT_EQ(iwork(DU_MFRC27.attached_status)(overhead), 2);
    EXPECT_EQ(DU_MFRC18.adjusted_count, 1);
    EXPECT_EQ(iwork(DU_MFRC18.adjusted_streams)(1), feed);
    EXPECT_EQ(iwork(DU_MFRC18.liquid_draw_counts)(9), 1);
    EXPECT_EQ(DU_MFRAC1.energy_order, 2 * 27 + 1);

    // ln S per stage, the distillate's fraction and the two shares; the
    // design target stands in for the reflux ratio's row.
    EXPECT_EQ(m.nil, 27 + 1 + 2);
    EXPECT_LT(DU_MFRC17.reflux_ratio_basis, 0);
    EXPECT_EQ(DU_MFRC10.design_spec_count, 1);
    EXPECT_EQ(iwork(DU_MFRC11.spec_stages)(1), 27);
    EXPECT_EQ(inside_rows(m), m.nil);

    // Estimates at both ends of every section.
    for (I j : {1, 22, 23, 27}) EXPECT_TRUE(given(m.t[static_cast<std::size_t>(j - 1)])) << j;
    for (I j = 23; j <= 27; ++j) EXPECT_GT(m.l[static_cast<std::size_t>(j - 1)], 0.0) << j;
}

// A column in two shells: the upper shell's bottom liquid passes on whole
// (kind 1) to the lower shell's top, whose top vapour passes on whole (kind
// 2) to the upper shell's bottom. The lower shell keeps both end balances
// (type 8) with its reboiler's duty on its bottom stage; a pass-on is no
// inside variable and no adjusted flow, and starts from its stage's flow.
TEST_F(BlockModelTest, PassOnsLinkTwoShellsWholeStreamByWholeStream) {
    const Case c = host::read_case_file(host_data_dir() + "/two-shell-column.json");
    const BlockModel m = build(c);
    ASSERT_EQ(m.nst, 21);
    ASSERT_EQ(m.natt, 2);
    EXPECT_EQ(m.section_types, (std::vector<I>{host::kBottomKeptDistillate, host::kBothKept}));
    EXPECT_EQ(m.qsec[1], 1.1e6);
    EXPECT_EQ(m.q[20], 1.1e6);
    const auto count = [&](I kind, I stage) { return m.stage_lists[static_cast<std::size_t>(kind * 21 + stage - 1)]; };
    const auto item = [&](I kind, I stage) {
        return iwork(DU_MFRC11.attachment_list)((kind - 1) * 2 + iwork(DU_MFRC11.attachment_pointers)((kind - 1) * 21 + stage));
    };
    ASSERT_EQ(count(1, 12), 1);
    ASSERT_EQ(count(2, 11), 1);
    const I down = item(1, 12), up = item(2, 11);
    EXPECT_EQ(iwork(DU_MFRC11.attached_stages)(down), 11);
    EXPECT_EQ(iwork(DU_MFRC11.attached_stages)(up), 12);
    const auto iw2 = [&](I w, I p) { return iw2_at(m, w, p); };
    const auto rw2 = [&](I w, I p) { return rw2_at(m, w, p); };
    EXPECT_EQ(iw2(DU_MFRC11.attached_kinds, down), 1);
    EXPECT_EQ(iw2(DU_MFRC11.attached_kinds, up), 2);
    EXPECT_EQ(rw2(DU_MFRC11.attached_flows, down), m.l[10]);
    EXPECT_EQ(rw2(DU_MFRC11.attached_flows, up), m.v[11]);
    EXPECT_EQ(rw2(DU_MFRC27.attached_fractions, down), 1.0);
    for (I p : {down, up}) {
        EXPECT_EQ(iwork(DU_MFRC27.attached_status)(p), 2);
        EXPECT_FALSE(given(rwork(DU_MFRC17.attached_flow_targets)(p)));
    }
    EXPECT_EQ(DU_MFRC18.adjusted_count, 0);
    EXPECT_EQ(m.nil, 21 + 1);  // ln S per stage and the distillate's fraction
    EXPECT_EQ(inside_rows(m), m.nil);
    // Estimates at both ends of the lower shell, hotter at its bottom, and
    // at the top two stages of the upper shell, whose bottom (no end of the
    // column) is left to the initialiser; the boil-up of the lower shell's
    // heater rises on into the upper shell, the liquid of the upper shell's
    // bottom comes down it, and what is left is its bottoms.
    for (I j : {1, 2, 12, 21}) EXPECT_TRUE(given(m.t[static_cast<std::size_t>(j - 1)])) << j;
    EXPECT_FALSE(given(m.t[10]));
    EXPECT_GT(m.t[20], m.t[11]);
    EXPECT_GT(m.t[11], m.t[0]);
    EXPECT_EQ(m.v[10], m.v[11]);
    EXPECT_EQ(m.l[11], m.l[10]);
    EXPECT_NEAR(m.l[20], m.l[10] - m.v[11], 1e-12);
    EXPECT_GT(m.l[20], 0.0);
}

// Cases the block model cannot lay out are refused with the item at fault.
TEST_F(BlockModelTest, RefusesCasesItCannotLayOut) {
    using host::SpecKind;
    struct Bad {
        const char* name;
        std::function<void(Case&)> change;
        const char* message;
    };
    const Bad bads[] = {
        {"too few specifications", [](Case& c) { c.specifications.pop_back(); }, "2 free end duties and 1"},
        {"distillate and bottoms",
         [](Case& c) { c.specifications[1] = spec(SpecKind::bottoms_rate, 0.006); },
         "the distillate and the bottoms"},
        {"a target more than the free end duties take",
         [](Case& c) { c.specifications.push_back(bottoms_c3(1e-3)); },
         "\"mole_fraction\" is one target more than the column's free end duties take"},
        {"a boilup without reboiler",
         [](Case& c) {
             c.reboiler = false;
             c.specifications[0] = spec(SpecKind::boilup_ratio, 2);
         },
         "\"boilup_ratio\": a boilup needs a reboiler"},
        {"target on an unknown product",
         [](Case& c) {
             c.specifications[0] = bottoms_c3(1e-3);
             c.specifications[0].product = "nothing";
         },
         "\"nothing\" is not one of this column"},
        {"reflux without condenser",
         [](Case& c) {
             c.condenser = host::CondenserKind::none;
             c.specifications.erase(c.specifications.begin());
         },
         "reflux spec needs a condenser"},
        {"a boilup twice",
         [](Case& c) {
             c.specifications[0] = spec(SpecKind::boilup_ratio, 2);
             c.specifications[1] = spec(SpecKind::boilup_rate, 0.01);
         },
         "\"boilup_rate\" is given twice"},
        {"a spec twice",
         [](Case& c) { c.specifications[1] = c.specifications[0]; }, "given twice"},
        {"side draw from the condenser",
         [](Case& c) { c.side_draws = {{"top", {1, 1}, host::Phase::vapour, {0.001, {}}}}; },
         "side_draws: \"top\""},
        {"liquid pass-on from inside its section",
         [](Case& c) { with_pass_ons(c, {{liquid, {1, 3}, {2, 1}}}); },
         "attached_streams: \"pass 1\": a liquid pass-on is drawn from the bottom stage of its section (stage 11)"},
        {"vapour pass-on from inside its section",
         [](Case& c) { with_pass_ons(c, {{vapour, {2, 2}, {1, 5}}}); },
         "a vapour pass-on is drawn from the top stage of its section (stage 12)"},
        {"pass-on within its section",
         [](Case& c) { with_pass_ons(c, {{vapour, {2, 1}, {2, 3}}}); },
         "a pass-on goes to a stage of another section"},
        {"pass-on of the main column's top vapour",
         [](Case& c) { with_pass_ons(c, {{vapour, {1, 1}, {2, 3}}}); }, "is its top product"},
        {"pass-on of the reboiler's liquid",
         [](Case& c) { with_pass_ons(c, {{liquid, {1, 11}, {2, 1}}}); },
         "the reboiler's liquid is the bottoms product"},
        // The side section's bottom liquid passes on as well: no bottoms
        // leave the column. (With one side section's bottoms leaving in its
        // place, the bottoms rate holds those.)
        {"bottoms rate of a main column whose bottom liquid passes on",
         [](Case& c) {
             c.reboiler = false;
             c.specifications = {spec(SpecKind::bottoms_rate, 0.006)};
             with_pass_ons(c, {{liquid, {1, 11}, {2, 1}}, {liquid, {2, 3}, {1, 5}}});
         },
         "has no bottoms to hold"},
        {"two pass-ons of a stage's liquid",
         [](Case& c) { with_pass_ons(c, {{liquid, {2, 3}, {1, 4}}, {liquid, {2, 3}, {1, 5}}}); },
         "attached_streams: \"pass 2\": stage 14 already passes its liquid on to \"pass 1\""},
        {"pass-on without the stage it goes to",
         [](Case& c) {
             with_pass_ons(c, {{liquid, {2, 3}, {1, 4}}});
             c.attached_streams[0].to.reset();
         },
         "a pass-on needs the stage it goes to"},
        {"attached draw without a rate",
         [](Case& c) {
             host::AttachedStream a;
             a.name = "empty";
             a.kind = host::AttachedKind::liquid_draw;
             a.from = {1, 3};
             c.attached_streams = {a};
         },
         "attached_streams: \"empty\": the rate must be above zero"},
        {"pumparound from the condenser",
         [](Case& c) {
             host::Pumparound p;
             p.name = "head";
             p.draw = {1, 1};
             p.return_stage = {1, 3};
             p.rate = {0.01, host::FlowBasis::mole};
             c.pumparounds = {p};
         },
         "pumparounds: \"head\": a stream drawn from the condenser"},
        {"side section that no stream enters",
         [](Case& c) { c.sections.push_back(c.sections.front()); },
         "is not a side stripper's and neither an attached stream nor a feed enters it"},
        {"design spec varying a heater that shares its stage",
         [](Case& c) {
             c.heaters = {{"cooler", {1, 3}, -2.0e5}, {"heater", {1, 3}, 1.0e5}};
             host::DesignSpecification d;
             d.target = bottoms_c3(1e-3);
             d.vary = "cooler";
             c.design_specifications = {d};
         },
         "design_specifications: \"mole_fraction\": heater \"cooler\" shares its stage's duty"},
        {"design spec varying a feed",
         [](Case& c) {
             host::DesignSpecification d;
             d.target = bottoms_c3(1e-3);
             d.vary = c.feeds[0].name;
             c.design_specifications = {d};
         },
         "is not varied in this build"},
        {"design target of an operating kind",
         [](Case& c) {
             host::DesignSpecification d;
             d.target = spec(SpecKind::reflux_rate, 0.01);
             d.vary = c.specifications[1].name;
             c.design_specifications = {d};
         },
         "a reflux_rate target is not laid out as a design target"},
        {"temperature for the reflux",
         [](Case& c) { c.specifications[1] = spec(SpecKind::top_temperature, 350.0); },
         "\"top_temperature\": a temperature target takes the place of the distillate or bottoms rate"},
        {"composition target without components",
         [](Case& c) {
             c.specifications[0] = bottoms_c3(1e-3);
             c.specifications[0].components.clear();
         },
         "specifications: \"mole_fraction\" names no components"},
        {"stage temperature without a stage",
         [](Case& c) { c.specifications[0] = spec(SpecKind::stage_temperature, 350.0); },
         "specifications: \"stage_temperature\" names no stage"},
        {"one quantity varied twice",
         [](Case& c) {
             host::DesignSpecification d;
             d.target = bottoms_c3(1e-3);
             d.vary = c.specifications[1].name;
             c.design_specifications = {d, d};
         },
         "is varied by two design targets"},
        {"pumparound", [](Case& c) { c.pumparounds.resize(1); }, "pumparounds"},
        {"free water on every stage that is not decanted",
         [](Case& c) { c.free_water = host::FreeWater{c.components.front().id, true, false}; },
         "free water that is not decanted"},
        {"condenser free water that is not decanted",
         [](Case& c) { c.free_water = host::FreeWater{c.components.front().id, false, false}; },
         "no steady state"},
        {"a varied reflux rate with a liquid distillate",
         [](Case& c) {
             c.specifications[1] = spec(SpecKind::reflux_rate, 0.02);
             host::DesignSpecification d;
             d.target = bottoms_c3(1e-3);
             d.vary = c.specifications[1].name;
             c.design_specifications = {d};
         },
         "of a column with a liquid distillate is not varied in this build; vary the reflux ratio"},
    };
    for (const Bad& b : bads) {
        SCOPED_TRACE(b.name);
        Case c = reference();
        b.change(c);
        host::set_up_engine(c);
        try {
            host::build_block_model(c);
            ADD_FAILURE() << "accepted";
        } catch (const BlockModelError& e) {
            EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
        }
    }
}

// A reboiled column without condenser starts from its heat balances: the
// boilup carries the reboiler duty that closes the column's balance, and the
// top stage lies at the adiabatic mix of its feed with that boilup, not at
// the feed's temperature. Against the converged reference answer: top
// 332.6 K, 247.1 kmol/h leaving the reboiler. Such a column starts from the
// flash initialiser, the others from their end temperatures.
TEST_F(BlockModelTest, ReboiledColumnWithoutCondenserStartsFromItsHeatBalance) {
    const Case c = host::read_case_file(examples_dir() + "/reference/reboiled-absorber.json");
    const BlockModel m = build(c);
    const std::size_t last = static_cast<std::size_t>(m.nst - 1);
    EXPECT_NEAR(m.t.front(), 332.6, 15.0);
    EXPECT_GT(m.t[last], m.t.front());
    EXPECT_NEAR(m.v[last] * 3600.0, 247.1, 0.2 * 247.1);
    // Constant molar overflow below the top stage: each stage's liquid less
    // the vapour rising into it is the bottoms.
    for (std::size_t j = 1; j < last; ++j) EXPECT_NEAR(m.l[j - 1] - m.v[j], m.l[last], 1e-12);
    EXPECT_EQ(DU_MFRAC2.init_method, 1);
    build(reference());
    EXPECT_EQ(DU_MFRAC2.init_method, 2);
}

// The same absorber held by a product rate or by its reboiler duty: the top
// product's rate is then known (from the target, or from the column's heat
// balance, not the feed vapour), and the top stage starts from that
// product's dew point (moved halfway to the flash of the feed alone to the
// top product) rather than at the cold feed mixed with the hot boilup
// (386 K). Against the converged answer: top 332.6 K, 220.0 kmol/h of top
// product.
TEST_F(BlockModelTest, ReboiledAbsorberHeldByARateOrADutyStartsAtItsTopProductsDewPoint) {
    const host::ColumnSpec held[] = {spec(host::SpecKind::bottoms_rate, 30.19 / 3600.0),
                                     spec(host::SpecKind::reboiler_duty, 1.45085e6)};
    for (const host::ColumnSpec& s : held) {
        SCOPED_TRACE(s.name);
        Case c = host::read_case_file(examples_dir() + "/reference/reboiled-absorber.json");
        c.specifications = {s};
        const BlockModel m = build(c);
        EXPECT_NEAR(m.t.front(), 332.6, 6.0);
        EXPECT_NEAR(m.v.front() * 3600.0, 220.0, 0.01 * 220.0);
        EXPECT_GT(m.t[static_cast<std::size_t>(m.nst - 1)], m.t.front());
    }
}

// A stripper of a condensate with light ends, fed cold on its top stage and
// held by its bottoms rate, at three pressures. The reboiler duty also heats
// the liquid from the stage above, which runs colder than the bottoms the
// more the pressure rises, while the heat of vaporisation shrinks: the
// start's boilup stays within 10 % of the converged columns' (91.6, 162.2
// and 213.3 kmol/h), where the duty over the heat of vaporisation alone gave
// 114, 235 and 382.
TEST_F(BlockModelTest, ReboiledStripperBoilupHoldsAsThePressureRises) {
    const struct {
        double top_pressure;  // bar
        double boilup;        // kmol/h
    } rows[] = {{10.0, 91.6}, {19.0, 162.2}, {23.58, 213.3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.top_pressure);
        Case c = host::read_case_file(host_data_dir() + "/high-pressure-reboiled-stripper.json");
        c.sections[0].top_pressure = row.top_pressure * 1.0e5;
        const BlockModel m = build(c);
        EXPECT_NEAR(m.v[static_cast<std::size_t>(m.nst - 1)] * 3600.0, row.boilup, 0.1 * row.boilup);
    }
}

// The stripper above, fed cold on its top stage at 23.58 bar with 8.8 %
// methane, converges with its top at 351.3 K. Its sharp-split top product
// is mostly methane and ethane, whose dew point (319 K) started the top
// 32 K cold; the feed flashed alone to the top product is 415 K. The start
// lies between the two, within 20 K of the answer.
TEST_F(BlockModelTest, ReboiledStripperTopStartsBetweenItsProductsDewPointAndTheFeedsFlash) {
    const Case c = host::read_case_file(host_data_dir() + "/high-pressure-reboiled-stripper.json");
    const BlockModel m = build(c);
    EXPECT_NEAR(m.t.front(), 351.3, 20.0);
}

// A vapour distillate leaving a partial condenser over decanted water is
// saturated with water: the condenser's vapour stands over two immiscible
// liquids, water and the organic reflux (hexane here, the distillate
// holding no decane), and those boil where their vapour pressures add up to
// the pressure. Vapour pressures from DIPPR equation 101 with the ChemSep
// 8.32 databank's coefficients. The dew point of the organic top product
// alone, which started the top, lies 9 K (1.5 bar) and 15 K (4 bar) higher;
// the converged condensers stand at 345.94 and 378.02 K.
TEST_F(BlockModelTest, VapourTopOverDecantedWaterStartsWhereBothLiquidsBoil) {
    const auto vapour_pressure = [](const double (&a)[5], double t) {
        return std::exp(a[0] + a[1] / t + a[2] * std::log(t) + a[3] * std::pow(t, a[4]));
    };
    constexpr double water[5] = {74.55502, -7295.586, -7.442448, 4.2881e-6, 2.0};
    constexpr double hexane[5] = {71.56625, -5848.968, -7.46028, 5.0823e-6, 2.0};
    for (const double bar : {1.5, 4.0}) {
        SCOPED_TRACE(bar);
        double lo = 300.0, hi = 450.0;
        while (hi - lo > 1e-3) {
            const double t = 0.5 * (lo + hi);
            (vapour_pressure(water, t) + vapour_pressure(hexane, t) > bar * 1.0e5 ? hi : lo) = t;
        }
        Case c = host::read_case_file(host_data_dir() + "/wet-vapour-top.json");
        c.sections[0].top_pressure = bar * 1.0e5;
        const BlockModel m = build(c);
        EXPECT_NEAR(m.t.front(), 0.5 * (lo + hi), 0.5);
    }
}

// The side products are cuts between the top product and the bottoms. Fed
// pentane, octane and dodecane, 30 kmol/h of each lighter one drawn as the
// distillate and the side stripper's product, the sharp split leaves pure
// dodecane to the reboiler, at its boiling point (DIPPR equation 101, the
// ChemSep 8.32 databank's coefficients) at the bottom's pressure; the
// converged bottoms are 99.998 % dodecane at 514.50 K. With the side product
// counted in them, the bottoms started 63 K cold, and the column took 26
// outside iterations in place of 6.
TEST_F(BlockModelTest, SideProductsLeaveTheSplitBeforeTheBottoms) {
    const Case c = host::read_case_file(host_data_dir() + "/side-stripper-three-cuts.json");
    const BlockModel m = build(c);
    const auto last = static_cast<std::size_t>(c.sections[0].stages - 1);
    const auto dodecane = [](double t) {
        return std::exp(127.8877 - 11582.12 / t - 15.22541 * std::log(t) + 6.680034e-6 * t * t);
    };
    double lo = 400.0, hi = 600.0;
    while (hi - lo > 1e-3) {
        const double t = 0.5 * (lo + hi);
        (dodecane(t) > m.p[last] ? hi : lo) = t;
    }
    EXPECT_NEAR(m.t[last], 0.5 * (lo + hi), 0.5);
}

// A stripper held by the butanes' mole fraction in one product starts from
// the sharp split (components in order of volatility) whose product holds
// that fraction. The feed, 200 kmol/h: C1-C3 24 %, butanes 18 %, C5+ 58 %.
// By hand: 0.02 in the bottoms keeps 2.37 kmol/h of butanes beside the
// 116 of C5+; 0.20 keeps 29 (the bottoms that strip C1 and C2 alone hold
// 0.20 too, but at 180 kmol/h); 0.30 in the top vapour takes 20.6 beside
// the 48 of C1-C3 (or, the larger product, 120 with all the butanes and
// 36 of C5+). Taking every butane up left bottoms of 116 in each row.
TEST_F(BlockModelTest, CompositionTargetStartsAtTheLeastProductThatHoldsIt) {
    const struct {
        const char* product;
        double value;
        double bottoms;  // kmol/h
    } rows[] = {{"bottoms", 0.02, 118.37}, {"bottoms", 0.20, 145.0}, {"distillate", 0.30, 131.43}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.product) + " " + std::to_string(row.value));
        Case c = host::read_case_file(examples_dir() + "/reboiled-stripper.json");
        c.specifications.at(0).product = row.product;
        c.specifications.at(0).value = row.value;
        const BlockModel m = build(c);
        EXPECT_NEAR(m.l.back() * 3600.0, row.bottoms, 0.5);
    }
}

// A mole-fraction or recovery target on an end product of a column with a
// condenser and a reboiler starts that product where a Fenske distribution
// at half the column's equilibrium stages holds the target, so that a
// component between the keys is shared by both products. The hand calculation: a
// pentane-hexane-heptane feed (30/40/30 kmol/h) on an ideal solution at
// 1.01325 bar, its bubble point and K-values from the Antoine equations of
// the NIST WebBook (bar, K); ten equilibrium stages below the total
// condenser, so n = 5; each component's top-to-bottom ratio theta K^n, theta
// found by bisection to meet the target. Heptane at 1 % of the distillate
// asks 60.9 kmol/h there, where putting all the hexane first (a sharp split)
// would ask 70.7; pentane at 95 % of it 27.2 (sharp 31.6); pentane at 0.5 %
// of the bottoms 45.0 (sharp 29.6). The engine's vapour pressures differ
// from the Antoine fits by enough to move these by up to 0.7 kmol/h. The top
// starts at the bubble point of that distillate. A recovery is the share of
// its component's feed that its product takes: 98 % of the pentane in the
// distillate asks 38.1 kmol/h, 99.5 % of the heptane in the bottoms 47.3
// (a recovery had no start of its own: the distillate started at 99 % of
// the feed, and an ethanol-propanol column's failed inside loops walked its
// composition front to the reboiler over five outside iterations).
TEST_F(BlockModelTest, CompositionTargetsStartWhereAFenskeDistributionHoldsThem) {
    const std::string column = R"({"title": "Fenske start", "units": "metric",
        "components": ["NC5", "NC6", "NC7"], "method": "ideal",
        "sections": [{"name": "main", "stages": 11, "top_pressure": 1.01325, "pressure_drop": 0,
                      "condenser_pressure_drop": 0}],
        "condenser": "total", "reboiler": true,
        "feeds": [{"name": "feed", "stage": 6, "flow": 100,
                   "composition": {"NC5": 0.3, "NC6": 0.4, "NC7": 0.3}, "vapour_fraction": 0}],
        "specifications": [{"type": "reflux_ratio", "value": 2},
                           {"name": "purity", "type": "mole_fraction", "product": "distillate",
                            "components": ["NC7"], "value": 0.01}]})";
    const double pressure = 1.01325;  // bar
    const double a[] = {3.9892, 4.00266, 4.02832}, b[] = {1070.617, 1171.53, 1268.636},
                 cc[] = {-40.454, -48.784, -56.199};
    const auto k_value = [&](int i, double t) { return std::pow(10.0, a[i] - b[i] / (t + cc[i])) / pressure; };
    // The bubble point of component flows z, K.
    const auto bubble = [&](const double* z) {
        const double sum = z[0] + z[1] + z[2];
        double lo = 250, hi = 450;
        for (int it = 0; it < 80; ++it) {
            const double t = 0.5 * (lo + hi);
            double kx = 0;
            for (int i = 0; i < 3; ++i) kx += k_value(i, t) * z[i] / sum;
            (kx < 1.0 ? lo : hi) = t;
        }
        return 0.5 * (lo + hi);
    };
    const double feed[] = {30, 40, 30};
    const double tf = bubble(feed);
    const struct {
        const char* product;
        int component;  // from 0
        double value;
        bool recovery;
    } rows[] = {{"distillate", 2, 0.01, false}, {"distillate", 0, 0.95, false}, {"bottoms", 0, 0.005, false},
                {"distillate", 0, 0.98, true},  {"bottoms", 2, 0.995, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.product) + " " + std::to_string(row.value) + (row.recovery ? " recovery" : ""));
        // The Fenske distribution's products at ln theta; the share of the
        // target's component in its product falls or rises with theta alone.
        double top[3], bottom[3];
        const auto split = [&](double ln_theta) {
            for (int i = 0; i < 3; ++i) {
                const double ratio = std::exp(ln_theta + 5.0 * std::log(k_value(i, tf)));
                top[i] = feed[i] * ratio / (1.0 + ratio);
                bottom[i] = feed[i] - top[i];
            }
            const double* z = std::strcmp(row.product, "distillate") == 0 ? top : bottom;
            return z[row.component] / (row.recovery ? feed[row.component] : z[0] + z[1] + z[2]);
        };
        double lo = -30, hi = 30;
        const bool rises = split(hi) > split(lo);
        for (int it = 0; it < 100; ++it) {
            const double mid = 0.5 * (lo + hi);
            ((split(mid) < row.value) == rises ? lo : hi) = mid;
        }
        split(0.5 * (lo + hi));
        const double distillate = top[0] + top[1] + top[2];

        Case c = host::parse_case(column);
        if (row.recovery) c.specifications.at(1).kind = host::SpecKind::recovery;
        c.specifications.at(1).product = row.product;
        c.specifications.at(1).components = {row.component + 1};
        c.specifications.at(1).value = row.value;
        const BlockModel m = build(c);
        EXPECT_NEAR(100.0 - m.l.back() * 3600.0, distillate, 1.0);
        EXPECT_NEAR(m.t.front(), bubble(top), 0.5);
    }
}

// Water decanted from the condenser is a product of its own: the distillate
// rate counts the organic liquid alone. The decanter example: 150 kmol/h fed
// with 1 % water, distillate 44 and reflux ratio 2, so the bottoms start at
// 150 - 44 - 1.5 = 104.5 kmol/h and 88 + 44 + 1.5 = 133.5 rise to the
// condenser; the converged answer's bottoms are 104.51 kmol/h at 430.2 K.
// Counting the water in the distillate left the bottoms lighter and colder.
TEST_F(BlockModelTest, DecantedWaterLeavesTheSplitAsAProductOfItsOwn) {
    const Case c = host::read_case_file(examples_dir() + "/free-water-decanter.json");
    const BlockModel m = build(c);
    EXPECT_NEAR(m.l.back() * 3600.0, 104.5, 0.01);
    EXPECT_NEAR(m.v[1] * 3600.0, 133.5, 0.01);
    EXPECT_NEAR(m.t.back(), 430.2, 2.0);
}

// Under a total condenser stage 2's vapour is the top product's
// composition, so a column whose reflux ratio is given and which draws
// liquid above its feed starts stage 2 at the top product's dew point, not
// at the combined feed's bubble point: three census columns, with the stage
// 2 each converges to (tolerance 1e-4). From the feed's bubble point they
// started 8.6-25 K hot, and purity-22's draw took its whole stage's liquid
// in the first inside loop.
TEST_F(BlockModelTest, RectifyingDrawUnderATotalCondenserStartsStageTwoAtTheTopProductsDewPoint) {
    const struct {
        const char* name;
        double converged;
    } rows[] = {{"purity-20", 369.30}, {"purity-22", 334.65}, {"sidedraw-04", 345.74}};
    const std::string dir = examples_dir() + "/../bench/convergence/census/";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const BlockModel m = build(host::read_case_file(dir + r.name + ".json"));
        EXPECT_NEAR(m.t[1], r.converged, 1.0);
    }
}

// A splitter built in two shells: the upper shell's bottom passes its
// liquid on to the lower shell, so it is no end of the column. Stage 2
// starts at the top product's dew point (the stage 2 each converges to,
// tolerance 1e-5) and the upper shell's bottom is left to the initialiser,
// which holds stage 2's temperature down the shell: the lowest feed's
// temperature there, taken at the feed's own pressure, started these shells
// 3-20 K hot at their bottom, and two-shell columns then failed or took up
// to twice the outside iterations by chance of their first inside loops.
TEST_F(BlockModelTest, TwoShellSplitterStartsStageTwoAtTheTopProductsDewPointAndLeavesTheShellBottomOpen) {
    const struct {
        const char* name;
        double converged;  // stage 2, K
    } rows[] = {{"two-shell-01", 320.43}, {"two-shell-02", 316.57}, {"two-shell-03", 313.83},
                {"two-shell-04", 311.69}, {"two-shell-05", 323.23}, {"two-shell-06", 315.16}};
    const std::string dir = examples_dir() + "/../bench/convergence/cases/";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Case c = host::read_case_file(dir + r.name + ".json");
        const BlockModel m = build(c);
        EXPECT_NEAR(m.t[1], r.converged, 1.0);
        EXPECT_EQ(m.t[static_cast<std::size_t>(c.sections.front().stages - 1)], kR);
    }
}

// A top product of almost the whole feed over a bottoms of a few per cent
// boils over a wide range, and stage 2, whose vapour the total condenser
// takes whole, sits at its dew point tens of kelvin above stage 1: stage 2
// starts there (the stage 2 each column converges to, tolerance 1e-4),
// whether the reflux is given or not. Over such a tiny bottoms the
// stripping section's liquid is many times the bottoms, and the stage below
// the lowest feed starts at the bottom's own estimate, which the initialiser
// holds down to the reboiler: started on the line from stage 2, the 51-stage
// column's first inside loop drove its bottoms to zero and the solve failed.
// With a bottoms of about two-fifths of the feed the stripping section is
// left to the line, and stage 2 too where the reflux ratio is given.
TEST_F(BlockModelTest, WideBoilingTopProductOverATinyBottomsStartsStageTwoAndTheStrippingSection) {
    const struct {
        const char* name;
        double converged;  // stage 2, K; 0 where stage 2 is left open
        bool stripping;    // the stage below the lowest feed starts at the bottom
    } rows[] = {{"boilup-and-distillate-50-stages", 412.54, true},
                {"boilup-and-distillate-two-feeds", 345.98, true},
                {"boilup-and-bottoms-12-stages", 439.73, true},
                {"reflux-and-bottoms-51-stages", 466.01, true},
                {"boilup-and-reflux-55-stages", 403.81, true},
                {"reflux-and-distillate-61-stages", 362.80, true},
                {"boilup-and-distillate-large-bottoms", 328.62, false},
                {"reflux-and-bottoms-large-bottoms", 0.0, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const Case c = host::read_case_file(host_data_dir() + "/tiny-bottoms/" + r.name + ".json");
        const BlockModel m = build(c);
        if (r.converged > 0.0)
            EXPECT_NEAR(m.t[1], r.converged, 1.0);
        else
            EXPECT_EQ(m.t[1], kR);
        int lowest = 0;
        for (const auto& f : c.feeds) lowest = std::max(lowest, f.stage.stage);
        const auto last = static_cast<std::size_t>(c.sections.front().stages);
        const double below = m.t[static_cast<std::size_t>(lowest)];
        if (r.stripping) {
            EXPECT_EQ(below, m.t[last - 1]);
            EXPECT_GT(below, m.t[1]);
        } else {
            EXPECT_EQ(below, kR);
        }
        // The stages between keep no estimate of their own: the initialiser
        // draws them between the estimated ones.
        EXPECT_EQ(m.t[static_cast<std::size_t>(lowest) + 1], kR);
    }
}

// A case that estimates some stage temperatures keeps the block model's
// estimate of an end it leaves open: the stabiliser given its top alone
// still starts with its reboiler at the bottoms' bubble point.
TEST_F(BlockModelTest, CaseTemperatureEstimatesKeepTheEstimateOfAnOpenEnd) {
    Case c = host::read_case_file(examples_dir() + "/reboiled-stripper.json");
    const BlockModel own = build(c);
    c.estimates.temperatures = {{{1, 1}, 379.0}};
    const BlockModel m = build(c);
    EXPECT_EQ(m.t.front(), 379.0);
    EXPECT_EQ(m.t.back(), own.t.back());
    EXPECT_GT(m.t.back(), 379.0);
}

// The read-back keeps the result conventions: flows net of the side draws,
// the distillate as the stage-1 liquid draw, duties by name.
TEST_F(BlockModelTest, ReadBackKeepsTheResultConventions) {
    const Case c = reference();
    BlockModel m = build(c);
    for (I j = 1; j <= m.nst; ++j) {
        const auto u = static_cast<std::size_t>(j - 1);
        m.t[u] = 300.0 + j;
        m.l[u] = 2.0;
        m.v[u] = 1.5;
        for (I i = 1; i <= m.nc; ++i) {
            m.x[static_cast<std::size_t>((i - 1) * m.nst) + u] = 0.2;
            m.y[static_cast<std::size_t>((i - 1) * m.nst) + u] = 0.2;
        }
    }
    m.v[0] = 0.0;
    m.wl[0] = 0.5;
    m.q[0] = -3.0e6;
    m.q[10] = 3.2e6;
    UU_MFRAC6.column_status = -3;
    DU_MFRAC1.outside_iteration = 7;
    const host::ColumnResult r = host::read_back(c, m, 0.25);
    EXPECT_EQ(r.status, -3);
    EXPECT_EQ(r.outside_iterations, 7);
    EXPECT_EQ(r.solve_time, 0.25);
    ASSERT_EQ(r.stages.size(), 11u);
    EXPECT_EQ(r.stages[0].l, 1.5);
    EXPECT_EQ(r.stages[0].wl, 0.5);
    EXPECT_EQ(r.stages[4].t, 305.0);
    ASSERT_EQ(r.products.size(), 2u);
    EXPECT_EQ(r.products[0].name, "distillate");
    EXPECT_EQ(r.products[0].flow, 0.5);
    EXPECT_EQ(r.products[0].phase, host::Phase::liquid);
    EXPECT_EQ(r.products[1].name, "bottoms");
    EXPECT_EQ(r.products[1].stage, 11);
    ASSERT_EQ(r.duties.size(), 2u);
    EXPECT_EQ(r.duties[0].name, "condenser");
    EXPECT_EQ(r.duties[0].value, -3.0e6);
    EXPECT_EQ(r.duties[1].value, 3.2e6);
}

// A second layout in the same process writes the same words: nothing of the
// first survives in what the solver reads.
TEST_F(BlockModelTest, LayingOutTwiceGivesTheSameBlocks) {
    const Case c = reference();
    const BlockModel a = build(c);
    const std::vector<double> rw(rwork_at(1), rwork_at(1) + a.plan.rw_size);
    const std::vector<I> iw(iwork_at(1), iwork_at(1) + a.plan.iw_size);
    const Mfrac2Block mfrac2 = DU_MFRAC2;
    const Mfrac7Block mfrac7 = DU_MFRAC7;
    const BlockModel b = build(c);
    EXPECT_EQ(std::vector<double>(rwork_at(1), rwork_at(1) + b.plan.rw_size), rw);
    EXPECT_EQ(std::vector<I>(iwork_at(1), iwork_at(1) + b.plan.iw_size), iw);
    EXPECT_EQ(std::memcmp(&mfrac2, &DU_MFRAC2, sizeof mfrac2), 0);
    EXPECT_EQ(std::memcmp(&mfrac7, &DU_MFRAC7, sizeof mfrac7), 0);
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.uf, b.uf);
    EXPECT_EQ(a.iw2, b.iw2);
}

// Every field of two feed states, to the bit.
void expect_same_state(const host::FeedState& a, const host::FeedState& b) {
    EXPECT_EQ(a.ok, b.ok);
    EXPECT_EQ(a.flow, b.flow);
    EXPECT_EQ(a.t, b.t);
    EXPECT_EQ(a.vapour_fraction, b.vapour_fraction);
    EXPECT_EQ(a.hl, b.hl);
    EXPECT_EQ(a.hv, b.hv);
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
}

// Under a feed-flash memo a flash asked again is answered, to the bit, as the
// flash answers it, without flashing; one that differs in any input (the
// pressure, a vapour fraction in place of the temperature, another vapour
// fraction, an enthalpy) is
// flashed; a failed flash or one that ended with a warning is not kept; a
// memo opened inside another keeps the outer one on; none lives past its
// scope.
TEST_F(BlockModelTest, FeedFlashMemoAnswersARepeatedFlashAsTheFlashDoes) {
    const Case c = reference();
    host::set_up_engine(c);
    const host::Feed& f = c.feeds[0];
    host::Feed bubble = f;
    bubble.temperature.reset();
    bubble.vapour_fraction = 0.0;
    host::Feed dew = bubble;
    dew.vapour_fraction = 1.0;
    const double p = *f.pressure;
    const auto flashes = [] { return engine::property_call_count("FLSH_XFLASH"); };
    const host::FeedState own = host::flash_feed(c, f, p);
    const host::FeedState lower = host::flash_feed(c, f, 0.9 * p);
    const host::FeedState at_bubble = host::flash_feed(c, bubble, p);
    const host::FeedState at_dew = host::flash_feed(c, dew, p);
    const host::FeedState at_h = host::flash_feed_at_enthalpy(c, f, p, own.enthalpy() + 1e6);
    ASSERT_TRUE(own.ok && lower.ok && at_bubble.ok && at_dew.ok && at_h.ok);
    ASSERT_NE(own.t, at_bubble.t);
    ASSERT_NE(at_dew.t, at_bubble.t);
    {
        const host::FeedFlashMemo memo;
        const I before = flashes();
        expect_same_state(host::flash_feed(c, f, p), own);
        expect_same_state(host::flash_feed(c, f, p), own);
        EXPECT_EQ(flashes(), before + 1);
        expect_same_state(host::flash_feed(c, f, 0.9 * p), lower);
        expect_same_state(host::flash_feed(c, bubble, p), at_bubble);
        expect_same_state(host::flash_feed(c, dew, p), at_dew);
        expect_same_state(host::flash_feed_at_enthalpy(c, f, p, own.enthalpy() + 1e6), at_h);
        expect_same_state(host::flash_feed_at_enthalpy(c, f, p, own.enthalpy() + 1e6), at_h);
        EXPECT_EQ(flashes(), before + 5);
        {
            const host::FeedFlashMemo inner;
            expect_same_state(host::flash_feed(c, bubble, p), at_bubble);
            EXPECT_EQ(flashes(), before + 5);
        }
        expect_same_state(host::flash_feed(c, f, p), own);
        EXPECT_EQ(flashes(), before + 5);
        // An outcome other than a clean one is met again.
        for (const I outcome : {1, 2}) {
            SCOPED_TRACE(outcome);
            host::Feed other = f;
            other.temperature = *f.temperature + 1.0 + static_cast<double>(outcome);
            const I from = flashes();
            engine::force_next_flash_outcome(outcome);
            EXPECT_EQ(host::flash_feed(c, other, p).ok, outcome != 1);
            const host::FeedState again = host::flash_feed(c, other, p);
            EXPECT_TRUE(again.ok);
            EXPECT_EQ(flashes(), from + 2);
        }
    }
    const I after = flashes();
    expect_same_state(host::flash_feed(c, f, p), own);
    EXPECT_EQ(flashes(), after + 1);
}

}  // namespace
}  // namespace ducol::test

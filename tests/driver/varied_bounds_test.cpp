// The varied quantities of the design specs, their holds on a bound and the
// rows that replace a held spec's row.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <tuple>
#include <vector>

#include "blocks/driver.h"
#include "driver/driver_arguments.h"
#include "driver/varied_bounds.h"
#include "engine/engine.h"
#include "support/engine_test.h"

namespace ducol {
namespace {

using I = std::int64_t;
constexpr double kR = engine::kRmiss;

// Three stages: L = (3, 2, 4), V = (1, 2, 2), a liquid product of 0.5 from
// stage 1 and of 1 from stage 3, and two attached streams of 0.2 and 0.7.
struct Column {
    I nst = 3;
    std::vector<double> l{3.0, 2.0, 4.0}, v{1.0, 2.0, 2.0}, wl{0.5, 0.0, 1.0}, rw, rw2{0.2, 0.7};
    std::vector<I> iw;
    driver::ColumnArguments a{};

    // One design spec per (kind, index, lower, upper[, start[, when it holds]]).
    explicit Column(const std::vector<std::tuple<I, I, double, double>>& specs,
                    const std::vector<double>& starts = {}, const std::vector<I>& start_holds = {}) {
        for (std::size_t k = 0; k < specs.size(); ++k) {
            const auto& [kind, index, lower, upper] = specs[k];
            iw.insert(iw.end(), {kind, index, kHeldNone,
                                 k < start_holds.size() ? start_holds[k] : kStartFirstIteration});
            rw.insert(rw.end(), {lower, upper, k < starts.size() ? starts[k] : kR, kR});
        }
        a.nst = &nst;
        a.l = l.data();
        a.v = v.data();
        a.wl = wl.data();
        a.iw = iw.data();
        a.rw = rw.data();
        a.rw2 = rw2.data();
        DU_MFRC10.design_spec_count = static_cast<I>(specs.size());
        DU_MFRC10.attached_count = 2;
        DU_MFRC11.varied_quantities = 1;
        DU_MFRC11.varied_bounds = 1;
        DU_MFRC11.attached_flows = 1;
    }
};

class VariedBounds : public test::EngineTest {};

TEST_F(VariedBounds, EachKindIsReadFromTheStageFlows) {
    struct Case {
        const char* what;
        I kind, index;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"reflux ratio: the liquid stage 1 passes on over its products", kVariedRefluxRatio, 0, 2.5 / 1.5},
        {"reflux rate", kVariedRefluxRate, 0, 2.5},
        {"distillate: vapour and liquid product of stage 1", kVariedDistillate, 0, 1.5},
        {"vapour distillate", kVariedVapourDistillate, 0, 1.0},
        {"bottoms of stage 3", kVariedBottoms, 3, 3.0},
        {"attached stream 2", kVariedAttachedFlow, 2, 0.7},
        {"bottoms of a stage outside the column", kVariedBottoms, 4, std::nullopt},
        {"attached stream outside the table", kVariedAttachedFlow, 3, std::nullopt},
        {"a kind the inside loop does not hold", kVariedNone, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Column col({{c.kind, c.index, kR, kR}});
        const std::optional<double> got = driver::varied_quantity(col.a, 1);
        ASSERT_EQ(got.has_value(), c.value.has_value());
        if (c.value) {
            EXPECT_NEAR(*got, *c.value, 1e-12);
        }
    }
}

// The distillate of 1.5 against three sets of bounds: beyond the upper, within
// both, below the lower. The held ones keep their hold, their rows become the
// relative distance from the bound, and the free one's row stays.
TEST_F(VariedBounds, QuantitiesBeyondABoundAreHeldOnItAndTheirRowsReplaced) {
    Column col({{kVariedDistillate, 0, 1.0, 1.4}, {kVariedDistillate, 0, 1.0, 2.0}, {kVariedDistillate, 0, 2.0, kR}});
    EXPECT_TRUE(driver::hold_varied_quantities(col.a));
    EXPECT_EQ(col.iw[kVariedHeld - 1], kHeldUpper);
    EXPECT_EQ(col.iw[4 + kVariedHeld - 1], kHeldNone);
    EXPECT_EQ(col.iw[8 + kVariedHeld - 1], kHeldLower);
    EXPECT_FALSE(driver::hold_varied_quantities(col.a)) << "a second call begins no hold";

    // Two rows ahead of the design rows, which start at row 3.
    std::vector<double> fil{9.0, 9.0, 0.3, 0.2, 0.1};
    driver::held_rows(col.a, fil.data(), 2, 3);
    EXPECT_DOUBLE_EQ(fil[2], (1.5 - 1.4) / 1.4);
    EXPECT_DOUBLE_EQ(fil[3], 0.2);
    EXPECT_DOUBLE_EQ(fil[4], (1.5 - 2.0) / 2.0);
    EXPECT_DOUBLE_EQ(fil[0], 9.0);

    double bound = 0.0;
    bool upper = false;
    EXPECT_EQ(driver::first_held(col.a, bound, upper), 1);
    EXPECT_EQ(bound, 1.4);
    EXPECT_TRUE(upper);
    driver::release_varied_quantities(col.a);
    EXPECT_EQ(driver::first_held(col.a, bound, upper), 0);
}

// The one-dimensional search holds a quantity on its trial value: the row
// is the relative distance from the trial, moved as the trial moves; no
// bound hold is taken over, a trial hold is no bound hold, and released the
// row is the design spec's own again. The bounds are read as given.
TEST_F(VariedBounds, TrialValuesHoldAQuantityUntilReleased) {
    Column col({{kVariedDistillate, 0, 1.0, 2.0}, {kVariedDistillate, 0, 1.0, 1.4}, {kVariedNone, 0, 1.0, 2.0}});
    ASSERT_TRUE(driver::hold_varied_quantities(col.a));  // the second, 1.5 beyond 1.4
    EXPECT_EQ(driver::lower_bound(col.a, 1), 1.0);
    EXPECT_EQ(driver::upper_bound(col.a, 1), 2.0);
    EXPECT_FALSE(driver::lower_bound(col.a, 3)) << "a kind the loop does not hold has no bounds to search in";

    EXPECT_TRUE(driver::hold_on_trial(col.a, 1, 1.2));
    EXPECT_FALSE(driver::hold_on_trial(col.a, 2, 1.2)) << "held on its bound";
    EXPECT_FALSE(driver::hold_on_trial(col.a, 3, 1.2));
    EXPECT_TRUE(driver::held(col.a, 1));
    EXPECT_TRUE(driver::held(col.a, 2));
    EXPECT_FALSE(driver::held(col.a, 3));
    std::vector<double> fil{0.3, 0.2, 0.1};
    driver::held_rows(col.a, fil.data(), 0, 3);
    EXPECT_DOUBLE_EQ(fil[0], (1.5 - 1.2) / 1.2);
    EXPECT_DOUBLE_EQ(fil[2], 0.1);
    EXPECT_TRUE(driver::hold_on_trial(col.a, 1, 1.6));
    driver::held_rows(col.a, fil.data(), 0, 3);
    EXPECT_DOUBLE_EQ(fil[0], (1.5 - 1.6) / 1.6);

    double bound = 0.0;
    bool upper = false;
    EXPECT_EQ(driver::first_held(col.a, bound, upper), 2);
    EXPECT_TRUE(driver::release_trial(col.a, 1));
    EXPECT_FALSE(driver::release_trial(col.a, 1));
    EXPECT_FALSE(driver::held(col.a, 1));
    std::vector<double> own{0.3, 0.2, 0.1};
    driver::held_rows(col.a, own.data(), 0, 3);
    EXPECT_DOUBLE_EQ(own[0], 0.3);
}

// After an outside iteration that ended at a column, each quantity of a kind
// the inside loop holds is recorded at its value there, a later column
// replacing it; a kind it does not hold records nothing, and a new solve
// forgets them.
TEST_F(VariedBounds, ColumnValuesAreRecordedUntilTheNextSolve) {
    Column col({{kVariedDistillate, 0, 1.0, 2.0}, {kVariedNone, 0, kR, kR}, {kVariedBottoms, 3, kR, kR}});
    // The fourth real word of design spec i's record.
    const auto at_column = [&](std::size_t i) { return col.rw[4 * (i - 1) + 3]; };
    driver::record_column_values(col.a);
    EXPECT_EQ(at_column(1), 1.5);
    EXPECT_EQ(at_column(2), kR) << "a kind the inside loop does not hold";
    EXPECT_EQ(at_column(3), 3.0);
    col.v[0] = 1.2;
    driver::record_column_values(col.a);
    EXPECT_EQ(at_column(1), 1.7);
    driver::release_varied_quantities(col.a);
    EXPECT_EQ(at_column(1), kR);
    EXPECT_EQ(at_column(3), kR);
    EXPECT_EQ(driver::lower_bound(col.a, 1), 1.0) << "the bounds stay";
}

// A bound of zero gives an absolute row; a quantity on its bound to
// round-off is not beyond it.
TEST_F(VariedBounds, OnTheBoundIsNotBeyondItAndABoundOfZeroGivesAnAbsoluteRow) {
    Column on({{kVariedDistillate, 0, kR, 1.5 * (1.0 - 1e-12)}});
    EXPECT_FALSE(driver::hold_varied_quantities(on.a));
    Column zero({{kVariedDistillate, 0, kR, 0.0}});
    EXPECT_TRUE(driver::hold_varied_quantities(zero.a));
    std::vector<double> fil{0.0};
    driver::held_rows(zero.a, fil.data(), 0, 1);
    EXPECT_DOUBLE_EQ(fil[0], 1.5);
}

// The first outside iteration holds each quantity with a start value on it:
// the row becomes the relative distance from the start, a spec without a
// start value or of a kind the inside loop does not hold keeps its own row,
// and a start hold is no bound hold (the solve does not end on it). Released,
// the rows are the design specs' own again, and a second release ends nothing.
TEST_F(VariedBounds, StartValuesHoldTheFirstOutsideIterationOnly) {
    Column col({{kVariedDistillate, 0, 1.0, 2.0}, {kVariedRefluxRatio, 0, kR, kR},
                {kVariedRefluxRatio, 0, kR, kR}, {kVariedNone, 0, kR, kR}},
               {1.2, kR, 2.0, 3.0});
    driver::hold_at_start(col.a);
    std::vector<double> fil{0.1, 0.2, 0.3, 0.4};
    driver::held_rows(col.a, fil.data(), 0, 4);
    EXPECT_DOUBLE_EQ(fil[0], (1.5 - 1.2) / 1.2);
    EXPECT_DOUBLE_EQ(fil[1], 0.2) << "no start value: the design spec's own row";
    EXPECT_DOUBLE_EQ(fil[2], (2.5 / 1.5 - 2.0) / 2.0);
    EXPECT_DOUBLE_EQ(fil[3], 0.4) << "a kind the inside loop does not hold";
    double bound = 0.0;
    bool upper = false;
    EXPECT_EQ(driver::first_held(col.a, bound, upper), 0);

    EXPECT_TRUE(driver::release_start_holds(col.a, false));
    EXPECT_FALSE(driver::release_start_holds(col.a, true));
    std::vector<double> free{0.1, 0.2, 0.3, 0.4};
    driver::held_rows(col.a, free.data(), 0, 4);
    EXPECT_EQ(free, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
}

// A rate whose start value holds it only after a run-away (the rate an end
// temperature target replaces) is not held at the start of the solve. Held
// on request its row is the distance from its start, and the release after
// the inside loop ends it with the design specs' start holds; a quantity
// held on a bound is not moved to its start.
TEST_F(VariedBounds, AStartValueHeldAfterARunAwayHoldsOnlyOnRequest) {
    Column col({{kVariedDistillate, 0, kR, kR}, {kVariedDistillate, 0, 1.0, 1.4}}, {1.2, 1.0},
               {kStartAfterRunAway, kStartAfterRunAway});
    driver::hold_at_start(col.a);
    std::vector<double> fil{0.1, 0.2};
    driver::held_rows(col.a, fil.data(), 0, 2);
    EXPECT_EQ(fil, (std::vector<double>{0.1, 0.2})) << "nothing held at the start";

    EXPECT_TRUE(driver::hold_at_start(col.a, 1));
    EXPECT_TRUE(driver::hold_varied_quantities(col.a));
    EXPECT_FALSE(driver::hold_at_start(col.a, 2)) << "held on its upper bound";
    driver::held_rows(col.a, fil.data(), 0, 2);
    EXPECT_DOUBLE_EQ(fil[0], (1.5 - 1.2) / 1.2);
    EXPECT_DOUBLE_EQ(fil[1], (1.5 - 1.4) / 1.4);

    EXPECT_TRUE(driver::release_start_holds(col.a, false));
    EXPECT_EQ(col.iw[kVariedHeld - 1], kHeldNone);
    EXPECT_EQ(col.iw[4 + kVariedHeld - 1], kHeldUpper);
}

// A design spec's quantity is held on its start from the first outside
// iteration until an inside loop ends at a column: a release after a loop
// that did not leaves it held (its row still the distance from the start),
// while a start that holds the first iteration only is released with it.
TEST_F(VariedBounds, ADesignSpecsStartHoldsUntilALoopEndsAtAColumn) {
    Column col({{kVariedDistillate, 0, kR, kR}, {kVariedDistillate, 0, kR, kR}}, {1.2, 1.2},
               {kStartUntilAColumn, kStartFirstIteration});
    driver::hold_at_start(col.a);
    EXPECT_TRUE(driver::release_start_holds(col.a, false));
    EXPECT_EQ(col.iw[kVariedHeld - 1], kHeldStart);
    EXPECT_EQ(col.iw[4 + kVariedHeld - 1], kHeldNone);
    EXPECT_TRUE(driver::held(col.a, 1)) << "a loop with it held on its start is no free loop";
    EXPECT_FALSE(driver::held(col.a, 2));
    std::vector<double> fil{0.1, 0.2};
    driver::held_rows(col.a, fil.data(), 0, 2);
    EXPECT_DOUBLE_EQ(fil[0], (1.5 - 1.2) / 1.2);
    EXPECT_DOUBLE_EQ(fil[1], 0.2);

    EXPECT_FALSE(driver::release_start_holds(col.a, false)) << "still no column";
    EXPECT_TRUE(driver::release_start_holds(col.a, true));
    EXPECT_EQ(col.iw[kVariedHeld - 1], kHeldNone);
    EXPECT_FALSE(driver::held(col.a, 1));
}

}  // namespace
}  // namespace ducol

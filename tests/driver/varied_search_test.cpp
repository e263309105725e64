// The one-dimensional search of a design spec's varied quantity: on errors of
// the shapes columns give (straight, steeply curved near a limit, flat over
// most of the range, falling), it meets the target within its bounds in few
// trials; it never leaves the bounds, and it gives up on a target beyond them
// or an error that cannot be measured.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "driver/varied_search.h"

namespace ducol {
namespace {

using Next = driver::VariedSearch::Next;

struct Outcome {
    Next last = Next::moved;
    int trials = 0;
    double x = 0.0;
    bool within = true;  // every trial within the bounds
};

Outcome search(const std::function<double(double)>& f, double x0, std::optional<double> lo, std::optional<double> hi,
           double toward, double tol = 1e-6, int limit = 60) {
    driver::VariedSearch s;
    s.begin(x0, lo, hi, toward);
    Outcome r;
    for (r.trials = 1; r.trials <= limit; ++r.trials) {
        r.x = s.trial();
        if ((lo && r.x < *lo) || (hi && r.x > *hi)) r.within = false;
        r.last = s.take(f(r.x), tol);
        if (r.last != Next::moved) break;
    }
    return r;
}

TEST(VariedSearch, MeetsTargetsOfEveryShapeWithinTheBounds) {
    struct Case {
        std::string what;
        std::function<double(double)> f;
        double x0, lo, hi, toward, root;
        int most;  // trials at most
    };
    const std::vector<Case> cases = {
        {"straight, rising", [](double x) { return 0.3 * (x - 2.0); }, 1.5, 0.3, 8.0, 3.0, 2.0, 6},
        {"straight, falling, first move the wrong way", [](double x) { return (40.0 - x) / 40.0; }, 50.0, 10.0, 90.0,
         60.0, 40.0, 8},
        // A purity that rises steeply as the reflux falls towards its least value.
        {"steep near a limit", [](double x) { return std::log(0.02 / (0.001 + 0.05 / (x * x))); }, 3.0, 0.3, 12.0, 5.0,
         std::sqrt(0.05 / 0.019), 14},
        // An error nearly flat over most of the range, crossing late.
        {"flat, then crossing", [](double x) { return std::tanh(4.0 * (x - 6.5)) * 0.01 + 1e-4; }, 2.0, 0.6, 8.0, 2.5,
         6.5 - std::atanh(0.01) / 4.0, 30},
        {"root on the lower bound", [](double x) { return x - 1.0; }, 3.0, 1.0, 5.0, 2.0, 1.0, 8},
        // Begun where a failed joint step left the quantity beyond its upper
        // bound, moving further out: clipped to the bound, the first move
        // goes inwards (outwards it would be no move at all).
        {"begun beyond the upper bound, moving out", [](double x) { return 0.02 * (3.2 - x) / x; }, 13.9, 0.3, 12.8,
         20.0, 3.2, 14},
        {"begun beyond the lower bound, moving out", [](double x) { return (x - 4.0) / 4.0; }, 0.1, 0.5, 9.0, 0.05,
         4.0, 10},
        {"negative quantity (a condenser duty)", [](double x) { return (x + 5.0e3) / 5.0e3; }, -4.0e3, -9.0e3,
         -1.0e3, -4.5e3, -5.0e3, 6},
    };
    for (const Case& c : cases) {
        const Outcome r = search(c.f, c.x0, c.lo, c.hi, c.toward);
        EXPECT_EQ(r.last, Next::met) << c.what;
        EXPECT_LE(r.trials, c.most) << c.what;
        EXPECT_TRUE(r.within) << c.what;
        EXPECT_NEAR(r.x, c.root, 1e-3 * std::max(1.0, std::abs(c.root))) << c.what;
    }
}

TEST(VariedSearch, GivesUpOnTargetsBeyondTheBoundsAndUnmeasurableErrors) {
    // The target needs x = 12 and the upper bound is 8: the search stops on
    // the bound, never beyond it.
    const Outcome beyond = search([](double x) { return (x - 12.0) / 12.0; }, 3.0, 0.5, 8.0, 4.0);
    EXPECT_EQ(beyond.last, Next::exhausted);
    EXPECT_TRUE(beyond.within);
    EXPECT_DOUBLE_EQ(beyond.x, 8.0);
    EXPECT_LE(beyond.trials, 10);

    const Outcome unmeasured = search([](double) { return std::nan(""); }, 3.0, 0.5, 8.0, 4.0);
    EXPECT_EQ(unmeasured.last, Next::exhausted);
    EXPECT_EQ(unmeasured.trials, 1);

    // An error that does not move with the quantity at all.
    const Outcome dead = search([](double) { return 0.2; }, 3.0, 0.5, 8.0, 4.0);
    EXPECT_EQ(dead.last, Next::exhausted);
    EXPECT_TRUE(dead.within);
}

TEST(VariedSearch, EndsOnABracketThatNarrowsToAPointWithoutMeetingTheTarget) {
    // A stage temperature target varied by the distillate (a column's own
    // trace): the probe's error was measured on models still far off and
    // changed sign; measured on the models since, the error keeps its sign
    // over the whole bracket. False position creeps onto the stale end; once
    // the bracket has narrowed to a point the search hands back to the joint
    // step at once instead of sitting there until its trials stop moving.
    const auto settled = [](double x) { return -0.005 + 2.0 * (x - 0.0372); };
    struct Case {
        std::string what;
        double stale;  // the probe's error
        Next last;
        int most;
    };
    const std::vector<Case> cases = {
        {"sign change from stale models", 0.00134, Next::exhausted, 3},
        // The same errors with a real crossing are met, the check being the
        // bracket's width and not the number of trials in it.
        {"a real crossing", 0.00134, Next::met, 12},
    };
    for (const Case& c : cases) {
        const bool real = c.last == Next::met;
        const auto f = [&](double x) { return real ? 0.1 * (x - 0.03724) : settled(x); };
        driver::VariedSearch s;
        s.begin(0.0355, 0.0106, 0.0398, 0.0365);
        ASSERT_EQ(s.take(-0.0718, 1e-6), Next::moved) << c.what;
        ASSERT_EQ(s.take(c.stale, 1e-6), Next::moved) << c.what;
        Next last = Next::moved;
        int trials = 0;
        while (last == Next::moved && trials < 60) {
            ++trials;
            last = s.take(f(s.trial()), 1e-6);
            EXPECT_GE(s.trial(), 0.0355) << c.what;
            EXPECT_LE(s.trial(), 0.037275 + 1e-12) << c.what;
        }
        EXPECT_EQ(last, c.last) << c.what;
        EXPECT_LE(trials, c.most) << c.what;
    }
}

TEST(VariedSearch, StartsWithinTheBoundsAndCountsFailedLoops) {
    driver::VariedSearch s;
    s.begin(20.0, 1.0, 10.0, 5.0);
    EXPECT_TRUE(s.on());
    EXPECT_DOUBLE_EQ(s.trial(), 10.0);
    EXPECT_FALSE(s.failed_loop(0.3));
    EXPECT_FALSE(s.failed_loop(0.3));
    EXPECT_FALSE(s.failed_loop(0.3));
    EXPECT_TRUE(s.failed_loop(0.3));
    // A measured error starts the count again.
    EXPECT_EQ(s.take(0.0, 1e-6), Next::met);
    EXPECT_FALSE(s.failed_loop(0.3));
    s.end();
    EXPECT_FALSE(s.on());
}

TEST(VariedSearch, FailedLoopsThatHalveTheirErrorGoOnUpToALargerLimit) {
    driver::VariedSearch s;
    s.begin(3.2, 0.3, 20.0, 3.2);
    // A search begun on models far from the column's: the loops at the trial
    // fail while their error falls (a column's own trace: 808, 44, 0.88, 0.011).
    for (const double e : {808.0, 44.0, 0.88, 0.011, 1e-4}) EXPECT_FALSE(s.failed_loop(e)) << e;
    // Then three that do not halve it reach the limit of four with the first.
    EXPECT_FALSE(s.failed_loop(8e-5));
    EXPECT_FALSE(s.failed_loop(7e-5));
    EXPECT_TRUE(s.failed_loop(6e-5));

    // Even errors that keep halving end the search after ten loops; an error
    // that is not a number does not count as falling.
    s.begin(3.2, 0.3, 20.0, 3.2);
    double e = 1.0;
    for (int k = 1; k < 10; ++k, e *= 0.25) EXPECT_FALSE(s.failed_loop(e)) << k;
    EXPECT_TRUE(s.failed_loop(e));
    s.begin(3.2, 0.3, 20.0, 3.2);
    for (int k = 1; k < 4; ++k) EXPECT_FALSE(s.failed_loop(std::nan(""))) << k;
    EXPECT_TRUE(s.failed_loop(std::nan("")));
}

// Only a trial where the slope or the bracket put it is guided (the driver
// runs such a trial again on the same models): not the first probe, whose
// direction is a guess, nor a secant over an error too flat to point anywhere,
// cut to the largest move.
TEST(VariedSearch, TellsGuidedTrialsFromGuessedOnes) {
    const struct {
        std::string what;
        double f0, f1;  // the errors at the start (1.0) and at the probe (1.05)
        bool guided;    // the trial after the probe
    } rows[] = {
        {"a straight error", -0.2, -0.15, true},
        {"an error too flat for its slope", -0.2, -0.199, false},
    };
    for (const auto& row : rows) {
        driver::VariedSearch s;
        s.begin(1.0, 0.0, 10.0, 2.0);
        ASSERT_EQ(s.take(row.f0, 1e-9), Next::moved) << row.what;
        EXPECT_FALSE(s.guided()) << row.what << ": the first probe";
        ASSERT_EQ(s.take(row.f1, 1e-9), Next::moved) << row.what;
        EXPECT_EQ(s.guided(), row.guided) << row.what;
    }
}

// Errors measured on models since refitted: told the error an outside
// iteration measured before, in place of the trials' own, the search goes on
// from it. Met at 1.2 on the old models (x - 1.2), the error on the new ones
// (x - 1.5) is met by the next trial; from the old trial's error and the new
// one the secant would have turned back and gone the wrong way.
TEST(VariedSearch, GoesOnFromAnErrorMeasuredBeforeInPlaceOfOldModels) {
    driver::VariedSearch s;
    s.begin(1.0, 0.0, 10.0, 2.0);
    const auto old_models = [](double x) { return x - 1.2; };
    const auto new_models = [](double x) { return x - 1.5; };
    ASSERT_EQ(s.take(old_models(s.trial()), 1e-9), Next::moved);
    const double before = s.trial();
    ASSERT_EQ(s.take(old_models(before), 1e-9), Next::moved);
    ASSERT_EQ(s.take(old_models(s.trial()), 1e-9), Next::met);
    s.measured_before(before, new_models(before));
    ASSERT_EQ(s.take(new_models(s.trial()), 1e-9), Next::moved);
    EXPECT_NEAR(s.trial(), 1.5, 1e-9);
}

// What hands a search begun on a crawl back to the joint step, on the
// traced loops of columns. At its first trial: a failed loop that does not
// halve the crawling loop's inside error (models far from the column at the
// trial), against one on its way there. At a trial the search left where it
// was: a refit that moves the error there by more than the tolerance.
TEST(VariedSearch, TellsAFirstTrialThatFailsAndARefitThatMovesTheError) {
    const struct {
        std::string what;
        double crawl, first;  // the inside errors of the crawling loop and of the first trial's
        bool on_its_way;
    } firsts[] = {
        {"a heavies-in-distillate column", 0.204, 0.0245, true},
        {"a water impurity whose trial loop ends above the crawl", 0.054, 0.164, false},
        {"a trial loop that does not halve the crawl's error", 0.050, 0.039, false},
        {"an inside error that is not a number", 0.2, std::nan(""), false},
    };
    for (const auto& c : firsts) {
        driver::VariedSearch s;
        s.begin(0.0137, 0.001, 0.05, 0.0198);
        EXPECT_FALSE(s.on_its_way(c.first)) << c.what << ": no failed loop before";
        s.failed_before(c.crawl);
        EXPECT_EQ(s.on_its_way(c.first), c.on_its_way) << c.what;
        EXPECT_FALSE(s.measured()) << c.what;
    }

    // A distillate trial met on one outside iteration's models (4.9e-5
    // against a tolerance of 1e-4), measured again on the next.
    const struct {
        std::string what;
        double next;  // the error at the unchanged trial on the next iteration
        bool settling;
    } refits[] = {
        {"moved by four tolerances", -4.7e-4, true},
        {"moved by less than the tolerance", -1.2e-4, false},
        {"met again", 3e-5, false},
        {"not a number", std::nan(""), false},
    };
    for (const auto& c : refits) {
        driver::VariedSearch s;
        s.begin(0.0086521, 0.001, 0.05, 0.0086521);
        EXPECT_FALSE(s.settling(c.next, 1e-4)) << c.what << ": nothing measured yet";
        ASSERT_EQ(s.take(-4.9e-5, 1e-4), Next::met) << c.what;
        EXPECT_TRUE(s.measured()) << c.what;
        EXPECT_EQ(s.settling(c.next, 1e-4), c.settling) << c.what;
    }
    // At a trial the error moved, a changed error is the trial's.
    driver::VariedSearch s;
    s.begin(1.0, 0.0, 10.0, 2.0);
    ASSERT_EQ(s.take(-0.3, 1e-4), Next::moved);
    EXPECT_FALSE(s.settling(-0.1, 1e-4));
}

// The joint step's watch, on the failed loops of traced columns: it fires on
// loops stuck at one inside error, on a quantity swinging up and down and on
// a design spec's error growing with no loop nearer a column, and on one
// crawling loop that carried the quantity off, and on loops that settle the
// quantity with the design spec met; not on failed loops that fall in error
// or settle it with the design spec off its target, nor where the design
// spec's row was not free.
TEST(JointStepWatch, FiresOnStuckSwingingDriftingOrCrawlingLoopsOnly) {
    struct Loop {
        bool failed, counted;
        double error, quantity;
        bool at_bound = false;
        double row = std::nan("");  // the design spec's error
        driver::JointStepWatch::Crawl crawl = {};
    };
    struct Case {
        std::string what;
        std::vector<Loop> loops;
        int fires_at;  // the loop (1-based) at which it first fires; 0 never
        bool by_crawl = false;  // it fires on the crawl test
        double tolerance = 1e-4;
    };
    // A bottom temperature target 2 mK above the boiling point of the pure
    // heaviest component fed (5.3e-6 of it): the bottoms rate settles on all
    // of that component fed with the target met within 1e-4, and the loops
    // fail on a row that no longer moves.
    const std::vector<Loop> at_the_boiling_point = {{true, true, 1.056e-3, 0.013730307, false, -4.2241e-5},
                                                    {true, true, 0.01268, 0.013724437, false, -5.3873e-6},
                                                    {true, true, 0.2094, 0.013724429, false, -5.3225e-6}};
    const std::vector<Case> cases = {
        {"stuck at one error while the reflux creeps",
         {{true, true, 0.195, 3.87}, {true, true, 0.208, 2.42}, {true, true, 0.174, 2.45}, {true, true, 0.154, 2.49},
          {true, true, 0.142, 2.53}, {true, true, 0.137, 2.57}, {true, true, 0.137, 2.61}},
         7},
        {"swinging reflux",
         {{true, true, 3.3e-3, 1.97}, {true, true, 8.1e-4, 2.23}, {true, true, 2.4e-3, 2.05}, {true, true, 2.4e-3, 2.25},
          {true, true, 3.2e-3, 1.98}},
         5},
        // Frozen mid-range with the rest of the step: another variable's
        // limit stops it, not the design spec.
        {"stuck with the quantity frozen mid-range",
         {{true, true, 0.0427, 0.0344164}, {true, true, 0.0426, 0.0344163}, {true, true, 0.0422, 0.0344163},
          {true, true, 0.0420, 0.0344163}},
         0},
        {"stuck with the quantity pressed against a bound",
         {{true, true, 0.0595, 0.0332817, true}, {true, true, 0.0606, 0.0332805, true},
          {true, true, 0.0601, 0.0332803, true}},
         3},
        {"failed loops falling in error", {{true, true, 0.015, 9.4e-3}, {true, true, 5.6e-3, 9.41e-3},
          {true, true, 3.7e-3, 9.41e-3}, {true, true, 2.8e-3, 9.44e-3}, {false, true, 1.8e-6, 9.44e-3}}, 0},
        // Period three, not two: a distillate that converges by itself.
        {"cycling over three loops",
         {{true, true, 7.7e-3, 6.9e-3}, {true, true, 4.3e-3, 5.3e-5}, {true, true, 8.0e-3, 1.5e-2},
          {true, true, 7.6e-3, 7.3e-3}, {true, true, 4.5e-3, 3.9e-5}, {true, true, 7.3e-3, 1.5e-2}},
         0},
        {"small moves of the quantity are no swing",
         {{true, true, 0.04, 2.0}, {true, true, 0.003, 2.02}, {true, true, 0.2, 2.0}, {true, true, 0.09, 2.02},
          {true, true, 14.0, 2.0}},
         0},
        // The design spec's error grows loop after loop, the loops no
        // nearer a column (a heavies purity by the reflux).
        {"drifting off the design spec's row",
         {{true, true, 0.0954, 12.88, false, 0.132}, {true, true, 0.0831, 12.69, false, 0.131},
          {true, true, 0.115, 6.40, false, 0.285}, {true, true, 0.14, 6.73, false, 0.394},
          {true, true, 0.151, 7.02, false, 0.444}},
         4},
        // The design spec's error grows while the loops halve theirs on the
        // way to a column (a splitter's purity by the distillate).
        {"the row growing while the loops near a column",
         {{true, true, 0.0362, 0.020825, false, 0.123}, {true, true, 0.00302, 0.0208084, false, 4.93e-4},
          {true, true, 0.198, 0.0207005, false, 0.0972}, {true, true, 0.0933, 0.020884, false, 0.0756},
          {true, true, 14.3, 0.0208889, false, 0.0122}, {true, true, 0.342, 0.0208888, false, 0.0746},
          {true, true, 0.0405, 0.00939325, false, 0.227}, {true, true, 0.00545, 0.00237103, false, 0.00282},
          {false, true, 3.1e-7, 0.00227547, false, 2.9e-7}},
         0},
        {"a row growing from near its target is no drift",
         {{true, true, 0.2, 3.0, false, 0.004}, {true, true, 0.35, 3.5, false, 0.02}, {true, true, 0.3, 3.2, false, 0.05}},
         0},
        // One loop that crawls (its first error 0.282, most of its steps cut
        // by the common step factor) with the reflux carried from its start
        // 2.39 to 5.6: the search takes over at once.
        {"one crawling loop that carried the quantity off",
         {{true, true, 0.204, 5.60171, false, 0.2123, {0.282, 1.0, 2.39}}},
         1,
         true},
        // The same crawl with the quantity still where the search would
        // begin it: nothing for the search to undo.
        {"a crawl that left the quantity at its start",
         {{true, true, 0.117, 0.0168391, false, 0.1182, {0.117, 0.5, 0.0168596}}},
         0},
        {"a crawl with no start for the search",
         {{true, true, 0.204, 5.60171, false, 0.2123, {0.282, 1.0, std::nan("")}}},
         0},
        {"a loop with few steps cut is no crawl",
         {{true, true, 0.902, 2.0817, false, -7.05, {232.0, 0.27, 3.2}}, {true, true, 0.3, 5.6, false, 0.21, {0.4, 0.27, 3.2}}},
         0},
        {"a loop that halved its error is no crawl",
         {{true, true, 0.15, 5.6, false, 0.21, {0.4, 1.0, 2.39}}},
         0},
        {"a crawl with the design spec near its target",
         {{true, true, 0.204, 5.6, false, 0.05, {0.282, 1.0, 2.39}}},
         0},
        // A water impurity by the distillate: the failed loop before the
        // crawl had the design spec within 4 % with the distillate carried
        // near its answer (0.0199): the joint step made headway there.
        {"a crawl after a loop that brought the design spec near",
         {{true, true, 0.1023, 0.017720, false, 0.231, {0.2, 0.25, 0.0137}},
          {true, true, 0.0308, 0.019513, false, 0.039, {0.05, 0.0, 0.0137}},
          {true, true, 0.0542, 0.019820, false, 0.123, {0.09, 0.60, 0.0137}}},
         0},
        {"settled with the design spec met", at_the_boiling_point, 2},
        // A stage temperature target by the distillate (the stage on a
        // composition front): two loops that end near a column with the
        // target met and the distillate unchanged, after one that moved it
        // with the target still 8 % off.
        {"settled near a column with the design spec met",
         {{true, true, 0.248, 0.018739, false, -0.0835}, {true, true, 0.00886, 0.0187393, false, -3.2e-6},
          {true, true, 0.00757, 0.0187393, false, -1.35e-5}, {true, true, 0.0962, 0.0187397, false, -2.94e-6}},
         3},
        // A trace stripper's target met on a loop that stopped far from a
        // column (inside error 53) and on the next: no settled quantity
        // yet, and the loop after that leaves the target 27 % off.
        {"the design spec met on a loop far from a column",
         {{true, true, 53.2, 0.0336095, false, 4.85e-5}, {true, true, 0.211, 0.0336097, false, -3.91e-5},
          {true, true, 0.0676, 0.0336095, false, -0.267}},
         0},
        // Within a tighter tolerance the target is out of reach: the loops
        // are left to fail and name it.
        {"settled with the design spec off by more than the tolerance", at_the_boiling_point, 0, false, 1e-7},
        {"the same loops with the quantity still moving",
         {{true, true, 1.056e-3, 0.0138, false, -4.2241e-5}, at_the_boiling_point[1],
          {true, true, 0.2094, 0.0136, false, -5.3225e-6}},
         0},
        {"a converged loop breaks the run",
         {{true, true, 0.2, 3.0}, {true, true, 0.21, 3.1}, {false, true, 0.0, 3.1}, {true, true, 0.2, 3.2},
          {true, true, 0.2, 3.3}},
         0},
        {"a loop with the row held breaks the run",
         {{true, true, 0.2, 3.0}, {true, false, 0.2, 3.1}, {true, true, 0.2, 3.2}, {true, true, 0.2, 3.3}}, 0},
        // A distillate held on its start value until a loop ends at a
        // column: three failed loops on the start's models, read from the
        // flows where each stopped. Counted as free they look stuck; held,
        // they are no joint step on the design spec's row.
        {"loops with the quantity held on its start value, counted",
         {{true, true, 0.5999, 4.0961e-6, false, 0.0586}, {true, true, 0.5907, 2.7788e-6, false, 0.0589},
          {true, true, 0.5749, 2.8696e-6, false, 0.0426}},
         3},
        {"loops with the quantity held on its start value",
         {{true, false, 0.5999, 4.0961e-6, false, 0.0586}, {true, false, 0.5907, 2.7788e-6, false, 0.0589},
          {true, false, 0.5749, 2.8696e-6, false, 0.0426}},
         0},
        {"an error that is not a number breaks the run",
         {{true, true, 0.2, 3.0}, {true, true, std::nan(""), 3.1}, {true, true, 0.2, 3.2}, {true, true, 0.2, 3.3}},
         0},
    };
    for (const Case& c : cases) {
        driver::JointStepWatch w;
        int fired = 0;
        for (std::size_t k = 0; k < c.loops.size() && fired == 0; ++k) {
            const Loop& l = c.loops[k];
            if (w.record(l.failed, l.counted, l.error, l.quantity, l.at_bound, l.row, c.tolerance, l.crawl))
                fired = static_cast<int>(k) + 1;
        }
        EXPECT_EQ(fired, c.fires_at) << c.what;
        EXPECT_EQ(fired != 0 && w.crawled(), c.by_crawl) << c.what;
    }
}

}  // namespace
}  // namespace ducol

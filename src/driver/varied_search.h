// A design spec's varied quantity searched in one dimension across outside
// iterations. Where the joint inside step, with the design spec's row among
// the column's, fails loop after loop (a purity that hardly moves with the
// reflux near its mass-balance limit, a stage temperature whose row is flat
// over the quantity), the quantity is held on a trial value instead, so that
// each inside loop solves a column with that value fixed, and the design
// spec's error measured on that loop's answer moves the trial: a secant on
// the last two trials, false position once the error has changed sign
// (Anderson-Bjorck, so that a curved error does not hold one end fixed), and
// never beyond the quantity's bounds.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace ducol::driver {

/// The false position on a bracket [a, b] of an error that changed sign, b
/// the latest trial, in the Anderson-Bjorck form: the end kept twice has its
/// error scaled down, so that a curved error does not hold one end fixed
/// while the other creeps. Shared with the host's whole-solve loop.
struct FalsePosition {
    double a = 0.0, fa = 0.0, b = 0.0, fb = 0.0;

    /// The trial at x with error f.
    void take(double x, double f) {
        if (f * fb < 0.0) {
            a = b, fa = fb;
        } else {
            const double m = 1.0 - f / fb;
            fa *= m > 0.0 ? m : 0.5;
        }
        b = x, fb = f;
    }
    double next() const { return (a * fb - b * fa) / (fb - fa); }
};

class VariedSearch {
public:
    /// How a measured error moved the trial.
    enum class Next {
        met,        // within the tolerance: the trial stays
        moved,      // a new trial
        exhausted,  // the error kept its sign at a bound, the search stopped moving, or its
                    // bracket narrowed to a point without meeting the target
    };

    /// Starts on trial x0 within [lower, upper] (nullopt: no bound); while
    /// no slope is known, trials move towards `toward` (up when it is x0),
    /// and inwards from a bound that x0 lies on or was clipped to.
    void begin(double x0, std::optional<double> lower, std::optional<double> upper, double toward);
    void end() { on_ = false; }
    bool on() const { return on_; }
    double trial() const { return x_; }
    /// The current trial is where a slope or a bracket put it: not the
    /// first probe's guessed direction, nor a move cut to the largest move
    /// or to a bound (an error too flat for its slope to point anywhere).
    bool guided() const { return guided_; }
    /// The trial before the next error taken is x with error f, in place of
    /// the one recorded, and no bracket is held.
    void measured_before(double x, double f) {
        has_last_ = true, bracket_ = false;
        last_x_ = x, last_f_ = f;
    }

    /// The design spec's error f at the current trial, measured on a
    /// converged inside loop; met when |f| <= tolerance.
    Next take(double f, double tolerance);

    /// An inside loop at the current trial failed at inside error `error`;
    /// true when too many have failed since the last measured error for the
    /// search to go on. A loop that ends at under half the error of the
    /// failed loop before it is on its way to the column at the trial (the
    /// search may begin on models still far from the column's) and counts
    /// only towards a larger limit.
    bool failed_loop(double error);
    /// The inside loop before the first trial failed at inside error
    /// `error`: the first trial's failed loops are judged against it.
    void failed_before(double error) { last_failed_error_ = std::isfinite(error) ? error : 0.0; }
    /// A failed loop at inside error `error` ends under half the error of
    /// the failed loop before it: on its way to the column at the trial.
    bool on_its_way(double error) const {
        return std::isfinite(error) && last_failed_error_ > 0.0 && error < 0.5 * last_failed_error_;
    }

    /// An error has been measured in this search.
    bool measured() const { return seen_; }
    /// The error f at the current trial misses the target, and differs by
    /// more than the tolerance from the one last measured at the trial or
    /// at one too close to it to tell apart (kApart): the refits, not the
    /// trials, move the error.
    bool settling(double f, double tolerance) const;

private:
    double clip(double x) const;

    bool on_ = false;
    // The trial, and the way the search moves it while it has no slope.
    double x_ = 0.0, direction_ = 1.0;
    std::optional<double> lo_, hi_;
    // The trial before the current one and its error (has_last_), and the
    // bracket once the error changed sign: a with fa, b the latest trial.
    bool has_last_ = false, bracket_ = false;
    double last_x_ = 0.0, last_f_ = 0.0, slope_ = 0.0;
    FalsePosition bracket_at_;
    bool guided_ = false;
    int failed_ = 0, failed_all_ = 0, on_bound_ = 0, still_ = 0;
    double last_failed_error_ = 0.0;  // 0: no failed loop since the last measured error
    // The last trial an error was measured at, and that error.
    bool seen_ = false;
    double seen_x_ = 0.0, seen_f_ = 0.0;
};

/// Watches the joint inside step, with a design spec's row among the
/// column's, for a sign that it cannot meet that design spec, so that the
/// search can begin before the solve's own failure tests end it: failed
/// inside loops in a row that end at one inside error while the outside
/// loop moves the models, the quantity still moving or pressed against a
/// bound (the step is stuck on the design spec's row), that swing the
/// varied quantity up and down by a sizeable share of itself with no loop
/// converging (the step overshoots a flat or folded row each time), or that
/// leave the design spec further from its target each time while their
/// inside error does not halve (the step drifts off the design spec's row),
/// or that settle the quantity with the design spec met (the loops fail on a
/// row that no longer moves, the search's hold replaces it). Columns whose
/// failed loops fall in error, or settle the quantity with the design spec
/// still off its target, converge by themselves and are left to the joint
/// step.
class JointStepWatch {
public:
    /// What one loop shows of a crawl: its first inside error, the share of
    /// its steps the common step factor cut below kCrawlFactor, and the value
    /// the search would begin the varied quantity on (NaN: none).
    struct Crawl {
        double first_error = 0.0, cut_share = 0.0;
        double search_start = std::numeric_limits<double>::quiet_NaN();
    };
    /// A step whose common step factor is below this is cut.
    static constexpr double kCrawlFactor = 0.01;
    /// A crawl counts with the design spec off by more than this share of
    /// its target.
    static constexpr double kCrawlRow = 0.1;

    /// Records the end of one outside iteration's inside loop: `failed` when
    /// it failed, at inside error `error` with the varied quantity at
    /// `quantity` (`at_bound` when that lies on or next to one of its
    /// bounds) and the design spec's error `row` measured there (met within
    /// `tolerance`); `counted` false when the design spec's row was not free
    /// in it (held on a start value, a bound or a trial), which breaks the
    /// run; `crawl` what the loop shows of a crawl (one crawling loop is
    /// enough).
    /// @return true when the joint step shows no headway on the design spec
    bool record(bool failed, bool counted, double error, double quantity, bool at_bound, double row, double tolerance,
                const Crawl& crawl);

    /// The last record fired on one crawling loop.
    bool crawled() const { return crawled_; }

    /// The failed loops it keeps.
    static constexpr int kKept = 5;

private:
    /// The last `loops` failed loops kept the quantity within kStuckMoves
    /// of itself with the design spec met within `tolerance` on each.
    bool settled(int loops, double tolerance) const;

    bool crawled_ = false;
    int count_ = 0;              // failed, counted loops in a row (the newest last)
    double error_[kKept] = {};
    double quantity_[kKept] = {};
    double row_[kKept] = {};  // the design spec's errors, as magnitudes
};

}  // namespace ducol::driver

#include "driver/varied_search.h"

#include <algorithm>
#include <cmath>

namespace ducol::driver {
namespace {

// The first trial moves the quantity by this share of itself.
constexpr double kProbe = 0.05;
// No trial moves the quantity by more than this share of itself.
constexpr double kLargestMove = 0.5;
// Failed inside loops at one trial that end the search: those that did not
// halve the error of the failed loop before, and all of them.
constexpr int kFailedLoops = 4;
constexpr int kAllFailedLoops = 10;
// Trials on one bound with the error of one sign that end the search.
constexpr int kOnBound = 2;
// Trials that move the quantity by less than this share of itself, in a
// row, with the error still beyond the tolerance: the search has stopped.
constexpr double kStill = 1e-10;
constexpr int kStillTrials = 3;
// Two trials closer than this share of the quantity give no slope.
constexpr double kApart = 1e-4;
// A bracket narrower than this share of the quantity has collapsed.
constexpr double kCollapsed = 1e-6;

// Failed loops in a row whose inside errors lie within this ratio of each
// other: the joint step is stuck.
constexpr int kStuckLoops = 3;
constexpr double kStuckRatio = 1.1;
// ... while the varied quantity moves by more than this share of itself, or
// lies within that share of one of its bounds: a quantity frozen mid-range
// with the rest is stopped by another variable's limit on the common step (a
// stage's stripping factor on its bound), which the search would not lift.
constexpr double kStuckMoves = 1e-3;
// Failed loops in a row whose moves of the varied quantity alternate in
// sign, each more than this share of the quantity: the joint step swings.
constexpr int kSwingMoves = 4;
constexpr double kSwingShare = 0.05;
// Failed loops in a row whose design spec error grows each time, from more
// than this share of its target, while the last loop's inside error is not
// under half the first's: the joint step drifts off the design spec's row
// (loops on their way to a column halve their error, whatever the row does).
constexpr int kDriftLoops = 3;
constexpr double kDriftFrom = 1e-2;
constexpr double kOnTheirWay = 0.5;
// Failed loops in a row that settle the quantity with the design spec met
// (see record): this many, or two that each ended within kCrawlNear of a
// column (a design spec's error read where a loop stopped far from one says
// nothing of the row).
constexpr int kSettledLoops = 3;
constexpr int kSettledNearLoops = 2;
// One failed loop that crawls: it ends near a column (inside error at most
// kCrawlNear) without halving its first inside error, at least kCrawlCut of
// its steps cut by the common step factor below kCrawlFactor (one stage's
// stripping factor asks a move the step cap allows only a sliver of), the
// design spec off by more than kCrawlRow of its target on it and on every
// failed loop of the run before it (a run that once brought the design spec
// that near has made headway on it: the joint step carried the quantity
// there, not the crawl), and the varied quantity carried further from the
// value the search would begin on than the search's own first move (kProbe). A crawl that left the quantity where
// the search would hold it is not the design spec's: the search would begin
// from the same point with nothing to undo, its slopes measured across refits
// of models still far from the column's.
constexpr double kCrawlNear = 0.5;
constexpr double kCrawlCut = 0.5;
constexpr double kCrawlRow = JointStepWatch::kCrawlRow;
static_assert(JointStepWatch::kKept >= kStuckLoops && JointStepWatch::kKept > kSwingMoves &&
              JointStepWatch::kKept >= kDriftLoops && JointStepWatch::kKept >= kSettledLoops);

}  // namespace

bool JointStepWatch::settled(int loops, double tolerance) const {
    if (count_ < loops) return false;
    const auto [qlo, qhi] = std::minmax_element(quantity_ + count_ - loops, quantity_ + count_);
    const double size = std::max(std::abs(*qhi), 1e-12);
    return *qhi - *qlo <= kStuckMoves * size &&
           std::all_of(row_ + count_ - loops, row_ + count_, [&](double r) { return r <= tolerance; });
}

bool JointStepWatch::record(bool failed, bool counted, double error, double quantity, bool at_bound, double row,
                            double tolerance, const Crawl& crawl) {
    crawled_ = false;
    if (!failed || !counted || !std::isfinite(error) || !std::isfinite(quantity)) {
        count_ = 0;
        return false;
    }
    if (count_ == kKept) {
        std::copy(error_ + 1, error_ + kKept, error_);
        std::copy(quantity_ + 1, quantity_ + kKept, quantity_);
        std::copy(row_ + 1, row_ + kKept, row_);
        --count_;
    }
    error_[count_] = error;
    quantity_[count_] = quantity;
    row_[count_] = std::abs(row);
    ++count_;
    const double start = crawl.search_start;
    const bool never_near = std::all_of(row_, row_ + count_, [](double r) { return r > kCrawlRow; });
    if (error <= kCrawlNear && error > kOnTheirWay * crawl.first_error && crawl.cut_share >= kCrawlCut && never_near &&
        std::isfinite(start) && std::abs(quantity - start) > kProbe * std::max(std::abs(start), 1e-12)) {
        crawled_ = true;
        return true;
    }
    if (count_ >= kStuckLoops) {
        const auto [lo, hi] = std::minmax_element(error_ + count_ - kStuckLoops, error_ + count_);
        const auto [qlo, qhi] = std::minmax_element(quantity_ + count_ - kStuckLoops, quantity_ + count_);
        const double size = std::max(std::abs(*qhi), 1e-12);
        if (*lo > 0.0 && *hi <= kStuckRatio * *lo && (at_bound || *qhi - *qlo > kStuckMoves * size)) return true;
    }
    // The quantity still within kStuckMoves of itself with the design spec
    // met within the tolerance on each loop: the loops fail on something
    // else. A row that no longer moves with any variable (an end temperature
    // at the boiling point of a pure product) leaves the inside Jacobian
    // nearly singular along it, and each step asks a move of the quantity
    // that throws the column off its answer. The search holds the quantity
    // where the joint step settled it, a row the loops can solve. Two such
    // loops that each ended near a column are enough: on a stage temperature
    // target by the distillate (58 stages) the joint step's loops crawled and
    // stalled at 0.009 with the target met, the third such loop cost an
    // outside iteration, and the first loop at the held quantity converged.
    if (settled(kSettledLoops, tolerance)) return true;
    if (settled(kSettledNearLoops, tolerance) &&
        std::all_of(error_ + count_ - kSettledNearLoops, error_ + count_, [](double e) { return e <= kCrawlNear; }))
        return true;
    if (count_ >= kDriftLoops) {
        const int first = count_ - kDriftLoops;
        bool growing = row_[first] > kDriftFrom;  // false for a row that is not a number
        for (int k = first + 1; k < count_ && growing; ++k) growing = row_[k] > row_[k - 1];
        if (growing && error_[count_ - 1] > kOnTheirWay * error_[first]) return true;
    }
    if (count_ > kSwingMoves) {
        double sign = 0.0;
        for (int k = count_ - kSwingMoves; k < count_; ++k) {
            const double move = quantity_[k] - quantity_[k - 1];
            const double size = std::max(std::abs(quantity_[k - 1]), 1e-12);
            if (std::abs(move) <= kSwingShare * size || move * sign > 0.0) return false;
            sign = move;
        }
        return true;
    }
    return false;
}

double VariedSearch::clip(double x) const {
    if (lo_ && x < *lo_) x = *lo_;
    if (hi_ && x > *hi_) x = *hi_;
    return x;
}

void VariedSearch::begin(double x0, std::optional<double> lower, std::optional<double> upper, double toward) {
    *this = VariedSearch{};
    on_ = true;
    lo_ = lower;
    hi_ = upper;
    x_ = clip(x0);
    direction_ = toward < x_ ? -1.0 : 1.0;
    // From a bound the first move goes inwards: the answer lies within the
    // bounds, and a move beyond is clipped back to no move at all.
    if (hi_ && x_ >= *hi_ && direction_ > 0.0) direction_ = -1.0;
    if (lo_ && x_ <= *lo_ && direction_ < 0.0) direction_ = 1.0;
}

VariedSearch::Next VariedSearch::take(double f, double tolerance) {
    failed_ = failed_all_ = 0;
    last_failed_error_ = 0.0;
    if (!std::isfinite(f)) return Next::exhausted;
    seen_ = true;
    seen_x_ = x_, seen_f_ = f;
    if (std::abs(f) <= tolerance) return Next::met;
    const double x = x_;
    const double size = std::max(std::abs(x), 1e-12);
    // The slope from the trial before, when the two lie far enough apart
    // for the difference to be the quantity's and not the models' (each
    // error is measured on the models of its own outside iteration); the
    // last such slope otherwise.
    if (has_last_ && std::abs(x - last_x_) > kApart * size) {
        const double s = (f - last_f_) / (x - last_x_);
        if (std::isfinite(s) && s != 0.0) slope_ = s;
    }
    double next;
    if (bracket_) {
        bracket_at_.take(x, f);
        // A bracket narrowed to a point with the error there still beyond the
        // tolerance: the sign change was not the quantity's (an end measured
        // on models refitted since, or a step in the error), and false
        // position would only creep onto that end. The joint step takes over.
        if (std::abs(bracket_at_.b - bracket_at_.a) <= kCollapsed * size) return Next::exhausted;
        next = bracket_at_.next();
    } else if (has_last_ && f * last_f_ < 0.0 && std::abs(x - last_x_) > kApart * size) {
        bracket_ = true;
        bracket_at_ = FalsePosition{last_x_, last_f_, x, f};
        next = bracket_at_.next();
    } else if (slope_ != 0.0) {
        next = x - f / slope_;
    } else {
        next = x + kProbe * direction_ * size;
    }
    const bool from_slope = bracket_ || slope_ != 0.0;
    if (!std::isfinite(next)) next = x + kProbe * size;
    const double asked = next;
    next = std::clamp(next, x - kLargestMove * size, x + kLargestMove * size);
    next = clip(next);
    guided_ = from_slope && next == asked;
    // On a bound again with an error of the same sign: the target is not met
    // within the bounds.
    if (next == x && ((lo_ && x == *lo_) || (hi_ && x == *hi_)) && has_last_ && f * last_f_ > 0.0) {
        if (++on_bound_ >= kOnBound) return Next::exhausted;
    }
    still_ = std::abs(next - x) <= kStill * size ? still_ + 1 : 0;
    if (still_ >= kStillTrials) return Next::exhausted;
    if (std::abs(next - x) > kApart * size || !has_last_) {
        has_last_ = true;
        last_x_ = x, last_f_ = f;
    }
    x_ = next;
    return Next::moved;
}

bool VariedSearch::settling(double f, double tolerance) const {
    const double size = std::max(std::abs(x_), 1e-12);
    return seen_ && std::isfinite(f) && std::abs(f) > tolerance && std::abs(x_ - seen_x_) <= kApart * size &&
           std::abs(f - seen_f_) > tolerance;
}

bool VariedSearch::failed_loop(double error) {
    const bool falling = on_its_way(error);
    last_failed_error_ = std::isfinite(error) ? error : 0.0;
    if (!falling) ++failed_;
    return failed_ >= kFailedLoops || ++failed_all_ >= kAllFailedLoops;
}

}  // namespace ducol::driver
